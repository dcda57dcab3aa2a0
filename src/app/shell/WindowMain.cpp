/*
 * Builds the window's controls from its generated form and owns that form.
 */
#include "app/shell/WindowMain.h"

#include "ui_WindowMain.h"

namespace wg {

WindowMain::WindowMain(QWidget* parent) : QMainWindow(parent), ui(std::make_unique<Ui::WindowMain>())
{
    ui->setupUi(this);
}

WindowMain::~WindowMain() = default;

} // namespace wg
