/*
 * Runs the same three checks on the henchclasses and henchracial forms. A FeatList describes one
 * form, and the fixture's check methods take it as their argument, so each test is a single call.
 * The form and row checks open the real table and skip without it; the typing check opens a small
 * table given as text. To alter a check for both forms, change the helper; to alter what one form
 * expects, change its FeatList constant.
 */
#include "PaneHostTest.h"

#include "panes/HenchClassesPane.h"
#include "panes/HenchRacialPane.h"

#include <gtest/gtest.h>

using namespace wg;

namespace {

// The two henchman feat-list forms differ only in their table, pane and count.
struct FeatList {
    QString type;
    const char* realFile;
    QString fileName;
    // Number of FeatSpell columns, counted from 1 and without Flags. It sets both the expected
    // focus order and the control count.
    int featSpells;
};

class HenchFeatListTest : public PaneHostTest {
protected:
    static QStringList columns(const FeatList& list)
    {
        QStringList names{QStringLiteral("Flags")};
        for (int index = 1; index <= list.featSpells; ++index)
            names << QStringLiteral("FeatSpell%1").arg(index);
        return names;
    }

    // GTEST_SKIP and ASSERT_NE return only from this helper, not from its caller. That is enough
    // here because the calling tests do nothing afterwards.
    void checkForm(const FeatList& list)
    {
        if (!haveRealData())
            GTEST_SKIP() << "no real data";
        ContainerPane* pane = openTable(realTable(list.realFile), list.type);
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->size(), QSize(564, 591));
        EXPECT_TRUE(PaneFormChecks::duplicateNames(*pane).isEmpty());
        // A field and one more control per column, Flags included: 24 for eleven feat spells, 12
        // for five.
        EXPECT_EQ(PaneFormChecks::controlsOf(*pane).size(), 2 * (list.featSpells + 1));
        QStringList fields;
        for (const QString& column : columns(list))
            fields << column + QStringLiteral("Field");
        EXPECT_EQ(PaneFormChecks::focusOrder(*pane, *pane), fields);
        EXPECT_TRUE(PaneFormChecks::saveScreenshot(*pane, list.type));
    }

    void checkEveryRealRow(const FeatList& list)
    {
        if (!haveRealData())
            GTEST_SKIP() << "no real data";
        ASSERT_NE(openTable(realTable(list.realFile), list.type), nullptr);
        // Taken after opening and before browsing, so the comparison covers just what showing the
        // rows does.
        const QList<QStringList> before = allCells();
        showEveryRow();
        EXPECT_EQ(allCells(), before);
        EXPECT_FALSE(window->IsDocumentEdited());
        // Browsing leaves another row on show, so row 2 is selected before its fields are compared
        // with the table.
        window->ToggleDataShowRow(2);
        for (const QString& column : columns(list))
            EXPECT_EQ(field(column + QStringLiteral("Field"))->text(), window->Base2DA->getValue(2, column, true))
                << column.toStdString();
    }

    // One table text serves both forms, as it holds only columns that both have. It lacks
    // FeatSpell2, which the last two checks rely on.
    void checkTyping(const FeatList& list)
    {
        const QByteArray table = "2DA V2.0\n\n   Label Flags FeatSpell1 FeatSpell3\n0  One   12    ****       ****\n";
        ASSERT_NE(openText(list.fileName, table, list.type), nullptr);
        auto* edit = field(QStringLiteral("FeatSpell3Field"));
        for (const char* text : {"a", "ab", "abc"}) {
            // Sends one key per round, the last of the text, so the cell is checked after every
            // keystroke.
            QTest::keyClick(edit, text[qstrlen(text) - 1]);
            EXPECT_EQ(cell(0, QStringLiteral("FeatSpell3")), QString::fromLatin1(text));
        }
        EXPECT_TRUE(window->IsDocumentEdited());
        retype(QStringLiteral("FlagsField"), QString());
        EXPECT_EQ(cell(0, QStringLiteral("Flags")), "****");
        // A column the table lacks reads empty and takes no edit.
        EXPECT_EQ(field(QStringLiteral("FeatSpell2Field"))->text(), "");
        EXPECT_FALSE(field(QStringLiteral("FeatSpell2Field"))->isEnabled());
    }
};

const FeatList kClasses{QStringLiteral("HenchClassesPane"), "nwn2/2da/henchclasses.2da",
                        QStringLiteral("henchclasses.2da"), 11};
const FeatList kRacial{QStringLiteral("HenchRacialPane"), "nwn2/2da/henchracial.2da",
                       QStringLiteral("henchracial.2da"), 5};

// Empty subclasses, so that each form's tests are reported under its own suite name.
class HenchClassesPaneTest : public HenchFeatListTest {};
class HenchRacialPaneTest : public HenchFeatListTest {};

} // namespace

TEST_F(HenchClassesPaneTest, FormListsTheFieldsInFocusOrder)
{
    checkForm(kClasses);
}

TEST_F(HenchClassesPaneTest, EveryRealRowLoadsWithoutAWrite)
{
    checkEveryRealRow(kClasses);
}

TEST_F(HenchClassesPaneTest, TypingWritesEachText)
{
    checkTyping(kClasses);
}

TEST_F(HenchRacialPaneTest, FormListsTheFieldsInFocusOrder)
{
    checkForm(kRacial);
}

TEST_F(HenchRacialPaneTest, EveryRealRowLoadsWithoutAWrite)
{
    checkEveryRealRow(kRacial);
}

TEST_F(HenchRacialPaneTest, TypingWritesEachText)
{
    checkTyping(kRacial);
}
