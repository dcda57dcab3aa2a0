#include "PaneHostTest.h"

#include "panes/TabPanel.h"

#include <QTabBar>

using namespace wg;

namespace {

class TabPanelTest : public PaneHostTest {
protected:
    // Presses and releases the mouse where tab `index` is drawn, on whatever
    // widget the window has at that point, as a user's click lands.
    void clickTab(TabPanel& panel, int index)
    {
        const QPoint inBar = panel.tabBar()->tabRect(index).center();
        const QPoint inWindow = panel.tabBar()->mapTo(window, inBar);
        QWidget* target = window->childAt(inWindow);
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(window, inWindow));
    }
};

} // namespace

TEST_F(TabPanelTest, EveryClickOnATabShowsItsPageInAnyOrder)
{
    struct Case {
        const char* file;
        const char* pane;
    };
    const Case cases[] = {{"feat.2da", "FeatPane"},
                          {"henchspells.2da", "HenchSpellsPane"},
                          {"nwn2_deities.2da", "Nwn2DeitiesPane"},
                          {"placeables.2da", "PlaceablesPane"},
                          {"spells.2da", "SpellsPane"},
                          {"classes.2da", "ClassesPane"},
                          {"baseitems.2da", "BaseitemsPane"},
                          {"appearance.2da", "AppearancePane"},
                          {"CompleteModulesNWN2.2da", "ModulesPane"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pane);
        ContainerPane* pane = openText(QString::fromLatin1(c.file), "2DA V2.0\n\n   Label\n0  first\n1  second\n",
                                       QString::fromLatin1(c.pane));
        ASSERT_NE(pane, nullptr);
        ASSERT_TRUE(showActive());
        auto* panel = pane->findChild<TabPanel*>(QStringLiteral("TabPanel1"));
        ASSERT_NE(panel, nullptr);
        const int last = panel->count() - 1;
        ASSERT_GE(last, 1);
        // Forward, backward, then jumps between the ends and the second tab.
        QList<int> order;
        for (int index = 1; index <= last; ++index)
            order << index;
        for (int index = last - 1; index >= 0; --index)
            order << index;
        order << last << 1 << 0 << last << 0;
        for (const int index : std::as_const(order)) {
            SCOPED_TRACE(index);
            clickTab(*panel, index);
            EXPECT_EQ(panel->currentIndex(), index);
            EXPECT_EQ(panel->tabBar()->currentIndex(), index);
            for (int page = 0; page <= last; ++page)
                EXPECT_EQ(panel->widget(page)->isVisible(), page == index) << "page " << page;
        }
        // A row load keeps the page the user chose, and the tabs keep working.
        clickTab(*panel, 1);
        window->ToggleDataShowRow(1);
        EXPECT_EQ(panel->currentIndex(), 1);
        clickTab(*panel, 0);
        EXPECT_EQ(panel->currentIndex(), 0);
        window->hide();
    }
}
