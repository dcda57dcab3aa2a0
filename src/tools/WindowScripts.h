#pragma once

#include <QMainWindow>

#include <memory>

class QPlainTextEdit;
class QPushButton;

namespace Ui {
class WindowScripts;
}

namespace wg {

// The "Scripts" tool window: a text area for a script and a Run button that
// only says "Running the Script Here". One instance, made on first use.
class WindowScripts : public QMainWindow {
    Q_OBJECT
public:
    ~WindowScripts() override;

    // The one window, created when there is none, and shown.
    static WindowScripts* showSingle();
    [[nodiscard]] static WindowScripts* existing();

    [[nodiscard]] QPlainTextEdit* ScriptText() const;
    [[nodiscard]] QPushButton* RunScript() const;
    void RunScript_Action();
    void runScript(const QString& script);

private:
    WindowScripts();
    void connectHandlers();

    std::unique_ptr<Ui::WindowScripts> ui;
};

} // namespace wg
