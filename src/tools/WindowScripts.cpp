#include "tools/WindowScripts.h"

#include "ui_WindowScripts.h"

#include "platform/DialogService.h"
#include "platform/HandlerGuard.h"
#include "platform/Services.h"
#include "platform/gui/ControlAnchor.h"
#include "platform/gui/EditorText.h"
#include "platform/gui/SpellCheckHighlighter.h"
#include "platform/gui/WindowMenuBar.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace wg {

namespace {
QPointer<WindowScripts> s_instance;
}

WindowScripts::WindowScripts() : QMainWindow(nullptr), ui(std::make_unique<Ui::WindowScripts>())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    ControlAnchor::anchor(ui->ScriptText, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);
    enableSpellChecking(ui->ScriptText);
    WindowMenuBar::attach(this);
    connectHandlers();
}

WindowScripts::~WindowScripts() = default;

WindowScripts* WindowScripts::showSingle()
{
    if (!s_instance)
        s_instance = new WindowScripts;
    s_instance->show();
    s_instance->raise();
    return s_instance;
}

WindowScripts* WindowScripts::existing() { return s_instance; }

QPlainTextEdit* WindowScripts::ScriptText() const { return ui->ScriptText; }
QPushButton* WindowScripts::RunScript() const { return ui->RunScript; }

void WindowScripts::connectHandlers()
{
    connectHandler(ui->RunScript, &QPushButton::clicked, this, &WindowScripts::RunScript_Action);
}

void WindowScripts::RunScript_Action() { runScript(EditorText::of(*ui->ScriptText)); }

void WindowScripts::runScript(const QString&)
{
    Services::dialogs().messageBox(QStringLiteral("Running the Script Here"));
}

} // namespace wg
