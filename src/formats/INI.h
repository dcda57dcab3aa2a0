#pragma once

#include "platform/CiMap.h"
#include "platform/FolderItem.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace wg {

// One settings file of "[section]" headers and "key=value" lines, read
// leniently, changed in memory and written back. Section and key names match
// without regard to letter case and keep the file's order. File bytes are
// Windows-1252, our lossless table, so every byte comes back as it was read;
// a save holding a character the code page lacks raises
// UnsupportedFormatException naming the key, and nothing is written.
// Keys above the first header (the nameless section) are written at the top of
// the file, outside any section. Saving is atomic: the old file stays whole
// until the new one is complete; a file the user may write but not replace is
// written in place after a backup (WholeFileSave). A file the user cannot
// write is copied into place with administrator rights.
class INI {
public:
    using Section = CiMap<QString>;

    INI() = default;
    virtual ~INI() = default;
    INI(const INI&) = delete;
    INI& operator=(const INI&) = delete;

    // When true, reports are shown to the user in a message box.
    bool Debug = false;

    [[nodiscard]] bool HasKey(const QString& section, const QString& key) const;
    [[nodiscard]] bool HasCategory(const QString& section) const;
    // Reads a value; reports and answers nothing when it is missing.
    std::optional<QString> Value(const QString& section, const QString& key);
    // Writes a value (an empty text is a value), creating the section.
    void Value(const QString& section, const QString& key, const QString& value);
    QString Key(const QString& section, int index);
    QString Category(int index);
    bool Open(const QString& path, bool create);
    bool Open(const FolderItem& file, bool create);
    bool Close();
    [[nodiscard]] int Count(const QString& section) const;
    [[nodiscard]] bool Opened() const { return m_local.has_value(); }
    bool Save(bool backup);
    // Writes the same content to another file, atomically and without a
    // backup; the object stays bound to its own file. False when not written.
    bool SaveTo(const FolderItem& target);
    void InitializeData(const FolderItem& file);
    [[nodiscard]] int CatCount() const;
    // The live section map (changes go into the object), or nullptr. Valid
    // until the next section is created.
    Section* CatGetDictionary(const QString& section);
    // The names of all sections; the argument is not used.
    QStringList CatGetKeys(const QString& section);
    void setFieldLimit(const QString& section, const QString& key);

    [[nodiscard]] FolderItem file() const { return m_file; }
    // Why the last Save, SaveTo or Close wrote nothing, for the user (the
    // reports above go only to a debugging user); empty when it wrote.
    [[nodiscard]] QString saveError() const { return m_saveError; }
    // Why the last open gave no settings from the file ("The file "NAME"
    // could not be read: REASON.", REASON "there is no such file", "it is a
    // folder", "it is not a regular file", the system's); empty when it read
    // them, or did not get to reading (a file it was to create and could not).
    [[nodiscard]] QString readError() const { return m_readError; }
    // True when the last Save handed the file to the privileged write, which
    // shows its own outcome; the save still answers false.
    [[nodiscard]] bool handedToPrivilegedWrite() const { return m_handedToPrivilegedWrite; }

private:
    void SError(const QString& message) const;
    bool Parse(const QString& name);
    bool Compile(const FolderItem& target, const QString& backupName);
    [[nodiscard]] bool getFieldLimit(const QString& section, const QString& key) const;
    [[nodiscard]] QByteArray compiledBytes() const;
    bool OpenImpl(const FolderItem& file, const QString& name, bool create);
    bool privilegedWrite(bool backupExists);

    std::optional<CiMap<Section>> m_local;
    FolderItem m_file;
    bool m_limitFieldsToDict = false;
    std::optional<CiMap<bool>> m_limitFields;
    QString m_saveError;
    QString m_readError;
    bool m_handedToPrivilegedWrite = false;
};

} // namespace wg
