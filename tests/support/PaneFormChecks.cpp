#include "support/PaneFormChecks.h"
#include "support/Screenshots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabBar>

namespace wg::PaneFormChecks {

namespace {
bool isControl(const QWidget* widget)
{
    return !widget->objectName().isEmpty() && !widget->objectName().startsWith(u"qt_") &&
           (qobject_cast<const QLabel*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
            qobject_cast<const QCheckBox*>(widget) || qobject_cast<const QComboBox*>(widget) ||
            qobject_cast<const QGroupBox*>(widget)) &&
           // A line edit inside an editable popup is the popup's, not the form's.
           !qobject_cast<const QComboBox*>(widget->parentWidget());
}

bool within(const QWidget* widget, const QWidget& ancestor)
{
    for (const QWidget* up = widget; up; up = up->parentWidget())
        if (up == &ancestor)
            return true;
    return false;
}
} // namespace

QStringList duplicateNames(const QWidget& form)
{
    QStringList seen;
    QStringList twice;
    for (const QWidget* widget : form.findChildren<QWidget*>()) {
        if (!isControl(widget))
            continue;
        if (seen.contains(widget->objectName()) && !twice.contains(widget->objectName()))
            twice << widget->objectName();
        seen << widget->objectName();
    }
    return twice;
}

QStringList controlsOf(const QWidget& page)
{
    QStringList names;
    for (const QWidget* widget : page.findChildren<QWidget*>())
        if (isControl(widget))
            names << widget->objectName();
    return names;
}

QStringList outside(const QWidget& form, const QWidget& page, QRect span, const QStringList& allowed)
{
    QStringList names;
    for (const QWidget* widget : page.findChildren<QWidget*>()) {
        if (!isControl(widget) || allowed.contains(widget->objectName()))
            continue;
        const QRect rect(widget->mapTo(&form, QPoint(0, 0)), widget->size());
        if (!span.contains(rect))
            names << widget->objectName();
    }
    return names;
}

QStringList focusOrder(const QWidget& form, const QWidget& within_)
{
    QStringList names;
    const QWidget* widget = const_cast<QWidget&>(form).nextInFocusChain();
    while (widget && widget != &form) {
        if (isControl(widget) && (widget->focusPolicy() & Qt::TabFocus) && within(widget, within_) &&
            !names.contains(widget->objectName()))
            names << widget->objectName();
        widget = widget->nextInFocusChain();
    }
    return names;
}

QStringList tabCaptions(const QStackedWidget& panel)
{
    QStringList captions;
    if (const auto* bar = panel.findChild<QTabBar*>())
        for (int index = 0; index < bar->count(); ++index)
            captions << bar->tabText(index);
    return captions;
}

bool saveScreenshot(QWidget& form, const QString& name)
{
    return test::saveScreenshot(form, name);
}

} // namespace wg::PaneFormChecks
