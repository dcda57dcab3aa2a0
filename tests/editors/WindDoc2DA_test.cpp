/*
 * Writes small 2DA tables into a test folder, opens them through DocumentController and checks the
 * resulting WindDoc2DA window. A file is read into Base2DA, which gridModel() presents to the
 * grid; an edit goes back through the model into Base2DA and sets the edited flag, and
 * SaveDocument() writes the file. Dialogs are scripted: an answer is queued before the action that
 * asks, and the questions are read from dialogs().asked afterwards. The talk-table paths come from
 * the program-wide preferences, so tests that depend on them set them before the window opens or
 * reopens its tables.
 */
#include "documents/DocumentTestSupport.h"
#include "TestPaths.h"

#include "editors/DocumentWindowClasses.h"
#include "documents/DataFolder.h"
#include "documents/FileTypes.h"
#include "editors/TwoDayerModel.h"
#include "editors/WindDoc2DA.h"
#include "documents/frmProgress.h"
#include "formats/Dialogger.h"
#include "formats/TwoDayer.h"
#include "foundation/KestinUtilities.h"
#include "foundation_gui/ListBoxWPaste.h"
#include "platform/RuntimeException.h"
#include "platform/gui/MenuDispatch.h"
#include "platform/SpecialFolders.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "support/FileRewrite.h"
#include "support/ReadFault.h"
#include "platform/FileRead.h"
#include "support/Screenshots.h"
#include "support/ShownToolTip.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QPrinter>
#include <QTest>
#include <QFileInfo>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <optional>

using namespace wg;

namespace {

// Seven rows whose labels equal their row numbers. Column 0 is the row label, followed by Label,
// Name and Flag as columns 1 to 3; "****" marks a cell without a value, as in row 0 Flag and row 2
// Name. Tests rely on these positions and on the width of "fireball".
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

// Opens tables as documents and keeps a model tester beside the window. Tests compare cell(), the
// text the grid shows, with Base2DA->getValue(), the stored value; the two differ while a
// comparison is shown.
class WindDoc2DATest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // The window classes have to be registered before OpenDocument() can make a WindDoc2DA.
        // The clipboard is shared between tests and is emptied so that no rows from an earlier one
        // are pasted.
        registerDocumentWindowClasses();
        QGuiApplication::clipboard()->clear();
    }
    // Returns nullptr when the current document is not a 2DA window, which callers check before
    // going on.
    WindDoc2DA* open(const QString& file)
    {
        DocumentController::OpenDocument(file);
        auto* window = qobject_cast<WindDoc2DA*>(DocumentController::CurrentDocument());
        if (window) {
            // The tester follows the model's signals for the rest of the test and logs
            // inconsistencies as warnings, so they do not fail the test by themselves. A second
            // open() replaces it.
            tester = std::make_unique<QAbstractItemModelTester>(window->gridModel(),
                                                                QAbstractItemModelTester::FailureReportingMode::Warning);
        }
        return window;
    }
    static QString cell(WindDoc2DA* window, int row, int column)
    {
        return window->gridModel()->index(row, column).data().toString();
    }
    // Replaces the selection. The order of the list does not matter to the window, which works
    // through selected rows from top to bottom.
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
    // Letter case and the folder are ignored. "summon_" and "cls_feat_" are prefixes that match
    // whatever follows, even nothing, while "summon.2da" and "cls_feat.2da" lack the final
    // underscore and get no pane.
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
        SCOPED_TRACE(name);
        EXPECT_EQ(WindDoc2DA::paneTypeFor(QString::fromLatin1(name)), QString::fromLatin1(pane));
    }
}

TEST_F(WindDoc2DATest, ShowsATableWithWidthTextsFromRecordedWidths)
{
    auto* window = open(makeFile(QStringLiteral("iprp_costtable.2da"), kSmallTable));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(671, 492));
    EXPECT_TRUE(window->DataExpanded);
    EXPECT_TRUE(window->toggledContainerType.isEmpty());
    EXPECT_EQ(window->gridModel()->rowCount(), 7);
    EXPECT_EQ(window->gridModel()->columnCount(), 4);
    EXPECT_EQ(cell(window, 0, 1), QStringLiteral("fireball"));
    EXPECT_EQ(cell(window, 0, 3), QStringLiteral("****"));  // the marker shows unchanged
    // For the widths below, "fireball" has 8 characters, 8 * 9 + 10 = 82, and the four characters
    // of "1234" or "****" give 4 * 9 + 10 = 46.
    EXPECT_EQ(window->gridModel()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Label"));
    // widest of text and name, 9 pixels a character plus 10
    EXPECT_EQ(window->strDataColumnWidths, QStringLiteral("28, 82, 46, 46"));
    // The second text holds the widths for list mode, where the label column takes the remaining
    // room and the later columns have width 0.
    EXPECT_EQ(window->strDataColumnHidden, QStringLiteral("55, *, 0, 0"));

    // maxColumns does not count the row label: with 1, columns 0 and 1 keep their widths and
    // columns 2 and 3 drop to 0. Display2DA() works the widths out again.
    window->maxColumns = 1;
    window->Display2DA();
    EXPECT_EQ(window->strDataColumnWidths, QStringLiteral("28, 82, 0, 0"));
    EXPECT_EQ(window->gridModel()->columnCount(), 4);  // cells past maxColumns are still there
    EXPECT_EQ(cell(window, 1, 2), QStringLiteral("5"));

    window->flipButton()->click();  // no pane type: "Flip" is inert
    EXPECT_TRUE(window->DataExpanded);
    EXPECT_TRUE(window->EnableCompareMenus());
}

TEST_F(WindDoc2DATest, KnownTablesOpenInListModeAndFlip)
{
    const QString file = QStringLiteral(WG_REALDATA_DIR "/nwn2/2da/baseitems.2da");
    if (!QFileInfo::exists(file))
        GTEST_SKIP() << "no real data";
    auto* window = open(file);
    ASSERT_NE(window, nullptr);
    // A file name with a known pane type opens in list mode with a larger minimum size, where the
    // table without a pane type above opened expanded at 671 by 492.
    EXPECT_EQ(window->toggledContainerType, QStringLiteral("BaseitemsPane"));
    EXPECT_FALSE(window->DataExpanded);
    EXPECT_EQ(window->minimumSize(), QSize(851, 585));
    EXPECT_EQ(window->size(), QSize(851, 585));
    EXPECT_TRUE(window->strDataColumnHidden.startsWith(QStringLiteral("55, 0, *, 0")));
    EXPECT_EQ(window->gridModel()->rowCount(), window->Base2DA->getTotalRows());
    EXPECT_GT(window->gridModel()->rowCount(), 100);
    // In list mode the grid must really use the hidden-column widths and not just store them.
    EXPECT_EQ(window->grid()->ColumnWidths(), window->strDataColumnHidden);

    for (int i = 0; i < 3; ++i)
        window->flipButton()->click();
    EXPECT_TRUE(window->DataExpanded);  // three flips from list mode end in the full grid... once more:
    window->flipButton()->click();
    EXPECT_FALSE(window->DataExpanded);

    // A size chosen after opening has to survive a flip there and back; falling back to the
    // minimum of 851 by 585 would lose it.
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
    // setData() returns true even when nothing changed, so the edited flag is what shows that the
    // equal text was not written.
    EXPECT_FALSE(window->IsDocumentEdited());
    // a change of letter case alone is an edit
    EXPECT_TRUE(model->setData(model->index(0, 1), QStringLiteral("Fireball"), Qt::EditRole));
    EXPECT_TRUE(window->IsDocumentEdited());
    EXPECT_EQ(window->Base2DA->getValue(0, 1, false), QStringLiteral("Fireball"));
    // an emptied cell stays empty in the table
    model->setData(model->index(1, 2), QString(), Qt::EditRole);
    EXPECT_EQ(window->Base2DA->getValue(1, 2, false), QString());
    EXPECT_EQ(cell(window, 1, 2), QString());
    // Column 0 holds the row label, which is not open to editing in the grid; the other cells of
    // the row are.
    EXPECT_FALSE(model->flags(model->index(1, 0)).testFlag(Qt::ItemIsEditable));
    EXPECT_TRUE(model->flags(model->index(1, 1)).testFlag(Qt::ItemIsEditable));

    window->SaveDocument();
    EXPECT_FALSE(window->IsDocumentEdited());
    // A separate TwoDayer reads the file back, so the checks see what was written and not what the
    // window still holds in memory.
    TwoDayer back;
    ASSERT_TRUE(back.Read(FolderItem(file)));
    EXPECT_EQ(back.getValue(0, 1, false), QStringLiteral("Fireball"));
    // Columns are separated by blanks, so an empty cell written as nothing would let the Flag
    // value "1" slide into Name. The marker "****" holds the place.
    EXPECT_EQ(back.getValue(1, 2, false), QStringLiteral("****"));  // the writer keeps the column
    EXPECT_EQ(back.getValue(1, 3, false), QStringLiteral("1"));
}

TEST_F(WindDoc2DATest, ClickStartsAnEditOfTheStoredValue)
{
    auto* window = open(makeFile(QStringLiteral("mine.2da"), kSmallTable));
    ASSERT_NE(window, nullptr);
    window->statusText()->setText(QStringLiteral("old"));
    // The click puts an editor into the cell, found as the grid's index widget. "storm" is no
    // talk-table reference, so the old status text is cleared.
    EXPECT_FALSE(window->DocData_CellClick(2, 1));
    EXPECT_NE(window->grid()->indexWidget(window->gridModel()->index(2, 1)), nullptr);
    EXPECT_TRUE(window->statusText()->text().isEmpty());
}

TEST_F(WindDoc2DATest, ADamagedFileFailsToLoadAndIsNeverWritten)
{
    const QByteArray junk = QByteArrayLiteral("not a table at all\n");
    const QString file = makeFile(QStringLiteral("broken.2da"), junk);
    DocumentController::OpenDocument(file);
    // Objects given to deleteLater() go only when their events are processed. No event loop runs
    // here, so the events are sent by hand before the current document is looked up.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(qobject_cast<WindDoc2DA*>(DocumentController::CurrentDocument()), nullptr);
    // A failed load must leave the file's bytes as they were.
    EXPECT_EQ(readFile(file), junk);
    ASSERT_EQ(dialogs().asked.size(), 1);
    EXPECT_EQ(dialogs().asked.first().text, QStringLiteral("2DA file %1 cannot be read: it is not a 2DA table").arg(file));

    WindDoc2DA empty;  // a window without a table cannot save
    EXPECT_EQ(empty.getController(), nullptr);
}

// A table that fails to open: the "Loading 2da Data" window has closed by the
// time the failure is shown (it must not stand over the message until the
// user answers it), and the failure names the file with the warning icon.
TEST_F(WindDoc2DATest, AnOpenFailureIsShownAfterTheProgressWindowHasClosed)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // QByteArrayLiteral takes its length from the literal, so the zero bytes of the second case
    // reach the file and do not end the text early.
    const Case cases[] = {
        {"text that holds no table", QByteArrayLiteral("not a table at all\n")},
        {"a binary table cut short", QByteArrayLiteral("2DA V2.b\nLabel\t\0\x05\0\0\0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the questions and the hook of the previous case, so the checks below see just
        // this one.
        dialogs().reset();
        // The pointer difference is the index of the case, which gives the files the names
        // broken0.2da and broken1.2da.
        const QString file = makeFile(QStringLiteral("broken%1.2da").arg(&c - cases), c.bytes);
        QStringList progressShown;
        // Runs at the moment a question is asked and looks for a visible progress window then. A
        // check after OpenDocument() would come too late, because the window would be gone either
        // way.
        dialogs().whenAsked = [&](const ScriptedDialogService::Question& question) {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (qobject_cast<frmProgress*>(top) && top->isVisible())
                    progressShown << question.text;
            }
        };
        DocumentController::OpenDocument(file);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(qobject_cast<WindDoc2DA*>(DocumentController::CurrentDocument()), nullptr);
        EXPECT_EQ(readFile(file), c.bytes);
        ASSERT_FALSE(dialogs().asked.isEmpty());
        for (const ScriptedDialogService::Question& asked : std::as_const(dialogs().asked)) {
            EXPECT_EQ(asked.icon, DialogIcon::Caution) << asked.text.toStdString();
            EXPECT_TRUE(asked.text.contains(file)) << asked.text.toStdString();
        }
        EXPECT_TRUE(progressShown.isEmpty()) << progressShown.join(u'|').toStdString();
    }
}

TEST_F(WindDoc2DATest, SavingOverAReadOnlyTableShowsWhyAndKeepsTheEdits)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes over a read-only file";
    const QString file = makeFile(QStringLiteral("locked.2da"), kSmallTable);
    auto* window = open(file);
    ASSERT_NE(window, nullptr);
    // The permission is taken away after the file has been opened, so loading succeeds and the
    // save is what fails.
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    TwoDayerModel* model = window->gridModel();
    ASSERT_TRUE(model->setData(model->index(0, 1), QStringLiteral("Fireball"), Qt::EditRole));
    window->SaveDocument();
    ASSERT_EQ(dialogs().asked.size(), 1);
    EXPECT_EQ(dialogs().asked.first().kind, QStringLiteral("message"));
    // The message names the file twice; one arg() call fills both %1 places.
    EXPECT_EQ(dialogs().asked.first().text,
              QStringLiteral("2DA file %1 cannot be written: The file %1 is write-protected.").arg(file));
    // The edit exists only in memory after the failed save, so both the document's flag and the
    // window's modified mark have to stay set.
    EXPECT_TRUE(window->IsDocumentEdited());
    EXPECT_TRUE(window->isWindowModified());  // the title keeps its "*"
    EXPECT_EQ(readFile(file), kSmallTable);
}

TEST_F(WindDoc2DATest, RowClipboardCopiesCutsAndPastes)
{
    auto* window = open(makeFile(QStringLiteral("mine.2da"), kSmallTable));
    ASSERT_NE(window, nullptr);
    // Selected as 5, then 3, but copied in table order. Each row becomes one line of tab-separated
    // cells starting with "row:" and its number, without a line break at the end.
    select(window, {5, 3});
    EXPECT_TRUE(window->DocData_CopyRows());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("row:3\tice\t7\t1\nrow:5\tacid\t9\t1"));
    EXPECT_FALSE(window->IsDocumentEdited());

    // one line into several selected rows
    QGuiApplication::clipboard()->setText(QStringLiteral("row:9\tnew\t1\t1"));
    // A single line goes into each selected row. The "row:9" it came with is dropped: the rows
    // keep their own numbers 2 and 4.
    select(window, {2, 4});
    window->DocData_PasteRows();
    EXPECT_EQ(window->Base2DA->serializeRow(2), QStringLiteral("row:2\tnew\t1\t1"));
    EXPECT_EQ(window->Base2DA->serializeRow(4), QStringLiteral("row:4\tnew\t1\t1"));
    EXPECT_EQ(cell(window, 4, 1), QStringLiteral("new"));
    EXPECT_TRUE(window->IsDocumentEdited());

    // four lines into rows 2 and 5 fill 2, 5, 6 and a new row 7
    QGuiApplication::clipboard()->setText(QStringLiteral("row:0\ta\nrow:0\tb\nrow:0\tc\nrow:0\td"));
    // The first two lines take the selected rows 2 and 5, and the other two go on below the last
    // selected one. Row 6 exists and row 7 is appended, which makes 8 rows; the unselected rows 3
    // and 4 are not touched.
    select(window, {2, 5});
    window->DocData_PasteRows();
    EXPECT_EQ(window->Base2DA->getTotalRows(), 8);
    EXPECT_EQ(window->gridModel()->rowCount(), 8);
    const QStringList expected = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
    const QList<int> rows = {2, 5, 6, 7};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(window->Base2DA->getValue(rows.at(i), 1, false), expected.at(i));
        // The pasted lines all say "row:0", but column 0 must hold the number of the row each line
        // landed in.
        EXPECT_EQ(window->Base2DA->getValue(rows.at(i), 0, false), QString::number(rows.at(i)));
    }
    EXPECT_EQ(window->Base2DA->getValue(7, 2, false), QString());  // a short line leaves the rest
    EXPECT_EQ(window->Base2DA->getValue(3, 1, false), QStringLiteral("ice"));

    // cut leaves void rows in place
    select(window, {1});
    // The row is voided and not removed, so the rows below keep their numbers, on which references
    // by row number depend. It keeps its own label and the other cells become "****".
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
    QByteArray ten = QByteArrayLiteral("2DA V2.0\n\n   Label Value\n");
    // Row n gets the label "l" and its number, so rows can be addressed by label as well as by
    // number below.
    for (int i = 0; i < 10; ++i)
        ten += QByteArray::number(i) + " l" + QByteArray::number(i) + " v\n";
    auto* window = open(makeFile(QStringLiteral("ten.2da"), ten));
    ASSERT_NE(window, nullptr);

    // The second argument is the last row, not a count: 4 lies before 5, so the range is empty and
    // nothing is marked as edited.
    window->VoidRows(5, 4);
    EXPECT_FALSE(window->IsDocumentEdited());

    window->setValue(QStringLiteral("l3"), QStringLiteral("Value"), QStringLiteral("v"));  // unchanged
    EXPECT_FALSE(window->IsDocumentEdited());
    window->setValue(QStringLiteral("l3"), QStringLiteral("Value"), QStringLiteral("V"));  // letter case counts
    EXPECT_EQ(window->Base2DA->getValue(3, 2, false), QStringLiteral("V"));
    EXPECT_TRUE(window->IsDocumentEdited());
    window->SetDocumentEdited(false);
    // An unknown column name is ignored. The flag was cleared just before, so a write would show.
    window->setValue(QStringLiteral("2"), QStringLiteral("Missing"), QStringLiteral("x"));
    EXPECT_FALSE(window->IsDocumentEdited());
    // A row and a column may also be given as numbers, and blanks around the row number are
    // ignored.
    window->setValue(QStringLiteral(" 2 "), QStringLiteral("2"), QStringLiteral("by number"));
    EXPECT_EQ(cell(window, 2, 2), QStringLiteral("by number"));

    // No label is "12", so it is taken as a row number. The table has rows 0 to 9: rows 10 and 11
    // are added as "padding" and row 12 gets the value, which makes 13 rows.
    window->setValue(QStringLiteral("12"), QStringLiteral("Label"), QStringLiteral("twelve"));
    ASSERT_EQ(window->Base2DA->getTotalRows(), 13);
    EXPECT_EQ(window->gridModel()->rowCount(), 13);
    EXPECT_EQ(window->Base2DA->getRowName(10), QStringLiteral("padding"));
    EXPECT_EQ(window->Base2DA->getRowName(11), QStringLiteral("padding"));
    EXPECT_EQ(window->Base2DA->getValue(12, 1, false), QStringLiteral("twelve"));
    EXPECT_EQ(cell(window, 12, 1), QStringLiteral("twelve"));

    // the pad prompt starts at the row count
    dialogs().answer(QVariant(15));
    // The answer is the number of the last row wanted, so 15 gives the rows 0 to 15, which is 16
    // rows.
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
    // The reference differs on purpose: FIREBALL in case alone, row 1 Name in value (6 against 5),
    // no Flag column and only two rows.
    const QString reference = makeFile(QStringLiteral("Data/NWN2 1.23/spells.2da"),
                                       QByteArrayLiteral("2DA V2.0\n\n   Label        Name\n"
                                                         "0  FIREBALL     1234\n"
                                                         "1  bolt         6\n"));
    auto* window = open(makeFile(QStringLiteral("work/spells.2da"), kSmallTable));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->maxColumns, 40);
    // The menu passes a folder; the window looks there for a table with its own file name.
    window->CompareMenuSelect(QFileInfo(reference).absolutePath());
    ASSERT_NE(window->ComparedTo2DA, nullptr);
    TwoDayerModel* model = window->gridModel();
    // a case-only difference is not marked and shows the table's own text
    EXPECT_FALSE(model->isBold(0, 1));
    EXPECT_EQ(cell(window, 0, 1), QStringLiteral("fireball"));
    EXPECT_TRUE(model->isBold(1, 2));
    // The reference value stands left of the arrow and the window's own value right of it. Where
    // the reference has no such cell, the left side is empty.
    EXPECT_EQ(cell(window, 1, 2), QStringLiteral("6 -> 5"));
    // a column the reference lacks and rows past its end are marked
    EXPECT_TRUE(model->isBold(1, 3));
    EXPECT_EQ(cell(window, 1, 3), QStringLiteral(" -> 1"));
    EXPECT_TRUE(model->isBold(4, 1));
    EXPECT_EQ(cell(window, 4, 1), QStringLiteral(" -> shock"));

    // an edit back to the reference clears the mark
    model->setData(model->index(1, 2), QStringLiteral("6"), Qt::EditRole);
    // Marks are worked out from the current values: with 6 on both sides the cell is no longer
    // bold and shows the plain value.
    EXPECT_FALSE(model->isBold(1, 2));
    EXPECT_EQ(cell(window, 1, 2), QStringLiteral("6"));

    dialogs().answer(QVariant());  // cancel the SQL save
    // An invalid QVariant stands for a cancelled dialog, and the command reports it by returning
    // false.
    EXPECT_FALSE(window->_CompareExtractSQL_Action());
    EXPECT_EQ(dialogs().asked.last().kind, QStringLiteral("save"));
    const QString sql = root() + QStringLiteral("out.sql");
    dialogs().answer(QVariant(sql));
    EXPECT_TRUE(window->_CompareExtractSQL_Action());
    EXPECT_TRUE(QFileInfo::exists(sql));
    // The extract goes to out.sql, but the window must keep its own file name, or this save would
    // overwrite the SQL file.
    window->SaveDocument();  // Save still writes the table to its own file
    TwoDayer saved;
    ASSERT_TRUE(saved.Read(FolderItem(window->file())));
    EXPECT_EQ(saved.getValue(1, 2, false), QStringLiteral("6"));

    window->_CompareExtractDiff_Action();
    // The extracted differences open as a new document that becomes the current one, so from here
    // on the table has to be reached through window.
    auto* update = DocumentController::CurrentDocument();
    ASSERT_NE(update, window);
    EXPECT_EQ(update->title(), QStringLiteral("spells.upd"));  // named spells, typed by the framework

    // Dropping the reference also clears the marks and returns the cells to their own text.
    window->CompareMenuUnSelect();
    EXPECT_EQ(window->ComparedTo2DA, nullptr);
    EXPECT_FALSE(model->isBold(1, 3));
    EXPECT_EQ(cell(window, 4, 1), QStringLiteral("shock"));
}

TEST_F(WindDoc2DATest, CompareFindsTheTableByItsNameAsWrittenAndSaysWhenAFolderLacksIt)
{
    const QByteArray reference = QByteArrayLiteral("2DA V2.0\n\n   Label        Name\n0  FIREBALL     1234\n");
    makeFile(QStringLiteral("Data/v1/Spells.2da"), reference);
    // the exact name wins over one differing only in case
    makeFile(QStringLiteral("Data/v2/Spells.2da"), reference);
    // This table lacks FIREBALL, so picking it in place of Spells.2da would fail the value check
    // below.
    makeFile(QStringLiteral("Data/v2/spells.2da"), QByteArrayLiteral("2DA V2.0\n\n   Label\n0  other\n"));
    QDir().mkpath(root() + QStringLiteral("Data/v3"));
    auto* window = open(makeFile(QStringLiteral("work/Spells.2da"), kSmallTable));
    ASSERT_NE(window, nullptr);
    window->show();

    struct Case {
        const char* folder;
        bool found;
    };
    const Case cases[] = {{"Data/v1", true}, {"Data/v2", true}, {"Data/v3", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        // Drops the reference of the previous case, so that a stale one cannot pass the check for
        // this folder.
        window->CompareMenuUnSelect();
        const QString folder = root() + QString::fromUtf8(c.folder);
        VersionMenuItem item(folder);
        // The state is brought up to date first, then read through Enabled().
        item.EnableMenu(nullptr);
        EXPECT_EQ(item.Enabled(), c.found);  // the menu's check and the compare agree
        // The questions add up over the cases, so the count before the action is kept and
        // compared.
        const qsizetype asked = dialogs().asked.size();
        window->CompareMenuSelect(folder);
        if (c.found) {
            ASSERT_NE(window->ComparedTo2DA, nullptr);
            EXPECT_EQ(window->ComparedTo2DA->getValue(0, 1, false), QStringLiteral("FIREBALL"));
            EXPECT_EQ(window->getParentFolderName(), QFileInfo(folder).fileName());
            EXPECT_EQ(dialogs().asked.size(), asked);
            // Row 1 lies past the end of the one-row reference, so it is marked as different.
            EXPECT_TRUE(window->gridModel()->isBold(1, 2));
        } else {
            // The folder v3 is empty. The message has to name both the table and the folder, so
            // the user knows which version lacks what.
            ASSERT_EQ(dialogs().asked.size(), asked + 1);
            EXPECT_EQ(dialogs().asked.last().kind, QStringLiteral("message"));
            EXPECT_TRUE(dialogs().asked.last().text.contains(QStringLiteral("Spells.2da")));
            EXPECT_TRUE(dialogs().asked.last().text.contains(QStringLiteral("v3")));
        }
    }
}

// A reference version whose table cannot be read is told with its reason, as
// a document that cannot be opened is, when the user chooses it from the
// Compare menu; the comparison shown before, its marks and the menu's check
// stay.
TEST_F(WindDoc2DATest, AReferenceThatCannotBeReadIsToldAndTheComparisonStays)
{
    // Row 1 has Name 6 where the window's table has 5. This bold cell is used below to see that
    // the first comparison is still shown.
    const QByteArray reference = QByteArrayLiteral("2DA V2.0\n\n   Label        Name\n0  FIREBALL     1234\n1  bolt  6\n");
    makeFile(QStringLiteral("Data/good/spells.2da"), reference);
    auto* window = open(makeFile(QStringLiteral("work/spells.2da"), kSmallTable));
    ASSERT_NE(window, nullptr);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    const QString good = root() + QStringLiteral("Data/good");
    window->CompareMenuSelect(good);
    ASSERT_NE(window->ComparedTo2DA, nullptr);
    ASSERT_TRUE(window->gridModel()->isBold(1, 2));
    // The plain pointer is kept just for comparing addresses: loading an equal reference anew
    // would also count as a replaced comparison.
    TwoDayer* shownReference = window->ComparedTo2DA.get();

    // The system's own wording is used, so the expected message fits whatever language strerror()
    // answers in.
    const QString eio = QString::fromLocal8Bit(std::strerror(EIO));
    struct Case {
        const char* name;
        QByteArray bytes;
        qint64 faultAt;  ///< -1: no fault
        test::ReadFault::Kind fault;
        QString told;  ///< %1: the reference file's path, %2: its name
    };
    // The added 9000 blanks make the files longer than 4096 bytes, so a fault at 4096 strikes
    // after a first part has been read. A read that ends early must be told too, although the 20
    // bytes before it arrived without an error.
    const Case cases[] = {
        {"not a table", QByteArrayLiteral("just some words\n"), -1, test::ReadFault::Error,
         QStringLiteral("2DA file %1 cannot be read: it is not a 2DA table")},
        {"empty", QByteArray(), -1, test::ReadFault::Error, QStringLiteral("2DA file %1 cannot be read: it is not a 2DA table")},
        {"read fails at once", reference, 0, test::ReadFault::Error,
         QStringLiteral("The file \"%2\" could not be read: ") + eio + u'.'},
        {"read fails part-way", reference + QByteArray(9000, ' '), 4096, test::ReadFault::Error,
         QStringLiteral("The file \"%2\" could not be read: ") + eio + u'.'},
        {"ends before its size", reference + QByteArray(9000, ' '), 20, test::ReadFault::Short,
         QStringLiteral("The file \"%2\" could not be read: ") + FileRead::shortReadReason() + u'.'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = root() + QStringLiteral("Data/") + QString::fromLatin1(c.name);
        const QString file = makeFile(QStringLiteral("Data/%1/spells.2da").arg(QString::fromLatin1(c.name)), c.bytes);
        // Set up after the file has been written, so that writing is not disturbed, and lifted at
        // the end of the loop body before the next case.
        std::optional<test::ReadFault> fault;
        if (c.faultAt >= 0)
            fault.emplace(file, c.faultAt, c.fault);
        // Chosen from the Compare menu, as the user does.
        VersionMenuItem item(folder);
        item.EnableMenu(nullptr);
        // The item is enabled because the file exists. That it cannot be read comes out only when
        // the item is chosen.
        ASSERT_TRUE(item.Enabled());
        EXPECT_FALSE(item.Checked());
        dialogs().asked.clear();
        item.Action(nullptr);
        ASSERT_EQ(dialogs().asked.size(), 1);
        EXPECT_EQ(dialogs().asked.first().kind, QStringLiteral("message"));
        EXPECT_EQ(dialogs().asked.first().icon, DialogIcon::Caution);
        // replace() and not arg(): arg() fills the lowest-numbered place present, so in a message
        // with just %2 the path would land where the file name belongs. The copy keeps the case's
        // text unchanged.
        EXPECT_EQ(dialogs().asked.first().text,
                  QString(c.told).replace(QStringLiteral("%1"), QFileInfo(file).absoluteFilePath())
                      .replace(QStringLiteral("%2"), QStringLiteral("spells.2da")));
        // The comparison shown stays: the same reference, its marks, its check.
        EXPECT_EQ(window->ComparedTo2DA.get(), shownReference);
        EXPECT_EQ(window->getParentFolderName(), QStringLiteral("good"));
        EXPECT_TRUE(window->gridModel()->isBold(1, 2));
        // The item's state is worked out again after the failed choice; the check must not have
        // moved to the unreadable version.
        item.EnableMenu(nullptr);
        EXPECT_FALSE(item.Checked());
    }
}

TEST_F(WindDoc2DATest, ExtractDiffWithoutAReferenceAsks)
{
    auto* window = open(makeFile(QStringLiteral("mine.2da"), kSmallTable));
    ASSERT_NE(window, nullptr);
    // The command returns false and asks for a version, as it has nothing to compare against.
    EXPECT_FALSE(window->_CompareExtractDiff_Action());
    ASSERT_FALSE(dialogs().asked.isEmpty());
    EXPECT_EQ(dialogs().asked.last().text, QStringLiteral("Please select a version to compare to"));
}

// --- talk-table references -----------------------------------------------------------------

namespace {

const QString kCustomTlk = QStringLiteral(WG_REALDATA_DIR "/tlk/nwn2_custom_kaedrin.tlk");

// The kaedrin table as game and custom talk table: entry 14001 is "Hospitaler",
// 14002 "Hospitalers".
void useTalkTables(bool dialog, bool custom)
{
    // An empty path names no table. A window opened earlier goes on with the tables it has, so
    // this is called before open() or followed by OpenTLK() or OpenCustomTLK().
    App::kestinPreferences().KestinSetPathDialogTLK(
        dialog ? KestinUtilities::ConvertRealPathToStoredPath(kCustomTlk) : QString());
    App::kestinPreferences().KestinSetPathCustomTLK(
        custom ? KestinUtilities::ConvertRealPathToStoredPath(kCustomTlk) : QString());
}

// References above 16777216 point into the custom table: 16791218 - 16777216 = 14002. "012" and
// "12a" look like numbers but must not count, and the label "../x" is there to test the file names
// made from labels.
const QByteArray kReferenceTable = QByteArrayLiteral(
    "2DA V2.0\n\n"
    "   Label     Name      SpellDesc  AltMessage\n"
    "0  Fireball  14001     16791218   ****\n"
    "1  Bolt      012       12a        14001\n"
    "2  ../x      14001     ****       ****\n"
    "3  Empty     14002     ****       ****\n");

} // namespace

TEST(WindDoc2DATalkTable, ConvertOffsetMovesBetweenPlainAndCustomForms)
{
    struct Case {
        qint32 reference;
        const char* kind;
        qint32 result;
    };
    // The offset is 16777216. Towards "Custom" it is added unless the number already lies above
    // it: 5 becomes 16777221, but 16777217 stays. Towards plain it is taken off only from numbers
    // above it, so 16777216 itself stays and 33554432 becomes 16777216. The kind is compared
    // without regard to case.
    const Case cases[] = {
        {0, "Custom", 16777216},        {5, "Custom", 16777221},  {16777216, "Custom", 33554432},
        {16777217, "Custom", 16777217}, {-1, "Custom", 16777215}, {16777221, "", 5},
        {16777216, "", 16777216},       {33554432, "", 16777216}, {5, "custom", 16777221},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindDoc2DA::ConvertOffset(c.reference, QString::fromLatin1(c.kind)), c.result)
            << c.reference << " " << c.kind;
}

TEST_F(WindDoc2DATest, ClickedNumbersShowTheirTalkTableText)
{
    if (!QFileInfo::exists(kCustomTlk))
        GTEST_SKIP() << "no real data";
    useTalkTables(true, true);
    auto* window = open(makeFile(QStringLiteral("refs.2da"), kReferenceTable));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->intMaxTLKValue, 16824);
    EXPECT_EQ(window->intMaxCustomTLKValue, 16824);

    // The cell's text is written into the given column of row 0; status is the text the click
    // should show, empty when the cell is no reference.
    struct Case {
        const char* cell;
        qint32 column;
        const char* status;
    };
    // Only a plainly written positive number counts. A leading zero, a blank, a decimal part or
    // letters behind it make it ordinary text, and the row label column is not looked up even when
    // it holds a valid number.
    const Case cases[] = {
        {"14001", 2, "Hospitaler"},     {"16791218", 2, "Hospitalers"}, {"0", 2, ""},        {"-3", 2, ""},
        {"014001", 2, ""},              {"14001.0", 2, ""},             {"14001abc", 2, ""}, {" 14001", 2, ""},
        {"14001", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        window->Base2DA->setValue(0, c.column, QString::fromLatin1(c.cell), false);
        // setValue() on Base2DA goes past the model, so the row is reloaded to bring the grid up
        // to date before the click.
        window->reloadRow(0);
        // A leftover text makes the empty results meaningful: they can only come from the click
        // clearing it.
        window->statusText()->setText(QStringLiteral("old"));
        window->DocData_CellClick(0, c.column);
        EXPECT_EQ(window->statusText()->text(), QString::fromLatin1(c.status));
    }
    EXPECT_EQ(window->viewOffset(0), QString());
    EXPECT_EQ(window->viewOffset(-5), QString());
    // without a custom table object a custom reference reads the game's table
    window->DialogCustomObject.reset();
    // 16791217 - 16777216 = 14001, and that entry is read from the game's table. Both paths name
    // the same file here, hence the same text.
    EXPECT_EQ(window->viewOffset(16791217), QStringLiteral("Hospitaler"));
}

// A talk table of the test's own, written by the program's own writer: entry
// 1 of three lines, entry 2 of one, entry 4 of three with the second game's tags.
QString writeTalkTable(const QString& path)
{
    // initTLKFile() prepares the empty table before entries are added, and WriteTLKFile() comes
    // after the last one. Number 3 is left out so that tests have an absent entry.
    Dialogger table;
    table.initTLKFile();
    table.saveStringValueToDictionary(1, QStringLiteral("Fireball\rLevel 3 evocation\rA burst of flame"), false);
    table.saveStringValueToDictionary(2, QStringLiteral("Lightning Bolt"), false);
    table.saveStringValueToDictionary(4, QStringLiteral("<i>Whispered:</i> the door\ris <b>open</b>\r& so it stays"), false);
    // EXPECT and not ASSERT: an ASSERT leaves the function with a plain return, which a function
    // with a result cannot have.
    EXPECT_TRUE(table.WriteTLKFile(FolderItem(path)));
    return path;
}

// Clicked where the grid draws the cell, then edited: the text beside "Flip"
// shows the entry's lines as lines, whole lines only within its box, and then
// the entry of the cell's new value.
TEST_F(WindDoc2DATest, TalkTextShowsLinesWithinItsBoxAndFollowsTheCell)
{
    App::kestinPreferences().KestinSetPathDialogTLK(
        KestinUtilities::ConvertRealPathToStoredPath(writeTalkTable(root() + QStringLiteral("dialog.tlk"))));
    App::kestinPreferences().KestinSetPathCustomTLK(QString());
    auto* window = open(makeFile(QStringLiteral("refs.2da"), QByteArrayLiteral("2DA V2.0\n\n   Label  Name\n0  fire   1\n1  bolt   3\n")));
    ASSERT_NE(window, nullptr);
    // The window must be shown and laid out first, since the cell rectangles and the text box
    // measured below depend on it.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QLabel* status = window->statusText();
    const QRect box = status->contentsRect();
    // visualRect() gives viewport coordinates, so the click goes to the viewport and not to the
    // grid itself. The ASSERT inside leaves just the lambda, not the test.
    const auto click = [&](int row, int column) {
        const QRect cell = window->grid()->visualRect(window->gridModel()->index(row, column));
        ASSERT_TRUE(cell.isValid());
        QTest::mouseClick(window->grid()->viewport(), Qt::LeftButton, {}, cell.center());
    };
    click(0, 2);
    const QStringList lines = status->text().split(u'\n');
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QStringLiteral("Fireball"));
    // Whole lines only: as many as the box is high, the last ending in an ellipsis when more follow.
    EXPECT_LE(lines.size() * status->fontMetrics().lineSpacing(), box.height());
    // The division drops a partly visible line: a box 40 high with a spacing of 17 shows 2 lines.
    // At least one is shown in a lower box. The equality also needs a box of at most three lines,
    // as the entry has no more.
    EXPECT_EQ(lines.size(), qMax(1, box.height() / status->fontMetrics().lineSpacing()));
    if (lines.size() < 3)
        EXPECT_TRUE(lines.last().endsWith(QChar(0x2026))) << lines.last().toStdString();
    for (const QString& line : lines)
        EXPECT_LE(status->fontMetrics().horizontalAdvance(line), box.width()) << line.toStdString();
    // The tip holds the whole entry, with the carriage returns of the talk table turned into line
    // breaks.
    EXPECT_EQ(status->toolTip(), QStringLiteral("Fireball\nLevel 3 evocation\nA burst of flame"));
    EXPECT_GE(status->geometry().top(), window->grid()->geometry().bottom());
    EXPECT_LE(status->geometry().bottom(), status->parentWidget()->height());

    // The value edited in the grid, as typing into the cell does.
    ASSERT_TRUE(window->gridModel()->setData(window->gridModel()->index(0, 2), QStringLiteral("2"), Qt::EditRole));
    EXPECT_EQ(window->Base2DA->getValue(0, 2, false), QStringLiteral("2"));
    // The edit alone changes the text, without another click, because the window remembers which
    // cell was clicked. One short line needs no tip.
    EXPECT_EQ(status->text(), QStringLiteral("Lightning Bolt"));
    EXPECT_EQ(status->toolTip(), QString());
    // A value that names no entry shows nothing; another cell's edit leaves the text alone.
    ASSERT_TRUE(window->gridModel()->setData(window->gridModel()->index(0, 2), QStringLiteral("x"), Qt::EditRole));
    EXPECT_EQ(status->text(), QString());
    // From here the strip follows row 1, which is why a later edit in row 0 leaves it unchanged.
    click(1, 2);
    EXPECT_EQ(status->text(), QString());  // entry 3 is absent
    ASSERT_TRUE(window->gridModel()->setData(window->gridModel()->index(1, 2), QStringLiteral("2"), Qt::EditRole));
    EXPECT_EQ(status->text(), QStringLiteral("Lightning Bolt"));
    ASSERT_TRUE(window->gridModel()->setData(window->gridModel()->index(0, 2), QStringLiteral("1"), Qt::EditRole));
    EXPECT_EQ(status->text(), QStringLiteral("Lightning Bolt"));
    // A text holding tags shows them as written, in the strip and in its tip.
    ASSERT_TRUE(window->gridModel()->setData(window->gridModel()->index(1, 2), QStringLiteral("4"), Qt::EditRole));
    const QString tagged = QStringLiteral("<i>Whispered:</i> the door\nis <b>open</b>\n& so it stays");
    EXPECT_EQ(status->textFormat(), Qt::PlainText);
    // The first line may be cut and end in an ellipsis, so its last character is dropped before
    // comparing it with the start of the entry.
    EXPECT_TRUE(tagged.startsWith(status->text().split(u'\n').constFirst().chopped(1))) << status->text().toStdString();
    // A tip is there only when the strip had to cut the text. Qt reads tags in a tip as
    // formatting, so the text is compared as the user sees it and not as the string that was set.
    if (!status->toolTip().isEmpty())
        EXPECT_EQ(test::shownAsToolTip(status->toolTip()), tagged);
    else
        EXPECT_EQ(status->text(), tagged);
    window->SetDocumentEdited(false);
}

TEST_F(WindDoc2DATest, NoTalkTableMeansNoTexts)
{
    useTalkTables(false, false);
    auto* window = open(makeFile(QStringLiteral("refs.2da"), kReferenceTable));
    ASSERT_NE(window, nullptr);
    // Both talk objects exist even when no table is named; a maximum of 0 is what tells that
    // nothing is loaded.
    EXPECT_NE(window->DialogObject, nullptr);
    EXPECT_NE(window->DialogCustomObject, nullptr);
    EXPECT_EQ(window->intMaxTLKValue, 0);
    EXPECT_EQ(window->viewOffset(14001), QString());
    window->DocData_CellClick(0, 2);
    EXPECT_EQ(window->statusText()->text(), QString());

    // a damaged talk table opens nothing either
    const QString junk = makeFile(QStringLiteral("junk.tlk"), QByteArrayLiteral("TLK V3.0 but nothing more"));
    App::kestinPreferences().KestinSetPathDialogTLK(KestinUtilities::ConvertRealPathToStoredPath(junk));
    // OpenTLK() reads the preference again, so a changed path takes effect without reopening the
    // document.
    window->OpenTLK();
    EXPECT_EQ(window->intMaxTLKValue, 0);
    EXPECT_EQ(window->viewOffset(14001), QString());
}

// A talk table the preferences name that is there but cannot be read is told
// once per document and per table named, however often the window opens it
// again (every redraw does); a table named where nothing is (no game there)
// is passed over in silence, and one that opens again is told anew when it
// fails again.
TEST_F(WindDoc2DATest, ATalkTableThatCannotBeReadIsToldOncePerTable)
{
    // Three ways to fail: a file that is no talk table, a folder in place of a file, and further
    // down a path where nothing exists. The first two are told and the last is not.
    const QString junk = makeFile(QStringLiteral("junk.tlk"), QByteArrayLiteral("no talk table"));
    const QString folder = root() + QStringLiteral("folder.tlk");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString notTalk =
        QStringLiteral("TLK file %1 cannot be read: it is not a TLK V3.0 talk table, or it is cut short");
    const QString game = QStringLiteral("The game's talk table named in the preferences could not be read: ");
    const QString custom = QStringLiteral("The custom talk table named in the preferences could not be read: ");
    App::kestinPreferences().KestinSetPathDialogTLK(KestinUtilities::ConvertRealPathToStoredPath(junk));
    App::kestinPreferences().KestinSetPathCustomTLK(
        KestinUtilities::ConvertRealPathToStoredPath(root() + QStringLiteral("nowhere.tlk")));
    // Cleared before the window opens, because the first message already comes during opening.
    dialogs().reset();
    auto* window = open(makeFile(QStringLiteral("refs.2da"), kReferenceTable));
    ASSERT_NE(window, nullptr);
    for (int i = 0; i < 3; ++i) {
        window->Display2DA();
        window->OpenTLK();
        window->OpenCustomTLK();
    }
    // Comparing the whole list of messages catches a repeated or an additional one, not just a
    // missing one.
    const auto texts = [] {
        QStringList out;
        for (const ScriptedDialogService::Question& question : dialogs().asked)
            out << question.text;
        return out;
    };
    EXPECT_EQ(texts(), QStringList{game + notTalk.arg(junk)});
    // Another table named: told once more, for that one.
    App::kestinPreferences().KestinSetPathCustomTLK(KestinUtilities::ConvertRealPathToStoredPath(folder));
    dialogs().reset();
    window->Display2DA();
    window->Display2DA();
    // The redraws try the game's table again too, but its failure has been told already, so the
    // custom table's message stands alone.
    EXPECT_EQ(texts(), QStringList{custom + QStringLiteral("TLK file %1 cannot be opened: it is a folder").arg(folder)});
    // A table that reads again is forgotten: its next failure is told.
    const QString good = root() + QStringLiteral("good.tlk");
    {
        Dialogger table;
        table.initTLKFile();
        table.saveStringValueToDictionary(1, QStringLiteral("One"), false);
        ASSERT_TRUE(table.WriteTLKFile(FolderItem(good)));
    }
    App::kestinPreferences().KestinSetPathDialogTLK(KestinUtilities::ConvertRealPathToStoredPath(good));
    window->OpenTLK();
    // The highest entry is 1, so the maximum is one past the highest number.
    EXPECT_EQ(window->intMaxTLKValue, 2);
    App::kestinPreferences().KestinSetPathDialogTLK(KestinUtilities::ConvertRealPathToStoredPath(junk));
    dialogs().reset();
    window->OpenTLK();
    // The good table in between made the window forget the earlier failure of junk.tlk, so it is
    // told again, but once for the two calls.
    window->OpenTLK();
    EXPECT_EQ(texts(), QStringList{game + notTalk.arg(junk)});
    window->SetDocumentEdited(false);
}

// The text beside "Flip" follows edits of the clicked cell through the talk
// table opened with the click. Metadata changed under that table (its mode
// set again, a backup's hard link, a tagger's attribute, the access time put
// back, a rename away and back) leaves the next text showing. A same-size
// rewrite whose times were put back is refused, and the strip says so; the
// next click opens the table again and shows the text it now holds.
TEST_F(WindDoc2DATest, TalkTextSurvivesMetadataChangesAndTellsARefusedRead)
{
    // Entries are numbered from 1: texts[0] becomes entry 1.
    auto talkTable = [](const QString& path, const QStringList& texts) {
        Dialogger table;
        table.initTLKFile();
        for (qsizetype i = 0; i < texts.size(); ++i)
            table.saveStringValueToDictionary(qint32(i + 1), texts[i], false);
        EXPECT_TRUE(table.WriteTLKFile(FolderItem(path)));
    };
    QStringList ours;
    QStringList theirs;
    // The two sets differ only in letter case, so both files have the same size and the size
    // cannot give the rewrite away.
    for (int i = 1; i <= 8; ++i) {
        ours << QStringLiteral("entry %1").arg(i);
        theirs << QStringLiteral("ENTRY %1").arg(i);
    }
    const QString path = root() + QStringLiteral("dialog.tlk");
    talkTable(path, ours);
    talkTable(root() + QStringLiteral("twin.tlk"), theirs);
    App::kestinPreferences().KestinSetPathDialogTLK(KestinUtilities::ConvertRealPathToStoredPath(path));
    App::kestinPreferences().KestinSetPathCustomTLK(QString());
    auto* window =
        open(makeFile(QStringLiteral("refs.2da"), QByteArrayLiteral("2DA V2.0\n\n   Label  Name\n0  fire   1\n")));
    ASSERT_NE(window, nullptr);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QLabel* status = window->statusText();
    const QRect cell = window->grid()->visualRect(window->gridModel()->index(0, 2));
    QTest::mouseClick(window->grid()->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(status->text(), QStringLiteral("entry 1"));
    // Sets the clicked cell to another reference and returns what the strip then shows, without a
    // click that would open the table again.
    auto edit = [&](int reference) {
        EXPECT_TRUE(window->gridModel()->setData(window->gridModel()->index(0, 2), QString::number(reference),
                                                 Qt::EditRole));
        // The whole text: a long one shows cut to the strip, whole in its tip.
        return status->toolTip().isEmpty() ? status->text() : status->toolTip();
    };
    // Each case asks for an entry not shown before, so its text has to be read from the file and
    // cannot come from memory. Eight entries leave room for the clicked one, six metadata cases
    // and the one after the rewrite.
    int reference = 1;
    for (const test::MetadataChangeCase& c : test::kMetadataChanges) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(test::changeMetadataOnly(path, c.change));
        ++reference;  // an entry the table has not read yet
        EXPECT_EQ(edit(reference), QStringLiteral("entry %1").arg(reference));
    }
    // Same size and same times, but other bytes: a check of those two values alone would take the
    // file for unchanged.
    ASSERT_TRUE(test::rewriteKeepingTimes(path, readFile(root() + QStringLiteral("twin.tlk"))));
    EXPECT_EQ(edit(reference + 1),
              QStringLiteral("The talk table ") + path
                  + QStringLiteral(" cannot be read: the talk table changed on disk; reopen it"));
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("The talk table "))) << status->text().toStdString();
    QTest::mouseClick(window->grid()->viewport(), Qt::LeftButton, {}, cell.center());
    // The capitals prove that the click read the new file and did not go on with the old contents.
    EXPECT_EQ(status->text(), QStringLiteral("ENTRY %1").arg(reference + 1));
    window->SetDocumentEdited(false);
}

TEST_F(WindDoc2DATest, SaveTLKValuesWritesEntryFilesOfSelectedRowsInsideTlkdata)
{
    if (!QFileInfo::exists(kCustomTlk))
        GTEST_SKIP() << "no real data";
    useTalkTables(true, true);
    auto* window = open(makeFile(QStringLiteral("refs.2da"), kReferenceTable));
    ASSERT_NE(window, nullptr);
    // Row 3 loses its label, so its file name below has nothing between the two dots.
    window->Base2DA->setValue(3, 1, QString(), false);  // an empty label

    // no folder: nothing written, no message
    select(window, {0});
    // The command does not create its target folder; without it nothing is written and no dialog
    // appears.
    EXPECT_FALSE(window->menuCommand(QStringLiteral("EditSaveTLKValues")));
    EXPECT_TRUE(dialogs().asked.isEmpty());

    const QDir updating(QDir(SpecialFolders::Desktop()).filePath(QStringLiteral("updatingscripts")));
    ASSERT_TRUE(QDir().mkpath(updating.filePath(QStringLiteral("tlkdata"))));
    const QDir tlkdata(updating.filePath(QStringLiteral("tlkdata")));
    window->grid()->clearSelection();
    // Without a selection no row is taken, rather than the whole table.
    window->menuCommand(QStringLiteral("EditSaveTLKValues"));  // nothing selected
    EXPECT_TRUE(tlkdata.entryList(QDir::Files).isEmpty());

    select(window, {0, 1, 2, 3});
    window->menuCommand(QStringLiteral("EditSaveTLKValues"));
    QStringList files = tlkdata.entryList(QDir::Files);
    files.sort();
    // The names are made of number, label, column and ".en.upt", with the SpellDesc column written
    // as "Desc". The slash in "../x" becomes "_", so that label cannot lead out of the folder. Row
    // 1 yields just its AltMessage, as "012" and "12a" are no references.
    EXPECT_EQ(files, (QStringList{QStringLiteral("14001..._x.Name.en.upt"), QStringLiteral("14001.Bolt.AltMessage.en.upt"),
                                  QStringLiteral("14001.Fireball.Name.en.upt"), QStringLiteral("14002..Name.en.upt"),
                                  QStringLiteral("16791218.Fireball.Desc.en.upt")}));
    EXPECT_EQ(readFile(tlkdata.filePath(QStringLiteral("14001.Fireball.Name.en.upt"))), QByteArrayLiteral("Hospitaler"));
    EXPECT_EQ(readFile(tlkdata.filePath(QStringLiteral("16791218.Fireball.Desc.en.upt"))), QByteArrayLiteral("Hospitalers"));
    // nothing outside the folder
    EXPECT_EQ(updating.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("tlkdata")});
    // Exporting texts reads the table and must not mark it as edited.
    EXPECT_FALSE(window->IsDocumentEdited());
}

TEST_F(WindDoc2DATest, ToggleCustomTLKConvertsTheEditedCell)
{
    useTalkTables(false, false);
    auto* window = open(makeFile(QStringLiteral("refs.2da"), kReferenceTable));
    ASSERT_NE(window, nullptr);
    // Gives nullptr when the cell has no open editor.
    const auto editorOf = [window](int row, int column) {
        return qobject_cast<QLineEdit*>(window->grid()->indexWidget(window->gridModel()->index(row, column)));
    };
    struct Case {
        const char* cell;
        QList<const char*> toggles;
    };
    // Toggling converts between the plain and the custom number: 5 + 16777216 = 16777221 and back.
    // From "0" the first step gives 16777216, which does not lie above the offset and so is raised
    // again to 33554432. Text that is no number counts as 0.
    const Case cases[] = {
        {"5", {"16777221", "5"}},
        {"0", {"16777216", "33554432", "16777216"}},
        {"****", {"16777216"}},
        {"word", {"16777216"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        window->Base2DA->setValue(0, 2, QString::fromLatin1(c.cell), false);
        window->reloadRow(0);
        window->DocData_CellClick(0, 2);
        QLineEdit* editor = editorOf(0, 2);
        ASSERT_NE(editor, nullptr);
        for (const char* expected : c.toggles) {
            // The toggle works on the text in the open editor; the table gets the value when the
            // edit ends.
            EXPECT_FALSE(window->menuCommand(QStringLiteral("EditToggleCustomTLK")));
            EXPECT_EQ(editor->text(), QString::fromLatin1(expected));
        }
        window->RefreshDocdataView();  // the edit ends and commits
        EXPECT_EQ(window->Base2DA->getValue(0, 2, false), QString::fromLatin1(c.toggles.last()));
    }
    window->menuCommand(QStringLiteral("EditToggleCustomTLK"));  // no editor: nothing happens
    // The value of the last case stands: without an editor the command has nothing to convert.
    EXPECT_EQ(window->Base2DA->getValue(0, 2, false), QStringLiteral("16777216"));
}

// --- table operations for update scripts ---------------------------------------------------

// Row numbers from scripts and the pad prompt are hostile: voids stay inside
// the table, pads stop at the bound, and no count overflows.
TEST_F(WindDoc2DATest, VoidsStayInsideTheTableAndPadsStopAtTheBound)
{
    auto* window = open(makeFile(QStringLiteral("bounds.2da"), kSmallTable));
    ASSERT_NE(window, nullptr);
    // The start lies far behind the last row, and both pads would pass the bound of 1000000 rows:
    // 7 + 1000000 is too many. Each is refused as a whole, so no part of the rows is added.
    window->VoidRows(2147483600, 2147483647);
    window->PadToRow(2000000000);
    window->AddRows(1000000);
    EXPECT_EQ(window->Base2DA->getTotalRows(), 7);
    EXPECT_FALSE(window->IsDocumentEdited());

    // The end is the largest 32-bit number, so adding one to it would overflow. It is cut to the
    // last row: rows 5 and 6 are voided, row 4 stays and none is added.
    window->VoidRows(5, 2147483647);
    EXPECT_EQ(window->Base2DA->getTotalRows(), 7);
    EXPECT_EQ(window->gridModel()->rowCount(), 7);
    EXPECT_EQ(window->getValue(5, 1), QStringLiteral("****"));
    EXPECT_EQ(window->getValue(6, 1), QStringLiteral("****"));
    EXPECT_EQ(window->getValue(4, 1), QStringLiteral("shock"));
    EXPECT_TRUE(window->IsDocumentEdited());

    // Row numbers start at 0, so padding to row 1000000 would need 1000001 rows, one more than the
    // bound.
    dialogs().answer(QVariant(1000000));
    window->_EditPadToRow_Action();
    EXPECT_EQ(dialogs().asked.last().text, QStringLiteral("A table may have at most 1000000 rows."));
    EXPECT_EQ(window->Base2DA->getTotalRows(), 7);
}

// A Windows-1252 table is saved in Windows-1252: a typed character the code
// page lacks refuses the save with the cell named, and the file keeps every
// byte; characters it has keep the untouched bytes too.
TEST_F(WindDoc2DATest, SaveRefusesACharacterTheTablesEncodingLacks)
{
    // The byte E9 followed by a blank is not valid UTF-8, while in Windows-1252 it is "é". It must
    // come out of a save as the same single byte.
    const QByteArray latin = "2DA V2.0\n\n   Label Name\n0 Caf\xE9 1\n1 b 2\n";
    const QString file = makeFile(QStringLiteral("latin.2da"), latin);
    auto* window = open(file);
    ASSERT_NE(window, nullptr);
    TwoDayerModel* model = window->gridModel();
    // The omega does not exist in Windows-1252; the euro sign used later does, as the byte 80.
    ASSERT_TRUE(model->setData(model->index(1, 2), QStringLiteral(u"Ω"), Qt::EditRole));
    window->SaveDocument();
    ASSERT_FALSE(dialogs().asked.isEmpty());
    EXPECT_EQ(dialogs().asked.last().text,
              file + QStringLiteral(u": The 2DA table cannot be saved: the cell in row 1, column 2 (\"Name\") holds \"Ω\", with "
                             u"characters the table's Windows-1252 text cannot store. Nothing was written."));
    EXPECT_TRUE(window->IsDocumentEdited());
    // The refusal has to come before the file is touched, since a table cut off at the bad cell
    // would lose the rows behind it.
    EXPECT_EQ(readFile(file), latin);

    ASSERT_TRUE(model->setData(model->index(1, 2), QStringLiteral(u"€"), Qt::EditRole));
    window->SaveDocument();
    EXPECT_FALSE(window->IsDocumentEdited());
    const QByteArray saved = readFile(file);
    EXPECT_TRUE(saved.contains("Caf\xE9")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("\x80")) << saved.toStdString();
}

TEST_F(WindDoc2DATest, ScriptTableOperations)
{
    auto* window = open(makeFile(QStringLiteral("ops.2da"), kSmallTable));
    ASSERT_NE(window, nullptr);
    // The result is the number of the new row, which also becomes its label. The other cells start
    // empty and not as "****".
    EXPECT_EQ(window->AppendRow(), 7);
    EXPECT_EQ(window->getValue(7, 0), QStringLiteral("7"));
    EXPECT_EQ(window->getValue(7, 1), QString());
    EXPECT_EQ(window->gridModel()->rowCount(), 8);
    EXPECT_TRUE(window->IsDocumentEdited());
    window->SetDocumentEdited(false);

    // Only a plainly written number is accepted. " 9" would otherwise have padded the table to 10
    // rows.
    for (const char* ignored : {"05", "x", "", " 9", "9.5"}) {
        window->PadToRow(QString::fromLatin1(ignored));
        EXPECT_EQ(window->Base2DA->getTotalRows(), 8) << ignored;
    }
    // Row 2 exists already, so nothing changes: padding can lengthen a table but does not cut it.
    window->PadToRow(QStringLiteral("2"));
    EXPECT_EQ(window->Base2DA->getTotalRows(), 8);
    EXPECT_FALSE(window->IsDocumentEdited());
    // Row 9 is to be the last one, so rows 8 and 9 are added and the table has 10 rows.
    window->PadToRow(QStringLiteral("9"));
    EXPECT_EQ(window->Base2DA->getTotalRows(), 10);
    EXPECT_EQ(window->getValue(9, QStringLiteral("Label")), QStringLiteral("padding"));
    window->SetDocumentEdited(false);

    window->fixLineNumbers();  // labels already match
    EXPECT_FALSE(window->IsDocumentEdited());
    // Written straight into the table, which spoils the label without setting the edited flag; the
    // flag checked below can then only come from the menu command.
    window->Base2DA->setValue(3, 0, QStringLiteral("****"), false);
    window->menuCommand(QStringLiteral("EditFixLineNumber"));
    EXPECT_EQ(window->getValue(3, 0), QStringLiteral("3"));
    EXPECT_EQ(cell(window, 3, 0), QStringLiteral("3"));
    EXPECT_TRUE(window->IsDocumentEdited());
    window->SetDocumentEdited(false);

    window->fillColumn(QStringLiteral("Missing"), QStringLiteral("x"));
    EXPECT_FALSE(window->IsDocumentEdited());
    window->Base2DA->setValue(1, 1, QStringLiteral("ABC"), false);
    // The column name is found without regard to case, and a cell that equals the value but for
    // case is left alone, unlike a cell edit or setValue(), where case counts.
    window->fillColumn(QStringLiteral("label"), QStringLiteral("abc"));
    EXPECT_EQ(window->getValue(1, 1), QStringLiteral("ABC"));  // equal but for case: kept
    EXPECT_EQ(window->getValue(0, 1), QStringLiteral("abc"));
    EXPECT_EQ(cell(window, 0, 1), QStringLiteral("abc"));
    window->fillColumn(QStringLiteral("Name"), QString());
    EXPECT_EQ(window->getValue(2, 2), QString());  // emptied, not "****"
    EXPECT_TRUE(window->IsDocumentEdited());
    window->SetDocumentEdited(false);

    window->addColumn(QStringLiteral("Flag"));  // exists: still marks and redisplays
    EXPECT_TRUE(window->IsDocumentEdited());
    EXPECT_EQ(window->Base2DA->getTotalColumns(), 4);
    // A new column is filled with the "****" marker, so existing rows show a cell without a value.
    window->addColumn(QStringLiteral("Extra"));
    EXPECT_EQ(window->Base2DA->getTotalColumns(), 5);
    EXPECT_EQ(window->gridModel()->columnCount(), 5);
    EXPECT_EQ(window->getValue(0, QStringLiteral("Extra")), QStringLiteral("****"));

    // A stored "****" is handed out as it is, while an unknown label, column or row gives an empty
    // string, so a caller can tell the two apart.
    EXPECT_EQ(window->getValue(QStringLiteral("bolt"), QStringLiteral("Flag")), QStringLiteral("1"));
    EXPECT_EQ(window->getValue(QStringLiteral("fireball"), QStringLiteral("Flag")), QStringLiteral("****"));
    EXPECT_EQ(window->getValue(QStringLiteral("nolabel"), QStringLiteral("Flag")), QString());
    EXPECT_EQ(window->getValue(0, QStringLiteral("Nope")), QString());
    EXPECT_EQ(window->getValue(100, 1), QString());

    // Without a table AppendRow() answers -1 and addColumn() and PadToRow() do nothing, but the
    // calls below them throw. Scripts have to expect both.
    WindDoc2DA empty;
    EXPECT_EQ(empty.AppendRow(), -1);
    EXPECT_NO_THROW(empty.addColumn(QStringLiteral("x")));
    EXPECT_NO_THROW(empty.PadToRow(QStringLiteral("x")));
    EXPECT_THROW(empty.fixLineNumbers(), NilObjectException);
    EXPECT_THROW(empty.fillColumn(QStringLiteral("a"), QStringLiteral("b")), NilObjectException);
    EXPECT_THROW((void)empty.getValue(0, 0), NilObjectException);
}

// --- drawing, header, loading, printing ------------------------------------------------------

TEST(WindDoc2DARowNumbers, LabelsThatAreNotTheRowNumberShowRed)
{
    struct Case {
        const char* label;
        int row;
        bool red;
    };
    // Labels are compared as numbers, so "007" fits row 7 and "12.5" does not fit row 12. In a
    // comparison text it is enough that one side fits: "8 -> 7" and "7 -> 8" are both fine in row
    // 7. Text without a number counts as 0 and so fits row 0 alone.
    const Case cases[] = {
        {"7", 7, false},      {"007", 7, false},    {"8", 7, true},      {"8 -> 7", 7, false},
        {"7 -> 8", 7, false}, {"8 -> 9", 7, true},  {"abc", 3, true},    {"abc", 0, false},
        {"****", 0, false},   {"12.5", 12, true},   {"3 -> 4 -> 5", 5, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TwoDayerModel::rowNumberMismatch(QString::fromLatin1(c.label), c.row), c.red)
            << c.label << " in row " << c.row;
}

TEST_F(WindDoc2DATest, RowLabelColourAndHeaderPress)
{
    auto* window = open(makeFile(QStringLiteral("mine.2da"), kSmallTable));
    ASSERT_NE(window, nullptr);
    TwoDayerModel* model = window->gridModel();
    EXPECT_FALSE(model->index(2, 0).data(Qt::ForegroundRole).isValid());
    window->Base2DA->setValue(2, 0, QStringLiteral("9"), false);
    // The model reads the table when asked for data, so the value written past it shows in the
    // colour without a reload.
    EXPECT_EQ(model->index(2, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    EXPECT_FALSE(model->index(2, 1).data(Qt::ForegroundRole).isValid());  // only row labels

    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QHeaderView* header = window->grid()->header();
    // A point five pixels inside the header of column 1, in viewport coordinates. It needs the
    // shown window, as section positions depend on the layout.
    const QPoint onLabel(header->sectionViewportPosition(1) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onLabel);
    // Two clicks, because sorting usually turns round on the second one. The rows must still stand
    // in table order, since the grid's row numbers are those of Base2DA.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onLabel);
    for (int r = 0; r < model->rowCount(); ++r)
        EXPECT_EQ(model->index(r, 1).data().toString(), window->Base2DA->getValue(r, 1, false)) << r;
    EXPECT_TRUE(window->DocData_HeaderPressed());
}

TEST_F(WindDoc2DATest, LoadingShowsNoProgressAfterwardsAndMenuItemsAreBound)
{
    auto* window = open(makeFile(QStringLiteral("mine.2da"), kSmallTable));
    ASSERT_NE(window, nullptr);
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<frmProgress*>(top) && top->isVisible());
    // Commands are found by their name as text, so a misspelt or renamed one would still build and
    // simply do nothing when chosen.
    for (const char* name : {"EditInsertRow", "EditVoidRow", "EditPadToRow", "EditFixLineNumber", "CompareExtractDiff",
                             "EditSaveTLKValues", "EditToggleCustomTLK", "CompareExtractSQL", "FileSave", "FileSaveAs",
                             "FileRevertToSaved", "FilePageSetup", "FilePrint", "FileSaveTo", "FileClose",
                             "WindowMinimize", "WindowZoom", "FileForceSave"})
        EXPECT_TRUE(MenuDispatch::isBound(window, QString::fromLatin1(name))) << name;
}

TEST_F(WindDoc2DATest, RevertReadsTheFileAgain)
{
    const QString file = makeFile(QStringLiteral("mine.2da"), kSmallTable);
    auto* window = open(file);
    ASSERT_NE(window, nullptr);
    window->setValue(QStringLiteral("1"), QStringLiteral("Label"), QStringLiteral("changed"));
    ASSERT_TRUE(window->IsDocumentEdited());
    // Reverting asks first; the answer is queued here as the confirming button.
    dialogs().answer(DialogButton::Action);  // "&Revert"
    window->RevertDocument();
    EXPECT_FALSE(window->IsDocumentEdited());
    EXPECT_EQ(window->Base2DA->getValue(1, 1, false), QStringLiteral("bolt"));
    EXPECT_EQ(cell(window, 1, 1), QStringLiteral("bolt"));
    // Reverting only reads: the file must not receive the discarded edit.
    EXPECT_EQ(readFile(file), kSmallTable);
}

TEST_F(WindDoc2DATest, PrintsTheShownCellsIntoAPdf)
{
    auto* window = open(makeFile(QStringLiteral("mine.2da"), kSmallTable));
    ASSERT_NE(window, nullptr);
    const QString pdf = root() + QStringLiteral("grid.pdf");
    // Called with the printer in place of the print dialog, it sends the output to a PDF file. The
    // answer true then accepts the dialog.
    dialogs().printerSetup = [&pdf](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
    };
    dialogs().answer(true);
    window->menuCommand(QStringLiteral("FilePrint"));
    const QByteArray bytes = readFile(pdf);
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // A rough lower limit, which tells a page with content from a bare file header.
    EXPECT_GT(bytes.size(), 1000);
}

TEST_F(WindDoc2DATest, Screenshot)
{
    const QString file = QStringLiteral(WG_REALDATA_DIR "/nwn1/2da/keymap.2da");
    if (!QFileInfo::exists(file))
        GTEST_SKIP() << "no real data";
    auto* window = open(file);
    ASSERT_NE(window, nullptr);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // keymap.2da opens at the same size as the table without a pane type in the first window test.
    EXPECT_EQ(window->size(), QSize(671, 492));
    EXPECT_TRUE(test::saveScreenshot(*window, QStringLiteral("WindDoc2DA")));
}
