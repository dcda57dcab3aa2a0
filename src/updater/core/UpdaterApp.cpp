#include "updater/core/UpdaterApp.h"

#include "platform/DialogService.h"
#include "platform/PrivilegedStart.h"
#include "platform/ProcessRunner.h"
#include "platform/RuntimeException.h"
#include "platform/Services.h"
#include "platform/ShellQuote.h"
#include "preferences/KestinPreferences.h"
#include "preferences/PreferencesFolder.h"
#include "updater/core/FileOperations.h"
#include "updater/core/HelperFunctions.h"
#include "updater/core/UpdateSwap.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <fcntl.h>
#include <linux/fs.h>
#include <optional>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <sys/stat.h>
#include <sys/xattr.h>

namespace wg {

namespace {
// Whether the folder (not through a link) is root's, closed to others by its
// mode, and carries an access list: its named entries may still let a user
// write it, and only the list's removal makes the folder root's alone.
bool rootsButListed(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == 0 && (st.st_mode & S_IWOTH) == 0
        && ::lgetxattr(path.constData(), "system.posix_acl_access", nullptr, 0) > 0;
}

// pkexec's answers when the user dismissed or failed the authorization.
constexpr int kPkexecNotAuthorized = 126;
constexpr int kPkexecAuthFailed = 127;

// The dialog service of a step that reports its own failures (the settings
// move): every failure box also goes to `failed`, then on to `inner`.
class ReportingDialogs final : public DialogService {
public:
    ReportingDialogs(DialogService& inner, std::function<void(const QString&)> failed)
        : m_inner(inner)
        , m_failed(std::move(failed))
    {
    }
    void messageBox(const QString& message) override { m_inner.messageBox(message); }
    void failureBox(const QString& message, DialogIcon icon) override
    {
        m_failed(message);
        m_inner.failureBox(message, icon);
    }
    bool askYesNo(const QString& message) override { return m_inner.askYesNo(message); }
    DialogButton showMessage(const MessageDialogRequest& request) override { return m_inner.showMessage(request); }
    std::optional<QString> chooseOpenFile(const FileDialogRequest& request) override
    {
        return m_inner.chooseOpenFile(request);
    }
    std::optional<QString> chooseSaveFile(const FileDialogRequest& request) override
    {
        return m_inner.chooseSaveFile(request);
    }
    std::optional<QString> chooseFolder(const FileDialogRequest& request) override
    {
        return m_inner.chooseFolder(request);
    }
    std::optional<QString> pickString(const PickStringRequest& request) override { return m_inner.pickString(request); }
    std::optional<int> pickNumber(const PickNumberRequest& request) override { return m_inner.pickNumber(request); }
    bool pageSetup(QPrinter& printer) override { return m_inner.pageSetup(printer); }
    bool printDialog(QPrinter& printer) override { return m_inner.printDialog(printer); }
    int runModal(QObject& form, const std::function<int()>& exec) override { return m_inner.runModal(form, exec); }

private:
    DialogService& m_inner;
    std::function<void(const QString&)> m_failed;
};

// A folder marked immutable or append-only refuses the swap's moves to
// everyone, root too, whatever its modes; empty for any other folder.
QString markedCause(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    const QString quoted = ShellQuote::quoted(folder);
    if (const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        fd >= 0) {
        int flags = 0;
        const bool read = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        ::close(fd);
        if (read && (flags & FS_IMMUTABLE_FL) != 0)
            return QStringLiteral("the folder \"%1\" is marked immutable: no one may change it, not even its owner "
                                  "or an administrator. Lift the mark (sudo chattr -i %2), then update again")
                .arg(folder, quoted);
        if (read && (flags & FS_APPEND_FL) != 0)
            return QStringLiteral("the folder \"%1\" is marked append-only: nothing in it may be removed or renamed, "
                                  "not even by its owner or an administrator. Lift the mark (sudo chattr -a %2), "
                                  "then update again")
                .arg(folder, quoted);
    }
    return {};
}

// Why a folder the user may not write is read-only for everyone who would
// write it: a read-only mount, or the user's own folder with its write bit
// off. Empty for any other folder.
QString readOnlyCause(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    const QString quoted = ShellQuote::quoted(folder);
    struct statvfs mount {};
    if (::statvfs(path.constData(), &mount) == 0 && (mount.f_flag & ST_RDONLY) != 0)
        return QStringLiteral("the folder \"%1\" lies on a file system mounted read-only; mount it writable, then "
                              "update again")
            .arg(folder);
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & S_IWUSR) == 0)
        return QStringLiteral("the folder \"%1\" is yours, but read-only: its owner may not write it. Give "
                              "yourself the right to write it (chmod u+w %2), then update again")
            .arg(folder, quoted);
    return {};
}

// The reason the swap with rights wrote last ("Updater: <reason>", to the
// end of its output, a reason holding a path with a line break whole).
QString swapReason(const QByteArray& standardError)
{
    const QByteArray text = standardError.left(16384);
    const QByteArray tag = "Updater: ";
    qsizetype at = text.startsWith(tag) ? 0 : -1;
    for (qsizetype next = text.indexOf("\n" + tag); next >= 0; next = text.indexOf("\n" + tag, next + 1))
        at = next + 1;
    if (at < 0)
        return PrivilegedStart::firstLine(standardError);
    QByteArray reason = text.mid(at + tag.size());
    if (reason.endsWith('\n'))
        reason.chop(1);
    return QString::fromLocal8Bit(reason);
}
} // namespace

UpdaterApp::UpdaterApp(const Seams& seams, QString ownFolder, QString ownExecutable)
    : m_seams(seams)
    , m_ownFolder(std::move(ownFolder))
    , m_ownExecutable(std::move(ownExecutable))
{
}

UpdaterApp::~UpdaterApp() = default;

DialogService& UpdaterApp::failureDialogs()
{
    if (m_seams.closeProgress)
        m_seams.closeProgress();
    return m_seams.dialogs ? *m_seams.dialogs : Services::dialogs();
}

void UpdaterApp::run(const std::function<void()>& afterTry)
{
    // The program's settings, also where an earlier version left them; what
    // this move did is told here, before the progress window shows, since the
    // program finds the move made and says nothing at its next start. What
    // every start finds again is left to the program this run starts.
    {
        ReportingDialogs reporting(failureDialogs(), [this](const QString& message) {
            m_failed = true;
            logFailure(message);
        });
        PreferencesFolder::moveFromOldPlace(reporting, PreferencesFolder::Mover::Updater);
    }
    if (m_seams.showProgress)
        m_seams.showProgress();
    const auto closeAtTheEnd = qScopeGuard([this] {
        if (m_seams.closeProgress)
            m_seams.closeProgress();
    });
    // Settings that cannot be read stop the run with the reason: an update
    // made without them could not start the program as the user set it up.
    try {
        kestinPreferences = std::make_unique<KestinPreferences>();
    } catch (const RuntimeException& failure) {
        report(QStringLiteral("Wyrmgate could not be updated in \"%1\": %2.")
                   .arg(getApplicationFolder(), failure.Message.endsWith(u'.') ? failure.Message.chopped(1)
                                                                               : failure.Message));
        return;
    }
    bool ended = false;
    for (int attempt = 1; attempt <= kTries; ++attempt) {
        if (Update()) {
            ended = true;
            if (!m_stop)
                RestartApp();
            break;
        }
        if (afterTry)
            afterTry();
    }
    if (!ended) {
        // Silent while the program is in place, as every failed try is; a
        // script still learns of it.
        m_failed = true;
        logFailure(QStringLiteral("Wyrmgate could not be updated in \"%1\": all %2 tries failed%3.")
                       .arg(getApplicationFolder())
                       .arg(kTries)
                       .arg(m_lastReason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(m_lastReason)));
    }
    if (!m_restarted && !m_busy)
        reportNothingRunnable();
}

void UpdaterApp::logFailure(const QString& message)
{
    if (m_seams.logFailure)
        m_seams.logFailure(getApplicationFolder(), message);
}

void UpdaterApp::report(const QString& message)
{
    m_failed = true;
    logFailure(message);
    failureDialogs().failureBox(message);
}

bool UpdaterApp::programRuns()
{
    const QString app = getApplicationFolder();
    return !app.isEmpty() && QFileInfo(app + u'/' + UpdateSwap::kBundleName + u'/' + kExecutable).isExecutable();
}

void UpdaterApp::reportNothingRunnable()
{
    // With the program still in place a failed update stays silent; with
    // nothing left to start the user must learn where the program went, and
    // the advice fits what the folder holds.
    const QString app = getApplicationFolder();
    if (app.isEmpty() || programRuns())
        return;
    const bool bundleThere = m_seams.files->exists(app + u'/' + UpdateSwap::kBundleName);
    // A kept bundle is worth moving back only when its program can start.
    const QString keptBundle = app + u'/' + UpdateSwap::kOldFolder + u'/' + UpdateSwap::kBundleName;
    const bool keptThere =
        m_seams.files->isFolder(keptBundle) && QFileInfo(keptBundle + u'/' + kExecutable).isExecutable();
    const QString why = m_stopReason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(m_stopReason);
    QString message = bundleThere
        ? QStringLiteral("Wyrmgate could not be updated%3, and the program in \"%1\" cannot be started: \"%2\" is "
                         "missing or not executable.")
              .arg(app, UpdateSwap::kBundleName + u'/' + kExecutable, why)
        : QStringLiteral("Wyrmgate could not be updated%2 and no program is installed in \"%1\".").arg(app, why);
    if (keptThere && bundleThere) {
        message += QStringLiteral(" The previous version is kept in \"%1\"; move \"%2\" out of \"%3\" and the one "
                                  "in \"%1\" into its place, or install Wyrmgate again.")
                       .arg(UpdateSwap::kOldFolder, UpdateSwap::kBundleName, app);
    } else if (keptThere) {
        message += QStringLiteral(" The previous version is kept in \"%1\"; move \"%2\" from there back into "
                                  "\"%3\", or install Wyrmgate again.")
                       .arg(UpdateSwap::kOldFolder, UpdateSwap::kBundleName, app);
    } else {
        message += QStringLiteral(" Install Wyrmgate again.");
    }
    report(message);
}

void UpdaterApp::reportRefused(const QString& app, const QString& reason)
{
    // "Kept" only where a program stays to start; otherwise the box about
    // what is there follows.
    report(QStringLiteral("Wyrmgate could not be updated: the new version in \"%1\" was refused (%2). It was not "
                          "installed%3")
               .arg(app + u'/' + UpdateSwap::kNewFolder, reason.isEmpty() ? QStringLiteral("its check failed") : reason,
                    programRuns() ? QStringLiteral("; the installed version is kept.") : QStringLiteral(".")));
}

void UpdaterApp::reportBusy(const QString& app, const QString& reason)
{
    m_busy = true;
    // Whether an update or another process holds the lock, as far as the swap could tell.
    report(QStringLiteral("Wyrmgate could not be updated: %1 in \"%2\". Start Wyrmgate again once it has ended.")
               .arg(reason.isEmpty() ? UpdateSwap::kBusyReason : reason, app));
}

void UpdaterApp::reportUnprotected(const QString& app)
{
    // The swap with rights never follows a link at the folder itself; the
    // folder it leads to may be root's own all the same.
    const QFileInfo info(app);
    const QString real = info.isSymLink() ? info.canonicalFilePath() : QString();
    if (!real.isEmpty() && m_seams.files->isProtectedFolder(real)) {
        report(QStringLiteral("Wyrmgate could not be updated: the folder \"%1\" is a link to \"%2\", and "
                              "administrator rights install an update only into a folder named by its own path, not "
                              "through a link. Start Wyrmgate from \"%2\", then update again.")
                   .arg(app, real));
        return;
    }
    if (rootsButListed(app)) {
        report(QStringLiteral("Wyrmgate could not be updated: the folder \"%1\" belongs to root but has an access list "
                              "(ACL) that may let other users write it, and administrator rights install an update only "
                              "into a folder that no other user may write. Remove the access list (sudo setfacl -b "
                              "\"%1\"), then update again.")
                   .arg(app));
        return;
    }
    report(QStringLiteral("Wyrmgate could not be updated: you may not write the folder \"%1\", and administrator "
                          "rights install an update only into a folder that belongs to root and that no other user may "
                          "write. Make the folder yours or give it to root, then update again.")
               .arg(app));
}

bool UpdaterApp::Update()
{
    HelperFunctions::Pause(kWaitSeconds, *m_seams.clock);
    ++m_tries;
    try {
        const QString app = getApplicationFolder();
        if (app.isEmpty() || !m_seams.files->exists(app))
            return true;
        UpdateSwap::Outcome outcome = UpdateSwap::Outcome::NothingToSwap;
        // Rights are asked for only when there is something to move: a new
        // bundle, or a kept one to put back in place.
        const bool work = m_seams.files->exists(app + u'/' + UpdateSwap::kNewFolder)
            || (!m_seams.files->exists(app + u'/' + UpdateSwap::kBundleName)
                && m_seams.files->exists(app + u'/' + UpdateSwap::kOldFolder + u'/' + UpdateSwap::kBundleName));
        // Why the new bundle was refused, told where rights were needed; in the
        // user's own folder a refusal stays silent, as every failed try does
        // while the program is in place.
        std::optional<QString> refusal;
        // The reason of a swap made in this process.
        QString reason;
        if (const QString marked = work ? markedCause(app) : QString(); !marked.isEmpty()) {
            // No rights and no retry change it: told before any password or try.
            report(QStringLiteral("Wyrmgate could not be updated: %1.").arg(marked));
            return true;
        } else if (m_seams.files->canWrite(app) || !work) {
            UpdateSwap swap(*m_seams.files);
            outcome = swap.swap(app);
            reason = swap.reason();
        } else if (const QString cause = readOnlyCause(app); !cause.isEmpty()) {
            // No rights change a read-only mount, and the user's own folder
            // needs none: told as what it is, before any password.
            report(QStringLiteral("Wyrmgate could not be updated: %1.").arg(cause));
            return true;
        } else if (!m_seams.files->isProtectedFolder(app)) {
            // Rights for a folder its user could rearrange would be rights over
            // whatever the user puts there.
            outcome = UpdateSwap::Outcome::Unprotected;
        } else if (UpdateSwap check(*m_seams.files); !check.checkNewBundle(app) || check.overtaken()) {
            // The user's own check comes first: a bundle that does not hold
            // asks for no password. The swap with rights checks its copy again.
            // Another run that installed the bundle meanwhile left nothing to do.
            outcome = check.overtaken() ? UpdateSwap::Outcome::NothingToSwap : UpdateSwap::Outcome::Refused;
            refusal = check.reason();
        } else {
            // Only the swap itself runs with rights: no shell, no preferences.
            ProcessRequest request;
            request.program = m_ownExecutable;
            request.arguments = {kSwapArgument, app};
            const ProcessResult result = m_seams.privileged->runPrivileged(request);
            if (!result.started) {
                report(PrivilegedStart::kPkexecMissing);
                return true;  // start what is installed
            }
            if (result.exitCode == kPkexecNotAuthorized)
                return true;  // the user said no: start what is installed
            if (result.exitCode == kPkexecAuthFailed) {
                // Polkit refused or could not ask: say why, then start what is installed.
                report(PrivilegedStart::polkitRefused(PrivilegedStart::firstLine(result.standardError)));
                return true;
            }
            outcome = UpdateSwap::outcomeForExitCode(result.exitCode);
            // The swap with rights says why on its error output ("Updater: <reason>").
            refusal = swapReason(result.standardError);
            if (outcome == UpdateSwap::Outcome::Retry) {
                // Another try would ask for the password again, and a full disk
                // or a refused folder would refuse it again: the user learns
                // why now, and what is installed starts.
                if (refusal->isEmpty())
                    refusal = QStringLiteral("the swap with administrator rights ended with code %1")
                                  .arg(result.exitCode);
                report(QStringLiteral("Wyrmgate could not be updated: %1. The new version was not installed%2")
                           .arg(*refusal, programRuns() ? QStringLiteral("; the installed version is kept.")
                                                        : QStringLiteral(".")));
                return true;
            }
        }
        switch (outcome) {
        case UpdateSwap::Outcome::Done:
        case UpdateSwap::Outcome::NothingToSwap:
            return true;
        case UpdateSwap::Outcome::Refused:
            if (refusal) {
                reportRefused(app, *refusal);
            } else {
                // Not shown, but a failure all the same.
                m_failed = true;
                logFailure(QStringLiteral("Wyrmgate could not be updated: the new version in \"%1\" was refused (%2).")
                               .arg(app + u'/' + UpdateSwap::kNewFolder, reason));
            }
            return true;
        case UpdateSwap::Outcome::Retry:
            m_lastReason = refusal ? *refusal : reason;
            return false;
        case UpdateSwap::Outcome::Stop:
            // The kept version did not come back: why goes with what the
            // user is told of the folder, and to the log.
            m_stop = true;
            m_failed = true;
            m_stopReason = refusal ? *refusal : reason;
            logFailure(QStringLiteral("Wyrmgate could not be updated in \"%1\"%2.")
                           .arg(app, m_stopReason.isEmpty() ? QString() : QStringLiteral(": ") + m_stopReason));
            return true;
        case UpdateSwap::Outcome::Unprotected:
            reportUnprotected(app);
            return true;
        case UpdateSwap::Outcome::LockFailed:
            // Not tried again: every try, with rights or not, would meet it.
            report(QStringLiteral("Wyrmgate could not be updated: %1.")
                       .arg(refusal && !refusal->isEmpty() ? *refusal : reason));
            return true;  // start what is installed
        case UpdateSwap::Outcome::Busy:
            // Not waited for: each try with rights would ask for the password again.
            reportBusy(app, refusal && !refusal->isEmpty() ? *refusal : reason);
            m_stop = true;
            return true;
        }
    } catch (...) {
        return false;
    }
    return false;
}

void UpdaterApp::RestartApp()
{
    const QString app = getApplicationFolder();
    if (app.isEmpty())
        return;
    const QString program = app + u'/' + UpdateSwap::kBundleName + u'/' + kExecutable;
    if (!QFileInfo(program).isExecutable())
        return;
    ProcessRequest request;
    request.program = program;
    request.detach = true;
    // A program that cannot be started (a missing interpreter) is no start.
    if (!m_seams.processes->run(request).started) {
        report(QStringLiteral("Wyrmgate could not be started: \"%1\" did not start.").arg(program));
        return;
    }
    m_restarted = true;
}

QString UpdaterApp::getApplicationFolder()
{
    const auto holdsApplication = [this](const QString& folder) {
        // A bundle kept in "oldversion" by a swap cut short marks the folder too.
        return !folder.isEmpty()
            && (m_seams.files->exists(folder + u'/' + UpdateSwap::kBundleName)
                || m_seams.files->exists(folder + u'/' + UpdateSwap::kNewFolder)
                || m_seams.files->exists(folder + u'/' + UpdateSwap::kOldFolder + u'/' + UpdateSwap::kBundleName));
    };
    const QString stored = kestinPreferences ? kestinPreferences->ActualAppFolder() : QString();
    if (!stored.isEmpty()) {
        QString real = HelperFunctions::ConvertStoredPathToRealPath(stored);
        if (real.size() > 1 && real.endsWith(u'/'))
            real.chop(1);
        if (real.startsWith(u'/') && m_seams.files->exists(real))
            return real;
    }
    if (holdsApplication(m_ownFolder))
        return m_ownFolder;
    const QString parent = QFileInfo(m_ownFolder).absolutePath();
    if (parent != m_ownFolder && holdsApplication(parent))
        return parent;
    return {};
}

} // namespace wg
