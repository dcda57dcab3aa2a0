// The MySQL script of a talk table.
#include "formats/Dialogger.h"

#include "DialoggerTlkBytes.h"
#include "support/TempRoot.h"

#include <QFile>

#include <gtest/gtest.h>

namespace wg {
namespace {

using namespace Qt::StringLiterals;
using tlktest::RawTable;
using tlktest::textEntry;
using tlktest::tlkBytes;

const QByteArray kHead = "CREATE TABLE dialog (\r\n"
                         "`dl_dlid` int(11)  default NULL,`LABEL` longtext default NULL,\r\n"
                         "UNIQUE KEY  (`dl_dlid`)\r\n"
                         ") ENGINE=MyISAM DEFAULT CHARSET=latin1;\r\n";

class DialoggerSql : public TempRootTest {
protected:
    bool open(Dialogger& d, const QList<QByteArray>& texts, const QString& name)
    {
        RawTable t;
        for (const QByteArray& text : texts)
            t.entries.append(textEntry(text));
        return d.openTLKFile(FolderItem(writeFile(name, tlkBytes(t))));
    }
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
    ASSERT_TRUE(open(d, {"Entry zero", "", "****", "Three", "", "Five"}, u"dialog.tlk"_s));
    d.saveStringValueToDictionary(0, QStringLiteral("Zero edited"), false);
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
    const Case cases[] = {
        {"It's", "It\\'s"},
        {"one\r\ntwo", "one\\rtwo"},
        {"one\ntwo", "one\\rtwo"},
        {"say \"hi\"", "say \\\"hi\\\""},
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
    ASSERT_TRUE(open(d, {"Zero", "", "****"}, u"custom.tlk"_s));
    EXPECT_EQ(script(d), kHead);
}

TEST_F(DialoggerSql, FailuresGiveFalse)
{
    Dialogger never;
    EXPECT_FALSE(never.saveSQLFile(FolderItem(root() + QStringLiteral("a.sql"))));
    Dialogger fresh;
    fresh.initTLKFile();
    fresh.saveStringValueToDictionary(1, QStringLiteral("x"), false);
    EXPECT_FALSE(fresh.saveSQLFile(FolderItem(root() + QStringLiteral("b.sql"))));
    EXPECT_FALSE(QFile::exists(root() + QStringLiteral("a.sql")));
    EXPECT_FALSE(QFile::exists(root() + QStringLiteral("b.sql")));

    Dialogger d;
    ASSERT_TRUE(open(d, {"", "A"}, u"dialog.tlk"_s));
    EXPECT_FALSE(d.saveSQLFile(FolderItem()));
    EXPECT_FALSE(d.saveSQLFile(FolderItem(root() + QStringLiteral("missing/out.sql"))));
}

TEST_F(DialoggerSql, ExistingScriptIsReplaced)
{
    const QString target = writeFile(u"out.sql"_s, "old script that is longer than the new one ......................"
                                                    "..........................................................");
    Dialogger d;
    ASSERT_TRUE(open(d, {"", ""}, u"dialog.tlk"_s));
    ASSERT_TRUE(d.saveSQLFile(FolderItem(target)));
    EXPECT_EQ(readFile(target), kHead);
}

} // namespace
} // namespace wg
