/*
 * Tests the pane that edits one row of a class feat table: its form, the file names that select
 * it, and how its fields read and write cells. Some tests open a small table in the host window
 * and work on the row on show, while two build a pane without a window to see how it behaves with
 * no table. A signal spy on the grid's model tells which edits make the grid show the row again:
 * typing a label does so at each key, the other fields tried here do not.
 */
#include "PaneHostTest.h"

#include "panes/ClassClsFeatPane.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace wg;

namespace {

const QString kType = QStringLiteral("ClassClsFeatPane");

// Row 0 has no label, row 1 has feat index 0 and a granted level of -1, and the last row has the
// empty mark in place of its row number, so its RowField must come out empty.
const QByteArray kFeats = QByteArrayLiteral("2DA V2.0\n\n"
                                            "    FeatLabel      FeatIndex List GrantedOnLevel OnMenu\n"
                                            "0   ****           ****      3    1              0\n"
                                            "1   FEAT_ALERTNESS 0         1    -1             ****\n"
                                            "**** Dodge         10        ****  ****          1\n");

class ClassClsFeatPaneTest : public PaneHostTest {
protected:
    // The pane is returned as its base class, whose LoadDataRows and iCurentRow are all that the
    // tests need.
    ContainerPane* open(const QString& name = QStringLiteral("cls_feat_fight.2da"), const QByteArray& text = kFeats)
    {
        return openText(name, text, kType);
    }
    // How often the grid showed row `row` again since the spy started.
    static int redisplays(const QSignalSpy& changes, int row)
    {
        int count = 0;
        for (const QList<QVariant>& change : changes) {
            // The first argument of dataChanged is the top left index of the changed area. Asking
            // for column 0 counts signals that cover the row from its start and skips one for a
            // later cell alone.
            const auto at = change.at(0).value<QModelIndex>();
            count += at.row() == row && at.column() == 0 ? 1 : 0;
        }
        return count;
    }
};

} // namespace

TEST_F(ClassClsFeatPaneTest, FormBeforeAnyRow)
{
    ClassClsFeatPane pane;
    EXPECT_EQ(pane.size(), QSize(564, 591));
    EXPECT_TRUE(PaneFormChecks::duplicateNames(pane).isEmpty());
    EXPECT_EQ(PaneFormChecks::controlsOf(pane),
              QStringList({"FeatLabelField", "StaticText26", "FeatIndexField", "StaticText2611", "StaticText26111",
                           "ListField", "GrantedOnLevelField", "StaticText261111", "StaticText2611111", "OnMenuField",
                           "StaticText6", "RowField"}));
    // RowField is among the controls above but missing here, so Tab does not stop at it.
    EXPECT_EQ(PaneFormChecks::focusOrder(pane, pane),
              QStringList({"FeatLabelField", "FeatIndexField", "ListField", "GrantedOnLevelField", "OnMenuField"}));
    EXPECT_EQ(pane.findChild<QLabel*>(QStringLiteral("StaticText26"))->text(), "Feat Label");
    EXPECT_TRUE(PaneFormChecks::saveScreenshot(pane, kType));
}

TEST_F(ClassClsFeatPaneTest, FileNamesChooseThePane)
{
    struct Case {
        const char* name;
        bool pane;
    };
    // The prefix is matched in any letter case but needs its last underscore: "Cls_Feat_.2da" has
    // nothing between it and the extension and still counts, while "cls_feat.2da" and
    // "cls_featx.2da" do not.
    for (const Case& c : {Case{"cls_feat_fight.2da", true}, Case{"CLS_FEAT_x.2da", true}, Case{"Cls_Feat_.2da", true},
                          Case{"cls_feat.2da", false}, Case{"cls_featx.2da", false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindDoc2DA::paneTypeFor(QString::fromLatin1(c.name)), c.pane ? kType : QString());
    }
    // paneTypeFor only names a pane. Opening a file under such a name also shows that the window
    // builds it.
    ASSERT_NE(open(QStringLiteral("CLS_FEAT_x.2da")), nullptr);
    EXPECT_EQ(field("FeatLabelField")->text(), "");
}

TEST_F(ClassClsFeatPaneTest, LoadsWithoutWritingAndWritesEachColumn)
{
    ASSERT_NE(open(), nullptr);
    const QList<QStringList> before = allCells();
    QSignalSpy changes(window->gridModel(), &QAbstractItemModel::dataChanged);
    window->ToggleDataShowRow(1);
    EXPECT_EQ(field("RowField")->text(), "1");
    EXPECT_EQ(field("FeatLabelField")->text(), "FEAT_ALERTNESS");
    EXPECT_EQ(field("GrantedOnLevelField")->text(), "-1");
    EXPECT_EQ(field("OnMenuField")->text(), "");
    window->ToggleDataShowRow(2);
    EXPECT_EQ(field("RowField")->text(), "");
    // Filling the label field on a load must not be taken for typing, or each change of row would
    // redisplay it.
    EXPECT_EQ(redisplays(changes, 2), 0);
    EXPECT_EQ(allCells(), before);
    EXPECT_FALSE(window->IsDocumentEdited());

    retype(QStringLiteral("ListField"), QStringLiteral("2"));
    EXPECT_EQ(cell(2, QStringLiteral("List")), "2");
    retype(QStringLiteral("OnMenuField"), QString());
    EXPECT_EQ(cell(2, QStringLiteral("OnMenu")), "****");
    retype(QStringLiteral("FeatIndexField"), QStringLiteral("11"));
    EXPECT_EQ(cell(2, QStringLiteral("FeatIndex")), "11");
    // The spy has been counting since before row 1 was shown, so neither the loads nor these three
    // edits redisplayed the row.
    EXPECT_EQ(redisplays(changes, 2), 0);
    EXPECT_TRUE(window->IsDocumentEdited());
}

TEST_F(ClassClsFeatPaneTest, EveryKeystrokeOfTheLabelRedisplaysTheRow)
{
    ASSERT_NE(open(), nullptr);
    QSignalSpy changes(window->gridModel(), &QAbstractItemModel::dataChanged);
    QTest::keyClicks(field("FeatLabelField"), QStringLiteral("FEAT_TEST"));
    EXPECT_EQ(cell(0, QStringLiteral("FeatLabel")), "FEAT_TEST");
    // Nine keys give nine redisplays, so a handler that ran twice for a key would show up as 18.
    EXPECT_EQ(redisplays(changes, 0), 9);
    const int column = window->Base2DA->getColumnId(QStringLiteral("FeatLabel"));
    // The signal alone is not enough: the grid must also get the new text when it reads the cell
    // again.
    EXPECT_EQ(window->gridModel()->index(0, column).data().toString(), QStringLiteral("FEAT_TEST"));
    // a change of letter case alone is an edit too
    window->SetDocumentEdited(false);
    // setText replaces the text in one change, so the old and new texts compared are equal but for
    // their case.
    field("FeatLabelField")->setText(QStringLiteral("feat_test"));
    EXPECT_EQ(cell(0, QStringLiteral("FeatLabel")), "feat_test");
    EXPECT_TRUE(window->IsDocumentEdited());
}

TEST_F(ClassClsFeatPaneTest, RowsPastTheTableAndPanesWithoutATable)
{
    ClassClsFeatPane lone;
    lone.LoadDataRows(0);  // no table: nothing changes, edits stay unwritten
    EXPECT_EQ(lone.iCurentRow, -1);
    EXPECT_TRUE(lone.bLoading);
    // No check follows this typing. The point is that it gets through with no table to write to.
    QTest::keyClicks(lone.findChild<QLineEdit*>(QStringLiteral("ListField")), QStringLiteral("4"));

    ContainerPane* pane = open();
    ASSERT_NE(pane, nullptr);
    const QList<QStringList> before = allCells();
    // Row 99 is past the three rows. The pane takes the number as its current row but shows empty
    // fields, and must not write or add anything to get there.
    pane->LoadDataRows(99);
    EXPECT_EQ(pane->iCurentRow, 99);
    for (const char* name : {"RowField", "FeatLabelField", "FeatIndexField", "ListField", "GrantedOnLevelField"})
        EXPECT_EQ(field(QString::fromLatin1(name))->text(), QString()) << name;
    EXPECT_EQ(allCells(), before);
    EXPECT_FALSE(window->IsDocumentEdited());
}
