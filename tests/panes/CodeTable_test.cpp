/*
 * Exercises the lookup that stands between a table cell and a popup. onLoad takes a cell and gives
 * the text to show, with a flag for a cell that matches no code, whose text is then looked up
 * among the popup's rows or appended. onSave goes the other way, from the text shown to the code
 * to store. The tables are constants built from caption and code pairs, some with options for
 * matching and for the spelling of appended cells, and no popup is needed to test them.
 */
#include "panes/CodeTable.h"

#include <gtest/gtest.h>

namespace wg {

namespace {
// This table and the next share the caption "Normal" under different codes, "NORM" and "0", so a
// mix-up between tables would show.
const CodeTable moveRate({{"Very Slow", "VSLOW"}, {"Slow", "SLOW"}, {"Normal", "NORM"}, {"Fast", "FAST"},
                          {"Very Fast", "VFAST"}});
const CodeTable footStep({{"None", "-1"}, {"Normal", "0"}, {"Large", "1"}});
} // namespace

TEST(CodeTable, CaptionsStartWithTheEmptyRow)
{
    // The first row is not among the entries given. The table puts it in front, so entry n is row
    // n + 1, counted from 0.
    EXPECT_EQ(footStep.captions(), QStringList({"****", "None", "Normal", "Large"}));
}

TEST(CodeTable, LoadMapsCellsToRows)
{
    struct Case {
        const CodeTable* table;
        QString cell;
        CodeTable::LoadChoice expected;
    };
    // Codes match in any letter case, but as whole texts: "norm" gives "Normal", while "01" does
    // not match the code "1". A cell without a match goes into lower case and has the flag set.
    const Case cases[] = {
        {&moveRate, "", {"****", false}},
        {&moveRate, "****", {"****", false}},
        {&moveRate, "NORM", {"Normal", false}},
        {&moveRate, "norm", {"Normal", false}},
        {&moveRate, "Normal", {"normal", true}},  // a caption is no code: looked up (and found) as text
        {&moveRate, "WALK", {"walk", true}},
        {&footStep, "-1", {"None", false}},
        {&footStep, "01", {"01", true}},      // numbers are not parsed
        {&footStep, "1.0", {"1.0", true}},
        {&footStep, "0X1F", {"0x1f", true}},  // appended in lower case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell.toStdString());
        const CodeTable::LoadChoice got = c.table->onLoad(c.cell);
        EXPECT_EQ(got.text, c.expected.text);
        EXPECT_EQ(got.append, c.expected.append);
    }
}

TEST(CodeTable, SaveMapsCaptionsToCodes)
{
    struct Case {
        const CodeTable* table;
        QString caption;
        QString expected;
    };
    // Captions match in any letter case as well. A text that is no caption comes back unchanged,
    // so an unknown value is kept and not replaced by the empty mark.
    const Case cases[] = {
        {&moveRate, "", "****"},
        {&moveRate, "****", "****"},
        {&moveRate, "Very Fast", "VFAST"},
        {&moveRate, "very fast", "VFAST"},
        {&moveRate, "walk", "walk"},  // a row loading appended writes back as it reads
        {&moveRate, "-", "-"},
        {&footStep, "Normal", "0"},   // the same caption means what its own table says
        {&footStep, "None", "-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        EXPECT_EQ(c.table->onSave(c.caption), c.expected);
    }
}

TEST(CodeTable, FixedSeparatorsAndCellsAppendedAsStored)
{
    // The middle entry has a caption but no code, which makes it a separator. With AsStored, a
    // cell without a match keeps its letter case.
    const CodeTable category({{"1  Harmful AOE Discriminant", "1"}, {"-", ""}, {"23 Dispel", "23"}},
                             CodeTable::Appended::AsStored);
    EXPECT_EQ(category.captions(), QStringList({"****", "1  Harmful AOE Discriminant", "-", "23 Dispel"}));
    struct Case {
        QString cell;
        CodeTable::LoadChoice expected;
    };
    // The separator's code is an empty text too, yet an empty cell must give the empty row and not
    // "-".
    const Case cases[] = {
        {"23", {"23 Dispel", false}},
        {"", {"****", false}},
        {"Non_Spirit", {"Non_Spirit", true}},  // as stored, not lower-cased
        {"07", {"07", true}},
        {"-", {"-", true}},                    // the separator has no code
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell.toStdString());
        EXPECT_EQ(category.onLoad(c.cell), c.expected);
    }
    // The separator is not turned into its empty code: the text goes back as it is.
    EXPECT_EQ(category.onSave("-"), "-");
    EXPECT_EQ(category.onSave("23 dispel"), "23");
    EXPECT_EQ(category.onSave("Non_Spirit"), "Non_Spirit");
}

} // namespace wg

namespace wg {

namespace {
// With the first character as the key, one letter is enough for a code, and a cell may hold a
// whole word.
const CodeTable range({{"Personal", "P"}, {"Touch", "T"}, {"Short", "S"}, {"Medium", "M"}, {"Long", "L"}},
                      CodeTable::Appended::AsStored, CodeTable::Key::FirstCharacter);
// With a single pair, naming the list type makes it plain that the inner braces are one entry of a
// list.
const CodeTable orientation(QList<CodeTable::Entry>{{"Path", "path"}});
// The third part of an entry lists further spellings that load as the same caption.
const CodeTable immunity({{"Fire", "Fire"}, {"Mind Affecting", "Mind_Affecting"}, {"Positive", "Positive", {"Postive"}}},
                         CodeTable::Appended::AsStored);
} // namespace

TEST(CodeTable, LoadKeysAliasesAndCaptionsThatAreNoCodes)
{
    struct Case {
        const CodeTable* table;
        QString cell;
        CodeTable::LoadChoice expected;
    };
    // Each table treats an unknown cell in its own way: range cuts "Area" to one letter,
    // orientation keeps all of "Arc" but lowers its case, and immunity leaves "Earth" as it
    // stands.
    const Case cases[] = {
        {&range, "m", {"Medium", false}},
        {&range, "Touch", {"Touch", false}},  // only the first character counts
        {&range, "tx", {"Touch", false}},
        {&range, "Area", {"A", true}},        // and only it is appended, upper-cased
        {&range, "x", {"X", true}},
        {&range, "****", {"****", false}},
        {&range, "", {"****", false}},
        {&orientation, "PATH", {"Path", false}},
        {&orientation, "Arc", {"arc", true}},  // the whole cell, lower-cased
        {&immunity, "Postive", {"Positive", false}},
        {&immunity, "postive", {"Positive", false}},
        {&immunity, "Mind_Affecting", {"Mind Affecting", false}},
        {&immunity, "Mind Affecting", {"Mind Affecting", true}},  // a caption: found among the rows, as stored
        {&immunity, "Earth", {"Earth", true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell.toStdString());
        EXPECT_EQ(c.table->onLoad(c.cell), c.expected);
    }
    // Aliases are read, never written.
    EXPECT_EQ(immunity.onSave("Positive"), "Positive");
    // An alias is no caption, so saving it changes nothing. Loading is what turns it into
    // "Positive", and saving that caption writes the main code.
    EXPECT_EQ(immunity.onSave("Postive"), "Postive");
    // A cell that held the caption "Mind Affecting" is shown as that row, so choosing the row
    // again stores the proper code with its underscore.
    EXPECT_EQ(immunity.onSave("Mind Affecting"), "Mind_Affecting");
    EXPECT_EQ(range.onSave("Medium"), "M");
    EXPECT_EQ(range.onSave("A"), "A");
}

} // namespace wg
