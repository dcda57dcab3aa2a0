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

QWidget* shownWindow(QWidget* preferred)
{
    if (QWidget* subject = subjectWindow(); subject && subject->isVisible())
        return subject;
    if (preferred && preferred->window()->isVisible())
        return preferred->window();
    return QApplication::activeWindow();
}

} // namespace wg::DialogOwner
