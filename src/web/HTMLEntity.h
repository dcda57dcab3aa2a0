#pragma once

#include <QString>

namespace wg {

// One named character entity of the HTML entity table: its character and its
// name without "&" and ";".
class HTMLEntity {
public:
    HTMLEntity(const QString& character, const QString& symbol)
        : Character(character)
        , Symbol(symbol)
    {
    }

    QString Character;  ///< one character
    QString Symbol;     ///< the name, letter case as in the table ("Agrave", "agrave")
};

} // namespace wg
