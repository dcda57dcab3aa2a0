// Escape closes every tool window of the program as its Close button does,
// with the focus where the user left it: on no control or in a text field.
#include "app/shell/AppSubsystems.h"
#include "app/shell/MenuBarNWN.h"
#include "platform/gui/MenuItem.h"

#include "support/TempRoot.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace wg {
namespace {

class EscapeClosesToolWindows : public TempRootTest {};

QWidget* shownWindow(const QString& name)
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->objectName() == name)
            return top;
    return nullptr;
}

TEST_F(EscapeClosesToolWindows, EscapeClosesEachToolWindow)
{
    const char* const windows[] = {
        "WindowWyrmgatePrefs",      // Preferences
        "WindowConfigureSystem",    // Configure Game
        "WindowNWNCommunity",       // Community Links
        "WindowNWNBuild",           // Build
        "WindProcessUpdateFolder",  // Merge Content Tool
        "VaultScraper",
        "WindCompareFolders",
        "ContactScraper",
        "FileInformationShow",
        "BrowserWin",
        "Extractor",
        "UrlSeriesGenerator",
        "WindowDirectConnect",  // its Escape ends a ping under way as Close does
    };
    const AppSubsystems subsystems = AppSubsystems::defaults();
    for (const bool inAField : {false, true}) {
        for (const char* name : windows) {
            SCOPED_TRACE(std::string(name) + (inAField ? " (in a text field)" : ""));
            subsystems.showWindow(QString::fromLatin1(name));
            const QPointer<QWidget> window = shownWindow(QString::fromLatin1(name));
            ASSERT_NE(window, nullptr);
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window));
            QLineEdit* field = nullptr;
            for (QLineEdit* edit : window->findChildren<QLineEdit*>())
                if (!field && edit->isVisibleTo(window) && edit->isEnabled() && !edit->isReadOnly())
                    field = edit;
            if (inAField && !field) {
                delete window.data();  // nowhere to type in this window
                continue;
            }
            if (inAField)
                QTest::mouseClick(field, Qt::LeftButton);
            QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !window || !window->isVisible(); }, 2000));
            delete window.data();
        }
    }
}

// A tool window without a menu bar takes the key of a command it binds from
// the program's bar: Ctrl+W (Close) closes the file information window, as
// its menu bar would on a platform that shows one.
TEST_F(EscapeClosesToolWindows, CloseKeyClosesTheFileInformationWindow)
{
    MenuBar* const previous = MenuBar::application();
    MenuBar::setApplication(&MenuBarNWN::shared());
    const auto restore = qScopeGuard([previous] { MenuBar::setApplication(previous); });
    const AppSubsystems subsystems = AppSubsystems::defaults();
    subsystems.showWindow(QStringLiteral("FileInformationShow"));
    const QPointer<QWidget> window = shownWindow(QStringLiteral("FileInformationShow"));
    ASSERT_NE(window, nullptr);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window->windowHandle(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window || !window->isVisible(); }, 2000));
    delete window.data();
}

} // namespace
} // namespace wg
