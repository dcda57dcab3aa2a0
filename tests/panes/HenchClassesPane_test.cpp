/*
 * Drives the henchclasses.2da form through the shared host fixture: its layout, browsing real
 * rows, and typing. The columns() list ties the tests together, since a column name plus "Field"
 * is the name of its edit control. The first two tests need the real table and skip without it,
 * while the third brings its own small table as text and so runs anywhere.
 */
#include "PaneHostTest.h"

#include "panes/HenchClassesPane.h"

#include <gtest/gtest.h>

using namespace wg;

namespace {

const QString kType = QStringLiteral("HenchClassesPane");

class HenchClassesPaneTest : public PaneHostTest {
protected:
    // The order matters: Flags, then FeatSpell1 to FeatSpell11, is also the expected focus order.
    QStringList columns() const
    {
        QStringList names{QStringLiteral("Flags")};
        for (int index = 1; index <= 11; ++index)
            names << QStringLiteral("FeatSpell%1").arg(index);
        return names;
    }
};

} // namespace

TEST_F(HenchClassesPaneTest, FormListsTheFieldsInFocusOrder)
{
    if (!haveRealData())
        GTEST_SKIP() << "no real data";
    ContainerPane* pane = openTable(realTable("nwn2/2da/henchclasses.2da"), kType);
    ASSERT_NE(dynamic_cast<HenchClassesPane*>(pane), nullptr);
    EXPECT_EQ(pane->size(), QSize(564, 591));
    EXPECT_TRUE(PaneFormChecks::duplicateNames(*pane).isEmpty());
    // Two controls per column: eleven feat spells and Flags make 24.
    EXPECT_EQ(PaneFormChecks::controlsOf(*pane).size(), 2 * (11 + 1));
    QStringList fields;
    for (const QString& column : columns())
        fields << column + QStringLiteral("Field");
    EXPECT_EQ(PaneFormChecks::focusOrder(*pane, *pane), fields);
    EXPECT_TRUE(PaneFormChecks::saveScreenshot(*pane, kType));
}

TEST_F(HenchClassesPaneTest, EveryRealRowLoadsWithoutAWrite)
{
    if (!haveRealData())
        GTEST_SKIP() << "no real data";
    ContainerPane* pane = openTable(realTable("nwn2/2da/henchclasses.2da"), kType);
    ASSERT_NE(pane, nullptr);
    // The snapshot must be taken before any row is shown, so that a write caused by loading a row
    // shows up as a difference.
    const QList<QStringList> before = allCells();
    showEveryRow();
    EXPECT_EQ(allCells(), before);
    EXPECT_FALSE(window->IsDocumentEdited());
    window->ToggleDataShowRow(2);
    for (const QString& column : columns())
        EXPECT_EQ(field(column + QStringLiteral("Field"))->text(), window->Base2DA->getValue(2, column, true)) << column.toStdString();
}

TEST_F(HenchClassesPaneTest, TypingWritesEachText)
{
    // FeatSpell2 is left out on purpose, for the checks at the end.
    const QByteArray table = "2DA V2.0\n\n   Label Flags FeatSpell1 FeatSpell3\n0  One   12    ****       ****\n";
    ContainerPane* pane = openText(QStringLiteral("henchclasses.2da"), table, kType);
    ASSERT_NE(pane, nullptr);
    auto* edit = field(QStringLiteral("FeatSpell3Field"));
    for (const char* text : {"a", "ab", "abc"}) {
        // Only the last character is typed in each round, so "ab" builds on the "a" already in the
        // field.
        QTest::keyClick(edit, text[qstrlen(text) - 1]);
        EXPECT_EQ(cell(0, QStringLiteral("FeatSpell3")), QString::fromLatin1(text));
    }
    EXPECT_TRUE(window->IsDocumentEdited());
    // Clearing the field must store the 2DA blank marker, not an empty cell.
    retype(QStringLiteral("FlagsField"), QString());
    EXPECT_EQ(cell(0, QStringLiteral("Flags")), "****");
    // A column the table lacks reads empty and keeps what is typed out of the table.
    EXPECT_EQ(field(QStringLiteral("FeatSpell2Field"))->text(), "");
    EXPECT_FALSE(field(QStringLiteral("FeatSpell2Field"))->isEnabled());
}
