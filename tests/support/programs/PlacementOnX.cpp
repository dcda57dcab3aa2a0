// Opens windows of the program's sizes on an X display with a window manager
// and prints where each one landed, what the program meant, and the flags of
// its WM_NORMAL_HINTS: the launcher (its 900 x 476 form under a menu bar),
// then three 2DA form windows (851 x 585 under a menu bar), each opened from
// the window in front. Run by the placement test with QT_QPA_PLATFORM=xcb.
//
// Lines: "area X Y W H", then per window
// "NAME frame X Y W H meant X Y rule X Y hints FLAGS": where the manager put
// the frame, where the program put it when it showed the window, where the
// placement rule puts a window of the frame's final size (for a document:
// from the frame of the window before it), and the hints' flags in decimal
// (-1 when the property is missing).
#include "platform/gui/Application.h"
#include "platform/gui/WindowPlacement.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

xcb_connection_t* connection()
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(const char* name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection(), 0, std::strlen(name), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection(), cookie, nullptr);
    const xcb_atom_t found = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return found;
}

// The first 32-bit value of a window's property, or -1.
long firstValue(xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection(), 0, window, property, type, 0, 1);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection(), cookie, nullptr);
    long value = -1;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        value = *static_cast<const quint32*>(xcb_get_property_value(reply));
    std::free(reply);
    return value;
}

bool windowManagerRuns()
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
    return firstValue(root, atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW) != -1;
}

std::unique_ptr<QMainWindow> programWindow(QSize content, wg::WindowPlacement::Kind kind)
{
    auto window = std::make_unique<QMainWindow>();
    window->menuBar()->addMenu(QStringLiteral("File"));
    auto* form = new QWidget;
    form->setMinimumSize(content);
    window->setCentralWidget(form);
    window->resize(window->sizeHint());
    wg::WindowPlacement::setKind(window.get(), kind);
    return window;
}

// Shown, mapped, framed by the manager, and the frame no longer moving;
// `meant` is where the program put the frame as the window was shown.
bool showSettled(QMainWindow* window, QPoint& meant)
{
    window->show();
    meant = window->pos();
    if (!QTest::qWaitForWindowExposed(window, 10000))
        return false;
    QRect last;
    int sameFor = 0;
    return QTest::qWaitFor(
        [&] {
            const QRect now = window->frameGeometry();
            sameFor = now == last && now != window->geometry() ? sameFor + 1 : 0;
            last = now;
            return sameFor >= 5;
        },
        10000);
}

void print(const char* name, QMainWindow* window, QPoint meant, QPoint rule)
{
    const QRect frame = window->frameGeometry();
    std::printf("%s frame %d %d %d %d meant %d %d rule %d %d hints %ld\n", name, frame.x(), frame.y(),
                frame.width(), frame.height(), meant.x(), meant.y(), rule.x(), rule.y(),
                firstValue(window->winId(), XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    wg::Application app(argc, argv);
    if (!connection() || !QTest::qWaitFor(windowManagerRuns, 10000)) {
        std::printf("no window manager\n");
        return 2;
    }
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    std::printf("area %d %d %d %d\n", area.x(), area.y(), area.width(), area.height());

    using Kind = wg::WindowPlacement::Kind;
    QPoint meant;
    auto launcher = programWindow(QSize(900, 476), Kind::Tool);
    if (!showSettled(launcher.get(), meant))
        return 3;
    // Centred by the size known before the manager framed it.
    print("launcher", launcher.get(), meant, meant);

    std::vector<std::unique_ptr<QMainWindow>> documents;
    QMainWindow* from = launcher.get();
    for (int i = 1; i <= 3; ++i) {
        auto document = programWindow(QSize(851, 585), Kind::Document);
        const QRect parentFrame = from->frameGeometry();
        if (!showSettled(document.get(), meant))
            return 3;
        const QByteArray name = "document" + QByteArray::number(i);
        print(name.constData(), document.get(), meant,
              wg::WindowPlacement::position(parentFrame, area, document->frameGeometry().size(), Kind::Document));
        from = document.get();
        documents.push_back(std::move(document));
    }
    return 0;
}
