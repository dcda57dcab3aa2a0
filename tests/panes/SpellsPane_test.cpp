/*
 * Checks the three-tab form that edits one row of a spell table. The first two tests pin the
 * layout: names, places, captions, popup rows, Tab order and handlers. The others drive the
 * editing logic on a second table whose cells are picked for their edge cases: a row is shown, a
 * control is clicked or typed in, and the cell behind it is compared. Loading must never write, so
 * several tests compare the cells before and after. The last two use tables that lack columns,
 * where the controls concerned must be disabled and stay empty.
 */
#include "PaneHostTest.h"

#include "panes/PaneBinder.h"
#include "panes/SpellsPane.h"
#include "panes/TabPanel.h"

#include <QGroupBox>
#include <QPalette>
#include <QPushButton>
#include <QSet>

#include <gtest/gtest.h>

#include <map>

using namespace wg;

namespace {

// Serves as the pane type handed to the host and as the stem of the screenshot names.
const QString kType = QStringLiteral("SpellsPane");

// The columns of the game's spell table, in its order.
const QStringList kColumns{
    "Label", "Name", "IconResRef", "School", "Range", "VS", "MetaMagic", "TargetType", "ImpactScript", "Bard",
    "Cleric", "Druid", "Paladin", "Ranger", "Wiz_Sorc", "Warlock", "Innate", "ConjTime", "ConjAnim", "ConjVisual0",
    "LowConjVisual0", "ConjVisual1", "ConjVisual2", "ConjSoundVFX", "ConjSoundMale", "ConjSoundFemale",
    "ConjSoundOverride", "CastAnim", "CastTime", "CastVisual0", "LowCastVisual0", "CastVisual1", "CastVisual2",
    "CastSound", "Proj", "ProjModel", "ProjSEF", "LowProjSEF", "ProjType", "ProjSpwnPoint", "ProjSound",
    "ProjOrientation", "ImpactSEF", "LowImpactSEF", "ImmunityType", "ItemImmunity", "SubRadSpell1",
    "SubRadSpell2", "SubRadSpell3", "SubRadSpell4", "SubRadSpell5", "Category", "Master", "UserType", "SpellDesc",
    "UseConcentration", "SpontaneouslyCast", "SpontCastClassReq", "AltMessage", "HostileSetting", "FeatID",
    "Counter1", "Counter2", "HasProjectile", "AsMetaMagic", "TargetingUI", "CastableOnDead", "REMOVED"};

// A spell table of the game's columns; each row names only its non-empty
// cells, and rows up to `count` that the list lacks are all "****".
QByteArray spellTable(const QList<QMap<QString, QString>>& rows, qsizetype count = 0)
{
    // Walks kColumns and not the row's own map, so cells always come out in header order and a key
    // that is not in kColumns is silently dropped. Cells are joined by single blanks, so a value
    // with a blank must bring its own quotes, as "Mind Affecting" does in kLogicSpells.
    QByteArray text = "2DA V2.0\n\n   " + kColumns.join(u' ').toUtf8() + '\n';
    for (qsizetype row = 0; row < std::max(count, rows.size()); ++row) {
        QStringList line{QString::number(row)};
        // A column the row does not name and a row beyond the list both end as "****": with three
        // rows and a count of 13, rows 3 to 12 are entirely empty.
        for (const QString& column : kColumns)
            line << (row < rows.size() ? rows.at(row).value(column, QStringLiteral("****")) : QStringLiteral("****"));
        text += line.join(u' ').toUtf8() + '\n';
    }
    return text;
}

// Built from kColumns when the program starts, so it must stay below it: objects of one source
// file are initialised in the order they are written. The count of 13 makes row 12 exist, which
// row 0 names as its master. "Arc" and "26" are values the popups do not list.
const QByteArray kSpells = spellTable(
    {
        {{"Label", "Acid_Fog"}, {"Name", "5"}, {"SpellDesc", "16777300"}, {"School", "v"}, {"Range", "m"},
         {"VS", "SV"}, {"MetaMagic", "0x141"}, {"TargetType", "0x1"}, {"Innate", "6"}, {"Wiz_Sorc", "6"},
         {"ImmunityType", "Postive"}, {"Category", "26"}, {"ConjAnim", "defensive"}, {"ProjOrientation", "Arc"},
         {"Master", "12"}, {"SubRadSpell1", "1"}, {"Counter1", "0"}, {"HostileSetting", "1"}, {"REMOVED", "0"}},
        {{"Label", "****"}, {"School", "X"}, {"TargetingUI", "45"}, {"AltMessage", "7"}},
        {{"Label", "Aid"}, {"School", "E"}, {"Range", "Touch"}, {"ImmunityType", "Mind_Affecting"}},
    },
    13);

// The named controls of one kind on `within`, as the form checks count them.
template <class T>
int countOf(const QWidget& within)
{
    // Leaves out what Qt creates inside its own widgets: children without a name, names that begin
    // with "qt_" and the inner parts of a combo box. Without that, the totals would depend on how
    // Qt builds a widget.
    int count = 0;
    for (const T* widget : within.findChildren<T*>())
        if (!widget->objectName().isEmpty() && !widget->objectName().startsWith(u"qt_") &&
            !qobject_cast<const QComboBox*>(widget->parentWidget()))
            ++count;
    return count;
}

class SpellsPaneTest : public PaneHostTest {
protected:
    // Null when the open fails or yields another pane, hence the assertion at the start of the
    // tests.
    SpellsPane* open(const QByteArray& text = kSpells)
    {
        return dynamic_cast<SpellsPane*>(openText(QStringLiteral("spells.2da"), text, kType));
    }
};

} // namespace

TEST_F(SpellsPaneTest, FormHasItsTabsControlsAndFocusOrder)
{
    // Guards the column list itself; a column lost here would turn up later as a disabled control.
    EXPECT_EQ(kColumns.size(), 68);
    SpellsPane* pane = open();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->size(), QSize(564, 591));
    auto* panel = pane->findChild<TabPanel*>(QStringLiteral("TabPanel1"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(PaneFormChecks::tabCaptions(*panel), QStringList({"SpellData", "Visuals", "OtherStuff"}));
    EXPECT_EQ(panel->currentIndex(), 0);
    EXPECT_TRUE(PaneFormChecks::duplicateNames(*pane).isEmpty());

    // 183 controls: the tab panel and, by kind, these.
    EXPECT_EQ(countOf<QLineEdit>(*pane), 49);
    EXPECT_EQ(countOf<QCheckBox>(*pane), 27);
    EXPECT_EQ(countOf<QComboBox>(*pane), 11);
    EXPECT_EQ(countOf<QPushButton>(*pane), 11);
    EXPECT_EQ(countOf<QLabel>(*pane), 75);
    EXPECT_EQ(countOf<QGroupBox>(*pane), 9);

    // Each page's controls stay on the panel; the header holds the rest.
    struct Page {
        int controls;
        int buttons;
    };
    // The page totals do not include push buttons, which are counted beside them. 64 + 62 + 40 =
    // 166 controls and 0 + 3 + 8 = 11 buttons, with the tab panel and the five controls outside
    // it, give the 183 above.
    const Page pages[] = {{64, 0}, {62, 3}, {40, 8}};
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(PaneFormChecks::controlsOf(*panel->widget(index)).size(), pages[index].controls);
        EXPECT_EQ(countOf<QPushButton>(*panel->widget(index)), pages[index].buttons);
        // Lists the controls that stick out of the rectangle, which is the tab panel's own place
        // in the pane; an empty list means none does.
        EXPECT_EQ(PaneFormChecks::outside(*pane, *panel->widget(index), QRect(13, 28, 531, 548)), QStringList());
    }

    // The groups, their pages, captions, places in pane coordinates and sizes of their contents.
    struct Group {
        const char* name;
        int page;
        const char* title;
        QRect bounds;
        int controls;
        int buttons;
    };
    // Two groups share the title "Radial Spells" and one has none, so the groups are told apart by
    // object name. As with the pages, buttons have their own column: the conjuration group has 21
    // controls plus its fill button.
    const Group groups[] = {
        {"GroupBox3", 0, "Levels", {370, 71, 168, 281}, 16, 0},
        {"GroupBox2", 0, "Targeting", {24, 353, 336, 216}, 15, 0},
        {"GroupBox1", 0, "Metamagic", {370, 354, 168, 212}, 8, 0},
        {"ImpactGroup2", 1, "Conjuration", {21, 62, 517, 136}, 21, 1},
        {"ImpactGroup1", 1, "Casting", {19, 208, 517, 140}, 15, 1},
        {"ProjectileGroup", 1, "", {19, 363, 517, 132}, 16, 1},
        {"ImpactGroup", 1, "Impact", {19, 493, 517, 79}, 6, 0},
        {"ImpactGroup3", 2, "Radial Spells", {22, 67, 510, 195}, 20, 6},
        {"ImpactGroup31", 2, "Radial Spells", {22, 261, 510, 199}, 18, 2},
    };
    for (const Group& g : groups) {
        SCOPED_TRACE(g.name);
        const auto* group = control<QGroupBox>(QString::fromLatin1(g.name));
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->parentWidget(), panel->widget(g.page));
        EXPECT_EQ(group->title(), QString::fromLatin1(g.title));
        // A group's own position is relative to its tab page. mapTo carries the corner up through
        // the parents, so groups on different pages can be given in the same pane coordinates.
        EXPECT_EQ(QRect(group->mapTo(pane, QPoint(0, 0)), group->size()), g.bounds);
        EXPECT_EQ(PaneFormChecks::controlsOf(*group).size(), g.controls);
        EXPECT_EQ(countOf<QPushButton>(*group), g.buttons);
    }

    // A control at each depth of the form, with its place and size in pane coordinates.
    struct Place {
        const char* name;
        QRect bounds;
    };
    // One sample for most depths of nesting: straight on the pane, on a page, and inside a group
    // of each page. A shifted parent moves its children too, so a few controls per level are
    // enough to notice it.
    const Place places[] = {
        {"RowField", {68, 5, 88, 22}},
        {"CBRemoved", {464, 6, 82, 20}},
        {"TabPanel1", {13, 28, 531, 548}},
        {"StaticText2612", {172, 69, 66, 20}},
        {"SpellDescFieldPreview", {223, 111, 142, 210}},
        {"CategoryPopupMenu", {86, 326, 279, 20}},
        {"LevelWarlockField", {492, 273, 40, 22}},
        {"TargetingUIPopupMenu", {37, 541, 310, 20}},
        {"CBMetaPersistent", {379, 542, 111, 20}},
        {"ConjSoundOverrideField", {389, 173, 143, 22}},
        {"ButtonAutoFill_Casting", {27, 322, 110, 23}},
        {"ButtonAutoFill_Projectile", {26, 467, 110, 23}},
        {"StaticText26111111112112141111111122131121", {53, 553, 478, 13}},
        {"MasterFieldGo", {157, 96, 41, 21}},
        {"SubRadSpell5Preview", {204, 232, 308, 20}},
        {"FeatIDField", {416, 92, 98, 22}},
        {"AltMessageFieldPreview", {249, 419, 265, 20}},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        const QWidget* widget = control(QString::fromLatin1(p.name));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(QRect(widget->mapTo(pane, QPoint(0, 0)), widget->size()), p.bounds);
    }
    EXPECT_FALSE(field("RowField")->isEnabled());
    EXPECT_TRUE(field("RowField")->isReadOnly());

    // Box captions and help tags.
    struct Box {
        const char* name;
        const char* caption;
    };
    // Captions are compared letter by letter as the form shows them. The three custom boxes have
    // no caption of their own, because a heading label stands near them.
    const Box boxes[] = {
        {"CBRemoved", "Removed"}, {"CBNameCustomTlk", ""}, {"CBDescCustomTlk", ""}, {"CBVerbal", "Verbal"},
        {"CBSpoken", "Somantic"}, {"CBUseConcentration", "Use Concentration"}, {"CBMetaEmpower", "Empower"},
        {"CBMetaExtend", "Extend"}, {"CBMetaMaximize", "Maximize"}, {"CBMetaQuicken", "Quicken"},
        {"CBMetaSilent", "Silent"}, {"CBMetaStill", "Still"}, {"CBMetaPersistent", "Persistent"},
        {"CBTargetTypeSelf", "Self"}, {"CBTargetTypeCreature", "Creature"}, {"CBTargetTypeArea", "Area"},
        {"CBTargetTypeItems", "Items"}, {"CBTargetTypeDoors", "Doors"}, {"CBTargetTypePlaceables", "Placeables"},
        {"CBTargetTypeTraps", "Traps"}, {"CBHostile", "Hostile"}, {"CBCastableOnDead", "Castable on Dead"},
        {"CBHasProjectile", "Has Projectile"}, {"CBProj", "Projectile (cast)"}, {"CBItemImmunity", "Item Immunity"},
        {"CBSpontaneouslyCast", "Spontaneously Cast"}, {"CBAltMessageCustomTlk", ""},
    };
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.name);
        ASSERT_NE(box(QString::fromLatin1(b.name)), nullptr);
        EXPECT_EQ(box(QString::fromLatin1(b.name))->text(), QString::fromLatin1(b.caption));
    }
    EXPECT_EQ(box("CBNameCustomTlk")->toolTip(), "Toggles Custom TLK Value");
    EXPECT_EQ(box("CBDescCustomTlk")->toolTip(), "Toggles Custom TLK Value");
    EXPECT_EQ(box("CBAltMessageCustomTlk")->toolTip(), "");
    // Goes over the buttons found on the pane instead of a list of names, so a new button must fit
    // one of the two captions. Without a focus policy a click leaves the keyboard focus where it
    // was, so it does not trigger the focus-out refresh of the field being edited.
    for (const QPushButton* bevel : pane->findChildren<QPushButton*>()) {
        SCOPED_TRACE(bevel->objectName().toStdString());
        const bool autoFill = bevel->objectName().startsWith(u"ButtonAutoFill_");
        EXPECT_EQ(bevel->text(), QString::fromLatin1(autoFill ? "Auto Fill" : "Go"));
        EXPECT_EQ(bevel->focusPolicy(), Qt::NoFocus);
    }

    // Every popup's rows, "****" first.
    struct Popup {
        const char* name;
        QStringList rows;
    };
    // Row texts and their order are both fixed. The numbered lists are not sorted by number, and
    // their leading number is the code that a choice writes. "Defensive" appears twice in the
    // conjuration animations, at rows 4 and 5, and the targeting shapes 42 and 45 share one
    // description.
    const Popup popups[] = {
        {"SchoolPopupMenu",
         {"****", "Abjuration", "Conjuration", "Divination", "Enchantment", "Illusion", "Necromancy",
          "Transmutation", "Evocation"}},
        {"UserTypePopupMenu", {"****", "Spell", "Spell-like Ability", "Feat", "Special"}},
        {"CategoryPopupMenu",
         {"****",
          "1  Harmful AOE Discriminant",
          "2  Harmful Ranged",
          "3  Harmful Touch",
          "11 Harmful AOE Indiscriminant",
          "-",
          "16 Persistent Area of Effect",
          "-",
          "19 Dragons Breath",
          "-",
          "22 Harmful Melee",
          "-",
          "4  Beneficial Healing AOE",
          "5  Beneficial Healing Touch",
          "17 Beneficial Healing Potion",
          "-",
          "6  Beneficial Conditional AOE",
          "7  Beneficial Conditional Single",
          "18 Beneficial Conditional Potion",
          "-",
          "8  Beneficial Enhancement Area Effect",
          "9  Beneficial Enhancement Single",
          "10 Beneficial Enhancement Self",
          "21 Beneficial Enhancement Potion",
          "-",
          "12 Beneficial Protection Self",
          "13 Beneficial Protection Single",
          "14 Beneficial Protection AOE",
          "20 Beneficial Protection Potion",
          "-",
          "15 Beneficial Summon",
          "-",
          "23 Dispel",
          "-",
          "24 Unknown1",
          "25 Unknown2"}},
        {"RangePopupMenu", {"****", "Personal", "Touch", "Short", "Medium", "Long"}},
        {"TargetingUIPopupMenu",
         {"****",
          "0  Point Hostile",
          "14 Point Mundane",
          "-",
          "48 Circle Hostile Small- (3')",
          "47 Circle Hostile Small (5')",
          "39 Circle Hostile Small+ (5.4')",
          "6  Circle Hostile Medium (10')",
          "42 Circle Hostile Medium+ (11')",
          "45 Circle Hostile Medium+ (11')",
          "41 Circle Hostile Large (15')",
          "44 Circle Hostile Huge (19')",
          "7  Circle Hostile Huge (20')",
          "50 Circle Hostile Huge (22')",
          "49 Circle Hostile Gargantuan (25')",
          "8  Circle Hostile Colossal (30')",
          "40 Circle Hostile Colossal+ (33')",
          "46 Circle Hostile Colossal+ (33')",
          "2  Circle Hostile Tremendous (40')",
          "9  Circle Hostile Tremendous+ (50')",
          "10 Circle Hostile Ginourmous (60')",
          "43 Circle Hostile Ginourmous+ (65')",
          "18 Circle Hostile Astronomic (80')",
          "17 Circle Hostile Astronomic+ (100')",
          "19 Circle Hostile Astronomic++ (120')",
          "-",
          "15 Circle Mundane Huge (20')",
          "13 Circle Mundane Tremendous (40')",
          "-",
          "22 Cone Medium (10')",
          "16 Cone Large (15')",
          "4  Cone Gargantuan (26')",
          "3  Cone Colossal (30')",
          "5  Cone Tremendous (36')",
          "21 Cone Vast (60')",
          "-",
          "24 Bolt Huge (10'x20')",
          "12 Bolt Astronomic+ (10'x100')",
          "-",
          "23 Path (6'x60')",
          "20 Square (10'x10')",
          "11 Square (32'x3')",
          "1  Square (32'x6')"}},
        {"ConjAnimPopupMenu",
         {"****", "Attack", "Bardsong", "Defense", "Defensive", "Defensive", "Hand", "Head", "Major", "Party", "Read",
          "Touch"}},
        {"CastAnimPopupMenu",
         {"****", "Area", "Area Out", "Attack", "Bard Song", "Creature", "Defensive", "General", "Major", "Out", "Self",
          "Touch", "Up"}},
        {"ProjTypePopupMenu",
         {"****", "Accelerating", "Ballistic", "Bounce", "Burst", "Burst Up", "High Ballistic", "Homing",
          "Homing Spiral", "Launched Ballistic", "Linked", "Low Orbit", "Spiral", "Thrown Ballistic"}},
        {"ProjSpwnPointPopupMenu",
         {"****", "halo", "hand", "head", "lrhand", "monster0", "monster1", "monster2", "monster3", "monster4",
          "mouth", "rhand"}},
        {"ProjOrientationPopupMenu", {"****", "Path"}},
        {"ImmunityTypePopupMenu",
         {"****", "Acid", "Cold", "Constitution", "Death", "Disease", "Divine", "Electricity", "Evil", "Fear", "Fire",
          "Force", "Good", "Mind Affecting", "Negative", "Poison", "Positive", "Sonic", "Water"}},
    };
    // A new form, before any binding could append a row.
    const SpellsPane fresh;
    // The pane opened above cannot serve here: row 0 of its table holds "Arc" and "26", which
    // loading appends to the orientation and category popups.
    for (const Popup& p : popups) {
        SCOPED_TRACE(p.name);
        const auto* menu = fresh.findChild<QComboBox*>(QString::fromLatin1(p.name));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(rowsOf(menu), p.rows);
        EXPECT_EQ(menu->currentIndex(), 0);
    }

    // The Tab key: the row label first, each page in the order of its groups;
    // the description's custom box last on its page.
    const QStringList all = PaneFormChecks::focusOrder(*pane, *pane);
    ASSERT_FALSE(all.isEmpty());
    EXPECT_EQ(all.first(), "LabelField");
    // Reachable by mouse but not by Tab, apart from the row number, which is disabled altogether.
    for (const char* name : {"RowField", "CBRemoved", "CBNameCustomTlk", "CBAltMessageCustomTlk"})
        EXPECT_FALSE(all.contains(QString::fromLatin1(name))) << name;
    // The description's custom box closes this list although it sits near the top of the page; its
    // two siblings for the name and the message are not in the Tab order at all.
    EXPECT_EQ(PaneFormChecks::focusOrder(*pane, *panel->widget(0)),
              QStringList({"NameField",         "SpellDescField",         "CBVerbal",
                           "CBSpoken",          "SchoolPopupMenu",        "CBUseConcentration",
                           "IconResRefField",   "ImpactScriptField",      "UserTypePopupMenu",
                           "CategoryPopupMenu", "LevelInnateField",       "LevelBardField",
                           "LevelClericField",  "LevelDruidField",        "LevelPaladinField",
                           "LevelRangerField",  "LevelWiz_SorcField",     "LevelWarlockField",
                           "CBHostile",         "RangePopupMenu",         "TargetTypeField",
                           "CBTargetTypeSelf",  "CBTargetTypeCreature",   "CBCastableOnDead",
                           "CBTargetTypeArea",  "CBTargetTypePlaceables", "CBTargetTypeTraps",
                           "CBTargetTypeDoors", "TargetingUIPopupMenu",   "CBTargetTypeItems",
                           "MetaMagicField",    "CBMetaEmpower",          "CBMetaExtend",
                           "CBMetaMaximize",    "CBMetaQuicken",          "CBMetaSilent",
                           "CBMetaStill",       "CBMetaPersistent",       "CBDescCustomTlk"}));
    EXPECT_EQ(PaneFormChecks::focusOrder(*pane, *panel->widget(1)),
              QStringList({"ConjTimeField",          "ConjAnimPopupMenu",    "ConjVisual0Field",
                           "LowConjVisual0Field",    "ConjVisual1Field",     "ConjVisual2Field",
                           "ConjSoundVFXField",      "ConjSoundMaleField",   "ConjSoundFemaleField",
                           "ConjSoundOverrideField", "CastTimeField",        "CastAnimPopupMenu",
                           "CastVisual0Field",       "LowCastVisual0Field",  "CastVisual1Field",
                           "CastVisual2Field",       "CastSoundField",       "CBHasProjectile",
                           "CBProj",                 "ProjModelField",       "ProjSEFField",
                           "LowProjSEFField",        "ProjTypePopupMenu",    "ProjSoundField",
                           "ProjOrientationPopupMenu", "ProjSpwnPointPopupMenu", "ImpactSEFField",
                           "LowImpactSEFField"}));
    EXPECT_EQ(PaneFormChecks::focusOrder(*pane, *panel->widget(2)),
              QStringList({"MasterField", "SubRadSpell1Field", "SubRadSpell2Field", "SubRadSpell3Field",
                           "SubRadSpell4Field", "SubRadSpell5Field", "FeatIDField", "Counter1Field", "Counter2Field",
                           "ImmunityTypePopupMenu", "CBItemImmunity", "AsMetaMagicField", "CBSpontaneouslyCast",
                           "SpontCastClassReqField", "AltMessageField"}));
    // The label field in the header, then 39 stops on the first page, 28 on the second and 15 on
    // the third: 83 in all. An extra stop outside the pages would show up here, as the three lists
    // above would not contain it.
    EXPECT_EQ(all.size(), 1 + 39 + 28 + 15);

    // Every handler is connected once, under the program's name.
    const QStringList handlers = pane->binder().handlerNames();
    EXPECT_EQ(handlers.size(), 102);
    // A set drops repeats, so an equal size means that no handler name is registered twice.
    EXPECT_EQ(QSet<QString>(handlers.begin(), handlers.end()).size(), 102);
    for (const char* name : {"LabelField_TextChange", "MasterFieldGo_Action", "CBMetaPersistent_Action",
                             "TargetTypeField_LostFocus", "CBAltMessageCustomTlk_Action", "CBVerbal_Action",
                             "ButtonAutoFill_Conjuration_Action", "CategoryPopupMenu_Change"})
        EXPECT_TRUE(handlers.contains(QString::fromLatin1(name))) << name;

    EXPECT_TRUE(PaneFormChecks::saveScreenshot(*pane, kType));
    // The first picture was taken with the first tab in front; the other two need their tab
    // brought forward, and their own suffix keeps them from overwriting it.
    panel->setCurrentIndex(1);
    EXPECT_TRUE(PaneFormChecks::saveScreenshot(*pane, kType + QStringLiteral("Visuals")));
    panel->setCurrentIndex(2);
    EXPECT_TRUE(PaneFormChecks::saveScreenshot(*pane, kType + QStringLiteral("OtherStuff")));
}

TEST_F(SpellsPaneTest, LabelsShowTheirCaptionsAlignedAndStyled)
{
    SpellsPane* pane = open();
    ASSERT_NE(pane, nullptr);
    // Row 0 links to row 12, whose label "****" the master previews; a row outside the table empties every preview.
    pane->LoadDataRows(-1);
    // 'L', 'R', 'C': one line, left, right or centred; 'T': wrapped lines from the top left.
    struct Label {
        const char* name;
        const char* caption;
        char alignment;
    };
    // Caption, alignment letter and object name of each label. The previews have an empty caption
    // here because no row is loaded; three of them wrap, the link previews are single lines.
    const Label labels[] = {
        {"StaticText6", "Row Id:", 'L'},
        {"StaticText24", "Label:", 'R'},
        {"StaticText2612", "Custom TLK", 'C'},
        {"StaticText26", "Name:", 'R'},
        {"NameFieldPreview", "", 'T'},
        {"StaticText261", "Description:", 'R'},
        {"SpellDescFieldPreview", "", 'T'},
        {"StaticText2411", "School:", 'R'},
        {"StaticIcon", "Icon:", 'R'},
        {"StaticScript", "Script:", 'R'},
        {"StaticText24111", "UserType:", 'R'},
        {"StaticText241111", "Category:", 'R'},
        {"StaticLevelInnate", "Innate:", 'R'},
        {"StaticLevelBard", "Bard:", 'R'},
        {"StaticLevelCleric", "Cleric:", 'R'},
        {"StaticLevelDruid", "Druid:", 'R'},
        {"StaticLevelPaladin", "Paladin:", 'R'},
        {"StaticLevelRanger", "Ranger:", 'R'},
        {"StaticLevelWiz_Sorc", "Wizard/Sorceror:", 'R'},
        {"StaticLevelWarlock", "Warlock:", 'R'},
        {"StaticText30", "Range", 'R'},
        {"StaticTargetType", "TargetType", 'L'},
        {"StaticText241", "Targeting UI:", 'R'},
        {"StaticText37", "Time", 'L'},
        {"StaticText66", "Visual", 'L'},
        {"StaticText70", "Sound VFX", 'L'},
        {"StaticText39", "Conjuration", 'L'},
        {"StaticText67", "Low", 'R'},
        {"StaticText72", "Male", 'R'},
        {"StaticText65", "Animation", 'L'},
        {"StaticText68", "Sef1", 'R'},
        {"StaticText73", "Female", 'R'},
        {"StaticText69", "Sef2", 'R'},
        {"StaticText74", "Override", 'R'},
        {"StaticText371", "Time", 'L'},
        {"StaticText661", "Visual", 'L'},
        {"StaticText77", "Sound VFX", 'L'},
        {"StaticText59", "Casting", 'R'},
        {"StaticText671", "Low", 'R'},
        {"StaticText651", "Animation", 'L'},
        {"StaticText681", "Sef1", 'R'},
        {"StaticText691", "Sef2", 'R'},
        {"StaticText61", "Model", 'L'},
        {"StaticText6611", "Visual", 'L'},
        {"StaticText771", "Sound VFX", 'L'},
        {"StaticText75", "Low", 'R'},
        {"StaticText752", "Orientation", 'R'},
        {"StaticText76", "Type", 'R'},
        {"StaticText79", "Spawn Point", 'R'},
        {"StaticText621", "SEF", 'L'},
        {"StaticText751", "LowSEF", 'L'},
        {"StaticText78", "Impact Effect", 'R'},
        {"StaticText26111111112112141111111122131121",
         "Implement via scripting instead, if implemented here will show visual even if blocked.", 'T'},
        {"StaticText35112", "Master", 'R'},
        {"MasterPreview", "", 'L'},
        {"StaticText351121", "FeatId", 'R'},
        {"StaticText351", "Radial 1", 'R'},
        {"SubRadSpell1Preview", "", 'L'},
        {"StaticText3511", "2", 'R'},
        {"SubRadSpell2Preview", "", 'L'},
        {"StaticText35111", "3", 'R'},
        {"SubRadSpell3Preview", "", 'L'},
        {"StaticText351111", "4", 'R'},
        {"SubRadSpell4Preview", "", 'L'},
        {"StaticText3511111", "5", 'R'},
        {"SubRadSpell5Preview", "", 'L'},
        {"StaticText34", "Counterspells", 'R'},
        {"Counter1Preview", "", 'L'},
        {"Counter2Preview", "", 'L'},
        {"StaticText2411111", "Immunity Type:", 'R'},
        {"StaticText35", "As Metamagic", 'R'},
        {"StaticText29", "Class", 'L'},
        {"StaticText26121", "Custom TLK", 'C'},
        {"StaticText2611", "Alt Message:", 'R'},
        {"AltMessageFieldPreview", "", 'T'},
    };
    // Ties the table to the 75 labels counted in the form test, so a label added to the pane must
    // be added here as well.
    ASSERT_EQ(std::size(labels), 75u);
    // Looked up with at(), which throws on a letter that is not in the map, so a mistyped
    // alignment cannot pass as a default.
    const std::map<char, Qt::Alignment> alignments{{'L', Qt::AlignLeft | Qt::AlignVCenter},
                                                   {'R', Qt::AlignRight | Qt::AlignVCenter},
                                                   {'C', Qt::AlignCenter},
                                                   {'T', Qt::AlignLeft | Qt::AlignTop}};
    for (const Label& l : labels) {
        SCOPED_TRACE(l.name);
        const auto* label = control<QLabel>(QString::fromLatin1(l.name));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromLatin1(l.caption));
        EXPECT_EQ(label->alignment(), alignments.at(l.alignment));
        // Wrapping goes together with the top-left alignment: 'T' must wrap and the other three
        // letters must not.
        EXPECT_EQ(label->wordWrap(), l.alignment == 'T');
    }

    // The custom headings and the impact note in grey, the talk-table previews small.
    struct Style {
        const char* name;
        int pixels;
        QColor colour;
    };
    const Style styles[] = {
        {"StaticText2612", 9, QColor(124, 124, 124)},
        {"StaticText26121", 9, QColor(124, 124, 124)},
        {"StaticText26111111112112141111111122131121", 11, QColor(103, 103, 103)},
        {"NameFieldPreview", 9, QColor(Qt::black)},
        {"SpellDescFieldPreview", 9, QColor(Qt::black)},
        {"AltMessageFieldPreview", 9, QColor(Qt::black)},
    };
    for (const Style& s : styles) {
        SCOPED_TRACE(s.name);
        auto* label = control<QLabel>(QString::fromLatin1(s.name));
        ASSERT_NE(label, nullptr);
        // Fonts and colours from the style are applied when a widget is polished, which normally
        // happens before it is first shown. Labels on a tab not yet shown may still lack them, so
        // this forces it before the font and palette are read.
        label->ensurePolished();
        EXPECT_EQ(label->font().pixelSize(), s.pixels);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), s.colour);
    }
}

// ---- The editing logic: loading, popups, bit boxes, letters, talk tables, links, auto fill.

namespace {

// Rows of the spell table for the logic tests; each names only its non-empty cells.
const QByteArray kLogicSpells = spellTable({
    {{"Label", "Magic_Missile"}, {"Name", "5"}, {"SpellDesc", "14001"}, {"AltMessage", "7"}, {"Master", "12"},
     {"SubRadSpell1", "12"}, {"SubRadSpell2", "0"}, {"SubRadSpell3", "012"}, {"SubRadSpell4", "12a"},
     {"SubRadSpell5", "1.5"}, {"Counter1", "abc"}, {"Counter2", "-1"}, {"Range", "m"}, {"School", "v"},
     {"ImmunityType", "Postive"}, {"ConjAnim", "defensive"}, {"ProjOrientation", "PATH"}, {"Category", "7"},
     {"TargetingUI", "45"}, {"VS", "SV"}, {"MetaMagic", "0x141"}, {"TargetType", "0x1"}, {"HostileSetting", "1"},
     {"CastTime", "250"}, {"ConjSoundVFX", "vfx_keep"}, {"ConjSoundOverride", "keep_me"}},
    {{"Label", "****"}, {"Range", "Area"}, {"School", "Evocation"}, {"ImmunityType", "\"Mind Affecting\""},
     {"ProjOrientation", "Arc"}, {"Category", "26"}, {"MetaMagic", "12"}, {"TargetType", "0xFF"},
     {"Master", "1"}, {"SubRadSpell1", "1"}, {"Name", "12a"}},
    {{"Label", "Sleep"}, {"Range", "X"}, {"MetaMagic", "abc"}, {"TargetType", "0x40"}, {"VS", "s"},
     {"TargetingUI", "30"}, {"UserType", "Feat"}},
    {{"Label", "Light"}, {"UserType", "5"}},
    {{"Label", "Haste"}},
    {{"Label", "Slow"}},
    {{"Label", "Blur"}},
    {{"Label", "Bless"}},
    {{"Label", "Aid"}},
    {{"Label", "Fear"}},
    {{"Label", "Web"}},
    {{"Label", "Grease"}},
    {{"Label", "Fireball"}},
});

} // namespace

// Shows each row once, returns to row 0 and compares the cells, then passes -1, the pane's way to
// show no row. In that state popups stand at "****", previews are blank and the Go buttons are
// hidden.
TEST_F(SpellsPaneTest, LoadingWritesNothingAndRowMinusOneEmptiesEveryControl)
{
    SpellsPane* pane = open(kLogicSpells);
    ASSERT_NE(pane, nullptr);
    // Taken before rows are shown, and compared twice: after visiting the rows and after emptying
    // the pane. Emptying changes many controls at once, so a handler that still wrote would clear
    // cells of the row shown last.
    const QList<QStringList> before = allCells();
    showEveryRow();
    window->ToggleDataShowRow(0);
    EXPECT_EQ(allCells(), before);
    EXPECT_FALSE(window->IsDocumentEdited());
    // Right after the load the master previews row 12's label.
    EXPECT_EQ(control<QLabel>("MasterPreview")->text(), "Fireball");
    // isHidden reads the button's own flag. isVisible would be false here whatever the pane did,
    // since the button sits on a tab that is not in front.
    EXPECT_FALSE(control<QPushButton>("MasterFieldGo")->isHidden());

    pane->LoadDataRows(-1);
    EXPECT_EQ(pane->iCurentRow, -1);
    for (QLineEdit* edit : pane->findChildren<QLineEdit*>())
        EXPECT_EQ(edit->text(), "") << edit->objectName().toStdString();
    for (QComboBox* list : pane->findChildren<QComboBox*>())
        EXPECT_EQ(list->currentText(), "****") << list->objectName().toStdString();
    for (QCheckBox* check : pane->findChildren<QCheckBox*>())
        EXPECT_FALSE(check->isChecked()) << check->objectName().toStdString();
    for (QLabel* label : pane->findChildren<QLabel*>()) {
        if (label->objectName().endsWith(u"Preview")) {
            EXPECT_EQ(label->text(), "") << label->objectName().toStdString();
        }
    }
    // The fill buttons are passed over by their name, which does not end in "Go"; they do not
    // depend on a linked row.
    for (QPushButton* go : pane->findChildren<QPushButton*>()) {
        if (go->objectName().endsWith(u"Go")) {
            EXPECT_TRUE(go->isHidden()) << go->objectName().toStdString();
        }
    }
    EXPECT_EQ(allCells(), before);
    EXPECT_FALSE(window->IsDocumentEdited());
}

TEST_F(SpellsPaneTest, PopupsShowCodesCaptionsAndAliasesAndAppendTheRest)
{
    ASSERT_NE(open(kLogicSpells), nullptr);
    struct Case {
        qint32 row;
        const char* popup;
        QString shown;
        QStringList appended;  // the rows after the form's own
    };
    // Appended rows stay for the life of the pane, so the cases run in this order.
    const Case cases[] = {
        {0, "RangePopupMenu", "Medium", {}},
        {0, "SchoolPopupMenu", "Evocation", {}},
        {0, "ImmunityTypePopupMenu", "Positive", {}},
        {0, "ConjAnimPopupMenu", "Defensive", {}},
        {0, "ProjOrientationPopupMenu", "Path", {}},
        {0, "CategoryPopupMenu", "7  Beneficial Conditional Single", {}},
        {0, "TargetingUIPopupMenu", "45 Circle Hostile Medium+ (11')", {}},
        {1, "RangePopupMenu", "A", {"-", "A"}},
        {1, "SchoolPopupMenu", "Evocation", {}},
        {1, "ImmunityTypePopupMenu", "Mind Affecting", {}},
        {1, "ProjOrientationPopupMenu", "arc", {"-", "arc"}},
        {1, "CategoryPopupMenu", "26", {"26"}},  // its own separators: no new "-"
        {2, "RangePopupMenu", "X", {"-", "A", "X"}},
        {2, "TargetingUIPopupMenu", "30", {"30"}},
        {2, "UserTypePopupMenu", "Feat", {}},  // a caption selects its own row
        {3, "UserTypePopupMenu", "5", {"-", "5"}},
    };
    // How many rows the form gives each popup, separators included. Cutting these off leaves what
    // loading has appended; a row added to the form must be counted here too.
    const QHash<QString, int> formRows{{"RangePopupMenu", 6},           {"SchoolPopupMenu", 9},
                                       {"ImmunityTypePopupMenu", 19},   {"ConjAnimPopupMenu", 12},
                                       {"ProjOrientationPopupMenu", 2}, {"CategoryPopupMenu", 36},
                                       {"TargetingUIPopupMenu", 43},    {"UserTypePopupMenu", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + ' ' + c.popup);
        window->ToggleDataShowRow(c.row);
        QComboBox* list = popup(QString::fromLatin1(c.popup));
        EXPECT_EQ(list->currentText(), c.shown);
        EXPECT_EQ(rowsOf(list).mid(formRows.value(QString::fromLatin1(c.popup))), c.appended);
    }
    // "defensive" selects the first of the two "Defensive" rows.
    window->ToggleDataShowRow(0);
    // Compared by index, because the text "Defensive" would not tell rows 4 and 5 apart.
    EXPECT_EQ(popup("ConjAnimPopupMenu")->currentIndex(), 4);
    // Showing "Positive" for this cell does not correct it; the stored spelling changes when the
    // user picks a row.
    EXPECT_EQ(cell(0, "ImmunityType"), "Postive");  // kept until a choice
    EXPECT_FALSE(window->IsDocumentEdited());
}

TEST_F(SpellsPaneTest, PopupChoicesWriteTheirCodes)
{
    ASSERT_NE(open(kLogicSpells), nullptr);
    // Row 1 brings two texts that are not in the form, so the popups already have "A" and "arc"
    // when the choices start.
    window->ToggleDataShowRow(1);
    struct Case {
        const char* popup;
        QString caption;
        const char* column;
        QString written;
    };
    // The order keeps each choice a real change, as a combo box signals nothing for its current
    // row. The school loads as "Evocation", so "Abjuration" goes first and the way back then
    // writes "V". In the same way "Fire" stands before "Mind Affecting", which is stored with an
    // underscore, and "Touch" before the appended "A".
    const Case cases[] = {
        {"ImmunityTypePopupMenu", "Fire", "ImmunityType", "Fire"},
        {"ImmunityTypePopupMenu", "Mind Affecting", "ImmunityType", "Mind_Affecting"},
        {"RangePopupMenu", "Touch", "Range", "T"},
        {"RangePopupMenu", "A", "Range", "A"},
        {"SchoolPopupMenu", "Abjuration", "School", "A"},
        {"SchoolPopupMenu", "Evocation", "School", "V"},
        {"ConjAnimPopupMenu", "Defensive", "ConjAnim", "defensive"},
        {"CastAnimPopupMenu", "Bard Song", "CastAnim", "bardsong"},
        {"ProjTypePopupMenu", "Homing Spiral", "ProjType", "homingspiral"},
        {"UserTypePopupMenu", "Spell-like Ability", "UserType", "2"},
        {"CategoryPopupMenu", "23 Dispel", "Category", "23"},
        {"ProjOrientationPopupMenu", "****", "ProjOrientation", "****"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        popup(QString::fromLatin1(c.popup))->setCurrentText(c.caption);
        EXPECT_EQ(cell(1, QString::fromLatin1(c.column)), c.written);
    }
    // Every targeting shape round-trips; "45 ..." and "42 ..." share a description.
    QComboBox* shapes = popup("TargetingUIPopupMenu");
    int shapesSeen = 0;
    // The rows are copied before the loop starts. That matters because showing row 2 below appends
    // "30" to the live popup, and this extra row must not be counted among the shapes.
    for (const QString& caption : rowsOf(shapes)) {
        if (caption == u"-" || caption == u"****")
            continue;
        SCOPED_TRACE(caption.toStdString());
        shapes->setCurrentText(caption);
        // The code is the text up to the first blank: "45 Circle Hostile Medium+ (11')" gives "45"
        // and "0  Point Hostile" gives "0", padded or not.
        const QString code = caption.section(u' ', 0, 0);
        EXPECT_EQ(cell(1, "TargetingUI"), code);
        // Leaving the row and coming back makes the pane read the cell again, so the caption must
        // be found from the code and not merely be left over from the choice. Codes 42 and 45
        // would be mixed up if the description were used.
        window->ToggleDataShowRow(2);
        window->ToggleDataShowRow(1);
        EXPECT_EQ(shapes->currentText(), caption);
        ++shapesSeen;
    }
    // 43 rows less "****" and five separators. It also keeps the loop from passing because it had
    // nothing to check.
    EXPECT_EQ(shapesSeen, 37);
    shapes->setCurrentText("45 Circle Hostile Medium+ (11')");
    EXPECT_EQ(cell(1, "TargetingUI"), "45");
}

// One number is split over a set of boxes, each of which stands for one bit. The raw field takes
// decimal or hexadecimal text, while a click on a box rewrites the cell as "0x" with an even
// number of upper-case digits.
TEST_F(SpellsPaneTest, BitBoxesReadTheWholeRawTextAndWriteEvenUpperCaseHex)
{
    ASSERT_NE(open(kLogicSpells), nullptr);
    struct Case {
        qint32 row;
        const char* column;
        const char* box;
        QString written;
    };
    // Each case uses a cell that no earlier case has changed. 0x141 plus 0x02 gives 0x0143: bit
    // 0x100 has no box and must survive the click. Decimal 12 is 8 + 4, and adding 1 gives 0x0D.
    // "abc" counts as 0, so the click leaves 0x01, and 0xFF without its lowest bit is 0xFE.
    const Case cases[] = {
        {3, "MetaMagic", "CBMetaExtend", "0x02"},         // empty
        {0, "MetaMagic", "CBMetaExtend", "0x0143"},       // 0x141: bits 1 and 7
        {0, "TargetType", "CBTargetTypeCreature", "0x03"},  // 0x1: bit 1
        {1, "MetaMagic", "CBMetaEmpower", "0x0D"},        // decimal 12: bits 3 and 4
        {1, "TargetType", "CBTargetTypeSelf", "0xFE"},
        {2, "MetaMagic", "CBMetaEmpower", "0x01"},        // "abc"
        {2, "TargetType", "CBTargetTypeTraps", "0x00"},   // clearing the last
    };
    // Boxes expected before the click, looked up by the text in the raw field. A text that is not
    // listed yields an empty string, so a new case with another cell text needs an entry here or
    // it will expect no box at all. 0xFF has eight bits but just seven boxes.
    const QHash<QString, QString> ticked{
        {"0x141", "CBMetaEmpower CBMetaPersistent"}, {"0x1", "CBTargetTypeSelf"},
        {"12", "CBMetaMaximize CBMetaQuicken"}, {"abc", ""}, {"0x40", "CBTargetTypeTraps"},
        {"0xFF", "CBTargetTypeSelf CBTargetTypeCreature CBTargetTypeArea CBTargetTypeItems CBTargetTypeDoors "
                 "CBTargetTypePlaceables CBTargetTypeTraps"},
        {"", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + ' ' + c.box);
        window->ToggleDataShowRow(c.row);
        const QString column = QString::fromLatin1(c.column);
        // Both sets of boxes live in the same pane, so the name prefix picks the ones that belong
        // to the column under test.
        const QString prefix = column == u"MetaMagic" ? QStringLiteral("CBMeta") : QStringLiteral("CBTargetType");
        QStringList on;
        for (QCheckBox* check : window->findChildren<QCheckBox*>())
            if (check->objectName().startsWith(prefix) && check->isChecked())
                on << check->objectName();
        QStringList expected = ticked.value(field(column + "Field")->text()).split(u' ', Qt::SkipEmptyParts);
        // The boxes come in the order of the widget tree and the expected names in the order of
        // the text above; sorting both makes the comparison one of sets.
        on.sort();
        expected.sort();
        EXPECT_EQ(on, expected);
        box(QString::fromLatin1(c.box))->click();
        EXPECT_EQ(cell(c.row, column), c.written);
        // The field must follow the box as well as the cell, because the next click starts from
        // the raw text.
        EXPECT_EQ(field(column + "Field")->text(), c.written);
    }
    // Typed texts are stored as typed; the boxes follow at focus-out.
    window->ToggleDataShowRow(3);
    ASSERT_TRUE(showActive());
    QLineEdit* raw = field("MetaMagicField");
    // Focus is set explicitly, since the boxes are refreshed on the focus-out event, and that
    // comes only if the field had the focus in an active window.
    raw->setFocus();
    // "0x" is not a finished number but is stored as it stands. Rewriting the text at this point
    // would make it impossible to type "0x40" key by key.
    retype("MetaMagicField", "0x");
    EXPECT_EQ(cell(3, "MetaMagic"), "0x");
    QTest::keyClicks(raw, "4");
    EXPECT_EQ(cell(3, "MetaMagic"), "0x4");
    QTest::keyClicks(raw, "0");
    EXPECT_EQ(cell(3, "MetaMagic"), "0x40");
    EXPECT_FALSE(box("CBMetaPersistent")->isChecked());
    // Leaving the field makes the boxes catch up with 0x40. The box for 0x04 must be clear: "0x4"
    // was an intermediate text and must leave no trace.
    field("IconResRefField")->setFocus();
    EXPECT_TRUE(box("CBMetaPersistent")->isChecked());
    EXPECT_FALSE(box("CBMetaMaximize")->isChecked());
    EXPECT_EQ(cell(3, "MetaMagic"), "0x40");
}

TEST_F(SpellsPaneTest, LevelFieldsTakeOneDigitAndOtherFieldsAnything)
{
    ASSERT_NE(open(kLogicSpells), nullptr);
    // A level field holds a single digit, so the "2" of "12" is refused. In "-3" the sign is
    // refused and the digit still goes in. The icon field has no such limit and keeps even a
    // blank.
    retype("LevelBardField", "12");
    EXPECT_EQ(cell(0, "Bard"), "1");
    retype("LevelWiz_SorcField", "-3");
    EXPECT_EQ(cell(0, "Wiz_Sorc"), "3");
    retype("LevelInnateField", "");
    EXPECT_EQ(cell(0, "Innate"), "****");
    retype("IconResRefField", "is_fireball 2");
    EXPECT_EQ(cell(0, "IconResRef"), "is_fireball 2");
}

TEST_F(SpellsPaneTest, ComponentBoxesWriteTheirLettersInOrder)
{
    // The column holds two letters, one for each box. Loading accepts either case and either
    // order, as "SV" ticks both; a click writes the letters anew in lower case with "v" first.
    ASSERT_NE(open(kLogicSpells), nullptr);
    EXPECT_TRUE(box("CBVerbal")->isChecked());  // "SV"
    EXPECT_TRUE(box("CBSpoken")->isChecked());
    box("CBSpoken")->click();
    EXPECT_EQ(cell(0, "VS"), "v");
    box("CBSpoken")->click();
    EXPECT_EQ(cell(0, "VS"), "vs");
    // With both boxes cleared there is no letter left, and the cell becomes "****" rather than an
    // empty text.
    box("CBVerbal")->click();
    box("CBSpoken")->click();
    EXPECT_EQ(cell(0, "VS"), "****");
    window->ToggleDataShowRow(2);  // "s"
    EXPECT_FALSE(box("CBVerbal")->isChecked());
    EXPECT_TRUE(box("CBSpoken")->isChecked());
    // Ticking and clearing the other box has to bring back "s", so the letter of the untouched box
    // is carried through both writes.
    box("CBVerbal")->click();
    box("CBVerbal")->click();
    EXPECT_EQ(cell(2, "VS"), "s");
}

TEST_F(SpellsPaneTest, TalkTableReferencesConvertAndPreview)
{
    // Must come before the open: the description preview of row 0 is checked right after it, with
    // 14001 found in the standard table.
    useTalkTables(true, true);
    ASSERT_NE(open(kLogicSpells), nullptr);
    EXPECT_EQ(control<QLabel>("SpellDescFieldPreview")->text(), "Hospitaler");
    struct Case {
        const char* field;
        const char* box;
        const char* column;
        QString ticked;
    };
    // The name box writes again after its conversion; the message box leaves it to the field.
    const Case cases[] = {{"NameField", "CBNameCustomTlk", "Name", "16777221"},
                          {"AltMessageField", "CBAltMessageCustomTlk", "AltMessage", "16777223"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const QString before = field(QString::fromLatin1(c.field))->text();
        box(QString::fromLatin1(c.box))->click();
        EXPECT_EQ(field(QString::fromLatin1(c.field))->text(), c.ticked);
        EXPECT_EQ(cell(0, QString::fromLatin1(c.column)), c.ticked);
        box(QString::fromLatin1(c.box))->click();
        EXPECT_EQ(cell(0, QString::fromLatin1(c.column)), before);
    }
    // A reference that is no number stays as it is.
    window->ToggleDataShowRow(1);
    // The cell reads "12a", so there is nothing to convert. The box still takes the tick, which
    // therefore says nothing about the cell until the row is read again.
    box("CBNameCustomTlk")->click();
    EXPECT_EQ(cell(1, "Name"), "12a");
    EXPECT_TRUE(box("CBNameCustomTlk")->isChecked());

    // Leaving the description refreshes all three boxes and previews.
    window->ToggleDataShowRow(0);
    ASSERT_TRUE(showActive());
    field("NameField")->setFocus();
    retype("NameField", "16791218");
    // Typing stores the reference, but the preview waits for the focus to leave; 16791218 is
    // 16777216 + 14002, the custom entry shown by the next check.
    EXPECT_EQ(control<QLabel>("NameFieldPreview")->text(), "");
    field("SpellDescField")->setFocus();
    EXPECT_EQ(control<QLabel>("NameFieldPreview")->text(), "Hospitalers");
    // The message is changed now but its preview is read after the focus has left the description.
    // Emptying the description at the same time shows that one refresh can blank one preview and
    // fill another.
    retype("AltMessageField", "14001");
    retype("SpellDescField", "");
    field("IconResRefField")->setFocus();
    EXPECT_EQ(control<QLabel>("SpellDescFieldPreview")->text(), "");
    EXPECT_EQ(control<QLabel>("AltMessageFieldPreview")->text(), "Hospitaler");
    EXPECT_TRUE(box("CBNameCustomTlk")->isChecked());
    EXPECT_EQ(cell(0, "SpellDesc"), "****");
}

TEST_F(SpellsPaneTest, LinksPreviewTheLabelAndGoToTheRow)
{
    ASSERT_NE(open(kLogicSpells), nullptr);
    struct Case {
        const char* link;
        QString preview;
    };
    // Just a plain decimal row number makes a link. "012" would be row 12 if read as a number, yet
    // it previews nothing, and neither do "12a", "1.5", "abc" and "-1". "0" means no link here,
    // although row 0 exists and has a label.
    const Case cases[] = {
        {"Master", "Fireball"}, {"SubRadSpell1", "Fireball"}, {"SubRadSpell2", ""},  // "0"
        {"SubRadSpell3", ""},   {"SubRadSpell4", ""},         {"SubRadSpell5", ""},  // "012", "12a", "1.5"
        {"Counter1", ""},       {"Counter2", ""},                                    // "abc", "-1"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        const QString link = QString::fromLatin1(c.link);
        EXPECT_EQ(control<QLabel>(link + "Preview")->text(), c.preview);
        // The Go button is shown exactly when the preview has a text, so the user cannot jump
        // through a link that names no row.
        EXPECT_EQ(!control<QPushButton>(link + "FieldGo")->isHidden(), !c.preview.isEmpty());
    }
    // Row 1's label is stored "****": the master shows it, the radial reads it as empty.
    window->ToggleDataShowRow(1);
    // Master and first radial both name row 1 itself, whose label cell is "****". The same target
    // gives two results, because the master shows the stored text and the radial treats that mark
    // as empty and hides its button.
    EXPECT_EQ(control<QLabel>("MasterPreview")->text(), "****");
    EXPECT_FALSE(control<QPushButton>("MasterFieldGo")->isHidden());
    EXPECT_EQ(control<QLabel>("SubRadSpell1Preview")->text(), "");
    EXPECT_TRUE(control<QPushButton>("SubRadSpell1FieldGo")->isHidden());
    // A link to the shown row loads nothing: a label changed behind the pane stays unseen.
    window->Base2DA->setValue(1, QStringLiteral("Label"), QStringLiteral("Behind"), true);
    control<QPushButton>("MasterFieldGo")->click();
    EXPECT_EQ(field("RowField")->text(), "1");
    EXPECT_EQ(field("LabelField")->text(), "");
    // Typing follows each text; beyond 32 bits names no row; Go loads the row named.
    retype("Counter1Field", "4294967308");
    EXPECT_EQ(control<QLabel>("Counter1Preview")->text(), "");
    retype("Counter1Field", "12");
    EXPECT_EQ(cell(1, "Counter1"), "12");
    EXPECT_EQ(control<QLabel>("Counter1Preview")->text(), "Fireball");
    // The button follows the text typed just now and not the "abc" the row was loaded with.
    control<QPushButton>("Counter1FieldGo")->click();
    EXPECT_EQ(field("RowField")->text(), "12");
    EXPECT_EQ(field("LabelField")->text(), "Fireball");
}

// Where the lists themselves are checked without a pane, here they pass through real controls:
// popups turn captions into codes, emptied fields become "****", and the edited flag is set.
TEST_F(SpellsPaneTest, AutoFillButtonsWriteThroughTheControls)
{
    ASSERT_NE(open(kLogicSpells), nullptr);  // school "v", range "m", hostile
    // Row 0 has the immunity type "Postive", which brings no element, so the evocation files stay.
    // The range "m" leaves the animation to the hostility, which is "1".
    control<QPushButton>("ButtonAutoFill_Casting")->click();
    EXPECT_EQ(cell(0, "CastTime"), "1000");
    // These are assigned empty texts; the old cast time of 250, by contrast, is replaced by the
    // fixed 1000.
    for (const char* column : {"CastVisual1", "CastVisual2", "CastSound"})
        EXPECT_EQ(cell(0, QString::fromLatin1(column)), "****") << column;
    EXPECT_EQ(cell(0, "CastVisual0"), "sp_evocation_cast.sef");
    EXPECT_EQ(cell(0, "LowCastVisual0"), "sp_evocation_cast.sef");
    // The list says "Attack", the caption; the popup's binding stores the lower-case code. The
    // next line checks that the control shows the caption.
    EXPECT_EQ(cell(0, "CastAnim"), "attack");
    EXPECT_EQ(popup("CastAnimPopupMenu")->currentText(), "Attack");

    control<QPushButton>("ButtonAutoFill_Conjuration")->click();
    EXPECT_EQ(cell(0, "ConjTime"), "1500");
    EXPECT_EQ(cell(0, "ConjVisual0"), "sp_evocation_conjure.sef");
    EXPECT_EQ(cell(0, "LowConjVisual0"), "sp_conjuration_conjure.sef");
    EXPECT_EQ(cell(0, "ConjSoundMale"), "vs_chant_evoc_hm");
    EXPECT_EQ(cell(0, "ConjSoundFemale"), "vs_chant_evoc_hf");
    EXPECT_EQ(cell(0, "ConjAnim"), "attack");
    // The two conjuration sounds that the button does not own had values before the click and must
    // come through, in the field as well as in the cell.
    EXPECT_EQ(field("ConjSoundVFXField")->text(), "vfx_keep");
    EXPECT_EQ(cell(0, "ConjSoundVFX"), "vfx_keep");
    EXPECT_EQ(cell(0, "ConjSoundOverride"), "keep_me");

    control<QPushButton>("ButtonAutoFill_Projectile")->click();
    EXPECT_EQ(cell(0, "HasProjectile"), "1");
    EXPECT_EQ(cell(0, "Proj"), "1");
    EXPECT_TRUE(box("CBHasProjectile")->isChecked());
    EXPECT_EQ(cell(0, "ProjSEF"), "sp_evocation_travel.sef");
    EXPECT_EQ(cell(0, "ProjModel"), "missingobject");
    // The cell held "PATH", which already displays as "Path". The fill must store the code even
    // though the popup's row does not change, so it cannot rely on the change signal alone.
    EXPECT_EQ(cell(0, "ProjOrientation"), "path");
    EXPECT_EQ(cell(0, "ProjSpwnPoint"), "head");
    EXPECT_EQ(cell(0, "ProjType"), "accelerating");
    EXPECT_TRUE(window->IsDocumentEdited());
}

TEST_F(SpellsPaneTest, TableWithoutMostColumnsLoadsEmptyAndOffersNoEditOfThem)
{
    // Four columns are enough to open the pane. The cells cover three readings: "Q" is appended to
    // the school popup, master 1 previews the label of row 1, and 0x41 is 0x40 + 0x01, the
    // persistent and empower bits.
    SpellsPane* pane = open("2DA V2.0\n\n   Label  School Master MetaMagic\n"
                            "0  Web    Q      1      0x41\n"
                            "1  Grease ****   0      ****\n");
    ASSERT_NE(pane, nullptr);
    const QList<QStringList> before = allCells();
    showEveryRow();
    window->ToggleDataShowRow(0);
    EXPECT_EQ(allCells(), before);
    EXPECT_FALSE(window->IsDocumentEdited());
    EXPECT_EQ(popup("SchoolPopupMenu")->currentText(), "Q");
    EXPECT_EQ(preview("MasterPreview"), "Grease");
    EXPECT_TRUE(box("CBMetaEmpower")->isChecked());
    EXPECT_TRUE(box("CBMetaPersistent")->isChecked());
    // Fields, boxes and popups are sampled from all three tabs, and the component and target boxes
    // are included because several boxes depend on one missing column.
    for (const char* name : {"ConjSoundVFXField", "NameField", "CBNameCustomTlk", "CBVerbal", "CBSpoken",
                             "RangePopupMenu", "CBTargetTypeSelf", "TargetTypeField", "SubRadSpell1Field"}) {
        SCOPED_TRACE(name);
        const QWidget* widget = control(QString::fromLatin1(name));
        ASSERT_NE(widget, nullptr);
        EXPECT_FALSE(widget->isEnabled());
    }
    // The counter-check: a control whose column does exist must not be disabled along with the
    // rest.
    EXPECT_TRUE(field("MasterField")->isEnabled());
    // The buttons read the missing cells as empty and write only the columns the table has.
    button("ButtonAutoFill_Casting")->click();
    // None of the casting columns exists here, so the whole fill has nowhere to write and the
    // table must stay as it was loaded.
    EXPECT_EQ(allCells(), before);
}

TEST_F(SpellsPaneTest, AutoFillLeavesTheControlsOfMissingColumnsEmpty)
{
    // The first game's spell table: no effect-file, low-variant, override or projectile-effect columns.
    SpellsPane* pane = open("2DA V2.0\n\n"
                            "   Label         School Range ImmunityType HostileSetting ConjTime ConjAnim ConjSoundVFX "
                            "ConjSoundMale ConjSoundFemale CastAnim CastTime CastSound Proj ProjModel ProjType "
                            "ProjSpwnPoint ProjSound ProjOrientation HasProjectile\n"
                            "0  Magic_Missile v      m     ****         1              ****     ****     ****         "
                            "****          ****            ****     ****     ****      ****   ****      ****     "
                            "****          ****      ****            ****\n");
    ASSERT_NE(pane, nullptr);
    // Popup texts before the fill. A disabled popup is compared with this and not with a fixed
    // text, so the check holds whatever row the load selected.
    QMap<QString, QString> popupsBefore;
    for (const QComboBox* list : pane->findChildren<QComboBox*>())
        popupsBefore.insert(list->objectName(), list->currentText());
    // The three fills run one after another before anything is checked, so a value that leaked
    // into a disabled control of another group would be noticed too.
    for (const char* name : {"ButtonAutoFill_Casting", "ButtonAutoFill_Conjuration", "ButtonAutoFill_Projectile"})
        button(QString::fromLatin1(name))->click();
    // What the table holds is filled in.
    EXPECT_EQ(cell(0, "CastTime"), "1000");
    EXPECT_EQ(field("CastTimeField")->text(), "1000");
    EXPECT_EQ(cell(0, "ConjSoundMale"), "vs_chant_evoc_hm");
    EXPECT_EQ(cell(0, "ProjModel"), "missingobject");
    EXPECT_EQ(cell(0, "ProjType"), "accelerating");
    // The disabled controls show nothing new: empty fields, clear boxes, popups as loaded.
    int disabled = 0;
    // The row number is skipped because it is disabled but holds a text. Line edits inside a combo
    // box belong to the popup check below.
    for (const QLineEdit* edit : pane->findChildren<QLineEdit*>()) {
        // The row number is never editable.
        if (edit->isEnabled() || edit->objectName() == u"RowField" || qobject_cast<const QComboBox*>(edit->parentWidget()))
            continue;
        ++disabled;
        EXPECT_EQ(edit->text(), "") << edit->objectName().toStdString();
    }
    for (const QCheckBox* check : pane->findChildren<QCheckBox*>())
        if (!check->isEnabled())
            EXPECT_FALSE(check->isChecked()) << check->objectName().toStdString();
    for (const QComboBox* list : pane->findChildren<QComboBox*>())
        if (!list->isEnabled())
            EXPECT_EQ(list->currentText(), popupsBefore.value(list->objectName())) << list->objectName().toStdString();
    // Names two controls that the buttons do assign, so the loops above are known to have covered
    // targets of the fill and not just unrelated fields.
    EXPECT_FALSE(field("ProjSEFField")->isEnabled());
    EXPECT_FALSE(field("CastVisual0Field")->isEnabled());
    // Keeps the loop over the fields from passing for want of disabled ones.
    EXPECT_GT(disabled, 10);
}
