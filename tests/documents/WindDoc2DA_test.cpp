/*
 * Opens 2DA tables through the document framework and checks the table window: its pane type and
 * column widths, cell edits, saving, row clipboard, padding and comparison with a reference table.
 * Base2DA holds the table and gridModel() shows it, so many checks read both to prove that they
 * stay in step. Dialog answers are queued with dialogs().answer() before the action that asks, and
 * dialogs().asked tells afterwards what was asked. The clipboard is shared by the whole process
 * and is therefore cleared before each test.
 */
#include "DocumentTestSupport.h"
#include "TestPaths.h"

#include "documents/DocumentWindowClasses.h"
#include "documents/FileTypes.h"
#include "documents/TwoDayerModel.h"
#include "documents/WindDoc2DA.h"
#include "formats/TwoDayer.h"
#include "foundation_gui/ListBoxWPaste.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace wg;

namespace {

// Seven data rows. The unnamed row number counts as column 0, which makes Label column 1, Name
// column 2 and Flag column 3. Cells holding **** are part of the data on purpose, since the tests
// distinguish that marker from an empty string.
const QByteArray kSmallTable = QByteArrayLiteral(
    "2DA V2.0\n\n"
    "   Label        Name   Flag\n"
    "0  fireball     1234   ****\n"
    "1  bolt         5      1\n"
    "2  storm        ****   0\n"
    "3  ice          7      1\n"
    "4  shock        8      0\n"
    "5  acid         9      1\n"
    "6  wind         10     0\n");

// Fixture for tests that need an open table window. It adds the window class registration, a clear
// clipboard and a model checker to the document test base.
class WindDoc2DATest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // The document window classes are registered before any test calls OpenDocument(), which
        // has to produce a WindDoc2DA for a .2da file.
        registerDocumentWindowClasses();
        QGuiApplication::clipboard()->clear();
    }
    // Opens the file as the framework would and returns its window, or null when the current
    // document is not a WindDoc2DA. Callers assert on the result before using it.
    WindDoc2DA* open(const QString& file)
    {
        DocumentController::OpenDocument(file);
        auto* window = qobject_cast<WindDoc2DA*>(DocumentController::CurrentDocument());
        if (window) {
            // The tester watches the model for the rest of the test and checks that row insertions
            // and data changes follow the Qt model rules. In Warning mode a violation is logged
            // and does not abort the run. Opening another table replaces the tester.
            tester = std::make_unique<QAbstractItemModelTester>(window->gridModel(),
                                                                QAbstractItemModelTester::FailureReportingMode::Warning);
        }
        return window;
    }
    // Reads the display text of a cell, which can differ from the stored value: during a
    // comparison it may read "6 -> 5" while the table holds "5".
    static QString cell(WindDoc2DA* window, int row, int column)
    {
        return window->gridModel()->index(row, column).data().toString();
    }
    // Makes exactly these rows the selection. The old selection is cleared first because
    // setSelected() is called per row and would otherwise add to it.
    static void select(WindDoc2DA* window, const QList<int>& rows)
    {
        window->grid()->clearSelection();
        for (int row : rows)
            window->grid()->setSelected(row, true);
    }
    std::unique_ptr<QAbstractItemModelTester> tester;
};

} // namespace

TEST(WindDoc2DAPaneType, FileNamesChooseTheirPane)
{
    // The cases cover matching without regard to letter case, a folder in front of the name, and
    // prefixes. "summon_" and "cls_feat_" count as prefixes only with the trailing underscore, so
    // "summon.2da" and "cls_feat.2da" yield an empty pane type.
    const std::pair<const char*, const char*> cases[] = {
        {"Spells.2DA", "SpellsPane"},
        {"henchspells.2da", "HenchSpellsPane"},
        {"summon_dragon.2da", "SummonPane"},
        {"SUMMON_X.2da", "SummonPane"},
        {"summon.2da", ""},
        {"summon_", "SummonPane"},
        {"cls_feat_wiz.2da", "ClassClsFeatPane"},
        {"CLS_FEAT_bard.2da", "ClassClsFeatPane"},
        {"cls_feat.2da", ""},
        {"completemodulesnwn1.2da", "ModulesPane"},
        {"CompleteModulesNWN2.2da", "ModulesPane"},
        {"iprp_costtable.2da", ""},
        {"BASEITEMS.2da", "BaseitemsPane"},
        {"anim_modes.2da", "AnimModesPane"},
        {"/some/folder/feat.2da", "FeatPane"},
        {"nwn2_deities.2da", "Nwn2DeitiesPane"},
    };
    for (const auto& [name, pane] : cases) {
        // Puts the file name into the failure message, since all cases share one EXPECT line.
        SCOPED_TRACE(name);
        EXPECT_EQ(WindDoc2DA::paneTypeFor(QString::fromLatin1(name)), QString::fromLatin1(pane));
    }
}

TEST_F(WindDoc2DATest, ShowsATableWithWidthTextsFromRecordedWidths)
{
    // This name has no pane type, so the window opens with the full grid and DataExpanded is true.
    auto* window = open(makeFile(QStringLiteral("iprp_costtable.2da"), kSmallTable));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(671, 492));
    EXPECT_TRUE(window->DataExpanded);
    EXPECT_TRUE(window->toggledContainerType.isEmpty());
    EXPECT_EQ(window->gridModel()->rowCount(), 7);
    EXPECT_EQ(window->gridModel()->columnCount(), 4);
    EXPECT_EQ(cell(window, 0, 1), QStringLiteral("fireball"));
    EXPECT_EQ(cell(window, 0, 3), QStringLiteral("****"));  // the marker shows unchanged
    EXPECT_EQ(window->gridModel()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Label"));
    // widest of text and name, 9 pixels a character plus 10
    EXPECT_EQ(window->strDataColumnWidths, QStringLiteral("28, 82, 46, 46"));
    EXPECT_EQ(window->strDataColumnHidden, QStringLiteral("55, *, 0, 0"));

    // maxColumns is compared with the column index: with 1, columns 0 and 1 keep their widths and
    // columns 2 and 3 get width 0. Display2DA() has to run again for the new limit to reach the
    // width text.
    window->maxColumns = 1;
    window->Display2DA();
    EXPECT_EQ(window->strDataColumnWidths, QStringLiteral("28, 82, 0, 0"));
    EXPECT_EQ(window->gridModel()->columnCount(), 4);  // cells past maxColumns are still there
    EXPECT_EQ(cell(window, 1, 2), QStringLiteral("5"));

    window->flipButton()->click();  // no pane type: "Flip" is inert
    EXPECT_TRUE(window->DataExpanded);
    EXPECT_TRUE(window->EnableCompareMenus());
}

// A table with a known pane type starts in list mode, where DataExpanded is false and the grid
// takes its widths from strDataColumnHidden. The test needs a real baseitems table and is skipped
// where there is none.
TEST_F(WindDoc2DATest, KnownTablesOpenInListModeAndFlip)
{
    const QString file = QStringLiteral(WG_REALDATA_DIR "/nwn2/2da/baseitems.2da");
    if (!QFileInfo::exists(file))
        GTEST_SKIP() << "no real data";
    auto* window = open(file);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->toggledContainerType, QStringLiteral("BaseitemsPane"));
    EXPECT_FALSE(window->DataExpanded);
    EXPECT_EQ(window->minimumSize(), QSize(851, 585));
    EXPECT_EQ(window->size(), QSize(851, 585));
    EXPECT_TRUE(window->strDataColumnHidden.startsWith(QStringLiteral("55, 0, *, 0")));
    EXPECT_EQ(window->gridModel()->rowCount(), window->Base2DA->getTotalRows());
    EXPECT_GT(window->gridModel()->rowCount(), 100);
    EXPECT_EQ(window->grid()->ColumnWidths(), window->strDataColumnHidden);

    // Each click inverts DataExpanded. From false, three clicks give true, false, true, and the
    // fourth returns to false.
    for (int i = 0; i < 3; ++i)
        window->flipButton()->click();
    EXPECT_TRUE(window->DataExpanded);  // three flips from list mode end in the full grid... once more:
    window->flipButton()->click();
    EXPECT_FALSE(window->DataExpanded);

    // A size chosen by the user has to survive a flip to the grid and back, even though the window
    // opened at its minimum size.
    window->resize(1000, 700);
    window->flipButton()->click();
    window->flipButton()->click();
    EXPECT_EQ(window->size(), QSize(1000, 700));
}

TEST_F(WindDoc2DATest, EditsCommitExactlyAndSaveThroughTheFramework)
{
    const QString file = makeFile(QStringLiteral("mine.2da"), kSmallTable);
    auto* window = open(file);
    ASSERT_NE(window, nullptr);
    TwoDayerModel* model = window->gridModel();

    // the same text writes nothing
    EXPECT_TRUE(model->setData(model->index(0, 1), QStringLiteral("fireball"), Qt::EditRole));
    EXPECT_FALSE(window->IsDocumentEdited());
    // a change of letter case alone is an edit
    EXPECT_TRUE(model->setData(model->index(0, 1), QStringLiteral("Fireball"), Qt::EditRole));
    EXPECT_TRUE(window->IsDocumentEdited());
    EXPECT_EQ(window->Base2DA->getValue(0, 1, false), QStringLiteral("Fireball"));
    // an emptied cell stays empty in the table
    model->setData(model->index(1, 2), QString(), Qt::EditRole);
    EXPECT_EQ(window->Base2DA->getValue(1, 2, false), QString());
    EXPECT_EQ(cell(window, 1, 2), QString());
    // Column 0 holds the row number and must not be edited; editing starts with column 1.
    EXPECT_FALSE(model->flags(model->index(1, 0)).testFlag(Qt::ItemIsEditable));
    EXPECT_TRUE(model->flags(model->index(1, 1)).testFlag(Qt::ItemIsEditable));

    window->SaveDocument();
    EXPECT_FALSE(window->IsDocumentEdited());
    // A separate TwoDayer reads the file again, so the checks see what was written to disk and not
    // the window's own table.
    TwoDayer back;
    ASSERT_TRUE(back.Read(FolderItem(file)));
    EXPECT_EQ(back.getValue(0, 1, false), QStringLiteral("Fireball"));
    EXPECT_EQ(back.getValue(1, 2, false), QStringLiteral("****"));  // the writer keeps the column
    EXPECT_EQ(back.getValue(1, 3, false), QStringLiteral("1"));
}

TEST_F(WindDoc2DATest, ClickStartsAnEditOfTheStoredValue)
{
    auto* window = open(makeFile(QStringLiteral("mine.2da"), kSmallTable));
    ASSERT_NE(window, nullptr);
    window->statusText()->setText(QStringLiteral("old"));
    // The click returns false and puts an editor widget into the cell, which indexWidget() then
    // finds. It also clears the old status text.
    EXPECT_FALSE(window->DocData_CellClick(2, 1));
    EXPECT_NE(window->grid()->indexWidget(window->gridModel()->index(2, 1)), nullptr);
    EXPECT_TRUE(window->statusText()->text().isEmpty());
}

TEST_F(WindDoc2DATest, ADamagedFileFailsToLoadAndIsNeverWritten)
{
    const QByteArray junk = QByteArrayLiteral("not a table at all\n");
    const QString file = makeFile(QStringLiteral("broken.2da"), junk);
    DocumentController::OpenDocument(file);
    // Deferred deletions normally wait for the event loop, so they are carried out here. A window
    // that failed to load is then really gone before the current document is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(qobject_cast<WindDoc2DA*>(DocumentController::CurrentDocument()), nullptr);
    EXPECT_EQ(readFile(file), junk);

    WindDoc2DA empty;  // a window without a table cannot save
    EXPECT_EQ(empty.getController(), nullptr);
}

TEST_F(WindDoc2DATest, RowClipboardCopiesCutsAndPastes)
{
    auto* window = open(makeFile(QStringLiteral("mine.2da"), kSmallTable));
    ASSERT_NE(window, nullptr);
    // The rows are selected in the order 5, 3, but the copied text lists row 3 first: lines follow
    // the table and not the order of selection.
    select(window, {5, 3});
    EXPECT_TRUE(window->DocData_CopyRows());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("row:3\tice\t7\t1\nrow:5\tacid\t9\t1"));
    EXPECT_FALSE(window->IsDocumentEdited());

    // one line into several selected rows
    QGuiApplication::clipboard()->setText(QStringLiteral("row:9\tnew\t1\t1"));
    select(window, {2, 4});
    window->DocData_PasteRows();
    EXPECT_EQ(window->Base2DA->serializeRow(2), QStringLiteral("row:2\tnew\t1\t1"));
    EXPECT_EQ(window->Base2DA->serializeRow(4), QStringLiteral("row:4\tnew\t1\t1"));
    EXPECT_EQ(cell(window, 4, 1), QStringLiteral("new"));
    EXPECT_TRUE(window->IsDocumentEdited());

    // four lines into rows 2 and 5 fill 2, 5, 6 and a new row 7
    QGuiApplication::clipboard()->setText(QStringLiteral("row:0\ta\nrow:0\tb\nrow:0\tc\nrow:0\td"));
    select(window, {2, 5});
    window->DocData_PasteRows();
    EXPECT_EQ(window->Base2DA->getTotalRows(), 8);
    EXPECT_EQ(window->gridModel()->rowCount(), 8);
    const QStringList expected = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
    const QList<int> rows = {2, 5, 6, 7};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(window->Base2DA->getValue(rows.at(i), 1, false), expected.at(i));
        // Column 0 has to hold the row's own number although each pasted line said "row:0".
        EXPECT_EQ(window->Base2DA->getValue(rows.at(i), 0, false), QString::number(rows.at(i)));
    }
    EXPECT_EQ(window->Base2DA->getValue(7, 2, false), QString());  // a short line leaves the rest
    EXPECT_EQ(window->Base2DA->getValue(3, 1, false), QStringLiteral("ice"));

    // cut leaves void rows in place
    select(window, {1});
    window->DocData_CutRows();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("row:1\tbolt\t5\t1"));
    EXPECT_EQ(window->Base2DA->getTotalRows(), 8);
    EXPECT_EQ(window->Base2DA->getValue(1, 0, false), QStringLiteral("1"));
    EXPECT_EQ(window->Base2DA->getValue(1, 1, false), QStringLiteral("****"));

    // an empty clipboard pastes nothing
    QGuiApplication::clipboard()->clear();
    window->grid()->clearSelection();
    window->DocData_PasteRows();
    EXPECT_EQ(window->Base2DA->getTotalRows(), 8);
}

TEST_F(WindDoc2DATest, RowOperationsPadVoidAndAddressByName)
{
    // Ten rows labelled l0 to l9 with the value v. No label is a plain number, so a numeric row
    // key in setValue() cannot match a label by accident.
    QByteArray ten = QByteArrayLiteral("2DA V2.0\n\n   Label Value\n");
    for (int i = 0; i < 10; ++i)
        ten += QByteArray::number(i) + " l" + QByteArray::number(i) + " v\n";
    auto* window = open(makeFile(QStringLiteral("ten.2da"), ten));
    ASSERT_NE(window, nullptr);

    // The range runs backwards, from 5 to 4, and therefore voids nothing.
    window->VoidRows(5, 4);
    EXPECT_FALSE(window->IsDocumentEdited());

    // The row is addressed by its label and the column by its name. As with edits in the grid, an
    // equal text leaves the document unedited, and the comparison respects letter case.
    window->setValue(QStringLiteral("l3"), QStringLiteral("Value"), QStringLiteral("v"));  // unchanged
    EXPECT_FALSE(window->IsDocumentEdited());
    window->setValue(QStringLiteral("l3"), QStringLiteral("Value"), QStringLiteral("V"));  // letter case counts
    EXPECT_EQ(window->Base2DA->getValue(3, 2, false), QStringLiteral("V"));
    EXPECT_TRUE(window->IsDocumentEdited());
    // Resets the flag so that the next check sees the effect of the following call alone.
    window->SetDocumentEdited(false);
    // An unknown column name is ignored, even though the row exists.
    window->setValue(QStringLiteral("2"), QStringLiteral("Missing"), QStringLiteral("x"));
    EXPECT_FALSE(window->IsDocumentEdited());
    // Both keys are numbers this time: row 2 with the surrounding blanks ignored, and column 2,
    // which is Value.
    window->setValue(QStringLiteral(" 2 "), QStringLiteral("2"), QStringLiteral("by number"));
    EXPECT_EQ(cell(window, 2, 2), QStringLiteral("by number"));

    // Row 12 lies past the ten existing rows. Rows 10 and 11 are added with the name "padding",
    // then row 12 takes the value, which makes 13 rows in all.
    window->setValue(QStringLiteral("12"), QStringLiteral("Label"), QStringLiteral("twelve"));
    ASSERT_EQ(window->Base2DA->getTotalRows(), 13);
    EXPECT_EQ(window->gridModel()->rowCount(), 13);
    EXPECT_EQ(window->Base2DA->getRowName(10), QStringLiteral("padding"));
    EXPECT_EQ(window->Base2DA->getRowName(11), QStringLiteral("padding"));
    EXPECT_EQ(window->Base2DA->getValue(12, 1, false), QStringLiteral("twelve"));
    EXPECT_EQ(cell(window, 12, 1), QStringLiteral("twelve"));

    // the pad prompt starts at the row count
    dialogs().answer(QVariant(15));
    window->_EditPadToRow_Action();
    ASSERT_FALSE(dialogs().asked.isEmpty());
    EXPECT_EQ(dialogs().asked.last().kind, QStringLiteral("number"));
    EXPECT_EQ(window->Base2DA->getTotalRows(), 16);
    EXPECT_EQ(window->gridModel()->rowCount(), 16);

    window->_EditInsertRow_Action();
    EXPECT_EQ(window->gridModel()->rowCount(), 17);
}

TEST_F(WindDoc2DATest, ComparisonMarksDifferencesAndExtracts)
{
    // The reference differs from the opened table in three ways: the letter case of fireball, the
    // value 6 instead of 5 in row 1, and the lack of both the Flag column and the rows after 1.
    const QString reference = makeFile(QStringLiteral("Data/NWN2 1.23/spells.2da"),
                                       QByteArrayLiteral("2DA V2.0\n\n   Label        Name\n"
                                                         "0  FIREBALL     1234\n"
                                                         "1  bolt         6\n"));
    auto* window = open(makeFile(QStringLiteral("work/spells.2da"), kSmallTable));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->maxColumns, 40);
    // The argument is the folder of the reference and not the file itself.
    window->CompareMenuSelect(QFileInfo(reference).absolutePath());
    ASSERT_NE(window->ComparedTo2DA, nullptr);
    TwoDayerModel* model = window->gridModel();
    // a case-only difference is not marked and shows the table's own text
    EXPECT_FALSE(model->isBold(0, 1));
    EXPECT_EQ(cell(window, 0, 1), QStringLiteral("fireball"));
    EXPECT_TRUE(model->isBold(1, 2));
    // The reference value stands on the left and the table's own value on the right. Where the
    // reference has no such cell, the left side is empty, as in " -> 1" below.
    EXPECT_EQ(cell(window, 1, 2), QStringLiteral("6 -> 5"));
    // a column the reference lacks and rows past its end are marked
    EXPECT_TRUE(model->isBold(1, 3));
    EXPECT_EQ(cell(window, 1, 3), QStringLiteral(" -> 1"));
    EXPECT_TRUE(model->isBold(4, 1));
    EXPECT_EQ(cell(window, 4, 1), QStringLiteral(" -> shock"));

    // an edit back to the reference clears the mark
    model->setData(model->index(1, 2), QStringLiteral("6"), Qt::EditRole);
    EXPECT_FALSE(model->isBold(1, 2));
    EXPECT_EQ(cell(window, 1, 2), QStringLiteral("6"));

    // An invalid QVariant stands for a cancelled dialog, and the action then returns false.
    dialogs().answer(QVariant());  // cancel the SQL save
    EXPECT_FALSE(window->_CompareExtractSQL_Action());
    EXPECT_EQ(dialogs().asked.last().kind, QStringLiteral("save"));
    const QString sql = root() + QStringLiteral("out.sql");
    dialogs().answer(QVariant(sql));
    EXPECT_TRUE(window->_CompareExtractSQL_Action());
    EXPECT_TRUE(QFileInfo::exists(sql));
    window->SaveDocument();  // Save still writes the table to its own file
    TwoDayer saved;
    ASSERT_TRUE(saved.Read(FolderItem(window->file())));
    EXPECT_EQ(saved.getValue(1, 2, false), QStringLiteral("6"));

    // The extracted differences open as a new document, which becomes the current one. The table
    // window stays open and is used again below.
    window->_CompareExtractDiff_Action();
    auto* update = DocumentController::CurrentDocument();
    ASSERT_NE(update, window);
    EXPECT_EQ(update->title(), QStringLiteral("spells.upd"));  // named spells, typed by the framework

    // Ending the comparison drops the reference, and the cells go back to plain text without
    // marks.
    window->CompareMenuUnSelect();
    EXPECT_EQ(window->ComparedTo2DA, nullptr);
    EXPECT_FALSE(model->isBold(1, 3));
    EXPECT_EQ(cell(window, 4, 1), QStringLiteral("shock"));
}

TEST_F(WindDoc2DATest, ExtractDiffWithoutAReferenceAsks)
{
    // No reference has been chosen, so the action returns false and asks for one instead of
    // creating a document.
    auto* window = open(makeFile(QStringLiteral("mine.2da"), kSmallTable));
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->_CompareExtractDiff_Action());
    ASSERT_FALSE(dialogs().asked.isEmpty());
    EXPECT_EQ(dialogs().asked.last().text, QStringLiteral("Please select a version to compare to"));
}
