#include "PaneHostTest.h"

#include "panes/SummonPane.h"

#include <QGroupBox>

#include <gtest/gtest.h>

using namespace wg;

namespace {

const QByteArray kSummon = QByteArrayLiteral(
    "2DA V2.0\n\n"
    "   Label   Method  Control Protection Formation ResRef_1 ResRef_2 ResRef_3 ResRef_4 ResRef_5 ResRef_6 "
    "OnSummonScript OnUnSummonScript OnSummonEffect OnUnSummonEffect DurationEffect LeveledStart LeveledSteps\n"
    "0  Wolf    single  Timed   FromEvil   Circle    c_wolf   ****     ****     ****     ****     ****     "
    "sc_on          sc_off           fx_on          fx_off           fx_dur         ****         ****\n"
    "1  Swarm   RADIAL  Bound   ****       column    c_core   c_a      c_b      c_c      c_d      c_e      "
    "****           ****             ****           ****             ****           ****         ****\n"
    "2  Ladder  Leveled BOUND   Sanctuary  ****      c_1      c_2      c_3      c_4      c_5      c_6      "
    "****           ****             ****           ****             ****           9            3\n"
    "3  Links   Chain   Leashed ****       ****      c_1      ****     ****     ****     ****     ****     "
    "****           ****             ****           ****             ****           ****         ****\n"
    "4  Plain   ****    ****    ****       ****      ****     ****     ****     ****     ****     ****     "
    "****           ****             ****           ****             ****           -5           ****\n"
    "5  Again   Radial  Free    ****       ****      c_x      ****     ****     ****     ****     ****     "
    "****           ****             ****           ****             ****           ****         ****\n");

const QStringList kResRefs{"ResRef_1Field", "ResRef_2Field", "ResRef_3Field",
                           "ResRef_4Field", "ResRef_5Field", "ResRef_6Field"};

class SummonPaneTest : public PaneHostTest {
protected:
    ContainerPane* open(const QByteArray& table = kSummon)
    {
        return openText(QStringLiteral("summon_test.2da"), table, QStringLiteral("SummonPane"));
    }
    SummonPane::MethodEffect shown() const
    {
        SummonPane::MethodEffect effect;
        for (qsizetype index = 0; index < kResRefs.size(); ++index)
            effect.resRefEnabled[static_cast<std::size_t>(index)] = field(kResRefs.at(index))->isEnabled();
        effect.leveledShown = !control(QStringLiteral("GroupLeveled"))->isHidden();
        return effect;
    }
};

constexpr std::array<bool, 6> kAll{true, true, true, true, true, true};

struct MethodCase {
    const char* method;
    std::array<bool, 6> enabled;
    bool leveled;
};
const MethodCase kMethodCases[] = {
    {"Single", {true, false, false, false, false, false}, false},
    {"single", {true, false, false, false, false, false}, false},
    {"Radial", {false, true, true, true, true, true}, false},
    {"RADIAL", {false, true, true, true, true, true}, false},
    {"Random", kAll, false},
    {"Chain", kAll, false},
    {"Leveled", kAll, true},
    {"leveled", kAll, true},
    {"****", kAll, false},
    {"None", kAll, false},
    {"", kAll, false},
    {"leashed", kAll, false},
};

} // namespace

TEST(SummonPane, MethodRuleFollowsTheShownMethod)
{
    for (const MethodCase& c : kMethodCases) {
        const SummonPane::MethodEffect effect = SummonPane::methodEffect(QString::fromLatin1(c.method));
        EXPECT_EQ(effect.resRefEnabled, c.enabled) << c.method;
        EXPECT_EQ(effect.leveledShown, c.leveled) << c.method;
    }
}

TEST_F(SummonPaneTest, FormHoldsItsControlsInFocusOrder)
{
    ContainerPane* pane = open();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->size(), QSize(564, 591));
    EXPECT_TRUE(PaneFormChecks::duplicateNames(*pane).isEmpty());
    EXPECT_EQ(PaneFormChecks::controlsOf(*pane).size(), 41);
    EXPECT_TRUE(PaneFormChecks::outside(*pane, *pane, QRect(0, 0, 564, 591)).isEmpty());
    QStringList focus{"LabelField",           "MethodPopupMenu",       "ControlPopupMenu",
                      "ProtectionPopupMenu",  "FormationPopupMenu",    "OnSummonScriptField",
                      "OnUnSummonScriptField", "OnSummonEffectField",  "OnUnSummonEffectField",
                      "DurationEffectField",  "LeveledStartField",     "LeveledStepsField"};
    window->ToggleDataShowRow(2);  // "Leveled": every field open, the group shown
    EXPECT_EQ(PaneFormChecks::focusOrder(*pane, *pane), focus + kResRefs);
    EXPECT_EQ(control<QGroupBox>(QStringLiteral("GroupLeveled"))->title(), "Leveled Steps");
    EXPECT_EQ(popup(QStringLiteral("MethodPopupMenu"))->count(), 7);
    EXPECT_EQ(popup(QStringLiteral("ProtectionPopupMenu"))->itemText(6), "Sanctuary");
    EXPECT_TRUE(PaneFormChecks::saveScreenshot(*pane, QStringLiteral("SummonPane")));
}

TEST_F(SummonPaneTest, NewPaneHasEveryResRefOpenAndTheGroupShown)
{
    SummonPane pane;
    for (const QString& name : kResRefs)
        EXPECT_TRUE(pane.findChild<QLineEdit*>(name)->isEnabled()) << name.toStdString();
    EXPECT_FALSE(pane.findChild<QWidget*>(QStringLiteral("GroupLeveled"))->isHidden());
    EXPECT_EQ(pane.findChild<QComboBox*>(QStringLiteral("MethodPopupMenu"))->currentText(), "****");
}

TEST_F(SummonPaneTest, MethodRuleFollowsEveryLoad)
{
    ASSERT_NE(open(), nullptr);
    struct Case {
        qint32 row;
        const char* method;
    };
    // Rows 1 and 5 both load "Radial": the second load changes no selection.
    for (const Case& c : {Case{0, "Single"}, Case{1, "Radial"}, Case{2, "Leveled"}, Case{3, "Chain"},
                          Case{4, "****"}, Case{5, "Radial"}, Case{1, "Radial"}, Case{0, "Single"}}) {
        window->ToggleDataShowRow(c.row);
        EXPECT_EQ(popup(QStringLiteral("MethodPopupMenu"))->currentText(), QString::fromLatin1(c.method)) << c.row;
        EXPECT_EQ(shown(), SummonPane::methodEffect(QString::fromLatin1(c.method))) << c.row;
    }
    window->ToggleDataShowRow(1);
    EXPECT_FALSE(field(QStringLiteral("ResRef_1Field"))->isEnabled());
    EXPECT_EQ(field(QStringLiteral("ResRef_1Field"))->text(), "c_core");  // a closed field keeps its text
    EXPECT_EQ(cell(1, QStringLiteral("Method")), "RADIAL");
    EXPECT_FALSE(window->IsDocumentEdited());
}

TEST_F(SummonPaneTest, ChoosingAMethodStoresItAndAppliesTheRule)
{
    ASSERT_NE(open(), nullptr);
    window->ToggleDataShowRow(2);
    EXPECT_TRUE(shown().leveledShown);
    popup(QStringLiteral("MethodPopupMenu"))->setCurrentIndex(5);  // "Chain"
    EXPECT_EQ(cell(2, QStringLiteral("Method")), "Chain");
    EXPECT_FALSE(shown().leveledShown);
    EXPECT_TRUE(window->IsDocumentEdited());
    popup(QStringLiteral("MethodPopupMenu"))->setCurrentIndex(2);  // "Single"
    EXPECT_EQ(shown().resRefEnabled, (std::array<bool, 6>{true, false, false, false, false, false}));
    popup(QStringLiteral("MethodPopupMenu"))->setCurrentIndex(0);
    EXPECT_EQ(cell(2, QStringLiteral("Method")), "****");
}

TEST_F(SummonPaneTest, UnknownControlWordsAreAppendedOnceAndStoredLowerCased)
{
    ASSERT_NE(open(), nullptr);
    QComboBox* control = popup(QStringLiteral("ControlPopupMenu"));
    window->ToggleDataShowRow(1);  // "Bound"
    ASSERT_EQ(control->count(), 11);
    EXPECT_EQ(control->itemText(9), "-");
    EXPECT_EQ(control->itemText(10), "bound");
    EXPECT_EQ(control->currentIndex(), 10);
    EXPECT_EQ(cell(1, QStringLiteral("Control")), "Bound");
    window->ToggleDataShowRow(2);  // "BOUND" reuses the row
    EXPECT_EQ(control->count(), 11);
    EXPECT_EQ(control->currentIndex(), 10);
    window->ToggleDataShowRow(3);  // another word: no second "-"
    ASSERT_EQ(control->count(), 12);
    EXPECT_EQ(control->itemText(11), "leashed");
    EXPECT_FALSE(window->IsDocumentEdited());
    control->setCurrentIndex(10);
    EXPECT_EQ(cell(3, QStringLiteral("Control")), "bound");
    control->setCurrentIndex(4);
    EXPECT_EQ(cell(3, QStringLiteral("Control")), "Concentrate");
}

TEST_F(SummonPaneTest, EachControlWritesItsOwnColumn)
{
    ASSERT_NE(open(), nullptr);
    window->ToggleDataShowRow(2);  // every field open
    const QList<QStringList> before = allCells();
    const QStringList columns{"Label",          "ResRef_1",         "ResRef_2",       "ResRef_3",
                              "ResRef_4",       "ResRef_5",         "ResRef_6",       "OnSummonScript",
                              "OnUnSummonScript", "OnSummonEffect", "OnUnSummonEffect", "DurationEffect",
                              "LeveledStart",   "LeveledSteps"};
    QList<QStringList> expected = before;
    for (const QString& column : columns) {
        retype(column + QStringLiteral("Field"), QStringLiteral("42"));
        expected[2][window->Base2DA->getColumnId(column)] = QStringLiteral("42");
        EXPECT_EQ(allCells(), expected) << column.toStdString();
    }
    struct PopupCase {
        const char* popup;
        int index;
        const char* column;
        const char* stored;
    };
    for (const PopupCase& c : {PopupCase{"ProtectionPopupMenu", 1, "Protection", "FromEvil"},
                               PopupCase{"FormationPopupMenu", 2, "Formation", "Column"},
                               PopupCase{"ControlPopupMenu", 1, "Control", "Free"}}) {
        popup(QString::fromLatin1(c.popup))->setCurrentIndex(c.index);
        expected[2][window->Base2DA->getColumnId(QString::fromLatin1(c.column))] = QString::fromLatin1(c.stored);
        EXPECT_EQ(allCells(), expected) << c.popup;
    }
    retype(QStringLiteral("OnSummonScriptField"), QString());
    EXPECT_EQ(cell(2, QStringLiteral("OnSummonScript")), "****");
}

TEST_F(SummonPaneTest, LeveledFieldsTakeTwoDigitsAndShowStoredTextAsRead)
{
    ASSERT_NE(open(), nullptr);
    window->ToggleDataShowRow(4);
    EXPECT_EQ(field(QStringLiteral("LeveledStartField"))->text(), "-5");  // shown as read
    EXPECT_EQ(cell(4, QStringLiteral("LeveledStart")), "-5");
    window->ToggleDataShowRow(2);
    struct Case {
        const char* typed;
        const char* shown;
    };
    for (const Case& c : {Case{"1", "1"}, Case{"12", "12"}, Case{"123", "12"}, Case{"1a", "1"}, Case{"-", ""},
                          Case{".", ""}}) {
        retype(QStringLiteral("LeveledStepsField"), QString::fromLatin1(c.typed));
        EXPECT_EQ(field(QStringLiteral("LeveledStepsField"))->text(), QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_EQ(cell(2, QStringLiteral("LeveledSteps")), *c.shown ? QString::fromLatin1(c.shown) : "****") << c.typed;
    }
}

TEST_F(SummonPaneTest, MissingColumnsShowEmptyAndStayClosed)
{
    const QByteArray table = "2DA V2.0\n\n   Label Method ResRef_1\n0  One   Random c_one\n";
    ContainerPane* pane = open(table);
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(field(QStringLiteral("ResRef_1Field"))->isEnabled());
    EXPECT_FALSE(field(QStringLiteral("ResRef_2Field"))->isEnabled());
    EXPECT_FALSE(popup(QStringLiteral("ControlPopupMenu"))->isEnabled());
    EXPECT_EQ(popup(QStringLiteral("ControlPopupMenu"))->currentText(), "****");
    pane->LoadDataRows(5);  // past the table: empty, nothing written
    EXPECT_EQ(field(QStringLiteral("LabelField"))->text(), "");
    EXPECT_FALSE(window->IsDocumentEdited());
}
