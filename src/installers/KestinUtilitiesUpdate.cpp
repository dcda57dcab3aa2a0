#include "installers/KestinUtilitiesUpdate.h"

#include "foundation/KestinUtilitiesVersion.h"
#include "foundation/UpdateSignature.h"
#include "installers/Archive.h"
#include "games/NeverwinterFunctions.h"
#include "platform/FolderItem.h"
#include "platform/RuntimeException.h"
#include "platform/ServiceAddresses.h"
#include "web/HTTPSocket.h"
#include "web/KestinHTTP.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>

namespace wg::KestinUtilities {

namespace {

const QString kPackageName = QStringLiteral("LatestUpdate.zip");
const QString kNewVersionName = QStringLiteral("newversion");
const QString kBundleName = QStringLiteral("Wyrmgate.app");

QString g_lastFailure; ///< see LastUpdateFailure

bool failed(const QString& why)
{
    g_lastFailure = why;
    return false;
}

void removeFile(const QString& path)
{
    if (QFileInfo(path).isSymLink() || QFileInfo::exists(path))
        QFile::remove(path);
}

// Makes `path` an empty folder of its own. A link there is removed, never
// followed, so emptying cannot reach outside the application folder.
bool emptyFolder(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || (info.exists() && !info.isDir())) {
        if (!QFile::remove(path))
            return false;
    } else if (info.exists() && !QDir(path).removeRecursively()) {
        return false;
    }
    return QDir().mkpath(path);
}

// The package's signature, downloaded whole; empty when none came.
QByteArray downloadSignature(const QString& address)
{
    HTTPSocket socket;
    // A signature is a few dozen bytes.
    socket.setBodyLimit(64 * 1024);
    socket.setDeadline(60);
    const QByteArray signature = socket.Get(address + QStringLiteral(".sig"), 30);
    if (socket.HTTPStatusCode() != 200 || socket.LastErrorCode() != HTTPSocket::kNoError)
        return {};
    return signature;
}

bool signatureHolds(const QString& packagePath, const QByteArray& signature)
{
    if (signature.isEmpty())
        return false;
    QFile package(packagePath);
    if (!package.open(QIODevice::ReadOnly))
        return false;
    if (package.size() == 0)
        return false;
    // Mapped rather than read: a release is large, and Ed25519 checks the message whole.
    const uchar* bytes = package.map(0, package.size());
    if (!bytes)
        return false;
    const bool valid = UpdateSignature::verify(
        QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(package.size())),
        signature);
    package.unmap(const_cast<uchar*>(bytes));
    return valid;
}

bool downloadAndUnpack()
{
    const FolderItem storage = NeverwinterFunctions::GetPackageStorageFolder();
    const FolderItem application = NeverwinterFunctions::GetWyrmgateDir();
    if (storage.isNull() || !storage.Exists() || application.isNull())
        return failed(QStringLiteral("the package folder or the application folder is missing"));

    const QString packagePath = QDir(storage.path()).filePath(kPackageName);
    const QString temporaryPath = packagePath + QStringLiteral(".tmp");
    const QString address = UpdatePackageAddress();

    removeFile(temporaryPath);
    {
        KestinHTTP http;
        // The program's package is some tens of MB; a stream without end stops here.
        http.setFileLimit(qint64(1) << 30);
        const std::optional<FolderItem> got = http.Download(address, FolderItem(temporaryPath));
        // An older package never stands in for a download that failed.
        removeFile(packagePath);
        if (!got || http.HTTPStatusCode() != 200 || http.LastErrorCode() != HTTPSocket::kNoError ||
            !QFileInfo::exists(temporaryPath)) {
            removeFile(temporaryPath);
            if (!http.RedirectRefusal().isEmpty())
                return failed(http.RedirectRefusal());
            if (http.LastErrorCode() != HTTPSocket::kNoError)
                return failed(http.lastErrorText());
            return failed(QStringLiteral("the update host answered with status %1").arg(http.HTTPStatusCode()));
        }
    }
    if (!QFile::rename(temporaryPath, packagePath)) {
        removeFile(temporaryPath);
        return failed(QStringLiteral("the package could not be put in place"));
    }

    // Nothing unpacks a package before its signature holds.
    if (!signatureHolds(packagePath, downloadSignature(address))) {
        removeFile(packagePath);
        return failed(QStringLiteral("the package's signature does not hold"));
    }

    const QString newVersion = QDir(application.path()).filePath(kNewVersionName);
    if (!emptyFolder(newVersion))
        return failed(QStringLiteral("the folder for the new version could not be emptied"));
    Archive archive(packagePath);
    archive.ListContents();
    archive.Extract(FolderItem(newVersion));
    // A tool that did not run, or ended with an error, may have left half a
    // program: the Updater gets nothing rather than that.
    const bool unpacked = !archive.commandLine().isEmpty() && archive.iErrorCode() == 0 &&
                          QFileInfo(QDir(newVersion).filePath(kBundleName)).isDir();
    if (!unpacked) {
        (void)emptyFolder(newVersion);
        return failed(QStringLiteral("the package could not be unpacked"));
    }
    // A validly signed older release (a replay from the update host) is no update.
    const std::optional<UpdateSignature::Version> version =
        UpdateSignature::signedVersion(QDir(newVersion).filePath(kBundleName));
    if (!version || *version <= KestinUtilities::RunningVersion()) {
        (void)emptyFolder(newVersion);
        return failed(QStringLiteral("the package holds no newer version"));
    }
    return true;
}

} // namespace

QString UpdatePackageAddress()
{
    return ServiceAddresses::address(ServiceAddress::UpdateHost) + kPackageName;
}

bool DownloadAndUnpackUpdate()
{
    g_lastFailure.clear();
    try {
        return downloadAndUnpack();
    } catch (const std::exception& e) {
        // Every failure of the download counts as a failed download.
        return failed(QString::fromLocal8Bit(e.what()));
    }
}

QString LastUpdateFailure() { return g_lastFailure; }

} // namespace wg::KestinUtilities
