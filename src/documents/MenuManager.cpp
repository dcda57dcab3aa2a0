#include "documents/MenuManager.h"

#include "documents/DocumentController.h"
#include "documents/DocumentWindow.h"
#include "documents/RecentItem.h"
#include "documents/WindowMenuItem.h"
#include "platform/DialogService.h"
#include "platform/EventYield.h"
#include "platform/FileRead.h"
#include "platform/SpecialFolders.h"
#include "platform/WholeFileSave.h"
#include "platform/Services.h"
#include "platform/gui/MenuItem.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSet>
#include <QtEndian>

#include <algorithm>

namespace wg {

namespace MenuManager {
namespace {
// --- window side ---
QList<QPointer<DocumentWindow>> OpenDocumentsArray;  // every window added, in order; closed ones read null
std::function<QList<ScreenArea>()> s_screensQuery;

// Keeps the application's top-level windows in the order they were last
// activated or shown, front first: the window list the menus act on.
class WindowOrderTracker final : public QObject {
public:
    QList<QPointer<QWidget>> order;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((event->type() == QEvent::WindowActivate || event->type() == QEvent::Show) && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow())
                toFront(widget);
        }
        return false;
    }
    void toFront(QWidget* widget)
    {
        order.removeIf([widget](const QPointer<QWidget>& w) { return !w || w == widget; });
        order.prepend(widget);
    }
};

WindowOrderTracker& tracker()
{
    static WindowOrderTracker* installed = [] {
        auto* t = new WindowOrderTracker;
        t->setParent(qApp);
        qApp->installEventFilter(t);
        return t;
    }();
    return *installed;
}

// --- recent side ---
struct Recent {
    RecentEntry entry;
    QPointer<RecentItem> item;  ///< its submenu entry; null when the menu bar has no Open Recent
};
QList<Recent> RecentArray;
std::optional<QSet<QString>> RecentUsed;
std::function<void(const QString&)> s_openHandler;
// The list on disk could not be read: it is not written over until it reads
// (then what it holds joins the list in memory). Told once per failure.
bool s_recentUnread = false;

RecentItem* makeRecentItem(const QString& file, bool atTop)
{
    auto* item = new RecentItem(file, atTop);
    if (!item->parentItem()) {
        delete item;  // no submenu to show it in
        return nullptr;
    }
    return item;
}

void removeEntryAt(qsizetype at)
{
    const Recent removed = RecentArray.takeAt(at);
    if (RecentUsed)
        RecentUsed->remove(removed.entry.saveInfo);
    if (removed.item) {
        if (MenuItem* menu = removed.item->parentItem())
            menu->Remove(removed.item);
    }
}

QString recentFilePath()
{
    return PreferencesFolder::pathOf(QString::fromLatin1(kRecentFileName));
}
} // namespace

void DocumentAdd(DocumentWindow* window)
{
    (void)tracker();
    OpenDocumentsArray.append(window);
    MenuBar* bar = MenuBar::application();
    if (MenuItem* documentsMenu = bar ? bar->Child(QStringLiteral("DocumentsMenu")) : nullptr)
        documentsMenu->Append(new WindowMenuItem(window));
}

void MainWindowAdd(QWidget* window)
{
    (void)tracker();
    MenuBar* bar = MenuBar::application();
    if (MenuItem* documentsMenu = bar ? bar->Child(QStringLiteral("DocumentsMenu")) : nullptr)
        documentsMenu->Append(new WindowMenuItem(window, WindowMenuItem::Listed::WhileClosed));
}

QList<DocumentWindow*> documentWindows()
{
    QList<DocumentWindow*> open;
    for (const QPointer<DocumentWindow>& window : std::as_const(OpenDocumentsArray)) {
        if (window)
            open.append(window.data());
    }
    return open;
}

QList<ScreenArea> screens()
{
    if (s_screensQuery)
        return s_screensQuery();
    QList<ScreenArea> all;
    for (QScreen* screen : QGuiApplication::screens())  // the primary screen comes first
        all.append({screen->geometry(), screen->availableGeometry()});
    return all;
}

void setScreensQuery(std::function<QList<ScreenArea>()> query) { s_screensQuery = std::move(query); }

qint32 FindBestScreen(const QRect& window, const QList<ScreenArea>& all)
{
    if (all.size() <= 1)
        return 0;
    qint32 best = 0;
    qint64 bestOverlap = 0;
    // Downwards with a strict comparison: on a tie the higher number wins.
    for (qsizetype i = all.size() - 1; i >= 0; --i) {
        const QRect& screen = all.at(i).whole;
        if (screen.top() <= window.top() && window.top() < screen.top() + screen.height()) {
            const qint64 overlap = qint64(std::min(screen.left() + screen.width(), window.left() + window.width()))
                                   - std::max(screen.left(), window.left());
            if (overlap > bestOverlap) {
                best = static_cast<qint32>(i);
                bestOverlap = overlap;
            }
        }
    }
    return best;
}

qint32 FindBestScreen(QWidget* window)
{
    return FindBestScreen(window->geometry(), screens());
}

void Zoom(DocumentWindow* window)
{
    const QList<ScreenArea> all = screens();
    const qint32 s = FindBestScreen(window->geometry(), all);
    if (window->IsZoomed) {
        window->setGeometry(window->OldLeft, window->OldTop, window->OldWidth, window->OldHeight);
    } else if (!all.isEmpty()) {
        const QRect frame = window->frameGeometry();
        const QRect content = window->geometry();
        window->OldLeft = content.left();
        window->OldTop = content.top();
        window->OldWidth = content.width();
        window->OldHeight = content.height();
        // The frame Qt reports (title bar and borders) stays inside the usable area.
        const int titleBar = content.top() - frame.top();
        const int leftBorder = content.left() - frame.left();
        const int sideBorders = frame.width() - content.width();
        const int bottomBorder = frame.height() - content.height() - titleBar;
        const QRect available = all.at(s).available;
        const int width = std::min(available.width() - sideBorders, window->maximumWidth());
        const int height = std::min(available.height() - titleBar - bottomBorder, window->maximumHeight());
        window->setGeometry(available.left() + leftBorder, available.top() + titleBar, width, height);
    }
    window->IsZoomed = !window->IsZoomed;
}

void Minimize(QWidget* window)
{
    if (window)
        window->showMinimized();
}

void showInFront(QWidget* window)
{
    if (!window)
        return;
    // show() leaves a minimized window minimized: a question about it would sit on nothing.
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
    tracker().toFront(window);
}

QList<QWidget*> windowsFrontToBack()
{
    WindowOrderTracker& order = tracker();
    QList<QWidget*> windows;
    for (const QPointer<QWidget>& window : std::as_const(order.order)) {
        if (window && window->isVisible() && window->isWindow())
            windows.append(window.data());
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && !windows.contains(window) && window->windowType() != Qt::Popup
            && window->windowType() != Qt::ToolTip)
            windows.append(window);
    }
    return windows;
}

QWidget* getFrontMostWindow()
{
    for (QWidget* window : windowsFrontToBack()) {
        if (window->windowType() == Qt::Window)
            return window;
    }
    return nullptr;
}

void BringAllToFront()
{
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : windowsFrontToBack())
        windows.append(window);
    // Backmost first, so the windows end in front in the order they had.
    for (qsizetype i = windows.size() - 1; i >= 0; --i) {
        if (QWidget* window = windows.at(i)) {
            window->show();
            window->raise();
            tracker().toFront(window);
        }
        EventYield::yieldNow();
    }
    if (!windows.isEmpty() && windows.first())
        windows.first()->activateWindow();
}

// --- recent items ---------------------------------------------------------------

void RecentInsert(const QString& file, bool atTop)
{
    if (file.isEmpty())
        return;
    if (!RecentUsed)
        RecentUsed.emplace();
    const QString key = DocumentController::saveInfoOf(file);
    if (RecentUsed->contains(key))
        RecentRemove(file);
    if (!RecentUsed->contains(key)) {
        const Recent recent{{key, QFileInfo(key).fileName()}, makeRecentItem(key, atTop)};
        if (atTop)
            RecentArray.prepend(recent);
        else
            RecentArray.append(recent);
        RecentUsed->insert(key);
    }
}

void RecentAdd(const QString& file)
{
    RecentInsert(file, true);
    RecentRemoveMoreThan();
}

void RecentRemove(const QString& file)
{
    const QString key = DocumentController::saveInfoOf(file);
    if (!RecentUsed || !RecentUsed->contains(key))
        return;
    for (qsizetype i = 0; i < RecentArray.size(); ++i) {
        if (RecentArray.at(i).entry.saveInfo == key) {
            removeEntryAt(i);
            return;
        }
    }
}

void RecentRemove(RecentItem* item)
{
    for (qsizetype i = 0; i < RecentArray.size(); ++i) {
        if (RecentArray.at(i).item == item) {
            removeEntryAt(i);
            return;
        }
    }
}

void RecentRemoveMoreThan()
{
    while (RecentArray.size() > kRecentMaximum) {
        removeEntryAt(RecentArray.size() - 1);
        EventYield::yieldNow();
    }
}

QList<RecentEntry> recentItems()
{
    QList<RecentEntry> entries;
    for (const Recent& recent : std::as_const(RecentArray))
        entries.append(recent.entry);
    return entries;
}

void clearRecentItems()
{
    while (!RecentArray.isEmpty())
        removeEntryAt(RecentArray.size() - 1);
    RecentUsed.reset();
    s_recentUnread = false;
}

void RecentEnable()
{
    const QList<RecentEntry> entries = recentItems();
    for (const RecentEntry& entry : entries) {
        if (!QFileInfo::exists(entry.saveInfo))
            RecentRemove(entry.saveInfo);
    }
}

void setOpenDocumentHandler(std::function<void(const QString&)> handler) { s_openHandler = std::move(handler); }

void openRecentFile(const QString& file)
{
    if (s_openHandler)
        s_openHandler(file);
    else
        DocumentController::OpenDocument(file, false);
}

QByteArray encodeRecentItems(const QList<RecentEntry>& entries)
{
    QByteArray bytes;
    for (const RecentEntry& entry : entries) {
        // The name is for people reading the file; cut whole characters to fit its length byte.
        QByteArray name = entry.name.toUtf8();
        QString cut = entry.name;
        while (name.size() > 255) {
            cut.chop(cut.size() > 1 && cut.at(cut.size() - 1).isLowSurrogate() ? 2 : 1);
            name = cut.toUtf8();
        }
        const QByteArray info = entry.saveInfo.toUtf8();
        bytes.append(char(name.size()));
        bytes.append(name);
        char length[4];
        qToBigEndian<qint32>(qint32(info.size()), length);
        bytes.append(length, 4);
        bytes.append(info);
    }
    return bytes;
}

QList<RecentEntry> decodeRecentItems(const QByteArray& bytes)
{
    QList<RecentEntry> entries;
    qsizetype at = 0;
    const qsizetype size = bytes.size();
    while (at < size) {
        const qsizetype nameLength = quint8(bytes.at(at));
        if (size - at - 1 < nameLength + 4)
            break;
        const QString name = QString::fromUtf8(bytes.mid(at + 1, nameLength));
        at += 1 + nameLength;
        const qint32 infoLength = qFromBigEndian<qint32>(bytes.constData() + at);
        at += 4;
        if (infoLength < 0 || infoLength > size - at)
            break;
        entries.append({QString::fromUtf8(bytes.mid(at, infoLength)), name});
        at += infoLength;
    }
    return entries;
}

namespace {
// Reads the list on disk into the list in memory, after what it holds (when
// `joining`, an entry already in memory keeps its place). False when the file
// is there and could not be read whole: the user is told once.
bool loadRecentFile(bool joining)
{
    // A list read part-way is none: the next save would keep only its first part.
    const QString path = recentFilePath();
    const FileRead::Whole in = FileRead::readWhole(path);
    if (!in && !in.missing) {
        if (!s_recentUnread)
            Services::dialogs().failureBox(
                FileRead::unreadableMessage(path, in.error) +
                QStringLiteral(" The recent items are kept as they are on disk until the file can be read."));
        s_recentUnread = true;
        return false;
    }
    s_recentUnread = false;
    const QList<RecentEntry> entries = decodeRecentItems(in.bytes);
    for (const RecentEntry& entry : entries) {
        // A record whose file has gone adds nothing.
        if (entry.saveInfo.isEmpty() || !QFileInfo::exists(entry.saveInfo))
            continue;
        if (!joining || !RecentUsed || !RecentUsed->contains(DocumentController::saveInfoOf(entry.saveInfo)))
            RecentInsert(entry.saveInfo, false);
    }
    RecentRemoveMoreThan();
    return true;
}
} // namespace

void RecentLoad() { (void)loadRecentFile(false); }

bool RecentSave()
{
    RecentRemoveMoreThan();
    // The list is rebuilt from memory at every change; a save that fails
    // leaves the old list, and the next change tries again.
    // Behind a link whose file is away for now, the list waits for it.
    const QString path = recentFilePath();
    if (PreferencesFolder::isWaitingLink(path))
        return false;
    // A list that could not be read is never replaced by the few entries added
    // since: read again, joined, or left as it is.
    if (s_recentUnread && !loadRecentFile(true))
        return false;
    return WholeFileSave::save(path, encodeRecentItems(recentItems())).ok;
}
} // namespace MenuManager

} // namespace wg
