#include "DocumentTestSupport.h"

#include "documents/DataFolder.h"
#include "documents/FileTypes.h"
#include "platform/SpecialFolders.h"

#include <QMainWindow>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

using namespace wg;

namespace {
class DataFolderTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        DataFolder::reset();
    }
    void TearDown() override
    {
        DataFolder::reset();
        DocumentTest::TearDown();
    }
    QString data(const QString& relative) { return SpecialFolders::ApplicationFolder() + QStringLiteral("Data/") + relative; }
    void makeFolder(const QString& relative) { QDir().mkpath(data(relative)); }
    void makeDataFile(const QString& relative)
    {
        QDir().mkpath(QFileInfo(data(relative)).absolutePath());
        QFile file(data(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
};
} // namespace

TEST_F(DataFolderTest, NoDataFolderGivesNoVersions)
{
    EXPECT_FALSE(DataFolder::SetupDataFolder());
    EXPECT_EQ(DataFolder::getFolderItemCount(), -1);
    EXPECT_EQ(DataFolder::getFolderItemName(0), QString());
    EXPECT_EQ(DataFolder::getFolderItemReference(0), QString());
}

TEST_F(DataFolderTest, AnEmptyDataFolderIsFoundWithoutVersions)
{
    makeFolder(QString());
    EXPECT_TRUE(DataFolder::SetupDataFolder());
    EXPECT_EQ(DataFolder::getFolderItemCount(), -1);
}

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
MenuState state(QAction* action) { return {action->isEnabled(), action->isChecked()}; }
bool operator==(MenuState a, MenuState b) { return a.enabled == b.enabled && a.checked == b.checked; }
void PrintTo(MenuState s, std::ostream* os) { *os << (s.enabled ? "enabled" : "disabled") << (s.checked ? "+checked" : ""); }
} // namespace

TEST_F(DataFolderTest, TheCompareMenuFollowsTheFrontWindow)
{
    makeDataFile(QStringLiteral("NWN2_A/classes.2da"));
    makeFolder(QStringLiteral("NWN2_B"));
    ASSERT_TRUE(DataFolder::SetupDataFolder());
    DataFolder::setUpDataFolderMenuItems();

    QMenu compare;
    compare.addAction(QStringLiteral("Extract SQL"));
    compare.addSeparator();
    QAction* none = compare.addAction(QStringLiteral("None"));
    none->setObjectName(QStringLiteral("CompareNone"));
    compare.addSeparator();
    DataFolder::fillCompareMenu(&compare);
    const QList<QAction*> actions = compare.actions();
    ASSERT_EQ(actions.size(), 6);
    QAction* a = actions.at(4);
    QAction* b = actions.at(5);
    EXPECT_EQ(a->text(), QStringLiteral("NWN2_A"));
    EXPECT_EQ(b->text(), QStringLiteral("NWN2_B"));

    constexpr MenuState off{false, false};
    constexpr MenuState on{true, false};
    constexpr MenuState onChecked{true, true};

    // The main window in front: nothing to compare.
    QMainWindow main;
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    DataFolder::fillCompareMenu(&compare);
    EXPECT_EQ(state(a), off);
    EXPECT_EQ(state(b), off);
    EXPECT_EQ(state(none), off);

    // A 2DA window "classes.2da" in front.
    const QString file = makeFile(QStringLiteral("work/classes.2da"));
    auto* table = new FakeDocument;
    table->compares = true;
    table->Constructor(file, &FileTypes::Application2da());
    table->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(table));
    DataFolder::fillCompareMenu(&compare);
    EXPECT_EQ(state(a), on);
    EXPECT_EQ(state(b), off);
    EXPECT_EQ(state(none), onChecked);

    a->trigger();
    EXPECT_EQ(table->selected, QStringList{data(QStringLiteral("NWN2_A"))});
    DataFolder::fillCompareMenu(&compare);
    EXPECT_EQ(state(a), onChecked);
    EXPECT_EQ(state(none), on);
    a->trigger();  // checked already: nothing is called
    EXPECT_EQ(table->selected.size(), 1);
    none->trigger();
    EXPECT_EQ(table->unselected, 1);
    DataFolder::fillCompareMenu(&compare);
    EXPECT_EQ(state(none), onChecked);
    none->trigger();
    EXPECT_EQ(table->unselected, 1);

    // An untitled table: no version holds its name.
    auto* untitled = new FakeDocument;
    untitled->compares = true;
    untitled->Constructor(QString(), &FileTypes::Application2da());
    untitled->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(untitled));
    DataFolder::fillCompareMenu(&compare);
    EXPECT_EQ(state(a), off);
    EXPECT_EQ(state(none), onChecked);

    // An archive window takes no part.
    auto* archive = new FakeDocument;
    archive->Constructor(makeFile(QStringLiteral("other/classes.2da")), &FileTypes::DocumentErf());
    archive->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(archive));
    DataFolder::fillCompareMenu(&compare);
    EXPECT_EQ(state(a), off);
    EXPECT_EQ(state(none), off);
}
