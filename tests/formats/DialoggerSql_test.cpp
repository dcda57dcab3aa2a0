// The MySQL script of a talk table.
#include "formats/Dialogger.h"

#include "DialoggerTlkBytes.h"
#include "SqlTestSupport.h"
#include "support/TempRoot.h"

#include <QFile>

#include <gtest/gtest.h>

namespace wg {
namespace {

using namespace Qt::StringLiterals;
using tlktest::RawTable;
using tlktest::textEntry;
using tlktest::tlkBytes;

// The part of the script that comes before the entries, three statements in all. It ends in CR LF
// and each INSERT begins with its own CR LF, so a blank line separates the two and nothing follows
// the last INSERT. The tests below append the INSERT lines they expect to it and compare whole
// files.
const QByteArray kHead = "SET NAMES utf8mb4;\r\n"
                         "SET SESSION sql_mode = '';\r\n"
                         "CREATE TABLE dialog (\r\n"
                         "`dl_dlid` int(11)  default NULL,`LABEL` longtext default NULL,\r\n"
                         "UNIQUE KEY  (`dl_dlid`)\r\n"
                         ") ENGINE=MyISAM DEFAULT CHARSET=utf8mb4;\r\n";

class DialoggerSql : public TempRootTest {
protected:
    // The position in the list is the entry's index, so the lists begin with a text for entry 0.
    // The file name matters as well: the ids in the script depend on it.
    bool open(Dialogger& d, const QList<QByteArray>& texts, const QString& name)
    {
        RawTable t;
        for (const QByteArray& text : texts)
            t.entries.append(textEntry(text));
        return d.openTLKFile(FolderItem(writeFile(name, tlkBytes(t))));
    }
    // Uses EXPECT because gtest's ASSERT macros need a function that returns void. Repeated calls
    // in one test write the same out.sql again.
    QByteArray script(Dialogger& d)
    {
        const FolderItem out(root() + QStringLiteral("out.sql"));
        EXPECT_TRUE(d.saveSQLFile(out));
        return readFile(out.path());
    }
};

TEST_F(DialoggerSql, HelloExampleExactly)
{
    Dialogger d;
    ASSERT_TRUE(open(d, {"", "Hello"}, u"dialog.tlk"_s));
    EXPECT_EQ(script(d), kHead + "\r\nINSERT INTO `dialog` (`dl_dlid`,`LABEL`) VALUES ('1', 'Hello');");
}

TEST_F(DialoggerSql, IdsFollowTheTableFileName)
{
    struct Case {
        const char16_t* name;
        const char* firstId;
        const char* secondId;
    };
    // Only the whole name dialog.tlk, in any case, gives the plain index as id. Other names add
    // 16777216: entry 1 of custom.tlk becomes 16777217. A name that merely starts with "dialog",
    // or lacks the extension, counts as another name.
    const Case cases[] = {
        {u"Dialog.TLK", "1", "2"},
        {u"dialog.tlk", "1", "2"},
        {u"custom.tlk", "16777217", "16777218"},
        {u"dialog.backup.tlk", "16777217", "16777218"},
        {u"dialog", "16777217", "16777218"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.name).toStdString());
        Dialogger d;
        ASSERT_TRUE(open(d, {"", "A", "B"}, QString::fromUtf16(c.name)));
        EXPECT_EQ(script(d), kHead + "\r\nINSERT INTO `dialog` (`dl_dlid`,`LABEL`) VALUES ('" + c.firstId
                      + "', 'A');\r\nINSERT INTO `dialog` (`dl_dlid`,`LABEL`) VALUES ('" + c.secondId + "', 'B');");
    }
}

TEST_F(DialoggerSql, SkippedEntriesLeaveGaps)
{
    Dialogger d;
    // Six entries, 0 to 5. Entries 1 and 4 are empty and 2 is the "****" filler, so they get no
    // INSERT, and the ids of the others do not move up to close the gap.
    ASSERT_TRUE(open(d, {"Entry zero", "", "****", "Three", "", "Five"}, u"dialog.tlk"_s));
    // Entry 0 gets no INSERT even when its text was set by hand.
    d.saveStringValueToDictionary(0, QStringLiteral("Zero edited"), false);
    // Index 6 is one past the file's last entry and is still written; index 7, set next, is not.
    d.saveStringValueToDictionary(6, QStringLiteral("Held past the end"), false);
    d.saveStringValueToDictionary(7, QStringLiteral("Too far"), false);
    EXPECT_EQ(script(d), kHead + "\r\nINSERT INTO `dialog` (`dl_dlid`,`LABEL`) VALUES ('3', 'Three');"
                                 "\r\nINSERT INTO `dialog` (`dl_dlid`,`LABEL`) VALUES ('5', 'Five');"
                                 "\r\nINSERT INTO `dialog` (`dl_dlid`,`LABEL`) VALUES ('6', 'Held past the end');");
}

TEST_F(DialoggerSql, TextsAreEscapedOnOneLine)
{
    struct Case {
        QByteArray text;
        QByteArray escaped;
    };
    // A quote is doubled rather than given a backslash, since doubling is read alike whether or
    // not the server knows backslash escapes. CR LF becomes one \n, not two. Double and curly
    // quotes and other UTF-8 text pass unchanged. The literals are split before "curly" because
    // its c is a hex digit and would be taken into the \x escape.
    const Case cases[] = {
        {"It's", "It''s"},
        {"one\r\ntwo", "one\\ntwo"},
        {"one\ntwo", "one\\ntwo"},
        {"one\rtwo", "one\\ntwo"},
        {"say \"hi\"", "say \"hi\""},
        {"\xE2\x80\x98" "curly\xE2\x80\x99", "\xE2\x80\x98" "curly\xE2\x80\x99"},
        {"back\\slash", "back\\\\slash"},
        {"tab\there", "tab\\there"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        Dialogger d;
        ASSERT_TRUE(open(d, {"", c.text}, u"dialog.tlk"_s));
        EXPECT_EQ(script(d), kHead + "\r\nINSERT INTO `dialog` (`dl_dlid`,`LABEL`) VALUES ('1', '" + c.escaped + "');");
    }
}

TEST_F(DialoggerSql, NoEntryGivesTheFourHeaderLines)
{
    Dialogger d;
    // Each of these entries is one the script leaves out. The save still succeeds and writes the
    // header alone.
    ASSERT_TRUE(open(d, {"Zero", "", "****"}, u"custom.tlk"_s));
    EXPECT_EQ(script(d), kHead);
}

TEST_F(DialoggerSql, FailuresGiveFalse)
{
    Dialogger never;
    EXPECT_FALSE(never.saveSQLFile(FolderItem(root() + QStringLiteral("a.sql"))));
    Dialogger fresh;
    // A table made in memory is refused even though it holds a text: saveSQLFile wants a table
    // opened from a file. Neither refusal may leave a file behind.
    fresh.initTLKFile();
    fresh.saveStringValueToDictionary(1, QStringLiteral("x"), false);
    EXPECT_FALSE(fresh.saveSQLFile(FolderItem(root() + QStringLiteral("b.sql"))));
    EXPECT_FALSE(QFile::exists(root() + QStringLiteral("a.sql")));
    EXPECT_FALSE(QFile::exists(root() + QStringLiteral("b.sql")));

    Dialogger d;
    ASSERT_TRUE(open(d, {"", "A"}, u"dialog.tlk"_s));
    // A null target gives false here, whereas WriteTLKFile raises NilObjectException for one.
    EXPECT_FALSE(d.saveSQLFile(FolderItem()));
    EXPECT_FALSE(d.saveSQLFile(FolderItem(root() + QStringLiteral("missing/out.sql"))));
}

TEST_F(DialoggerSql, ExistingScriptIsReplaced)
{
    const QString target = writeFile(u"out.sql"_s, "old script that is longer than the new one ......................"
                                                    "..........................................................");
    Dialogger d;
    ASSERT_TRUE(open(d, {"", ""}, u"dialog.tlk"_s));
    // This table has no text to write, so the result must equal the header exactly; a byte left of
    // the old script would show.
    ASSERT_TRUE(d.saveSQLFile(FolderItem(target)));
    EXPECT_EQ(readFile(target), kHead);
}

// Talk-table texts come from downloaded content: whatever they hold, each
// stays one value of its own INSERT whether the server reads backslash
// escapes or not, and reads back exactly (line breaks as LF) where it does.
TEST_F(DialoggerSql, HostileTextsStayValuesInEveryMode)
{
    const QList<QByteArray> texts = {
        "x'); DROP TABLE victim; -- ",
        "\\'); DROP TABLE victim; -- ",
        "ends with \\",
        "quote then backslash '\\",
        "one\r\ntwo\rthree\nfour",
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E caf\xC3\xA9 \xE2\x80\x98" "curly\xE2\x80\x99 \xE2\x80\x9C" "double\xE2\x80\x9D",
    };
    Dialogger d;
    // The empty entry 0 comes first, so texts[i] is entry i + 1 and its INSERT is statement 3 + i,
    // after the three of the header.
    QList<QByteArray> entries{""};
    entries += texts;
    ASSERT_TRUE(open(d, entries, u"dialog.tlk"_s));
    const QByteArray bytes = script(d);
    const QString text = QString::fromUtf8(bytes);
    // The same script is split under both readings of a backslash. The text \'); is written as
    // \\''); and with escapes that reads as one backslash and one quote, without them as two
    // backslashes and one quote. In neither case does the value end early.
    for (const bool backslashes : {true, false}) {
        SCOPED_TRACE(backslashes ? "backslash escapes" : "no backslash escapes");
        const QList<sqltest::Statement> found = sqltest::statements(text, backslashes);
        // Stops the test on a wrong count, because the loop below indexes found by position.
        ASSERT_EQ(found.size(), 3 + texts.size());
        EXPECT_EQ(found[0].text, u"SET NAMES utf8mb4");
        EXPECT_EQ(found[1].text, u"SET SESSION sql_mode = ?");
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const sqltest::Statement& insert = found[3 + i];
            EXPECT_EQ(insert.text, u"INSERT INTO `dialog` (`dl_dlid`,`LABEL`) VALUES (?, ?)");
            ASSERT_EQ(insert.literals.size(), 2);
            QString expected = QString::fromUtf8(texts[i]);
            // CR LF has to be replaced before a lone CR, or each pair would turn into two line
            // feeds.
            expected.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
            // Without backslash escapes a doubled backslash stays two characters and \n stays a
            // backslash and an n, so texts holding either cannot read back exactly. For those only
            // the shape of the statement is checked.
            if (backslashes || (!expected.contains(u'\\') && !expected.contains(u'\n'))) {
                EXPECT_EQ(insert.literals[1], expected);
            }
        }
    }

    // SQLite takes a backslash as a plain character, so this runs the script through a real engine
    // in the mode without escapes. The victim table must keep its one row and dialog must get all
    // six texts.
    const auto loaded = sqltest::sqliteRun(
        root(), u"CREATE TABLE dialog(dl_dlid, LABEL); CREATE TABLE victim(x); INSERT INTO victim VALUES(1);"_s, bytes,
        u"SELECT count(*) FROM victim; SELECT count(*) FROM dialog; SELECT LABEL FROM dialog WHERE dl_dlid = '1';"_s);
    if (!loaded)
        GTEST_SKIP() << "sqlite3 is not installed";
    // The first text holds no backslash and no line break, so it has to come back exactly.
    EXPECT_EQ(*loaded, u"1\n6\nx'); DROP TABLE victim; -- \n"_s);
}

} // namespace
} // namespace wg
