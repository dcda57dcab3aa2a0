/*
 * Runs the row form for anim_modes.2da inside a 2DA document window and checks both directions
 * between its controls and the table. After opening a table made from text, a test can have the
 * window show a row, then read the controls, or change them and look at the cells of Base2DA. The
 * window's edited flag is the second witness: loading must leave it clear, and a change that
 * reaches a cell must set it. Window classes and panes have to be registered before a document is
 * opened, which the fixture's SetUp does.
 */
#include "../documents/DocumentTestSupport.h"

#include "editors/DocumentWindowClasses.h"
#include "editors/PaneRegistry.h"
#include "editors/TwoDayerModel.h"
#include "editors/WindDoc2DA.h"
#include "formats/TwoDayer.h"
#include "panes/AnimModesPane.h"
#include "panes/PaneClasses.h"
#include "support/Screenshots.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace wg;

namespace {

// "****" is a blank cell. The REMOVED column holds four different cases, 0, blank, 1 and a word,
// and row 3 also has a blank label.
const QByteArray kAnimModes = QByteArrayLiteral(
    "2DA V2.0\n\n"
    "   LABEL     RangeStart ActionMode StartScript StopScript REMOVED\n"
    "0  Normal    0          ****       ****        ****       0\n"
    "1  Stealth   100        1          nw_start    nw_stop    ****\n"
    "2  Defense   200        2          ****        ****       1\n"
    "3  ****      300        3          ****        ****       yes\n");

// text() goes straight through pane, so it may be used only after open() has found the pane.
class AnimModesPaneTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        registerDocumentWindowClasses();
        registerPanes();
    }
    // Returns null if the current document is not a 2DA window. A window that is not null does not
    // prove that the pane was found: pane stays null when the cast fails, which the first test
    // checks separately.
    WindDoc2DA* open(const QByteArray& table = kAnimModes)
    {
        DocumentController::OpenDocument(makeFile(QStringLiteral("anim_modes.2da"), table));
        auto* window = qobject_cast<WindDoc2DA*>(DocumentController::CurrentDocument());
        if (window)
            pane = dynamic_cast<AnimModesPane*>(window->pane(QStringLiteral("AnimModesPane")));
        return window;
    }
    QString text(const char* name) const { return pane->field(QString::fromLatin1(name))->text(); }
    AnimModesPane* pane = nullptr;
};

} // namespace

TEST_F(AnimModesPaneTest, IsTheRegisteredRowFormOfItsTable)
{
    auto* window = open();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->size(), QSize(564, 591));
    EXPECT_EQ(pane->parentWidget(), window->findChild<QWidget*>(QStringLiteral("centralwidget")));
    const char* fields[] = {"LABELField", "RangeStartField", "ActionModeField", "StartScriptField", "StopScriptField",
                            "RowField"};
    for (const char* name : fields)
        EXPECT_NE(pane->field(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_FALSE(pane->field(QStringLiteral("RowField"))->isEnabled());
    EXPECT_EQ(pane->removedBox()->text(), QStringLiteral("Removed"));
}

TEST_F(AnimModesPaneTest, LoadsARowWithBlankCellsEmpty)
{
    auto* window = open();
    ASSERT_NE(window, nullptr);
    window->ToggleDataShowRow(1);
    EXPECT_EQ(text("RowField"), QStringLiteral("1"));
    EXPECT_EQ(text("LABELField"), QStringLiteral("Stealth"));
    EXPECT_EQ(text("RangeStartField"), QStringLiteral("100"));
    EXPECT_EQ(text("ActionModeField"), QStringLiteral("1"));
    EXPECT_EQ(text("StartScriptField"), QStringLiteral("nw_start"));
    EXPECT_EQ(text("StopScriptField"), QStringLiteral("nw_stop"));
    EXPECT_FALSE(window->IsDocumentEdited());  // filling the controls writes nothing

    struct Case {
        qint32 row;
        bool ticked;
    };
    // Only "1" ticks the box; "0", a blank and "yes" leave it clear. The loop ends on row 3, whose
    // blank label is read after it.
    for (const Case& c : {Case{0, false}, Case{1, false}, Case{2, true}, Case{3, false}}) {
        window->ToggleDataShowRow(c.row);
        EXPECT_EQ(pane->removedBox()->isChecked(), c.ticked) << c.row;
    }
    EXPECT_EQ(text("LABELField"), QString());  // "****" shows empty

    pane->LoadDataRows(20);  // past the end: everything empty
    for (const char* name : {"LABELField", "RangeStartField", "StartScriptField", "RowField"})
        EXPECT_EQ(text(name), QString()) << name;
    EXPECT_FALSE(pane->removedBox()->isChecked());
    EXPECT_FALSE(window->IsDocumentEdited());
}

TEST_F(AnimModesPaneTest, EditsReachTheTableAtOnce)
{
    auto* window = open();
    ASSERT_NE(window, nullptr);
    window->ToggleDataShowRow(1);
    QLineEdit* start = pane->field(QStringLiteral("StartScriptField"));
    // clear() changes the text from code, which emits textChanged but not textEdited, so the write
    // must not depend on typed input.
    start->clear();
    EXPECT_EQ(window->Base2DA->getValue(1, QStringLiteral("StartScript"), false), QStringLiteral("****"));
    EXPECT_TRUE(window->IsDocumentEdited());
    // The flag is reset after each check, so that the next check proves its own edit and not an
    // earlier one.
    window->SetDocumentEdited(false);

    QTest::keyClicks(pane->field(QStringLiteral("LABELField")), QStringLiteral("X"));
    EXPECT_EQ(window->Base2DA->getValue(1, QStringLiteral("LABEL"), false), QStringLiteral("StealthX"));
    EXPECT_TRUE(window->IsDocumentEdited());
    window->SetDocumentEdited(false);

    // a blank flag ticked and cleared ends as "0", each change an edit
    pane->removedBox()->setChecked(true);
    EXPECT_EQ(window->Base2DA->getValue(1, QStringLiteral("REMOVED"), false), QStringLiteral("1"));
    EXPECT_TRUE(window->IsDocumentEdited());
    window->SetDocumentEdited(false);
    pane->removedBox()->setChecked(false);
    EXPECT_EQ(window->Base2DA->getValue(1, QStringLiteral("REMOVED"), false), QStringLiteral("0"));
    EXPECT_TRUE(window->IsDocumentEdited());

    window->ToggleDataShowRow(2);  // leaving the row shows it again in the grid
    // The row number takes grid column 0, so LABEL is column 1.
    EXPECT_EQ(window->gridModel()->index(1, 1).data().toString(), QStringLiteral("StealthX"));
    window->SetDocumentEdited(false);
    pane->removedBox()->setChecked(false);  // "1" cleared
    EXPECT_EQ(window->Base2DA->getValue(2, QStringLiteral("REMOVED"), false), QStringLiteral("0"));
    EXPECT_TRUE(window->IsDocumentEdited());
}

TEST_F(AnimModesPaneTest, AMissingColumnShowsEmptyAndItsEditsChangeNothing)
{
    const QByteArray table = QByteArrayLiteral(
        "2DA V2.0\n\n"
        "   LABEL   RangeStart\n"
        "0  Normal  0\n");
    auto* window = open(table);
    ASSERT_NE(window, nullptr);
    window->ToggleDataShowRow(0);
    EXPECT_EQ(text("StopScriptField"), QString());
    // The field accepts the text although the table has no column to store it in.
    pane->field(QStringLiteral("StopScriptField"))->setText(QStringLiteral("script"));
    // The row number counts as a column, so with LABEL and RangeStart there are three. A fourth
    // would mean that the edit had added StopScript.
    EXPECT_EQ(window->Base2DA->getTotalColumns(), 3);
    EXPECT_EQ(window->Base2DA->getColumnId(QStringLiteral("StopScript")), -1);
    // nothing changed, so nothing is marked
    EXPECT_FALSE(window->IsDocumentEdited());
}

TEST_F(AnimModesPaneTest, Screenshot)
{
    auto* window = open();
    ASSERT_NE(window, nullptr);
    window->ToggleDataShowRow(1);
    window->show();
    // The sizes and the picture are taken only once the window is on screen, after its layout has
    // been applied.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->size(), QSize(300 + 564, 3 + 591));  // the whole pane beside the list
    EXPECT_TRUE(test::saveScreenshot(*pane, QStringLiteral("AnimModesPane")));
}
