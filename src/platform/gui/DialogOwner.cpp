#include "platform/gui/DialogOwner.h"

#include "platform/DialogService.h"

#include <QApplication>
#include <QWidget>

namespace wg::DialogOwner {

QWidget* subjectWindow()
{
    auto* about = qobject_cast<QWidget*>(DialogSubject::current());
    return about ? about->window() : nullptr;
}

namespace {
// A window on the screen: a form on a minimized one would go down with it.
bool onScreen(const QWidget* window) { return window && window->isVisible() && !window->isMinimized(); }
} // namespace

QWidget* shownWindow(QWidget* preferred)
{
    if (QWidget* subject = subjectWindow(); onScreen(subject))
        return subject;
    if (preferred && onScreen(preferred->window()))
        return preferred->window();
    return QApplication::activeWindow();
}

} // namespace wg::DialogOwner
