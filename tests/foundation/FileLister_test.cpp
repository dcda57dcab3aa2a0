/*
 * Checks the file list against a small folder tree on disk, written again for each test. A hyphen
 * at the start or end of a name marks an item as excluded: its row shows the name without that
 * marker and has no tick. listfiles fills the rows for one folder, and setExpanded reads a
 * subfolder from disk when its row is opened. Rows are looked up by shown name just before use,
 * because opening a folder shifts the rows below it.
 */
#include "foundation_gui/FileLister.h"

#include "platform/gui/SystemBeep.h"
#include "support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

using namespace wg;

namespace {

class FileListerTest : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        for (const char* file : {"src/-readme.txt", "src/notes-", "src/-both-", "src/.hidden", "src/plain.txt",
                                 "src/old-/a.txt", "src/old-/deeper/b.txt", "src/old-/deeper/deepest/c.txt"})
            writeFile(QString::fromLatin1(file), "x");
        // The folders above come with their files; an empty one has to be made by itself.
        QDir().mkpath(root() + QStringLiteral("src/empty"));
    }

    FolderItem source() const { return FolderItem(root() + QStringLiteral("src")); }

    // Shown name and tick of every row, in list order, indented by depth.
    static QStringList rows(const FileLister& list)
    {
        QStringList out;
        for (int i = 0; i < list.ListCount(); ++i)
            out << QString(list.RowDepth(i) * 2, u' ') + list.Cell(i, 0) + (list.CellCheck(i, 1) ? QStringLiteral(" [x]") : QStringLiteral(" [ ]"));
        return out;
    }
    // Gives the first row with that shown name, so -readme.txt is looked up as readme.txt; -1 if
    // no row has it.
    static int rowNamed(const FileLister& list, const QString& name)
    {
        for (int i = 0; i < list.ListCount(); ++i)
            if (list.Cell(i, 0) == name)
                return i;
        return -1;
    }
};

} // namespace

// With a hyphen at both ends just the last one goes: -both- is shown as -both. The order follows
// the names on disk, which is why readme.txt, stored as -readme.txt, comes before empty.
TEST_F(FileListerTest, MarkersGiveNamesAndTicks)
{
    FileLister list;
    list.listfiles(source(), -1);
    EXPECT_EQ(list.base, source());
    EXPECT_EQ(list.ColumnCount(), 2);
    EXPECT_EQ(list.ColumnWidths(), QStringLiteral("520,40,0,0"));
    EXPECT_FALSE(list.HasHeading());
    EXPECT_EQ(list.columnType(1), ListBox::ColumnType::CheckBox);
    // Sorted by name, as the platform lists them; .hidden is left out.
    EXPECT_EQ(rows(list), (QStringList{"-both [ ]", "readme.txt [ ]", "empty [x]", "notes [ ]", "old [ ]",
                                       "plain.txt [x]"}));
    const int readme = rowNamed(list, QStringLiteral("readme.txt"));
    // Column 2 lies past the two counted columns and keeps the path on disk, marker included,
    // which the shown name alone could not give.
    EXPECT_EQ(list.Cell(readme, 2), root() + QStringLiteral("src/-readme.txt"));
    EXPECT_TRUE(list.RowIsFolder(rowNamed(list, QStringLiteral("old"))));
    EXPECT_FALSE(list.RowIsFolder(readme));
}

TEST_F(FileListerTest, ExcludedFolderUntickesTwoLevels)
{
    FileLister list;
    list.listfiles(source(), -1);
    // Outer folders are opened first, since an inner one has no row to look up before that.
    list.setExpanded(rowNamed(list, QStringLiteral("old")), true);
    list.setExpanded(rowNamed(list, QStringLiteral("deeper")), true);
    list.setExpanded(rowNamed(list, QStringLiteral("deepest")), true);
    EXPECT_EQ(rows(list), (QStringList{"-both [ ]", "readme.txt [ ]", "empty [x]", "notes [ ]", "old [ ]",
                                       "  a.txt [ ]", "  deeper [ ]", "    b.txt [ ]", "    deepest [ ]",
                                       "      c.txt [x]", "plain.txt [x]"}));
}

TEST_F(FileListerTest, CollapseAndExpandShowsTheDiskAnew)
{
    FileLister list;
    list.listfiles(source(), -1);
    const int old = rowNamed(list, QStringLiteral("old"));
    list.setExpanded(old, true);
    ASSERT_TRUE(QFile::rename(root() + QStringLiteral("src/old-/a.txt"), root() + QStringLiteral("src/old-/-a.txt")));
    // Closing takes the child rows away; old stays valid because they all come after it.
    list.setExpanded(old, false);
    EXPECT_EQ(rowNamed(list, QStringLiteral("a.txt")), -1);
    ASSERT_TRUE(QFile::rename(root() + QStringLiteral("src/old-/-a.txt"), root() + QStringLiteral("src/old-/z.txt")));
    list.setExpanded(old, true);
    EXPECT_EQ(list.Cell(old + 1, 0), QStringLiteral("deeper"));
    EXPECT_EQ(list.Cell(old + 2, 0), QStringLiteral("z.txt"));
}

TEST_F(FileListerTest, ExpandingAVanishedFolderBeepsAndAddsNothing)
{
    FileLister list;
    list.listfiles(source(), -1);
    const int empty = rowNamed(list, QStringLiteral("empty"));
    ASSERT_TRUE(QDir(root() + QStringLiteral("src/empty")).removeRecursively());
    // The beep counter is not tied to this list, so the test compares with the value before the
    // call.
    const quint64 beeps = SystemBeep::count();
    const int count = list.ListCount();
    list.setExpanded(empty, true);
    EXPECT_EQ(SystemBeep::count(), beeps + 1);
    EXPECT_EQ(list.ListCount(), count);
}

TEST_F(FileListerTest, ListingReplacesClearsAndIgnoresFiles)
{
    FileLister list;
    list.ClearFiles();  // on an empty list
    EXPECT_EQ(list.ListCount(), 0);
    EXPECT_TRUE(list.base.isNull());

    list.listfiles(source(), -1);
    const int shown = list.ListCount();
    list.listfiles(FolderItem(root() + QStringLiteral("src/plain.txt")), -1);  // a file changes nothing
    EXPECT_EQ(list.ListCount(), shown);
    EXPECT_EQ(list.base, source());

    list.listfiles(FolderItem(root() + QStringLiteral("src/old-")), -1);  // replaces the rows
    // Both rows lack a tick because the listed folder itself, old-, has the marker.
    EXPECT_EQ(rows(list), (QStringList{"a.txt [ ]", "deeper [ ]"}));

    list.ClearFiles();
    EXPECT_EQ(list.ListCount(), 0);
    EXPECT_TRUE(list.base.isNull());
}

TEST_F(FileListerTest, SelectionChangeKeepsTheRowBeforeTheHolderHears)
{
    FileLister list;
    list.listfiles(source(), -1);
    QList<int> seen;
    // The slot reads oldlistindex while the signal is being sent, so it sees 3 only if the list
    // stored the new row first; -1 means no selection.
    QObject::connect(&list, &ListBox::Change, &list, [&] { seen << list.oldlistindex; });
    list.setListIndex(3);
    list.setListIndex(-1);
    EXPECT_EQ(seen, (QList<int>{3, -1}));
}
