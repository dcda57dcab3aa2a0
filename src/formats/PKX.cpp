/*
 * Parses and renders the manifest text and fills the manifest from files on disk. The text reader
 * and the indexer both fill one selected item at a time, which is then filed in the dictionary
 * under the file name it has at that moment. Folders and archives are walked by recursion between
 * IndexFolderOrFile and indexArchive, with the folder text growing by one name per level. Parsing
 * empties the item list first, while indexing adds to the items already there.
 */
#include "formats/PKX.h"

#include "installers/Archive.h"
#include "foundation/FileUtilities.h"
#include "foundation/KestinUtilities.h"
#include "games/NeverwinterFunctions.h"
#include "platform/Clock.h"
#include "platform/Services.h"
#include "platform/SpecialFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace wg {

namespace {

const QString kFrameLine = QStringLiteral("*##############*");
const QString kSectionLine = QStringLiteral("--------------");
const QString kLineEnd = QStringLiteral("\n");

// Drops the time of day, so a date that is written and read back keeps its day only.
QString sqlDate(const QDateTime& date) { return date.date().toString(QStringLiteral("yyyy-MM-dd")); }

// CR LF has to be replaced first: the other way round, its CR would become a second line feed.
// "a\r\nb\rc" gives "a\nb\nc".
QString withLineFeeds(QString text)
{
    text.replace(QStringLiteral("\r\n"), kLineEnd);
    text.replace(u'\r', u'\n');
    return text;
}

QDateTime fixedNow(std::optional<QDateTime>& date)
{
    if (!date)
        date = Services::clock().now();
    return *date;
}

// The comparison is case-sensitive, so only lower-case text matches.
bool isArchiveExtension(const QString& extension)
{
    return extension == u"rar" || extension == u"7z" || extension == u"zip";
}

} // namespace

QDateTime PKX::Created() { return fixedNow(dCreated); }
QDateTime PKX::Modified() { return fixedNow(dModified); }
void PKX::Created(const QString& text) { dCreated = KestinUtilities::GuessDateFromString(text); }
void PKX::Modified(const QString& text) { dModified = KestinUtilities::GuessDateFromString(text); }
void PKX::Size(const QString& text) { iSize = PKXFileItem::leadingNumber(text); }

// Calling an empty std::function throws, hence the test.
void PKX::yieldNow() const
{
    if (m_yield)
        m_yield();
}

// Drops a selected item without filing it and leaves the package's own fields alone. It also
// clears PKXData, so the new text must be assigned after this call.
void PKX::Reset()
{
    PKXFileItemDictionary.clear();
    SelectedPKXFileItem.reset();
    PKXData.clear();
    PKXDataArray.clear();
}

// Does nothing without a selection, so it can be called at every marker and at the end of the
// text. Emptying the selection keeps the same item from being filed twice.
void PKX::FinishSelectedPKXFileItem()
{
    if (!SelectedPKXFileItem)
        return;
    PKXFileItemDictionary.insert(SelectedPKXFileItem->FileName(), *SelectedPKXFileItem);
    SelectedPKXFileItem.reset();
}

// ---- Text -------------------------------------------------------------------------------

QString PKX::PKXScript()
{
    WritePKXScript();
    return PKXData;
}

void PKX::PKXScript(const QString& text)
{
    Reset();
    PKXData = withLineFeeds(text);
    PKXDataArray = PKXData.split(kLineEnd);
    ReadPKXScript();
}

void PKX::WritePKXScript()
{
    PKXDataArray.clear();
    PKXData.clear();
    const auto field = [this](const char* key, const QString& value) {
        PKXDataArray.append(QLatin1String(key) + QStringLiteral(": ") + value);
    };
    PKXDataArray.append(kFrameLine);
    field("PACKAGENAME", PackageName());
    field("DESCRIPTIVENAME", DescriptiveName());
    field("VERSION", Version());
    field("AUTHOR", Author());
    field("GAME", Game());
    field("FILENAME", FileName());
    field("TYPE", Type());
    field("SIZE", QString::number(Size()));
    field("CREATED", sqlDate(Created()));
    field("MODIFIED", sqlDate(Modified()));
    field("MD5", MD5());
    field("SHA1", SHA1());
    field("CRC32", CRC32());
    field("ADLER32", Adler32());
    // A description of several lines goes in as a single array entry; joining and splitting again
    // turns it into separate lines for the reader.
    field("DESCRIPTION", withLineFeeds(Description()));
    // This marker ends the description, which would otherwise take in the lines after it when read
    // back. With the marker each item starts with, two stand in a row before the first item.
    PKXDataArray.append(kSectionLine);
    for (qsizetype at = 0; at < PKXFileItemDictionary.size(); ++at) {
        // The reference is not const because Created() and Modified() store the current moment in
        // an item that has no date.
        PKXFileItem& item = *PKXFileItemDictionary.find(PKXFileItemDictionary.keyAt(at));
        PKXDataArray.append(kSectionLine);
        field("NAME", item.FileName());
        field("FOLDER", item.Folder());
        field("TYPE", item.Type());
        field("SIZE", QString::number(item.Size()));
        field("CREATED", sqlDate(item.Created()));
        field("MODIFIED", sqlDate(item.Modified()));
        field("MD5", item.MD5());
        field("SHA1", item.SHA1());
        field("CRC32", item.CRC32());
        field("ADLER32", item.Adler32());
        field("INSTALLPATH", item.InstallPath());
        yieldNow();
    }
    PKXDataArray.append(kFrameLine);
    PKXData = PKXDataArray.join(kLineEnd);
}

// Works through PKXDataArray as a small state machine: fileSection tells whether a field belongs
// to the package or to an item, and key remembers the last field so that a description can run on.
// Markers are tested before the description, so they end it.
void PKX::ReadPKXScript()
{
    bool fileSection = false;
    QString key;
    for (const QString& line : std::as_const(PKXDataArray)) {
        if (line == kFrameLine) {
            FinishSelectedPKXFileItem();
            key.clear();
            // Lines after the closing frame count as package fields again, so an empty last line
            // creates no item.
            fileSection = false;
        } else if (line == kSectionLine) {
            FinishSelectedPKXFileItem();
            key.clear();
            fileSection = true;
        } else if (key == u"DESCRIPTION") {
            // The key stays DESCRIPTION, so each further line is added untrimmed. "DESCRIPTION: a"
            // followed by "b: c" gives "a", a line feed and "b: c", although the second line has a
            // colon.
            sDescription = sDescription + kLineEnd + line;
        } else {
            // Only the first colon separates: "VERSION: 1.0: beta" gives the key "VERSION" and the
            // value "1.0: beta". A line without a colon is all key with an empty value, so a bare
            // "MD5" clears that field.
            const qsizetype colon = line.indexOf(u':');
            QString value;
            if (colon < 0) {
                key = line.trimmed().toUpper();
            } else {
                key = line.left(colon).trimmed().toUpper();
                value = line.mid(colon + 1).trimmed();
            }
            if (fileSection)
                SaveSelectedPKXFileItemValue(key, value);
            else
                SavePKXValue(key, value);
        }
        yieldNow();
    }
    // Files the last item when the text stops without a closing frame.
    FinishSelectedPKXFileItem();
}

// Expects the key trimmed and in upper case, as ReadPKXScript passes it. Unknown keys are ignored.
// Size and the dates go through the setters that parse text.
void PKX::SavePKXValue(const QString& key, const QString& value)
{
    if (key == u"PACKAGENAME")
        PackageName(value);
    else if (key == u"DESCRIPTIVENAME")
        DescriptiveName(value);
    else if (key == u"VERSION")
        Version(value);
    else if (key == u"AUTHOR")
        Author(value);
    else if (key == u"GAME")
        Game(value);
    else if (key == u"FILENAME")
        FileName(value);
    else if (key == u"URL")
        Url(value);
    else if (key == u"PACKAGECONTROLURL")
        PackageControlURL(value);
    else if (key == u"TYPE")
        Type(value);
    else if (key == u"SIZE")
        Size(value);
    else if (key == u"CREATED")
        Created(value);
    else if (key == u"MODIFIED")
        Modified(value);
    else if (key == u"MD5")
        MD5(value);
    else if (key == u"SHA1")
        SHA1(value);
    else if (key == u"CRC32")
        CRC32(value);
    else if (key == u"ADLER32")
        Adler32(value);
    else if (key == u"DEPENDENCIES")
        Dependencies(value);
    else if (key == u"DESCRIPTION")
        Description(value);
}

void PKX::SaveSelectedPKXFileItemValue(const QString& key, const QString& value)
{
    // The item is created by the first line after a marker, not by the marker itself, so two
    // section lines in a row file nothing. NAME may stand anywhere in the section, since filing
    // waits for the next marker.
    if (!SelectedPKXFileItem)
        SelectedPKXFileItem.emplace();
    PKXFileItem& item = *SelectedPKXFileItem;
    if (key == u"NAME")
        item.FileName(value);
    else if (key == u"TYPE")
        item.Type(value);
    else if (key == u"SIZE")
        item.Size(value);
    else if (key == u"CREATED")
        item.Created(value);
    else if (key == u"MODIFIED")
        item.Modified(value);
    else if (key == u"MD5")
        item.MD5(value);
    else if (key == u"SHA1")
        item.SHA1(value);
    else if (key == u"CRC32")
        item.CRC32(value);
    else if (key == u"ADLER32")
        item.Adler32(value);
    else if (key == u"FOLDER")
        item.Folder(value);
    else if (key == u"INSTALLPATH")
        item.InstallPath(value);
    else if (key == u"DESCRIPTION")
        // A description inside a file section still belongs to the package.
        Description(value);
}

// ---- Indexer ------------------------------------------------------------------------------

void PKX::LoadPKXFileItem(const FolderItem& file, const QString& folder, const QString& install)
{
    // Files an item still selected, which the emplace below would otherwise overwrite.
    FinishSelectedPKXFileItem();
    if (file.isNull() || !file.Exists())
        return;
    SelectedPKXFileItem.emplace();
    try {
        SelectedPKXFileItem->File(file, folder, install);
    } catch (...) {
        // An item whose file could not be read is not filed later by accident.
        SelectedPKXFileItem.reset();
        throw;
    }
    FinishSelectedPKXFileItem();
}

// An entry's folder text names the folders above it: indexing "Pack", which holds "a/x.2da", with
// an empty folder text files x.2da under "Pack/a/".
void PKX::IndexFolderOrFile(const FolderItem& item, const QString& folder, const QString& install)
{
    if (item.isNull() || !item.Exists())
        return;
    const QString name = item.Name();
    if (name.startsWith(u'.'))
        return;
    // One set of entered folders per outside call, so links cannot loop.
    if (m_depth == 0)
        m_walked.clear();
    ++m_depth;
    // Lowers the depth on early returns and exceptions too. If it stayed above zero, m_walked
    // would never be cleared again and later calls would skip folders already seen.
    const auto leave = qScopeGuard([this] { --m_depth; });

    const QString extension = FileUtilities::Extension(name);
    if (item.Directory() && extension != u"app") {
        // The canonical path resolves links, so one folder reached under two names counts as one.
        // It is empty when the path does not resolve.
        const QString real = QFileInfo(item.path()).canonicalFilePath();
        if (real.isEmpty() || m_walked.contains(real))
            return;
        m_walked.insert(real);
        QString own = name;
        QString installText = install;
        // The placeholder stands in for this folder's own name: with NWN1 selected, its files get
        // "%NWN1APPLICATIONFOLDER%/" and those in a subfolder "data" get
        // "%NWN1APPLICATIONFOLDER%/data/". The folder text still includes the name.
        if (installText.isEmpty() && name.compare(u"NWN Updater", Qt::CaseInsensitive) == 0) {
            own.clear();
            installText = NeverwinterFunctions::GetSelectedNWNGameVersion() == u"NWN1"
                              ? QStringLiteral("%NWN1APPLICATIONFOLDER%")
                              : QStringLiteral("%NWN2APPLICATIONFOLDER%");
        }
        const QString childFolder = folder + name + u'/';
        // An empty install text must stay empty, because PKXFileItem::File then works out the
        // target itself.
        const QString childInstall = installText.isEmpty() ? QString() : installText + own + u'/';
        const QList<FolderItem> entries = item.Items();
        for (const FolderItem& entry : entries) {
            IndexFolderOrFile(entry, childFolder, childInstall);
            yieldNow();
        }
        return;
    }
    if (!item.Directory() && isArchiveExtension(extension)) {
        indexArchive(item, folder, install);
        return;
    }
    LoadPKXFileItem(item, folder, install);
}

// The folder text decides the role. Empty means the package itself, whose entries start at "/";
// since that is not empty, an archive "inner.7z" inside it becomes a folder level "/inner.7z/" and
// leaves the package fields alone.
void PKX::indexArchive(const FolderItem& archiveFile, QString folder, const QString& install)
{
    const QString name = archiveFile.Name();
    if (!folder.isEmpty()) {
        folder = folder + name + u'/';
    } else {
        // The archive handed over is the package itself.
        const PKXFileItem::Checksums sums = PKXFileItem::checksumsOf(archiveFile.path());
        // The checksums are already computed here, so an archive that can't be read raises before
        // any package field changes.
        FileName(name);
        Game(NeverwinterFunctions::GetSelectedNWNGameVersion());
        Type(FileUtilities::Extension(name));
        Size(archiveFile.Length());
        Created(archiveFile.CreationDate());
        Modified(archiveFile.ModificationDate());
        MD5(sums.md5);
        SHA1(sums.sha1);
        CRC32(sums.crc32);
        Adler32(sums.adler32);
        folder = QStringLiteral("/");
    }
    Archive archive(archiveFile);
    if (!archive.Exists())
        return;
    archive.ListContents();
    // A private folder (mode 0700) under the program's temporary folder: the
    // user's own folders beside the archive are never touched.
    QTemporaryDir unpacked(SpecialFolders::Temporary() + QStringLiteral("pkx-XXXXXX"));
    if (!unpacked.isValid())
        return;
    // Removal is left to the guard below.
    unpacked.setAutoRemove(false);
    const FolderItem target(unpacked.path() + u'/');
    // Deleted also when indexing an entry fails; links inside are not followed.
    const auto remove = qScopeGuard([&target] { FileUtilities::DeleteFolderOrFile(target); });
    // Runs after the guard is set, so a partly unpacked archive is deleted as well.
    archive.Extract(target);
    const QList<FolderItem> entries = target.Items();
    for (const FolderItem& entry : entries) {
        // The install text is passed on without the archive's name, so entries install as if they
        // lay beside the archive.
        IndexFolderOrFile(entry, folder, install);
        yieldNow();
    }
}

} // namespace wg
