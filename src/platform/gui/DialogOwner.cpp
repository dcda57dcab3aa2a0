#include "platform/gui/DialogOwner.h"

#include "platform/DialogService.h"

#include <QWidget>

namespace wg::DialogOwner {

QWidget* subjectWindow()
{
    auto* about = qobject_cast<QWidget*>(DialogSubject::current());
    return about ? about->window() : nullptr;
}

} // namespace wg::DialogOwner
