/*
 * Checks the form that edits one row of a skills table, from its bare layout to the cells it
 * writes. Most tests open the small table below through the host fixture, which shows row 0 first,
 * then switch rows with ToggleDataShowRow, work the controls by name and compare cells. Two rules
 * run through them: loading a row leaves the cells and the edited flag alone, and a change in a
 * control reaches its cell at once. The talk-table and real-data tests bring their own set-up, and
 * the latter skips itself when the data is absent.
 */
#include "PaneHostTest.h"

#include "panes/PaneBinder.h"
#include "panes/SkillsPane.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace wg;

namespace {

const QString kType = QStringLiteral("SkillsPane");

// A second-game layout: every column the form edits.
const QByteArray kSkills = QByteArrayLiteral(
    "2DA V2.0\n\n"
    "   Label     Name      Description Icon  Untrained KeyAbility ArmorCheckPenalty AllClassesCanUse Category "
    "MaxCR Constant   HostileSkill REMOVED IsAnActiveSkill CosmopolitanFeat PlayerOnly ToggleMode\n"
    "0  Appraise  123       16777300    isk_a 1         str        0                 1                ****     "
    "1     SKILL_A    0            ****    1               ****             0          ****\n"
    "1  Bluff     16777216  abc         ****  0         Strength   1                 0                4        "
    "****  SKILL_B    1            0       0               1234             1          7\n"
    "2  Foo       ****      ****        ****  ****      Foo        ****              ****             ****     "
    "****  ****       ****         1       ****            ****             ****       ****\n"
    "3  Fool      ****      ****        ****  ****      FOO        ****              ****             ****     "
    "****  ****       ****         ****    ****            ****             ****       ****\n"
    "4  Bar       14001     16791218    ****  ****      Bar        ****              ****             ****     "
    "****  ****       ****         ****    ****            ****             ****       ****\n"
    "5  Odd       ****      ****        ****  01        ****       true              ****             ****     "
    "****  ****       ****         ****    ****            ****             ****       ****\n");

// The ability popup's own seven rows in form order. KeyAbilityCells relies on that count: it cuts
// off the first seven rows to see what loading has appended.
const QStringList kAbilities{"****", "Strength", "Dexterity", "Constitution", "Wisdom", "Intelligence", "Charisma"};

class SkillsPaneTest : public PaneHostTest {
protected:
    // Gives null when the host opened another kind of pane, because the cast is dynamic; the tests
    // therefore assert on the result before they touch a control.
    SkillsPane* open(const QByteArray& text = kSkills)
    {
        return dynamic_cast<SkillsPane*>(openText(QStringLiteral("skills.2da"), text, kType));
    }
    // Hides the base overload that takes a QString, so these tests can name a column by a plain
    // literal; the qualified call is needed to reach the hidden one.
    [[nodiscard]] QString cell(qint32 row, const char* column) const
    {
        return PaneHostTest::cell(row, QString::fromLatin1(column));
    }
    QComboBox* ability() const { return popup(QStringLiteral("KeyAbilityPopup")); }
};

} // namespace

TEST_F(SkillsPaneTest, FormBeforeAnyRow)
{
    // Built on its own, without window or table, so the counts and popup rows below belong to the
    // form and not to a load.
    SkillsPane pane;
    EXPECT_EQ(pane.size(), QSize(564, 591));
    EXPECT_TRUE(PaneFormChecks::duplicateNames(pane).isEmpty());
    EXPECT_EQ(PaneFormChecks::controlsOf(pane).size(), 34);
    for (QLineEdit* edit : pane.findChildren<QLineEdit*>())
        EXPECT_EQ(edit->text(), QString()) << edit->objectName().toStdString();
    for (QCheckBox* check : pane.findChildren<QCheckBox*>())
        EXPECT_FALSE(check->isChecked()) << check->objectName().toStdString();
    auto* popup = pane.findChild<QComboBox*>(QStringLiteral("KeyAbilityPopup"));
    EXPECT_EQ(rowsOf(popup), kAbilities);
    EXPECT_EQ(popup->currentIndex(), 0);
    EXPECT_EQ(pane.findChild<QCheckBox*>(QStringLiteral("CBNameCustomTlk"))->toolTip(), "Toggles Custom TLK Values");
    EXPECT_EQ(pane.findChild<QCheckBox*>(QStringLiteral("CBDescCustomTlk"))->toolTip(), "Toggles Custom TLK values");
    EXPECT_EQ(pane.findChild<QCheckBox*>(QStringLiteral("CBNameCustomTlk"))->text(), QString());
    EXPECT_EQ(pane.findChild<QLabel*>(QStringLiteral("DescriptionFieldPreview"))->geometry(), QRect(287, 81, 257, 48));
    auto* row = pane.findChild<QLineEdit*>(QStringLiteral("RowField"));
    EXPECT_FALSE(row->isEnabled());
    EXPECT_TRUE(row->isReadOnly());
    EXPECT_EQ(PaneFormChecks::focusOrder(pane, pane).mid(0, 3),
              QStringList({"LabelField", "CBRemoved", "NameField"}));
    EXPECT_EQ(pane.binder().handlerNames().size(), 21);
    EXPECT_TRUE(pane.binder().handlerNames().contains(QStringLiteral("CBDescCustomTlk_Action")));
    EXPECT_TRUE(PaneFormChecks::saveScreenshot(pane, kType));
}

TEST_F(SkillsPaneTest, LoadsRowsWithoutWriting)
{
    ASSERT_NE(open(), nullptr);
    // Compared again after rows 0, 1 and 5 have been shown: a control that wrote back while it was
    // being filled would change a cell or set the edited flag.
    const QList<QStringList> before = allCells();
    EXPECT_EQ(field("RowField")->text(), "0");
    EXPECT_EQ(field("LabelField")->text(), "Appraise");
    EXPECT_EQ(field("IconField")->text(), "isk_a");
    EXPECT_EQ(field("CategoryField")->text(), "");
    EXPECT_TRUE(box("CBUntrained")->isChecked());
    EXPECT_TRUE(box("CBAllClassesCanUse")->isChecked());
    EXPECT_TRUE(box("CBIsAnActiveSkill")->isChecked());
    EXPECT_FALSE(box("CBRemoved")->isChecked());
    EXPECT_FALSE(box("CBNameCustomTlk")->isChecked());
    // The description is 16777300, which lies above 16777216 and so counts as a custom reference,
    // number 84 in the custom table.
    EXPECT_TRUE(box("CBDescCustomTlk")->isChecked());
    EXPECT_EQ(ability()->currentText(), "Strength");
    window->ToggleDataShowRow(1);
    EXPECT_EQ(field("CosmopolitanFeatField")->text(), "1234");
    EXPECT_EQ(field("ToggleModeField")->text(), "7");
    EXPECT_TRUE(box("CBPlayerOnly")->isChecked());
    EXPECT_FALSE(box("CBNameCustomTlk")->isChecked());  // exactly 16777216 is no custom reference
    // a box is ticked by "1" only
    window->ToggleDataShowRow(5);
    // Untrained holds "01" and ArmorCheckPenalty "true" in this row, so reading the cell as a
    // number or as a truth value would fail here.
    EXPECT_FALSE(box("CBUntrained")->isChecked());
    EXPECT_FALSE(box("CBArmorCheckPenalty")->isChecked());
    EXPECT_EQ(allCells(), before);
    EXPECT_FALSE(window->IsDocumentEdited());
}

TEST_F(SkillsPaneTest, KeyAbilityCells)
{
    ASSERT_NE(open(), nullptr);
    struct Case {
        qint32 row;
        const char* shown;
        QStringList added;  // rows after the seven of the form
    };
    // The order matters, because appended rows stay when another table row is shown: row 2 adds
    // "-" and "foo", row 3 finds "foo" again, and row 4 adds just "bar" behind them.
    const Case cases[] = {
        {0, "Strength", {}},              // "str"
        {1, "Strength", {}},              // a caption is found, not added
        {2, "foo", {"-", "foo"}},         // added lower-cased after one separator
        {3, "foo", {"-", "foo"}},         // "FOO" finds it
        {4, "bar", {"-", "foo", "bar"}},  // only the value is added
        {5, "****", {"-", "foo", "bar"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        window->ToggleDataShowRow(c.row);
        EXPECT_EQ(ability()->currentText(), QString::fromLatin1(c.shown));
        EXPECT_EQ(rowsOf(ability()).mid(7), c.added);
    }
    EXPECT_FALSE(window->IsDocumentEdited());
}

TEST_F(SkillsPaneTest, KeyAbilityChoicesWriteCodes)
{
    ASSERT_NE(open(), nullptr);
    // Row 0 loads as "Strength", and a combo box signals no change when its current entry is
    // chosen again; going to "****" first makes the next choice a real one.
    ability()->setCurrentIndex(0);
    EXPECT_EQ(cell(0, "KeyAbility"), "****");
    EXPECT_TRUE(window->IsDocumentEdited());
    ability()->setCurrentText(QStringLiteral("Strength"));
    EXPECT_EQ(cell(0, "KeyAbility"), "STR");
    ability()->setCurrentText(QStringLiteral("Intelligence"));
    EXPECT_EQ(cell(0, "KeyAbility"), "INT");
    window->ToggleDataShowRow(2);
    // The popup already shows "foo" for the cell "Foo". After the detour over "****" the choice
    // writes the popup's lower-case text, not the spelling the table came with.
    ability()->setCurrentIndex(0);
    ability()->setCurrentText(QStringLiteral("foo"));
    EXPECT_EQ(cell(2, "KeyAbility"), "foo");
}

TEST_F(SkillsPaneTest, BoxesAndFieldsWriteTheirColumns)
{
    ASSERT_NE(open(), nullptr);
    box("CBRemoved")->click();  // "****" ticks to "1"...
    EXPECT_EQ(cell(0, "REMOVED"), "1");
    box("CBRemoved")->click();  // ...and clears to "0"
    EXPECT_EQ(cell(0, "REMOVED"), "0");
    box("CBHostileSkill")->click();
    EXPECT_EQ(cell(0, "HostileSkill"), "1");
    // An emptied field is stored as "****", the table's mark for an empty cell.
    retype(QStringLiteral("MaxCRField"), QString());
    EXPECT_EQ(cell(0, "MaxCR"), "****");
    retype(QStringLiteral("ConstantField"), QStringLiteral("SKILL_X"));
    EXPECT_EQ(cell(0, "Constant"), "SKILL_X");
    retype(QStringLiteral("ToggleModeField"), QStringLiteral("2"));
    EXPECT_EQ(cell(0, "ToggleMode"), "2");
    EXPECT_EQ(cell(0, "Icon"), "isk_a");
}

TEST_F(SkillsPaneTest, OnlyTheLabelRedisplaysTheGridRow)
{
    ASSERT_NE(open(), nullptr);
    // Typing in the icon field must reach the cell and still leave this count at 0. The label is
    // then read through the model, since that is what the grid displays.
    QSignalSpy changes(window->gridModel(), &QAbstractItemModel::dataChanged);
    QTest::keyClicks(field("IconField"), QStringLiteral("x"));
    EXPECT_EQ(cell(0, "Icon"), "isk_ax");
    EXPECT_EQ(changes.size(), 0);
    QTest::keyClicks(field("LabelField"), QStringLiteral("s"));
    EXPECT_EQ(cell(0, "Label"), "Appraises");
    // The table's column id is used as the model's column, so the two must number the columns
    // alike.
    const int column = window->Base2DA->getColumnId(QStringLiteral("Label"));
    EXPECT_EQ(window->gridModel()->index(0, column).data().toString(), QStringLiteral("Appraises"));
}

TEST_F(SkillsPaneTest, CustomBoxesConvertAndStore)
{
    ASSERT_NE(open(), nullptr);
    // Ticking adds 16777216 and clearing takes it off: 123 becomes 16777339 and then 123 again.
    // The description starts out ticked, so its first click subtracts and leaves 84.
    box("CBNameCustomTlk")->click();
    EXPECT_EQ(field("NameField")->text(), "16777339");
    EXPECT_EQ(cell(0, "Name"), "16777339");
    box("CBNameCustomTlk")->click();
    EXPECT_EQ(cell(0, "Name"), "123");
    box("CBDescCustomTlk")->click();
    EXPECT_EQ(cell(0, "Description"), "84");

    window->ToggleDataShowRow(1);
    box("CBNameCustomTlk")->click();
    // Exactly 16777216 loaded unticked, so the click adds the offset once more and gives 33554432.
    EXPECT_EQ(cell(1, "Name"), "33554432");
    box("CBDescCustomTlk")->click();  // "abc" is no number: only the box changes
    EXPECT_TRUE(box("CBDescCustomTlk")->isChecked());
    EXPECT_EQ(cell(1, "Description"), "abc");

    // Typing writes at once; the box follows only when the field is left.
    ASSERT_TRUE(showActive());
    // Focus events need an active window, hence the showActive above; without it, leaving the
    // field would not refresh the box.
    field("NameField")->setFocus();
    retype(QStringLiteral("NameField"), QStringLiteral("16777217"));
    EXPECT_EQ(cell(1, "Name"), "16777217");
    EXPECT_TRUE(box("CBNameCustomTlk")->isChecked());
    retype(QStringLiteral("NameField"), QStringLiteral("5"));
    EXPECT_TRUE(box("CBNameCustomTlk")->isChecked());
    field("IconField")->setFocus();
    EXPECT_FALSE(box("CBNameCustomTlk")->isChecked());
    EXPECT_EQ(cell(1, "Name"), "5");
}

TEST_F(SkillsPaneTest, PreviewsFromTheTalkTable)
{
    // Comes before the open, so the tables are in place when a row fills its previews.
    useTalkTables(true, true);
    ASSERT_NE(open(), nullptr);
    window->ToggleDataShowRow(4);
    EXPECT_EQ(control<QLabel>(QStringLiteral("NameFieldPreview"))->text(), "Hospitaler");
    EXPECT_EQ(control<QLabel>(QStringLiteral("DescriptionFieldPreview"))->text(), "Hospitalers");  // custom 14002
    EXPECT_FALSE(box("CBNameCustomTlk")->isChecked());
    EXPECT_TRUE(box("CBDescCustomTlk")->isChecked());
    EXPECT_FALSE(window->IsDocumentEdited());
}

TEST_F(SkillsPaneTest, RealFirstGameTableLoadsEveryRowWithoutWriting)
{
    if (!haveRealData())
        GTEST_SKIP() << "no real data";
    ASSERT_NE(openTable(realTable("nwn1/2da/skills.2da"), kType), nullptr);
    const QList<QStringList> before = allCells();
    // Also sends each KeyAbility cell through the popup; that its rows still equal kAbilities
    // below shows that no value had to be appended.
    showEveryRow();
    EXPECT_EQ(allCells(), before);
    EXPECT_FALSE(window->IsDocumentEdited());
    EXPECT_EQ(rowsOf(ability()), kAbilities);
    // The columns a first-game table lacks load empty or unticked, and cannot be edited.
    for (const char* name : {"CBRemoved", "CBIsAnActiveSkill", "CBPlayerOnly"}) {
        EXPECT_FALSE(box(QString::fromLatin1(name))->isChecked()) << name;
        EXPECT_FALSE(box(QString::fromLatin1(name))->isEnabled()) << name;
    }
    for (const char* name : {"CosmopolitanFeatField", "ToggleModeField"}) {
        EXPECT_EQ(field(QString::fromLatin1(name))->text(), QString()) << name;
        EXPECT_FALSE(field(QString::fromLatin1(name))->isEnabled()) << name;
    }
    // MaxCR does exist in this table, so the disabling above goes by column and not by table.
    EXPECT_TRUE(field(QStringLiteral("MaxCRField"))->isEnabled());
}
