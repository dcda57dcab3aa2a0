#pragma once

#include "preferences/PreferencesFolder.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>

class QWidget;

namespace wg {

class DocumentWindow;
class RecentItem;

// The window side and the recent side of the shared menus: the Windows menu
// ("DocumentsMenu") with one entry per document window, Minimize, Zoom and
// Bring All To Front, and the Open Recent list with its file "Wyrmgate Recent
// Items". Entries go into the application's menu bar when it has the menu;
// the lists are kept either way. Module state lives for the run. Main thread only.
namespace MenuManager {

// --- Windows menu ------------------------------------------------------------
void DocumentAdd(DocumentWindow* window);
// The main window: listed while it is closed (hidden, not deleted), so that
// choosing its entry brings it back.
void MainWindowAdd(QWidget* window);
// The document windows added during the run that are still open, in the order added.
[[nodiscard]] QList<DocumentWindow*> documentWindows();
void Zoom(DocumentWindow* window);
void Minimize(QWidget* window);
void BringAllToFront();

struct ScreenArea {
    QRect whole;
    QRect available;
};
// The screen a window (its content area, global coordinates) stands on.
[[nodiscard]] qint32 FindBestScreen(const QRect& window, const QList<ScreenArea>& screens);
[[nodiscard]] qint32 FindBestScreen(QWidget* window);
// The screens, numbered from 0 (the primary screen); tests replace the query.
[[nodiscard]] QList<ScreenArea> screens();
void setScreensQuery(std::function<QList<ScreenArea>()> query);

// Shows the window (a minimized one restored), asks the window manager to
// raise and activate it, and brings it to the front of the window list. The
// window manager may grant the request later or not at all: a question about
// the window is made its child (`MessageDialogRequest::parent`), which the
// window manager keeps on it in either case.
void showInFront(QWidget* window);
// Top-level windows of the application, front to back, as last activated.
[[nodiscard]] QList<QWidget*> windowsFrontToBack();
// The first visible document-frame window, front to back; nullptr when none.
[[nodiscard]] QWidget* getFrontMostWindow();


// --- Recent items --------------------------------------------------------------
struct RecentEntry {
    QString saveInfo;  ///< the key: absolute path with links resolved
    QString name;      ///< the caption: the file's name
};
inline constexpr qsizetype kRecentMaximum = 15;
inline constexpr auto kRecentFileName = PreferencesFolder::kRecentItemsFileName;

void RecentAdd(const QString& file);
void RecentInsert(const QString& file, bool atTop);
void RecentRemove(const QString& file);
void RecentRemove(RecentItem* item);
void RecentRemoveMoreThan();
void RecentLoad();
// False when the file could not be written (the old list stays on disk).
bool RecentSave();
// Newest first.
[[nodiscard]] QList<RecentEntry> recentItems();
void clearRecentItems();
// Entries whose file has gone leave the list (as the submenu's enable pass does).
void RecentEnable();
// A chosen entry: hands the file to the application's open-document event.
void openRecentFile(const QString& file);
// Where a chosen entry goes; unset, DocumentController::OpenDocument.
void setOpenDocumentHandler(std::function<void(const QString& file)> handler);

// The recent-items file's bytes: one record per entry, front to back; a
// length byte and the name, a big-endian 32-bit length and the save-info
// string (UTF-8). A damaged file is read up to its first bad record.
[[nodiscard]] QByteArray encodeRecentItems(const QList<RecentEntry>& entries);
[[nodiscard]] QList<RecentEntry> decodeRecentItems(const QByteArray& bytes);
} // namespace MenuManager

} // namespace wg
