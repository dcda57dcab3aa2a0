#include "platform/gui/MenuTips.h"

#include "platform/gui/PlainText.h"

#include <QAction>
#include <QMenu>
#include <QToolTip>
#include <QVariant>

namespace wg::MenuTips {

namespace {
// The caption as written, kept on the action beside the tip made from it.
constexpr const char* kWholeCaption = "wgWholeCaption";
constexpr const char* kFollowed = "wgMenuTipsFollowed";
} // namespace

void follow(QMenu& menu)
{
    // Qt shows only the tips set on items, so the program's own items show none.
    menu.setToolTipsVisible(true);
    if (menu.property(kFollowed).toBool())
        return;
    menu.setProperty(kFollowed, true);
    QMenu* shown = &menu;
    QObject::connect(&menu, &QMenu::hovered, &menu, [shown](QAction* action) {
        const QString full = action ? action->property(kWholeCaption).toString() : QString();
        if (full.isEmpty() || !shown->isVisible()) {
            QToolTip::hideText();
            return;
        }
        const QRect row = shown->actionGeometry(action);
        QToolTip::showText(shown->mapToGlobal(row.bottomLeft()), PlainText::toolTip(PlainText::wholeCaption(full)), shown, row);
    });
}

void setWholeCaption(QAction& action, const QString& full)
{
    action.setProperty(kWholeCaption, full);
    action.setToolTip(full.isEmpty() ? QString() : PlainText::toolTip(PlainText::wholeCaption(full)));
}

} // namespace wg::MenuTips
