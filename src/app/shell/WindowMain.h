#pragma once

#include <QMainWindow>

#include <memory>

namespace Ui {
class WindowMain;
}

namespace wg {

// The main window. Its play panel and game browser are filled in by the
// subsystems that own them.
class WindowMain : public QMainWindow {
    Q_OBJECT
public:
    explicit WindowMain(QWidget* parent = nullptr);
    ~WindowMain() override;

private:
    std::unique_ptr<Ui::WindowMain> ui;
};

} // namespace wg
