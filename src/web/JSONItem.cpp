/*
 * Reads JSON text into JSONItem trees, gives access to their members and elements, and writes them
 * back as compact text. The parser is a strict recursive descent over UTF-16 with one shared
 * position; an error throws JSONException with that position, so no half-built item reaches the
 * caller. A nested object or array is a JSONItem held in a QVariant, which Child and writeValue
 * recognize by its metatype. An object keeps its members in a list for order and a
 * name-to-position index for lookup, and the two must change together.
 */
#include "web/JSONItem.h"

#include <QLocale>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include <locale.h>

namespace wg {

namespace {

// The text has been checked against the number grammar already.
double toDoubleC(const char* begin, const char* end)
{
    double value = 0;
    // from_chars ignores the process locale, so a decimal comma set elsewhere cannot change how
    // "1.5" is read.
    const auto result = std::from_chars(begin, end, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone on overflow and underflow; strtod
        // in the C locale gives the infinity or zero the text stands for.
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        // strtod_l needs a terminating zero, which a begin/end range does not promise.
        const std::string copy(begin, end);
        return strtod_l(copy.c_str(), nullptr, cLocale);
    }
    return value;
}

} // namespace

// --- Strict parser -----------------------------------------------------------

class JSONItemParser {
public:
    // Keeps a pointer into the caller's text, not a copy, so that text must stay alive and
    // unchanged until parsing ends.
    explicit JSONItemParser(QStringView text)
        : m_p(text.utf16())
        , m_size(text.size())
    {
        // RFC 8259 lets a reader ignore a byte-order mark before the text.
        if (m_size > 0 && m_p[0] == char16_t(0xFEFF))
            m_pos = 1;
    }

    // A bare value such as 12 or "x" is refused at the top level, and only white space may follow
    // the closing bracket: "{} {}" fails at offset 3.
    JSONItem parseDocument()
    {
        skipWhiteSpace();
        JSONItem item;
        if (peek() == u'{')
            parseObjectInto(item);
        else if (peek() == u'[')
            parseArrayInto(item);
        else
            fail("JSON text must begin with an object or an array");
        skipWhiteSpace();
        if (m_pos != m_size)
            fail("unexpected text after the JSON document");
        return item;
    }

private:
    // The offset is m_pos in UTF-16 units, so a skipped byte-order mark counts as one. Since this
    // never returns, callers need no return value after it.
    [[noreturn]] void fail(const char* what) const
    {
        throw JSONException(QStringLiteral("%1 at offset %2").arg(QLatin1StringView(what)).arg(m_pos));
    }

    // Gives 0 at the end of the text, which spares callers a bounds check. A real U+0000 in the
    // text looks the same, so where the difference matters atEnd() decides.
    char16_t peek() const { return m_pos < m_size ? m_p[m_pos] : char16_t(0); }
    bool atEnd() const { return m_pos >= m_size; }

    void skipWhiteSpace()
    {
        while (m_pos < m_size) {
            const char16_t c = m_p[m_pos];
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
                return;
            ++m_pos;
        }
    }

    void expect(char16_t c, const char* what)
    {
        if (atEnd() || m_p[m_pos] != c)
            fail(what);
        ++m_pos;
    }

    // Counts open objects and arrays by scope, so the depth drops on each way out of a parse
    // method. The limit bounds the recursion, and with it the stack that deeply nested text can
    // use; a depth of exactly kMaxDepth still passes.
    struct DepthGuard {
        DepthGuard(JSONItemParser& parser)
            : m_parser(parser)
        {
            if (++m_parser.m_depth > JSONItem::kMaxDepth)
                m_parser.fail("JSON nested too deeply");
        }
        ~DepthGuard() { --m_parser.m_depth; }
        JSONItemParser& m_parser;
    };

    // Expects m_pos on the "{" and leaves it just past the matching "}".
    void parseObjectInto(JSONItem& item)
    {
        const DepthGuard guard(*this);
        ++m_pos;  // "{"
        skipWhiteSpace();
        if (peek() == u'}') {
            ++m_pos;
            return;
        }
        for (;;) {
            skipWhiteSpace();
            // Also reached after a comma, so a trailing one fails: in {"a":1,} the "}" stands
            // where a name must begin.
            if (peek() != u'"')
                fail("expected a member name");
            QString name = parseString();
            skipWhiteSpace();
            expect(u':', "expected ':' after a member name");
            skipWhiteSpace();
            QVariant value = parseValue();
            // A repeated name keeps its first place and takes the last value: {"a":1,"b":2,"a":3}
            // gives a=3, b=2. The match is exact, so "a" and "A" stay two members.
            const auto it = item.m_index.constFind(name);
            if (it != item.m_index.constEnd()) {
                item.m_members[*it].second = std::move(value);
            } else {
                // The index entry comes first: it needs the name before the next line moves it
                // away, and the list size before the append is the position the new member will
                // get.
                item.m_index.insert(name, item.m_members.size());
                item.m_members.append({std::move(name), std::move(value)});
            }
            skipWhiteSpace();
            if (atEnd())
                fail("unterminated object");
            const char16_t sep = m_p[m_pos++];
            if (sep == u'}')
                return;
            if (sep != u',')
                fail("expected ',' or '}' in an object");
        }
    }

    // Works as parseObjectInto does, from the "[" to just past the "]".
    void parseArrayInto(JSONItem& item)
    {
        const DepthGuard guard(*this);
        ++m_pos;  // "["
        // Set before the empty case returns, since it alone tells [] from {}.
        item.m_isArray = true;
        skipWhiteSpace();
        if (peek() == u']') {
            ++m_pos;
            return;
        }
        for (;;) {
            skipWhiteSpace();
            // A trailing comma fails here, because parseValue finds "]" where a value must begin.
            item.m_elements.append(parseValue());
            skipWhiteSpace();
            if (atEnd())
                fail("unterminated array");
            const char16_t sep = m_p[m_pos++];
            if (sep == u']')
                return;
            if (sep != u',')
                fail("expected ',' or ']' in an array");
        }
    }

    void expectWord(QStringView word)
    {
        // The length is compared first so that the view never reaches past the end. Letters after
        // the word are left to the caller: "truex" passes here and fails at the x, which is no
        // separator.
        if (m_size - m_pos < word.size() || QStringView(m_p + m_pos, word.size()) != word)
            fail("invalid literal");
        m_pos += word.size();
    }

    // Callers have skipped white space already. The result's type tells the JSON kind: bool,
    // qint32, qint64, double, QString, a JSONItem, or an invalid QVariant for null.
    QVariant parseValue()
    {
        switch (peek()) {
        case u'{': {
            JSONItem child;
            parseObjectInto(child);
            return QVariant::fromValue(std::move(child));
        }
        case u'[': {
            JSONItem child;
            parseArrayInto(child);
            return QVariant::fromValue(std::move(child));
        }
        case u'"':
            return parseString();
        case u't':
            expectWord(u"true");
            return true;
        case u'f':
            expectWord(u"false");
            return false;
        case u'n':
            expectWord(u"null");
            return QVariant();
        default:
            if (peek() == u'-' || (peek() >= u'0' && peek() <= u'9'))
                return parseNumber();
            fail(atEnd() ? "unexpected end of JSON text" : "unexpected character");
        }
    }

    int hex4()
    {
        if (m_size - m_pos < 4)
            fail("truncated \\u escape");
        int value = 0;
        for (int i = 0; i < 4; ++i) {
            const char16_t c = m_p[m_pos++];
            int d;
            if (c >= u'0' && c <= u'9')
                d = c - u'0';
            else if (c >= u'a' && c <= u'f')
                d = c - u'a' + 10;
            else if (c >= u'A' && c <= u'F')
                d = c - u'A' + 10;
            else
                fail("invalid \\u escape");
            value = value * 16 + d;
        }
        return value;
    }

    // Plain text is copied in runs, not by character: runStart marks the first unit not yet
    // copied, and the run is flushed at the closing quote, at an escape and at a lone surrogate.
    QString parseString()
    {
        ++m_pos;  // opening quote
        QString out;
        qsizetype runStart = m_pos;
        for (;;) {
            if (atEnd())
                fail("unterminated string");
            const char16_t c = m_p[m_pos];
            if (c == u'"') {
                out.append(QStringView(m_p + runStart, m_pos - runStart));
                ++m_pos;
                return out;
            }
            if (c < 0x20)
                fail("control character in a string");
            if (c >= 0xD800 && c <= 0xDFFF) {
                // Text given as UTF-16 may hold a lone surrogate; only pairs pass.
                const bool pair = c <= 0xDBFF && m_pos + 1 < m_size && m_p[m_pos + 1] >= 0xDC00 && m_p[m_pos + 1] <= 0xDFFF;
                if (!pair) {
                    out.append(QStringView(m_p + runStart, m_pos - runStart));
                    out.append(QChar(QChar::ReplacementCharacter));
                    // Moves both the position and the run start past the lone surrogate, so it is
                    // not copied after its replacement.
                    runStart = ++m_pos;
                    continue;
                }
                // Both halves of a valid pair stay in the current run.
                m_pos += 2;
                continue;
            }
            if (c != u'\\') {
                ++m_pos;
                continue;
            }
            out.append(QStringView(m_p + runStart, m_pos - runStart));
            ++m_pos;
            if (atEnd())
                fail("unterminated string");
            const char16_t e = m_p[m_pos++];
            switch (e) {
            case u'"': out.append(u'"'); break;
            case u'\\': out.append(u'\\'); break;
            case u'/': out.append(u'/'); break;
            case u'b': out.append(QChar(8)); break;
            case u'f': out.append(QChar(12)); break;
            case u'n': out.append(QChar(10)); break;
            case u'r': out.append(QChar(13)); break;
            case u't': out.append(QChar(9)); break;
            case u'u': {
                const int cp = hex4();
                if (cp >= 0xD800 && cp <= 0xDBFF && m_size - m_pos >= 6 && m_p[m_pos] == u'\\' && m_p[m_pos + 1] == u'u') {
                    const qsizetype save = m_pos;
                    m_pos += 2;
                    const int low = hex4();
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        out.append(QChar(char16_t(cp)));
                        out.append(QChar(char16_t(low)));
                        // Leaves the switch, so the append below that handles single units is not
                        // reached.
                        break;
                    }
                    m_pos = save;
                }
                out.append(cp >= 0xD800 && cp <= 0xDFFF ? QChar(QChar::ReplacementCharacter) : QChar(char16_t(cp)));
                break;
            }
            default:
                fail("invalid escape in a string");
            }
            // The next run starts after the escape, whose decoded form is already in out.
            runStart = m_pos;
        }
    }

    bool digitAt() const { return m_pos < m_size && m_p[m_pos] >= u'0' && m_p[m_pos] <= u'9'; }

    // Walks the JSON number grammar first and converts only text that passed it, so forms the
    // converters might take but JSON does not, such as "+1" or ".5", never get that far.
    QVariant parseNumber()
    {
        const qsizetype start = m_pos;
        bool integral = true;
        if (peek() == u'-')
            ++m_pos;
        // A leading zero stands alone: for "01" the number ends after the 0, and the caller then
        // fails on the 1.
        if (peek() == u'0') {
            ++m_pos;
        } else if (digitAt()) {
            while (digitAt())
                ++m_pos;
        } else {
            fail("invalid number");
        }
        if (peek() == u'.') {
            ++m_pos;
            integral = false;
            if (!digitAt())
                fail("invalid number");
            while (digitAt())
                ++m_pos;
        }
        if (peek() == u'e' || peek() == u'E') {
            ++m_pos;
            integral = false;
            if (peek() == u'+' || peek() == u'-')
                ++m_pos;
            if (!digitAt())
                fail("invalid number");
            while (digitAt())
                ++m_pos;
        }
        QByteArray ascii;
        ascii.reserve(m_pos - start);
        // The units passed the grammar, so they are ASCII and the narrowing loses nothing.
        for (qsizetype i = start; i < m_pos; ++i)
            ascii.append(char(m_p[i]));
        // The smallest fitting type is chosen: 2147483647 is a qint32, 2147483648 a qint64, and
        // 9223372036854775808 overflows toLongLong and becomes a double. A fraction or exponent
        // makes a double even for a whole value, as in 1.0 or 1e2.
        if (integral) {
            bool ok = false;
            const qlonglong value = ascii.toLongLong(&ok);
            if (ok) {
                if (value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max())
                    return qint32(value);
                return qint64(value);
            }
        }
        return toDoubleC(ascii.constData(), ascii.constData() + ascii.size());
    }

    const char16_t* m_p;
    qsizetype m_size;
    qsizetype m_pos = 0;
    int m_depth = 0;
};

JSONItem::JSONItem(QStringView text)
{
    *this = JSONItemParser(text).parseDocument();
}

// --- Members and elements ----------------------------------------------------

qsizetype JSONItem::indexOf(const QString& name) const
{
    // An exact match wins over one that differs in case. With members "Id" and "id", "id" finds
    // the second by index, while "ID" falls to the scan and finds the first. A name that is absent
    // costs a full scan.
    const auto it = m_index.constFind(name);
    if (it != m_index.constEnd())
        return *it;
    for (qsizetype i = 0; i < m_members.size(); ++i) {
        if (m_members.at(i).first.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Tells a member that holds null from one that is absent; Value gives an invalid QVariant for
// both.
bool JSONItem::HasName(const QString& name) const
{
    return !m_isArray && indexOf(name) >= 0;
}

QVariant JSONItem::Value(const QString& name) const
{
    if (m_isArray)
        return QVariant();
    const qsizetype i = indexOf(name);
    return i < 0 ? QVariant() : m_members.at(i).second;
}

// Matches by exact case, unlike Value: setting "id" where only "Id" exists appends a second
// member, which Value("id") then finds.
void JSONItem::setValue(const QString& name, const QVariant& value)
{
    if (m_isArray)
        throw JSONException(QStringLiteral("a JSON array has no named members"));
    const auto it = m_index.constFind(name);
    if (it != m_index.constEnd()) {
        m_members[*it].second = value;
        return;
    }
    // Reads the size before the append, when it equals the new member's position.
    m_index.insert(name, m_members.size());
    m_members.append({name, value});
}

QString JSONItem::Name(qsizetype index) const
{
    if (m_isArray || index < 0 || index >= m_members.size())
        throw OutOfBoundsException(QStringLiteral("JSON member %1 does not exist").arg(index));
    return m_members.at(index).first;
}

JSONItem JSONItem::Child(const QString& name) const
{
    const QVariant value = Value(name);
    // An absent name ends here too, since the invalid QVariant from Value has another metatype.
    // Objects and arrays both pass.
    if (value.metaType() != QMetaType::fromType<JSONItem>())
        throw JSONException(QStringLiteral("JSON member \"%1\" is not an object or array").arg(name));
    return value.value<JSONItem>();
}

// Finds the name as Value does, so it may remove a member whose name differs in case. Gives false
// on an array or an absent name.
bool JSONItem::Remove(const QString& name)
{
    if (m_isArray)
        return false;
    const qsizetype i = indexOf(name);
    if (i < 0)
        return false;
    m_members.removeAt(i);
    // Members behind the removed one move down by one, so the stored positions are rebuilt: taking
    // "a" from a, b, c moves b from 1 to 0 and c from 2 to 1.
    m_index.clear();
    for (qsizetype j = 0; j < m_members.size(); ++j)
        m_index.insert(m_members.at(j).first, j);
    return true;
}

// Turns an item without members into an array for good, after which setValue throws. Together the
// two checks keep an item from holding both members and elements.
void JSONItem::Append(const QVariant& value)
{
    if (!m_members.isEmpty())
        throw JSONException(QStringLiteral("cannot append to a JSON object"));
    m_isArray = true;
    m_elements.append(value);
}

QVariant JSONItem::ValueAt(qsizetype index) const
{
    if (!m_isArray || index < 0 || index >= m_elements.size())
        throw OutOfBoundsException(QStringLiteral("JSON element %1 does not exist").arg(index));
    return m_elements.at(index);
}

// Stricter than Child by name: an element that is itself an array throws, and is reached through
// ValueAt instead.
JSONItem JSONItem::Child(qsizetype index) const
{
    const QVariant value = ValueAt(index);
    if (value.metaType() != QMetaType::fromType<JSONItem>() || value.value<JSONItem>().IsArray())
        throw JSONException(QStringLiteral("JSON element %1 is not an object").arg(index));
    return value.value<JSONItem>();
}

// --- Writer ------------------------------------------------------------------

namespace {

// Copies unescaped text in runs, as parseString does; characters outside ASCII go out as they are.
void writeString(QString& out, const QString& text)
{
    static const char hex[] = "0123456789abcdef";
    out.append(u'"');
    const QChar* p = text.constData();
    const qsizetype n = text.size();
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        // JSON does not require "/" to be escaped, but "<\/" keeps a "</script>" in the data from
        // ending a script block in a page. parseString turns it back into "/".
        if (c >= 0x20 && c != u'"' && c != u'\\' && c != u'/')
            continue;
        out.append(QStringView(p + runStart, i - runStart));
        runStart = i + 1;
        switch (c) {
        case u'"': out.append(u"\\\""); break;
        case u'\\': out.append(u"\\\\"); break;
        case u'/': out.append(u"\\/"); break;
        case 8: out.append(u"\\b"); break;
        case 12: out.append(u"\\f"); break;
        case 10: out.append(u"\\n"); break;
        case 13: out.append(u"\\r"); break;
        case 9: out.append(u"\\t"); break;
        default:
            // Raw control characters are not JSON: strict readers refuse them.
            out.append(u"\\u00");
            out.append(QChar(hex[c >> 4]));
            out.append(QChar(hex[c & 15]));
        }
    }
    out.append(QStringView(p + runStart, n - runStart));
    out.append(u'"');
}

} // namespace

// Recurses with writeValue into one shared output string. Members and elements go out in list
// order with no white space between them.
void JSONItem::writeTo(QString& out) const
{
    if (m_isArray) {
        out.append(u'[');
        for (qsizetype i = 0; i < m_elements.size(); ++i) {
            if (i)
                out.append(u',');
            writeValue(out, m_elements.at(i));
        }
        out.append(u']');
        return;
    }
    out.append(u'{');
    for (qsizetype i = 0; i < m_members.size(); ++i) {
        if (i)
            out.append(u',');
        writeString(out, m_members.at(i).first);
        out.append(u':');
        writeValue(out, m_members.at(i).second);
    }
    out.append(u'}');
}

void JSONItem::writeValue(QString& out, const QVariant& value)
{
    // isNull is also true for a valid QVariant of a type with a null value. Of these only QString
    // is settled here; the others go on to the switch, where a null int is written as 0.
    if (!value.isValid() || value.isNull()) {
        if (value.metaType() == QMetaType::fromType<QString>()) {
            out.append(u"\"\"");  // a null QString is still a text
            return;
        }
        if (!value.isValid()) {
            out.append(u"null");
            return;
        }
    }
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        out.append(value.toBool() ? u"true" : u"false");
        return;
    // These types all fit a signed 64-bit number. The character types are here too, so they are
    // written as numbers and not as text.
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        out.append(QString::number(value.toLongLong()));
        return;
    // Kept apart because values above 9223372036854775807 do not fit toLongLong.
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        out.append(QString::number(value.toULongLong()));
        return;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (!std::isfinite(d)) {
            out.append(u"null");  // JSON has no infinity or NaN
            return;
        }
        // Uses the fewest digits that read back as the same double, with "." in any locale. A
        // whole value loses its type on the way: 3.0 is written as 3 and parsed again as a qint32.
        out.append(QString::number(d, 'g', QLocale::FloatingPointShortest));
        return;
    }
    default:
        break;
    }
    // Tested outside the switch because the type id of JSONItem is assigned at run time and cannot
    // be a case label.
    if (value.metaType() == QMetaType::fromType<JSONItem>()) {
        value.value<JSONItem>().writeTo(out);
        return;
    }
    // Types not handled above go out as a JSON string of their text form, so reading them back
    // gives a QString.
    writeString(out, value.toString());
}

QString JSONItem::ToString() const
{
    QString out;
    writeTo(out);
    return out;
}

} // namespace wg
