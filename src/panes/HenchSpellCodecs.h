#pragma once

#include "panes/PackedNumber.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace wg {

// One field of a packed column: its mask and the shift of its lowest bit.
struct PackedField {
    quint32 mask = 0;
    int shift = 0;

    [[nodiscard]] constexpr quint32 of(quint32 value) const { return (value & mask) >> shift; }
    // The value with the field replaced by `number` (shifted, not masked again).
    [[nodiscard]] constexpr quint32 with(quint32 value, quint32 number) const
    {
        return PackedNumber::insert(value, number << shift, mask);
    }
};

// The five packed columns of the henchman spell table, decoded into what the
// form shows and encoded back from what it edits. Plain data: no widgets.

namespace SpellInfoBits {
inline constexpr PackedField kType{0x000000FFu, 0};
inline constexpr PackedField kLevel{0x0001E000u, 13};
inline constexpr PackedField kVersion{0xFF000000u, 24};
// The flag bits, in the order their boxes decode: 8-11 and 16-24 (bit 12 has
// no control and survives every edit; bit 16 is also the level's top bit).
[[nodiscard]] const QList<int>& flagBits();
// The named spell types "****" (0) to "Heal Special" (34).
[[nodiscard]] const QStringList& typeNames();

struct Decoded {
    QString typeText;  ///< the popup row: a name for 0-34, the decimal for 35-255 (appended on demand)
    bool typeListed = true;
    bool hostile = false;
    QString level;     ///< the level 0-15, whole
    QString version;   ///< the version 0-255, whole
    friend bool operator==(const Decoded&, const Decoded&) = default;
};
[[nodiscard]] Decoded decode(quint32 value);
// A spell type chosen by its row's text: a name, "****" or "" (0), or a
// decimal row. `hostile` is set as choosing does: for six of the eight
// hostile types the decoder knows.
[[nodiscard]] quint32 withType(quint32 value, const QString& rowText, bool* hostile);
// A typed level or version; an empty or unreadable text is 0.
[[nodiscard]] quint32 withLevel(quint32 value, const QString& text);
[[nodiscard]] quint32 withVersion(quint32 value, const QString& text);
} // namespace SpellInfoBits

namespace EffectTypeBits {
// The caption of a bit's box in the hostile or the beneficial wording; "-"
// where the wording has none, and the box is then hidden.
[[nodiscard]] QString caption(int bit, bool hostile);
[[nodiscard]] bool shown(int bit, bool hostile);
} // namespace EffectTypeBits

namespace TargetInfoBits {
inline constexpr PackedField kShape{0x7u, 0};
inline constexpr PackedField kRange{0x38u, 3};
inline constexpr PackedField kRadius{0xFFC0u, 6};
inline constexpr int kFirstFlag = 16;
inline constexpr int kFlagCount = 11;
// The popups' rows in list order.
[[nodiscard]] const QStringList& rangeNames();  ///< "Personal" (0) to "Infinite" (5)
[[nodiscard]] const QStringList& shapeNames();  ///< "No Shape" (7) first, then codes 0-4, 6, 5

struct Decoded {
    QString range;  ///< a range row, or "48" / "56" for codes 6 and 7 (appended on demand)
    bool rangeListed = true;
    QString shape;
    QString radius;  ///< tenths as "2.5", "2" or "0"
    friend bool operator==(const Decoded&, const Decoded&) = default;
};
[[nodiscard]] Decoded decode(quint32 value);
[[nodiscard]] QString radiusText(quint32 value);
// A chosen row; a text that is no row ("-", "48", none) leaves the value.
[[nodiscard]] quint32 withRange(quint32 value, const QString& rowText);
[[nodiscard]] quint32 withShape(quint32 value, const QString& rowText);
// A typed radius: the leading decimal number, to the nearest tenth, held
// within 0 to 102.3; no number is 0.
[[nodiscard]] quint32 withRadius(quint32 value, const QString& text);
} // namespace TargetInfoBits

namespace SaveTypeBits {
inline constexpr PackedField kCustom{0x0000003Fu, 0};
inline constexpr PackedField kImmunity1{0x00000FC0u, 6};
inline constexpr PackedField kImmunity2{0x0003F000u, 12};
inline constexpr PackedField kSave1Against{0x000C0000u, 18};
inline constexpr PackedField kSave1Kind{0x00300000u, 20};
inline constexpr PackedField kSave2Against{0x00C00000u, 22};
inline constexpr PackedField kSave2Kind{0x03000000u, 24};
inline constexpr PackedField kAcType{0x03FC0000u, 18};
inline constexpr quint32 kOriginalSave1Mask = 0x003C0000u;
inline constexpr int kFirstFlag = 26;  ///< "Mind Spell" to "SR": bits 26-31
[[nodiscard]] const QStringList& againstNames();  ///< "****", "Fortitude", "Reflex", "Will"
[[nodiscard]] const QStringList& kindNames();     ///< "Effect Only", "Damage Half", "Effect Damage", "Damage Evasion"
[[nodiscard]] const QStringList& customNames();   ///< the 50 custom check types, "No Check" first

struct Decoded {
    QString save1Against;
    QString save1Kind;
    QString save2Against;
    QString save2Kind;
    QString custom;
    QString immunity1;
    QString immunity2;
    QString acType;
    QString originalSave1;
    friend bool operator==(const Decoded&, const Decoded&) = default;
};
[[nodiscard]] Decoded decode(quint32 value);
// A chosen row of one of the popups (a field above); an unknown text is 0.
[[nodiscard]] quint32 withRow(quint32 value, PackedField field, const QStringList& names, const QString& rowText);
// A number field's text: immunities and AC type shifted into place, the
// original save 1 divided by 16; unreadable text is 0.
[[nodiscard]] quint32 withNumber(quint32 value, PackedField field, const QString& text);
[[nodiscard]] quint32 withOriginalSave1(quint32 value, const QString& text);
} // namespace SaveTypeBits

namespace DamageInfoBits {
inline constexpr PackedField kLevelType{0x0000C000u, 14};
inline constexpr PackedField kDamageType{0xF0000000u, 28};
inline constexpr int kFlagCount = 3;  ///< "Breach", "Dispel", "Resist": bits 0-2
[[nodiscard]] const QStringList& levelTypeNames();   ///< "Dice" (0) to "Const" (3)
[[nodiscard]] const QStringList& damageTypeNames();  ///< "Caster Level" (0) to "Warlock" (13)

struct Decoded {
    QString damageType;
    QString levelType;
    QString buffAmount;
    QString buffType;
    QString levelLimit;
    QString levelAdj;
    QString levelDiv;
    friend bool operator==(const Decoded&, const Decoded&) = default;
};
[[nodiscard]] Decoded decode(quint32 value);
[[nodiscard]] quint32 withLevelType(quint32 value, const QString& rowText);
[[nodiscard]] quint32 withDamageType(quint32 value, const QString& rowText);
} // namespace DamageInfoBits

} // namespace wg
