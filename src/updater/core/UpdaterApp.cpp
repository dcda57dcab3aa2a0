#include "updater/core/UpdaterApp.h"

#include "platform/DialogService.h"
#include "platform/PrivilegedStart.h"
#include "platform/ProcessRunner.h"
#include "platform/Services.h"
#include "preferences/KestinPreferences.h"
#include "preferences/PreferencesFolder.h"
#include "updater/core/FileOperations.h"
#include "updater/core/HelperFunctions.h"
#include "updater/core/UpdateSwap.h"

#include <QFileInfo>
#include <QScopeGuard>

#include <optional>

namespace wg {

namespace {
// pkexec's answers when the user dismissed or failed the authorization.
constexpr int kPkexecNotAuthorized = 126;
constexpr int kPkexecAuthFailed = 127;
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
    PreferencesFolder::moveFromOldPlace(failureDialogs(), PreferencesFolder::Mover::Updater);
    if (m_seams.showProgress)
        m_seams.showProgress();
    const auto closeAtTheEnd = qScopeGuard([this] {
        if (m_seams.closeProgress)
            m_seams.closeProgress();
    });
    kestinPreferences = std::make_unique<KestinPreferences>();
    for (int attempt = 1; attempt <= kTries; ++attempt) {
        if (Update()) {
            if (!m_stop)
                RestartApp();
            break;
        }
        if (afterTry)
            afterTry();
    }
    if (!m_restarted)
        reportNothingRunnable();
}

void UpdaterApp::reportNothingRunnable()
{
    // With the program still in place a failed update stays silent; with
    // nothing left to start the user must learn where the program went.
    const QString app = getApplicationFolder();
    if (app.isEmpty() || QFileInfo(app + u'/' + UpdateSwap::kBundleName + u'/' + kExecutable).isExecutable())
        return;
    failureDialogs().failureBox(QStringLiteral("Wyrmgate could not be updated and no program is installed in \"%1\". "
                                               "The previous version is kept in \"%2\"; move \"%3\" from there back "
                                               "into \"%1\", or install Wyrmgate again.")
                                    .arg(app, UpdateSwap::kOldFolder, UpdateSwap::kBundleName));
}

void UpdaterApp::reportRefused(const QString& app, const QString& reason)
{
    failureDialogs().failureBox(QStringLiteral("Wyrmgate could not be updated: the new version in \"%1\" was refused "
                                               "(%2). It was not installed; the installed version is kept.")
                                    .arg(app + u'/' + UpdateSwap::kNewFolder,
                                         reason.isEmpty() ? QStringLiteral("its check failed") : reason));
}

void UpdaterApp::reportUnprotected(const QString& app)
{
    failureDialogs().failureBox(QStringLiteral("Wyrmgate could not be updated: you may not write the folder \"%1\", and "
                                               "administrator rights install an update only into a folder that belongs "
                                               "to root and that no other user may write. Make the folder yours or "
                                               "give it to root, then update again.")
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
        if (m_seams.files->canWrite(app) || !work) {
            outcome = UpdateSwap(*m_seams.files).swap(app);
        } else if (!m_seams.files->isProtectedFolder(app)) {
            // Rights for a folder its user could rearrange would be rights over
            // whatever the user puts there.
            outcome = UpdateSwap::Outcome::Unprotected;
        } else if (UpdateSwap check(*m_seams.files); !check.checkNewBundle(app)) {
            // The user's own check comes first: a bundle that does not hold
            // asks for no password. The swap with rights checks its copy again.
            outcome = UpdateSwap::Outcome::Refused;
            refusal = check.reason();
        } else {
            // Only the swap itself runs with rights: no shell, no preferences.
            ProcessRequest request;
            request.program = m_ownExecutable;
            request.arguments = {kSwapArgument, app};
            const ProcessResult result = m_seams.privileged->runPrivileged(request);
            if (!result.started) {
                failureDialogs().failureBox(PrivilegedStart::kPkexecMissing);
                return true;  // start what is installed
            }
            if (result.exitCode == kPkexecNotAuthorized)
                return true;  // the user said no: start what is installed
            if (result.exitCode == kPkexecAuthFailed) {
                // Polkit refused or could not ask: say why, then start what is installed.
                failureDialogs().failureBox(
                    PrivilegedStart::polkitRefused(PrivilegedStart::firstLine(result.standardError)));
                return true;
            }
            outcome = UpdateSwap::outcomeForExitCode(result.exitCode);
            // The swap with rights says why on its error output ("Updater: <reason>").
            refusal = PrivilegedStart::firstLine(result.standardError);
            if (refusal->startsWith(QStringLiteral("Updater: ")))
                refusal = refusal->mid(9);
        }
        switch (outcome) {
        case UpdateSwap::Outcome::Done:
        case UpdateSwap::Outcome::NothingToSwap:
            return true;
        case UpdateSwap::Outcome::Refused:
            if (refusal)
                reportRefused(app, *refusal);
            return true;
        case UpdateSwap::Outcome::Retry:
            return false;
        case UpdateSwap::Outcome::Stop:
            m_stop = true;
            return true;
        case UpdateSwap::Outcome::Unprotected:
            reportUnprotected(app);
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
    (void)m_seams.processes->run(request);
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
