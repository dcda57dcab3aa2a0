#pragma once

#include "installers/ArchiveItem.h"
#include "platform/FolderItem.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace wg {

// An archive file that is listed, extracted and updated by the command-line
// tools in the program's Tools folder: "7za", and "unrar" for listing and
// extracting ".rar" files. The tools run as a program with an argument list,
// never through a shell. The last listing is kept as entries: a flat map by
// path and a tree by name. After an extraction each listed entry is tied to
// the file it produced, unless its path is absolute or climbs out with "..".
class Archive : public FolderItem {
public:
    Archive() = default;
    explicit Archive(const FolderItem& file) : FolderItem(file) {}
    explicit Archive(const QString& posixPath) : FolderItem(posixPath) {}

    void ListContents();
    void Extract(const FolderItem& folder);
    bool Extract(const FolderItem& folder, const QString& name);
    bool Extract(const FolderItem& folder, const std::shared_ptr<ArchiveItem>& entry);
    void Update(const FolderItem& file);
    // Has the archive's tool check every entry ("7za t", "unrar t"): true only
    // when the tool ran and found the archive whole.
    [[nodiscard]] bool Test();
    void Add(const FolderItem& file);
    void SetArchiveType();
    void setDebugging(bool on) { m_debugging = on; }

    void BaseFolder(const FolderItem& folder) { m_baseFolder = folder; }
    [[nodiscard]] FolderItem BaseFolder() const { return m_baseFolder; }

    [[nodiscard]] int Count() const { return m_items ? static_cast<int>(m_items->size()) : 0; }
    [[nodiscard]] std::shared_ptr<ArchiveItem> Items(int index) const;
    [[nodiscard]] int ChildrenCount() const { return m_children ? static_cast<int>(m_children->size()) : 0; }
    [[nodiscard]] std::shared_ptr<ArchiveItem> Children(int index) const;
    [[nodiscard]] std::shared_ptr<ArchiveItem> Children(const QString& name) const;

    // The last tool run: its output, exit code and the code's text.
    [[nodiscard]] QString sResult() const { return m_result; }
    [[nodiscard]] int iErrorCode() const { return m_errorCode; }
    [[nodiscard]] QString sErrorDescription() const { return m_errorDescription; }
    // The tool asked for last: "7za" or "UnRar".
    [[nodiscard]] QString sApp() const { return m_app; }
    // The command line of the last run, as text for reading (never executed).
    [[nodiscard]] QString commandLine() const { return m_commandLine; }

    [[nodiscard]] static QString ErrorCodeDesc7za(int code);

    // The listing parsers, on a tool's output (also used by tests).
    void parse7zaListing(const QString& output);
    void parseRarListing(const QString& output);

private:
    [[nodiscard]] static FolderItem toolFile(const QString& name);
    [[nodiscard]] bool isRar() const;
    bool Execute(const QString& tool, const QString& app, const QStringList& arguments, const QString& textLine);
    void List7za();
    void ListRar();
    void Extract7zaToFolder(const FolderItem& folder);
    void ExtractRarToFolder(const FolderItem& folder);
    void Update7za(const FolderItem& file);
    void tieExtracted(const FolderItem& folder);
    [[nodiscard]] QStringList normalisedLines(bool& enough);
    void buildTree();

    QString m_result;
    QString m_app;
    int m_errorCode = 0;
    QString m_errorDescription;
    QString m_commandLine;
    bool m_debugging = false;
    std::optional<ArchiveItemMap> m_children;
    std::optional<ArchiveItemMap> m_items;
    FolderItem m_baseFolder;
};

} // namespace wg
