#include "app/shell/VersionUpdate.h"

#include "installers/KestinUtilitiesUpdate.h"
#include "foundation/FileUtilities.h"
#include "foundation_gui/SelfUpdaterInterface.h"
#include "games/NeverwinterFunctions.h"
#include "platform/DialogService.h"
#include "platform/EventYield.h"
#include "platform/ProcessRunner.h"
#include "platform/Services.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QScopeGuard>
#include <QWidget>

#include <unistd.h>

namespace wg::KestinUtilities {

namespace {

QList<QPointer<QWidget>> openWindows()
{
    QList<QPointer<QWidget>> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = widget->windowType();
        if (widget->isVisible() && (type == Qt::Window || type == Qt::Dialog))
            windows << widget;
    }
    return windows;
}

void closeProgressWindow()
{
    if (SelfUpdaterInterface* window = SelfUpdaterInterface::existing())
        window->close();
}

} // namespace

bool VersionDownloadUpdate(QString* reason)
{
    SelfUpdaterInterface* window = SelfUpdaterInterface::instance(SelfUpdaterInterface::Program::Main);
    // The user who closes the progress window waits no longer: the download ends.
    TransferStop stop;
    const QMetaObject::Connection closing =
        QObject::connect(window, &SelfUpdaterInterface::closed, window, [stop]() mutable { stop.stop(); });
    const auto disconnect = qScopeGuard([closing] { QObject::disconnect(closing); });
    EventYield::yieldNow();
    const bool unpacked = DownloadAndUnpackUpdate(reason, stop);
    closeProgressWindow();
    return unpacked;
}

void VersionUpdate(const std::function<void()>& quit)
{
    const QList<QPointer<QWidget>> windows = openWindows();
    if (windows.size() > 1) {
        for (const QPointer<QWidget>& window : windows) {
            if (window)
                window->close();
            EventYield::yieldNow();
        }
    }

    // The release is unpacked into "newversion" beside the program with the
    // user's rights: in a folder the user may not write (an install of root's)
    // that cannot be made, and the rights of the swap do not reach the download.
    const FolderItem installFolder = NeverwinterFunctions::GetWyrmgateDir();
    if (!installFolder.isNull() && installFolder.Exists() &&
        ::access(QFile::encodeName(installFolder.path()).constData(), W_OK | X_OK) != 0) {
        Services::dialogs().failureBox(
            QStringLiteral("Wyrmgate cannot be updated in \"%1\": you may not write that folder. Ask whoever "
                           "administers it to install the new version, or install Wyrmgate in a folder of your own.")
                .arg(QDir::cleanPath(installFolder.path())));
        return;
    }

    // A failed download, check or unpack hands nothing over: the Updater would
    // only restart the program with nothing to swap.
    if (QString reason; !VersionDownloadUpdate(&reason)) {
        closeProgressWindow();
        if (!TransferStop::applicationStopped())
            Services::dialogs().failureBox(QStringLiteral("Download failed: ") + reason);
        return;
    }
    closeProgressWindow();

    const FolderItem application = NeverwinterFunctions::GetWyrmgateDir();
    App::kestinPreferences().ActualAppFolder(
        !application.isNull() && application.Exists() ? FileUtilities::PosixPath(application) : QString());

    const FolderItem updater = NeverwinterFunctions::GetWyrmgateUpdaterExe(true);
    if (updater.isNull() || !updater.Exists())
        return;
    // The Updater runs with the user's rights; only its swap asks for more.
    ProcessRequest request;
    request.program = updater.path();
    request.arguments = QStringList{QString()};
    request.detach = true;
    const ProcessResult started = Services::processes().run(request);
    if (!started.started) {
        const QString said = QString::fromUtf8(started.standardError).trimmed();
        Services::dialogs().failureBox(QStringLiteral("The Updater could not be started: the system did not run %1%2.")
                                           .arg(updater.path(), said.isEmpty() ? QString() : QStringLiteral(" (") + said + u')'));
        return;
    }
    if (quit)
        quit();
}

} // namespace wg::KestinUtilities
