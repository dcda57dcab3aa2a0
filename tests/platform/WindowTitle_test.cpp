// A name put into a window's title is the title the window shows, whatever
// placeholders of Qt's modified mark it holds, with the mark after it.
#include "platform/gui/WindowTitle.h"

#include "support/VirtualDisplay.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

using namespace wg;

// Runs here, headless, and as a child under a window manager on a virtual
// display, where the manager's own reading of the title is checked too.
TEST(WindowTitle, ANameShowsAsWrittenWithTheModifiedMarkAfterIt)
{
    const QString names[] = {
        QStringLiteral("skills[*]v2.2da"), QStringLiteral("[*]"),     QStringLiteral("[*][*]"),
        QStringLiteral("[*[*]]"),          QStringLiteral("[[*]*]"),  QStringLiteral("x[*"),
        QStringLiteral("*]x"),             QStringLiteral("[*]]["),   QStringLiteral("-"),
        QStringLiteral("plain.2da"),       QStringLiteral("a[b]*c"),
    };
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        window.setWindowModified(false);
        WindowTitle::setNamed(window, name);
        // What Qt gives the window manager, and our reading of the same title.
        EXPECT_EQ(window.windowHandle()->title(), name);
        EXPECT_EQ(WindowTitle::shown(window), name);
        if (QGuiApplication::platformName() == u"xcb") {
            QApplication::sync();
            EXPECT_EQ(VirtualDisplay::windowName(window.winId()), name);
        }
        window.setWindowModified(true);
        EXPECT_EQ(window.windowHandle()->title(), name + u'*');
        EXPECT_EQ(WindowTitle::shown(window), name);
        // A title part without a mark of its own, as a dialog's title names a document.
        window.setWindowModified(false);
        window.setWindowTitle(QStringLiteral("Pad to Number \u2014 ") + WindowTitle::literal(name));
        EXPECT_EQ(window.windowHandle()->title(), QStringLiteral("Pad to Number \u2014 ") + name);
        EXPECT_EQ(WindowTitle::shown(window), QStringLiteral("Pad to Number \u2014 ") + name);
    }

    // A file may be named with a tab or a line end: the window manager is
    // given each as its stand-in (the font's symbol, else the escape), as the
    // menus show it, while the window keeps the name as written.
    struct Control {
        QString name;
        QString pictured;
        QString written;
    };
    const Control controls[] = {
        {QStringLiteral("alpha\tbeta.2da"), QStringLiteral("alpha\u2409beta.2da"), QStringLiteral("alpha\\tbeta.2da")},
        {QStringLiteral("line\nfeed.tlk"), QStringLiteral("line\u240Afeed.tlk"), QStringLiteral("line\\nfeed.tlk")},
        {QStringLiteral("cr\r[*].2da"), QStringLiteral("cr\u240D[*].2da"), QStringLiteral("cr\\r[*].2da")},
        {QStringLiteral("sep\u2028x"), QStringLiteral("sep\u2424x"), QStringLiteral("sep\\u2028x")},
        // Direction and invisible characters: the title is never reordered, and "a\u200Db" never looks like "ab".
        {QStringLiteral("rlo\u202Egpj.txt"), QStringLiteral("rlo\\u202Egpj.txt"), QStringLiteral("rlo\\u202Egpj.txt")},
        {QStringLiteral("a\u200Db\u2066[*]\u2069.2da"), QStringLiteral("a\\u200Db\\u2066[*]\\u2069.2da"),
         QStringLiteral("a\\u200Db\\u2066[*]\\u2069.2da")},
        {QStringLiteral("c1\u009B\uFEFF\U000E0041.tlk"), QStringLiteral("c1\\x9B\\uFEFF\\U000E0041.tlk"),
         QStringLiteral("c1\\x9B\\uFEFF\\U000E0041.tlk")},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name.toStdString());
        window.setWindowModified(false);
        WindowTitle::setNamed(window, c.name);
        const QString given = window.windowHandle()->title();
        EXPECT_TRUE(given == c.pictured || given == c.written) << given.toStdString();
        EXPECT_EQ(WindowTitle::shown(window), given);
        EXPECT_EQ(WindowTitle::named(window), c.name);
        if (QGuiApplication::platformName() == u"xcb") {
            QApplication::sync();
            EXPECT_EQ(VirtualDisplay::windowName(window.winId()), given);
        }
        window.setWindowModified(true);
        EXPECT_EQ(window.windowHandle()->title(), given + u'*');
        EXPECT_EQ(WindowTitle::named(window), c.name);
        // A dialog's title that names the document shows the same stand-ins.
        window.setWindowModified(false);
        window.setWindowTitle(QStringLiteral("Pad to Number \u2014 ") + WindowTitle::literal(c.name));
        EXPECT_EQ(window.windowHandle()->title(), QStringLiteral("Pad to Number \u2014 ") + given);
        // Titled otherwise since, the window's name is its new title.
        EXPECT_EQ(WindowTitle::named(window), QStringLiteral("Pad to Number \u2014 ") + given);
    }
}

// Titles the program writes with a mark of its own read as Qt shows them.
TEST(WindowTitle, TheShownTitleIsQtsReadingOfAnyTitle)
{
    const QString titles[] = {QStringLiteral("Untitled[*]"), QStringLiteral("a[*]b[*]"), QStringLiteral("[*][*][*]x"),
                              QStringLiteral("no mark")};
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const QString& title : titles) {
        SCOPED_TRACE(title.toStdString());
        window.setWindowTitle(title);
        EXPECT_EQ(WindowTitle::shownOf(title), window.windowHandle()->title());
    }
}

TEST(WindowTitleOnAWindowManager, ANameShowsAsWritten)
{
    if (inChildRun())
        GTEST_SKIP() << "the parent of WindowTitle.ANameShowsAsWrittenWithTheModifiedMarkAfterIt";
    const VirtualDisplay display(QSize(1024, 768));
    if (!display.ready())
        GTEST_SKIP() << display.whyNot().toStdString();
    const ChildRun run = runChildTest(QStringLiteral("WindowTitle.ANameShowsAsWrittenWithTheModifiedMarkAfterIt"), onDisplay(display));
    EXPECT_TRUE(run.passed()) << run.output.toStdString();
}
