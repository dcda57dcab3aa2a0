// The reader of Steam's KeyValues library files: the forms Steam writes, and
// damaged or hostile text refused with its line and reason.
#include "games/SteamKeyValues.h"

#include "support/TempRoot.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace wg {
namespace {

using Node = SteamKeyValues::Node;

// "key=value" for a value, "key{...}" for a section, entries joined by ";".
std::string shape(const Node& node)
{
    std::string out;
    for (qsizetype i = 0; i < node.children.size(); ++i) {
        const Node& child = node.children.at(i);
        if (i > 0)
            out += ';';
        out += child.key.toStdString();
        out += child.section ? '{' + shape(child) + '}' : '=' + child.value.toStdString();
    }
    return out;
}

TEST(SteamKeyValues, ReadsTheFormsSteamWrites)
{
    struct Case {
        const char* what;
        QByteArray text;
        std::string shape;
    };
    const Case cases[] = {
        {"new library list",
         "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"/home/u/.local/share/Steam\"\n"
         "\t\t\"apps\"\n\t\t{\n\t\t\t\"704450\"\t\t\"123\"\n\t\t}\n\t}\n}\n",
         "libraryfolders{0{path=/home/u/.local/share/Steam;apps{704450=123}}}"},
        {"old library list", "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1\"\n\t\"1\"\t\t\"/mnt/games\"\n}\n",
         "LibraryFolders{TimeNextStatsReport=1;1=/mnt/games}"},
        {"escapes", R"("k" "C:\\Steam \"x\"\tend\q")", "k=C:\\Steam \"x\"\tend\\q"},
        {"bare words, comments and conditions",
         "// written by hand\nAppState { appid 2760 [$LINUX] // the id\n installdir \"NWN 2\" }",
         "AppState{appid=2760;installdir=NWN 2}"},
        {"empty values and sections", "\"a\" \"\" \"b\" { }", "a=;b{}"},
        {"byte order mark and UTF-8", "\xEF\xBB\xBF\"name\" \"Caf\xC3\xA9\"", "name=Caf\xC3\xA9"},
        {"nothing", "  \n// only a comment\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SteamKeyValues::Result result = SteamKeyValues::parse(c.text);
        EXPECT_EQ(result.error, QString());
        EXPECT_EQ(shape(result.root), c.shape);
    }
}

TEST(SteamKeyValues, LookupsIgnoreLetterCaseAndTakeTheFirst)
{
    const SteamKeyValues::Result result =
        SteamKeyValues::parse("\"AppState\" { \"InstallDir\" \"first\" \"installdir\" \"second\" \"sub\" { } }");
    ASSERT_TRUE(result.ok());
    const Node* state = result.root.child(u"appstate");
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->text(u"INSTALLDIR"), u"first"_s);
    EXPECT_EQ(state->text(u"sub"), QString()); // a section has no text
    EXPECT_EQ(state->child(u"missing"), nullptr);
}

TEST(SteamKeyValues, DamagedTextIsRefusedWithItsLine)
{
    QByteArray deep;
    for (int i = 0; i <= SteamKeyValues::kMaxDepth; ++i)
        deep += "\"k\" {\n";
    QByteArray many;
    for (qsizetype i = 0; i <= SteamKeyValues::kMaxEntries; ++i)
        many += "a b\n";
    struct Case {
        const char* what;
        QByteArray text;
        QString error;
    };
    const Case cases[] = {
        {"quote not closed", "\"a\"\n\"b\nc", u"line 2: a quoted text is not closed"_s},
        {"section not closed", "\"a\"\n{\n\"b\" \"c\"\n", u"line 4: the section \"a\" is not closed"_s},
        {"brace closing nothing", "\"a\" \"b\"\n}", u"line 2: \"}\" closes no section"_s},
        {"key without value", "\"a\" { \"b\" }", u"line 1: the key \"b\" has no value"_s},
        {"key at the end", "\"a\"", u"line 1: the key \"a\" has no value"_s},
        {"brace without key", "{ \"a\" \"b\" }", u"line 1: \"{\" has no key before it"_s},
        {"condition not closed", "\"a\" \"b\" [$WIN32\n", u"line 1: a condition opened with \"[\" is not closed"_s},
        {"nested too deep", deep, u"line %1: sections nested deeper than 32"_s.arg(SteamKeyValues::kMaxDepth + 1)},
        {"too many entries", many, u"line 200001: more than 200000 entries"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SteamKeyValues::Result result = SteamKeyValues::parse(c.text);
        EXPECT_EQ(result.error, c.error);
        EXPECT_TRUE(result.root.children.isEmpty());
    }
}

class SteamKeyValuesFile : public TempRootTest {};

TEST_F(SteamKeyValuesFile, FilesAreReadUpToTheCapAndNamedInErrors)
{
    const QString good = writeFile(u"good.vdf"_s, "\"a\" \"b\"");
    EXPECT_EQ(shape(SteamKeyValues::read(good).root), "a=b");

    const QString damaged = writeFile(u"damaged.vdf"_s, "\"a\" {");
    EXPECT_EQ(SteamKeyValues::read(damaged).error, damaged + u", line 1: the section \"a\" is not closed"_s);

    // One byte over the cap: refused before it is parsed.
    QByteArray big(SteamKeyValues::kMaxFileBytes + 1, ' ');
    big.prepend("\"a\" \"b\"");
    const QString large = writeFile(u"large.vdf"_s, big);
    const SteamKeyValues::Result refused = SteamKeyValues::read(large);
    EXPECT_EQ(refused.error, large + u": larger than the 4194304 bytes a library file may hold"_s);
    EXPECT_TRUE(refused.root.children.isEmpty());

    const QString missing = root() + u"missing.vdf"_s;
    EXPECT_TRUE(SteamKeyValues::read(missing).error.startsWith(missing + u": "_s));
}

} // namespace
} // namespace wg
