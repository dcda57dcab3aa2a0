/*
 * Checks how highlight definitions are loaded from XML or built in code, how they colour text, and
 * how they are saved and loaded again. The colouring tests pass a sink of callbacks to
 * highlight(); a helper collects the colours per character, and a second one folds them into a
 * readable string such as "[if]=kw[ ]=d". One sample definition serves the colouring rules, the
 * cancelling test and the round trip, so changing its contexts or their order affects all three.
 * The file tests need a temporary folder, while the others work in memory.
 */
#include "formats/HighlightDefinition.h"

#include "platform/FolderItem.h"
#include "platform/RuntimeException.h"
#include "support/TempRoot.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace wg {
namespace {

// The values from here to kTodo match the colours in the sample definition below, and each is
// distinct so that a run can be named from its colour alone.
constexpr quint32 kDefault = 0x000000;
constexpr quint32 kKeyword = 0x0000FF;
constexpr quint32 kComment = 0x008000;
constexpr quint32 kString = 0xFF0000;
constexpr quint32 kCall = 0x800080;
constexpr quint32 kTodo = 0xFF8800;
// Has bits above the 24 used by an RGB colour, so it can't be mistaken for a colour from the
// definitions used here.
constexpr quint32 kUnset = 0xFFFFFFFF;

// The colour of every character after one pass; kUnset where none was set.
std::vector<quint32> colours(HighlightDefinition& definition, const QString& text)
{
    std::vector<quint32> out(static_cast<size_t>(text.size()), kUnset);
    HighlightSink sink;
    sink.setColor = [&](qsizetype start, qsizetype length, quint32 rgb) {
        // Stops at the end of the text, so a run reported too long can't write past the vector.
        // Where runs overlap, the later call wins.
        for (qsizetype i = start; i < start + length && i < text.size(); ++i)
            out[static_cast<size_t>(i)] = rgb;
    };
    // The sink has no cancelled callback, so the pass is expected to finish and return true.
    EXPECT_TRUE(definition.highlight(text, sink));
    return out;
}

// The text with each run of one colour wrapped as "[text]=name".
std::string runs(HighlightDefinition& definition, const QString& text)
{
    const std::vector<quint32> c = colours(definition, text);
    const auto name = [](quint32 rgb) -> std::string {
        switch (rgb) {
        case kDefault: return "d";
        case kKeyword: return "kw";
        case kComment: return "com";
        case kString: return "str";
        case kCall: return "call";
        case kTodo: return "todo";
        case kUnset: return "NONE";
        default: return "other";
        }
    };
    std::string out;
    qsizetype i = 0;
    // Neighbours of equal colour are joined even if they were set by separate calls. The result
    // therefore shows colours, not how many calls the highlighter made.
    while (i < text.size()) {
        qsizetype j = i;
        while (j < text.size() && c[size_t(j)] == c[size_t(i)])
            ++j;
        out += "[" + text.mid(i, j - i).toStdString() + "]=" + name(c[size_t(i)]);
        i = j;
    }
    return out;
}

const char* const kDefinition = R"(<?xml version="1.0"?>
<HIGHLIGHTDEFINITION version="1">
  <name>Test</name>
  <other><name>ignored</name></other>
  <contexts defaultColor="0" caseSensitive="no">
    <highlightContext name="Comment" highlightColor="#008000">
      <startRegEx>/\*</startRegEx>
      <endRegEx>\*/</endRegEx>
      <unknown>x</unknown>
      <highlightContext name="Todo" highlightColor="FF8800">
        <keywords><string>TODO</string></keywords>
      </highlightContext>
    </highlightContext>
    <highlightContext name="String" highlightColor="#FF0000">
      <regExes><string>"[^"\r\n]*"</string></regExes>
    </highlightContext>
    <highlightContext name="Keywords" highlightColor="#0000FF">
      <keywords><string>in</string><string>int</string><string>if</string></keywords>
    </highlightContext>
    <highlightContext name="Call" highlightColor="#800080">
      <entryRegEx>([A-Za-z_]\w*)\s*\(</entryRegEx>
    </highlightContext>
  </contexts>
</HIGHLIGHTDEFINITION>
)";

TEST(HighlightDefinitionColour, Rules)
{
    HighlightDefinition d;
    ASSERT_TRUE(d.loadFromXml(QString::fromUtf8(kDefinition)));
    struct Case { const char* text; const char* expected; };
    const Case cases[] = {
        {"", ""},
        {"IF If if", "[IF]=kw[ ]=d[If]=kw[ ]=d[if]=kw"},
        {"iffy int in", "[iffy ]=d[int]=kw[ ]=d[in]=kw"},
        {"a /* if\nTODO */ b", "[a ]=d[/* if\n]=com[TODO]=todo[ */]=com[ b]=d"},
        {"x /* open if", "[x ]=d[/* open if]=com"},
        {"s = \"if\" in", "[s = ]=d[\"if\"]=str[ ]=d[in]=kw"},
        // The rest of an entry match after its group is left as it was.
        {"Foo (1)", "[Foo]=call[ (]=NONE[1)]=d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(runs(d, QString::fromUtf8(c.text)), c.expected);
    }
}

// A regular expression takes the first alternative that fits, so with "in" listed before "int" a
// plain alternation could colour two letters and leave the "t". Both orders must colour the whole
// word.
TEST(HighlightDefinitionColour, KeywordOrderDoesNotSplitWords)
{
    for (const char* order : {"<string>in</string><string>int</string>", "<string>int</string><string>in</string>"}) {
        SCOPED_TRACE(order);
        HighlightDefinition d;
        ASSERT_TRUE(d.loadFromXml(QStringLiteral("<highlightDefinition version=\"1.0\"><contexts>"
                                                 "<highlightContext highlightColor=\"0000FF\"><keywords>")
                                  + QString::fromUtf8(order)
                                  + QStringLiteral("</keywords></highlightContext></contexts></highlightDefinition>")));
        EXPECT_EQ(runs(d, QStringLiteral("int x in")), "[int]=kw[ x ]=d[in]=kw");
    }
}

TEST(HighlightDefinitionColour, NoContextsGiveTheDefaultColour)
{
    HighlightDefinition d;
    ASSERT_TRUE(d.loadFromXml(QStringLiteral("<highlightDefinition version=\"1\"><name>n</name></highlightDefinition>")));
    // Set after loading, which shows that the colour is looked up when highlighting and is not
    // fixed by the load.
    d.setDefaultColor(0x123456);
    const std::vector<quint32> c = colours(d, QStringLiteral("abc"));
    EXPECT_EQ(c, (std::vector<quint32>{0x123456, 0x123456, 0x123456}));
}

TEST(HighlightDefinitionColour, EarlierContextWinsAndEmptyMatchesMoveOn)
{
    HighlightDefinition d;
    auto first = std::make_unique<HighlightContext>();
    first->addRegEx(QStringLiteral("ab"));
    first->setHighlightColor(kKeyword);
    auto second = std::make_unique<HighlightContext>();
    second->addRegEx(QStringLiteral("abc"));
    second->setHighlightColor(kString);
    // A pattern that matches the empty string everywhere must not stall the scan.
    auto empty = std::make_unique<HighlightContext>();
    empty->addRegEx(QStringLiteral("x*"));
    empty->setHighlightColor(kComment);
    // The order of adding decides which context wins. At position 0 both "ab" and "abc" match, and
    // the first one added takes it although it is shorter. The scan goes on at "c", where "abc" no
    // longer fits, and the empty matches of "x*" there and at the blank leave the default colour.
    d.addContext(std::move(first));
    d.addContext(std::move(second));
    d.addContext(std::move(empty));
    EXPECT_EQ(runs(d, QStringLiteral("abc xx")), "[ab]=kw[c ]=d[xx]=com");
}

// addRegEx accepts the broken pattern, and the error comes only from highlight(). The counter
// shows that it is raised before the sink receives anything, so no text is left half coloured.
TEST(HighlightDefinitionColour, MalformedPatternRaisesBeforeAnyColour)
{
    HighlightDefinition d;
    auto bad = std::make_unique<HighlightContext>();
    bad->addRegEx(QStringLiteral("(unclosed"));
    d.addContext(std::move(bad));
    int set = 0;
    HighlightSink sink;
    sink.setColor = [&](qsizetype, qsizetype, quint32) { ++set; };
    EXPECT_THROW(d.highlight(QStringLiteral("text"), sink), InvalidArgumentException);
    EXPECT_EQ(set, 0);
}

TEST(HighlightDefinitionColour, CancelledPassStops)
{
    HighlightDefinition d;
    ASSERT_TRUE(d.loadFromXml(QString::fromUtf8(kDefinition)));
    int runsSet = 0;
    HighlightSink sink;
    sink.setColor = [&](qsizetype, qsizetype, quint32) { ++runsSet; };
    // Asks to stop once three runs are set. The text has 15 runs, eight words and seven blanks, so
    // a pass that ignored the request would go well beyond the limit below.
    sink.cancelled = [&] { return runsSet >= 3; };
    EXPECT_FALSE(d.highlight(QStringLiteral("if if if if if if if if"), sink));
    // Allows one run more than the threshold, since a run may still be set between the third one
    // and the next look at the callback.
    EXPECT_LE(runsSet, 4);
}

TEST(HighlightDefinitionXml, Attributes)
{
    struct Case { const char* xml; bool loads; };
    // The version is compared as a number, so "1" and "1.0" both load, while a missing,
    // non-numeric or higher one is refused. An empty name or an empty keyword string fails the
    // whole load, but an empty keyword list is accepted. The element "c" shows that a context may
    // have any tag name.
    const Case cases[] = {
        {"<highlightDefinition version=\"1\"/>", true},
        {"<highlightDefinition version=\"1.0\"/>", true},
        {"<highlightDefinition version=\"2.0\"/>", false},
        {"<highlightDefinition/>", false},
        {"<highlightDefinition version=\"one\"/>", false},
        {"<somethingElse version=\"1\"/>", false},
        {"<highlightDefinition version=\"1\"><name/></highlightDefinition>", false},
        {"<highlightDefinition version=\"1\"><contexts><c><keywords><string/></keywords></c></contexts></highlightDefinition>", false},
        {"<highlightDefinition version=\"1\"><contexts><c><keywords/></c></contexts></highlightDefinition>", true},
        {"<highlightDefinition version=\"1\"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        HighlightDefinition d;
        EXPECT_EQ(d.loadFromXml(QString::fromUtf8(c.xml)), c.loads);
    }
    // "YES" counts in any case, a short colour such as "#FF" is read as plain hexadecimal 0xFF,
    // and a context without a colour gets 0.
    HighlightDefinition yes;
    ASSERT_TRUE(yes.loadFromXml(QStringLiteral("<highlightDefinition version=\"1\"><contexts caseSensitive=\"YES\" "
                                               "defaultColor=\"#FF\"><anyName><keywords/></anyName>"
                                               "</contexts></highlightDefinition>")));
    EXPECT_TRUE(yes.CaseSensitive());
    EXPECT_EQ(yes.DefaultColor(), 0xFFu);
    ASSERT_EQ(yes.contexts().size(), 1u);
    EXPECT_EQ(yes.contexts().front()->HighlightColor(), 0u);
    // Only "yes" turns case sensitivity on; "true" loads without an error but leaves it off.
    HighlightDefinition truthy;
    ASSERT_TRUE(truthy.loadFromXml(QStringLiteral("<highlightDefinition version=\"1\"><contexts caseSensitive=\"true\" "
                                                  "defaultColor=\"FF0000\"/></highlightDefinition>")));
    EXPECT_FALSE(truthy.CaseSensitive());
    EXPECT_EQ(truthy.DefaultColor(), 0xFF0000u);
}

// Null strings and a null sub-context are dropped silently, so the lists stay empty and no
// exception is raised.
TEST(HighlightDefinitionXml, AddingIgnoresEmptyTexts)
{
    HighlightContext c;
    c.addKeyword(QString());
    c.addRegEx(QString());
    c.addSubContext(nullptr);
    EXPECT_TRUE(c.keywords().isEmpty());
    EXPECT_TRUE(c.regexes().isEmpty());
    EXPECT_TRUE(c.subContexts().empty());
}

// Gives the file tests a suite name of their own on top of the temporary folder fixture.
class HighlightDefinitionFiles : public TempRootTest {};

TEST_F(HighlightDefinitionFiles, RoundTrip)
{
    HighlightDefinition d;
    ASSERT_TRUE(d.loadFromXml(QString::fromUtf8(kDefinition)));
    // A context with nothing but a name becomes the fifth one. It covers the case of an element
    // without children, which is written self-closed with the colour "#0".
    auto bare = std::make_unique<HighlightContext>();
    bare->setName(QStringLiteral("Bare"));
    d.addContext(std::move(bare));
    const FolderItem file(root() + QStringLiteral("def.xml"));
    ASSERT_TRUE(d.saveAsXml(file));
    const QString written = QString::fromUtf8(readFile(file.path()));
    EXPECT_TRUE(written.contains(QStringLiteral("\n\t<name>Test</name>")));
    // The order of an element's attributes is the XML writer's own.
    const auto element = [&](const QString& name, const QString& color, const QString& end) {
        return written.contains(QStringLiteral("<highlightContext name=\"%1\" highlightColor=\"%2\"%3").arg(name, color, end))
            || written.contains(QStringLiteral("<highlightContext highlightColor=\"%2\" name=\"%1\"%3").arg(name, color, end));
    };
    EXPECT_TRUE(written.contains(QStringLiteral("\n\t\t<highlightContext ")));
    // Colours are written without leading zeros, so 0x008000 becomes "#8000". Reading it back as
    // hexadecimal gives the same value, as checked further down.
    EXPECT_TRUE(element(QStringLiteral("Comment"), QStringLiteral("#8000"), QStringLiteral(">")));
    EXPECT_TRUE(written.contains(QStringLiteral("\n\t\t\t<startRegEx>/\\*</startRegEx>")));
    EXPECT_TRUE(written.contains(QStringLiteral("\n\t\t\t\t<keywords>\n\t\t\t\t\t<string>TODO</string>\n\t\t\t\t</keywords>")));
    EXPECT_TRUE(element(QStringLiteral("Bare"), QStringLiteral("#0"), QStringLiteral("/>")));

    HighlightDefinition back;
    ASSERT_TRUE(back.loadFromXml(file));
    EXPECT_EQ(back.Name(), u"Test");
    EXPECT_FALSE(back.CaseSensitive());
    // Four contexts come from the sample and one was added here. The indexes used below rely on
    // the order surviving the save.
    ASSERT_EQ(back.contexts().size(), 5u);
    const HighlightContext& comment = *back.contexts()[0];
    EXPECT_EQ(comment.Name(), u"Comment");
    EXPECT_EQ(comment.HighlightColor(), kComment);
    EXPECT_EQ(comment.StartRegEx(), u"/\\*");
    EXPECT_EQ(comment.EndRegEx(), u"\\*/");
    ASSERT_EQ(comment.subContexts().size(), 1u);
    EXPECT_EQ(comment.subContexts()[0]->keywords(), QStringList{QStringLiteral("TODO")});
    // The pattern holds quotes and backslashes, which must come back unchanged after being written
    // to XML and parsed again.
    EXPECT_EQ(back.contexts()[1]->regexes(), QStringList{QStringLiteral("\"[^\"\\r\\n]*\"")});
    EXPECT_EQ(back.contexts()[2]->keywords(),
              (QStringList{QStringLiteral("in"), QStringLiteral("int"), QStringLiteral("if")}));
    EXPECT_EQ(back.contexts()[3]->EntryRegEx(), u"([A-Za-z_]\\w*)\\s*\\(");
    EXPECT_EQ(runs(back, QStringLiteral("a /* TODO */ if")), "[a ]=d[/* ]=com[TODO]=todo[ */]=com[ ]=d[if]=kw");

    // The written file is well-formed XML to an independent parser.
    if (!QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty()) {
        QProcess lint;
        lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file.path()});
        // Waits at most ten seconds and ends the test otherwise, because the exit code means
        // something only once the process has finished. Where the tool isn't installed, the whole
        // check is skipped.
        ASSERT_TRUE(lint.waitForFinished(10000));
        EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
    }
    // An empty target and a missing source are both reported by a false return, not by an
    // exception.
    EXPECT_FALSE(d.saveAsXml(FolderItem()));
    EXPECT_FALSE(back.loadFromXml(FolderItem(root() + QStringLiteral("missing.xml"))));
}

} // namespace
} // namespace wg
