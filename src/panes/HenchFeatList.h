#pragma once

#include "panes/PaneBinding.h"

#include <QList>

namespace wg {

// The binding table of a henchman feat list: "Flags" and "FeatSpell1" to
// "FeatSpell<count>", each a plain field "<column>Field" written as typed.
inline QList<PaneBinding> henchFeatListTable(int featSpells)
{
    QList<PaneBinding> table;
    for (int index = 0; index <= featSpells; ++index) {
        const QString column = index == 0 ? QStringLiteral("Flags") : QStringLiteral("FeatSpell%1").arg(index);
        table.append({BindKind::Text, column, column + QStringLiteral("Field"), column + QStringLiteral("Field_TextChange")});
    }
    return table;
}

} // namespace wg
