#include "installers/KestinUtilitiesUpdate.h"

#include "foundation/KestinUtilitiesVersion.h"
#include "foundation/UpdateSignature.h"
#include "installers/Archive.h"
#include "games/NeverwinterFunctions.h"
#include "platform/FileRead.h"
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

// The package's signature, downloaded whole; empty when none came. A
// signature the server has (no 404) that did not come whole leaves the
// download's own reason in `failure`: that is no package without a signature.
QByteArray downloadSignature(const QString& address, QString& failure, const TransferStop& stop)
{
    HTTPSocket socket;
    socket.setStop(stop);
    // A signature is a few dozen bytes.
    socket.setBodyLimit(64 * 1024);
    socket.setDeadline(60);
    const QString signatureAddress = address + QStringLiteral(".sig");
    const QByteArray signature = socket.Get(signatureAddress, 30);
    if (socket.LastErrorCode() != HTTPSocket::kNoError) {
        failure = QStringLiteral("the signature %1 could not be downloaded: %2")
                      .arg(signatureAddress, socket.lastErrorText());
        return {};
    }
    if (socket.HTTPStatusCode() == 404)
        return {};
    if (socket.HTTPStatusCode() != 200) {
        const QString why = socket.HTTPStatusCode() == 0
                                ? QStringLiteral("the answer's status line held no status number")
                                : QStringLiteral("the server answered with status %1").arg(socket.HTTPStatusCode());
        failure = QStringLiteral("the signature %1 could not be downloaded: %2").arg(signatureAddress, why);
        return {};
    }
    return signature;
}

bool signatureHolds(const QString& packagePath, const QByteArray& signature)
{
    if (signature.isEmpty())
        return false;
    // Read whole and checked, never mapped: a bad stretch of the disk under a
    // mapping ends the program (SIGBUS) instead of failing the check, and
    // Ed25519 checks the message whole.
    const FileRead::Whole package = FileRead::readWhole(packagePath);
    if (!package || package.bytes.isEmpty())
        return false;
    return UpdateSignature::verify(package.bytes, signature);
}

// The download's failure as the user reads it: the address and what the
// server or the connection did.
QString downloadFailure(const QString& address, const KestinHTTP& http, bool received)
{
    if (http.LastErrorCode() == HTTPSocket::kRedirectRefused && !http.RedirectRefusal().isEmpty())
        return http.RedirectRefusal();
    if (http.LastErrorCode() != HTTPSocket::kNoError)
        return QStringLiteral("%1 could not be downloaded: %2").arg(address, http.lastErrorText());
    if (http.HTTPStatusCode() != 200)
        return QStringLiteral("%1 could not be downloaded: the server answered with status %2")
            .arg(address)
            .arg(http.HTTPStatusCode());
    if (!received)
        return QStringLiteral("%1 could not be downloaded: nothing was received").arg(address);
    return QStringLiteral("%1 could not be downloaded").arg(address);
}

bool downloadAndUnpack(QString& reason, const TransferStop& stop)
{
    const FolderItem storage = NeverwinterFunctions::GetPackageStorageFolder();
    const FolderItem application = NeverwinterFunctions::GetWyrmgateDir();
    if (application.isNull()) {
        reason = QStringLiteral("the program's folder was not found");
        return false;
    }
    if (storage.isNull() || !storage.Exists()) {
        reason = QStringLiteral("the package storage folder %1 does not exist").arg(storage.path());
        return false;
    }

    const QString packagePath = QDir(storage.path()).filePath(kPackageName);
    const QString temporaryPath = packagePath + QStringLiteral(".tmp");
    const QString address = UpdatePackageAddress();

    removeFile(temporaryPath);
    {
        KestinHTTP http;
        http.setStop(stop);
        // The program's package is some tens of MB; a stream without end stops here.
        http.setFileLimit(qint64(1) << 30);
        const std::optional<FolderItem> got = http.Download(address, FolderItem(temporaryPath));
        // An older package never stands in for a download that failed.
        removeFile(packagePath);
        if (!got || http.HTTPStatusCode() != 200 || http.LastErrorCode() != HTTPSocket::kNoError ||
            !QFileInfo::exists(temporaryPath)) {
            reason = downloadFailure(address, http, got && QFileInfo::exists(temporaryPath));
            removeFile(temporaryPath);
            return false;
        }
    }
    if (QFile temporary(temporaryPath); !temporary.rename(packagePath)) {
        reason = QStringLiteral("the download could not be kept as %1: %2").arg(packagePath, temporary.errorString());
        removeFile(temporaryPath);
        return false;
    }

    // Nothing unpacks a package before its signature holds.
    QString signatureFailure;
    const QByteArray signature = downloadSignature(address, signatureFailure, stop);
    if (!signatureFailure.isEmpty() || !signatureHolds(packagePath, signature)) {
        reason = !signatureFailure.isEmpty()
                     ? signatureFailure
                     : QStringLiteral("the package from %1 does not carry the program maker's signature (%2.sig)")
                           .arg(address, address);
        removeFile(packagePath);
        return false;
    }

    const QString newVersion = QDir(application.path()).filePath(kNewVersionName);
    if (!emptyFolder(newVersion)) {
        reason = QStringLiteral("the folder %1 could not be emptied for the new version").arg(newVersion);
        return false;
    }
    Archive archive(packagePath);
    archive.ListContents();
    archive.Extract(FolderItem(newVersion));
    // A tool that did not run, or ended with an error, may have left half a
    // program: the Updater gets nothing rather than that.
    const bool unpacked = !archive.commandLine().isEmpty() && archive.iErrorCode() == 0 &&
                          QFileInfo(QDir(newVersion).filePath(kBundleName)).isDir();
    if (!unpacked) {
        reason = archive.commandLine().isEmpty()
                     ? QStringLiteral("%1 could not be unpacked: no archive tool was found").arg(packagePath)
                 : archive.iErrorCode() != 0
                     ? QStringLiteral("%1 could not be unpacked into %2: the archive tool ended with error %3")
                           .arg(packagePath, newVersion)
                           .arg(archive.iErrorCode())
                     : QStringLiteral("%1 holds no %2").arg(packagePath, kBundleName);
        (void)emptyFolder(newVersion);
        return false;
    }
    // A validly signed older release (a replay from the update host) is no update.
    const std::optional<UpdateSignature::Version> version =
        UpdateSignature::signedVersion(QDir(newVersion).filePath(kBundleName));
    if (!version || *version <= KestinUtilities::RunningVersion()) {
        reason = version ? QStringLiteral("the package from %1 holds no version newer than this one").arg(address)
                         : QStringLiteral("the package from %1 names no signed version").arg(address);
        (void)emptyFolder(newVersion);
        return false;
    }
    return true;
}

} // namespace

QString UpdatePackageAddress()
{
    return ServiceAddresses::address(ServiceAddress::UpdateHost) + kPackageName;
}

bool DownloadAndUnpackUpdate(QString* reason, const TransferStop& stop)
{
    QString why;
    bool unpacked = false;
    try {
        unpacked = downloadAndUnpack(why, stop);
    } catch (const RuntimeException& e) {
        // Every failure of the download counts as a failed download.
        why = e.Message;
    } catch (const std::exception& e) {
        why = QString::fromLocal8Bit(e.what());
    }
    if (reason)
        *reason = why;
    return unpacked;
}

} // namespace wg::KestinUtilities
