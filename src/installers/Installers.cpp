#include "installers/Installers.h"

#include "installers/Archive.h"
#include "filesystem/FileCopy.h"
#include "foundation/FileUtilities.h"
#include "games/NeverwinterFunctions.h"
#include "platform/DialogService.h"
#include "platform/EventYield.h"
#include "platform/ServiceAddresses.h"
#include "platform/SpecialFolders.h"
#include "platform/Services.h"
#include "platform/WholeFileSave.h"
#include "web/KestinHTTP.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <memory>

#include <sys/stat.h>

namespace wg::NeverwinterFunctions {

namespace {

using Entry = std::shared_ptr<ArchiveItem>;

// What fetching and unpacking left for the merge: the listed, extracted
// archive and the game folder to install into.
struct Unpacked {
    std::unique_ptr<Archive> archive;
    FolderItem extractFolder;
    FolderItem gameFolder;
};

// The announced body length of the last answer, or -1 when none was given.
qint64 announcedLength(const KestinHTTP& http)
{
    bool ok = false;
    const qint64 length = http.hdrContentLength.trimmed().toLongLong(&ok);
    return ok && length >= 0 ? length : -1;
}

// Something at the path, a dangling link included.
bool present(const FolderItem& item)
{
    const QFileInfo info(item.path());
    return !item.isNull() && (info.exists() || info.isSymLink());
}

// The installers' own folder among the user's folders (beside the
// application while that folder is the user's), made owner-only. Nothing
// else downloads into it, so a file of another origin that merely carries an
// installer's archive name (a vault download into the package folder) is never
// taken for one. None when it cannot be made, is no plain folder, or is the
// folder vault downloads go to; `why` then says which, with the system's
// reason for a folder it could not make.
FolderItem installerFolder(QString& why)
{
    const FolderItem base(SpecialFolders::PerUserFolders());
    if (base.isNull() || !base.Exists()) {
        why = QStringLiteral("that folder is missing");
        return {};
    }
    const FolderItem folder = base.Child(QStringLiteral("Installers"));
    if (folder.isNull()) {
        why = QStringLiteral("it can hold no folder \"Installers\"");
        return {};
    }
    if (!present(folder) && ::mkdir(QFile::encodeName(folder.path()).constData(), 0700) != 0 && errno != EEXIST) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        return {};
    }
    const QFileInfo info(folder.path());
    if (info.isSymLink() || !info.isDir()) {
        why = QStringLiteral("something that is no plain folder has the name \"Installers\"");
        return {};
    }
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const FolderItem packages = GetPackageStorageFolder();
    if (!packages.isNull() && QFileInfo(packages.path()).canonicalFilePath() == info.canonicalFilePath()) {
        why = QStringLiteral("\"Installers\" is the folder vault downloads go to");
        return {};
    }
    return folder;
}

// The record of an archive's checksum, kept beside it.
FolderItem checksumRecord(const FolderItem& archiveFile)
{
    return archiveFile.Parent().Child(archiveFile.Name() + QStringLiteral(".sha256"));
}

// The SHA-256 of a plain file as lower-case hex; empty when it cannot be read.
QByteArray sha256Of(const QString& path)
{
    if (QFileInfo(path).isSymLink())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return hash.result().toHex();
}

// True when the archive is there and has the checksum the installer recorded
// when it fetched it whole.
bool knownArchive(const FolderItem& archiveFile)
{
    const FolderItem record = checksumRecord(archiveFile);
    if (record.isNull() || !archiveFile.Exists() || archiveFile.Directory() || QFileInfo(record.path()).isSymLink())
        return false;
    QFile file(record.path());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray known = file.read(64);
    return known.size() == 64 && sha256Of(archiveFile.path()) == known;
}

void forgetArchive(const FolderItem& archiveFile)
{
    for (const FolderItem& item : {archiveFile, checksumRecord(archiveFile)}) {
        if (present(item))
            FileUtilities::DeleteFolderOrFile(item);
    }
}

qint64 g_downloadLimit = kInstallerDownloadCeiling;

bool isHttps(const QString& address) { return address.startsWith(u"https://", Qt::CaseInsensitive); }

void tellFailure(const QString& url, const QString& reason)
{
    Services::dialogs().failureBox(QStringLiteral("The download of %1 stopped: %2.").arg(url, reason));
}

// Downloads `url` into `archiveFile` through "<name>.tmp". The archive file
// appears only for a 200 answer whose body has the announced length, within
// the download limit; anything else leaves neither file behind and tells the
// user why. Its checksum is recorded, so that later runs take it, only when
// it came whole over TLS from start to end: a plain hop could have served
// anything.
bool download(const QString& url, const FolderItem& archiveFile, const TransferStop& stop)
{
    const FolderItem temporary = archiveFile.Parent().Child(archiveFile.Name() + QStringLiteral(".tmp"));
    if (temporary.isNull()) {
        tellFailure(url, QStringLiteral("%1 is no name a file can have there").arg(archiveFile.Name()));
        return false;
    }
    if (temporary.Exists())
        FileUtilities::DeleteFolderOrFile(temporary);
    KestinHTTP http;
    http.setStop(stop);
    // A server that announces no length, or an endless answer, stops here.
    http.setFileLimit(g_downloadLimit);
    const std::optional<FolderItem> got = http.Download(url, temporary);
    const qint64 announced = announcedLength(http);
    QString why;
    if (!got || !temporary.Exists() || temporary.Directory()) {
        // A refused redirect is told as the client words it, naming the address.
        if (!http.RedirectRefusal().isEmpty()) {
            Services::dialogs().failureBox(http.RedirectRefusal());
            return false;
        }
        why = http.failureReason(QStringLiteral("server"), QStringLiteral("the address was refused"));
    } else if (http.GetResultCode() != 200) {
        why = QStringLiteral("the server answered with status %1").arg(http.GetResultCode());
    } else if (announced < 0) {
        why = QStringLiteral("the server announced no length, so the archive could not be known whole");
    } else if (temporary.Length() != announced) {
        why = QStringLiteral("%1 bytes came of the %2 announced").arg(temporary.Length()).arg(announced);
    }
    if (!why.isEmpty()) {
        if (temporary.Exists())
            FileUtilities::DeleteFolderOrFile(temporary);
        if (!TransferStop::applicationStopped())
            tellFailure(url, why);
        return false;
    }
    const bool overTls = isHttps(url) && http.ServerProtocol.compare(u"https", Qt::CaseInsensitive) == 0;
    QByteArray checksum;
    if (overTls)
        checksum = sha256Of(temporary.path());
    if (overTls && (checksum.isEmpty() || !WholeFileSave::save(checksumRecord(archiveFile).path(), checksum)))
        why = QStringLiteral("its checksum could not be recorded beside it");
    else if (QFile moved(temporary.path()); !moved.rename(archiveFile.path()))
        why = QStringLiteral("it could not be kept as %1: %2").arg(archiveFile.path(), moved.errorString());
    if (!why.isEmpty()) {
        FileUtilities::DeleteFolderOrFile(temporary);
        forgetArchive(archiveFile);
        tellFailure(url, why);
        return false;
    }
    return true;
}

// Puts one extracted entry in place of the folder's item of the same name:
// the new item is made whole beside the old one on the game's disk and
// renamed over it, so nothing is lost before it is complete. The item it
// replaces goes into the backup archive first (when there is one) and stays
// when that fails. Empty when it was installed, else why not.
QString replaceItem(const Entry& entry, const FolderItem& folder, Archive* backup)
{
    const FolderItem extracted = entry->ExtractedFolderItem();
    if (extracted.isNull() || !present(extracted))
        return QStringLiteral("the archive tool did not unpack it");
    const FolderItem target = folder.Child(entry->Name());
    if (target.isNull())
        return QStringLiteral("it is no plain file name");
    if (present(target) && backup) {
        backup->Update(target);
        if (backup->iErrorCode() != 0 || !backup->Exists())
            return QStringLiteral("its backup could not be made (%1 ended with code %2: %3)")
                .arg(backup->sApp())
                .arg(backup->iErrorCode())
                .arg(backup->sErrorDescription());
    }
    return FileCopy::installOver(extracted, target);
}

// One line per item not installed, its name first.
void noteNotInstalled(QStringList& notInstalled, const Entry& entry, const QString& why)
{
    if (!why.isEmpty())
        notInstalled << QStringLiteral("\"%1\": %2").arg(entry->Name(), why);
}

// Tells the user every item of the archive that was not installed.
void tellNotInstalled(const QString& archiveName, const QStringList& notInstalled)
{
    if (notInstalled.isEmpty())
        return;
    constexpr qsizetype kShown = 40;
    QStringList shown = notInstalled.mid(0, kShown);
    if (notInstalled.size() > kShown)
        shown << QStringLiteral("... and %1 more").arg(notInstalled.size() - kShown);
    Services::dialogs().failureBox(QStringLiteral("These items of %1 were not installed; what they replace is kept:\r")
                                       .arg(archiveName) +
                                   shown.join(u'\r'));
}

bool isBundleName(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 && name.mid(dot + 1).compare(u"app", Qt::CaseInsensitive) == 0;
}

// Merges entries into a folder: a folder entry that exists there (other than
// an application bundle) has its children replace items of the same names one
// level down; everything else replaces the item of its name whole.
void mergeEntries(const QList<Entry>& entries, const FolderItem& folder, Archive* backup, QStringList& notInstalled)
{
    for (const Entry& entry : entries) {
        const FolderItem existing = folder.Child(entry->Name());
        if (!existing.isNull() && existing.Exists() && existing.Directory() && entry->Directory() &&
            !isBundleName(entry->Name())) {
            for (int i = 0; i < entry->ChildrenCount(); ++i) {
                noteNotInstalled(notInstalled, entry->Children(i), replaceItem(entry->Children(i), existing, backup));
                EventYield::yieldNow();
            }
        } else {
            noteNotInstalled(notInstalled, entry, replaceItem(entry, folder, backup));
        }
        EventYield::yieldNow();
    }
}

QList<Entry> childrenOf(const Entry& entry)
{
    QList<Entry> children;
    if (entry) {
        for (int i = 0; i < entry->ChildrenCount(); ++i)
            children << entry->Children(i);
    }
    return children;
}

// Fetches the archive into the installers' folder unless it is there with
// its recorded checksum, tests it, lists it and extracts it beside it into a
// fresh folder. Nothing when there is no installers' folder, no archive, a
// damaged archive (deleted) or no game folder.
std::optional<Unpacked> fetchAndUnpack(const QString& url, const QString& archiveName, const TransferStop& stop)
{
    QString why;
    const FolderItem folder = installerFolder(why);
    if (folder.isNull()) {
        tellFailure(url, QStringLiteral("no private installers' folder could be made in %1: %2")
                             .arg(QDir::toNativeSeparators(SpecialFolders::PerUserFolders()), why));
        return std::nullopt;
    }
    const FolderItem archiveFile = folder.Child(archiveName);
    if (archiveFile.isNull())
        return std::nullopt;
    if (!knownArchive(archiveFile)) {
        // Not what this installer fetched: fetched again, never unpacked.
        forgetArchive(archiveFile);
        if (!download(url, archiveFile, stop))
            return std::nullopt;
    }

    auto archive = std::make_unique<Archive>(archiveFile);
    if (!archive->Test()) {
        // A tool that ran and found faults: the archive is no good to a later run either.
        if (archive->iErrorCode() != 0) {
            forgetArchive(archiveFile);
            Services::dialogs().failureBox(QStringLiteral("%1 is damaged and was deleted: the check by %2 ended "
                                                          "with code %3 (%4).")
                                               .arg(archiveName, archive->sApp())
                                               .arg(archive->iErrorCode())
                                               .arg(archive->sErrorDescription()));
        } else {
            Services::dialogs().failureBox(QStringLiteral("%1 cannot be unpacked: the archive tool %2 is not in "
                                                          "the program's Tools folder.")
                                               .arg(archiveName, archive->sApp()));
        }
        return std::nullopt;
    }
    const qsizetype dot = archiveName.lastIndexOf(u'.');
    const FolderItem extractFolder = folder.Child(dot > 0 ? archiveName.left(dot) : archiveName);
    if (extractFolder.isNull())
        return std::nullopt;
    // Only this archive's files may be moved into the game.
    if (present(extractFolder))
        FileUtilities::DeleteFolderOrFile(extractFolder);
    archive->ListContents();
    archive->Extract(extractFolder);

    const FolderItem game = GetNWN1AppFolder();
    if (game.isNull() || !game.Exists()) {
        Services::dialogs().failureBox(QStringLiteral("Nothing of %1 was installed: the first game's folder was not "
                                                      "found. Its files stay unpacked in %2.")
                                           .arg(archiveName, QDir::toNativeSeparators(extractFolder.path())));
        return std::nullopt;
    }
    return Unpacked{std::move(archive), extractFolder, game};
}

QString address(ServiceAddress service, const QString& rest)
{
    QString base = ServiceAddresses::address(service);
    if (!base.endsWith(u'/'))
        base += u'/';
    return base + rest;
}

} // namespace

qint64 installerDownloadLimit() { return g_downloadLimit; }

void setInstallerDownloadLimit(qint64 bytes) { g_downloadLimit = bytes; }

QString patchBackupName(bool sou, bool hotu, const QString& version, const QString& language)
{
    const QString word = hotu ? QStringLiteral("XP2") : sou ? QStringLiteral("XP1") : QStringLiteral("NWN");
    QString digits = version;
    digits.remove(u'.');
    return word + QStringLiteral("Mac") + digits.left(3) + u'_' + language + QStringLiteral("_bup.7z");
}

void MacInstallNWN1UpdateFiles(const TransferStop& stop)
{
    const QString version = GetNWN1Version();
    const bool sou = GetNWN1InstalledSOU();
    const bool hotu = GetNWN1InstalledHOTU();
    const qint32 language = ReadLanguageIntFromTlkFile(GetNWN1TlkFile());
    if (language < 0)
        return;
    if (language > 0) {
        Services::dialogs().failureBox(
            QStringLiteral("Only Language Supported Is English, Cannot Install Without Foreign Language Patches"));
        return;
    }
    // The backups go where the user keeps packages.
    const FolderItem storage = GetPackageStorageFolder();
    if (storage.isNull() || !storage.Exists()) {
        Services::dialogs().failureBox(QStringLiteral("The patch was not installed: the package storage folder, "
                                                      "where its backup goes, was not found."));
        return;
    }
    const QString archiveName = hotu  ? QStringLiteral("XP2Mac169_English.zip")
                                : sou ? QStringLiteral("XP1Mac169_English.zip")
                                      : QStringLiteral("NWNMac169_English.zip");
    const std::optional<Unpacked> unpacked =
        fetchAndUnpack(address(ServiceAddress::PatchServer, QStringLiteral("neverwinternights/updates/mac/169/") +
                                                                 archiveName),
                       archiveName, stop);
    if (!unpacked)
        return;

    const FolderItem backupFile =
        storage.Child(patchBackupName(sou, hotu, version, GetNWN2LanguageString(language)));
    if (backupFile.isNull())
        return;
    if (backupFile.Exists())
        FileUtilities::DeleteFolderOrFile(backupFile);
    Archive backup(backupFile);
    backup.BaseFolder(unpacked->gameFolder);

    const Entry updater = unpacked->archive->Children(QStringLiteral("NWN Updater"));
    if (!updater) {
        Services::dialogs().failureBox(
            QStringLiteral("Nothing of %1 was installed: it holds no \"NWN Updater\" folder.").arg(archiveName));
        return;
    }
    QStringList notInstalled;
    mergeEntries(childrenOf(updater), unpacked->gameFolder, &backup, notInstalled);
    tellNotInstalled(archiveName, notInstalled);
}

void MacInstallCEP24UpdateFiles(const TransferStop& stop)
{
    const QString archiveName = QStringLiteral("CEP_24_a.rar");
    const std::optional<Unpacked> unpacked = fetchAndUnpack(
        address(ServiceAddress::ContentPackSite, QStringLiteral("fms/Download.php?id=159229")), archiveName, stop);
    if (!unpacked)
        return;
    QStringList notInstalled;
    for (const QString& name : {QStringLiteral("hak"), QStringLiteral("tlk")}) {
        const FolderItem folder = unpacked->gameFolder.Child(name);
        const QList<Entry> entries = childrenOf(unpacked->archive->Children(name));
        if (const QString why = folder.MakeFolder(); !why.isEmpty()) {
            for (const Entry& entry : entries)
                noteNotInstalled(notInstalled, entry,
                                 QStringLiteral("the game's folder \"%1\" is missing and could not be made: %2").arg(name, why));
            continue;
        }
        mergeEntries(entries, folder, nullptr, notInstalled);
    }
    tellNotInstalled(archiveName, notInstalled);
}

void MacInstallNWNCXUpdateFiles(const TransferStop& stop)
{
    const QString archiveName = QStringLiteral("nwncx-0.2.7.rar");
    const std::optional<Unpacked> unpacked =
        fetchAndUnpack(address(ServiceAddress::ClientExtenderSite, QStringLiteral("nwn/nwncx/") + archiveName),
                       archiveName, stop);
    if (!unpacked)
        return;
    const Archive& archive = *unpacked->archive;
    QStringList notInstalled;
    for (int i = 0; i < archive.ChildrenCount(); ++i) {
        const Entry entry = archive.Children(i);
        const QString name = entry->Name();
        if (name.left(6).compare(u"nwncx_", Qt::CaseInsensitive) == 0 ||
            name.compare(u"NWNCX.dll", Qt::CaseInsensitive) == 0 ||
            name.compare(u"NWNCX_Loader.exe", Qt::CaseInsensitive) == 0)
            noteNotInstalled(notInstalled, entry, replaceItem(entry, unpacked->gameFolder, nullptr));
        EventYield::yieldNow();
    }
    FileUtilities::DeleteFolderOrFile(unpacked->extractFolder);
    tellNotInstalled(archiveName, notInstalled);
}

} // namespace wg::NeverwinterFunctions
