#pragma once

#include <QString>

class QComboBox;
class QWidget;

namespace wg {

// Popup and window helpers many windows share. Main thread.
namespace KestinUIFunctions {
// The first row of the popup whose text equals `text` (letter case ignored).
// The empty text gives 0 and changes nothing. A missing text gives -1, or,
// with appendIfMissing, is appended (after a separator row when addSeparator
// and the popup holds none yet) and its new row is returned.
[[nodiscard]] qint32 IndexOfPopupRow(QComboBox* popup, const QString& text, bool appendIfMissing, bool addSeparator);
// Turns the popup's rows "-" into separator lines that no click or key can
// choose; their text stays "-" so that row lookups still see them.
void MakeSeparatorRows(QComboBox* popup);
// The front-most visible document window, or nullptr.
[[nodiscard]] QWidget* getFrontMostWindow();
} // namespace KestinUIFunctions

} // namespace wg
