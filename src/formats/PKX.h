#pragma once

#include "formats/PKXFileItem.h"
#include "platform/CiMap.h"
#include "platform/FolderItem.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace wg {

// One package manifest in memory: the package's own fields (name, version,
// author, game, the name, type, size, dates and checksums of the package's
// file, web addresses, dependencies, description) and its file items, keyed
// by file name (letter case ignored, insertion order kept; filing under a
// key already present replaces that item).
//
// Filled by indexing a file, folder tree or archive (IndexFolderOrFile), or
// by parsing ".pkx" text (PKXScript(text)); PKXScript() renders that text.
//
// The ".pkx" text: a frame line "*##############*", sixteen package field
// lines "KEY: value" ending with "DESCRIPTION: ", whose following lines up to
// the next marker continue the description, a section line of fourteen "-",
// then per item a section line and twelve field lines, and a closing frame
// line. Written with LF line ends (the description's own ones too) and no
// line end after the last line; read with CR, LF or CR LF. Keys are matched
// ignoring case; any text reads without failure.
//
// The manifest owns its items. Used on the main thread only.
class PKX {
public:
    // Parses manifest text. The items are dropped first; package fields the
    // text does not name keep their values.
    void PKXScript(const QString& text);
    // Renders the manifest. Changes nothing but missing dates, which their
    // getters fix to the current moment.
    [[nodiscard]] QString PKXScript();

    // Never none: see PKXFileItem::Created.
    [[nodiscard]] QDateTime Created();
    void Created(const std::optional<QDateTime>& date) { dCreated = date; }
    void Created(const QString& text);
    [[nodiscard]] QDateTime Modified();
    void Modified(const std::optional<QDateTime>& date) { dModified = date; }
    void Modified(const QString& text);

    [[nodiscard]] QString Adler32() const { return sAdler32; }
    void Adler32(const QString& text) { sAdler32 = text; }
    [[nodiscard]] QString CRC32() const { return sCRC32; }
    void CRC32(const QString& text) { sCRC32 = text; }
    [[nodiscard]] QString MD5() const { return sMD5; }
    void MD5(const QString& text) { sMD5 = text; }
    [[nodiscard]] QString SHA1() const { return sSHA1; }
    void SHA1(const QString& text) { sSHA1 = text; }
    [[nodiscard]] QString PackageControlURL() const { return sPackageControlURL; }
    void PackageControlURL(const QString& text) { sPackageControlURL = text; }
    [[nodiscard]] QString Type() const { return sType; }
    void Type(const QString& text) { sType = text; }
    [[nodiscard]] qint64 Size() const { return iSize; }
    void Size(qint64 size) { iSize = size; }
    // The number the text begins with; 0 when it does not begin with one.
    void Size(const QString& text);
    [[nodiscard]] QString Author() const { return sAuthor; }
    void Author(const QString& text) { sAuthor = text; }
    [[nodiscard]] QString Dependencies() const { return sDependencies; }
    void Dependencies(const QString& text) { sDependencies = text; }
    [[nodiscard]] QString Description() const { return sDescription; }
    void Description(const QString& text) { sDescription = text; }
    [[nodiscard]] QString DescriptiveName() const { return sDescriptiveName; }
    void DescriptiveName(const QString& text) { sDescriptiveName = text; }
    [[nodiscard]] QString Game() const { return sGame; }
    void Game(const QString& text) { sGame = text; }
    [[nodiscard]] QString PackageName() const { return sPackageName; }
    void PackageName(const QString& text) { sPackageName = text; }
    [[nodiscard]] QString PreviewImageURL() const { return sPreviewImageURL; }
    void PreviewImageURL(const QString& text) { sPreviewImageURL = text; }
    [[nodiscard]] QString Url() const { return sUrl; }
    void Url(const QString& text) { sUrl = text; }
    [[nodiscard]] QString Version() const { return sVersion; }
    void Version(const QString& text) { sVersion = text; }
    [[nodiscard]] QString FileName() const { return sFileName; }
    void FileName(const QString& text) { sFileName = text; }

    // Adds a file, a folder tree or an archive (".zip", ".7z", ".rar") as
    // items. Callers pass empty folder and install texts. Entries whose name
    // begins with "." are skipped with their content; a folder ending in
    // ".app" is one item. An archive handed over with an empty folder text is
    // the package itself and sets the package's fields. Archives are unpacked
    // into a private temporary folder, never beside the user's archive, and
    // the folder is deleted afterwards. A folder reached twice through links
    // is walked once. A file that can't be read raises IOException.
    void IndexFolderOrFile(const FolderItem& item, const QString& folder, const QString& install);

    // Called after each entry a walk or the text reader passes, so a window
    // can keep its event loop alive; empty by default.
    void setYield(std::function<void()> yield) { m_yield = std::move(yield); }

    // The items, in filing order.
    [[nodiscard]] const CiMap<PKXFileItem>& items() const { return PKXFileItemDictionary; }
    [[nodiscard]] CiMap<PKXFileItem>& items() { return PKXFileItemDictionary; }

protected:
    QStringList PKXDataArray;  ///< the text cut into lines while it is read or written
    QString PKXData;           ///< the whole text last read or written
    QString sPackageName;
    QString sDescriptiveName;
    QString sVersion;
    QString sAuthor;
    QString sGame;
    QString sUrl;
    QString sPackageControlURL;
    QString sType;
    qint64 iSize = 0;
    std::optional<QDateTime> dCreated;
    std::optional<QDateTime> dModified;
    QString sMD5;
    QString sSHA1;
    QString sCRC32;
    QString sAdler32;
    QString sDependencies;
    QString sDescription;
    QString sPreviewImageURL;
    QString sFileName;
    CiMap<PKXFileItem> PKXFileItemDictionary;
    std::optional<PKXFileItem> SelectedPKXFileItem;  ///< the item being filled, not yet filed

private:
    void Reset();
    void FinishSelectedPKXFileItem();
    void ReadPKXScript();
    void WritePKXScript();
    void SavePKXValue(const QString& key, const QString& value);
    void SaveSelectedPKXFileItemValue(const QString& key, const QString& value);
    void LoadPKXFileItem(const FolderItem& file, const QString& folder, const QString& install);
    void indexArchive(const FolderItem& archive, QString folder, const QString& install);
    void yieldNow() const;

    std::function<void()> m_yield;
    QSet<QString> m_walked;  ///< real paths of the folders the current walk entered
    int m_depth = 0;         ///< nesting of IndexFolderOrFile calls, to reset m_walked
};

} // namespace wg
