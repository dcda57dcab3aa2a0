#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

class QStackedWidget;
class QWidget;

namespace wg {

// Checks of a row-form pane's form that every pane's tests share: names,
// pages, spans, focus order and tab captions, read from the widgets the form
// built. Main thread.
namespace PaneFormChecks {

// Names that more than one control of the form carries.
[[nodiscard]] QStringList duplicateNames(const QWidget& form);
// The controls of a page (labels, fields, boxes, popups, group boxes, also
// inside nested group boxes), in creation order.
[[nodiscard]] QStringList controlsOf(const QWidget& page);
// The controls of the page whose rectangle, in the coordinates of `form`,
// leaves `span`; `allowed` names controls that may stand outside.
[[nodiscard]] QStringList outside(const QWidget& form, const QWidget& page, QRect span,
                                  const QStringList& allowed = {});
// The controls of `within` (a page, or the whole form) that the Tab key
// visits, in the form's focus order.
[[nodiscard]] QStringList focusOrder(const QWidget& form, const QWidget& within);
// The captions of the tab bar of a tab panel.
[[nodiscard]] QStringList tabCaptions(const QStackedWidget& panel);
// Saves the form's picture as <build>/screenshots/<name>.png; false on failure.
bool saveScreenshot(QWidget& form, const QString& name);

} // namespace PaneFormChecks

} // namespace wg
