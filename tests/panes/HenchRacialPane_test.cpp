/*
 * Checks the henchracial.2da form: its controls and focus order, that showing real rows changes
 * nothing, and that typed text reaches the table at once. The tests find each edit control by its
 * column name plus "Field", with columns() as the common list. Layout and browsing depend on the
 * real table and are skipped when it is absent; typing uses a table written in the test.
 */
#include "PaneHostTest.h"

#include "panes/HenchRacialPane.h"

#include <gtest/gtest.h>

using namespace wg;

namespace {

const QString kType = QStringLiteral("HenchRacialPane");

class HenchRacialPaneTest : public PaneHostTest {
protected:
    QStringList columns() const
    {
        QStringList names{QStringLiteral("Flags")};
        // Five feat spells here; the control count in the form test repeats this number, so change
        // both together.
        for (int index = 1; index <= 5; ++index)
            names << QStringLiteral("FeatSpell%1").arg(index);
        return names;
    }
};

} // namespace

TEST_F(HenchRacialPaneTest, FormListsTheFieldsInFocusOrder)
{
    if (!haveRealData())
        GTEST_SKIP() << "no real data";
    ContainerPane* pane = openTable(realTable("nwn2/2da/henchracial.2da"), kType);
    ASSERT_NE(dynamic_cast<HenchRacialPane*>(pane), nullptr);
    EXPECT_EQ(pane->size(), QSize(564, 591));
    EXPECT_TRUE(PaneFormChecks::duplicateNames(*pane).isEmpty());
    // Six columns with two controls each make 12.
    EXPECT_EQ(PaneFormChecks::controlsOf(*pane).size(), 2 * (5 + 1));
    QStringList fields;
    for (const QString& column : columns())
        fields << column + QStringLiteral("Field");
    EXPECT_EQ(PaneFormChecks::focusOrder(*pane, *pane), fields);
    EXPECT_TRUE(PaneFormChecks::saveScreenshot(*pane, kType));
}

TEST_F(HenchRacialPaneTest, EveryRealRowLoadsWithoutAWrite)
{
    if (!haveRealData())
        GTEST_SKIP() << "no real data";
    ContainerPane* pane = openTable(realTable("nwn2/2da/henchracial.2da"), kType);
    ASSERT_NE(pane, nullptr);
    const QList<QStringList> before = allCells();
    showEveryRow();
    EXPECT_EQ(allCells(), before);
    // Equal cells are not enough: the document must not be marked as edited by browsing either.
    EXPECT_FALSE(window->IsDocumentEdited());
    // Brings row 2 back on show, so the fields and getValue(2, ...) speak of the same row.
    window->ToggleDataShowRow(2);
    for (const QString& column : columns())
        EXPECT_EQ(field(column + QStringLiteral("Field"))->text(), window->Base2DA->getValue(2, column, true)) << column.toStdString();
}

TEST_F(HenchRacialPaneTest, TypingWritesEachText)
{
    const QByteArray table = "2DA V2.0\n\n   Label Flags FeatSpell1 FeatSpell3\n0  One   12    ****       ****\n";
    ContainerPane* pane = openText(QStringLiteral("henchracial.2da"), table, kType);
    ASSERT_NE(pane, nullptr);
    auto* edit = field(QStringLiteral("FeatSpell3Field"));
    for (const char* text : {"a", "ab", "abc"}) {
        // One new character per round: after "a" and "b", typing "c" must leave "abc" in the cell.
        QTest::keyClick(edit, text[qstrlen(text) - 1]);
        EXPECT_EQ(cell(0, QStringLiteral("FeatSpell3")), QString::fromLatin1(text));
    }
    EXPECT_TRUE(window->IsDocumentEdited());
    // An emptied field is stored as the blank marker.
    retype(QStringLiteral("FlagsField"), QString());
    EXPECT_EQ(cell(0, QStringLiteral("Flags")), "****");
    // A column the table lacks reads empty and keeps what is typed out of the table.
    EXPECT_EQ(field(QStringLiteral("FeatSpell2Field"))->text(), "");
    EXPECT_FALSE(field(QStringLiteral("FeatSpell2Field"))->isEnabled());
}
