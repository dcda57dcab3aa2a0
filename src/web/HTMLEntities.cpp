/*
 * Converts between characters and HTML entity references, in both directions. Two constant arrays
 * feed one set of lookup structures, which tables() builds on first use and which stay unchanged
 * afterwards. Escaping walks the text once and copies the unchanged runs between replacements.
 * Unescaping makes up to two passes, first for named and then for numeric references, each writing
 * to a new string and looking back over it when a ";" arrives. The single-name lookups return
 * their input when they find no match.
 */
#include "web/HTMLEntities.h"

#include <QHash>

#include <array>
#include <atomic>

namespace wg {

namespace {

// Each entity stands for a single 16-bit unit, so a character outside the basic plane would not
// fit. Names are stored without "&" and ";".
struct Entry {
    char16_t codePoint;
    const char* name;
};

// The table: HTML 4.01 less 33 names, "nbsp" as the plain space.
constexpr Entry kTable[] = {
    {0x0020, "nbsp"}, {0x0022, "quot"}, {0x0026, "amp"}, {0x003C, "lt"}, {0x003E, "gt"}, {0x00A1, "iexcl"},
    {0x00A2, "cent"}, {0x00A3, "pound"}, {0x00A4, "curren"}, {0x00A5, "yen"}, {0x00A6, "brvbar"},
    {0x00A7, "sect"}, {0x00A8, "uml"}, {0x00A9, "copy"}, {0x00AA, "ordf"}, {0x00AB, "laquo"}, {0x00AC, "not"},
    {0x00AD, "shy"}, {0x00AE, "reg"}, {0x00AF, "macr"}, {0x00B0, "deg"}, {0x00B1, "plusmn"}, {0x00B2, "sup2"},
    {0x00B3, "sup3"}, {0x00B4, "acute"}, {0x00B5, "micro"}, {0x00B6, "para"}, {0x00B7, "middot"},
    {0x00B8, "cedil"}, {0x00B9, "sup1"}, {0x00BA, "ordm"}, {0x00BB, "raquo"}, {0x00BC, "frac14"},
    {0x00BD, "frac12"}, {0x00BE, "frac34"}, {0x00BF, "iquest"}, {0x00C0, "Agrave"}, {0x00C1, "Aacute"},
    {0x00C2, "Acirc"}, {0x00C3, "Atilde"}, {0x00C4, "Auml"}, {0x00C5, "Aring"}, {0x00C6, "AElig"},
    {0x00C7, "Ccedil"}, {0x00C8, "Egrave"}, {0x00C9, "Eacute"}, {0x00CA, "Ecirc"}, {0x00CB, "Euml"},
    {0x00CC, "Igrave"}, {0x00CD, "Iacute"}, {0x00CE, "Icirc"}, {0x00CF, "Iuml"}, {0x00D1, "Ntilde"},
    {0x00D2, "Ograve"}, {0x00D3, "Oacute"}, {0x00D4, "Ocirc"}, {0x00D5, "Otilde"}, {0x00D6, "Ouml"},
    {0x00D7, "times"}, {0x00D8, "Oslash"}, {0x00D9, "Ugrave"}, {0x00DA, "Uacute"}, {0x00DB, "Ucirc"},
    {0x00DC, "Uuml"}, {0x00DD, "Yacute"}, {0x00DF, "szlig"}, {0x00E0, "agrave"}, {0x00E1, "aacute"},
    {0x00E2, "acirc"}, {0x00E3, "atilde"}, {0x00E4, "auml"}, {0x00E5, "aring"}, {0x00E6, "aelig"},
    {0x00E7, "ccedil"}, {0x00E8, "egrave"}, {0x00E9, "eacute"}, {0x00EA, "ecirc"}, {0x00EB, "euml"},
    {0x00EC, "igrave"}, {0x00ED, "iacute"}, {0x00EE, "icirc"}, {0x00EF, "iuml"}, {0x00F0, "eth"},
    {0x00F1, "ntilde"}, {0x00F2, "ograve"}, {0x00F3, "oacute"}, {0x00F4, "ocirc"}, {0x00F5, "otilde"},
    {0x00F6, "ouml"}, {0x00F7, "divide"}, {0x00F8, "oslash"}, {0x00F9, "ugrave"}, {0x00FA, "uacute"},
    {0x00FB, "ucirc"}, {0x00FC, "uuml"}, {0x00FD, "yacute"}, {0x00FE, "thorn"}, {0x00FF, "yuml"},
    {0x0391, "Alpha"}, {0x0392, "Beta"}, {0x0393, "Gamma"}, {0x0394, "Delta"}, {0x0395, "Epsilon"},
    {0x0396, "Zeta"}, {0x0397, "Eta"}, {0x0398, "Theta"}, {0x0399, "Iota"}, {0x039A, "Kappa"},
    {0x039B, "Lambda"}, {0x039C, "Mu"}, {0x039D, "Nu"}, {0x039E, "Xi"}, {0x039F, "Omicron"}, {0x03A0, "Pi"},
    {0x03A1, "Rho"}, {0x03A3, "Sigma"}, {0x03A4, "Tau"}, {0x03A5, "Upsilon"}, {0x03A6, "Phi"},
    {0x03A7, "Chi"}, {0x03A8, "Psi"}, {0x03A9, "Omega"}, {0x03B1, "alpha"}, {0x03B2, "beta"},
    {0x03B3, "gamma"}, {0x03B4, "delta"}, {0x03B5, "epsilon"}, {0x03B6, "zeta"}, {0x03B7, "eta"},
    {0x03B8, "theta"}, {0x03B9, "iota"}, {0x03BA, "kappa"}, {0x03BB, "lambda"}, {0x03BC, "mu"},
    {0x03BD, "nu"}, {0x03BE, "xi"}, {0x03BF, "omicron"}, {0x03C0, "pi"}, {0x03C1, "rho"}, {0x03C2, "sigmaf"},
    {0x03C3, "sigma"}, {0x03C4, "tau"}, {0x03C5, "upsilon"}, {0x03C6, "phi"}, {0x03C7, "chi"},
    {0x03C8, "psi"}, {0x03C9, "omega"}, {0x03D1, "thetasym"}, {0x03D2, "upsih"}, {0x03D6, "piv"},
    {0x2022, "bull"}, {0x2026, "hellip"}, {0x2032, "prime"}, {0x2033, "Prime"}, {0x203E, "oline"},
    {0x2044, "frasl"}, {0x2111, "image"}, {0x2118, "weierp"}, {0x211C, "real"}, {0x2122, "trade"},
    {0x2135, "alefsym"}, {0x2190, "larr"}, {0x2191, "uarr"}, {0x2192, "rarr"}, {0x2193, "darr"},
    {0x2194, "harr"}, {0x21B5, "crarr"}, {0x21D0, "lArr"}, {0x21D1, "uArr"}, {0x21D2, "rArr"},
    {0x21D3, "dArr"}, {0x21D4, "hArr"}, {0x2200, "forall"}, {0x2202, "part"}, {0x2203, "exist"},
    {0x2205, "empty"}, {0x2207, "nabla"}, {0x2208, "isin"}, {0x2209, "notin"}, {0x220B, "ni"},
    {0x220F, "prod"}, {0x2211, "sum"}, {0x2212, "minus"}, {0x2217, "lowast"}, {0x221A, "radic"},
    {0x221D, "prop"}, {0x221E, "infin"}, {0x2220, "ang"}, {0x2227, "and"}, {0x2228, "or"}, {0x2229, "cap"},
    {0x222A, "cup"}, {0x222B, "int"}, {0x2234, "there4"}, {0x223C, "sim"}, {0x2245, "cong"},
    {0x2248, "asymp"}, {0x2260, "ne"}, {0x2261, "equiv"}, {0x2264, "le"}, {0x2265, "ge"}, {0x2282, "sub"},
    {0x2283, "sup"}, {0x2284, "nsub"}, {0x2286, "sube"}, {0x2287, "supe"}, {0x2295, "oplus"},
    {0x2297, "otimes"}, {0x22A5, "perp"}, {0x22C5, "sdot"}, {0x2308, "lceil"}, {0x2309, "rceil"},
    {0x230A, "lfloor"}, {0x230B, "rfloor"}, {0x25CA, "loz"}, {0x2660, "spades"}, {0x2663, "clubs"},
    {0x2665, "hearts"}, {0x2666, "diams"},
};
// An entry added or dropped by accident stops the build; with the 33 names below, the total is
// 252.
static_assert(std::size(kTable) == 219);

// The HTML 4.01 names the table leaves out. Unescaping knows them too, so a
// text that holds them keeps its characters instead of losing them.
constexpr Entry kUnescapeOnly[] = {
    {0x00D0, "ETH"}, {0x00DE, "THORN"}, {0x0152, "OElig"}, {0x0153, "oelig"}, {0x0160, "Scaron"},
    {0x0161, "scaron"}, {0x0178, "Yuml"}, {0x0192, "fnof"}, {0x02C6, "circ"}, {0x02DC, "tilde"},
    {0x2002, "ensp"}, {0x2003, "emsp"}, {0x2009, "thinsp"}, {0x200C, "zwnj"}, {0x200D, "zwj"},
    {0x200E, "lrm"}, {0x200F, "rlm"}, {0x2013, "ndash"}, {0x2014, "mdash"}, {0x2018, "lsquo"},
    {0x2019, "rsquo"}, {0x201A, "sbquo"}, {0x201C, "ldquo"}, {0x201D, "rdquo"}, {0x201E, "bdquo"},
    {0x2020, "dagger"}, {0x2021, "Dagger"}, {0x2030, "permil"}, {0x2039, "lsaquo"}, {0x203A, "rsaquo"},
    {0x20AC, "euro"}, {0x2329, "lang"}, {0x232A, "rang"},
};
static_assert(std::size(kUnescapeOnly) == 33);

// Bounds the backward search in pushNamed(). A longer name added to either array would not be
// recognised unless this grows with it.
constexpr qsizetype kLongestName = 8;  // "thetasym"

// Kept outside Tables so that it can be read without building them.
std::atomic<bool> g_populated{false};

// The lookups derived from the two arrays. latinName points into nameByCharacter, so that hash
// must not change once the constructor is done, and a copied Tables would still point into the
// original's.
struct Tables {
    QList<HTMLEntity> entities;
    QHash<QString, char16_t> tableByName;      ///< the table's names
    QHash<QString, char16_t> unescapeByName;   ///< the table's names and the 33 others
    QHash<char16_t, QString> nameByCharacter;  ///< the table's characters, the space excluded
    // Names of the characters below 256, indexed by code; null where there is none.
    std::array<const QString*, 256> latinName{};

    Tables()
    {
        entities.reserve(std::size(kTable));
        for (const Entry& e : kTable) {
            const QString name = QString::fromLatin1(e.name);
            entities.append(HTMLEntity(QString(QChar(e.codePoint)), name));
            tableByName.insert(name, e.codePoint);
            unescapeByName.insert(name, e.codePoint);
            // Without this exception, escaping would turn each ordinary space into "&nbsp;".
            if (e.codePoint != u' ')
                nameByCharacter.insert(e.codePoint, name);
        }
        for (const Entry& e : kUnescapeOnly)
            unescapeByName.insert(QString::fromLatin1(e.name), e.codePoint);
        // Done after the last insertion, because a growing hash can move its values and leave
        // these pointers dangling.
        for (auto it = nameByCharacter.cbegin(); it != nameByCharacter.cend(); ++it) {
            if (it.key() < 256)
                latinName[it.key()] = &it.value();
        }
        // Set last, so that the flag is not seen before the lookups are filled.
        g_populated = true;
    }
};

const Tables& tables()
{
    // A function-local static is built once, by the first caller, while other threads that arrive
    // meanwhile wait for it.
    static const Tables t;
    return t;
}

bool isWordChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Appends one character to the named pass's output. A ";" that closes
// "&" name with a known name replaces the reference; the output never holds a
// known reference, so every later match must end at a later ";" and the result
// equals restarting the search from the beginning after each replacement.
void pushNamed(QString& out, char16_t c, const QHash<QString, char16_t>& names)
{
    if (c == u';') {
        const qsizetype end = out.size();
        qsizetype start = end;
        const QChar* d = out.constData();
        // The walk may take nine characters, one more than the longest name; the length test below
        // then rejects the word.
        while (start > 0 && end - start <= kLongestName && isWordChar(d[start - 1].unicode()))
            --start;
        if (start < end && end - start <= kLongestName && start > 0 && d[start - 1] == u'&') {
            // The lookup heeds case, as "Prime" and "prime" are different characters.
            const auto it = names.constFind(QString(d + start, end - start));
            if (it != names.constEnd()) {
                // The "&" goes together with the name. In "&amp;lt;" the first ";" leaves a bare
                // "&", which the second ";" finds in front of "lt", so the result is "<". No name
                // stands for ";" itself, so one look is enough here, unlike in pushNumeric().
                out.truncate(start - 1);
                out.append(QChar(*it));
                return;
            }
        }
    }
    out.append(QChar(c));
}

// The same for "&#" three or four digits ";". A replacement may itself be
// ";" and close another reference, so it is pushed again.
void pushNumeric(QString& out, char16_t c)
{
    for (;;) {
        if (c != u';')
            break;
        const qsizetype end = out.size();
        const QChar* d = out.constData();
        qsizetype start = end;
        while (start > 0 && end - start <= 4 && isDigit(d[start - 1].unicode()))
            --start;
        const qsizetype digits = end - start;
        // Two digits are not enough: "&#65;" stays as it is, while "&#065;" becomes "A".
        if (digits < 3 || digits > 4 || start < 2 || d[start - 1] != u'#' || d[start - 2] != u'&')
            break;
        int value = 0;
        for (qsizetype i = start; i < end; ++i)
            value = value * 10 + (d[i].unicode() - u'0');
        out.truncate(start - 2);
        // At most 9999, so it fits 16 bits. In "&#065&#059;" the second reference yields ";",
        // which on the next turn closes the first and leaves "A".
        c = char16_t(value);
    }
    out.append(QChar(c));
}

} // namespace

// Only reports the state; asking does not build the tables.
bool HTMLEntities::ArrayPopulated()
{
    return g_populated;
}

// Forces the tables to be built, after which ArrayPopulated() returns true.
void HTMLEntities::TestHTMLDictionary()
{
    (void)tables();
}

const QList<HTMLEntity>& HTMLEntities::Entities()
{
    return tables().entities;
}

// Heeds case and knows the main table only: "euro" comes back unchanged although UnescapeHTML()
// resolves it. "nbsp" gives a plain space.
QString HTMLEntities::GetCharacterForSymbol(const QString& name)
{
    const auto& byName = tables().tableByName;
    const auto it = byName.constFind(name);
    return it == byName.constEnd() ? name : QString(QChar(*it));
}

// A character outside the basic plane takes two units and is therefore returned unchanged, as are
// an empty text and the space.
QString HTMLEntities::GetSymbolForCharacter(const QString& character)
{
    if (character.size() != 1)
        return character;
    const auto& byChar = tables().nameByCharacter;
    const auto it = byChar.constFind(character.front().unicode());
    return it == byChar.constEnd() ? character : *it;
}

// The length picks the direction, which works because every name in the table has at least two
// characters: "<" gives "lt", and "lt" gives "<".
QString HTMLEntities::ReverseHTMLCharacter(const QString& text)
{
    TestHTMLDictionary();
    return text.size() == 1 ? GetSymbolForCharacter(text) : GetCharacterForSymbol(text);
}

// The order of the passes shows in mixed references. "&amp;#060;" ends as "<", because the first
// pass uncovers a numeric reference for the second, but "&#038;lt;" ends as "&lt;", because names
// are not looked at again.
QString HTMLEntities::UnescapeHTML(const QString& text)
{
    if (!text.contains(u'&'))
        return text;
    const auto& names = tables().unescapeByName;
    QString named;
    named.reserve(text.size());
    for (const QChar c : text)
        pushNamed(named, c.unicode(), names);
    if (!named.contains(u"&#"))
        return named;
    QString out;
    out.reserve(named.size());
    for (const QChar c : std::as_const(named))
        pushNumeric(out, c.unicode());
    return out;
}

// Replaces each character that has a name in the main table. Existing references are not
// recognised, so "&lt;" becomes "&amp;lt;". For "a<b" the run "a" is copied, "&lt;" follows, and
// the rest from index 2 is added after the loop.
QString HTMLEntities::EscapeHTML(const QString& text)
{
    const Tables& t = tables();
    QString out;
    out.reserve(text.size() + text.size() / 8);
    const QChar* p = text.constData();
    const qsizetype n = text.size();
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        const QString* name = nullptr;
        // Latin-1 characters need only an array access. The table has nothing from 0x0100 to
        // 0x0390, so those characters skip the hash as well; a new entry in that gap would need a
        // lower bound in the branch below.
        if (c < 256) {
            name = t.latinName[c];
        } else if (c >= 0x0391) {
            const auto it = t.nameByCharacter.constFind(c);
            if (it != t.nameByCharacter.constEnd())
                name = &it.value();
        }
        if (!name)
            continue;
        out.append(QStringView(p + runStart, i - runStart));
        out.append(u'&');
        out.append(*name);
        out.append(u';');
        runStart = i + 1;
    }
    // A replacement sets runStart to at least 1, so 0 means that nothing was replaced.
    if (runStart == 0)
        return text;
    out.append(QStringView(p + runStart, n - runStart));
    return out;
}

} // namespace wg
