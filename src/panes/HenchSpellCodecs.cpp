/*
 * Turns packed 32-bit spell columns into the texts a form shows, and edited texts back into bits.
 * Each namespace serves one column: decode() cuts the value into fields and looks up names, while
 * each with...() function takes the current value and returns it with one field replaced. Nothing
 * is remembered between calls, so the caller must pass the latest value and keep the result. In
 * most name lists the position is the stored code, so their order is part of the data format; the
 * shapes go through a separate code table. EffectTypeBits only supplies captions for single bits.
 */
#include "panes/HenchSpellCodecs.h"
#include "foundation/LeadingNumber.h"

#include <cmath>

namespace wg {

namespace {
using namespace Qt::Literals::StringLiterals;

// The row of `names` that `text` names, letter case ignored; -1 when none.
qsizetype rowOf(const QStringList& names, const QString& text)
{
    for (qsizetype row = 0; row < names.size(); ++row)
        if (names.at(row).compare(text, Qt::CaseInsensitive) == 0)
            return row;
    // Callers treat -1 differently: withType() reads the text as a number, the range and shape
    // setters keep the old value, and the save and damage setters fall back to row 0.
    return -1;
}

// A number field's text as the platform reads numbers: the leading decimal,
// 0 when there is none.
double leadingNumber(const QString& text) { return LeadingNumber::decimal(text); }

// A number read as a 32-bit integer: truncated and held within its range.
quint32 wholeNumber(const QString& text)
{
    // Truncates toward zero, so "3.9" gives 3 and "-3.9" gives -3. The limits are tested while the
    // number is still a double, because converting one outside the integer's range is undefined.
    const double value = std::trunc(leadingNumber(text));
    if (value <= -2147483648.0)
        return 0x80000000u;
    if (value >= 2147483647.0)
        return 0x7FFFFFFFu;
    // Goes through the signed type so that a negative number keeps its two's complement bits: -3
    // becomes 0xFFFFFFFD. Converting a negative double straight to unsigned is undefined.
    return static_cast<quint32>(static_cast<qint32>(value));
}

QString number(quint32 value)
{
    return PackedNumber::write(value);
}
} // namespace

namespace SpellInfoBits {

// Bit 16 also lies in kLevel, which covers bits 13-16: level 8 is stored as 8 << 13 = 0x10000, so
// its flag box reads as set too.
const QList<int>& flagBits()
{
    static const QList<int> bits{8, 9, 10, 11, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    return bits;
}

// The position is the type code stored in the low byte, and the hostile tests below use the same
// numbers, so a new name can only go at the end.
const QStringList& typeNames()
{
    static const QStringList names{
        u"****"_s,          u"Attack"_s,         u"Ac Buff"_s,          u"Buff"_s,           u"Persistentarea"_s,
        u"Polymorph"_s,     u"Dispel"_s,         u"Invisible"_s,        u"Curecondition"_s,  u"Summon"_s,
        u"Heal"_s,          u"Harm"_s,           u"Attr Buff"_s,        u"Engr Prot"_s,      u"Melee Attack"_s,
        u"Arcane Archer"_s, u"Spell Prot"_s,     u"Dragon Breath"_s,    u"Detect Invis"_s,   u"Warlock"_s,
        u"Dominate"_s,      u"Weapon Buff"_s,    u"Buff Animal Comp"_s, u"Prot Evil"_s,      u"Prot Good"_s,
        u"Regenerate"_s,    u"Gust Of Wind"_s,   u"Elemental Shield"_s, u"Turn Undead"_s,    u"Dr Buff"_s,
        u"Melee Attack Buff"_s, u"Raise Dead"_s, u"Concealment"_s,      u"Attack Special"_s, u"Heal Special"_s};
    return names;
}

namespace {
// Choosing a type knows six hostile types; decoding also counts "Dispel" and "Dominate".
bool chosenHostile(quint32 type)
{
    // By name: "Attack", "Harm", "Arcane Archer", "Dragon Breath", "Warlock" and "Attack Special".
    return type == 1 || type == 11 || type == 15 || type == 17 || type == 19 || type == 33;
}
bool decodedHostile(quint32 type)
{
    return chosenHostile(type) || type == 6 || type == 20;
}
} // namespace

// Example: 0x05006001 has type 1, level 0x6000 >> 13 = 3 and version 5, so it shows "Attack",
// hostile, "3" and "5".
Decoded decode(quint32 value)
{
    Decoded decoded;
    const quint32 type = kType.of(value);
    if (type < static_cast<quint32>(typeNames().size())) {
        decoded.typeText = typeNames().at(type);
        decoded.hostile = decodedHostile(type);
    } else {
        // Types 35-255 have no name; the decimal text keeps the code visible, and withType() can
        // read it back. `hostile` stays false.
        decoded.typeText = QString::number(type);
        decoded.typeListed = false;
    }
    decoded.level = number(kLevel.of(value));
    decoded.version = number(kVersion.of(value));
    return decoded;
}

quint32 withType(quint32 value, const QString& rowText, bool* hostile)
{
    quint32 type = 0;
    // Names are tried first and numbers second: "Harm" gives 11 through its row, "40" gives 40
    // through wholeNumber().
    const qsizetype row = rowOf(typeNames(), rowText);
    if (row >= 0)
        type = static_cast<quint32>(row);
    else
        type = wholeNumber(rowText);
    // Only a named row can be hostile; "11" stores the same type as "Harm" but reports false.
    // Callers with no use for the answer may pass null.
    if (hostile)
        *hostile = row > 0 && chosenHostile(type);
    return kType.with(value, type);
}

quint32 withLevel(quint32 value, const QString& text)
{
    return kLevel.with(value, wholeNumber(text));
}

quint32 withVersion(quint32 value, const QString& text)
{
    return kVersion.with(value, wholeNumber(text));
}

} // namespace SpellInfoBits

namespace EffectTypeBits {

namespace {
// One bit has two meanings, picked by whether the spell is hostile: bit 4 is "Curse" or "Haste".
struct Captions {
    const char16_t* hostile;
    const char16_t* beneficial;
};
// The position is the bit number, so a bit without a wording still needs its "-" entry to keep the
// later ones in place. Bit 19 has no hostile wording, and bits 24-29 have no beneficial one.
constexpr Captions kCaptions[32] = {
    {u"Entangle", u"AC Increase"},
    {u"Paralyze", u"Regenerate"},
    {u"Deafness", u"Attack Increase"},
    {u"Blindness", u"Damage Reduction"},
    {u"Curse", u"Haste"},
    {u"Sleep", u"Temp Hit Points"},
    {u"Charmed", u"Sanctuary"},
    {u"Confusion", u"Timestop"},
    {u"Frighten", u"Spell Level Absorb"},
    {u"Dominate", u"Saving Throw Increase"},
    {u"Daze", u"Concealment"},
    {u"Poison", u"Summon"},
    {u"Disease", u"Damage Increase"},
    {u"Silence", u"Absorb Damage"},
    {u"Slow", u"Ethereal"},
    {u"Ability Decrease", u"Invisibility"},
    {u"Damage Decrease", u"Polymorph"},
    {u"Attack Decrease", u"Ultravision"},
    {u"Skill Decrease", u"True Seeing"},
    {u"-", u"Wildshape"},
    {u"Stun", u"Greater Invis"},
    {u"Petrify", u"Elemental Shield"},
    {u"Speed Decrease", u"Ability Increase"},
    {u"Death", u"See Invisible"},
    {u"Negative Level", u"-"},
    {u"AC Decrease", u"-"},
    {u"Saving Throw Decrease", u"-"},
    {u"Knockdown", u"-"},
    {u"Dying", u"-"},
    {u"Mesmerize", u"-"},
    {u"Spell Failure", u"Spell Sheild"},
    {u"Cutscene Paralyze", u"Immune Necromancy"},
};
} // namespace

QString caption(int bit, bool hostile)
{
    // Keeps the index within the 32 entries; any other bit gives an empty string.
    if (bit < 0 || bit > 31)
        return {};
    return QString::fromUtf16(hostile ? kCaptions[bit].hostile : kCaptions[bit].beneficial);
}

bool shown(int bit, bool hostile)
{
    return caption(bit, hostile) != u"-";
}

} // namespace EffectTypeBits

namespace TargetInfoBits {

const QStringList& rangeNames()
{
    static const QStringList names{u"Personal"_s, u"Touch"_s, u"Short"_s, u"Medium"_s, u"Long"_s, u"Infinite"_s};
    return names;
}

// Popup order, not code order: row n has the code kShapeCodes[n], so "Sphere" is row 5 with code
// 4. Change the two lists together.
const QStringList& shapeNames()
{
    static const QStringList names{u"No Shape"_s,  u"Spell Cylinder"_s, u"Cone"_s,            u"Cube"_s,
                                   u"Spellcone"_s, u"Sphere"_s,         u"Faction Targets"_s, u"Unknown"_s};
    return names;
}

namespace {
// The shape code of each row of shapeNames().
constexpr quint32 kShapeCodes[8] = {7, 0, 1, 2, 3, 4, 6, 5};
} // namespace

// The field counts tenths, and integer arithmetic keeps the text exact: 0x640 >> 6 = 25 gives
// "2.5", while 20 gives "2" without a decimal.
QString radiusText(quint32 value)
{
    const quint32 tenths = kRadius.of(value);
    if (tenths % 10 == 0)
        return QString::number(tenths / 10);
    return QStringLiteral("%1.%2").arg(tenths / 10).arg(tenths % 10);
}

Decoded decode(quint32 value)
{
    Decoded decoded;
    const quint32 range = kRange.of(value);
    if (range < static_cast<quint32>(rangeNames().size())) {
        decoded.range = rangeNames().at(range);
    } else {
        decoded.range = QString::number(value & kRange.mask);  // "48" or "56", not the code
        decoded.rangeListed = false;
    }
    // kShapeCodes holds each value from 0 to 7 once, so the three-bit code matches exactly one row
    // and the shape is never left empty.
    const quint32 shape = kShape.of(value);
    for (int row = 0; row < 8; ++row)
        if (kShapeCodes[row] == shape)
            decoded.shape = shapeNames().at(row);
    decoded.radius = radiusText(value);
    return decoded;
}

quint32 withRange(quint32 value, const QString& rowText)
{
    const qsizetype row = rowOf(rangeNames(), rowText);
    // Keeping the value matters for codes 6 and 7: their texts "48" and "56" are no rows, and
    // writing a default would lose the stored code.
    return row < 0 ? value : kRange.with(value, static_cast<quint32>(row));
}

quint32 withShape(quint32 value, const QString& rowText)
{
    const qsizetype row = rowOf(shapeNames(), rowText);
    return row < 0 ? value : kShape.with(value, kShapeCodes[row]);
}

quint32 withRadius(quint32 value, const QString& text)
{
    // Rounding, not truncating, absorbs floating-point error in the product. "2.5" gives 25,
    // stored as 25 << 6 = 0x640.
    const double tenths = std::round(leadingNumber(text) * 10.0);
    // Held to what ten bits can carry before the conversion: "200" gives 2000 tenths, is cut to
    // 1023 and reads back as "102.3".
    const quint32 held = tenths <= 0.0 ? 0u : tenths >= 1023.0 ? 1023u : static_cast<quint32>(tenths);
    return kRadius.with(value, held);
}

} // namespace TargetInfoBits

namespace SaveTypeBits {

const QStringList& againstNames()
{
    static const QStringList names{u"****"_s, u"Fortitude"_s, u"Reflex"_s, u"Will"_s};
    return names;
}

const QStringList& kindNames()
{
    static const QStringList names{u"Effect Only"_s, u"Damage Half"_s, u"Effect Damage"_s, u"Damage Evasion"_s};
    return names;
}

const QStringList& customNames()
{
    static const QStringList names{
        u"No Check"_s,        u"Heal"_s,
        u"Neg Healing"_s,     u"Humanoid"_s,
        u"Not Already Effected"_s, u"Incorporeal"_s,
        u"Darkness"_s,        u"Petrify"_s,
        u"Animal"_s,          u"Not Construct Or Undead"_s,
        u"Drown"_s,           u"Sleep"_s,
        u"Bigby"_s,           u"Undead"_s,
        u"Not Undead"_s,      u"Immunity Phantasms"_s,
        u"Magic Missle"_s,    u"Inferno Or Combust"_s,
        u"Dismissal Or Banishment"_s, u"Spellcaster"_s,
        u"Not Elf"_s,         u"Construct"_s,
        u"Searing Light"_s,   u"Mindblast"_s,
        u"Evards Tentacles"_s, u"Ironhorn"_s,
        u"Prism"_s,           u"Spirit"_s,
        u"Wordoffaith"_s,     u"Cloudkill"_s,
        u"Humanoid Or Animal"_s, u"Daze"_s,
        u"Tashas"_s,          u"Cause Fear"_s,
        u"Percentage"_s,      u"Creeping Doom"_s,
        u"Death Knell"_s,     u"Warlock"_s,
        u"Moonbolt"_s,        u"Swamplung"_s,
        u"Seen"_s,            u"Color Spray"_s,
        u"Sunbeam"_s,         u"Sunburst"_s,
        u"Medium"_s,          u"Castigate"_s,
        u"Fighter"_s,         u"Not Deaf"_s,
        u"Holy Blas"_s,       u"Evil"_s};
    return names;
}

Decoded decode(quint32 value)
{
    Decoded decoded;
    // These four fields are two bits wide and their lists have four names, so at() cannot go out
    // of range.
    decoded.save1Against = againstNames().at(kSave1Against.of(value));
    decoded.save1Kind = kindNames().at(kSave1Kind.of(value));
    decoded.save2Against = againstNames().at(kSave2Against.of(value));
    decoded.save2Kind = kindNames().at(kSave2Kind.of(value));
    const quint32 custom = kCustom.of(value);
    // Six bits reach 63 but the names end at 49; codes 50-63 are shown as "No Check".
    decoded.custom = custom < static_cast<quint32>(customNames().size()) ? customNames().at(custom) : customNames().at(0);
    decoded.immunity1 = number(kImmunity1.of(value));
    decoded.immunity2 = number(kImmunity2.of(value));
    // The AC type reads the same bits 18-25 as the four save fields. An AC type of 5 also shows as
    // save 1 "Fortitude" with "Damage Half", and editing either view changes the other.
    decoded.acType = number(kAcType.of(value));
    // The field is shown where it lies, times 16, without being shifted down: bits holding 5 read
    // as (5 << 18) * 16 = 20971520.
    decoded.originalSave1 = number((value & kOriginalSave1Mask) * 16u);
    return decoded;
}

// Only the row number is stored, so `names` must be the list that belongs to `field`.
quint32 withRow(quint32 value, PackedField field, const QStringList& names, const QString& rowText)
{
    const qsizetype row = rowOf(names, rowText);
    return field.with(value, row < 0 ? 0u : static_cast<quint32>(row));
}

quint32 withNumber(quint32 value, PackedField field, const QString& text)
{
    return field.with(value, wholeNumber(text));
}

// Reverses decode(): 20971520 / 16 = 1310720, which is 5 << 18. The division is done on the signed
// number, so negative input rounds toward zero.
quint32 withOriginalSave1(quint32 value, const QString& text)
{
    // Shown in place times 16: the quotient is already at bits 18-21.
    return PackedNumber::insert(value, static_cast<quint32>(static_cast<qint32>(wholeNumber(text)) / 16),
                                kOriginalSave1Mask);
}

} // namespace SaveTypeBits

namespace DamageInfoBits {

const QStringList& levelTypeNames()
{
    static const QStringList names{u"Dice"_s, u"Adj"_s, u"Count"_s, u"Const"_s};
    return names;
}

const QStringList& damageTypeNames()
{
    static const QStringList names{u"Caster Level"_s, u"Hd Level"_s,  u"Fixed"_s,       u"Cure"_s,
                                   u"Dragon"_s,       u"Special Count"_s, u"Custom"_s,  u"Drag Disp"_s,
                                   u"Aa Level"_s,     u"Wp Level"_s,  u"Lay On Hands"_s, u"Charisma"_s,
                                   u"Bard Perform"_s, u"Warlock"_s};
    return names;
}

Decoded decode(quint32 value)
{
    Decoded decoded;
    const quint32 damage = kDamageType.of(value);
    // Four bits allow 14 and 15, which have no name; value() then returns "Caster Level", where
    // at() would be out of range.
    decoded.damageType = damageTypeNames().value(static_cast<qsizetype>(damage), damageTypeNames().at(0));
    decoded.levelType = levelTypeNames().at(kLevelType.of(value));
    // The buff and level numbers are two readings of overlapping bits. 0x00235A05 gives buff
    // amount 5 and buff type 0x35 = 53, but also level limit 0x1A = 26, adjustment 2 and divisor
    // 4.
    decoded.buffAmount = number(value & 0xFFu);
    decoded.buffType = number((value & 0xFF000u) >> 12);
    decoded.levelLimit = number((value & 0x3F00u) >> 8);
    decoded.levelAdj = number((value & 0xF00000u) >> 20);
    // The divisor is stored less one, so zero bits mean "1" and the range is 1 to 16.
    decoded.levelDiv = number(((value & 0xF0000u) >> 16) + 1);
    return decoded;
}

quint32 withLevelType(quint32 value, const QString& rowText)
{
    const qsizetype row = rowOf(levelTypeNames(), rowText);
    return kLevelType.with(value, row < 0 ? 0u : static_cast<quint32>(row));
}

// "Fixed" is row 2 and is stored as 0x20000000. Text that is no row, even a number, selects
// "Caster Level".
quint32 withDamageType(quint32 value, const QString& rowText)
{
    const qsizetype row = rowOf(damageTypeNames(), rowText);
    return kDamageType.with(value, row < 0 ? 0u : static_cast<quint32>(row));
}

} // namespace DamageInfoBits

} // namespace wg
