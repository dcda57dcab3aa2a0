#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace wg {

// Where a new window opens. A tool window (Preferences, Direct Connect, the
// build window...) opens centred over the window it came from; a document
// window one cascade step down and right of the last document placed (of the
// window it came from when none is open on that screen), so documents opened
// one after another, or many at once, fan out instead of piling up; a window
// with nothing to come from (the main window) centred on its screen. No new
// window opens with its corner on (or a few pixels from) another visible
// window's: it takes the nearest free cascade place instead. Either way it is
// kept whole inside the screen's usable area, moved no further than it must
// be. The application object places every window on its first show
// (Application::notify), and the window manager is told the place is the
// program's; a window that code moved before showing it keeps its place, and
// a window shown again keeps its own. The frame is estimated before the
// window manager draws it; once the manager has framed the window (its frame
// extents known to Qt), a frame that runs out of the usable area is moved back
// inside, as long as nobody else moved the window meanwhile. Main thread.
namespace WindowPlacement {
enum class Kind { Tool, Document };
// How far each document window opens down and right of the one it came from.
inline constexpr int kCascadeStep = 22;

// The frame's top-left corner for a window whose frame is `frame` big,
// opened from the window framed `parentFrame` (the usable area itself when
// there is none) on a screen whose usable area is `available`. A window that
// would run past the area moves back just far enough to fit (a document's
// cascade step thus stays by its parent); one larger than the area keeps its
// top-left corner inside it. `taken` holds the frame corners of the visible
// windows: a place within half a cascade step of one of them (in both
// directions) is passed over for the nearest free one on the cascade grid
// around it, when there is one.
[[nodiscard]] QPoint position(const QRect& parentFrame, const QRect& available, const QSize& frame, Kind kind,
                              const QList<QPoint>& taken = {});

// Marks a window as a document window (cascading); windows are tool windows
// unless marked.
void setKind(QWidget* window, Kind kind);
[[nodiscard]] Kind kind(const QWidget* window);

// Moves a window to its place if this is its first show and no code placed
// it: its parent or else the front window is where it came from.
void placeOnFirstShow(QWidget* window);
// Forgets where a window was placed, so that its next show places it as its
// first did: a dialog handed to another window comes over that one.
void placeAnew(QWidget* window);
} // namespace WindowPlacement

} // namespace wg
