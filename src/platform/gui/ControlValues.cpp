/*
 * Compares before setting: an equal value has its change signal emitted by hand, while a new one
 * goes through Qt's own setter, which emits it.
 */
#include "platform/gui/ControlValues.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace wg::ControlValues {

void setText(QLineEdit* field, const QString& text)
{
    if (field->text() == text) {
        Q_EMIT field->textChanged(text);
        return;
    }
    field->setText(text);
}

void setCheckState(QCheckBox* box, Qt::CheckState state)
{
    // Qt's setCheckState turns tri-state on for a mixed state but never off again, so that happens
    // here.
    if (state != Qt::PartiallyChecked)
        box->setTristate(false);
    if (box->checkState() == state) {
        Q_EMIT box->stateChanged(state);
        return;
    }
    box->setCheckState(state);
}

void setCurrentIndex(QComboBox* popup, int index)
{
    if (popup->currentIndex() == index) {
        Q_EMIT popup->currentIndexChanged(index);
        return;
    }
    popup->setCurrentIndex(index);
}

} // namespace wg::ControlValues
