/*
 * Tests the pane that edits one row of the feat table through three tabs of fields, popups, check
 * boxes and buttons. featTable builds a table in memory, the host window opens it, and the tests
 * then compare what the controls show with what cell() finds stored. Loading a row fills the
 * controls and must write nothing, while typing, choosing, ticking and the copy button write at
 * once. Previews follow the reference fields: a feat number shows the label of that row, a skill
 * number the skill's name, and the name and description an entry of a talk table.
 */
#include "PaneHostTest.h"

#include "panes/CaptionFit.h"
#include "panes/FeatPane.h"
#include "panes/TabPanel.h"

#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <gtest/gtest.h>

using namespace wg;

namespace {

const QString kType = QStringLiteral("FeatPane");

// The columns of the game's feat table, in its order.
const QStringList kColumns{
    "LABEL", "FEAT", "DESCRIPTION", "ICON", "MINATTACKBONUS", "MINSTR", "MINDEX", "MININT", "MINWIS", "MINCON",
    "MINCHA", "MAXSTR", "MAXDEX", "MAXINT", "MAXWIS", "MAXCON", "MAXCHA", "MINSPELLLVL", "MINCASTERLVL",
    "PREREQFEAT1", "PREREQFEAT2", "GAINMULTIPLE", "EFFECTSSTACK", "ALLCLASSESCANUSE", "CATEGORY", "MAXCR",
    "SPELLID", "SUCCESSOR", "CRValue", "USESPERDAY", "USESMAPFEAT", "MASTERFEAT", "TARGETSELF", "OrReqFeat0",
    "OrReqFeat1", "OrReqFeat2", "OrReqFeat3", "OrReqFeat4", "OrReqFeat5", "REQSKILL", "ReqSkillMaxRanks",
    "ReqSkillMinRanks", "REQSKILL2", "ReqSkillMaxRanks2", "ReqSkillMinRanks2", "Constant", "TOOLSCATEGORIES",
    "HostileFeat", "MinLevel", "MinLevelClass", "MaxLevel", "MinFortSave", "PreReqEpic", "FeatCategory",
    "IsActive", "IsPersistent", "ToggleMode", "Cooldown", "DMFeat", "REMOVED", "AlignRestrict", "ImmunityType",
    "Instant"};

// A feat table of the game's columns; each row names only its non-empty cells.
QByteArray featTable(const QList<QMap<QString, QString>>& rows)
{
    QByteArray text = "2DA V2.0\n\n   " + kColumns.join(u' ').toUtf8() + '\n';
    for (qsizetype row = 0; row < rows.size(); ++row) {
        // A line starts with its row number, and each column needs a cell, as blanks alone
        // separate them: leaving one out would shift the rest to the left. For the same reason a
        // value with a blank in it must bring its own quotes, as "Other Feats" does below.
        QStringList line{QString::number(row)};
        // Only names in kColumns are looked up, in their exact letter case. A key misspelled in a
        // test's row is dropped without an error, and its column gets the empty mark.
        for (const QString& column : kColumns)
            line << rows.at(row).value(column, QStringLiteral("****"));
        text += line.join(u' ').toUtf8() + '\n';
    }
    return text;
}

// Row 0 carries the edge cases: references to rows 1 and 2, the numbers -1, 0, 07 and 9 that lead
// to no row, a custom talk table reference (16777300 is 16777216 + 84) and codes that their popups
// do not list. Row 1 has no label although row 0 refers to it, and row 2 refers to itself through
// PREREQFEAT1.
const QByteArray kFeats = featTable({
    {{"LABEL", "Alertness"}, {"FEAT", "5"}, {"DESCRIPTION", "16777300"}, {"MINSTR", "13"}, {"PREREQFEAT1", "1"},
     {"PREREQFEAT2", "2"}, {"SUCCESSOR", "-1"}, {"MASTERFEAT", "0"}, {"USESMAPFEAT", "07"}, {"OrReqFeat0", "9"},
     {"REQSKILL", "7"}, {"REQSKILL2", "30"}, {"ToggleMode", "0"}, {"AlignRestrict", "1"}, {"CATEGORY", "26"},
     {"FeatCategory", "background_ft_cat"}, {"ImmunityType", "knockdown"}, {"TOOLSCATEGORIES", "\"Other Feats\""},
     {"DMFeat", "1"}, {"GAINMULTIPLE", "2"}, {"Constant", "FEAT_ALERTNESS"}},
    {{"LABEL", "****"}, {"ToggleMode", "07"}, {"AlignRestrict", "1"}, {"CATEGORY", "23"}, {"REMOVED", "1"}},
    {{"LABEL", "Dodge"}, {"PREREQFEAT1", "2"}, {"AlignRestrict", "0"}, {"MAXSTR", "123"}},
});

class FeatPaneTest : public PaneHostTest {
protected:
    FeatPane* open(const QByteArray& text = kFeats)
    {
        return dynamic_cast<FeatPane*>(openText(QStringLiteral("feat.2da"), text, kType));
    }
};

} // namespace

TEST_F(FeatPaneTest, FormHasItsTabsControlsAndFocusOrder)
{
    FeatPane* pane = open();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->size(), QSize(564, 591));
    auto* panel = pane->findChild<TabPanel*>(QStringLiteral("TabPanel1"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(PaneFormChecks::tabCaptions(*panel), QStringList({"Main", "Feat Requirements", "Stat Requirements"}));
    EXPECT_TRUE(PaneFormChecks::duplicateNames(*pane).isEmpty());
    // The form checks count no push buttons: "Copy Label" and the eleven "Go" buttons come on top.
    const int perPage[] = {46 - 1, 57 - 11, 64};
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(PaneFormChecks::controlsOf(*panel->widget(index)).size(), perPage[index]);
        EXPECT_EQ(PaneFormChecks::outside(*pane, *panel->widget(index), QRect(20, 25, 526, 558)), QStringList());
    }
    // The push buttons left out of the counts above are counted here, so one that goes missing is
    // still noticed.
    EXPECT_EQ(panel->widget(0)->findChildren<QPushButton*>().size(), 1);
    EXPECT_EQ(panel->widget(1)->findChildren<QPushButton*>().size(), 11);
    EXPECT_EQ(PaneFormChecks::focusOrder(*pane, *panel->widget(1)),
              QStringList({"PREREQFEAT1Field", "PREREQFEAT2Field", "OrReqFeat0Field", "OrReqFeat1Field",
                           "OrReqFeat2Field", "OrReqFeat3Field", "OrReqFeat4Field", "OrReqFeat5Field", "CBPreReqEpic",
                           "SUCCESSORField", "MASTERFEATField", "USESMAPFEATField", "CBGainMultiple",
                           "CBEffectsStack"}));
    // Tab goes from the minimum to the maximum of one ability before it moves on to the next, so a
    // pair is filled in together.
    EXPECT_EQ(PaneFormChecks::focusOrder(*pane, *panel->widget(2)),
              QStringList({"MINSTRField", "MAXSTRField", "MINDEXField", "MAXDEXField", "MININTField", "MAXINTField",
                           "MINWISField", "MAXWISField", "MINCONField", "MAXCONField", "MINCHAField", "MAXCHAField",
                           "MinFortSaveField", "AlignRestrictPopup", "MinLevelField", "MaxLevelField",
                           "MinLevelClassField", "MINSPELLLVLField", "MINCASTERLVLField", "MINATTACKBONUSField",
                           "MAXCRField", "REQSKILLField", "ReqSkillMinRanksField", "ReqSkillMaxRanksField",
                           "REQSKILL2Field", "ReqSkillMinRanks2Field", "ReqSkillMaxRanks2Field", "CRValueField"}));
    const QStringList all = PaneFormChecks::focusOrder(*pane, *pane);
    // Tab passes these by, though CBFeatCustomTlk still answers to a click, as a later test shows.
    for (const char* name : {"RowField", "CBRemoved", "CBFeatCustomTlk", "CBDescCustomTlk"})
        EXPECT_FALSE(all.contains(QString::fromLatin1(name))) << name;
    EXPECT_EQ(rowsOf(popup("CategoryPopupMenu")).size(), 36 + 1);  // row 0's "26" appended
    // Row 0's toggle mode "0" is a listed code, so nothing has been added to this popup yet.
    // Loading row 1 with its "07" will add two rows.
    EXPECT_EQ(rowsOf(popup("ToggleModePopup")).size(), 15);
    EXPECT_TRUE(PaneFormChecks::saveScreenshot(*pane, kType));
}

TEST_F(FeatPaneTest, LoadingShowsEveryKindAndWritesNothing)
{
    FeatPane* pane = open();
    ASSERT_NE(pane, nullptr);
    const QList<QStringList> before = allCells();
    // All rows are shown first so that the popups meet each code in the table. Going back to row 0
    // then checks that its own values replace what the later rows left in the controls.
    showEveryRow();
    window->ToggleDataShowRow(0);
    EXPECT_EQ(allCells(), before);
    EXPECT_FALSE(window->IsDocumentEdited());

    EXPECT_EQ(field("RowField")->text(), "0");
    EXPECT_EQ(field("FeatField")->text(), "5");
    // 16777300 is above the offset 16777216, so the description counts as a custom reference.
    EXPECT_TRUE(box("CBDescCustomTlk")->isChecked());
    EXPECT_TRUE(box("CBDMFeat")->isChecked());
    // The cell keeps its "2" all the same, because a load sets the box without saving it.
    EXPECT_FALSE(box("CBGainMultiple")->isChecked());  // "2" is not ticked
    // The code "0" is a choice like the others and must not be taken for an empty cell.
    EXPECT_EQ(popup("ToggleModePopup")->currentText(), "Detect");
    EXPECT_EQ(popup("FeatCategoryPopup")->currentText(), "Background");
    EXPECT_EQ(popup("ImmunityTypePopup")->currentText(), "Knockdown");
    EXPECT_EQ(popup("ToolsCategoriesPopup")->currentText(), "Other Feats");
    // Unlisted codes are appended as stored: once after a "-", later ones after it.
    EXPECT_EQ(rowsOf(popup("AlignRestrictPopup")),
              QStringList({"****", "Non-Law", "Non-Chaos", "Non-Good", "Non-Evil", "-", "1", "0"}));
    // The rows gave 1, 1 and 0 in turn: the first added the separator and "1", the second found
    // "1" in place, and the third added only "0". Back on row 0, the popup has to return to "1"
    // and not stay on the last row added.
    EXPECT_EQ(popup("AlignRestrictPopup")->currentText(), "1");
    EXPECT_EQ(rowsOf(popup("ToggleModePopup")).mid(15), QStringList({"-", "07"}));
    // The AI categories hold separators of their own: "26" comes with no new "-".
    EXPECT_EQ(rowsOf(popup("CategoryPopupMenu")).mid(35), QStringList({"25 Unknown2", "26"}));
    EXPECT_EQ(popup("CategoryPopupMenu")->currentText(), "26");

    // A row past the table shows empty controls.
    pane->LoadDataRows(7);
    // The table has three rows, so 7 is past its end. Each kind of control has to be emptied,
    // since a value left from row 0 would look like data of the row asked for.
    EXPECT_EQ(field("LABELField")->text(), "");
    EXPECT_EQ(popup("CategoryPopupMenu")->currentText(), "****");
    EXPECT_FALSE(box("CBDMFeat")->isChecked());
    EXPECT_EQ(allCells(), before);
}

TEST_F(FeatPaneTest, FeatReferencesPreviewTheLabelAndGoToTheRow)
{
    ASSERT_NE(open(), nullptr);
    struct Case {
        const char* field;
        QString preview;
        bool go;
    };
    // The preview and the button answer different questions. Row 1 has no label and previews as
    // "****", but it exists, so its button is offered. A text that leads to no row gets neither.
    const Case cases[] = {
        {"PREREQFEAT1", "****", true},  // row 1's label is stored "****"
        {"PREREQFEAT2", "Dodge", true},
        {"SUCCESSOR", "", false},       // "-1"
        {"MASTERFEAT", "", false},      // "0" is no reference
        {"USESMAPFEAT", "", false},     // "07"
        {"OrReqFeat0", "", false},      // past the table
        {"OrReqFeat1", "", false},      // "****"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const QString name = QString::fromLatin1(c.field) + QStringLiteral("Field");
        EXPECT_EQ(preview(name + QStringLiteral("Preview")), c.preview);
        // isHidden() tells whether the button itself was hidden. isVisible() would also be false
        // for a button that is merely on a tab not in front.
        EXPECT_EQ(!button(name + QStringLiteral("Go"))->isHidden(), c.go);
    }
    // Typing follows each text; past 32 bits names no row.
    retype("SUCCESSORField", "4294967298");
    // 4294967298 is 2 to the power of 32, plus 2. A conversion that dropped the upper bits would
    // arrive at row 2 and preview "Dodge".
    EXPECT_EQ(preview("SUCCESSORFieldPreview"), "");
    retype("SUCCESSORField", "2");
    EXPECT_EQ(preview("SUCCESSORFieldPreview"), "Dodge");
    EXPECT_EQ(cell(0, "SUCCESSOR"), "2");
    // The click loads row 2 into the pane, so from here on the fields belong to that row and
    // typing would no longer reach row 0.
    button("SUCCESSORFieldGo")->click();
    EXPECT_EQ(field("RowField")->text(), "2");
    EXPECT_EQ(field("LABELField")->text(), "Dodge");
    // A reference to the row shown previews its own label and loads nothing.
    EXPECT_EQ(preview("PREREQFEAT1FieldPreview"), "Dodge");
    button("PREREQFEAT1FieldGo")->click();
    EXPECT_EQ(field("RowField")->text(), "2");
}

TEST_F(FeatPaneTest, SkillReferencesShowTheSkillName)
{
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(preview("Skill1Preview"), "Lore");
    EXPECT_EQ(preview("Skill2Preview"), "");  // "30"
    struct Case {
        QString text;
        QString name;
    };
    // Blanks around the number do not matter for the name. 0 is valid here, unlike in a feat
    // reference, and 29 still has a name while 30 above has none. "07" is not read as 7.
    const Case cases[] = {{" 7 ", "Lore"}, {"29", "Survival"}, {"0", "Animal Empathy"}, {"07", ""}, {"-1", ""},
                          {"****", ""},    {"", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        retype("REQSKILLField", c.text);
        EXPECT_EQ(preview("Skill1Preview"), c.name);
        // The text is stored whether or not it names a skill, and with its blanks: " 7 " stays " 7
        // " in the cell. Only an empty text turns into the empty mark.
        EXPECT_EQ(cell(0, "REQSKILL"), c.text.isEmpty() ? QStringLiteral("****") : c.text);
    }
}

TEST_F(FeatPaneTest, EditsWriteTheirColumns)
{
    ASSERT_NE(open(), nullptr);
    // Popups write codes, "****" for the empty row, and appended rows as they read.
    popup("ToggleModePopup")->setCurrentIndex(0);
    EXPECT_EQ(cell(0, "ToggleMode"), "****");
    // In a combo box that cannot be edited, setCurrentText selects the row with this text and so
    // sends the same change signal as a choice by index.
    popup("ToggleModePopup")->setCurrentText("Detect");
    EXPECT_EQ(cell(0, "ToggleMode"), "0");
    popup("FeatCategoryPopup")->setCurrentText("Team Work");
    // The new code is stored in capitals, although the cell held the lower-case background_ft_cat
    // before.
    EXPECT_EQ(cell(0, "FeatCategory"), "TEAMWORK_FT_CAT");
    popup("CategoryPopupMenu")->setCurrentText("23 Dispel");
    EXPECT_EQ(cell(0, "CATEGORY"), "23");
    // Masked statistics refuse a third digit and a sign; unmasked fields take anything.
    retype("MINSTRField", "123");
    EXPECT_EQ(cell(0, "MINSTR"), "12");
    retype("MAXDEXField", "-4");
    // Only the sign is dropped and the digit after it is kept, so the cell follows what the field
    // accepted and not all that was typed.
    EXPECT_EQ(cell(0, "MAXDEX"), "4");
    retype("MINATTACKBONUSField", " -1");
    // The blank in front is stored too: this field neither trims nor checks its text.
    EXPECT_EQ(cell(0, "MINATTACKBONUS"), " -1");
    // The name is read as "FEAT" and written as "Feat": the same column.
    retype("FeatField", "77");
    // This works because column names are matched in any letter case. The table has only "FEAT",
    // so an exact lookup for "Feat" would find nothing to write to.
    EXPECT_EQ(cell(0, "FEAT"), "77");
    // "Copy Label" copies the label as shown; an empty label stores "****".
    retype("LABELField", "");
    button("BevelButton1")->click();
    // Constant held FEAT_ALERTNESS until now, so an empty label has to overwrite it and is not
    // passed over.
    EXPECT_EQ(cell(0, "Constant"), "****");
    retype("LABELField", "Keen Sense");
    button("BevelButton1")->click();
    EXPECT_EQ(field("ConstantField")->text(), "Keen Sense");
    // The label goes over letter by letter: no underscore replaces the blank, and nothing is put
    // into capitals.
    EXPECT_EQ(cell(0, "Constant"), "Keen Sense");
    EXPECT_TRUE(window->IsDocumentEdited());
}

TEST_F(FeatPaneTest, CustomBoxConvertsTheNameBothWays)
{
    ASSERT_NE(open(), nullptr);
    box("CBFeatCustomTlk")->click();
    // 5 + 16777216 = 16777221. The box has to change the field as well as the cell, or the next
    // key typed in the field would start from the old number and store that.
    EXPECT_EQ(field("FeatField")->text(), "16777221");
    EXPECT_EQ(cell(0, "FEAT"), "16777221");
    box("CBFeatCustomTlk")->click();
    EXPECT_EQ(field("FeatField")->text(), "5");
    EXPECT_EQ(cell(0, "FEAT"), "5");
}

TEST_F(FeatPaneTest, ChosenTabSurvivesARowLoad)
{
    FeatPane* pane = open();
    ASSERT_NE(pane, nullptr);
    auto* panel = pane->findChild<TabPanel*>(QStringLiteral("TabPanel1"));
    panel->setCurrentIndex(2);
    // A row load fills the controls of all three tabs but must leave the front page alone, so that
    // the same fields can be compared from row to row.
    window->ToggleDataShowRow(2);
    EXPECT_EQ(panel->currentIndex(), 2);
    EXPECT_EQ(field("MAXSTRField")->text(), "123");  // a stored value the mask refuses still shows
}

TEST_F(FeatPaneTest, TalkTablePreviewsShowTheEntrysLineBreaks)
{
    useTalkTables(true, true);
    // The name is entry 14005 of the standard talk table. The description, 16791221 or 16777216 +
    // 14005, is the entry with the same number in the custom one, and both are expected to hold
    // the same text.
    ASSERT_NE(open(featTable({{{"LABEL", "Epic"}, {"FEAT", "14005"}, {"DESCRIPTION", "16791221"}}})), nullptr);
    // Line ends become line breaks, and a tag is shown as written, so it cannot turn the text into markup.
    const QString shown = QStringLiteral("Type of Feat: Epic\nUse: Automatic.\n<i>You heal quickly.</i>");
    for (const char* name : {"FeatFieldPreview", "DescriptionFieldPreview"}) {
        SCOPED_TRACE(name);
        const QLabel* label = control<QLabel>(QString::fromLatin1(name));
        EXPECT_EQ(label->text(), shown);
        // As plain text the label keeps each newline as a line break. Rich text would fold it into
        // a blank and take the tag for italics.
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    // The description's preview is tall enough to show all three lines, one under the other.
    const QLabel* description = control<QLabel>(QStringLiteral("DescriptionFieldPreview"));
    // heightForWidth gives the height the text needs at the label's present width, so line breaks
    // lost on the way could make it fall short of three lines.
    EXPECT_GE(description->heightForWidth(description->width()), 3 * description->fontMetrics().height());
    EXPECT_FALSE(window->IsDocumentEdited());
}

TEST_F(FeatPaneTest, SmallTextsAreNinePixelsAndCaptionsShowWholeOrElideInTheMiddle)
{
    FeatPane* pane = open();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(showActive());
    for (const char* name : {"StaticText3", "FeatFieldPreview", "DescriptionFieldPreview", "BevelButton1"}) {
        SCOPED_TRACE(name);
        // pixelSize() is -1 for a font whose size was set in points, so this checks the unit as
        // well as the number.
        EXPECT_EQ(control(QString::fromLatin1(name))->font().pixelSize(), 9);
    }
    const QLabel* heading = control<QLabel>(QStringLiteral("StaticText3"));
    EXPECT_EQ(heading->text(), "Custom TLK");
    const QString shown = CaptionFit::shownText(*heading);
    // Whether the heading fits depends on the fonts of the machine, so both outcomes pass: the
    // whole text, or a cut in the middle that keeps the first and last letter and puts the full
    // text in the tooltip.
    if (shown != heading->text()) {
        EXPECT_TRUE(shown.startsWith(u'C') && shown.endsWith(u'K') && shown.contains(QChar(0x2026)))
            << shown.toStdString();
        EXPECT_EQ(heading->toolTip(), "Custom TLK");
    }
    // The button's caption fits inside the button's frame.
    const QPushButton* copy = button(QStringLiteral("BevelButton1"));
    EXPECT_EQ(copy->text(), "Copy Label");
    QStyleOptionButton option;
    // initFrom takes over the button's rectangle, state and font metrics but knows nothing of its
    // caption, so the text is set by hand. The style then tells how much room its frame leaves for
    // the caption, which can be less than the button's width.
    option.initFrom(copy);
    option.text = copy->text();
    const QRect inside = copy->style()->subElementRect(QStyle::SE_PushButtonContents, &option, copy);
    EXPECT_LE(copy->fontMetrics().horizontalAdvance(copy->text()), inside.width());
}
