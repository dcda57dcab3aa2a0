#include "app/shell/AppStartup.h"

#include "app/shell/WindowMain.h"
#include "platform/Services.h"
#include "platform/gui/DesktopUrlOpener.h"
#include "platform/gui/QtDialogService.h"

#include <QApplication>

namespace wg {

AppStartup::AppStartup()
    : m_dialogs(std::make_unique<QtDialogService>()), m_urlOpener(std::make_unique<DesktopUrlOpener>())
{
}

AppStartup::~AppStartup()
{
    delete m_window.data();
    if (m_started) {
        if (Services::installedDialogs() == m_dialogs.get())
            Services::setDialogs(nullptr);
        if (Services::installedUrlOpener() == m_urlOpener.get())
            Services::setUrlOpener(nullptr);
    }
}

void AppStartup::start()
{
    QApplication::setApplicationName(QStringLiteral("Wyrmgate"));
    QApplication::setOrganizationName(QStringLiteral("Wyrmgate"));
    // Tests answer dialogs from a script; keep theirs when one is installed.
    if (!Services::installedDialogs())
        Services::setDialogs(m_dialogs.get());
    if (!Services::installedUrlOpener())
        Services::setUrlOpener(m_urlOpener.get());
    m_started = true;

    m_window = new WindowMain;
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    m_window->show();
}

} // namespace wg
