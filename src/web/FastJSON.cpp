/*
 * Reads JSON bytes by recursive descent, from left to right, into nested Dictionary values. Each
 * parse() call builds one Parser, whose parseTop() enters parseObject(); that and parseArray()
 * hand their contents to parseValue(), which picks a reader by the first byte. The readers share
 * one position and one scratch buffer, so a token has to be turned into its own value before the
 * next begins. Errors leave through fail() as an exception, which abandons the whole tree. When a
 * member is being watched, the shape of its value is recorded along the way.
 */
#include "web/FastJSON.h"

#include "platform/RuntimeException.h"
#include "web/FastBuffer.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <limits>

#include <locale.h>

namespace wg {

namespace {

[[noreturn]] void fail()
{
    throw UnsupportedFormatException();
}

// Index keys of arrays, made once: listings hold thousands of elements.
const QString& indexKey(qsizetype i, QList<QString>& cache)
{
    // Filled in order, so position i holds the text of i. The returned reference lasts only until
    // a later call appends to the list.
    while (cache.size() <= i)
        cache.append(QString::number(cache.size()));
    return cache.at(i);
}

double toDoubleC(const char* begin, const char* end)
{
    double value = 0;
    // from_chars ignores the locale, so a decimal comma set for the program cannot change how
    // "1.5" reads.
    const auto result = std::from_chars(begin, end, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone on overflow and underflow; strtod
        // in the C locale gives the infinity or zero that the text stands for.
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        // strtod needs a terminating NUL, which the range in the scratch buffer does not have.
        // 1e400 then gives infinity and 1e-400 gives zero.
        const std::string copy(begin, end);
        return strtod_l(copy.c_str(), nullptr, cLocale);
    }
    return value;
}

// One parse over borrowed memory: the text, the member name and the shape are kept as pointers, so
// they must outlive the parser. `member` and `shape` are given together or not at all, because the
// shape is written whenever the name matches.
class Parser {
public:
    explicit Parser(const QByteArray& text, const QString* member = nullptr, FastJSON::MemberShape* shape = nullptr)
        : m_text(reinterpret_cast<const uchar*>(text.constData()))
        , m_size(text.size())
        , m_member(member)
        , m_shape(shape)
    {
        // RFC 8259 lets a reader ignore a byte-order mark before the text.
        if (text.startsWith("\xEF\xBB\xBF"))
            m_pointer = 3;
    }

    Dictionary parseTop()
    {
        skipWhiteSpace();
        return parseObject();
    }

private:
    Dictionary parseObject()
    {
        Dictionary d;
        const uchar c = getChar();
        skipWhiteSpace();
        // Only the top level can get here with another byte, since parseValue() has already seen
        // the '{' of a nested object.
        if (c != '{')
            return d;
        const DepthGuard guard(m_depth);
        skipWhiteSpace();
        // The empty object is settled before the loop, so a comma must be followed by another
        // name: {"a":1,} fails in parseString().
        if (m_pointer < m_size && m_text[m_pointer] == '}') {
            ++m_pointer;
            return d;
        }
        for (;;) {
            skipWhiteSpace();
            QString name = parseString();
            skipWhiteSpace();
            if (getChar() != ':')
                fail();
            skipWhiteSpace();
            noteElement();
            // Depth 1 is the top-level object, so a nested member of the same name is not watched.
            const bool watched = m_member && m_depth == 1 && name.compare(*m_member, Qt::CaseInsensitive) == 0;
            // A repeated member starts its counts afresh, so that the shape describes the last
            // one.
            if (watched) {
                *m_shape = {};
                m_shape->kind = nextKind();
                // Until the value has been read, noteElement() counts what lies directly inside
                // it, at depth 2. The value [{}, null, 3] ends with nonObjects 2 and nulls 1.
                m_inMember = true;
            }
            d.insert(name, parseValue());
            if (watched)
                m_inMember = false;
            skipWhiteSpace();
            const uchar sep = getChar();
            if (sep == '}')
                return d;
            if (sep != ',')
                fail();
        }
    }

    // Counts open objects and arrays, so hostile nesting fails instead of
    // exhausting the stack.
    struct DepthGuard {
        explicit DepthGuard(int& depth)
            : m_depth(depth)
        {
            // The top-level object counts as 1, so 512 open levels pass and the 513th fails. A
            // throw here skips the destructor and leaves the count raised, which does not matter
            // because the parser is given up with it.
            if (++m_depth > FastJSON::kMaxDepth)
                fail();
        }
        ~DepthGuard() { --m_depth; }
        int& m_depth;
    };

    // Takes the next byte, or gives 0 at the end without moving. As 0 equals no separator and no
    // letter of a literal, truncated text fails in the ordinary comparisons.
    uchar getChar()
    {
        if (m_pointer < m_size) {
            m_tookByte = true;
            return m_text[m_pointer++];
        }
        m_tookByte = false;
        return 0;
    }

    // Undoes only a read that took a byte: at the end nothing is given back.
    void giveBack()
    {
        if (m_tookByte)
            --m_pointer;
        // Cleared so that a second call cannot step back over another byte.
        m_tookByte = false;
    }

    void skipWhiteSpace()
    {
        while (m_pointer < m_size) {
            const uchar c = m_text[m_pointer];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                return;
            ++m_pointer;
        }
    }

    Dictionary parseArray()
    {
        Dictionary d;
        if (getChar() != '[')
            fail();
        const DepthGuard guard(m_depth);
        skipWhiteSpace();
        if (m_pointer < m_size && m_text[m_pointer] == ']') {
            ++m_pointer;
            return d;
        }
        for (;;) {
            skipWhiteSpace();
            noteElement();
            // Read into a variable before the key is fetched: a nested array may append to the
            // shared key list, which could move the string that a key reference points to.
            QVariant value = parseValue();
            // The size before the insertion is the new element's index, so the first key is "0".
            d.insert(indexKey(d.size(), m_indexKeys), value);
            skipWhiteSpace();
            const uchar sep = getChar();
            if (sep == ']')
                return d;
            if (sep != ',')
                fail();
        }
    }

    // The kind of the value that starts at the next byte.
    [[nodiscard]] FastJSON::MemberShape::Kind nextKind() const
    {
        if (m_pointer >= m_size)
            return FastJSON::MemberShape::Kind::Other;
        switch (m_text[m_pointer]) {
        case '[':
            return FastJSON::MemberShape::Kind::Array;
        case '{':
            return FastJSON::MemberShape::Kind::Object;
        default:
            return FastJSON::MemberShape::Kind::Other;
        }
    }

    // Counts an element of the watched member that is not an object.
    void noteElement()
    {
        if (m_inMember && m_depth == 2 && nextKind() != FastJSON::MemberShape::Kind::Object) {
            ++m_shape->nonObjects;
            // One byte is enough to tell a null, as no other value starts with 'n' and a misspelt
            // literal fails the parse.
            if (m_pointer < m_size && m_text[m_pointer] == 'n')
                ++m_shape->nulls;
        }
    }

    // Whatever follows the literal is left to the caller: "truex" passes here and fails where a
    // separator is expected.
    void expectLiteralRest(const char* rest)
    {
        for (; *rest; ++rest) {
            if (getChar() != static_cast<uchar>(*rest))
                fail();
        }
    }

    QVariant parseValue()
    {
        const uchar c = getChar();
        switch (c) {
        case 't':
            expectLiteralRest("rue");
            return true;
        case 'f':
            expectLiteralRest("alse");
            return false;
        case 'n':
            expectLiteralRest("ull");
            return QVariant();
        default:
            break;
        }
        // The readers below take their own first byte, so the one looked at here goes back.
        giveBack();
        if (c == '-' || (c >= '0' && c <= '9'))
            return parseNumber();
        switch (c) {
        case '"':
            return parseString();
        case '{':
            return QVariant::fromValue(parseObject());
        case '[':
            return QVariant::fromValue(parseArray());
        case 0:
            // The end of the text (or a NUL byte): the enclosing object or
            // array fails on its missing separator.
            return QVariant();
        default:
            fail();
        }
    }

    static int hexDigit(uchar c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Reads four hex digits, so 00e9 gives 0xE9. The length is checked once up front, which lets
    // the loop read without a bounds test.
    char32_t readHex4()
    {
        if (m_size - m_pointer < 4)
            fail();
        char32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexDigit(m_text[m_pointer++]);
            if (digit < 0)
                fail();
            value = value * 16 + char32_t(digit);
        }
        return value;
    }

    // Encodes one code point as one to four UTF-8 bytes, the lead byte carrying the top bits and
    // each later byte six more: U+00E9 becomes C3 A9. Escapes thus join the raw bytes around them,
    // and parseString() decodes the whole content once.
    void appendUtf8(char32_t cp)
    {
        if (cp < 0x80) {
            m_buffer.AppendByte(quint8(cp));
        } else if (cp < 0x800) {
            m_buffer.AppendByte(quint8(0xC0 | (cp >> 6)));
            m_buffer.AppendByte(quint8(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            m_buffer.AppendByte(quint8(0xE0 | (cp >> 12)));
            m_buffer.AppendByte(quint8(0x80 | ((cp >> 6) & 0x3F)));
            m_buffer.AppendByte(quint8(0x80 | (cp & 0x3F)));
        } else {
            m_buffer.AppendByte(quint8(0xF0 | (cp >> 18)));
            m_buffer.AppendByte(quint8(0x80 | ((cp >> 12) & 0x3F)));
            m_buffer.AppendByte(quint8(0x80 | ((cp >> 6) & 0x3F)));
            m_buffer.AppendByte(quint8(0x80 | (cp & 0x3F)));
        }
    }

    void appendUnicodeEscape()
    {
        char32_t cp = readHex4();
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            // A high surrogate joins a "\u" low surrogate that follows at once.
            if (m_size - m_pointer >= 6 && m_text[m_pointer] == '\\' && m_text[m_pointer + 1] == 'u') {
                const qsizetype save = m_pointer;
                m_pointer += 2;
                const char32_t low = readHex4();
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    // For D83D followed by DE00 this is 0x10000 + (0x3D << 10) + 0x200, which is
                    // 0x1F600.
                    appendUtf8(0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00));
                    return;
                }
                // The second escape was no low surrogate, so it is left to be read by itself: D800
                // followed by 0041 gives U+FFFD and then "A".
                m_pointer = save;
            }
            cp = 0xFFFD;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        appendUtf8(cp);
    }

    QString parseString()
    {
        m_buffer.binaryLength = 0;
        if (getChar() != '"')
            fail();
        for (;;) {
            // Copy a run of plain bytes at once.
            const qsizetype start = m_pointer;
            while (m_pointer < m_size) {
                const uchar c = m_text[m_pointer];
                if (c == '"' || c == '\\' || c == 0)
                    break;
                ++m_pointer;
            }
            m_buffer.AppendBytes(reinterpret_cast<const char*>(m_text + start), m_pointer - start);
            const uchar c = getChar();
            // Running out of text ends the string too; the caller then fails on the missing colon
            // or separator.
            if (c == '"' || c == 0)
                break;
            // A backslash.
            switch (getChar()) {
            case '"': m_buffer.AppendByte(quint8('"')); break;
            case '\\': m_buffer.AppendByte(quint8('\\')); break;
            case '/': m_buffer.AppendByte(quint8('/')); break;
            case 'b': m_buffer.AppendByte(quint8(0x08)); break;
            case 'f': m_buffer.AppendByte(quint8(0x0C)); break;
            case 'n': m_buffer.AppendByte(quint8(0x0A)); break;
            case 'r': m_buffer.AppendByte(quint8(0x0D)); break;
            case 't': m_buffer.AppendByte(quint8(0x09)); break;
            case 'u': appendUnicodeEscape(); break;
            default: fail();
            }
        }
        return QString::fromUtf8(m_buffer.data.constData(), m_buffer.binaryLength);
    }

    bool isDigitAt() const { return m_pointer < m_size && m_text[m_pointer] >= '0' && m_text[m_pointer] <= '9'; }

    void appendDigits()
    {
        const qsizetype start = m_pointer;
        while (isDigitAt())
            ++m_pointer;
        m_buffer.AppendBytes(reinterpret_cast<const char*>(m_text + start), m_pointer - start);
    }

    // Copies the number's bytes to the scratch buffer while checking their form, then converts
    // them. The first byte after the number is given back or left unread, so that the caller finds
    // its separator there.
    QVariant parseNumber()
    {
        m_buffer.binaryLength = 0;
        bool isInteger = true;
        uchar c = getChar();
        if (c == '-') {
            m_buffer.AppendByte(c);
            c = getChar();
        }
        // Digits may not follow a leading zero: in 012 the number ends after the 0, and the caller
        // fails on the 1.
        if (c == '0') {
            m_buffer.AppendByte(c);
        } else if (c >= '1' && c <= '9') {
            m_buffer.AppendByte(c);
            appendDigits();
        } else {
            fail();
        }
        c = getChar();
        if (c == '.') {
            m_buffer.AppendByte(c);
            isInteger = false;
            if (!isDigitAt())
                fail();
            appendDigits();
            c = getChar();
        }
        if (c == 'e' || c == 'E') {
            m_buffer.AppendByte(c);
            isInteger = false;
            c = getChar();
            // Without a sign, the byte goes back so that appendDigits() can take it.
            if (c == '+' || c == '-')
                m_buffer.AppendByte(c);
            else
                giveBack();
            appendDigits();
        } else {
            giveBack();
        }

        // Taken after the last append, since growing the buffer can move its storage.
        const char* begin = m_buffer.data.constData();
        const char* end = begin + m_buffer.binaryLength;
        if (isInteger) {
            const bool negative = *begin == '-';
            const qsizetype digits = m_buffer.binaryLength - (negative ? 1 : 0);
            // Integers of up to 15 digits lie below 2^53, where a double still holds every
            // integer, and they cannot overflow the loop. 2147483647 comes back as qint32,
            // 2147483648 as qint64.
            if (digits <= 15) {
                // Exact, and equal to the conversion through a double.
                qint64 value = 0;
                for (const char* p = begin + (negative ? 1 : 0); p != end; ++p)
                    value = value * 10 + (*p - '0');
                if (negative)
                    value = -value;
                if (value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max())
                    return qint32(value);
                return value;
            }
            // Longer integers take on the rounding of a double: 9007199254740993 is stored as
            // 9007199254740992, and 9223372036854775807 rounds up to 2^63 and so remains a double.
            const double d = toDoubleC(begin, end);
            // 2^63 is exactly representable; anything at or beyond it cannot
            // be a 64-bit integer and stays a double.
            if (d >= -9223372036854775808.0 && d < 9223372036854775808.0)
                return qint64(d);
            return d;
        }
        return toDoubleC(begin, end);
    }

    const uchar* m_text;
    qsizetype m_size;
    qsizetype m_pointer = 0;
    bool m_tookByte = false;
    // Open objects and arrays; 1 directly inside the top-level object.
    int m_depth = 0;
    FastBuffer m_buffer{512};
    // Shared by the arrays of this parse, so it grows to the length of the longest one.
    QList<QString> m_indexKeys;
    const QString* m_member;
    FastJSON::MemberShape* m_shape;
    bool m_inMember = false;
};

} // namespace

std::optional<Dictionary> FastJSON::parse(const QByteArray& text)
{
    if (text.isEmpty())
        return std::nullopt;
    Parser parser(text);
    return parser.parseTop();
}

std::optional<Dictionary> FastJSON::parse(const QByteArray& text, const QString& member, MemberShape& shape)
{
    // Reset first, so an empty text or an absent member leaves the kind Absent and the counts
    // zero, whatever the caller's struct held.
    shape = {};
    if (text.isEmpty())
        return std::nullopt;
    Parser parser(text, &member, &shape);
    return parser.parseTop();
}

} // namespace wg
