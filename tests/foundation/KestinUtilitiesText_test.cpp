/*
 * Checks the text and size helpers with tables: a row holds an input and its exact result, and a
 * loop runs the rows under a trace that names the failing one. Marker cutters are tried in a
 * QString form and in a byte form whose name ends in B, and the two can treat letter case
 * differently. Tag stripping and 1024-based sizes are also compared with a plain second
 * implementation written inside the test, over many generated inputs. The tests share no state, so
 * they can run in any order.
 */
#include "foundation/BugReporterModule.h"
#include "foundation/KestinUtilities.h"

#include <QRegularExpression>

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

using namespace wg;
namespace KU = wg::KestinUtilities;

namespace {
// Going through std::string makes the comparison with a char pointer one of contents, and lets a
// failure print readable text.
std::string str(const QString& text) { return text.toStdString(); }
// Table texts are char literals holding UTF-8, so the same literal can feed the QString form and
// the byte form of a helper.
QString q(const char* utf8) { return QString::fromUtf8(utf8); }
} // namespace

// The flag decides what a missing marker gives: false gives empty text, true the whole text. An
// empty text or marker gives empty text even with the flag set. Both forms share one table because
// the byte form ignores letter case here too: "<span>" finds "<SPAN>" in either.
TEST(KestinMarkers, GetAfterLastTable)
{
    struct Case { const char* text; const char* marker; bool whole; const char* expected; };
    // In "aaa" the last "aa" covers the second and third letters, so nothing follows it. A scan
    // that jumps past each match would stop at the first pair and give "a".
    const Case cases[] = {
        {"a.b.c", ".", false, "c"},
        {"a.b.c", ".", true, "c"},
        {"a.b.c", "/", false, ""},
        {"a.b.c", "/", true, "a.b.c"},
        {"", ".", true, ""},          // empty text: empty whatever the flag
        {"a.b.c", "", true, ""},      // empty marker: likewise
        {"aaa", "aa", true, ""},      // overlaps count: the last one starts at 2
        {"x<SPAN>y", "<span>", false, "y"},
        {"name.", ".", true, ""},
    };
    for (const Case& c : cases) {
        // The std::string around the first part is needed, since two char pointers cannot be
        // added.
        SCOPED_TRACE(std::string(c.text) + " | " + c.marker);
        EXPECT_EQ(str(KU::GetAfterLast(q(c.text), q(c.marker), c.whole)), c.expected);
        // A null and an empty QByteArray compare equal, so rows expecting "" accept either.
        EXPECT_EQ(KU::GetAfterLastB(c.text, c.marker, c.whole), QByteArray(c.expected));
    }
}

// The first flag keeps the marker at the end of the result, the second returns the whole text when
// the marker is missing. The text is cut into fields at the marker, the last field is dropped and
// the rest is joined again with the marker as passed. So "aXbxc" with "x" gives the fields a, b
// and c, and "axb" plus the kept marker makes "axbx".
TEST(KestinMarkers, GetBeforeLastTable)
{
    struct Case { const char* text; const char* marker; bool keep; bool whole; const char* expected; };
    // In the "aaa" row the marker is found, so the whole-text flag does not apply: dropping the
    // field "a" leaves the empty field.
    const Case cases[] = {
        {"name.ext.bak", ".", false, false, "name.ext"},
        {"name.ext.bak", ".", true, false, "name.ext."},
        {"name", ".", false, false, ""},
        {"name", ".", false, true, "name"},
        {"", ".", true, true, ""},
        {"aaa", "aa", false, true, ""},          // no overlaps: fields "" and "a"
        {"feat.2da", ".", false, false, "feat"},
        {"my.feat.2da", ".", false, false, "my.feat"},
        {"dialog.backup.tlk", ".", false, false, "dialog.backup"},
        {"aXbxc", "x", true, false, "axbx"},     // inner markers as the caller spelled them
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " | " + c.marker);
        EXPECT_EQ(str(KU::GetBeforeLast(q(c.text), q(c.marker), c.keep, c.whole)), c.expected);
    }
}

// Unlike the QString form, this one matches letter case and leaves the kept part as it was. In the
// first row "<SPAN>" is no marker and survives in the result. In the second nothing matches, so
// the whole text comes back and no marker is added, although keeping it was asked for.
TEST(KestinMarkers, ByteWiseBeforeLastFindsExactBytesOnly)
{
    EXPECT_EQ(KU::GetBeforeLastB("a<SPAN>b<span>c", "<span>", false, false), QByteArray("a<SPAN>b"));
    EXPECT_EQ(KU::GetBeforeLastB("a<SPAN>b", "<span>", true, true), QByteArray("a<SPAN>b"));
    EXPECT_EQ(KU::GetBeforeLastB("a.b.c", ".", true, false), QByteArray("a.b."));
}

// The two halves treat a missing marker differently: the part before is then the whole text, the
// part after is empty. With several markers the first one cuts, so "key=value=more" splits into
// "key" and "value=more".
TEST(KestinMarkers, FirstMarkerCutters)
{
    struct Case { const char* text; const char* marker; const char* before; const char* after; };
    const Case cases[] = {
        {"key=value=more", "=", "key", "value=more"},
        {"no marker", "=", "no marker", ""},
        {"A<SPAN>b</span>", "<span>", "A", "b</span>"},
        {"", "=", "", ""},
        {"=start", "=", "", "start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " | " + c.marker);
        EXPECT_EQ(str(KU::GetBefore(q(c.text), q(c.marker))), c.before);
        EXPECT_EQ(str(KU::GetAfter(q(c.text), q(c.marker))), c.after);
    }
}

// Searching a page of capital tags for "<span>" shows which cutters mind letter case. GetBeforeB,
// GetAfterB and GetBetweenB miss it and answer as for a missing marker, while GetAfterLastB and
// the QString GetBetween find it. Exchanging one form for the other can therefore change results.
TEST(KestinMarkers, ByteWiseCuttersMatchLetterCaseExactly)
{
    const QByteArray page("<P><SPAN>Title</SPAN></P>");
    EXPECT_EQ(KU::GetBeforeB(page, "<span>"), page);
    EXPECT_EQ(KU::GetAfterB(page, "<span>"), QByteArray());
    EXPECT_EQ(KU::GetBetweenB(page, "<span>", "</span>"), QByteArray());
    EXPECT_EQ(KU::GetBetweenB(page, "<SPAN>", "</SPAN>"), QByteArray("Title"));
    EXPECT_EQ(KU::GetAfterLastB(page, "<span>", false), QByteArray("Title</SPAN></P>"));
    EXPECT_EQ(str(KU::GetBetween(q("<P><SPAN>Title</SPAN></P>"), q("<span>"), q("</span>"))), "Title");
}

// Each e with an acute accent takes two bytes in UTF-8, so the marker in the last check is three
// bytes long and starts at byte 2. The rest must begin at byte 5; a length counted in characters
// would begin at byte 4 and leave half a letter in front of "=".
TEST(KestinMarkers, ByteWiseCountsBytesOfMultiByteText)
{
    const QByteArray text = QStringLiteral(u"\u00e9t\u00e9=caf\u00e9").toUtf8();
    EXPECT_EQ(KU::GetAfterB(text, "="), QStringLiteral(u"caf\u00e9").toUtf8());
    EXPECT_EQ(KU::GetBeforeB(text, "="), QStringLiteral(u"\u00e9t\u00e9").toUtf8());
    EXPECT_EQ(KU::GetAfterB(text, QStringLiteral(u"t\u00e9").toUtf8()), QByteArray("=caf\xc3\xa9"));
}

// The end marker is looked for behind the start marker, and the first one there counts, so "[a]b]"
// gives "a". A missing marker and an empty span both give empty text, which a caller cannot tell
// apart.
TEST(KestinMarkers, GetBetweenTable)
{
    // The byte form has its own expected column because it matches letter case: the "<B>" row
    // gives "bold" for QString and nothing for bytes.
    struct Case { const char* text; const char* start; const char* end; const char* expected; const char* bytewise; };
    const Case cases[] = {
        {"a[b]c", "[", "]", "b", "b"},
        {"a]b[c", "[", "]", "", ""},      // end marker only before the start marker
        {"a[]c", "[", "]", "", ""},       // end marker right after the start marker
        {"abc[", "[", "]", "", ""},       // start marker ends the text
        {"abc", "[", "]", "", ""},
        {"x<B>bold</b>", "<b>", "</B>", "bold", ""},
        {"[a]b]", "[", "]", "a", "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(str(KU::GetBetween(q(c.text), q(c.start), q(c.end))), c.expected);
        EXPECT_EQ(KU::GetBetweenB(c.text, c.start, c.end), QByteArray(c.bytewise));
    }
}

// The pad text is added once for each missing character, whatever its own length. An empty text
// padded to 3 with "xy" thus ends up six characters long. A length at or below the present one,
// negative ones included, adds nothing.
TEST(KestinTextHelpers, PadTable)
{
    struct Case { const char* text; qint32 length; const char* pad; const char* expected; };
    const Case cases[] = {
        {"ab", 5, " ", "ab   "},
        {"abcde", 3, " ", "abcde"},   // already past the length
        {"abc", 3, " ", "abc"},
        {"", 3, "xy", "xyxyxy"},      // two characters, three times
        {"", 1, " ", " "},            // the 2DA writer's column gap
        {"", 0, " ", ""},
        {"", -4, " ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(str(KU::Pad(q(c.text), c.length, QStringLiteral("Right"), q(c.pad))), c.expected);
    }
    EXPECT_EQ(str(KU::Pad(QStringLiteral("a"), 3, QStringLiteral("Left"), QStringLiteral("-"))), "a--");
}

// One pair of equal quotes is taken off the ends, then a backslash before that same kind of quote
// is dropped. Other backslashes stay as they are. A lone quote serves as both ends and leaves
// empty text.
TEST(KestinTextHelpers, UnquoteTable)
{
    struct Case { const char* text; const char* expected; };
    const Case cases[] = {
        {"\"abc\"", "abc"},
        {"\"say \\\"hi\\\"\"", "say \"hi\""},
        {"'it\\'s'", "it's"},
        {"'a\\\"b'", "a\\\"b"},          // only the enclosing kind is unescaped
        {"\"", ""},
        {"'", ""},
        {"\"\"", ""},
        {"\"abc'", "\"abc'"},            // unmatched: unchanged
        {"abc", "abc"},
        {"", ""},
        {"\"a\\\\b\"", "a\\\\b"},       // a doubled backslash stays doubled
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(str(KU::Unquote(q(c.text))), c.expected);
    }
}

// QUOTE and DOUBLEQUOTE give the same character, so neither stands for an apostrophe.
TEST(KestinTextHelpers, CharacterConstants)
{
    EXPECT_EQ(KU::CR(), QString(QChar(13)));
    EXPECT_EQ(KU::CRLF(), QStringLiteral("\r\n"));
    EXPECT_EQ(KU::TAB(), QStringLiteral("\t"));
    EXPECT_EQ(KU::QUOTE(), QStringLiteral("\""));
    EXPECT_EQ(KU::DOUBLEQUOTE(), QStringLiteral("\""));
    EXPECT_EQ(KU::BACKSLASH(), QStringLiteral("\\"));
}

// A backslash from the input must be doubled without touching the backslashes that the other
// escapes bring in. Doubling it last would turn the escape for a line feed into an escaped
// backslash followed by n. Typographic quotes come out as escaped plain ones, and the ring sign
// becomes a plain u.
TEST(KestinTextHelpers, PrepStringForMySQLTable)
{
    // The fields are QString because one row holds the character 0, which would end a char literal
    // early.
    struct Case { QString text; QString expected; };
    const Case cases[] = {
        {QStringLiteral("\\"), QStringLiteral("\\\\")},
        {QStringLiteral("\""), QStringLiteral("\\\"")},
        {QStringLiteral(u"\u201c"), QStringLiteral("\\\"")},
        {QStringLiteral(u"\u201d"), QStringLiteral("\\\"")},
        {QStringLiteral(u"\u2018x\u2019"), QStringLiteral("\\'x\\'")},
        {QStringLiteral("it's"), QStringLiteral("it\\'s")},
        {QString(QChar(0)), QStringLiteral("\\0")},
        {QString(QChar(26)), QStringLiteral("\\Z")},
        {QStringLiteral("a\nb\rc\td"), QStringLiteral("a\\nb\\rc\\td")},
        {QStringLiteral(u"10\u02daC"), QStringLiteral("10uC")},
        {QStringLiteral("\\n"), QStringLiteral("\\\\n")},   // a literal backslash-n is not an escape
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(str(c.text));
        EXPECT_EQ(str(KU::prepStringForMySQL(c.text)), str(c.expected));
    }
}

// Text passes when it is written the way a number is printed: no plus sign, blanks, leading zeros,
// exponent or radix prefix. Twelve digits pass, so a true answer does not promise that the value
// fits 32 bits. Empty text passes and "0" does not; a caller that needs either the other way has
// to test for it.
TEST(KestinTextHelpers, IsStringAnIntegerTable)
{
    struct Case { const char* text; bool integer; };
    const Case cases[] = {
        {"12", true}, {"-7", true}, {"123456789012", true}, {"", true},
        {"0", false}, {"007", false}, {"+5", false}, {" 12", false}, {"12 ", false}, {"1.5", false},
        {"1e3", false}, {"&h1F", false}, {"0x1F", false}, {"&b101", false}, {"-", false}, {"-0", false},
        {"abc", false}, {"12abc", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(KU::IsStringAnInteger(q(c.text)), c.integer);
    }
}

// The ending comes first and the text second; swapped arguments would still compile. Letter case
// is ignored, and an empty ending fits every text in the table.
TEST(KestinTextHelpers, GetIfEndsWithTable)
{
    struct Case { const char* ending; const char* text; bool ends; };
    const Case cases[] = {
        {"", "anything", true}, {"", "", true}, {".2DA", "feat.2da", true}, {".tlk", "feat.2da", false},
        {"longer than text", "text", false}, {"text", "text", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ending) + " | " + c.text);
        EXPECT_EQ(KU::GetIfEndsWith(q(c.ending), q(c.text)), c.ends);
    }
}

// The entities for angle brackets are decoded before line-break tags are replaced, which is why an
// escaped break also ends as LF. The entity for a carriage return gives CR, so the two kinds of
// line end stay distinct.
TEST(KestinMarkup, UnserializeXMLTable)
{
    struct Case { const char* text; const char* expected; };
    const Case cases[] = {
        {"a&#xD;b", "a\rb"},
        {"a&#XD;b", "a\rb"},
        {"&lt;x&gt;", "<x>"},
        {"a<br>b<BR />c", "a\nb\nc"},
        {"a&lt;br&gt;b", "a\nb"},       // an escaped line-break tag becomes LF too
        {"&amp;&quot;", "&amp;&quot;"},  // no other entity
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(str(KU::UnserializeXML(q(c.text))), c.expected);
    }
}

// Here tags are removed before the bracket entities are decoded; the other order would strip the
// escaped "<b>" too. Line breaks have to be turned into CR before the stripping, or they would
// vanish with the other tags. UnserializeXML gives LF for the same tag.
TEST(KestinMarkup, UnserializeHTMLTable)
{
    struct Case { const char* text; const char* expected; };
    const Case cases[] = {
        {"&lt;b&gt;", "<b>"},                       // an escaped tag stays visible
        {"one<br>two<br />three", "one\rtwo\rthree"},
        {"<p>Hello&nbsp;<b>world</b></p>", "Hello world"},
        {"plain", "plain"},
        {"a &amp; b", "a &amp; b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(str(KU::UnserializeHTML(q(c.text))), c.expected);
    }
}

// A tag is "<", at least one character that is neither bracket, and ">". Removal goes on while new
// tags form: "<a<b>c>d" becomes "<ac>d" and then "d". An empty pair is not a tag, so "<<b>>" stops
// at "<>".
TEST(KestinMarkup, StripHTMLTagsTable)
{
    struct Case { const char* text; const char* expected; };
    const Case cases[] = {
        {"a < b > c", "a  c"},
        {"<>", "<>"},
        {"a < b", "a < b"},
        {"<<b>>", "<>"},                       // the outer pair stays, empty
        {"<a<b>c>d", "d"},                     // removing the inner tag forms a new one
        {"<p\nclass=x>text</p>", "text"},      // line ends inside a tag
        {"no tags", "no tags"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(str(KU::StripHTMLTags(q(c.text))), c.expected);
    }
}

// The inputs are large enough that rescanning the text for each nesting level would take far too
// long. No time limit is checked, so a slow implementation shows as a test that hardly ends, not
// as a failed comparison.
TEST(KestinMarkup, StripHTMLTagsNestedAndHugePages)
{
    // Built from `n` repetitions, each nesting one level deeper than the last.
    const auto nested = [](qsizetype n, const QString& open, const QString& close) {
        // Two levels give "<a<a>>": removing the inner "<a>" leaves another "<a>", which goes in
        // turn.
        return open.repeated(n) + close.repeated(n);
    };
    struct Case {
        const char* name;
        QString text;
        QString expected;
    };
    const qsizetype deep = 200000;
    // In the last row the final "<" pairs with "a>" and disappears, leaving one start fewer than
    // the 1048576 put in. In the unclosed-start row the whole nest vanishes and the bracket before
    // it stays.
    const Case cases[] = {
        {"tags nested by removal", nested(deep, q("<a"), q(">")), QString()},
        {"each removal leaving an empty pair", q("<<b>>").repeated(deep), q("<>").repeated(deep)},
        {"an empty pair inside a nest closes nothing", q("<a<>a>"), q("<a<>a>")},
        {"an unclosed start before a deep nest", q("x<") + nested(deep, q("<a"), q(">")) + q("y"), q("x<y")},
        {"a stray close between nests", nested(deep, q("<a"), q(">")) + q(">") + nested(deep, q("<a"), q(">")),
         q(">")},
        {"a megabyte of ordinary markup", q("<p class=x>word</p> ").repeated(60000), q("word ").repeated(60000)},
        {"a megabyte of starts", q("<").repeated(1 << 20) + q("a>"), q("<").repeated((1 << 20) - 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KU::StripHTMLTags(c.text), c.expected);
    }
}

TEST(KestinMarkup, StripHTMLTagsGivesWhatRemovingTagsUntilNoneIsLeftGives)
{
    // Every text of up to eight characters from "<", ">", "a" and a blank,
    // against the definition: remove every tag, again, until none is left.
    const auto byDefinition = [](QString text) {
        // Static, so the pattern is compiled once and not again for each of the 87381 texts.
        static const QRegularExpression tag(QStringLiteral("<[^<>]+>"));
        // A pass that changes anything removes at least three characters, so the loop must end.
        for (;;) {
            const QString before = text;
            text.remove(tag);
            if (text == before)
                return text;
        }
    };
    const QString alphabet = q("<>a ");
    for (int length = 0; length <= 8; ++length) {
        // Length 0 leaves this at 1, so the empty text is tested as well. Length 8 gives 65536,
        // well inside an int.
        int combinations = 1;
        for (int i = 0; i < length; ++i)
            combinations *= static_cast<int>(alphabet.size());
        // The number is read in base 4, lowest digit first, each digit choosing a character. For
        // length 3, n = 6 has the digits 2, 1, 0 and gives "a><".
        for (int n = 0; n < combinations; ++n) {
            QString text;
            for (int i = 0, rest = n; i < length; ++i, rest /= static_cast<int>(alphabet.size()))
                text += alphabet.at(rest % alphabet.size());
            // Stops at the first difference, as one mistake could otherwise fail thousands of
            // texts, and prints the text that shows it.
            ASSERT_EQ(KU::StripHTMLTags(text), byDefinition(text)) << str(text);
        }
    }
}

// The unit is chosen before rounding: 1048575 bytes is just under 1024 KB, rounds up to it and
// does not move on to 1 MB. PB is the last unit, so the largest 64-bit count, about 2^64 / 2^50,
// reads 16384 PB.
TEST(KestinSizes, BytesToHumanReadableTable)
{
    struct Case { quint64 count; const char* expected; };
    const Case cases[] = {
        {0, "0 bytes"}, {1, "1 bytes"}, {1023, "1023 bytes"}, {1024, "1 KB"}, {1536, "1.5 KB"},
        {1024 * 1024 - 1, "1024 KB"}, {1024 * 1024, "1 MB"}, {5ull * 1024 * 1024 * 1024, "5 GB"},
        {1125899906842624ull, "1 PB"}, {18446744073709551615ull, "16384 PB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(str(KU::BytesToHumanReadable(c.count)), c.expected);
    }
}

// Sizes are made with whole numbers below 2^40 bytes and in floating point
// above: both give the text of the size in units rounded to one decimal, half
// away from zero, without a trailing ".0".
TEST(KestinSizes, BytesToHumanReadableMatchesRoundedDecimalsAcrossUnits)
{
    // The reference works in whole tenths. 1536 is 1.5 KB, floor(15 + 0.5) gives 15 tenths, and 15
    // splits into 1 and 5, written "1.5 KB". A remainder of 0 writes no decimal.
    const auto expected = [](quint64 count) {
        static const char* const units[] = {" bytes", " KB", " MB", " GB", " TB", " PB"};
        long double value = static_cast<long double>(count);
        int unit = 0;
        // The bound of 5 keeps the index inside the unit table; larger values stay in PB.
        while (unit < 5 && value >= 1024.0L) {
            value /= 1024.0L;
            ++unit;
        }
        // Adding a half and rounding down equals rounding half away from zero, because the value
        // is not negative.
        const long double tenths = std::floor(value * 10.0L + 0.5L);
        QString text = QString::number(static_cast<qulonglong>(tenths) / 10);
        if (static_cast<qulonglong>(tenths) % 10 != 0)
            text += u'.' + QString::number(static_cast<qulonglong>(tenths) % 10);
        return text + QString::fromLatin1(units[unit]);
    };
    std::vector<quint64> counts;
    for (int unit = 1; unit <= 4; ++unit) {
        const quint64 step = quint64(1) << (10 * unit);
        // Around the unit's start, its end, and each half tenth of its first units.
        for (const quint64 base : {step, step * 1024})
            for (quint64 d = 0; d < 4; ++d)
                counts.insert(counts.end(), {base - 1 - d, base + d});
        for (quint64 tenth = 0; tenth < 40; ++tenth) {
            // Aims at the middle between two tenths, where rounding flips. For KB and tenth 0 this
            // is 1024 + 51 = 1075, which reads "1 KB", while 1076 reads "1.1 KB". The division
            // rounds down, so the neighbours on both sides are taken too.
            const quint64 half = step + (2 * tenth + 1) * step / 20;
            counts.insert(counts.end(), {half - 1, half, half + 1});
        }
    }
    // A fixed start gives the same counts on each run, so a failure can be repeated. The
    // multiplication is meant to wrap, which unsigned arithmetic defines.
    quint64 seed = 12345;
    for (int i = 0; i < 2000; ++i) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // The first shift leaves a number below 2^44, the second takes off up to 39 more bits. The
        // counts therefore spread from a few bytes to several TB instead of crowding near the top.
        counts.push_back((seed >> 20) >> (seed % 40));
    }
    // These two counts lie on either side of the change of method and must read 1024 GB and 1 TB.
    counts.push_back((quint64(1) << 40) - 1);
    counts.push_back(quint64(1) << 40);
    for (const quint64 count : counts) {
        SCOPED_TRACE(count);
        ASSERT_EQ(KU::BytesToHumanReadable(count), expected(count));
    }
}

// This variant steps by 1000 and keeps two decimals without trailing zeros: 1236 is 1.236 KB and
// reads "1.24 KB". The unit is again chosen before rounding, so 999999 reads "1000 KB".
TEST(KestinSizes, BytesToHumanReadableStraightTable)
{
    struct Case { quint64 count; const char* expected; };
    const Case cases[] = {
        {0, "0 bytes"}, {999, "999 bytes"}, {1500, "1.5 KB"}, {999999, "1000 KB"}, {1234567, "1.23 MB"},
        {1236, "1.24 KB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(str(KU::BytesToHumanReadableStraight(c.count)), c.expected);
    }
}

// Steps are 1000 and one decimal is kept, so 1.01 MHz reads "1 MHz".
TEST(KestinSizes, HertsToHumanReadableTable)
{
    struct Case { quint64 hertz; const char* expected; };
    const Case cases[] = {
        {2400000000ull, "2.4 GHz"}, {1010000, "1 MHz"}, {999, "999 Hz"}, {1000, "1 kHz"}, {2500000000000ull, "2.5 THz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hertz);
        EXPECT_EQ(str(KU::HertsToHumanReadable(c.hertz)), c.expected);
    }
}
