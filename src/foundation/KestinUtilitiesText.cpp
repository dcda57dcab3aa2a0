/*
 * Cuts texts at markers, converts quoted, escaped and marked-up text, and writes counts with
 * units. The cutting functions come in a QString form that ignores letter case and a QByteArray
 * form that, except for GetAfterLastB, matches bytes exactly. Both GetBeforeLast forms first
 * collect the marker positions and then share one template to rebuild the text. The size functions
 * divide down to a fitting unit, with a whole-number path for smaller binary sizes that must give
 * the same text as the floating-point one. No state is kept between calls.
 */
#include "foundation/KestinUtilities.h"

#include "foundation/BugReporterModule.h"

#include <QList>

#include <cmath>
#include <vector>

namespace wg {

namespace {

// Start positions (0-based) of the non-overlapping occurrences, left to right.
QList<qsizetype> occurrences(const QString& text, const QString& marker)
{
    QList<qsizetype> found;
    // An empty marker matches everywhere and would never move the search on, so the loop below
    // would not end.
    if (marker.isEmpty())
        return found;
    qsizetype from = 0;
    while ((from = text.indexOf(marker, from, Qt::CaseInsensitive)) >= 0) {
        found.append(from);
        // Steps over the whole marker, which keeps the matches apart: "aaaa" with marker "aa"
        // gives 0 and 2, not 1.
        from += marker.size();
    }
    return found;
}

// The byte form of occurrences: same stepping and same empty-marker rule, but the case of letters
// must match.
QList<qsizetype> occurrencesB(const QByteArray& text, const QByteArray& marker)
{
    QList<qsizetype> found;
    if (marker.isEmpty())
        return found;
    qsizetype from = 0;
    while ((from = text.indexOf(marker, from)) >= 0) {
        found.append(from);
        from += marker.size();
    }
    return found;
}

// Gives the text before the last position in `found`, which must be ascending and free of
// overlaps. "a/b/c" with "/" has positions 1 and 3 and gives "a/b", or "a/b/" with keepMarker.
// With marker "x", "aXbxc" gives "axb".
template <class Text>
Text beforeLast(const Text& text, const Text& marker, const QList<qsizetype>& found, bool keepMarker,
                bool wholeIfAbsent)
{
    if (found.isEmpty())
        return wholeIfAbsent ? text : Text();
    // Rebuilt from the fields so the markers inside come out as the caller
    // spelled the marker, as the program has always written them.
    Text result;
    qsizetype fieldStart = 0;
    for (qsizetype i = 0; i < found.size(); ++i) {
        result += text.mid(fieldStart, found.at(i) - fieldStart);
        // The marker after the last field is the one keepMarker decides on; those before it are
        // put back in any case. What follows the last marker is never added.
        if (i + 1 < found.size() || keepMarker)
            result += marker;
        fieldStart = found.at(i) + marker.size();
    }
    return result;
}

// Folds only A to Z, so bytes of multi-byte characters must match exactly. Both buffers must hold
// at least n bytes; nothing is checked here.
bool asciiEqualIgnoringCase(const char* a, const char* b, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// Plain decimal notation: no trailing zeros, no trailing point.
QString plainNumber(double value, int decimals)
{
    QString out = QString::number(value, 'f', decimals);
    // Without this test the zeros of a whole number would go too, and "100" would become "1".
    if (out.contains(u'.')) {
        while (out.endsWith(u'0'))
            out.chop(1);
        if (out.endsWith(u'.'))
            out.chop(1);
    }
    if (out == u"-0")
        out = QStringLiteral("0");
    return out;
}

// Divides by `step` at most five times, so `unit` stays within the six names; beyond the last one
// the number simply grows. With step 1000, the largest 64-bit count gives "18446.74 PB".
QString humanReadable(quint64 count, double step, int decimals, const char16_t* const units[6])
{
    double value = static_cast<double>(count);
    int unit = 0;
    for (int i = 0; i < 5; ++i) {
        if (value >= step) {
            value /= step;
            ++unit;
        }
    }
    // With two decimals the scale is 100: 1.234567 becomes 123.4567, then 123, then 1.23.
    const double scale = std::pow(10.0, decimals);
    // std::round rounds halves away from zero; the unit is deliberately not
    // re-checked, so 1023.999 KB shows as "1024 KB".
    value = std::round(value * scale) / scale;
    return plainNumber(value, decimals) + QString::fromUtf16(units[unit]);
}

// Below 2^40 bytes every step of the floating-point form is exact, so its
// text can be made with whole numbers: the size lists of large indexes show
// a hundred thousand of these at once.
constexpr quint64 kExactBinarySizes = quint64(1) << 40;

// The text humanReadable gives with steps of 1024 and one decimal, for a
// count below kExactBinarySizes: tenths rounded half away from zero, the
// decimal left out when it is 0.
QString binarySizeText(quint64 count, const char16_t* const units[6])
{
    int unit = 0;
    // Ends at the largest unit of which the count holds at least one: 1023 stays at unit 0, 1024
    // moves to unit 1.
    while (unit < 5 && count >> (10 * (unit + 1)) != 0)
        ++unit;
    const int shift = 10 * unit;
    // Adding half a unit before the shift does the rounding: 1536 gives (15360 + 512) >> 10 = 15,
    // so "1.5 KB". Bytes are handled apart because shift - 1 would be negative. Below 2^40 the
    // product with 10 fits easily in 64 bits.
    const quint64 tenths = unit == 0 ? count * 10 : (count * 10 + (quint64(1) << (shift - 1))) >> shift;
    char16_t text[32];
    // Digits are written downwards from here and the unit name upwards, so the text ends up in one
    // piece. There are 8 places for the name; " bytes" takes 6, and a longer unit needs the split
    // moved.
    char16_t* end = text + 24;
    char16_t* at = end;
    if (tenths % 10 != 0) {
        *--at = char16_t(u'0' + tenths % 10);
        *--at = u'.';
    }
    quint64 whole = tenths / 10;
    // Runs at least once, so a count of 0 still shows its digit: "0 bytes".
    do {
        *--at = char16_t(u'0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    for (const char16_t* u = units[unit]; *u != 0; ++u)
        *end++ = *u;
    return QString(reinterpret_cast<const QChar*>(at), end - at);
}

} // namespace

namespace KestinUtilities {

// An absent or empty marker gives the whole text here, but the empty text in GetAfter. Callers can
// therefore split off an optional tail without testing for the marker first.
QString GetBefore(const QString& text, const QString& marker)
{
    const qsizetype at = marker.isEmpty() ? -1 : text.indexOf(marker, 0, Qt::CaseInsensitive);
    return at < 0 ? text : text.left(at);
}

QString GetAfter(const QString& text, const QString& marker)
{
    const qsizetype at = marker.isEmpty() ? -1 : text.indexOf(marker, 0, Qt::CaseInsensitive);
    return at < 0 ? QString() : text.mid(at + marker.size());
}

// An empty marker gives the empty text even with wholeIfAbsent, unlike GetBeforeLast, where an
// empty marker counts as absent.
QString GetAfterLast(const QString& text, const QString& marker, bool wholeIfAbsent)
{
    if (marker.isEmpty() || text.isEmpty())
        return {};
    // lastIndexOf finds the occurrence starting furthest right, overlaps included.
    const qsizetype at = text.lastIndexOf(marker, -1, Qt::CaseInsensitive);
    if (at < 0)
        return wholeIfAbsent ? text : QString();
    return text.mid(at + marker.size());
}

QString GetBeforeLast(const QString& text, const QString& marker, bool keepMarker, bool wholeIfAbsent)
{
    return beforeLast(text, marker, occurrences(text, marker), keepMarker, wholeIfAbsent);
}

QString GetBetween(const QString& text, const QString& startMarker, const QString& endMarker)
{
    if (startMarker.isEmpty() || endMarker.isEmpty())
        return {};
    const qsizetype start = text.indexOf(startMarker, 0, Qt::CaseInsensitive);
    if (start < 0)
        return {};
    const qsizetype from = start + startMarker.size();
    // The search starts behind the start marker, so both markers may be the same: "a|b|c" with "|"
    // twice gives "b".
    const qsizetype end = text.indexOf(endMarker, from, Qt::CaseInsensitive);
    if (end < 0)
        return {};
    return text.mid(from, end - from);
}

QByteArray GetBeforeB(const QByteArray& text, const QByteArray& marker)
{
    const qsizetype at = marker.isEmpty() ? -1 : text.indexOf(marker);
    return at < 0 ? text : text.left(at);
}

QByteArray GetAfterB(const QByteArray& text, const QByteArray& marker)
{
    const qsizetype at = marker.isEmpty() ? -1 : text.indexOf(marker);
    return at < 0 ? QByteArray() : text.mid(at + marker.size());
}

// Compares from the right end and ignores the case of ASCII letters, while GetBeforeLastB wants
// the exact bytes. A marker in another case can thus be found here and count as absent there.
QByteArray GetAfterLastB(const QByteArray& text, const QByteArray& marker, bool wholeIfAbsent)
{
    if (marker.isEmpty() || text.isEmpty())
        return {};
    // A marker longer than the text makes the start negative, so the loop is skipped and the
    // marker counts as absent.
    for (qsizetype at = text.size() - marker.size(); at >= 0; --at) {
        if (asciiEqualIgnoringCase(text.constData() + at, marker.constData(), marker.size()))
            return text.mid(at + marker.size());
    }
    return wholeIfAbsent ? text : QByteArray();
}

QByteArray GetBeforeLastB(const QByteArray& text, const QByteArray& marker, bool keepMarker, bool wholeIfAbsent)
{
    return beforeLast(text, marker, occurrencesB(text, marker), keepMarker, wholeIfAbsent);
}

QByteArray GetBetweenB(const QByteArray& text, const QByteArray& startMarker, const QByteArray& endMarker)
{
    if (startMarker.isEmpty() || endMarker.isEmpty())
        return {};
    const qsizetype start = text.indexOf(startMarker);
    if (start < 0)
        return {};
    const qsizetype from = start + startMarker.size();
    const qsizetype end = text.indexOf(endMarker, from);
    if (end < 0)
        return {};
    return text.mid(from, end - from);
}

// Padding goes at the end, one copy of padText for each missing character: "ab" to length 4 with
// "." gives "ab..". A text already long enough comes back uncut.
QString Pad(const QString& text, qint32 length, const QString& side, const QString& padText)
{
    Q_UNUSED(side)
    const qint64 missing = static_cast<qint64>(length) - text.size();
    if (missing <= 0 || padText.isEmpty())
        return text;
    return text + padText.repeated(static_cast<qsizetype>(missing));
}

QString Unquote(const QString& text)
{
    return cascading(QStringLiteral("KestinUtilities.Unquote"), [&]() -> QString {
        if (text.isEmpty())
            return text;
        const QChar first = text.front();
        const QChar last = text.back();
        if (first != last || (first != u'"' && first != u'\''))
            return text;
        // One character is both the opening and the closing mark.
        QString inner = text.size() < 2 ? QString() : text.mid(1, text.size() - 2);
        const QString mark(first);
        // Only the escape of the enclosing mark is undone: inside single quotes \' becomes ',
        // while \" keeps its backslash.
        return inner.replace(QChar(u'\\') + mark, mark);
    });
}

QString CR() { return QString(QChar(13)); }
QString CRLF() { return QStringLiteral("\r\n"); }
QString TAB() { return QString(QChar(9)); }
QString QUOTE() { return QString(QChar(34)); }
QString DOUBLEQUOTE() { return QString(QChar(34)); }
QString BACKSLASH() { return QString(QChar(92)); }

// Gives only the escaped content and adds no enclosing quotes. It must run once per text, since a
// second run escapes the backslashes of the first: ' becomes \' and then \\\'.
QString prepStringForMySQL(const QString& text)
{
    return cascading(QStringLiteral("KestinUtilities.prepStringForMySQL"), [&]() -> QString {
        QString out = text;
        // The backslash goes first so the escapes added below are not doubled.
        out.replace(u'\\', QStringLiteral("\\\\"));
        out.replace(QChar(0), QStringLiteral("\\0"));
        out.replace(QChar(26), QStringLiteral("\\Z"));
        out.replace(QChar(10), QStringLiteral("\\n"));
        out.replace(QChar(13), QStringLiteral("\\r"));
        out.replace(QChar(9), QStringLiteral("\\t"));
        out.replace(u'\'', QStringLiteral("\\'"));
        // Typographic quotes are turned into the plain ones and escaped like them, so the original
        // characters do not come back on reading.
        out.replace(QChar(0x2018), QStringLiteral("\\'"));
        out.replace(QChar(0x2019), QStringLiteral("\\'"));
        out.replace(u'"', QStringLiteral("\\\""));
        out.replace(QChar(0x201C), QStringLiteral("\\\""));
        out.replace(QChar(0x201D), QStringLiteral("\\\""));
        out.replace(QChar(0x02DA), QStringLiteral("u"));
        return out;
    });
}

bool IsStringAnInteger(const QString& text)
{
    // Equivalent to "the whole-number form of the text's value equals the
    // text", checked on the characters so that no length limit applies.
    if (text.isEmpty())
        return true;
    qsizetype i = text.front() == u'-' ? 1 : 0;
    // The first digit must be 1 to 9, which refuses "0", "-0", "007" and a lone "-". The empty
    // text passes above, matching SaveRawInteger, which writes zero as nothing.
    if (i >= text.size() || text.at(i) < u'1' || text.at(i) > u'9')
        return false;
    // Any number of digits passes, so a caller must cope with values beyond 32 bits; GetRawInteger
    // does so by keeping the lowest bits.
    for (++i; i < text.size(); ++i) {
        if (text.at(i) < u'0' || text.at(i) > u'9')
            return false;
    }
    return true;
}

bool GetIfEndsWith(const QString& ending, const QString& text)
{
    // right() gives the whole text when it is shorter than the ending, so the comparison then
    // fails. An empty ending matches any text.
    return text.right(ending.size()).compare(ending, Qt::CaseInsensitive) == 0;
}

QString UnserializeXML(const QString& text)
{
    QString out = text;
    out.replace(QStringLiteral("&#xD;"), CR(), Qt::CaseInsensitive);
    out.replace(QStringLiteral("&lt;"), QStringLiteral("<"), Qt::CaseInsensitive);
    out.replace(QStringLiteral("&gt;"), QStringLiteral(">"), Qt::CaseInsensitive);
    // Runs after the entities are decoded, so an escaped "&lt;br&gt;" becomes "<br>" and then a
    // line feed as well. "&#xD;" gives a carriage return instead.
    out.replace(QStringLiteral("<br>"), QStringLiteral("\n"), Qt::CaseInsensitive);
    out.replace(QStringLiteral("<br />"), QStringLiteral("\n"), Qt::CaseInsensitive);
    return out;
}

QString UnserializeHTML(const QString& text)
{
    QString out = text;
    if (out.contains(u'<')) {
        // Line breaks must be converted before StripHTMLTags, which would remove them like any
        // other tag.
        out.replace(QStringLiteral("<br>"), CR(), Qt::CaseInsensitive);
        out.replace(QStringLiteral("<br />"), CR(), Qt::CaseInsensitive);
        out = StripHTMLTags(out);
    }
    // Entities are decoded after the tags are gone, so "&lt;b&gt;" ends as the visible text "<b>"
    // and is not stripped.
    if (out.contains(u'&')) {
        out.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "), Qt::CaseInsensitive);
        out.replace(QStringLiteral("&lt;"), QStringLiteral("<"), Qt::CaseInsensitive);
        out.replace(QStringLiteral("&gt;"), QStringLiteral(">"), Qt::CaseInsensitive);
    }
    return out;
}

QString StripHTMLTags(const QString& text)
{
    if (!text.contains(u'<'))
        return text;
    // One pass gives what removing every "<[^<>]+>" again and again until
    // none is left gives (a tag removed can make its surroundings a tag:
    // "<a<b>c>"). `opens` holds the positions in `out` of the "<" that a
    // later ">" may still close; a ">" kept in `out` ends every one of them,
    // since no tag can hold it.
    QString out;
    out.reserve(text.size());
    // Positions rise from front to back and stay below out.size(); cutting at the last one leaves
    // the earlier ones valid.
    std::vector<qsizetype> opens;
    for (const QChar c : text) {
        if (c == u'<') {
            opens.push_back(out.size());
            out += c;
        } else if (c == u'>' && !opens.empty() && opens.back() + 1 < out.size()) {
            // Drops the "<" and all behind it. In "<a<b>c>" the first ">" cuts `out` back to "<a",
            // then "c" makes "<ac", and the second ">" empties it. The condition asks for at least
            // one character in between, so "<>" stays.
            out.truncate(opens.back());
            opens.pop_back();
        } else {
            if (c == u'>')
                opens.clear();
            out += c;
        }
    }
    return out;
}

QString BytesToHumanReadable(quint64 count)
{
    return cascading(QStringLiteral("KestinUtilities.BytesToHumanReadable"), [&] {
        static const char16_t* const units[6] = {u" bytes", u" KB", u" MB", u" GB", u" TB", u" PB"};
        // Both paths must give the same text where they meet; from 2^40, shown as "1 TB", the
        // floating-point one takes over.
        if (count < kExactBinarySizes)
            return binarySizeText(count, units);
        return humanReadable(count, 1024.0, 1, units);
    });
}

// Steps of 1000 and two decimals: 1536 shows as "1.54 KB" here and as "1.5 KB" in
// BytesToHumanReadable, though the unit names are the same.
QString BytesToHumanReadableStraight(quint64 count)
{
    return cascading(QStringLiteral("KestinUtilities.BytesToHumanReadableStraight"), [&] {
        static const char16_t* const units[6] = {u" bytes", u" KB", u" MB", u" GB", u" TB", u" PB"};
        return humanReadable(count, 1000.0, 2, units);
    });
}

// Steps of 1000 with one decimal, so 2400000000 gives "2.4 GHz".
QString HertsToHumanReadable(quint64 hertz)
{
    return cascading(QStringLiteral("KestinUtilities.HertsToHumanReadable"), [&] {
        static const char16_t* const units[6] = {u" Hz", u" kHz", u" MHz", u" GHz", u" THz", u" PHz"};
        return humanReadable(hertz, 1000.0, 1, units);
    });
}

} // namespace KestinUtilities
} // namespace wg
