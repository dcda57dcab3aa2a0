/*
 * Tests the racial subtypes pane, mostly on a table generated from the pane's own list of text
 * columns, so that every control has a column to write to. Since each cell starts with a value
 * naming its column, a control tied to the wrong column is noticed. The tests compare the whole
 * table after an edit, not just the cell aimed at. The last test repeats the loading check on a
 * real table and lists the controls it leaves closed.
 */
#include "PaneHostTest.h"

#include "panes/RacialSubtypesPane.h"

#include <gtest/gtest.h>

using namespace wg;

namespace {

// Relies on a naming rule: the field for a text column is called the column's name plus "Field",
// as in "ECLCap" and "ECLCapField", and the two flag boxes have "CB" in front.
class RacialSubtypesPaneTest : public PaneHostTest {
protected:
    static QStringList allColumns()
    {
        // Label goes first so that it becomes grid column 1, which the grid test reads.
        return QStringList{"Label"} + RacialSubtypesPane::textColumns() + QStringList{"PlayerRace", "HasFavoredClass"};
    }
    // One row holding "v<column>" in every column, a second row of blanks.
    static QByteArray everyColumn()
    {
        QByteArray text = "2DA V2.0\n\n  ";
        QByteArray filled = "0 ";
        QByteArray blank = "1 ";
        // Header, filled row and blank row grow by one entry per pass, which keeps the cells lined
        // up with their columns. For BaseRace the pass appends " BaseRace", " vBaseRace" and "
        // ****".
        for (const QString& column : allColumns()) {
            text += ' ' + column.toLatin1();
            // The two flags hold "0" instead of a name, so their boxes start cleared and a single
            // click gives "1".
            const bool flag = column == u"PlayerRace" || column == u"HasFavoredClass";
            filled += flag ? " 0" : " v" + column.toLatin1();
            blank += " ****";
        }
        return text + '\n' + filled + '\n' + blank + '\n';
    }
    ContainerPane* open(const QByteArray& table)
    {
        return openText(QStringLiteral("racialsubtypes.2da"), table, QStringLiteral("RacialSubtypesPane"));
    }
};

} // namespace

TEST_F(RacialSubtypesPaneTest, FormHoldsItsControlsInFocusOrder)
{
    ContainerPane* pane = open(everyColumn());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->size(), QSize(564, 591));
    EXPECT_TRUE(PaneFormChecks::duplicateNames(*pane).isEmpty());
    EXPECT_EQ(PaneFormChecks::controlsOf(*pane).size(), 64);
    EXPECT_TRUE(PaneFormChecks::outside(*pane, *pane, QRect(0, 0, 564, 591)).isEmpty());
    // Spelled out here instead of taken from textColumns(), because focus order is a matter of the
    // form. ECLCap, WisAdjust, ConAdjust and Endurance come after the icon and banner fields, and
    // LabelField follows all the column fields.
    const QStringList fields{"BaseRace",    "ECL",           "Abrev",           "Name",
                             "NamePlural",  "NameLower",     "NameLowerPlural", "ConverName",
                             "ConverNameLower", "Description", "StrAdjust",     "DexAdjust",
                             "IntAdjust",   "ChaAdjust",     "Favored",         "FeatsTable",
                             "Biography",   "Constant",      "AGE",             "CRModifier",
                             "Color2DA",    "AppearanceIndex", "female_race_icon", "male_race_icon",
                             "racial_banner", "ECLCap",      "WisAdjust",       "ConAdjust",
                             "Endurance"};
    QStringList focus;
    for (const QString& column : fields)
        focus << column + QStringLiteral("Field");
    focus << "LabelField" << "CBHasFavoredClass" << "CBPlayerRace";
    EXPECT_EQ(PaneFormChecks::focusOrder(*pane, *pane), focus);
    EXPECT_EQ(box(QStringLiteral("CBHasFavoredClass"))->text(), "Has Favored Class");
    EXPECT_FALSE(field(QStringLiteral("RowField"))->isEnabled());
    EXPECT_TRUE(PaneFormChecks::saveScreenshot(*pane, QStringLiteral("RacialSubtypesPane")));
}

TEST_F(RacialSubtypesPaneTest, EveryControlWritesItsOwnColumn)
{
    // Row 0 is the filled row and the one being edited; the blank row 1 is there to show that
    // edits do not spill over.
    ASSERT_NE(open(everyColumn()), nullptr);
    const QList<QStringList> before = allCells();
    EXPECT_EQ(field(QStringLiteral("ECLCapField"))->text(), "vECLCap");
    // Edits pile up in this copy as the loops go on. After "Label" and then "BaseRace" are
    // retyped, both cells hold "x" in it and the rest must still match, so a write to a wrong row
    // or column fails at the control that made it.
    QList<QStringList> expected = before;
    for (const QString& column : QStringList{"Label"} + RacialSubtypesPane::textColumns()) {
        retype(column + QStringLiteral("Field"), QStringLiteral("x"));
        // allCells collects columns from number 0 upwards, so an id from getColumnId can be used
        // directly as an index into a row.
        expected[0][window->Base2DA->getColumnId(column)] = QStringLiteral("x");
        EXPECT_EQ(allCells(), expected) << column.toStdString();
    }
    struct BoxCase {
        const char* box;
        const char* column;
    };
    for (const BoxCase& c : {BoxCase{"CBPlayerRace", "PlayerRace"}, BoxCase{"CBHasFavoredClass", "HasFavoredClass"}}) {
        box(QString::fromLatin1(c.box))->click();
        expected[0][window->Base2DA->getColumnId(QString::fromLatin1(c.column))] = QStringLiteral("1");
        EXPECT_EQ(allCells(), expected) << c.box;
    }
    EXPECT_TRUE(window->IsDocumentEdited());
}

// A label edit is expected in the grid while its row is still shown. For BaseRace the cell is
// checked at once, but the grid only after a change of row.
TEST_F(RacialSubtypesPaneTest, LabelEditsRefreshTheGridRowAndOtherEditsWait)
{
    ASSERT_NE(open(everyColumn()), nullptr);
    const int baseRace = window->Base2DA->getColumnId(QStringLiteral("BaseRace"));
    QTest::keyClicks(field(QStringLiteral("LabelField")), QStringLiteral("Z"));
    EXPECT_EQ(window->gridModel()->index(0, 1).data().toString(), "vLabelZ");
    QTest::keyClicks(field(QStringLiteral("BaseRaceField")), QStringLiteral("Q"));
    EXPECT_EQ(cell(0, QStringLiteral("BaseRace")), "vBaseRaceQ");
    // Moving to another row is what the BaseRace grid check waits for; the edited row 0 must then
    // show "vBaseRaceQ".
    window->ToggleDataShowRow(1);
    EXPECT_EQ(window->gridModel()->index(0, baseRace).data().toString(), "vBaseRaceQ");
}

TEST_F(RacialSubtypesPaneTest, BlankCellsShowEmptyAndBoxesKeepThemBlank)
{
    ASSERT_NE(open(everyColumn()), nullptr);
    window->ToggleDataShowRow(1);
    EXPECT_EQ(field(QStringLiteral("NameField"))->text(), "");
    EXPECT_FALSE(box(QStringLiteral("CBPlayerRace"))->isChecked());
    // The first click ticks the box and the second clears it, which takes the cell from "****" to
    // "0": once a tick has been written, clearing is a real change and the blank is not restored.
    box(QStringLiteral("CBPlayerRace"))->click();
    box(QStringLiteral("CBPlayerRace"))->click();
    EXPECT_EQ(cell(1, QStringLiteral("PlayerRace")), "0");
    window->SetDocumentEdited(false);
    retype(QStringLiteral("NameField"), QStringLiteral("Elf"));
    // Typing "Elf" has marked the document, so the flag is cleared again to judge the next change
    // alone.
    window->SetDocumentEdited(false);
    // setText raises textChanged but not textEdited, so this also shows that the pane writes on
    // changes made by code. "Elf" to "ELF" must not be taken as equal.
    field(QStringLiteral("NameField"))->setText(QStringLiteral("ELF"));  // a case-only edit is an edit
    EXPECT_EQ(cell(1, QStringLiteral("Name")), "ELF");
    EXPECT_TRUE(window->IsDocumentEdited());
}

TEST_F(RacialSubtypesPaneTest, EveryRealRowLoadsWithoutAWriteAndOnlyTheMissingColumnIsClosed)
{
    if (!haveRealData())
        GTEST_SKIP() << "no real data";
    ASSERT_NE(openTable(realTable("nwn2/2da/racialsubtypes.2da"), QStringLiteral("RacialSubtypesPane")), nullptr);
    const QList<QStringList> before = allCells();
    showEveryRow();
    EXPECT_EQ(allCells(), before);
    EXPECT_FALSE(window->IsDocumentEdited());
    // Gathers every disabled control by name, so a failure shows which columns are closed by
    // mistake and not just how many.
    QStringList closed;
    for (const QString& column : QStringList{"Label"} + RacialSubtypesPane::textColumns())
        if (!field(column + QStringLiteral("Field"))->isEnabled())
            closed << column;
    for (const char* name : {"CBPlayerRace", "CBHasFavoredClass"})
        if (!box(QString::fromLatin1(name))->isEnabled())
            closed << QString::fromLatin1(name);
    EXPECT_EQ(closed, QStringList{"ECLCap"});
    window->ToggleDataShowRow(3);
    // Covers the first 28 entries of textColumns(). The cell is read with true as the last
    // argument, unlike the raw reads in allCells, because a field shows a blank cell as empty and
    // not as "****".
    for (const QString& column : RacialSubtypesPane::textColumns().mid(0, 28))
        EXPECT_EQ(field(column + QStringLiteral("Field"))->text(), window->Base2DA->getValue(3, column, true))
            << column.toStdString();
}
