#pragma once

#include "web/HTMLEntity.h"

#include <QList>
#include <QString>

namespace wg {

// Conversion of text to and from HTML character references, as the vault
// clients store their texts: each text is unescaped when read and unescaped
// then escaped again when written, so a text that already holds references
// is not escaped twice.
//
// The table holds 219 entities: the HTML 4.01 set less ETH, THORN, fnof,
// lang, rang and every special character but quot, amp, lt and gt, with
// "nbsp" standing for the plain space. Escaping writes exactly the table's
// characters (the space apart) as references, so texts sent to the vault keep
// their form. Unescaping also knows the 33 HTML 4.01 names that the table
// leaves out, and leaves any other name exactly as written, so no user text is
// lost by a round trip.
//
// Names compare with exact letter case. Every function may be called from any
// thread; the table is built once, on first use.
namespace HTMLEntities {

// Named references ("&" word-characters ";") become their characters; then
// decimal references of three or four digits ("&#065;") become theirs. A
// replacement may form a new reference with the text after it, which is then
// replaced too ("&amp;lt;" gives "<", "&amp;#060;" gives "<"). Runs in time
// linear in the text.
[[nodiscard]] QString UnescapeHTML(const QString& text);
// Every character of the table except the space becomes "&" name ";".
[[nodiscard]] QString EscapeHTML(const QString& text);

// A one-character text gives GetSymbolForCharacter, any other text
// GetCharacterForSymbol.
[[nodiscard]] QString ReverseHTMLCharacter(const QString& text);
// The character of the table entry with that name; the name itself when the
// table has none (the empty text for the empty text).
[[nodiscard]] QString GetCharacterForSymbol(const QString& name);
// The name of the table entry with that character; the text itself for the
// space and for characters the table lacks.
[[nodiscard]] QString GetSymbolForCharacter(const QString& character);

// True once the table is built.
[[nodiscard]] bool ArrayPopulated();
// Builds the table when it is not built yet.
void TestHTMLDictionary();
// The table, built if needed.
[[nodiscard]] const QList<HTMLEntity>& Entities();

} // namespace HTMLEntities
} // namespace wg
