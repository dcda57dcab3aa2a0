#include "foundation_gui/SelfUpdaterInterface.h"

#include "ui_SelfUpdaterInterface.h"
#include "platform/gui/WindowTitle.h"

#include <QCloseEvent>
#include <QPointer>

namespace wg {

namespace {
QPointer<SelfUpdaterInterface> g_window;
}

SelfUpdaterInterface* SelfUpdaterInterface::instance(Program program)
{
    if (!g_window)
        g_window = new SelfUpdaterInterface(program);
    g_window->show();
    g_window->raise();
    return g_window;
}

SelfUpdaterInterface* SelfUpdaterInterface::existing()
{
    return g_window.data();
}

QString SelfUpdaterInterface::titleFor(Program program)
{
    return program == Program::Updater ? QStringLiteral("Updating New Version") : QStringLiteral("Downloading New Version");
}

QString SelfUpdaterInterface::messageFor(Program program)
{
    return program == Program::Updater
               ? QStringLiteral("Please wait while we replace the current version with the new version.")
               : QStringLiteral("Please wait while the new version is downloaded and extracted.");
}

SelfUpdaterInterface::SelfUpdaterInterface(Program program)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                           | Qt::WindowMinimizeButtonHint),
      ui(std::make_unique<Ui::SelfUpdaterInterface>())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(WindowTitle::literal(titleFor(program)));
    ui->Label1->setText(messageFor(program));
}

SelfUpdaterInterface::~SelfUpdaterInterface() = default;

void SelfUpdaterInterface::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (!event->isAccepted())
        return;
    // Closed, the window is deleted later: a request made before that gets a
    // new one, not this one, which would vanish in the middle of its work.
    if (g_window == this)
        g_window = nullptr;
    emit closed();
}

} // namespace wg
