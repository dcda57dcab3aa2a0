#include "panes/CategoryCodes.h"

#include "panes/CodeTable.h"

namespace wg {

using namespace Qt::Literals::StringLiterals;

CodeTable numberedCodes(const QStringList& captions)
{
    QList<CodeTable::Entry> entries;
    for (const QString& caption : captions)
        entries.append({caption, caption == u"-" ? QString() : caption.section(u' ', 0, 0)});
    return CodeTable(entries, CodeTable::Appended::AsStored);
}

const CodeTable& categoryCodes()
{
    static const CodeTable codes = numberedCodes({
        u"1  Harmful AOE Discriminant"_s, u"2  Harmful Ranged"_s, u"3  Harmful Touch"_s,
        u"11 Harmful AOE Indiscriminant"_s, u"-"_s, u"16 Persistent Area of Effect"_s, u"-"_s,
        u"19 Dragons Breath"_s, u"-"_s, u"22 Harmful Melee"_s, u"-"_s, u"4  Beneficial Healing AOE"_s,
        u"5  Beneficial Healing Touch"_s, u"17 Beneficial Healing Potion"_s, u"-"_s,
        u"6  Beneficial Conditional AOE"_s, u"7  Beneficial Conditional Single"_s,
        u"18 Beneficial Conditional Potion"_s, u"-"_s, u"8  Beneficial Enhancement Area Effect"_s,
        u"9  Beneficial Enhancement Single"_s, u"10 Beneficial Enhancement Self"_s,
        u"21 Beneficial Enhancement Potion"_s, u"-"_s, u"12 Beneficial Protection Self"_s,
        u"13 Beneficial Protection Single"_s, u"14 Beneficial Protection AOE"_s,
        u"20 Beneficial Protection Potion"_s, u"-"_s, u"15 Beneficial Summon"_s, u"-"_s, u"23 Dispel"_s, u"-"_s,
        u"24 Unknown1"_s, u"25 Unknown2"_s});
    return codes;
}

} // namespace wg
