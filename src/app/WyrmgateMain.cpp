#include "app/shell/WindowMain.h"
#include "platform/Services.h"
#include "platform/gui/Application.h"
#include "platform/gui/DesktopUrlOpener.h"
#include "platform/gui/QtDialogService.h"

int main(int argc, char** argv)
{
    wg::Application app(argc, argv);
    wg::Application::setApplicationName(QStringLiteral("Wyrmgate"));
    wg::Application::setOrganizationName(QStringLiteral("Wyrmgate"));

    wg::QtDialogService dialogs;
    wg::DesktopUrlOpener urlOpener;
    const wg::ScopedService dialogsGuard(static_cast<wg::DialogService*>(&dialogs), wg::Services::setDialogs,
                                         wg::Services::installedDialogs);
    const wg::ScopedService openerGuard(static_cast<wg::UrlOpener*>(&urlOpener), wg::Services::setUrlOpener,
                                        wg::Services::installedUrlOpener);

    wg::WindowMain window;
    window.show();
    return wg::Application::exec();
}
