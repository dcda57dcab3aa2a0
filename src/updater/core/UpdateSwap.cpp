#include "updater/core/UpdateSwap.h"

#include "foundation/KestinUtilitiesVersion.h"
#include "foundation/UpdateSignature.h"
#include "updater/core/FileOperations.h"
#include "updater/core/HelperFunctions.h"

#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace wg {

namespace {
// The folder without a closing "/", which the bundle paths add (the root folder stays "/").
QString withoutEndSlash(const QString& folder)
{
    return folder.endsWith(u'/') && folder.size() > 1 ? folder.chopped(1) : folder;
}
} // namespace

UpdateSwap::UpdateSwap(FileOperations& files, Mode mode)
    : m_files(files)
    , m_mode(mode)
{
}

UpdateSignature::Version UpdateSwap::installedVersion(const QString& installedBundle)
{
    UpdateSignature::Version floor = KestinUtilities::RunningVersion();
    if (const auto installed = signedVersionOf(installedBundle))
        floor = std::max(floor, *installed);
    return floor;
}

bool UpdateSwap::checkNewBundle(const QString& applicationFolder)
{
    m_reason.clear();
    m_overtaken = false;
    const QString app = withoutEndSlash(applicationFolder);
    const QString newBundle = app + u'/' + kNewFolder + u'/' + kBundleName;
    if (app.isEmpty() || !m_files.exists(newBundle))
        return true;
    // A swap cut short left the installed bundle in "oldversion"; the swap puts it back first.
    QString installedBundle = app + u'/' + kBundleName;
    if (!m_files.exists(installedBundle))
        installedBundle = app + u'/' + kOldFolder + u'/' + kBundleName;
    const UpdateSignature::Version before = installedVersion(installedBundle);
    // What a swap cut short after its move-in left is no refusal: the swap clears it.
    if (isLeftoverOf(newBundle, installedBundle))
        return true;
    UpdateSignature::Contents contents;
    if (UpdateSignature::readContents(newBundle, contents, &m_reason) && holds(contents, before))
        return true;
    // This check takes no lock (the user may not open root's): a swap that
    // ran meanwhile empties "newversion" after it installed the very bundle.
    QString nowInstalled = app + u'/' + kBundleName;
    if (!m_files.exists(nowInstalled))
        nowInstalled = app + u'/' + kOldFolder + u'/' + kBundleName;
    if (!m_files.exists(newBundle) || installedVersion(nowInstalled) != before) {
        m_reason.clear();
        m_overtaken = true;
        return true;
    }
    return false;
}

bool UpdateSwap::holds(const UpdateSignature::Contents& contents, const UpdateSignature::Version& installed)
{
    if (!UpdateSignature::verifyContents(contents, installed, &m_reason))
        return false;
    // Signed or not, a bundle whose program cannot start would leave nothing to run.
    if (!contents.files.contains(kProgram)) {
        m_reason = QStringLiteral("the program is missing: %1").arg(kProgram);
        return false;
    }
    if (!contents.executables.contains(kProgram)) {
        m_reason = QStringLiteral("the program is not executable: %1").arg(kProgram);
        return false;
    }
    return true;
}

std::optional<UpdateSignature::Version> UpdateSwap::signedVersionOf(const QString& bundle)
{
    const std::optional<QByteArray> list =
        m_files.readFile(bundle + u'/' + UpdateSignature::kListName, UpdateSignature::kListLimit);
    const std::optional<QByteArray> signature =
        m_files.readFile(bundle + u'/' + UpdateSignature::kSignatureName, UpdateSignature::kListLimit);
    if (!list || !signature)
        return std::nullopt;
    return UpdateSignature::signedVersion(*list, *signature);
}

bool UpdateSwap::isLeftoverOf(const QString& newBundle, const QString& installedBundle)
{
    const std::optional<UpdateSignature::Version> installed = signedVersionOf(installedBundle);
    return installed && signedVersionOf(newBundle) == installed;
}

void UpdateSwap::clearNewFolder(const QString& app)
{
    // With rights the folder first leaves its name whole, under the staging
    // name (free under the lock): a run killed while emptying it leaves no
    // half bundle that a later check would refuse, only what the next run
    // discards.
    const QString newFolder = app + u'/' + kNewFolder;
    const QString staging = app + u'/' + kStagingFolder;
    if (m_mode == Mode::Staged && !m_files.exists(staging) && m_files.rename(newFolder, staging)) {
        discard(staging);
        return;
    }
    HelperFunctions::EmptyFolder(newFolder, m_files);
    m_files.remove(newFolder);
}

void UpdateSwap::discard(const QString& folder)
{
    if (!m_files.exists(folder))
        return;
    HelperFunctions::EmptyFolder(folder, m_files);
    m_files.remove(folder);
}

UpdateSwap::Outcome UpdateSwap::swap(const QString& applicationFolder)
{
    m_reason.clear();
    const QString app = withoutEndSlash(applicationFolder);
    // With rights, the folder itself must not be a link: everything below is
    // reached from this one open handle.
    if (app.isEmpty() || !m_files.anchor(app, m_mode == Mode::InPlace))
        return Outcome::NothingToSwap;
    const auto release = qScopeGuard([this] { m_files.release(); });
    if (m_mode == Mode::Staged && !m_files.anchorIsProtected())
        return Outcome::Unprotected;
    // Everything below happens under the folder's one lock: a second swap
    // would discard this one's copy or move its own half-made one into place.
    switch (m_files.lock(app + u'/' + kLockFile)) {
    case FileOperations::LockResult::Held:
        break;
    case FileOperations::LockResult::Busy:
        m_reason = m_files.busyReason().isEmpty() ? kBusyReason : m_files.busyReason();
        return Outcome::Busy;
    case FileOperations::LockResult::Failed: {
        const int error = m_files.lockError();
        // Only a folder this run may not write takes no lock, and no move of
        // this run could happen there either; anywhere else a swap without
        // the lock could run beside another.
        if (m_mode == Mode::InPlace && (error == EACCES || error == EPERM || error == EROFS)
            && !m_files.canWrite(app))
            break;
        // Not a passing fault: another try, with rights or not, finds the same.
        m_reason = !m_files.lockRefusal().isEmpty()
            ? m_files.lockRefusal()
            : QStringLiteral("the update's lock could not be taken in %1: %2")
                  .arg(app, QString::fromLocal8Bit(std::strerror(error)));
        return Outcome::LockFailed;
    }
    }
    // Left by a run that was killed: no other run holds the lock.
    if (m_mode == Mode::Staged)
        discard(app + u'/' + kStagingFolder);
    const QString oldBundle = app + u'/' + kBundleName;
    const QString oldFolder = app + u'/' + kOldFolder;
    const QString keptBundle = oldFolder + u'/' + kBundleName;
    // An earlier swap stopped between its two moves: the program goes back
    // in place before anything else is decided.
    // Each failed move says which, and the system's word for why.
    const auto stepFailed = [this](const QString& what) {
        const int error = errno;
        m_reason = QStringLiteral("%1: %2").arg(
            what, error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : QStringLiteral("refused"));
    };
    errno = 0;
    if (!m_files.exists(oldBundle) && m_files.isFolder(keptBundle) && !m_files.rename(keptBundle, oldBundle)) {
        stepFailed(QStringLiteral("the kept version in %1 could not be moved back into place").arg(oldFolder));
        return Outcome::Retry;
    }

    const QString newFolder = app + u'/' + kNewFolder;
    if (!m_files.exists(newFolder))
        return Outcome::NothingToSwap;
    const QString newBundle = newFolder + u'/' + kBundleName;
    if (!m_files.exists(newBundle))
        return Outcome::NothingToSwap;

    // A swap killed between its move-in and the clearing of "newversion" left
    // the version now installed there: the swap's litter, cleared as such.
    if (isLeftoverOf(newBundle, oldBundle)) {
        clearNewFolder(app);
        return Outcome::NothingToSwap;
    }

    // Nothing is moved or emptied before the new bundle has passed its check.
    const UpdateSignature::Version installed = installedVersion(oldBundle);
    QString incoming = newBundle;
    if (m_mode == Mode::Staged) {
        incoming = app + u'/' + kStagingFolder;
        // The signed list first: nothing is copied for a bundle whose list
        // does not hold, and then only what it names, up to the listed sizes.
        const std::optional<QByteArray> list =
            m_files.readFile(newBundle + u'/' + UpdateSignature::kListName, UpdateSignature::kListLimit);
        const std::optional<QByteArray> signature =
            m_files.readFile(newBundle + u'/' + UpdateSignature::kSignatureName, UpdateSignature::kListLimit);
        UpdateSignature::Listed listed;
        if (!list || !signature) {
            m_reason = QStringLiteral("the file list or its signature is missing");
            return Outcome::Refused;
        }
        if (!UpdateSignature::readList(*list, *signature, installed, listed, &m_reason))
            return Outcome::Refused;
        UpdateSignature::Contents contents;
        const FileOperations::CopyResult copied = m_files.copyBundle(newBundle, incoming, listed, contents);
        if (copied == FileOperations::CopyResult::WriteFailed) {
            // A full disk is no fault of the bundle: another try may pass.
            m_reason = QStringLiteral("the new version could not be written into %1: %2")
                           .arg(app, QString::fromLocal8Bit(std::strerror(m_files.writeError())));
            discard(incoming);
            return Outcome::Retry;
        }
        if (copied == FileOperations::CopyResult::Refused) {
            m_reason = m_files.refusal().isEmpty()
                ? QStringLiteral("the new version holds what its signed list does not promise")
                : m_files.refusal();
            discard(incoming);
            return Outcome::Refused;
        }
        if (!holds(contents, installed)) {
            discard(incoming);
            return Outcome::Refused;
        }
    } else {
        UpdateSignature::Contents contents;
        if (!UpdateSignature::readContents(newBundle, contents, &m_reason) || !holds(contents, installed))
            return Outcome::Refused;
        // In place the program keeps its modes: the user who starts it must be
        // able to run it, whatever bit makes it executable for someone else.
        if (!m_files.canExecute(newBundle + u'/' + kProgram)) {
            m_reason = QStringLiteral("you may not run the program: %1").arg(kProgram);
            return Outcome::Refused;
        }
    }

    // A staged copy that does not go in is not left behind.
    const auto dropStaging = [&] {
        if (m_mode == Mode::Staged)
            discard(incoming);
    };
    // Only the folder this run made and checked goes in: whatever else holds
    // the staging name is no copy of this run's. Asked before anything moves
    // and again just before the move in.
    const auto replaced = [&] {
        if (m_mode != Mode::Staged || (m_files.copied() && m_files.identity(incoming) == m_files.copied()))
            return false;
        m_reason = QStringLiteral("the checked copy in %1 was replaced before it went in").arg(app);
        return true;
    };
    if (replaced()) {
        dropStaging();
        return Outcome::Retry;
    }
    const bool oldInPlace = m_files.exists(oldBundle);
    if (m_files.exists(oldFolder)) {
        // A kept bundle is deleted only while another copy is in place.
        if (oldInPlace)
            HelperFunctions::EmptyFolder(oldFolder, m_files);
    } else if (errno = 0; !m_files.makeFolder(oldFolder)) {
        stepFailed(QStringLiteral("the folder %1 could not be made").arg(oldFolder));
        dropStaging();
        return Outcome::Retry;
    }

    if (oldInPlace) {
        errno = 0;
        const bool moved = m_files.rename(oldBundle, keptBundle);
        if (!moved)
            stepFailed(QStringLiteral("the installed version could not be moved into %1").arg(oldFolder));
        if (m_files.exists(oldBundle)) {
            dropStaging();
            return Outcome::Retry;
        }
    }

    errno = 0;
    if (replaced() || !m_files.rename(incoming, oldBundle)) {
        if (m_reason.isEmpty())
            stepFailed(QStringLiteral("the new version could not be moved into place in %1").arg(app));
        dropStaging();
        if (!oldInPlace)
            return Outcome::Retry;
        return m_files.rename(keptBundle, oldBundle) ? Outcome::Retry : Outcome::Stop;
    }

    // The new bundle is in place: what is left of "newversion" is only litter,
    // so a failure to remove it does not undo the swap.
    clearNewFolder(app);
    return Outcome::Done;
}

int UpdateSwap::exitCodeFor(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Done: return 0;
    case Outcome::NothingToSwap: return 3;
    case Outcome::Refused: return 4;
    case Outcome::Retry: return 1;
    case Outcome::Stop: return 2;
    case Outcome::Unprotected: return 5;
    case Outcome::Busy: return 6;
    case Outcome::LockFailed: return 7;
    }
    return 1;
}

UpdateSwap::Outcome UpdateSwap::outcomeForExitCode(int code)
{
    switch (code) {
    case 0: return Outcome::Done;
    case 2: return Outcome::Stop;
    case 3: return Outcome::NothingToSwap;
    case 4: return Outcome::Refused;
    case 5: return Outcome::Unprotected;
    case 6: return Outcome::Busy;
    case 7: return Outcome::LockFailed;
    default: return Outcome::Retry;
    }
}

} // namespace wg
