/*
 * Checks the HTML entity table and the escaping and unescaping built on it. The table is compared
 * with Python's html.entities name by name, and then serves as test data itself. Unescaping knows
 * more names than the table, while escaping writes only the table's, so the two are not exact
 * inverses; the round trip test fixes what a text looks like after being read and saved. Named
 * references are resolved before numeric ones, and a replaced character can take part in a further
 * reference, which explains the less obvious expected texts.
 */
#include "web/HTMLEntities.h"

#include "PythonPeer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSet>

using namespace wg;
using namespace Qt::Literals::StringLiterals;

namespace {

// The HTML 4.01 names the table leaves out.
const QStringList kLeftOut = {
    u"ETH"_s, u"THORN"_s, u"fnof"_s, u"lang"_s, u"rang"_s, u"OElig"_s, u"oelig"_s, u"Scaron"_s, u"scaron"_s,
    u"Yuml"_s, u"circ"_s, u"tilde"_s, u"ensp"_s, u"emsp"_s, u"thinsp"_s, u"zwnj"_s, u"zwj"_s, u"lrm"_s,
    u"rlm"_s, u"ndash"_s, u"mdash"_s, u"lsquo"_s, u"rsquo"_s, u"sbquo"_s, u"ldquo"_s, u"rdquo"_s, u"bdquo"_s,
    u"dagger"_s, u"Dagger"_s, u"permil"_s, u"lsaquo"_s, u"rsaquo"_s, u"euro"_s,
};

} // namespace

TEST(HTMLEntitiesTable, MatchesPythonsHtml401TableNameByName)
{
    if (!test::havePython())
        GTEST_SKIP() << "python3 not installed";
    const auto out = test::runPython(
        u"from html.entities import name2codepoint as n\nfor k, v in n.items(): print(k, v)"_s);
    ASSERT_TRUE(out.has_value());
    QHash<QString, uint> html401;
    for (const QByteArray& line : out->split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        // Drops the empty piece after the last line break, and any line that is not a name and a
        // number.
        if (parts.size() == 2)
            html401.insert(QString::fromLatin1(parts[0]), parts[1].toUInt());
    }
    ASSERT_EQ(html401.size(), 252);

    const QList<HTMLEntity>& table = HTMLEntities::Entities();
    // 252 names less the 33 in kLeftOut make 219.
    ASSERT_EQ(table.size(), 219);
    QSet<QString> names;
    QSet<QString> characters;
    for (const HTMLEntity& e : table) {
        SCOPED_TRACE(e.Symbol.toStdString());
        // Stops here on an unknown name, since value() would return 0 for it and the comparison
        // below would mislead.
        ASSERT_TRUE(html401.contains(e.Symbol));
        EXPECT_FALSE(kLeftOut.contains(e.Symbol));
        // The table gives nbsp a plain space, not U+00A0. Several expectations further down depend
        // on this exception.
        const uint expected = e.Symbol == u"nbsp"_s ? 0x20u : html401.value(e.Symbol);
        ASSERT_EQ(e.Character.size(), 1);
        EXPECT_EQ(e.Character.front().unicode(), expected);
        names.insert(e.Symbol);
        characters.insert(e.Character);
    }
    // With 219 distinct names, all known to Python and none left out, the table holds exactly the
    // remaining names. Distinct characters make the lookup from character to name unambiguous.
    EXPECT_EQ(names.size(), 219);
    EXPECT_EQ(characters.size(), 219);
    for (const QString& name : kLeftOut) {
        SCOPED_TRACE(name.toStdString());
        // Unescaping still knows them.
        EXPECT_EQ(HTMLEntities::UnescapeHTML(u"&"_s + name + u";"_s), QString(QChar(char16_t(html401.value(name)))));
    }
}

TEST(HTMLEntities, UnescapePairs)
{
    struct Case {
        QString in;
        QString out;
    };
    // Numeric references are decimal with three or four digits: 065 and 0065 give A, while 38 and
    // 12345 stay as written. In "&#065&#059;" the second reference yields ";", which completes
    // "&#065;" and so gives A. In "&#038;lt;" the ampersand appears only in the numeric pass, too
    // late for the name lt. &nbsp; gives a plain space, but &#160; gives U+00A0.
    const Case cases[] = {
        {u""_s, u""_s},
        {u"&lt;b&gt;"_s, u"<b>"_s},
        {u"a &amp; b"_s, u"a & b"_s},
        {u"&quot;"_s, u"\""_s},
        {u"&eth;"_s, u"\u00f0"_s},
        {u"&Agrave;&agrave;"_s, u"\u00c0\u00e0"_s},
        {u"&Eta;&eta;"_s, u"\u0397\u03b7"_s},
        {u"&nbsp;"_s, u" "_s},
        {u"&#160;"_s, u"\u00a0"_s},
        {u"&#065;&#0065;"_s, u"AA"_s},
        {u"&#038;"_s, u"&"_s},
        {u"&#12345;"_s, u"&#12345;"_s},
        {u"&#x41;"_s, u"&#x41;"_s},
        {u"&#38;"_s, u"&#38;"_s},
        {u"&#;"_s, u"&#;"_s},
        {u"&;"_s, u"&;"_s},
        {u"a & b"_s, u"a & b"_s},
        {u"&amp"_s, u"&amp"_s},
        // A replacement may form a new reference with the text after it.
        {u"&amp;lt;"_s, u"<"_s},
        {u"&amp;amp;"_s, u"&"_s},
        {u"&amp;amp;amp;"_s, u"&"_s},
        {u"&amp;#060;"_s, u"<"_s},
        {u"&#038;#060;"_s, u"<"_s},
        {u"&#038;lt;"_s, u"&lt;"_s},  // named references come first
        {u"&&#035;060;"_s, u"<"_s},
        {u"&#065&#059;"_s, u"A"_s},
        {u"x&amp;y;"_s, u"x&y;"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(HTMLEntities::UnescapeHTML(c.in), c.out);
    }
}

TEST(HTMLEntities, UnknownNamesStayExactlyAsWritten)
{
    // These would otherwise be cut down to their bare names and lost on the
    // next save of a vault entry.
    const QString cases[] = {u"&foo;"_s, u"&AMP;"_s, u"&a;"_s, u"&x&foo;;"_s, u"&Euro;"_s, u"&verylongname;"_s};
    // Names are matched with their case, so AMP and Euro are unknown. The ampersand and the
    // semicolon must survive along with the name.
    for (const QString& text : cases)
        EXPECT_EQ(HTMLEntities::UnescapeHTML(text), text) << text.toStdString();
    EXPECT_EQ(HTMLEntities::UnescapeHTML(u"&euro;&mdash;&rsquo;&ETH;&THORN;"_s), u"\u20ac\u2014\u2019\u00d0\u00de"_s);
}

TEST(HTMLEntities, EscapePairs)
{
    struct Case {
        QString in;
        QString out;
    };
    // Characters without a table entry pass through unescaped, among them the euro sign, the
    // apostrophe and U+00A0. An ampersand is escaped even where it already begins a reference, so
    // escaping twice changes the text; callers unescape first.
    const Case cases[] = {
        {u""_s, u""_s},
        {u"<a href=\"x\">"_s, u"&lt;a href=&quot;x&quot;&gt;"_s},
        {u"a & b"_s, u"a &amp; b"_s},
        {u"\u00e9\u00e0\u00c0\u00f0"_s, u"&eacute;&agrave;&Agrave;&eth;"_s},
        {u"\u00d0\u00de\u20ac\u2014\u2019\u00a0'\r\n"_s, u"\u00d0\u00de\u20ac\u2014\u2019\u00a0'\r\n"_s},
        {u"\u2122\u03a9\u2192"_s, u"&trade;&Omega;&rarr;"_s},
        {u"&amp;"_s, u"&amp;amp;"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(HTMLEntities::EscapeHTML(c.in), c.out);
    }
}

TEST(HTMLEntities, EveryTableCharacterButTheSpaceEscapesAndComesBack)
{
    for (const HTMLEntity& e : HTMLEntities::Entities()) {
        SCOPED_TRACE(e.Symbol.toStdString());
        // The entry's character is the plain space. Escaping it by the table would turn each blank
        // in a text into &nbsp;, so a space has to stay as it is.
        if (e.Symbol == u"nbsp"_s) {
            EXPECT_EQ(HTMLEntities::EscapeHTML(u" "_s), u" "_s);
            continue;
        }
        EXPECT_EQ(HTMLEntities::EscapeHTML(e.Character), u"&"_s + e.Symbol + u";"_s);
        EXPECT_EQ(HTMLEntities::UnescapeHTML(u"&"_s + e.Symbol + u";"_s), e.Character);
    }
}

TEST(HTMLEntities, SaveRoundTripKeepsUserText)
{
    struct Case {
        QString stored;
        QString sent;
    };
    const Case cases[] = {
        {u"&amp;"_s, u"&amp;"_s},
        {u"Tom & Jerry"_s, u"Tom &amp; Jerry"_s},
        {u"&euro;5"_s, u"\u20ac5"_s},  // the character, not "euro5"
        {u"don&rsquo;t"_s, u"don\u2019t"_s},
        {u"&custom; stays"_s, u"&amp;custom; stays"_s},  // shown as written, sent escaped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        // Stored text is unescaped before it is escaped, so "&amp;" does not grow to "&amp;amp;".
        const QString once = HTMLEntities::EscapeHTML(HTMLEntities::UnescapeHTML(c.stored));
        EXPECT_EQ(once, c.sent);
        // A second save must change nothing. "&amp;custom;" unescapes to "&custom;", which is
        // unknown and stays, and then escapes to "&amp;custom;" again.
        EXPECT_EQ(HTMLEntities::EscapeHTML(HTMLEntities::UnescapeHTML(once)), once);
    }
}

TEST(HTMLEntities, Lookups)
{
    // The comma operator runs the first call to its end before ArrayPopulated() is asked.
    EXPECT_TRUE((HTMLEntities::TestHTMLDictionary(), HTMLEntities::ArrayPopulated()));
    EXPECT_EQ(HTMLEntities::GetCharacterForSymbol(u"amp"_s), u"&"_s);
    // A lookup that finds nothing returns its argument. This holds for euro too, which
    // UnescapeHTML can decode but the table does not list.
    EXPECT_EQ(HTMLEntities::GetCharacterForSymbol(u"AMP"_s), u"AMP"_s);
    EXPECT_EQ(HTMLEntities::GetCharacterForSymbol(u"euro"_s), u"euro"_s);
    EXPECT_EQ(HTMLEntities::GetCharacterForSymbol(QString()), QString());
    // The space is in the table under nbsp, yet it comes back as itself, in line with EscapeHTML.
    EXPECT_EQ(HTMLEntities::GetSymbolForCharacter(u" "_s), u" "_s);
    EXPECT_EQ(HTMLEntities::GetSymbolForCharacter(u"<"_s), u"lt"_s);
    EXPECT_EQ(HTMLEntities::GetSymbolForCharacter(u"x"_s), u"x"_s);
    // This lookup works in both directions, from character to name and from name to character, and
    // returns anything else unchanged.
    EXPECT_EQ(HTMLEntities::ReverseHTMLCharacter(u"\u00e9"_s), u"eacute"_s);
    EXPECT_EQ(HTMLEntities::ReverseHTMLCharacter(u"eacute"_s), u"\u00e9"_s);
    EXPECT_EQ(HTMLEntities::ReverseHTMLCharacter(u"a"_s), u"a"_s);
}

TEST(HTMLEntities, HostileTextKeepsItsShape)
{
    // A megabyte of "&amp;" collapses to ampersands, and long runs without a
    // closing ";" stay as they are; each is one linear pass.
    const QString amps = u"&amp;"_s.repeated(200000);
    EXPECT_EQ(HTMLEntities::UnescapeHTML(amps), QString(200000, u'&'));
    const QString nested = u"&"_s + u"amp;"_s.repeated(200000);
    // Each replacement supplies the ampersand for the next "amp;", so 200000 dependent steps
    // shrink the text to one character.
    EXPECT_EQ(HTMLEntities::UnescapeHTML(nested), u"&"_s);
    const QString open = u"&"_s + QString(1000000, u'a');
    EXPECT_EQ(HTMLEntities::UnescapeHTML(open), open);
    const QString semis = u"&"_s + QString(1000000, u'a') + QString(1000, u';');
    // Only the first semicolon could close the reference. Searching back over the million letters
    // from each of the 1000 semicolons would read about a billion characters.
    EXPECT_EQ(HTMLEntities::UnescapeHTML(semis), semis);
}
