/*
 * Works out what an auto-fill button puts into its group, as an ordered list of control names and
 * values, without touching a widget. Each public function looks the school up in a fixed table and
 * lists its effects, then appends the element's effects when the immunity type names an element.
 * The list is applied from front to back, so a later entry for the same control wins and the order
 * carries meaning. The tables are built on first use and not changed afterwards, so references and
 * pointers into them stay valid.
 */
#include "panes/SpellAutoFill.h"

namespace wg::SpellAutoFill {

using namespace Qt::Literals::StringLiterals;

namespace {

// The effects and chants of a school: the file names hold the school's name.
struct School {
    QString letter;
    QString travel;
    QString cast;
    QString conjure;
    QString maleChant;
    QString femaleChant;
};

// Yields an entry for any input, so callers need no check: "v" gives evocation, while "Evocation"
// or an empty cell matches no letter and gets the fallback.
const School& schoolOf(const QString& letter)
{
    // Eight schools share five chant pairs: abjuration uses conjuration's, divination illusion's
    // and transmutation enchantment's. A chant therefore cannot be derived from the school's name.
    static const QList<School> schools{
        {u"A"_s, u"sp_abjuration_travel.sef"_s, u"sp_abjuration_cast.sef"_s, u"sp_abjuration_conjure.sef"_s,
         u"vs_chant_conj_hm"_s, u"vs_chant_conj_hf"_s},
        {u"C"_s, u"sp_conjuration_travel.sef"_s, u"sp_conjuration_cast.sef"_s, u"sp_conjuration_conjure.sef"_s,
         u"vs_chant_conj_hm"_s, u"vs_chant_conj_hf"_s},
        {u"D"_s, u"sp_divination_travel.sef"_s, u"sp_divination_cast.sef"_s, u"sp_divination_conjure.sef"_s,
         u"vs_chant_illu_hm"_s, u"vs_chant_illu_hf"_s},
        {u"E"_s, u"sp_enchantment_travel.sef"_s, u"sp_enchantment_cast.sef"_s, u"sp_enchantment_conjure.sef"_s,
         u"vs_chant_ench_hm"_s, u"vs_chant_ench_hf"_s},
        {u"I"_s, u"sp_illusion_travel.sef"_s, u"sp_illusion_cast.sef"_s, u"sp_illusion_conjure.sef"_s,
         u"vs_chant_illu_hm"_s, u"vs_chant_illu_hf"_s},
        {u"N"_s, u"sp_necromancy_travel.sef"_s, u"sp_necromancy_cast.sef"_s, u"sp_necromancy_conjure.sef"_s,
         u"vs_chant_necr_hm"_s, u"vs_chant_necr_hf"_s},
        {u"T"_s, u"sp_transmutation_travel.sef"_s, u"sp_transmutation_cast.sef"_s,
         u"sp_transmutation_conjure.sef"_s, u"vs_chant_ench_hm"_s, u"vs_chant_ench_hf"_s},
        {u"V"_s, u"sp_evocation_travel.sef"_s, u"sp_evocation_cast.sef"_s, u"sp_evocation_conjure.sef"_s,
         u"vs_chant_evoc_hm"_s, u"vs_chant_evoc_hf"_s},
    };
    // Any other school, none included, travels as conjuration but casts and
    // conjures as plain magic.
    static const School other{{},
                              u"sp_conjuration_travel.sef"_s,
                              u"sp_magic_cast.sef"_s,
                              u"sp_magic_conjure.sef"_s,
                              u"vs_chant_conj_hm"_s,
                              u"vs_chant_conj_hf"_s};
    for (const School& school : schools)
        if (school.letter.compare(letter, Qt::CaseInsensitive) == 0)
            return school;
    return other;
}

// The effects of an element immunity; nullptr for any other immunity type.
struct Element {
    QString immunity;
    QString travel;
    QString cast;
    QString conjure;
};

// Callers must test for nullptr, which leaves the school's effects in force.
const Element* elementOf(const QString& immunity)
{
    // File names can differ from the immunity: "Cold" uses the ice files and "Electricity" the
    // lightning files.
    static const QList<Element> elements{
        {u"Acid"_s, u"sp_acid_travel.sef"_s, u"sp_acid_cast.sef"_s, u"sp_acid_conjure.sef"_s},
        {u"Cold"_s, u"sp_ice_travel.sef"_s, u"sp_ice_cast.sef"_s, u"sp_ice_conjure.sef"_s},
        {u"Electricity"_s, u"sp_lightning_travel.sef"_s, u"sp_lightning_cast.sef"_s, u"sp_lightning_conjure.sef"_s},
        {u"Fire"_s, u"sp_fire_travel.sef"_s, u"sp_fire_cast.sef"_s, u"sp_fire_conjure.sef"_s},
        {u"Sonic"_s, u"sp_sonic_travel.sef"_s, u"sp_sonic_cast.sef"_s, u"sp_sonic_conjure.sef"_s},
    };
    for (const Element& element : elements)
        if (element.immunity.compare(immunity, Qt::CaseInsensitive) == 0)
            return &element;
    return nullptr;
}

// The range's first character, upper-cased; "" for an empty range.
QString rangeLetter(const Inputs& in)
{
    // left(1) of an empty string is empty, so an empty range needs no check and matches neither
    // "T" nor "P".
    return in.range.left(1).toUpper();
}

bool hostile(const Inputs& in)
{
    // An empty cell, "0" or any text other than exactly "1" counts as not hostile.
    return in.hostileSetting == u"1";
}

} // namespace

QList<Assignment> projectile(const Inputs& in)
{
    const School& school = schoolOf(in.school);
    QList<Assignment> steps{
        {u"CBHasProjectile"_s, u"1"_s},
        {u"CBProj"_s, u"1"_s},
        {u"ProjSEFField"_s, school.travel},
        {u"LowProjSEFField"_s, school.travel},
    };
    // With school "V" and immunity "Fire", ProjSEFField is first given sp_evocation_travel.sef and
    // then sp_fire_travel.sef, so fire remains. Placing these entries before the school's would
    // reverse that.
    if (const Element* element = elementOf(in.immunityType))
        steps << Assignment{u"ProjSEFField"_s, element->travel}
              << Assignment{u"LowProjSEFField"_s, element->travel};
    // Popup values are captions, not stored codes, and have to match the form's code tables: the
    // caption "Path" is stored as "path".
    steps << Assignment{u"ProjModelField"_s, u"missingobject"_s}
          << Assignment{u"ProjOrientationPopupMenu"_s, u"Path"_s}
          << Assignment{u"ProjSpwnPointPopupMenu"_s, u"head"_s}
          << Assignment{u"ProjTypePopupMenu"_s, u"Accelerating"_s};
    return steps;
}

QList<Assignment> casting(const Inputs& in)
{
    const QString range = rangeLetter(in);
    // Range is tested before hostility, so a hostile touch spell gets "Touch" and not "Attack".
    const QString animation = range == u"T"  ? u"Touch"_s
                              : range == u"P" ? u"Self"_s
                              : hostile(in)   ? u"Attack"_s
                                              : u"General"_s;
    const School& school = schoolOf(in.school);
    // The empty values are real assignments: they clear whatever the two extra effects held.
    QList<Assignment> steps{
        {u"CastAnimPopupMenu"_s, animation},
        {u"CastTimeField"_s, u"1000"_s},
        {u"CastVisual1Field"_s, {}},
        {u"CastVisual2Field"_s, {}},
        {u"CastVisual0Field"_s, school.cast},
        {u"LowCastVisual0Field"_s, school.cast},
    };
    if (const Element* element = elementOf(in.immunityType))
        steps << Assignment{u"CastVisual0Field"_s, element->cast}
              << Assignment{u"LowCastVisual0Field"_s, element->cast};
    steps << Assignment{u"CastSoundField"_s, {}};
    return steps;
}

QList<Assignment> conjuration(const Inputs& in)
{
    // The low variant is the conjuration school's whatever the school or element.
    const QString low = u"sp_conjuration_conjure.sef"_s;
    const School& school = schoolOf(in.school);
    QList<Assignment> steps{
        {u"ConjTimeField"_s, u"1500"_s},
        {u"ConjVisual1Field"_s, {}},
        {u"ConjVisual2Field"_s, {}},
        {u"ConjVisual0Field"_s, school.conjure},
        {u"LowConjVisual0Field"_s, low},
        {u"ConjSoundMaleField"_s, school.maleChant},
        {u"ConjSoundFemaleField"_s, school.femaleChant},
    };
    if (const Element* element = elementOf(in.immunityType))
        steps << Assignment{u"ConjVisual0Field"_s, element->conjure} << Assignment{u"LowConjVisual0Field"_s, low};
    // Personal range has no case of its own here: a row with range "P" and hostility "1" conjures
    // with "Attack" but casts with "Self".
    const QString animation = rangeLetter(in) == u"T" ? u"Touch"_s : hostile(in) ? u"Attack"_s : u"Defense"_s;
    steps << Assignment{u"ConjAnimPopupMenu"_s, animation};
    return steps;
}

} // namespace wg::SpellAutoFill
