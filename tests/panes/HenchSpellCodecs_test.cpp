/*
 * Pins down how the henchman spell codecs pack several settings into one 32-bit table cell. Cell
 * text becomes a number through PackedNumber, a codec decodes it into display texts or replaces
 * one bit field, and the result is compared as a value or written back as text. Tables of worked
 * cases fix the bit positions and the handling of odd input. Loops over sample patterns then check
 * that an edit leaves the bits outside its own field alone.
 */
#include "panes/HenchSpellCodecs.h"

#include <gtest/gtest.h>

namespace wg {

namespace {
// Turns cell text into its bit pattern. The cases rely on decimal, negative, &h, &b and 0x forms;
// "****", an empty cell and "abc" all act as 0, and "-5" becomes 0xFFFFFFFB.
quint32 cell(const char* text)
{
    return PackedNumber::read(QString::fromLatin1(text));
}
// The way back to cell text. A pattern of 0 gives an empty text, and one with bit 31 set comes out
// negative, which is why many expected values below have a minus sign.
QString text(quint32 value)
{
    return PackedNumber::write(value);
}
// Patterns spread over the whole range, edges included.
QList<quint32> samplePatterns()
{
    QList<quint32> patterns{0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0xFFFFFFFBu, 0x55555555u, 0xAAAAAAAAu};
    // The counter is 64 bits wide because a 32-bit one would wrap instead of passing 0xFFFFFFFF,
    // and the loop would not end. The step adds 430 patterns to the eight fixed ones.
    for (quint64 pattern = 12345; pattern <= 0xFFFFFFFFull; pattern += 9999991)
        patterns << static_cast<quint32>(pattern);
    return patterns;
}
} // namespace

TEST(SpellInfoBits, DecodesTypeLevelAndVersion)
{
    struct Case {
        const char* cell;
        // Filled by position: type text, whether the type has a name, hostile, level, version.
        // Most members are texts, so a changed member order could still compile and compare the
        // wrong things.
        SpellInfoBits::Decoded expected;
    };
    const Case cases[] = {
        {"", {"****", true, false, "", ""}},
        {"****", {"****", true, false, "", ""}},
        {"abc", {"****", true, false, "", ""}},
        {"65536", {"****", true, false, "8", ""}},            // bit 16: level 8 and "Spell Ability"
        {"6", {"Dispel", true, true, "", ""}},                 // the decoder counts "Dispel" hostile
        {"20", {"Dominate", true, true, "", ""}},
        {"34", {"Heal Special", true, false, "", ""}},
        {"40", {"40", false, false, "", ""}},                  // unnamed: appended as its decimal
        {"-5", {"251", false, false, "15", "255"}},            // 0xFFFFFFFB: level and version whole
        {"&h1000", {"****", true, false, "", ""}},            // bit 12 shows nowhere
        {"16777216", {"****", true, false, "", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(SpellInfoBits::decode(cell(c.cell)), c.expected);
    }
    // 65536 is bit 16 alone, so this holds only if the fifth flag bit is 16. That flag is thus
    // also the top bit of the level field, worth 8.
    EXPECT_TRUE(cell("65536") & (1u << SpellInfoBits::flagBits().at(4)));
}

// The type is the low byte. "1027" is 1024 + 3, so choosing "****" leaves 1024, and "-5" with type
// 34 gives -256 + 34 = -222. Names match in any letter case, a plain number such as "40" is taken
// as the code, and "-" or an empty row sets the byte to 0.
TEST(SpellInfoBits, ChoosingATypeChangesOnlyTheLowByte)
{
    struct Case {
        const char* cell;
        QString row;
        QString expected;
        bool hostile;
    };
    const Case cases[] = {
        {"1027", "****", "1024", false},
        {"1024", "Attack", "1025", true},
        {"-5", "Heal Special", "-222", false},
        {"&h100", "Buff", "259", false},
        {"abc", "Summon", "9", false},
        {"5", "****", "", false},
        {"1", "Dispel", "6", false},  // choosing knows six hostile types, not "Dispel"
        {"1", "dominate", "20", false},
        {"1", "Warlock", "19", true},
        {"1", "40", "40", false},
        {"300", "-", "256", false},
        {"4096", "", "4096", false},  // bit 12 survives
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((QString::fromLatin1(c.cell) + u' ' + c.row).toStdString());
        // Starts as the opposite of the expected answer, so a call that leaves the flag untouched
        // fails.
        bool hostile = !c.hostile;
        EXPECT_EQ(text(SpellInfoBits::withType(cell(c.cell), c.row, &hostile)), c.expected);
        EXPECT_EQ(hostile, c.hostile);
    }
}

TEST(SpellInfoBits, LevelAndVersionEdits)
{
    // The level sits in bits 13 to 16, so 9 is 9 * 8192 = 73728 and 5 is 40960. An empty level
    // clears the field.
    EXPECT_EQ(text(SpellInfoBits::withLevel(0, "9")), "73728");  // bits 13 and 16
    EXPECT_EQ(text(SpellInfoBits::withLevel(73728, "5")), "40960");
    EXPECT_EQ(text(SpellInfoBits::withLevel(73728, "")), "");
    EXPECT_EQ(SpellInfoBits::decode(cell("24576") | 65536u).level, "11");  // level 3 and "Spell Ability"
    // The version is the top byte: 3 * 16777216 + 8191 = 50339839, with the lower bits kept.
    EXPECT_EQ(text(SpellInfoBits::withVersion(0x1FFFu, "3")), "50339839");
    EXPECT_EQ(SpellInfoBits::decode(SpellInfoBits::withVersion(0, "99")).version, "99");
    // An edit changes only its own bits.
    for (quint32 pattern : samplePatterns()) {
        // Masking out the edited field on both sides leaves just the bits that must not move.
        EXPECT_EQ(SpellInfoBits::withLevel(pattern, "7") & ~SpellInfoBits::kLevel.mask,
                  pattern & ~SpellInfoBits::kLevel.mask);
        EXPECT_EQ(SpellInfoBits::withVersion(pattern, "42") & ~SpellInfoBits::kVersion.mask,
                  pattern & ~SpellInfoBits::kVersion.mask);
        // The hostile output is optional; a null pointer is passed when it is not wanted.
        EXPECT_EQ(SpellInfoBits::withType(pattern, "Buff", nullptr) & ~0xFFu, pattern & ~0xFFu);
    }
}

// Each bit has two captions, one for the hostile wording and one for the beneficial. In these
// cases a caption of "-" goes with a hidden bit, so bit 19 is hidden when hostile and reads
// "Wildshape" otherwise.
TEST(EffectTypeBits, CaptionsFollowTheWording)
{
    struct Case {
        int bit;
        bool hostile;
        QString caption;
        bool shown;
    };
    const Case cases[] = {
        {0, true, "Entangle", true},           {0, false, "AC Increase", true},
        {19, true, "-", false},                {19, false, "Wildshape", true},
        {24, true, "Negative Level", true},    {24, false, "-", false},
        {29, false, "-", false},               {30, false, "Spell Sheild", true},
        {31, true, "Cutscene Paralyze", true}, {31, false, "Immune Necromancy", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bit);
        EXPECT_EQ(EffectTypeBits::caption(c.bit, c.hostile), c.caption);
        EXPECT_EQ(EffectTypeBits::shown(c.bit, c.hostile), c.shown);
    }
    // The totals catch a change to a bit not listed above. Just one hostile bit is hidden, which
    // must be bit 19 from the cases; bits 24 and 29 are two of the six beneficial ones.
    int hiddenHostile = 0;
    int hiddenBeneficial = 0;
    for (int bit = 0; bit < 32; ++bit) {
        hiddenHostile += EffectTypeBits::shown(bit, true) ? 0 : 1;
        hiddenBeneficial += EffectTypeBits::shown(bit, false) ? 0 : 1;
    }
    EXPECT_EQ(hiddenHostile, 1);
    EXPECT_EQ(hiddenBeneficial, 6);
}

// Shape is bits 0 to 2, range bits 3 to 5, and radius bits 6 to 15 in tenths. So "15" is range 1
// with shape 7, and "1600" is 25 * 64, a radius of 2.5. A whole radius is shown without a decimal
// part.
TEST(TargetInfoBits, DecodesRangeShapeAndRadius)
{
    struct Case {
        const char* cell;
        TargetInfoBits::Decoded expected;
    };
    const Case cases[] = {
        {"", {"Personal", true, "Spell Cylinder", "0"}},
        {"****", {"Personal", true, "Spell Cylinder", "0"}},
        {"15", {"Touch", true, "No Shape", "0"}},
        {"48", {"48", false, "Spell Cylinder", "0"}},  // range code 6: the masked value, not the code
        {"56", {"56", false, "Spell Cylinder", "0"}},
        {"1600", {"Personal", true, "Spell Cylinder", "2.5"}},
        {"1280", {"Personal", true, "Spell Cylinder", "2"}},
        {"-1", {"56", false, "No Shape", "102.3"}},
        {"45", {"Infinite", true, "Unknown", "0"}},
        {"6", {"Personal", true, "Faction Targets", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(TargetInfoBits::decode(cell(c.cell)), c.expected);
    }
}

// An unlisted range name changes nothing, unlike a radius that is no number, which becomes 0.
// Radii are rounded to a tenth and limited to the ten bits: "2.56" gives 26 * 64 = 1664, and "200"
// gives 1023 * 64 = 65472.
TEST(TargetInfoBits, EditsChangeOnlyTheirBits)
{
    struct Case {
        quint32 value;
        QString expected;
    };
    const Case cases[] = {
        {TargetInfoBits::withShape(0, "No Shape"), "7"},
        {TargetInfoBits::withShape(0, "unknown"), "5"},
        {TargetInfoBits::withShape(0, "Faction Targets"), "6"},
        {TargetInfoBits::withRange(7, "Long"), "39"},
        {TargetInfoBits::withRange(48, "48"), "48"},  // no row of the list: unchanged
        {TargetInfoBits::withRange(48, "-"), "48"},
        {TargetInfoBits::withRadius(0, "2.5"), "1600"},
        {TargetInfoBits::withRadius(0, "2.54"), "1600"},  // the nearest tenth
        {TargetInfoBits::withRadius(0, "2.56"), "1664"},
        {TargetInfoBits::withRadius(0, "abc"), ""},
        {TargetInfoBits::withRadius(0, "-3"), ""},         // held within 0 to 102.3
        {TargetInfoBits::withRadius(0, "200"), "65472"},
        {TargetInfoBits::withRadius(cell("0x10"), "0"), "16"},
        {TargetInfoBits::withRadius(0xF8000000u, "1"), "-134217088"},  // bits 27-31 survive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(text(c.value), c.expected);
    }
    // Sends all 1024 radii through text and back. Most tenths have no exact binary fraction, so a
    // conversion that cut off instead of rounding could come out one step low.
    for (quint32 tenths = 0; tenths < 1024; ++tenths) {
        const quint32 value = tenths << 6;
        ASSERT_EQ(TargetInfoBits::withRadius(0, TargetInfoBits::radiusText(value)), value) << tenths;
    }
    for (quint32 pattern : samplePatterns()) {
        // The literals are the field masks: 0xFFC0 for radius, 0x38 for range and 0x7 for shape.
        EXPECT_EQ(TargetInfoBits::withRadius(pattern, "12.3") & ~0xFFC0u, pattern & ~0xFFC0u);
        EXPECT_EQ(TargetInfoBits::withRange(pattern, "Short") & ~0x38u, pattern & ~0x38u);
        EXPECT_EQ(TargetInfoBits::withShape(pattern, "Cone") & ~0x7u, pattern & ~0x7u);
    }
}

// Several outputs read the same bits. Save 1 is bits 18 to 21 and save 2 bits 22 to 25, while the
// AC type is bits 18 to 25, so "66846720" (255 * 262144) fills both saves and the AC type. The
// last text is save 1 moved up four bits: 3 * 262144 is shown as 12582912.
TEST(SaveTypeBits, DecodesSavesCustomTypeAndNumbers)
{
    struct Case {
        const char* cell;
        SaveTypeBits::Decoded expected;
    };
    const Case cases[] = {
        {"", {"****", "Effect Only", "****", "Effect Only", "No Check", "", "", "", ""}},
        {"-1", {"Will", "Damage Evasion", "Will", "Damage Evasion", "No Check", "63", "63", "255", "62914560"}},
        {"-1072955392", {"Will", "Effect Only", "****", "Effect Only", "No Check", "", "", "3", "12582912"}},
        {"66846720", {"Will", "Damage Evasion", "Will", "Damage Evasion", "No Check", "", "", "255", "62914560"}},
        {"&h4000000", {"****", "Effect Only", "****", "Effect Only", "No Check", "", "", "", ""}},
        {"0x40", {"****", "Effect Only", "****", "Effect Only", "No Check", "1", "", "", ""}},
        {"&b11", {"****", "Effect Only", "****", "Effect Only", "Humanoid", "", "", "", ""}},
        {"50", {"****", "Effect Only", "****", "Effect Only", "No Check", "", "", "", ""}},
        {"49", {"****", "Effect Only", "****", "Effect Only", "Evil", "", "", "", ""}},
        {"012", {"****", "Effect Only", "****", "Effect Only", "No Check", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(SaveTypeBits::decode(cell(c.cell)), c.expected);
    }
    // Fifty names cover codes 0 to 49. Hence "49" decodes to "Evil", while "50" and the 63 held in
    // "-1" fall back to "No Check".
    EXPECT_EQ(SaveTypeBits::customNames().size(), 50);
}

// Because the fields overlap, editing the AC type also changes both saves, and the reverse. The
// original save 1 number is moved down four bits before it is stored: 8388608 / 16 = 524288.
TEST(SaveTypeBits, EditsChangeOnlyTheirBits)
{
    using namespace SaveTypeBits;
    struct Case {
        quint32 value;
        QString expected;
    };
    const Case cases[] = {
        {PackedNumber::insert(0, 1u << 26, 1u << 26), "67108864"},  // "Mind Spell" on an empty cell
        {withRow(cell("****"), kSave1Against, againstNames(), "Reflex"), "524288"},
        {withRow(cell("-5"), kSave1Against, againstNames(), "reflex"), "-262149"},
        {withRow(cell("-1"), kSave2Kind, kindNames(), "Effect Only"), "-50331649"},
        {withRow(0, kCustom, customNames(), "Evil"), "49"},
        {withRow(cell("-1"), kCustom, customNames(), "No Check"), "-64"},
        {withNumber(0, kAcType, "255"), "66846720"},
        {withNumber(0, kImmunity1, "5"), "320"},
        {withNumber(0, kImmunity2, "abc"), ""},
        {withOriginalSave1(0, "8388608"), "524288"},  // save 1 "Reflex", "Effect Only"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(text(c.value), c.expected);
    }
    for (quint32 pattern : samplePatterns()) {
        EXPECT_EQ(withRow(pattern, kSave2Against, againstNames(), "Will") & ~kSave2Against.mask,
                  pattern & ~kSave2Against.mask);
        EXPECT_EQ(withNumber(pattern, kImmunity2, "33") & ~kImmunity2.mask, pattern & ~kImmunity2.mask);
    }
}

// The damage type is bits 28 to 31 and the level type bits 14 and 15. The fourth text reads bits
// 12 to 19, across the level type, so "0x4000" gives both "Adj" and "4". The last text is bits 16
// to 19 plus one, so it starts at "1" and 0xF0000 gives "16".
TEST(DamageInfoBits, DecodesTypesAndNumbers)
{
    struct Case {
        quint32 value;
        DamageInfoBits::Decoded expected;
    };
    // Sets bits in several fields at once, to show that each is read from its own place: bits 28
    // and 29 make type 3, "Cure", and bits 15 and 18 make 8 + 64 = 72.
    const quint32 mixed = (1u << 0) | (1u << 2) | (1u << 8) | (1u << 9) | (1u << 10) | (1u << 15) | (1u << 18) |
                          (1u << 21) | (1u << 28) | (1u << 29);
    const Case cases[] = {
        {cell("****"), {"Caster Level", "Dice", "", "", "", "", "1"}},
        {mixed, {"Cure", "Count", "5", "72", "7", "2", "5"}},
        {cell("-268435456"), {"Caster Level", "Dice", "", "", "", "", "1"}},  // type 15
        {cell("-1879048192"), {"Wp Level", "Dice", "", "", "", "", "1"}},      // bit 31: compared unsigned
        {cell("0x4000"), {"Caster Level", "Adj", "", "4", "", "", "1"}},
        {0xF0000u, {"Caster Level", "Dice", "", "240", "", "", "16"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(DamageInfoBits::decode(c.value), c.expected);
    }
}

// Choosing code 8 or above sets bit 31, so the text turns negative: "Aa Level" on 16387 gives
// 16387 - 2147483648 = -2147467261. Going back to "Caster Level", code 0, restores 16387. A name
// that is not listed leaves the value as it was.
TEST(DamageInfoBits, EditsChangeOnlyTheirBits)
{
    using namespace DamageInfoBits;
    struct Case {
        quint32 value;
        QString expected;
    };
    const Case cases[] = {
        {withLevelType(0, "Count"), "32768"},
        {withLevelType(cell("0xC003"), "Adj"), "16387"},
        {withDamageType(cell("16387"), "Aa Level"), "-2147467261"},
        {withDamageType(cell("-2147467261"), "Caster Level"), "16387"},
        {withDamageType(cell("16389"), "Warlock"), "-805289979"},
        {withDamageType(cell("16387"), "Hd Level"), "268451843"},
        {withLevelType(cell("65535"), "Dice"), "16383"},
        {withDamageType(cell("5"), "nothing listed"), "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(text(c.value), c.expected);
    }
    // Repeats the check with other rows over the sample patterns, so bits that no case above sets
    // are covered too.
    for (quint32 pattern : samplePatterns()) {
        EXPECT_EQ(withDamageType(pattern, "Custom") & ~kDamageType.mask, pattern & ~kDamageType.mask);
        EXPECT_EQ(withLevelType(pattern, "Const") & ~kLevelType.mask, pattern & ~kLevelType.mask);
    }
}

} // namespace wg
