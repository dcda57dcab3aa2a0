#pragma once

#include <QString>

class QWidget;

namespace wg::test {

// Pictures of windows as users see them go to <build>/screenshots/<name>.png
// (the test programs live in <build>/tests). The folder is made on first use;
// an empty text when it cannot be.
[[nodiscard]] QString screenshotPath(const QString& name);
// Grabs the widget and saves it under `name`; false when nothing was written.
[[nodiscard]] bool saveScreenshot(QWidget& widget, const QString& name);

} // namespace wg::test
