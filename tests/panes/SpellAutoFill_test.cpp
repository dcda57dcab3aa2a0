/*
 * Checks the three functions that turn a spell's school, immunity type, range and hostility into
 * an ordered list of control assignments, one function for each auto-fill button. They are plain
 * functions of their inputs, so no pane or table is opened here. A control may occur twice in a
 * list, first with the school's effect and then with the element's, and the later one counts; the
 * first test pins whole lists, the following ones look at the final value through last(). The
 * remaining tests vary one input at a time and check that each list keeps to its own controls.
 */
#include "panes/SpellAutoFill.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace wg;
using SpellAutoFill::Assignment;
using SpellAutoFill::Inputs;

namespace wg::SpellAutoFill {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// Assignment. With it a failed list comparison prints steps such as CastTimeField = "1000".
void PrintTo(const Assignment& a, std::ostream* out)
{
    *out << a.control.toStdString() << " = \"" << a.value.toStdString() << '"';
}
} // namespace wg::SpellAutoFill

namespace {

// The value a control ends with: its last assignment; "<untouched>" when none.
QString last(const QList<Assignment>& steps, const QString& control)
{
    // Searches from the end, because a control can be assigned twice: for school "N" with "Fire",
    // ProjSEFField yields sp_fire_travel.sef and not the necromancy file set before it.
    for (qsizetype index = steps.size() - 1; index >= 0; --index)
        if (steps.at(index).control == control)
            return steps.at(index).value;
    // A marker instead of an empty text, since "" is itself a value that the lists assign, for
    // example to CastSoundField.
    return QStringLiteral("<untouched>");
}

} // namespace

TEST(SpellAutoFill, EachButtonAssignsItsControlsInOrder)
{
    // In order: school, immunity type, range, hostility. "S" is neither touch nor personal, so the
    // "1" decides and both animations become "Attack".
    const Inputs necromancyFire{"N", "Fire", "S", "1"};
    // The element does not replace the school's two entries but follows them, so applying the list
    // from front to back ends with the fire files. Swapping the pairs would leave the necromancy
    // effect in place.
    EXPECT_EQ(SpellAutoFill::projectile(necromancyFire),
              QList<Assignment>({{"CBHasProjectile", "1"},
                                 {"CBProj", "1"},
                                 {"ProjSEFField", "sp_necromancy_travel.sef"},
                                 {"LowProjSEFField", "sp_necromancy_travel.sef"},
                                 {"ProjSEFField", "sp_fire_travel.sef"},
                                 {"LowProjSEFField", "sp_fire_travel.sef"},
                                 {"ProjModelField", "missingobject"},
                                 {"ProjOrientationPopupMenu", "Path"},
                                 {"ProjSpwnPointPopupMenu", "head"},
                                 {"ProjTypePopupMenu", "Accelerating"}}));
    // The two extra visuals and the sound are assigned empty texts, so values from an earlier fill
    // do not linger beside the new main effect.
    EXPECT_EQ(SpellAutoFill::casting(necromancyFire),
              QList<Assignment>({{"CastAnimPopupMenu", "Attack"},
                                 {"CastTimeField", "1000"},
                                 {"CastVisual1Field", ""},
                                 {"CastVisual2Field", ""},
                                 {"CastVisual0Field", "sp_necromancy_cast.sef"},
                                 {"LowCastVisual0Field", "sp_necromancy_cast.sef"},
                                 {"CastVisual0Field", "sp_fire_cast.sef"},
                                 {"LowCastVisual0Field", "sp_fire_cast.sef"},
                                 {"CastSoundField", ""}}));
    // The element replaces only the main effect; the chants stay the school's.
    EXPECT_EQ(SpellAutoFill::conjuration(necromancyFire),
              QList<Assignment>({{"ConjTimeField", "1500"},
                                 {"ConjVisual1Field", ""},
                                 {"ConjVisual2Field", ""},
                                 {"ConjVisual0Field", "sp_necromancy_conjure.sef"},
                                 {"LowConjVisual0Field", "sp_conjuration_conjure.sef"},
                                 {"ConjSoundMaleField", "vs_chant_necr_hm"},
                                 {"ConjSoundFemaleField", "vs_chant_necr_hf"},
                                 {"ConjVisual0Field", "sp_fire_conjure.sef"},
                                 {"LowConjVisual0Field", "sp_conjuration_conjure.sef"},
                                 {"ConjAnimPopupMenu", "Attack"}}));
    // Without an element no field is set twice.
    const Inputs plain{"D", "Mind_Affecting", "P", ""};
    // "Mind_Affecting" names no element, so the element's two assignments drop out: 10 - 2 = 8 for
    // the projectile and 9 - 2 = 7 for the casting.
    EXPECT_EQ(SpellAutoFill::projectile(plain).size(), 8);
    EXPECT_EQ(SpellAutoFill::casting(plain).size(), 7);
    // Divination has its own conjuring effect but takes the illusion chants. The range "P" leads
    // to "Defense" here, as the spell is not hostile.
    EXPECT_EQ(SpellAutoFill::conjuration(plain),
              QList<Assignment>({{"ConjTimeField", "1500"},
                                 {"ConjVisual1Field", ""},
                                 {"ConjVisual2Field", ""},
                                 {"ConjVisual0Field", "sp_divination_conjure.sef"},
                                 {"LowConjVisual0Field", "sp_conjuration_conjure.sef"},
                                 {"ConjSoundMaleField", "vs_chant_illu_hm"},
                                 {"ConjSoundFemaleField", "vs_chant_illu_hf"},
                                 {"ConjAnimPopupMenu", "Defense"}}));
}

TEST(SpellAutoFill, SchoolChoosesEffectsAndChants)
{
    struct Case {
        QString school;
        QString travel;
        QString cast;
        QString conjure;
        QString male;
        QString female;
    };
    const Case cases[] = {
        {"A", "sp_abjuration_travel.sef", "sp_abjuration_cast.sef", "sp_abjuration_conjure.sef", "vs_chant_conj_hm",
         "vs_chant_conj_hf"},
        {"C", "sp_conjuration_travel.sef", "sp_conjuration_cast.sef", "sp_conjuration_conjure.sef",
         "vs_chant_conj_hm", "vs_chant_conj_hf"},
        {"D", "sp_divination_travel.sef", "sp_divination_cast.sef", "sp_divination_conjure.sef", "vs_chant_illu_hm",
         "vs_chant_illu_hf"},
        {"E", "sp_enchantment_travel.sef", "sp_enchantment_cast.sef", "sp_enchantment_conjure.sef",
         "vs_chant_ench_hm", "vs_chant_ench_hf"},
        {"I", "sp_illusion_travel.sef", "sp_illusion_cast.sef", "sp_illusion_conjure.sef", "vs_chant_illu_hm",
         "vs_chant_illu_hf"},
        {"N", "sp_necromancy_travel.sef", "sp_necromancy_cast.sef", "sp_necromancy_conjure.sef", "vs_chant_necr_hm",
         "vs_chant_necr_hf"},
        {"T", "sp_transmutation_travel.sef", "sp_transmutation_cast.sef", "sp_transmutation_conjure.sef",
         "vs_chant_ench_hm", "vs_chant_ench_hf"},
        {"V", "sp_evocation_travel.sef", "sp_evocation_cast.sef", "sp_evocation_conjure.sef", "vs_chant_evoc_hm",
         "vs_chant_evoc_hf"},
        // Letters ignore case.
        {"n", "sp_necromancy_travel.sef", "sp_necromancy_cast.sef", "sp_necromancy_conjure.sef", "vs_chant_necr_hm",
         "vs_chant_necr_hf"},
        {"v", "sp_evocation_travel.sef", "sp_evocation_cast.sef", "sp_evocation_conjure.sef", "vs_chant_evoc_hm",
         "vs_chant_evoc_hf"},
        // Any other school, an empty one and a whole word included.
        {"", "sp_conjuration_travel.sef", "sp_magic_cast.sef", "sp_magic_conjure.sef", "vs_chant_conj_hm",
         "vs_chant_conj_hf"},
        {"X", "sp_conjuration_travel.sef", "sp_magic_cast.sef", "sp_magic_conjure.sef", "vs_chant_conj_hm",
         "vs_chant_conj_hf"},
        {"Necromancy", "sp_conjuration_travel.sef", "sp_magic_cast.sef", "sp_magic_conjure.sef", "vs_chant_conj_hm",
         "vs_chant_conj_hf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.school.toStdString());
        // "Positive" is an immunity type without an element, so the last assignment of each effect
        // is still the school's. Range and hostility stay fixed, as they affect just the
        // animations.
        const Inputs in{c.school, "Positive", "M", "0"};
        const QList<Assignment> projectile = SpellAutoFill::projectile(in);
        const QList<Assignment> casting = SpellAutoFill::casting(in);
        const QList<Assignment> conjuration = SpellAutoFill::conjuration(in);
        EXPECT_EQ(last(projectile, "ProjSEFField"), c.travel);
        EXPECT_EQ(last(projectile, "LowProjSEFField"), c.travel);
        EXPECT_EQ(last(casting, "CastVisual0Field"), c.cast);
        EXPECT_EQ(last(casting, "LowCastVisual0Field"), c.cast);
        EXPECT_EQ(last(conjuration, "ConjVisual0Field"), c.conjure);
        // The low conjuring effect is the same file whatever the school, even where the main
        // effect falls back to the magic one.
        EXPECT_EQ(last(conjuration, "LowConjVisual0Field"), "sp_conjuration_conjure.sef");
        EXPECT_EQ(last(conjuration, "ConjSoundMaleField"), c.male);
        EXPECT_EQ(last(conjuration, "ConjSoundFemaleField"), c.female);
    }
}

TEST(SpellAutoFill, ElementReplacesTheSchoolsEffect)
{
    struct Case {
        QString immunity;
        QString travel;
        QString cast;
        QString conjure;
    };
    // Two file names differ from the immunity type: "Cold" gives the ice files and "Electricity"
    // the lightning files. The type is compared whole and without regard to case, so "SONIC"
    // matches while "Fire " with its trailing blank does not.
    const Case cases[] = {
        {"Acid", "sp_acid_travel.sef", "sp_acid_cast.sef", "sp_acid_conjure.sef"},
        {"Cold", "sp_ice_travel.sef", "sp_ice_cast.sef", "sp_ice_conjure.sef"},
        {"Electricity", "sp_lightning_travel.sef", "sp_lightning_cast.sef", "sp_lightning_conjure.sef"},
        {"Fire", "sp_fire_travel.sef", "sp_fire_cast.sef", "sp_fire_conjure.sef"},
        {"Sonic", "sp_sonic_travel.sef", "sp_sonic_cast.sef", "sp_sonic_conjure.sef"},
        {"fire", "sp_fire_travel.sef", "sp_fire_cast.sef", "sp_fire_conjure.sef"},
        {"SONIC", "sp_sonic_travel.sef", "sp_sonic_cast.sef", "sp_sonic_conjure.sef"},
        // No element: the evocation school's effects stay.
        {"Positive", "sp_evocation_travel.sef", "sp_evocation_cast.sef", "sp_evocation_conjure.sef"},
        {"Mind_Affecting", "sp_evocation_travel.sef", "sp_evocation_cast.sef", "sp_evocation_conjure.sef"},
        {"Fire ", "sp_evocation_travel.sef", "sp_evocation_cast.sef", "sp_evocation_conjure.sef"},
        {"", "sp_evocation_travel.sef", "sp_evocation_cast.sef", "sp_evocation_conjure.sef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.immunity.toStdString());
        // One school for all cases, so a type that fails to match shows up as an evocation file.
        // The range and hostility have no say in the effects.
        const Inputs in{"V", c.immunity, "T", "1"};
        EXPECT_EQ(last(SpellAutoFill::projectile(in), "LowProjSEFField"), c.travel);
        EXPECT_EQ(last(SpellAutoFill::projectile(in), "ProjSEFField"), c.travel);
        EXPECT_EQ(last(SpellAutoFill::casting(in), "CastVisual0Field"), c.cast);
        EXPECT_EQ(last(SpellAutoFill::casting(in), "LowCastVisual0Field"), c.cast);
        EXPECT_EQ(last(SpellAutoFill::conjuration(in), "ConjVisual0Field"), c.conjure);
        EXPECT_EQ(last(SpellAutoFill::conjuration(in), "LowConjVisual0Field"), "sp_conjuration_conjure.sef");
        // The chant must remain the school's even when the element has replaced the visual.
        EXPECT_EQ(last(SpellAutoFill::conjuration(in), "ConjSoundMaleField"), "vs_chant_evoc_hm");
    }
}

TEST(SpellAutoFill, RangeAndHostilityChooseTheAnimations)
{
    struct Case {
        QString range;
        QString hostile;
        QString cast;
        QString conjure;
    };
    // The range is looked at before the hostility. Touch wins in both lists, so "T" with "1" stays
    // "Touch". Personal decides just the casting, and its conjuration goes by hostility like any
    // other range: "P" with "1" gives "Self" and "Attack", "P" with "0" gives "Self" and
    // "Defense".
    const Case cases[] = {
        {"T", "0", "Touch", "Touch"},
        {"T", "1", "Touch", "Touch"},
        {"Touch", "1", "Touch", "Touch"},  // only the first character counts
        {"t", "", "Touch", "Touch"},
        {"P", "1", "Self", "Attack"},       // the conjuration has no "Self"
        {"P", "", "Self", "Defense"},
        {"p", "0", "Self", "Defense"},
        {"Personal", "1", "Self", "Attack"},
        {"M", "1", "Attack", "Attack"},
        {"M", "", "General", "Defense"},
        {"M", "****", "General", "Defense"},
        {"S", "01", "General", "Defense"},  // the whole value must be "1"
        {"L", "true", "General", "Defense"},
        {"", "1", "Attack", "Attack"},
        {"", "", "General", "Defense"},
        {"****", "1", "Attack", "Attack"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.range + u'/' + c.hostile).toStdString());
        const Inputs in{"A", "", c.range, c.hostile};
        const QList<Assignment> casting = SpellAutoFill::casting(in);
        const QList<Assignment> conjuration = SpellAutoFill::conjuration(in);
        // first() and last() must not be called on an empty list, so these checks have to abort
        // the test instead of letting it go on.
        ASSERT_FALSE(casting.isEmpty());
        ASSERT_FALSE(conjuration.isEmpty());
        // The casting animation comes first, the conjuration animation last.
        EXPECT_EQ(casting.first(), Assignment({"CastAnimPopupMenu", c.cast}));
        EXPECT_EQ(conjuration.last(), Assignment({"ConjAnimPopupMenu", c.conjure}));
        // The projectile reads neither.
        EXPECT_EQ(SpellAutoFill::projectile(in), SpellAutoFill::projectile(Inputs{"A", "", "", ""}));
    }
}

TEST(SpellAutoFill, EachButtonStaysInItsGroupAndLeavesTheSoundsAlone)
{
    // An element, no school at all and lower-case input with a personal range: between them they
    // take the element branch, the fallback and the case-insensitive match.
    const Inputs inputs[] = {{"N", "Fire", "T", "1"}, {"", "", "", ""}, {"v", "cold", "P", "0"}};
    for (const Inputs& in : inputs) {
        SCOPED_TRACE((in.school + u'/' + in.immunityType + u'/' + in.range).toStdString());
        struct Group {
            QList<Assignment> steps;
            QStringList prefixes;
        };
        // The prefixes tell the groups apart by the start of the control's name. The low variants
        // need their own entry, since "LowProjSEFField" does not begin with "Proj".
        const Group groups[] = {
            {SpellAutoFill::projectile(in), {"CBHasProjectile", "CBProj", "Proj", "LowProj"}},
            {SpellAutoFill::casting(in), {"Cast", "LowCast"}},
            {SpellAutoFill::conjuration(in), {"Conj", "LowConj"}},
        };
        for (const Group& group : groups) {
            for (const Assignment& step : group.steps) {
                SCOPED_TRACE(step.control.toStdString());
                EXPECT_TRUE(std::any_of(group.prefixes.begin(), group.prefixes.end(),
                                        [&step](const QString& prefix) { return step.control.startsWith(prefix); }));
                // Needed besides the prefix check, which would let these three through:
                // "ConjSoundVFXField" begins with "Conj" and "ProjSoundField" with "Proj". The
                // buttons must leave what the user put there.
                for (const char* untouched : {"ConjSoundVFXField", "ConjSoundOverrideField", "ProjSoundField"})
                    EXPECT_NE(step.control, QString::fromLatin1(untouched));
            }
        }
    }
}
