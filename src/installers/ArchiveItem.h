#pragma once

#include "platform/FolderItem.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace wg {

class Archive;
class ArchiveItem;

// Entries of an archive listing under their exact names (letter case counts,
// as on the file system), in the order they were first stored. Storing under
// a name already present replaces the entry in its place.
class ArchiveItemMap {
public:
    using Item = std::shared_ptr<ArchiveItem>;
    [[nodiscard]] qsizetype size() const { return m_entries.size(); }
    [[nodiscard]] bool contains(const QString& key) const { return m_index.contains(key); }
    void insert(const QString& key, const Item& item);
    [[nodiscard]] Item value(const QString& key) const;
    [[nodiscard]] const QString& keyAt(qsizetype index) const { return m_entries.at(index).first; }
    // Raises OutOfBoundsException outside 0 .. size() - 1.
    [[nodiscard]] Item valueAt(qsizetype index) const;

private:
    QList<std::pair<QString, Item>> m_entries;
    QHash<QString, qsizetype> m_index;
};

// One file or folder inside an archive, with the values its listing tool
// printed for it, turned into numbers, flags and a date.
class ArchiveItem : public std::enable_shared_from_this<ArchiveItem> {
public:
    ArchiveItem() = default;
    explicit ArchiveItem(Archive* archive) : m_parentArchive(archive) {}
    explicit ArchiveItem(const FolderItem& extracted) : m_extracted(extracted) {}

    [[nodiscard]] QString Path() const { return m_path; }
    void Path(const QString& path) { m_path = path; }
    // The part after the last "/"; setting it replaces only that part.
    [[nodiscard]] QString Name() const;
    void Name(const QString& name);

    [[nodiscard]] qint64 Size() const { return m_size; }
    void Size(const QString& text);
    void Size(qint64 value) { m_size = value; }
    [[nodiscard]] qint64 PackedSize() const { return m_packedSize; }
    void PackedSize(const QString& text);
    void PackedSize(qint64 value) { m_packedSize = value; }
    [[nodiscard]] qint64 Block() const { return m_block; }
    void Block(const QString& text);  ///< -1 for an empty text
    void Block(qint64 value) { m_block = value; }

    // The stored date; the current moment is stored first when there is none.
    [[nodiscard]] QDateTime Modifed();
    void Modifed(const QString& sqlDateTime);  ///< fractional seconds are dropped
    void Modifed(const QDateTime& date) { m_modified = date; }

    [[nodiscard]] QString CRC() const { return m_crc; }
    void CRC(const QString& text) { m_crc = text; }
    [[nodiscard]] QString Method() const { return m_method; }
    void Method(const QString& text) { m_method = text; }
    [[nodiscard]] bool Encrypted() const { return m_isEncrypted; }
    void Encrypted(const QString& text);
    void setAttributes(const QString& text);
    [[nodiscard]] bool Directory() const { return m_directory; }
    void Directory(bool value) { m_directory = value; }

    [[nodiscard]] Archive* ParentArchive() const { return m_parentArchive; }
    void ParentArchive(Archive* archive) { m_parentArchive = archive; }
    [[nodiscard]] std::shared_ptr<ArchiveItem> Parent() const { return m_parent.lock(); }
    void Parent(const std::shared_ptr<ArchiveItem>& parent) { m_parent = parent; }
    [[nodiscard]] FolderItem ExtractedFolderItem() const { return m_extracted; }
    void ExtractedFolderItem(const FolderItem& file) { m_extracted = file; }

    void appendChild(const std::shared_ptr<ArchiveItem>& child);
    [[nodiscard]] int ChildrenCount() const { return m_children ? static_cast<int>(m_children->size()) : 0; }
    [[nodiscard]] std::shared_ptr<ArchiveItem> Children(int index) const;
    [[nodiscard]] std::shared_ptr<ArchiveItem> Children(const QString& name) const;

    // The leading decimal number of a text, 0 when there is none.
    [[nodiscard]] static qint64 leadingNumber(const QString& text);

private:
    QString m_path;
    qint64 m_size = 0;
    qint64 m_packedSize = 0;
    std::optional<QDateTime> m_modified;
    QString m_attributes;
    QString m_crc;
    QString m_encrypted;
    QString m_method;
    qint64 m_block = 0;
    FolderItem m_extracted;
    bool m_directory = false;
    Archive* m_parentArchive = nullptr;  ///< not owned; the archive may go first
    bool m_isEncrypted = false;
    std::optional<ArchiveItemMap> m_children;
    std::weak_ptr<ArchiveItem> m_parent;
};

} // namespace wg
