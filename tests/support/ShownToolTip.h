#pragma once

#include <QApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QString>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

namespace wg::test {

// The text a tooltip shows: Qt takes one that looks like markup as rich text.
inline QString shownAsToolTip(const QString& tip)
{
    QTextDocument document;
    if (Qt::mightBeRichText(tip))
        document.setHtml(tip);
    else
        document.setPlainText(tip);
    return document.toPlainText();
}

// What the user sees as the pointer rests on `action` in the open `menu`: the
// help event Qt sends there, then the tip it shows (its text as drawn), or an
// empty text when it shows none.
inline QString toolTipShownAt(QMenu& menu, QAction* action)
{
    // The tip of an earlier item goes first: Qt hides it on a timer of its own.
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
        return QStringLiteral("(an earlier tip stayed)");
    const QPoint at = menu.actionGeometry(action).center();
    QHelpEvent rest(QEvent::ToolTip, at, menu.mapToGlobal(at));
    QApplication::sendEvent(&menu, &rest);
    return QToolTip::isVisible() ? shownAsToolTip(QToolTip::text()) : QString();
}

// The tip window shown now, or nullptr.
inline QWidget* shownToolTipWindow()
{
    if (!QToolTip::isVisible())
        return nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->inherits("QTipLabel") && window->isVisible())
            return window;
    }
    return nullptr;
}

} // namespace wg::test
