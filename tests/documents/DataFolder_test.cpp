/*
 * Exercises version folders under the application's Data folder and the Compare menu entries built
 * from them. The fixture starts each test with DataFolder reset, and its helpers create folders
 * and empty files on disk. SetupDataFolder then scans the disk, addFolder can add further folders,
 * and setUpDataFolderMenuItems turns the list into menu entries. The menu tests bring a window to
 * the front, run an enable pass, and compare each entry's enabled and checked flags. Choosing an
 * entry is checked through what the FakeDocument recorded.
 */
#include "DocumentTestSupport.h"
#include "support/MenuCaption.h"

#include "documents/DataFolder.h"
#include "documents/FileTypes.h"
#include "platform/SpecialFolders.h"

#include <QMainWindow>
#include "platform/gui/MenuDispatch.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace wg;

namespace {
class DataFolderTest : public DocumentTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so both resets run inside its
        // lifetime. DataFolder's list is reached through static calls and would otherwise carry
        // over from one test to the next.
        DocumentTest::SetUp();
        DataFolder::reset();
    }
    void TearDown() override
    {
        DataFolder::reset();
        DocumentTest::TearDown();
    }
    // The relative part is appended as is, so an empty string gives the Data folder itself with a
    // trailing slash.
    QString data(const QString& relative) { return SpecialFolders::ApplicationFolder() + QStringLiteral("Data/") + relative; }
    void makeFolder(const QString& relative) { QDir().mkpath(data(relative)); }
    void makeDataFile(const QString& relative)
    {
        // QFile does not create missing parent folders, so they are made before the open.
        QDir().mkpath(QFileInfo(data(relative)).absolutePath());
        QFile file(data(relative));
        // A failed assertion returns from this helper only; the calling test carries on. The file
        // is left empty and is closed when the QFile goes out of scope.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
};
} // namespace

TEST_F(DataFolderTest, NoDataFolderGivesNoVersions)
{
    EXPECT_FALSE(DataFolder::SetupDataFolder());
    // The count is really the highest valid index, so an empty list gives -1 and two folders give
    // 1.
    EXPECT_EQ(DataFolder::getFolderItemCount(), -1);
    EXPECT_EQ(DataFolder::getFolderItemName(0), QString());
    EXPECT_EQ(DataFolder::getFolderItemReference(0), QString());
}

TEST_F(DataFolderTest, AnEmptyDataFolderIsFoundWithoutVersions)
{
    // Creates Data with nothing in it: setup now succeeds, yet the list stays empty.
    makeFolder(QString());
    EXPECT_TRUE(DataFolder::SetupDataFolder());
    EXPECT_EQ(DataFolder::getFolderItemCount(), -1);
}

// The NWN2 prefix matches in any letter case, and only folders count. Of the five entries made
// here, NWN1 and Readme.txt fail on the name, and "NWN2 notes.txt" fails because it is a file.
TEST_F(DataFolderTest, OnlyFoldersNamedNWN2AreVersions)
{
    makeFolder(QStringLiteral("NWN2_1.06"));
    makeFolder(QStringLiteral("nwn2 patch"));
    makeFolder(QStringLiteral("NWN1"));
    makeDataFile(QStringLiteral("Readme.txt"));
    makeDataFile(QStringLiteral("NWN2 notes.txt"));
    EXPECT_TRUE(DataFolder::SetupDataFolder());
    EXPECT_EQ(DataFolder::getFolderItemCount(), 1);
    EXPECT_EQ(DataFolder::getFolderItemName(0), QStringLiteral("NWN2_1.06"));
    EXPECT_EQ(DataFolder::getFolderItemName(1), QStringLiteral("nwn2 patch"));
    // An index past either end gives an empty string, so 2 and -1 are both accepted as arguments.
    EXPECT_EQ(DataFolder::getFolderItemName(2), QString());
    EXPECT_EQ(DataFolder::getFolderItemName(-1), QString());
    EXPECT_EQ(DataFolder::getFolderItemReference(1), data(QStringLiteral("nwn2 patch")));
    EXPECT_EQ(DataFolder::getFolderItemReference(2), QString());
}

namespace {
struct MenuState {
    bool enabled;
    bool checked;
};
MenuState state(const MenuItem* item) { return {item->Enabled(), item->Checked()}; }
// EXPECT_EQ needs this operator, and GoogleTest finds PrintTo by argument type to print a readable
// state when a comparison fails.
bool operator==(MenuState a, MenuState b) { return a.enabled == b.enabled && a.checked == b.checked; }
void PrintTo(MenuState s, std::ostream* os) { *os << (s.enabled ? "enabled" : "disabled") << (s.checked ? "+checked" : ""); }

// Shows the window in front and runs the enable pass for it.
void inFront(MenuBar& bar, QWidget* window)
{
    window->show();
    // If the window is not exposed in time, this leaves the helper before the enable pass, and the
    // menu keeps its earlier state.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    MenuManager::showInFront(window);
    MenuDispatch::enablePass(bar, window);
}
} // namespace

TEST_F(DataFolderTest, TheCompareMenuFollowsTheFrontWindow)
{
    makeDataFile(QStringLiteral("NWN2_A/classes.2da"));
    makeFolder(QStringLiteral("NWN2_B"));
    ScopedMenuBar menus;
    MenuItem* compare = menus.addMenu(QStringLiteral("CompareMenu"),
                                      {QStringLiteral("CompareExtractSQL"), QStringLiteral("-"),
                                       QStringLiteral("CompareExtractDiff"), QStringLiteral("CompareRevertLine"),
                                       QStringLiteral("-")});
    auto* none = new VersionNoneMenuItem;
    compare->Append(none);
    compare->Append(new MenuItem(QString(), QStringLiteral("-")));
    ASSERT_TRUE(DataFolder::SetupDataFolder());
    DataFolder::setUpDataFolderMenuItems();
    // Five items from addMenu, the None item and a separator make seven, so the two version
    // folders land at indexes 7 and 8.
    ASSERT_EQ(compare->Count(), 9);
    MenuItem* a = compare->Item(7);
    MenuItem* b = compare->Item(8);
    EXPECT_EQ(a->Text(), QStringLiteral("NWN2_A"));
    EXPECT_EQ(b->Text(), QStringLiteral("NWN2_B"));
    EXPECT_EQ(none->Text(), QStringLiteral("None"));

    constexpr MenuState off{false, false};
    constexpr MenuState on{true, false};
    constexpr MenuState onChecked{true, true};

    // The main window in front: nothing to compare.
    QMainWindow main;
    inFront(menus.bar, &main);
    EXPECT_EQ(state(a), off);
    EXPECT_EQ(state(b), off);
    EXPECT_EQ(state(none), off);

    // A 2DA window "classes.2da" in front.
    auto* table = new FakeDocument;
    table->compares = true;
    table->Constructor(makeFile(QStringLiteral("work/classes.2da")), &FileTypes::Application2da());
    inFront(menus.bar, table);
    // Only the file name is matched: the table lies in work/, and NWN2_A holds a classes.2da while
    // NWN2_B is empty. With no version chosen yet, None carries the check.
    EXPECT_EQ(state(a), on);
    EXPECT_EQ(state(b), off);
    EXPECT_EQ(state(none), onChecked);

    MenuDispatch::choose(menus.bar, a, table);
    EXPECT_EQ(table->selected, QStringList{data(QStringLiteral("NWN2_A"))});
    // The check marks are read after another enable pass, which shows the check moved from None to
    // NWN2_A.
    MenuDispatch::enablePass(menus.bar, table);
    EXPECT_EQ(state(a), onChecked);
    EXPECT_EQ(state(none), on);
    MenuDispatch::choose(menus.bar, a, table);  // checked already: nothing is called
    EXPECT_EQ(table->selected.size(), 1);
    MenuDispatch::choose(menus.bar, none, table);
    EXPECT_EQ(table->unselected, 1);
    MenuDispatch::enablePass(menus.bar, table);
    EXPECT_EQ(state(none), onChecked);
    MenuDispatch::choose(menus.bar, none, table);
    EXPECT_EQ(table->unselected, 1);

    // An untitled table: no version holds its name.
    auto* untitled = new FakeDocument;
    untitled->compares = true;
    untitled->Constructor(QString(), &FileTypes::Application2da());
    inFront(menus.bar, untitled);
    EXPECT_EQ(state(a), off);
    // None stays available because the window does take part in comparing, even though no version
    // can be offered.
    EXPECT_EQ(state(none), onChecked);

    // An archive window takes no part, even under a name a version holds.
    auto* archive = new FakeDocument;
    // Unlike the two tables, this document leaves compares unset. Its name matches the file in
    // NWN2_A, so the disabled entries come from the kind of window and not from a failed lookup.
    archive->Constructor(makeFile(QStringLiteral("other/classes.2da")), &FileTypes::DocumentErf());
    inFront(menus.bar, archive);
    EXPECT_EQ(state(a), off);
    EXPECT_EQ(state(none), off);
}

// A table named with Qt's modified-mark placeholder is looked up under its
// own name in each version folder, and a version folder named "-" is an
// entry of the Compare menu that can be chosen, never a separator.
TEST_F(DataFolderTest, OddNamesAreLookedUpAndListedAsWritten)
{
    makeDataFile(QStringLiteral("NWN2_A/skills[*]v2.2da"));
    makeDataFile(QStringLiteral("NWN2_B/skillsv2.2da"));  // the name with its brackets lost
    ScopedMenuBar menus;
    MenuItem* compare = menus.addMenu(QStringLiteral("CompareMenu"), {QStringLiteral("CompareExtractSQL"), QStringLiteral("-")});
    ASSERT_TRUE(DataFolder::SetupDataFolder());
    makeDataFile(QStringLiteral("-/skills[*]v2.2da"));
    // The scan takes only names starting with NWN2, so "-" and the tabbed name have to be added by
    // hand, before the menu entries are built.
    DataFolder::addFolder(data(QStringLiteral("-")));
    makeDataFile(QStringLiteral("v1\tfinal/skills[*]v2.2da"));
    DataFolder::addFolder(data(QStringLiteral("v1\tfinal")));
    DataFolder::setUpDataFolderMenuItems();
    // Two items from addMenu plus four folders, with the scanned ones at 2 and 3 and the added
    // ones at 4 and 5.
    ASSERT_EQ(compare->Count(), 6);
    EXPECT_TRUE(compare->Item(1)->isSeparator());
    MenuItem* a = compare->Item(2);
    MenuItem* b = compare->Item(3);
    MenuItem* dash = compare->Item(4);
    EXPECT_EQ(dash->Text(), QStringLiteral("-"));
    EXPECT_FALSE(dash->isSeparator());

    auto* table = new FakeDocument;
    table->compares = true;
    table->Constructor(makeFile(QStringLiteral("work/skills[*]v2.2da")), &FileTypes::Application2da());
    EXPECT_EQ(table->title(), QStringLiteral("skills[*]v2.2da"));
    inFront(menus.bar, table);
    EXPECT_EQ(state(a), (MenuState{true, false}));
    // NWN2_B holds only skillsv2.2da, so a lookup that dropped "[*]" would wrongly enable this
    // entry.
    EXPECT_EQ(state(b), (MenuState{false, false}));
    EXPECT_EQ(state(dash), (MenuState{true, false}));
    MenuDispatch::choose(menus.bar, dash, table);
    EXPECT_EQ(table->selected, QStringList{data(QStringLiteral("-"))});
    // A folder named with a tab: its entry keeps the name, finds the table and is chosen by it.
    MenuItem* tabbed = compare->Item(5);
    EXPECT_EQ(tabbed->Text(), QStringLiteral("v1\tfinal"));
    // Qt menus treat a tab as the start of the shortcut column, so the caption shows the visible
    // symbol U+2409 while Text() keeps the real tab.
    EXPECT_EQ(tabbed->shownCaption(), test::asMenuShows(QStringLiteral("v1\u2409final")));
    inFront(menus.bar, table);
    EXPECT_EQ(state(tabbed), (MenuState{true, false}));
    // The document appends each selection to this list, so it is emptied to leave just the next
    // choice to compare.
    table->selected.clear();
    MenuDispatch::choose(menus.bar, tabbed, table);
    EXPECT_EQ(table->selected, QStringList{data(QStringLiteral("v1\tfinal"))});
    // A folder named with a right-to-left override: written out, never reordering the caption, and chosen by its name.
    makeDataFile(QStringLiteral("NWN2\u202Egpj.1v/skills[*]v2.2da"));
    DataFolder::addFolder(data(QStringLiteral("NWN2\u202Egpj.1v")));
    DataFolder::setUpDataFolderMenuItems();
    // Looked up by text, so the test does not depend on where the second menu setup places the new
    // entry.
    MenuItem* overridden = nullptr;
    for (MenuItem* item : compare->children()) {
        if (item->Text() == QStringLiteral("NWN2\u202Egpj.1v"))
            overridden = item;
    }
    ASSERT_NE(overridden, nullptr);
    // The doubled backslash makes the expected caption contain a plain backslash, u and 202E as
    // visible characters, while Text() still holds the single override character.
    EXPECT_EQ(overridden->shownCaption(), QStringLiteral("NWN2\\u202Egpj.1v"));
    inFront(menus.bar, table);
    EXPECT_EQ(state(overridden), (MenuState{true, false}));
    table->selected.clear();
    MenuDispatch::choose(menus.bar, overridden, table);
    EXPECT_EQ(table->selected, QStringList{data(QStringLiteral("NWN2\u202Egpj.1v"))});
}
