/*
 * Checks the list box with its own rows and with an outside model: column widths, cells, folders,
 * selection, sorting, events and reordering by drag. Rows are addressed by their visible position,
 * which shifts as folders open and rows come, go or move, so many checks read a row again after a
 * change. The list informs its holder through signals and asks it through handlers such as
 * CompareRows, CellClick and KeyDown, whose return value says whether the holder dealt with the
 * matter. Tests that depend on pixels or the mouse show the list first.
 */
#include "foundation_gui/ListBox.h"
#include "foundation_gui/ListBoxRowModel.h"

#include "platform/RuntimeException.h"

#include <QAbstractItemModelTester>
#include <QAbstractTableModel>
#include <QHeaderView>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace wg;

namespace {

// Arrow and other special keys reach the holder as a one-character text with a control code, such
// as 30 for up and 31 for down.
QString keyOf(int code) { return QString(QChar(code)); }

// A small outside model, as a window hands the list its document's table.
class TableModel final : public QAbstractTableModel {
public:
    TableModel(int rows, int columns) : m_rows(rows), m_columns(columns) {}
    // A valid parent has no rows, which tells Qt that this is a flat table and not a tree.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_columns; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole)
            return QStringLiteral("r%1c%2").arg(index.row()).arg(index.column());
        // The list takes a row's tag from this role in column 0, so row 9 must answer "tag9" to
        // RowTag.
        if (role == Qt::UserRole && index.column() == 0)
            return QStringLiteral("tag%1").arg(index.row());
        return {};
    }

private:
    int m_rows;
    int m_columns;
};

// A shown list of a fixed size, as the main window's lists are.
struct ShownList {
    // The fixed size makes widths predictable, and waiting for exposure makes sure the layout
    // exists before a test measures cells.
    ShownList()
    {
        list.resize(535, 292);
        list.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&list));
    }
    ListBox list;
};

} // namespace

// Pixel and percent entries are taken off first, and the rest is divided among the star entries by
// weight. In the ten-column row, 535 - 170 - 53 - 85 leaves 227 for the star. A missing entry
// counts as one star, so "100" in 300 pixels leaves two columns 100 each. When nothing is left, a
// star gets 0 and not a negative width.
TEST(ListBoxColumns, WidthTextGivesPixels)
{
    struct Case {
        const char* widths;
        int columns;
        int available;
        QList<int> pixels;
    };
    const Case cases[] = {
        {"520,40,0,0", 4, 600, {520, 40, 0, 0}},
        {"0,*,170,0,0,53,0,85,0,0", 10, 535, {0, 227, 170, 0, 0, 53, 0, 85, 0, 0}},
        {"0,*,43,43,55,65,45,35,35,0,0", 11, 500, {0, 179, 43, 43, 55, 65, 45, 35, 35, 0, 0}},
        {"0,*,0", 3, 400, {0, 400, 0}},
        {"", 3, 300, {100, 100, 100}},          // no entries: equal shares
        {"100", 3, 300, {100, 100, 100}},       // missing entries share the rest
        {"2*,*", 2, 300, {200, 100}},           // weighted shares
        {"50%,*", 2, 400, {200, 200}},
        {"500,*", 2, 300, {500, 0}},            // nothing left for the share
        {" 30 , * ", 2, 100, {30, 70}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.widths);
        EXPECT_EQ(ListBox::columnPixelWidths(QString::fromLatin1(c.widths), c.columns, c.available), c.pixels);
    }
}

// A width of 0 hides the column, yet it keeps its number: headings and cells are still addressed
// with the hidden columns counted.
TEST(ListBoxColumns, ShownListHidesZeroColumnsAndSizesTheRest)
{
    ShownList shown;
    ListBox& list = shown.list;
    list.setColumnCount(10);
    list.setHasHeading(true);
    list.setColumnWidths(QStringLiteral("0,*,170,0,0,53,0,85,0,0"));
    const QStringList headings = {"Row", "Host Name", "Map Name", "IP", "Port", "Players", "Language", "Expansions",
                                  "Response", "GameType"};
    for (int i = 0; i < headings.size(); ++i)
        list.setHeading(i, headings[i]);

    EXPECT_FALSE(list.header()->isHidden());
    EXPECT_EQ(list.Heading(1), QStringLiteral("Host Name"));
    EXPECT_EQ(list.model()->headerData(7, Qt::Horizontal).toString(), QStringLiteral("Expansions"));
    const bool hidden[] = {true, false, false, true, true, false, true, false, true, true};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(list.isColumnHidden(i), hidden[i]) << "column " << i;
    EXPECT_EQ(list.columnWidth(2), 170);
    EXPECT_EQ(list.columnWidth(5), 53);
    EXPECT_EQ(list.columnWidth(7), 85);
    // Measured against the viewport, since a frame around it can make it narrower than the list
    // itself.
    EXPECT_EQ(list.columnWidth(1), list.viewport()->width() - 170 - 53 - 85);

    // A wider list gives the share column the difference.
    const int before = list.columnWidth(1);
    list.resize(635, 292);
    // Lets pending resize and layout events run before the width is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(list.columnWidth(1), before + 100);
}

// Fixes the starting state that holders rely on: -1 stands for no selected row and for no sorted
// column.
TEST(ListBoxColumns, StartsAsTheLayoutWantsIt)
{
    ListBox list;
    EXPECT_EQ(list.ColumnCount(), 1);
    EXPECT_TRUE(list.header()->isHidden());
    EXPECT_EQ(list.ListCount(), 0);
    EXPECT_EQ(list.ListIndex(), -1);
    EXPECT_EQ(list.SortedColumn(), -1);
    EXPECT_FALSE(list.Hierarchical());
}

// Follows cells, ticks, bold marks and tags while rows are inserted above them. What was set for a
// row has to move down with it.
TEST(ListBoxRows, CellsChecksBoldAndTags)
{
    ListBox list;
    // The tester watches the model's signals and indexes during each change. In Fatal mode a
    // breach of Qt's model rules ends the test program at once.
    QAbstractItemModelTester tester(&list.rowModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    list.setColumnCount(3);
    list.setColumnType(1, ListBox::ColumnType::CheckBox);
    list.AddRow({QStringLiteral("Alpha"), QString(), QStringLiteral("/a")});
    EXPECT_EQ(list.LastIndex(), 0);
    list.AddRow(QStringLiteral("Beta"));
    EXPECT_EQ(list.LastIndex(), 1);
    list.setCell(1, 2, QStringLiteral("/b"));
    list.setCellCheck(1, 1, true);
    list.setCellBold(0, 0, true);
    list.setRowTag(0, QStringLiteral("key-a"));
    // Inserting at the top moves "Alpha" to row 1 and "Beta" to row 2. LastIndex then gives 0, as
    // it means the row added most recently and not the bottom one.
    list.InsertRow(0, QStringLiteral("First"));
    EXPECT_EQ(list.LastIndex(), 0);

    ASSERT_EQ(list.ListCount(), 3);
    EXPECT_EQ(list.Cell(0, 0), QStringLiteral("First"));
    EXPECT_EQ(list.Cell(1, 0), QStringLiteral("Alpha"));
    EXPECT_EQ(list.Cell(2, 2), QStringLiteral("/b"));
    EXPECT_EQ(list.Cell(2, 7), QString());  // a cell never set reads empty
    EXPECT_FALSE(list.CellCheck(1, 1));
    EXPECT_TRUE(list.CellCheck(2, 1));
    EXPECT_TRUE(list.CellBold(1, 0));
    EXPECT_TRUE(list.model()->index(1, 0).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(list.CellBold(2, 0));
    EXPECT_EQ(list.RowTag(1), QVariant(QStringLiteral("key-a")));
    EXPECT_EQ(list.model()->index(2, 1).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_FALSE(list.model()->index(2, 0).data(Qt::CheckStateRole).isValid());  // not a check-box column

    list.RemoveRow(0);
    EXPECT_EQ(list.Cell(0, 0), QStringLiteral("Alpha"));
    // A row outside the list throws, while a column that was not set reads as empty text. The cast
    // discards the result on purpose.
    EXPECT_THROW(static_cast<void>(list.Cell(5, 0)), OutOfBoundsException);
    EXPECT_THROW(list.RemoveRow(-1), OutOfBoundsException);
    list.DeleteAllRows();
    EXPECT_EQ(list.ListCount(), 0);
}

// CellAction tells the holder about changes made by the user, which is why the setters must stay
// silent. Otherwise a holder that sets cells in its handler could call itself again.
TEST(ListBoxRows, CheckBoxClickAndEditRaiseCellAction)
{
    ShownList shown;
    ListBox& list = shown.list;
    list.setColumnCount(2);
    list.setColumnWidths(QStringLiteral("200,*"));
    list.setColumnType(1, ListBox::ColumnType::CheckBox);
    list.AddRow({QStringLiteral("one"), QString()});
    list.AddRow({QStringLiteral("two"), QString()});
    QSignalSpy actions(&list, &ListBox::CellAction);

    // Programmatic changes raise nothing.
    list.setCellCheck(0, 1, true);
    list.setCell(0, 0, QStringLiteral("uno"));
    EXPECT_EQ(actions.count(), 0);

    // A click on the box ticks it and raises CellAction with the row and column.
    const QRect cell = list.visualRect(list.model()->index(1, 1));
    // The box sits at the left end of the cell, so the click goes 8 pixels in from the left edge
    // and not to the middle.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 8, cell.center().y()));
    ASSERT_EQ(actions.count(), 1);
    EXPECT_EQ(actions[0][0].toInt(), 1);
    EXPECT_EQ(actions[0][1].toInt(), 1);
    EXPECT_TRUE(list.CellCheck(1, 1));

    // EditCell opens an editor even in a plain column; committing raises CellAction.
    list.EditCell(1, 0);
    // Item views place their editors inside the viewport, so the editor is looked up there.
    auto* editor = list.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // Selecting everything makes the typed text replace "two" instead of adding to it.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("deux"));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return actions.count() == 2; }, 5000));  // the commit is queued
    EXPECT_EQ(actions[1][0].toInt(), 1);
    EXPECT_EQ(actions[1][1].toInt(), 0);
    EXPECT_EQ(list.Cell(1, 0), QStringLiteral("deux"));
    // The one-off edit does not leave the column editable.
    EXPECT_FALSE(list.model()->flags(list.model()->index(1, 0)) & Qt::ItemIsEditable);
}

// Return commits and Escape discards, but both close the editor, and the signal follows the
// closing.
TEST(ListBoxRows, ClosingACellEditorRaisesCellLostFocus)
{
    ShownList shown;
    ListBox& list = shown.list;
    list.setColumnCount(2);
    list.AddRow({QStringLiteral("one"), QStringLiteral("1")});
    list.AddRow({QStringLiteral("two"), QStringLiteral("2")});
    QSignalSpy lost(&list, &ListBox::CellLostFocus);

    // Committed or not, a closed editor reports its cell once.
    list.EditCell(1, 1);
    auto* editor = list.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lost.count() == 1; }, 5000));
    EXPECT_EQ(lost[0][0].toInt(), 1);
    EXPECT_EQ(lost[0][1].toInt(), 1);

    list.EditCell(0, 0);
    // The second edit has an editor of its own, so the pointer from the first must not be used
    // again.
    editor = list.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lost.count() == 2; }, 5000));
    EXPECT_EQ(lost[1][0].toInt(), 0);
    EXPECT_EQ(lost[1][1].toInt(), 0);
}

// Children are not stored ahead of time: opening a folder raises ExpandRow, and the rows the
// handler adds become that folder's children. Closing it removes them, so a second opening asks
// the handler again.
TEST(ListBoxHierarchy, ExpandListsChildrenAndCollapseDropsThem)
{
    ListBox list;
    QAbstractItemModelTester tester(&list.rowModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    list.setHierarchical(true);
    list.AddFolder(QStringLiteral("Folder A"));
    list.AddRow(QStringLiteral("file.txt"));
    list.AddFolder(QStringLiteral("Folder B"));
    // Goes up with each expansion, so a child's text shows which expansion made it.
    int generation = 0;
    QList<int> expanded;
    QList<int> collapsed;
    // AddRow and AddFolder are the same calls that add top-level rows. While the handler runs,
    // they put rows right below the opening folder, one level deeper.
    QObject::connect(&list, &ListBox::ExpandRow, &list, [&](int row) {
        expanded.append(row);
        ++generation;
        list.AddRow(QStringLiteral("child %1").arg(generation));
        list.AddFolder(QStringLiteral("sub"));
    });
    QObject::connect(&list, &ListBox::CollapseRow, &list, [&](int row) { collapsed.append(row); });

    EXPECT_TRUE(list.RowIsFolder(0));
    EXPECT_FALSE(list.RowIsFolder(1));
    // Three rows become five: the folder, its two children, then "file.txt" and "Folder B" moved
    // down by two.
    list.setExpanded(0, true);
    EXPECT_EQ(expanded, QList<int>{0});
    EXPECT_TRUE(list.Expanded(0));
    ASSERT_EQ(list.ListCount(), 5);
    EXPECT_EQ(list.Cell(1, 0), QStringLiteral("child 1"));
    EXPECT_EQ(list.RowDepth(1), 1);
    EXPECT_EQ(list.Cell(2, 0), QStringLiteral("sub"));
    EXPECT_EQ(list.LastIndex(), 2);
    EXPECT_EQ(list.Cell(3, 0), QStringLiteral("file.txt"));
    EXPECT_EQ(list.RowDepth(3), 0);

    // A nested folder's children come right after it.
    list.setExpanded(2, true);
    // Opening "sub" at row 2 adds two rows more at depth 2.
    ASSERT_EQ(list.ListCount(), 7);
    EXPECT_EQ(list.Cell(3, 0), QStringLiteral("child 2"));
    EXPECT_EQ(list.RowDepth(3), 2);

    // Collapsing drops the children; expanding again lists them anew.
    list.setExpanded(0, false);
    EXPECT_EQ(collapsed, QList<int>{0});
    // The nested folder's children go as well, which takes the count from 7 back to 3.
    ASSERT_EQ(list.ListCount(), 3);
    EXPECT_EQ(list.Cell(1, 0), QStringLiteral("file.txt"));
    list.setExpanded(0, true);
    EXPECT_EQ(list.Cell(1, 0), QStringLiteral("child 3"));
    // The "sub" now at row 2 is a new row, so the open state of the earlier one does not pass to
    // it.
    EXPECT_FALSE(list.Expanded(2));

    // Expanding through the view, as a click on the triangle does, takes the same road.
    list.expand(list.model()->index(2, 0));  // Folder B at the top level
    // The view's index counts top-level items, where "Folder B" is number 2, while the handler
    // gets the visible row. With "Folder A" open and two new children at the end there are 7 rows,
    // and the folder is row 4, which is 7 - 3.
    EXPECT_EQ(expanded.last(), list.ListCount() - 3);
    EXPECT_EQ(list.Cell(list.ListCount() - 2, 0), QStringLiteral("child 4"));
    list.collapse(list.model()->index(2, 0));
    EXPECT_EQ(list.Cell(list.ListCount() - 1, 0), QStringLiteral("Folder B"));

    // Plain rows do not expand.
    list.setExpanded(list.ListCount() - 2, true);
    // Of the five rows left, the one before the last is "file.txt", which is no folder.
    EXPECT_FALSE(list.Expanded(list.ListCount() - 2));
}

// Setting the selection from code raises Change, and so does clearing it. The index -1 means no
// selection and is accepted, while 3 lies past the last of three rows and throws.
TEST(ListBoxSelection, ListIndexAndChange)
{
    ListBox list;
    for (const char* name : {"a", "b", "c"})
        list.AddRow(QString::fromLatin1(name));
    QSignalSpy changes(&list, &ListBox::Change);
    list.setListIndex(2);
    EXPECT_EQ(list.ListIndex(), 2);
    EXPECT_TRUE(list.Selected(2));
    EXPECT_FALSE(list.Selected(1));
    EXPECT_EQ(changes.count(), 1);
    list.setListIndex(-1);
    EXPECT_EQ(list.ListIndex(), -1);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_THROW(list.setListIndex(3), OutOfBoundsException);

    list.setSelectionType(ListBox::SelectionKind::Multiple);
    // With multiple selection, setSelected adds to the selection, so both rows count.
    list.setSelected(2, true);
    list.setSelected(0, true);
    EXPECT_EQ(list.SelCount(), 2);
    EXPECT_EQ(list.ListIndex(), 0);
}

// The first click on a heading sorts upwards, a second click on the same one reverses it. The
// numbers show who compares: the holder's order is 9, 10, 100, while plain text would put "9"
// last.
TEST(ListBoxSorting, HeadingClickSortsThroughCompareRows)
{
    ShownList shown;
    ListBox& list = shown.list;
    list.setColumnCount(2);
    list.setHasHeading(true);
    const QList<QPair<QString, QString>> rows = {{"beta", "10"}, {"Alpha", "9"}, {"gamma", "100"}};
    for (const auto& [name, players] : rows)
        list.AddRow({name, players});
    list.setListIndex(0);  // "beta"

    // Column 1 is compared as numbers by the holder; column 0 falls back to text.
    QList<QPair<int, int>> asked;
    // Returning false leaves the comparison to the list, which then compares the cells as text.
    // Returning true makes it use the result, whose sign gives the order and where 0 means equal.
    list.CompareRows = [&](int row1, int row2, int column, int& result) {
        asked.append({row1, row2});
        if (column != 1)
            return false;
        result = list.Cell(row1, 1).toInt() < list.Cell(row2, 1).toInt() ? -1
                 : list.Cell(row1, 1).toInt() > list.Cell(row2, 1).toInt() ? 1
                                                                           : 0;
        return true;
    };
    auto names = [&] {
        QStringList out;
        for (int i = 0; i < list.ListCount(); ++i)
            out << list.Cell(i, 0);
        return out;
    };

    // The click goes to the header's viewport, which receives the mouse events, a little inside
    // the left edge of column 1.
    QTest::mouseClick(list.header()->viewport(), Qt::LeftButton, {},
                      QPoint(list.header()->sectionViewportPosition(1) + 5, list.header()->height() / 2));
    EXPECT_EQ(list.SortedColumn(), 1);
    EXPECT_EQ(names(), (QStringList{"Alpha", "beta", "gamma"}));
    for (const auto& [a, b] : asked) {  // rows are the positions before sorting
        EXPECT_GE(a, 0);
        EXPECT_LE(b, 2);
    }
    EXPECT_EQ(list.Cell(list.ListIndex(), 0), QStringLiteral("beta"));  // the selection follows its row

    QTest::mouseClick(list.header()->viewport(), Qt::LeftButton, {},
                      QPoint(list.header()->sectionViewportPosition(1) + 5, list.header()->height() / 2));
    EXPECT_EQ(list.ColumnSortDirection(1), -1);
    EXPECT_EQ(names(), (QStringList{"gamma", "beta", "Alpha"}));

    list.setSortedColumn(0);
    list.setColumnSortDirection(0, 1);
    // Sort uses the column and direction set just before, without a click.
    list.Sort();
    EXPECT_EQ(names(), (QStringList{"Alpha", "beta", "gamma"}));  // letter case ignored
}

// A handler that returns true takes the event over: the click does not select and the key does not
// move the selection. With false the list does its usual work afterwards.
TEST(ListBoxEvents, CellClickAndKeyDownReachTheHolder)
{
    ShownList shown;
    ListBox& list = shown.list;
    list.setColumnCount(2);
    list.setColumnWidths(QStringLiteral("100,*"));
    list.AddRow({QStringLiteral("a"), QStringLiteral("b")});
    list.AddRow({QStringLiteral("c"), QStringLiteral("d")});

    struct Click {
        int row, column, x, y;
    };
    QList<Click> clicks;
    bool handleClicks = true;
    list.CellClick = [&](int row, int column, int x, int y) {
        clicks.append({row, column, x, y});
        return handleClicks;
    };
    const QRect cell = list.visualRect(list.model()->index(1, 1));
    // The position passed on is counted from the cell's corner and not from the list's, so this
    // click must report 7 and 3.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell.topLeft() + QPoint(7, 3));
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks[0].row, 1);
    EXPECT_EQ(clicks[0].column, 1);
    EXPECT_EQ(clicks[0].x, 7);
    EXPECT_EQ(clicks[0].y, 3);
    EXPECT_EQ(list.ListIndex(), -1);  // handled: the click does not select
    handleClicks = false;
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell.topLeft() + QPoint(7, 3));
    EXPECT_EQ(list.ListIndex(), 1);

    QStringList keys;
    bool handleKeys = true;
    list.KeyDown = [&](const QString& key) {
        keys.append(key);
        return handleKeys;
    };
    QTest::keyClick(&list, Qt::Key_Up);
    EXPECT_EQ(list.ListIndex(), 1);  // handled: the selection stays
    handleKeys = false;
    QTest::keyClick(&list, Qt::Key_Up);
    EXPECT_EQ(list.ListIndex(), 0);
    QTest::keyClick(&list, Qt::Key_Down);
    QTest::keyClick(&list, Qt::Key_Return);
    QTest::keyClick(&list, Qt::Key_Delete);
    QTest::keyClick(&list, Qt::Key_X);
    // Up appears twice because the handler is asked both when it takes the key and when it
    // declines it. Return arrives as 13, Delete as 127, and a letter as typed.
    EXPECT_EQ(keys, (QStringList{keyOf(30), keyOf(30), keyOf(31), keyOf(13), keyOf(127), QStringLiteral("x")}));

    // A throwing handler counts as not handled.
    list.KeyDown = [](const QString&) -> bool { throw RuntimeException(QStringLiteral("holder failed")); };
    QTest::keyClick(&list, Qt::Key_Up);
    // Down had put the selection on row 1, so reaching row 0 shows that the list went on after the
    // exception.
    EXPECT_EQ(list.ListIndex(), 0);
}

TEST(ListBoxOutsideModel, ShowsTheModelWithoutCopying)
{
    // Declared before the list, so it is destroyed after it and the list does not outlive the
    // model it shows.
    TableModel table(50, 4);
    ListBox list;
    list.setModel(&table);
    EXPECT_FALSE(list.usesRowModel());
    EXPECT_EQ(list.ListCount(), 50);
    EXPECT_EQ(list.ColumnCount(), 4);
    EXPECT_EQ(list.Cell(7, 3), QStringLiteral("r7c3"));
    EXPECT_EQ(list.RowTag(9), QVariant(QStringLiteral("tag9")));
    // The rows belong to the outside model, so the list refuses to add any. Selection still works
    // as with its own rows.
    EXPECT_THROW(list.AddRow(QStringLiteral("x")), UnsupportedOperationException);
    QSignalSpy changes(&list, &ListBox::Change);
    list.setListIndex(12);
    EXPECT_EQ(list.ListIndex(), 12);
    EXPECT_EQ(changes.count(), 1);

    list.setModel(nullptr);  // back to its own rows
    EXPECT_TRUE(list.usesRowModel());
    EXPECT_EQ(list.ListCount(), 0);
    list.AddRow(QStringLiteral("x"));
    EXPECT_EQ(list.ListCount(), 1);
}

// A folder's children have no place without it, so removing it removes them too. Selection goes by
// row and not by number: "c" stays selected while its position changes from 4 to 1, and to 2 after
// an insertion above it.
TEST(ListBoxHierarchy, RemovingAnExpandedFolderTakesItsChildren)
{
    ListBox list;
    QAbstractItemModelTester tester(&list.rowModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    list.setHierarchical(true);
    list.AddFolder(QStringLiteral("A"));
    list.AddRow(QStringLiteral("b"));
    list.AddRow(QStringLiteral("c"));
    QObject::connect(&list, &ListBox::ExpandRow, &list, [&](int) {
        list.AddRow(QStringLiteral("child 1"));
        list.AddRow(QStringLiteral("child 2"));
    });
    // Adds two children, which gives A, child 1, child 2, b, c and puts "c" at row 4.
    list.setExpanded(0, true);
    list.setListIndex(4);
    EXPECT_EQ(list.Cell(list.ListIndex(), 0), QStringLiteral("c"));

    list.RemoveRow(0);  // the folder and its two children
    ASSERT_EQ(list.ListCount(), 2);
    EXPECT_EQ(list.ListIndex(), 1);  // the selection stays on "c"
    EXPECT_EQ(list.Cell(1, 0), QStringLiteral("c"));
    list.InsertRow(1, QStringLiteral("mid"));
    EXPECT_EQ(list.ListIndex(), 2);
    EXPECT_EQ(list.Cell(2, 0), QStringLiteral("c"));
    EXPECT_EQ(list.Cell(1, 0), QStringLiteral("mid"));
}

namespace {

// Reads the rows through the list itself, so the result is the visible order from top to bottom.
QStringList columnTexts(const ListBox& list, int column)
{
    QStringList out;
    for (int row = 0; row < list.ListCount(); ++row)
        out.append(list.Cell(row, column));
    return out;
}

// Clears first, so cases that share a list do not see each other's rows.
void fill(ListBox& list, const QStringList& names)
{
    list.DeleteAllRows();
    for (const QString& name : names)
        list.AddRow(name);
}

// The enter event goes first, as in a real drag, giving the list the chance to accept or refuse
// the data. sendEvent returns after the event is handled, so the new order can be read right away.
void sendDrop(ListBox& list, QMimeData& data, const QPoint& at)
{
    QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(list.viewport(), &enter);
    QDropEvent drop(at, Qt::MoveAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(list.viewport(), &drop);
}

} // namespace

// The target is a position in the order before the move. Moving row 0 before row 2 takes "a" out
// and puts it in front of "c", where it ends up as row 1 and not 2. A row number outside the list
// moves nothing, while a target past the end means last.
TEST(ListBoxReorder, MoveRowPlacesTheRowBeforeTheGivenOne)
{
    struct Case {
        int row;
        int before;
        QStringList expected;
    };
    const QList<Case> cases = {
        {0, 2, {"b", "a", "c", "d"}},
        {0, 4, {"b", "c", "d", "a"}},
        {0, 99, {"b", "c", "d", "a"}},  // past the end: last
        {3, 0, {"d", "a", "b", "c"}},
        {2, 1, {"a", "c", "b", "d"}},
        {1, 1, {"a", "b", "c", "d"}},  // onto itself
        {1, 2, {"a", "b", "c", "d"}},  // just below itself
        {-1, 0, {"a", "b", "c", "d"}},
        {4, 0, {"a", "b", "c", "d"}},
    };
    ListBox list;
    for (const Case& c : cases) {
        fill(list, {"a", "b", "c", "d"});
        list.MoveRow(c.row, c.before);
        EXPECT_EQ(columnTexts(list, 0), c.expected) << c.row << " before " << c.before;
    }
}

// Ticks and selection are kept with the row and not with the position. Moving row 0 of three
// before row 3 makes it row 2, and row 0 must then show "b" without a tick.
TEST(ListBoxReorder, ChecksAndSelectionTravelWithTheRow)
{
    ListBox list;
    list.setColumnCount(2);
    list.setColumnType(1, ListBox::ColumnType::CheckBox);
    for (const char* name : {"a", "b", "c"})
        list.AddRow(QStringList{QString::fromLatin1(name), QString()});
    list.setCellCheck(0, 1, true);
    list.setSelected(0, true);
    list.MoveRow(0, 3);
    EXPECT_EQ(columnTexts(list, 0), QStringList({"b", "c", "a"}));
    EXPECT_TRUE(list.CellCheck(2, 1));
    EXPECT_FALSE(list.CellCheck(0, 1));
    EXPECT_EQ(list.ListIndex(), 2);
}

// A drop on the upper half of a row lands before it, on the lower half after it. The list has to
// be draggable and the data has to come from this same list.
TEST(ListBoxReorder, DropsMoveOnlyRowsOfTheSameDraggableList)
{
    ListBox list;
    list.resize(200, 300);
    list.show();
    fill(list, {"a", "b", "c", "d"});
    // One pixel inside the top edge keeps the point within the row; the lower helper does the same
    // at the bottom.
    const auto upperHalf = [&](int row) {
        const QRect cell = list.visualRect(list.model()->index(row, 0));
        return QPoint(cell.center().x(), cell.top() + 1);
    };
    const auto lowerHalf = [&](int row) {
        const QRect cell = list.visualRect(list.model()->index(row, 0));
        return QPoint(cell.center().x(), cell.bottom() - 1);
    };

    // Not draggable: a row drag is not taken.
    std::unique_ptr<QMimeData> data(list.rowDragData(0));
    sendDrop(list, *data, upperHalf(3));
    EXPECT_EQ(columnTexts(list, 0), QStringList({"a", "b", "c", "d"}));

    list.setRowsDraggable(true);
    // The drag data made earlier is used again and still names row 0, so the refusal before came
    // from the setting and not from the data.
    sendDrop(list, *data, upperHalf(3));  // lands before "d"
    EXPECT_EQ(columnTexts(list, 0), QStringList({"b", "c", "a", "d"}));

    // Drag data names a row by its position, and the last drop changed the positions. New data is
    // therefore made for each drop; row 3 is now "d".
    data.reset(list.rowDragData(3));
    sendDrop(list, *data, lowerHalf(0));  // "d" lands after "b"
    EXPECT_EQ(columnTexts(list, 0), QStringList({"b", "d", "c", "a"}));

    // Row 0 is "b" after the two moves before.
    data.reset(list.rowDragData(0));
    sendDrop(list, *data, QPoint(5, list.viewport()->height() - 2));  // below the rows: last
    EXPECT_EQ(columnTexts(list, 0), QStringList({"d", "c", "a", "b"}));

    // Another list's row, a row past the end and damaged data change nothing.
    ListBox other;
    other.setRowsDraggable(true);
    other.AddRow("x");
    for (QMimeData* foreign : {other.rowDragData(0), list.rowDragData(9), new QMimeData}) {
        // The caller owns the object that rowDragData returns, so each one is freed at the end of
        // its round.
        std::unique_ptr<QMimeData> owned(foreign);
        // The empty object gets the list's own data type with unreadable content, which tests the
        // reading of the data and not just the check of its type.
        if (owned->formats().isEmpty())
            owned->setData(ListBox::rowDragMimeType(), "garbage");
        sendDrop(list, *owned, upperHalf(0));
        EXPECT_EQ(columnTexts(list, 0), QStringList({"d", "c", "a", "b"}));
    }
}
