#include "panes/AbilityCodes.h"

#include "panes/CodeTable.h"

namespace wg {

using namespace Qt::Literals::StringLiterals;

const CodeTable& abilityCodes()
{
    // A stored caption ("Wisdom") is found among the rows as text.
    static const CodeTable codes({{u"Strength"_s, u"STR"_s}, {u"Dexterity"_s, u"DEX"_s},
                                  {u"Constitution"_s, u"CON"_s}, {u"Wisdom"_s, u"WIS"_s},
                                  {u"Intelligence"_s, u"INT"_s}, {u"Charisma"_s, u"CHA"_s}});
    return codes;
}

} // namespace wg
