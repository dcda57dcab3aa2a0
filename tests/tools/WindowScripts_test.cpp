/*
 * Opens the script window headless and clicks its Run button with an empty and a filled text. Both
 * clicks must raise the same message and leave the text as it was. The window is a shared single
 * instance, so a second showSingle() must return the first pointer.
 */
#include "tools/WindowScripts.h"

#include "platform/gui/SpellCheckHighlighter.h"
#include "support/ScriptedDialogService.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace wg {

TEST(WindowScripts, RunOnlySaysItRuns)
{
    auto& dialogs = ScriptedDialogService::installed();
    dialogs.reset();
    WindowScripts* window = WindowScripts::showSingle();
    EXPECT_EQ(WindowScripts::showSingle(), window);
    EXPECT_EQ(window->windowTitle(), u"Scripts");
    EXPECT_TRUE(isSpellCheckingEnabled(window->ScriptText()));
    for (const QString& text : {QString(), QStringLiteral("USE: x.2da")}) {
        window->ScriptText()->setPlainText(text);
        QTest::mouseClick(window->RunScript(), Qt::LeftButton);
        EXPECT_EQ(window->ScriptText()->toPlainText(), text);
    }
    ASSERT_EQ(dialogs.asked.size(), 2);
    EXPECT_EQ(dialogs.asked.at(0).text, u"Running the Script Here");
    EXPECT_EQ(dialogs.asked.at(1).text, u"Running the Script Here");
    dialogs.reset();
    // Deleting the window must also clear what existing() returns, or a later caller would get a
    // dangling pointer.
    delete window;
    EXPECT_EQ(WindowScripts::existing(), nullptr);
}

} // namespace wg
