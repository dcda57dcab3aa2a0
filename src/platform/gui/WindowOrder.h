#pragma once

#include <QList>

class QCoreApplication;
class QWidget;

namespace wg {

// The application's windows front to back. Qt keeps no such order, so this
// follows window activation: the window activated last is in front, windows
// never activated come after the others in Qt's order of top-level widgets.
// Windows also say what kind of frame they have; a document window has frame
// type 0, and a window that says nothing is no document window. Main thread.
namespace WindowOrder {
constexpr int kDocumentWindow = 0;

// Starts following activation; the application object calls it once.
void install(QCoreApplication* app);
// Puts a window in front (done on every activation).
void noteActivated(QWidget* window);
[[nodiscard]] QList<QWidget*> frontToBack();

void setFrameType(QWidget* window, int frameType);
// -1 when the window did not say.
[[nodiscard]] int frameType(const QWidget* window);
} // namespace WindowOrder

} // namespace wg
