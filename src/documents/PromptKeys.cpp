/*
 * Answers the Return, Enter and Escape keys for prompts with a cancel and an ok button, either by
 * clicking one of them or by ignoring the event.
 */
#include "documents/PromptKeys.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QString>

namespace wg::PromptKeys {

bool pushDefaultButton(QKeyEvent* event, QAbstractButton* cancel, QAbstractButton* ok, const QString& defaultButton)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    for (QAbstractButton* button : {cancel, ok}) {
        // The whole caption must match, in any letter case; if both buttons carry it, cancel alone
        // is clicked.
        if (button->text().compare(defaultButton, Qt::CaseInsensitive) == 0) {
            button->click();
            return true;
        }
    }
    return false;
}

bool ignoreUnboundKey(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->ignore();
        return true;
    }
    return false;
}

} // namespace wg::PromptKeys
