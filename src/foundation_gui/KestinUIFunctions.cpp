/*
 * Finds or appends rows in a combo box, turns rows reading "-" into real separators, and picks the
 * front-most document window. Separators keep the text "-" in both popup functions, which lets
 * isSeparator() and text lookups recognise them.
 */
#include "foundation_gui/KestinUIFunctions.h"

#include "platform/RuntimeException.h"
#include "platform/gui/WindowOrder.h"

#include <QComboBox>
#include <QWidget>

namespace wg::KestinUIFunctions {

namespace {
// A separator row: Qt's own, or a row whose text is "-".
bool isSeparator(const QComboBox& popup, int row)
{
    return popup.itemText(row) == u"-" ||
           popup.itemData(row, Qt::AccessibleDescriptionRole).toString() == u"separator";
}
} // namespace

qint32 IndexOfPopupRow(QComboBox* popup, const QString& text, bool appendIfMissing, bool addSeparator)
{
    // Comes before the null check, so an empty text gives 0 even without a popup.
    if (text.isEmpty())
        return 0;
    if (!popup)
        throw NilObjectException(QStringLiteral("IndexOfPopupRow was given no popup menu"));
    for (int row = 0; row < popup->count(); ++row)
        if (popup->itemText(row).compare(text, Qt::CaseInsensitive) == 0)
            return row;
    if (!appendIfMissing)
        return -1;
    if (addSeparator) {
        bool hasOne = false;
        for (int row = 0; row < popup->count(); ++row)
            hasOne = hasOne || isSeparator(*popup, row);
        if (!hasOne) {
            // A separator no click or key can choose, whose "-" still answers lookups.
            popup->insertSeparator(popup->count());
            popup->setItemText(popup->count() - 1, QStringLiteral("-"));
        }
    }
    // With rows A and B, adding C with a separator gives A, B, -, C and returns 3.
    popup->addItem(text);
    return popup->count() - 1;
}

void MakeSeparatorRows(QComboBox* popup)
{
    if (!popup)
        throw NilObjectException(QStringLiteral("MakeSeparatorRows was given no popup menu"));
    for (int row = 0; row < popup->count(); ++row) {
        if (popup->itemText(row) != u"-")
            continue;
        popup->removeItem(row);
        // Put back at the same index, so the rows after it keep their numbers and the loop skips
        // none.
        popup->insertSeparator(row);
        popup->setItemText(row, QStringLiteral("-"));
    }
}

QWidget* getFrontMostWindow()
{
    for (QWidget* window : WindowOrder::frontToBack())
        if (WindowOrder::frameType(window) == WindowOrder::kDocumentWindow && window->isVisible())
            return window;
    return nullptr;
}

} // namespace wg::KestinUIFunctions
