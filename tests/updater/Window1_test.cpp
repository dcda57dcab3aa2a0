#include "updater/gui/Window1.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <gtest/gtest.h>

namespace wg {
namespace {

QStringList actionTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

TEST(Window1, IsAHiddenWindowWithTheStatusTextAndTheTwoMenus)
{
    Window1 window;
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Updater"));
    EXPECT_EQ(window.size(), QSize(600, 274));
    const auto* status = window.findChild<QLabel*>(QStringLiteral("Label_status"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), QStringLiteral("Updating Wyrmgate"));

    const auto* bar = window.findChild<QMenuBar*>(QStringLiteral("MenuBar1"));
    ASSERT_NE(bar, nullptr);
    const auto* file = window.findChild<QMenu*>(QStringLiteral("FileMenu"));
    const auto* edit = window.findChild<QMenu*>(QStringLiteral("EditMenu"));
    ASSERT_NE(file, nullptr);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(actionTexts(file), QStringList{QStringLiteral("&Quit")});
    EXPECT_EQ(actionTexts(edit), (QStringList{QStringLiteral("&Undo"), QStringLiteral("-"), QStringLiteral("Cu&t"),
                                              QStringLiteral("&Copy"), QStringLiteral("&Paste"),
                                              QStringLiteral("&Delete"), QStringLiteral("-"),
                                              QStringLiteral("Select &All")}));
    const auto* quit = window.findChild<QAction*>(QStringLiteral("FileQuit"));
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
}

TEST(Window1, QuitEndsTheEventLoop)
{
    Window1 window;
    auto* quit = window.findChild<QAction*>(QStringLiteral("FileQuit"));
    ASSERT_NE(quit, nullptr);
    // A loop that Quit does not end is ended by the guard with another code.
    QTimer::singleShot(0, quit, &QAction::trigger);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    guard.start(10000);
    EXPECT_EQ(QApplication::exec(), 0);
}

} // namespace
} // namespace wg
