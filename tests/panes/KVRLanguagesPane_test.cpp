/*
 * Opens a three-row language table in its form and checks how cells reach the controls and how
 * edits go back. Popups match a cell without regard to case and add values they do not know, yet
 * the cell keeps its text until the user chooses. Name and description references have a box that
 * adds or takes away 16777216, and a preview read from the talk table. The font sample depends on
 * a process-wide font query, which one test replaces and the fixture's teardown resets. Tests
 * about leaving a field need an active window first.
 */
#include "PaneHostTest.h"

#include "foundation_gui/KestinUtilitiesFonts.h"
#include "panes/KVRLanguagesPane.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace wg;

namespace {

const QString kType = QStringLiteral("KVRLanguagesPane");

// Row 0 is well filled and its description is 16777216 + 14002, a custom reference. Row 1 has a
// description that is no number, a three-digit difficulty and an unlisted category. Row 2 has a
// name of exactly 16777216, a second unlisted category, the font "Common" and "****" for Removed.
const QByteArray kLanguages = QByteArrayLiteral(
    "2DA V2.0\n\n"
    "   Label  Name      Description Icon AltLabel AltLabel2 Family SubGroup Difficulty TranslateTable  BlockTable "
    "Script Constant FeatId PreReqFeat Type     Category Rarity Alphabet Font     Removed\n"
    "0  Elven  14001     16791218    ie   Elves    Elvish    Seldruin Tel  2          kvr_lang_elven  ****       "
    "kvr_s  LANG_E   1200   ****       Language racial   Common Espruar  Espruar  1\n"
    "1  Drow   100       abc         ****  ****    ****      ****   ****     123        ****            ****       "
    "****   ****     ****   ****       ****     Elvish   ****   ****     Drow     0\n"
    "2  Deep   16777216  ****        ****  ****    ****      ****   ****     ****       ****            ****       "
    "****   ****     ****   ****       Sign     Underdark Secret ****    Common   ****\n");

class KVRLanguagesPaneTest : public PaneHostTest {
protected:
    // The font test installs a query that refers to a local list. Clearing it here, where
    // GoogleTest comes even after a failed ASSERT, keeps later tests from calling into a list that
    // is gone; doing so before the base teardown covers whatever runs there too.
    void TearDown() override
    {
        KestinUtilities::setFontFamiliesQuery({});
        PaneHostTest::TearDown();
    }
    // Null when the window chose another pane type, which the ASSERT_NE in the tests turns into an
    // early stop.
    KVRLanguagesPane* open(const QByteArray& text = kLanguages)
    {
        return dynamic_cast<KVRLanguagesPane*>(openText(QStringLiteral("kvr_languages.2da"), text, kType));
    }
    QLabel* label(const char* name) const { return control<QLabel>(QString::fromLatin1(name)); }
    // Declaring this hides the base class's overload, so the call inside has to name PaneHostTest
    // explicitly.
    [[nodiscard]] QString cell(qint32 row, const char* column) const
    {
        return PaneHostTest::cell(row, QString::fromLatin1(column));
    }
};

} // namespace

TEST_F(KVRLanguagesPaneTest, FormBeforeAnyRow)
{
    KVRLanguagesPane pane;
    EXPECT_EQ(pane.size(), QSize(564, 570));
    EXPECT_TRUE(PaneFormChecks::duplicateNames(pane).isEmpty());
    // A fixed count catches a control dropped from or added to the form that no other check names.
    EXPECT_EQ(PaneFormChecks::controlsOf(pane).size(), 61);
    for (QLineEdit* edit : pane.findChildren<QLineEdit*>())
        EXPECT_EQ(edit->text(), QString()) << edit->objectName().toStdString();
    for (QCheckBox* check : pane.findChildren<QCheckBox*>())
        EXPECT_FALSE(check->isChecked()) << check->objectName().toStdString();
    // With no row loaded each popup rests on "****", the 2DA spelling of an empty cell.
    for (QComboBox* combo : pane.findChildren<QComboBox*>())
        EXPECT_EQ(combo->currentText(), QStringLiteral("****")) << combo->objectName().toStdString();
    EXPECT_EQ(pane.findChild<QLabel*>(QStringLiteral("NameFieldPreview"))->text(), QString());
    EXPECT_TRUE(pane.findChild<QLabel*>(QStringLiteral("StaticFontDisplay"))->isHidden());
    auto* row = pane.findChild<QLineEdit*>(QStringLiteral("RowField"));
    // Being disabled also keeps the row number out of the focus order, which is checked further
    // down.
    EXPECT_FALSE(row->isEnabled());
    EXPECT_TRUE(row->isReadOnly());

    const QStringList fonts = rowsOf(pane.findChild<QComboBox*>(QStringLiteral("FontPopup")));
    EXPECT_EQ(fonts.size(), 28);
    EXPECT_EQ(fonts.mid(9, 3), QStringList({"Draconic", "Drow", "Espruar"}));
    const QStringList alphabets = rowsOf(pane.findChild<QComboBox*>(QStringLiteral("AlphabetPopup")));
    EXPECT_EQ(alphabets.size(), 16);
    EXPECT_EQ(alphabets.mid(0, 4), QStringList({"****", "Abyssal", "Aquanek", "Auranek"}));
    EXPECT_EQ(rowsOf(pane.findChild<QComboBox*>(QStringLiteral("TypePopup"))),
              QStringList({"****", "Language", "Sign", "Accent"}));
    EXPECT_EQ(rowsOf(pane.findChild<QComboBox*>(QStringLiteral("RarityPopup"))),
              QStringList({"****", "Common", "Trade", "Secret", "Ancient"}));

    const QStringList order = PaneFormChecks::focusOrder(pane, pane);
    // True only when b comes directly after a. The first test matters: indexOf gives -1 for an
    // absent a, and -1 + 1 = 0 would then match a b that stands first.
    const auto before = [&order](const char* a, const char* b) {
        return order.indexOf(QString::fromLatin1(a)) >= 0
               && order.indexOf(QString::fromLatin1(a)) + 1 == order.indexOf(QString::fromLatin1(b));
    };
    EXPECT_TRUE(before("AltLabel2Field", "AltLabelField"));
    EXPECT_TRUE(before("DescriptionField", "NameField"));
    EXPECT_TRUE(before("CBRemoved", "TypePopup"));
    EXPECT_FALSE(order.contains(QStringLiteral("RowField")));
    EXPECT_EQ(order.last(), QStringLiteral("DifficultyField"));

    EXPECT_TRUE(PaneFormChecks::saveScreenshot(pane, QStringLiteral("KVRLanguagesPane")));
}

TEST_F(KVRLanguagesPaneTest, LoadsARowWithoutWriting)
{
    KVRLanguagesPane* pane = open();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(window->minimumSize(), QSize(300 + pane->width(), 585));  // the whole pane beside the list
    EXPECT_EQ(field("RowField")->text(), "0");
    EXPECT_EQ(field("LabelField")->text(), "Elven");
    EXPECT_EQ(field("TranslateTableField")->text(), "kvr_lang_elven");
    EXPECT_EQ(field("BlockTableField")->text(), "");
    EXPECT_EQ(field("FeatIdField")->text(), "1200");
    EXPECT_TRUE(box("CBRemoved")->isChecked());
    EXPECT_EQ(popup("TypePopup")->currentText(), "Language");
    // The cell holds "racial"; the popup finds its own "Racial" entry without regard to case.
    EXPECT_EQ(popup("CategoryPopup")->currentText(), "Racial");
    EXPECT_EQ(popup("AlphabetPopup")->currentText(), "Espruar");
    // a cell keeps its own spelling until the user chooses
    EXPECT_EQ(cell(0, "Category"), "racial");
    EXPECT_FALSE(window->IsDocumentEdited());

    window->ToggleDataShowRow(1);
    EXPECT_FALSE(box("CBRemoved")->isChecked());
    EXPECT_EQ(popup("FontPopup")->currentText(), "Drow");
    // Type is "****" in this row, so the popup must drop the "Language" left over from row 0.
    EXPECT_EQ(popup("TypePopup")->currentText(), "****");
    EXPECT_EQ(field("DifficultyField")->text(), "123");  // longer than the field takes, shown as loaded
    window->ToggleDataShowRow(2);
    // "****" in Removed reads as unticked, the same as "0".
    EXPECT_FALSE(box("CBRemoved")->isChecked());
    EXPECT_FALSE(window->IsDocumentEdited());
}

TEST_F(KVRLanguagesPaneTest, PopupsStoreTheirValues)
{
    ASSERT_NE(open(), nullptr);
    // The popup already shows "Racial", and setting an index that is current signals no change.
    // Moving to 3 and back to 2 makes it a real choice, which replaces "racial" by the popup's own
    // spelling.
    popup("CategoryPopup")->setCurrentIndex(3);
    popup("CategoryPopup")->setCurrentIndex(2);
    EXPECT_EQ(cell(0, "Category"), "Racial");
    EXPECT_TRUE(window->IsDocumentEdited());
    popup("TypePopup")->setCurrentIndex(2);
    EXPECT_EQ(cell(0, "Type"), "Sign");
    // The first entry empties the cell again, in the form 2DA uses for that.
    popup("TypePopup")->setCurrentIndex(0);
    EXPECT_EQ(cell(0, "Type"), "****");
    popup("FontPopup")->setCurrentText(QStringLiteral("Drow"));
    EXPECT_EQ(cell(0, "Font"), "Drow");
}

TEST_F(KVRLanguagesPaneTest, UnknownCategoriesShareOneSeparator)
{
    ASSERT_NE(open(), nullptr);
    window->ToggleDataShowRow(1);
    EXPECT_EQ(popup("CategoryPopup")->currentText(), "Elvish");
    window->ToggleDataShowRow(2);
    EXPECT_EQ(popup("CategoryPopup")->currentText(), "Underdark");
    // Entries 0 to 10 are the popup's own; the separator is 11 and the two unknown values are 12
    // and 13. The second unknown joins the first instead of bringing another separator.
    EXPECT_EQ(rowsOf(popup("CategoryPopup")).mid(11), QStringList({"-", "Elvish", "Underdark"}));
    // Coming back to a row whose value was added earlier must find that entry, so the count stays
    // 14 rather than growing with each visit.
    window->ToggleDataShowRow(1);
    EXPECT_EQ(popup("CategoryPopup")->currentText(), "Elvish");
    EXPECT_EQ(popup("CategoryPopup")->count(), 14);
    EXPECT_FALSE(window->IsDocumentEdited());
}

TEST_F(KVRLanguagesPaneTest, TextFieldsAndRemovedStore)
{
    ASSERT_NE(open(), nullptr);
    // An emptied field is stored as "****", since a blank cell would shift the columns of a 2DA
    // row.
    retype(QStringLiteral("IconField"), QString());
    EXPECT_EQ(cell(0, "Icon"), "****");
    retype(QStringLiteral("PreReqFeatField"), QStringLiteral("7"));
    EXPECT_EQ(cell(0, "PreReqFeat"), "7");
    box("CBRemoved")->click();
    EXPECT_EQ(cell(0, "Removed"), "0");
    box("CBRemoved")->click();
    EXPECT_EQ(cell(0, "Removed"), "1");
    // Row 2 starts from "****", not "0", so this covers the first tick of a cell that was never
    // set.
    window->ToggleDataShowRow(2);
    box("CBRemoved")->click();
    EXPECT_EQ(cell(2, "Removed"), "1");
}

TEST_F(KVRLanguagesPaneTest, TypingALabelUpdatesTheRowList)
{
    ASSERT_NE(open(), nullptr);
    // The column is looked up by name because the grid model takes a number, and the position of
    // Label could change with the table.
    const int column = window->Base2DA->getColumnId(QStringLiteral("Label"));
    // After loading, the cursor stands at the end of the text, so the typed letter is appended.
    QTest::keyClicks(field("LabelField"), QStringLiteral("s"));
    EXPECT_EQ(cell(0, "Label"), "Elvens");
    // Reads through the model that feeds the row list, so a cell stored without refreshing the
    // list would fail here.
    EXPECT_EQ(window->gridModel()->index(0, column).data().toString(), QStringLiteral("Elvens"));
}

TEST_F(KVRLanguagesPaneTest, CustomBoxesConvertAndStore)
{
    ASSERT_NE(open(), nullptr);
    window->ToggleDataShowRow(1);
    EXPECT_FALSE(box("CBNameCustomTlk")->isChecked());
    // Ticking adds 16777216 to the reference, 100 + 16777216 = 16777316, and unticking takes it
    // away again.
    box("CBNameCustomTlk")->click();
    EXPECT_EQ(field("NameField")->text(), "16777316");
    EXPECT_EQ(cell(1, "Name"), "16777316");
    box("CBNameCustomTlk")->click();
    EXPECT_EQ(cell(1, "Name"), "100");

    box("CBDescCustomTlk")->click();  // "abc" is no number: only the box changes
    EXPECT_TRUE(box("CBDescCustomTlk")->isChecked());
    EXPECT_EQ(cell(1, "Description"), "abc");

    window->ToggleDataShowRow(2);
    EXPECT_FALSE(box("CBNameCustomTlk")->isChecked());  // exactly 16777216 is no custom reference
    // Since the box starts unticked, the click adds the offset once more: 16777216 + 16777216 =
    // 33554432.
    box("CBNameCustomTlk")->click();
    EXPECT_EQ(cell(2, "Name"), "33554432");
}

TEST_F(KVRLanguagesPaneTest, LeavingAReferenceStoresAndRefreshes)
{
    ASSERT_NE(open(), nullptr);
    window->ToggleDataShowRow(1);
    // Leaves the box ticked over the text "abc", a state the cell does not support, so that
    // leaving the field has something to correct.
    box("CBDescCustomTlk")->click();
    ASSERT_TRUE(showActive());
    field("DescriptionField")->setFocus();
    // Moving on to another field triggers the refresh: the box is worked out from the text again,
    // and a text that is no number gives no custom reference and an empty preview.
    field("IconField")->setFocus();
    EXPECT_FALSE(box("CBDescCustomTlk")->isChecked());
    EXPECT_EQ(label("DescriptionFieldPreview")->text(), "");

    field("DescriptionField")->setFocus();
    field("DescriptionField")->clear();
    field("IconField")->setFocus();
    EXPECT_EQ(cell(1, "Description"), "****");
    EXPECT_FALSE(box("CBDescCustomTlk")->isChecked());
}

TEST_F(KVRLanguagesPaneTest, PreviewsFromTheTalkTable)
{
    // Has to come before open(), because the previews are filled as the first row loads.
    useTalkTables(true, true);
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(label("NameFieldPreview")->text(), "Hospitaler");
    EXPECT_EQ(label("DescriptionFieldPreview")->text(), "Hospitalers");  // custom 14002
    EXPECT_FALSE(box("CBNameCustomTlk")->isChecked());
    EXPECT_TRUE(box("CBDescCustomTlk")->isChecked());
}

TEST_F(KVRLanguagesPaneTest, FontSample)
{
    QStringList families;
    // The lambda refers to the list rather than copying it, so each case below only assigns a new
    // list and the query answers with it.
    KestinUtilities::setFontFamiliesQuery([&families] { return families; });
    struct Case {
        const char* what;
        QStringList installed;
        const char* font;  // the popup's caption
        const char* shown;  // the sample's family, or "" for hidden
    };
    // The first case lists "Espruar Old" ahead of "KVREspruar" to show that the prefixed family
    // wins by rule and not by position. The last two install families that would match by name,
    // proving that "Common" and "****" are ruled out before any search.
    const Case cases[] = {
        {"KVR + caption first", {"Espruar Old", "KVREspruar"}, "Espruar", "KVREspruar"},
        {"caption alone", {"Sans", "Espruar Old"}, "Espruar", "Espruar Old"},
        {"none installed", {"Sans"}, "Espruar", ""},
        {"Common hides", {"Common Sans", "KVRCommon"}, "Common", ""},
        {"stars hide", {"KVR****"}, "****", ""},
    };
    ASSERT_NE(open(), nullptr);
    // setCurrentText on a popup that is not editable ignores a text it does not hold, so "Common"
    // must be among the entries before the loop selects it.
    window->ToggleDataShowRow(2);  // its font "Common" joins the popup
    window->ToggleDataShowRow(0);
    QLabel* sample = label("StaticFontDisplay");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        families = c.installed;
        // Starting from the first entry makes each font a fresh choice, even when two cases in a
        // row use the same caption.
        popup("FontPopup")->setCurrentIndex(0);
        popup("FontPopup")->setCurrentText(QString::fromLatin1(c.font));
        // Called directly because choosing "****" after the reset to entry 0 changes nothing, yet
        // the sample must be worked out against the new family list.
        qobject_cast<KVRLanguagesPane*>(window->pane(kType))->ShowSelectedFont();
        EXPECT_EQ(!sample->isHidden(), *c.shown != '\0');
        if (*c.shown) {
            EXPECT_EQ(sample->font().family(), QString::fromLatin1(c.shown));
            EXPECT_EQ(sample->text(), "ABC DEF GHI JKL MNO PQR STU VWX YZ\nabc def ghi jkl mno pqr stu vwx yz");
        }
        // Checked for hidden samples as well: switching families must not disturb the size.
        EXPECT_EQ(sample->font().pointSize(), 15);
    }
}

TEST_F(KVRLanguagesPaneTest, DifficultyTakesTwoDigits)
{
    ASSERT_NE(open(), nullptr);
    retype(QStringLiteral("DifficultyField"), QStringLiteral("20"));
    EXPECT_EQ(cell(0, "Difficulty"), "20");
    // The field is already full with two digits, so neither the 5 nor the letter gets in.
    QTest::keyClicks(field("DifficultyField"), QStringLiteral("5x"));
    EXPECT_EQ(field("DifficultyField")->text(), "20");
    // Clears any selection first, so that the one found at the end can only come from entering the
    // field.
    field("DifficultyField")->deselect();
    ASSERT_TRUE(showActive());
    // Focus goes elsewhere first so that the next line is a real entry into the field.
    field("IconField")->setFocus();
    field("DifficultyField")->setFocus();
    EXPECT_EQ(field("DifficultyField")->selectedText(), "20");
}

TEST_F(KVRLanguagesPaneTest, RealTablesDoNotOpenInTheLanguageWindow)
{
    if (!haveRealData())
        GTEST_SKIP() << "no real data";
    const QStringList tables = QDir(realTable("nwn2/2da")).entryList({QStringLiteral("*.2da")}, QDir::Files);
    // With an empty list the loop below would pass without having checked anything.
    ASSERT_FALSE(tables.isEmpty());
    for (const QString& name : tables)
        EXPECT_EQ(DocumentController::chooseForFile(name, false).kind, DocumentController::WindowKind::Table2DA)
            << name.toStdString();
}
