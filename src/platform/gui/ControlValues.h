#pragma once

#include <Qt>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QString;

namespace wg {

// Setting a control's value from code raises the control's change signal even
// when the value does not change, so that windows whose fills and imports run
// through their change handlers see every value they set. Plain Qt setters stay
// silent when nothing changes; these do not. Main thread.
namespace ControlValues {
// Sets the text and raises textChanged once.
void setText(QLineEdit* field, const QString& text);
// Sets the state and raises stateChanged once. A box shown mixed becomes
// tri-state; any other state makes it two-state again, so a user's click
// never leads back into the mixed state.
void setCheckState(QCheckBox* box, Qt::CheckState state);
// Selects the row (-1: none) and raises currentIndexChanged once.
void setCurrentIndex(QComboBox* popup, int index);
} // namespace ControlValues

} // namespace wg
