/*
 * Keeps one shared progress window that deletes itself, and an adapter that feeds 64-bit counts to
 * its bar. instance() builds the window when the shared pointer is empty, showMessage fills and
 * raises it, and closeEvent empties the pointer again.
 */
#include "documents/frmProgress.h"

#include "ui_frmProgress.h"
#include "platform/gui/WindowTitle.h"

#include <QCloseEvent>
#include <QKeyEvent>

#include <limits>

namespace wg {

namespace {
QPointer<frmProgress> s_instance;
}

frmProgress::frmProgress() : ui(std::make_unique<Ui::frmProgress>())
{
    ui->setupUi(this);
    // The window is made with new and has no parent, so this is what frees it after an accepted
    // close. Pointers to it or its controls must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
}

frmProgress::~frmProgress() = default;

frmProgress* frmProgress::instance()
{
    if (!s_instance)
        s_instance = new frmProgress;
    return s_instance;
}

QProgressBar* frmProgress::showMessage(const QString& title, const QString& message)
{
    setWindowTitle(WindowTitle::literal(title));
    ui->StaticMessage->setText(message);
    show();
    raise();
    return ui->ProgressLoading;
}

QLabel* frmProgress::StaticMessage() const { return ui->StaticMessage; }
QProgressBar* frmProgress::ProgressLoading() const { return ui->ProgressLoading; }

void frmProgress::keyPressEvent(QKeyEvent* event)
{
    event->ignore();  // the window swallows no key
}

namespace {
// QProgressBar counts in int: -5 becomes 0, and 3000000000 becomes 2147483647.
int clampToInt(qint64 value)
{
    return static_cast<int>(std::clamp<qint64>(value, 0, std::numeric_limits<int>::max()));
}
} // namespace

void ProgressBarAdapter::setMaximum(qint64 maximum)
{
    // The QPointer turns null when the bar is deleted, so an operation can go on reporting after
    // its window has closed.
    if (m_bar)
        m_bar->setMaximum(clampToInt(maximum));
}
void ProgressBarAdapter::setValue(qint64 value)
{
    if (m_bar)
        m_bar->setValue(clampToInt(value));
}
void ProgressBarAdapter::setVisible(bool visible)
{
    if (m_bar)
        m_bar->setVisible(visible);
}
qint64 ProgressBarAdapter::maximum() const { return m_bar ? m_bar->maximum() : 0; }
qint64 ProgressBarAdapter::value() const { return m_bar ? m_bar->value() : 0; }

void frmProgress::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // A closed window is deleted later; the next use must get a new one, not it.
    if (event->isAccepted() && s_instance == this)
        s_instance = nullptr;
}

} // namespace wg
