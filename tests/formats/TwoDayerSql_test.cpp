#include "TwoDayerTestSupport.h"

#include "SqlTestSupport.h"

#include "formats/Dialogger.h"
#include "formats/SqlScript.h"
#include "support/FileRewrite.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

namespace wg {
namespace {

// A TLK V3.0 table whose entry i holds texts[i] (no text when empty).
QByteArray talkTable(const QStringList& texts)
{
    const auto count = static_cast<qint32>(texts.size());
    QByteArray data;
    QByteArray records;
    const auto put32 = [](QByteArray& out, quint32 v) {
        char b[4];
        qToLittleEndian<quint32>(v, b);
        out.append(b, 4);
    };
    for (const QString& text : texts) {
        const QByteArray bytes = text.toUtf8();
        put32(records, bytes.isEmpty() ? 0 : 1);
        records.append(QByteArray(16, '\0'));
        put32(records, 0);
        put32(records, 0);
        put32(records, static_cast<quint32>(data.size()));
        put32(records, static_cast<quint32>(bytes.size()));
        put32(records, 0);
        data += bytes;
    }
    QByteArray file = "TLK V3.0";
    put32(file, 0);
    put32(file, static_cast<quint32>(count));
    put32(file, static_cast<quint32>(20 + 40 * count));
    return file + records + data;
}

class TwoDayerSql : public TwoDayerTest {
protected:
    QString exportOf(TwoDayer& table)
    {
        const QString path = root() + QStringLiteral("out.sql");
        EXPECT_TRUE(table.saveSQLFile(FolderItem(path)));
        // Every script first sets its encoding and a session mode in which its escapes hold.
        const QString text = QString::fromUtf8(readFile(path));
        const QString preamble = QStringLiteral("SET NAMES utf8mb4;\r\nSET SESSION sql_mode = '';\r\n");
        EXPECT_TRUE(text.startsWith(preamble)) << text.left(80).toStdString();
        return text.mid(preamble.size());
    }
    // Installs a talk table of 500 entries: "Text i", entry 7 with a curly apostrophe.
    void installTalkTable()
    {
        QStringList texts;
        for (int i = 0; i < 500; ++i)
            texts << QStringLiteral("Text %1").arg(i);
        texts[7] = QStringLiteral(u"Bob’s Sword");
        const QString path = writeFile(QStringLiteral("tlk/dialog.tlk"), talkTable(texts));
        App::kestinPreferences().KestinSetPathDialogTLK(path);
    }
};

const QByteArray kSkills = "2DA V2.0\n\n"
                           "   Label         Name Description Untrained\n"
                           "0  AnimalEmpathy 269  349         0\n"
                           "1  Concentration 270  350         1\n";

TEST_F(TwoDayerSql, WorkedExample)
{
    TwoDayer table;
    ASSERT_TRUE(readText(table, kSkills, QStringLiteral("skills.2da")));
    EXPECT_EQ(exportOf(table),
              QStringLiteral("CREATE TABLE `skills` (\r\n"
                             "`sk_skid` int(11)  default NULL,`Label` varchar(13) default NULL,"
                             "`Name` varchar(255) default NULL,`Description` text default NULL,"
                             "`Untrained` varchar(9) default NULL,\r\n"
                             "UNIQUE KEY  (`sk_skid`)\r\n"
                             ") ENGINE=MyISAM DEFAULT CHARSET=utf8mb4;\r\n"
                             "\r\n"
                             "INSERT INTO `skills` (`sk_skid`, `Label`, `Name`, `Description`, `Untrained`) "
                             "VALUES ('0', 'AnimalEmpathy', '269', '349', '0');\r\n"
                             "INSERT INTO `skills` (`sk_skid`, `Label`, `Name`, `Description`, `Untrained`) "
                             "VALUES ('1', 'Concentration', '270', '350', '1');"));
}

TEST_F(TwoDayerSql, IdColumnFollowsTheTableName)
{
    struct Case {
        const char* file;
        const char* table;
        const char* key;
    };
    const Case cases[] = {
        {"feat.2da", "feat", "fe_feid"},        {"Feat.2DA", "Feat", "fe_feid"},
        {"feats.2da", "feats", "id"},           {"classes.2da", "classes", "cl_clid"},
        {"racialsubtypes.2da", "racialsubtypes", "sr_srid"},
        {"RacialTypes.2da", "RacialTypes", "rt_rtid"},
        {"skills.2da", "skills", "sk_skid"},    {"my.feat.2da", "my.feat", "id"},
        {"nodot", "", "id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TwoDayer table;
        ASSERT_TRUE(readText(table, "2DA V2.0\n\n   A\n0 a\n", QString::fromLatin1(c.file)));
        const QStringList lines = exportOf(table).split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), 6);
        EXPECT_EQ(lines[0], QStringLiteral("CREATE TABLE `%1` (").arg(QString::fromLatin1(c.table)));
        EXPECT_EQ(lines[2], QStringLiteral("UNIQUE KEY  (`%1`)").arg(QString::fromLatin1(c.key)));
        EXPECT_EQ(lines[5], QStringLiteral("INSERT INTO `%1` (`%2`, `A`) VALUES ('0', 'a');")
                                .arg(QString::fromLatin1(c.table), QString::fromLatin1(c.key)));
    }
}

TEST_F(TwoDayerSql, Cases)
{
    struct Case {
        const char* what;
        QByteArray table;
        QString definitions;  ///< line 2
        QStringList inserts;  ///< lines 6 on, each after "INSERT INTO `t` "
    };
    const Case cases[] = {
        {"nameless and star columns are left out, also last", "2DA V2.0\n\n   A **** B ****\n0 a x b y z\n",
         QStringLiteral("`id` int(11)  default NULL,`A` varchar(1) default NULL,`B` varchar(1) default NULL,"),
         {QStringLiteral("(`id`, `A`, `B`) VALUES ('0', 'a', 'b');")}},
        {"two id columns", "2DA V2.0\n\n   ID A\n0 7 a\n",
         QStringLiteral("`id` int(11)  default NULL,`id_2` int(11)  default NULL,`A` varchar(1) default NULL,"),
         {QStringLiteral("(`id`, `id_2`, `A`) VALUES ('0', '0', 'a');")}},
        {"padding, void and voided rows give no insert",
         "2DA V2.0\n\n   Label Cost\n0 a 1\n1 padding 1\n2 **** 1\n3 d 1\n",
         QStringLiteral("`id` int(11)  default NULL,`Label` varchar(7) default NULL,`Cost` varchar(4) default NULL,"),
         {QStringLiteral("(`id`, `Label`, `Cost`) VALUES ('0', 'a', '1');"),
          QStringLiteral("(`id`, `Label`, `Cost`) VALUES ('3', 'd', '1');")}},
        {"void rows without a label column", "2DA V2.0\n\n   Cost Kind\n0 **** 1\n1 5 2\n",
         QStringLiteral("`id` int(11)  default NULL,`Cost` varchar(4) default NULL,`Kind` varchar(4) default NULL,"),
         {QStringLiteral("(`id`, `Cost`, `Kind`) VALUES ('1', '5', '2');")}},
        {"stars and empty cells give two quotes", "2DA V2.0\n\n   A B C\n0 x **** \"\"\n",
         QStringLiteral("`id` int(11)  default NULL,`A` varchar(1) default NULL,`B` varchar(4) default NULL,`C` varchar(1) default NULL,"),
         {QStringLiteral("(`id`, `A`, `B`, `C`) VALUES ('0', 'x', '', '');")}},
        {"quotes and backslashes are escaped", "2DA V2.0\n\n   A B\n0 it's \"a\\b\"\n",
         QStringLiteral("`id` int(11)  default NULL,`A` varchar(4) default NULL,`B` varchar(3) default NULL,"),
         {QStringLiteral("(`id`, `A`, `B`) VALUES ('0', 'it''s', 'a\\\\b');")}},
        {"kinds", "2DA V2.0\n\n   MetaMagic TargetType STRREF SpellDesc\n0 1 2 3 4\n",
         QStringLiteral("`id` int(11)  default NULL,`MetaMagic` varchar(9) default NULL,`TargetType` varchar(10) default NULL,"
                        "`STRREF` varchar(255) default NULL,`SpellDesc` text default NULL,"),
         {QStringLiteral("(`id`, `MetaMagic`, `TargetType`, `STRREF`, `SpellDesc`) VALUES ('0', '1', '2', '3', '4');")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoDayer table;
        ASSERT_TRUE(readText(table, c.table, QStringLiteral("t.2da")));
        const QStringList lines = exportOf(table).split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), 5 + c.inserts.size());
        EXPECT_EQ(lines[1], c.definitions);
        for (qsizetype i = 0; i < c.inserts.size(); ++i)
            EXPECT_EQ(lines[5 + i], QStringLiteral("INSERT INTO `t` ") + c.inserts[i]);
    }
}

TEST_F(TwoDayerSql, TableWithoutRowsEndsAfterClosingLine)
{
    TwoDayer table;
    ASSERT_TRUE(readText(table, "2DA V2.0\n\n   A\n", QStringLiteral("t.2da")));
    // Only the cell store's columns are declared; a table without cells has none.
    EXPECT_EQ(exportOf(table), QStringLiteral("CREATE TABLE `t` (\r\n\r\n"
                                              "UNIQUE KEY  (`id`)\r\n) ENGINE=MyISAM DEFAULT CHARSET=utf8mb4;\r\n"));
}

// Names and cells from the file stay data: they cannot end an identifier or
// a string early.
TEST_F(TwoDayerSql, CraftedNamesAndCellsStayQuoted)
{
    TwoDayer table;
    ASSERT_TRUE(readText(table, "2DA V2.0\n\n   A`B`;DROP\n0 \"x'); DROP TABLE users; --\"\n",
                         QStringLiteral("evil`; DROP TABLE t; --.2da")));
    const QStringList lines = exportOf(table).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], QStringLiteral("CREATE TABLE `evil``; DROP TABLE t; --` ("));
    EXPECT_EQ(lines[1], QStringLiteral("`id` int(11)  default NULL,`A``B``;DROP` varchar(25) default NULL,"));
    EXPECT_EQ(lines[5], QStringLiteral("INSERT INTO `evil``; DROP TABLE t; --` (`id`, `A``B``;DROP`) "
                                       "VALUES ('0', 'x''); DROP TABLE users; --');"));
}

TEST_F(TwoDayerSql, FileFailures)
{
    TwoDayer table;
    ASSERT_TRUE(readText(table, kSkills, QStringLiteral("skills.2da")));
    EXPECT_FALSE(table.saveSQLFile(FolderItem()));
    EXPECT_FALSE(table.saveSQLFile(FolderItem(root() + QStringLiteral("missing/out.sql"))));
    const QString path = writeFile(QStringLiteral("old.sql"), "old");
    EXPECT_TRUE(table.saveSQLFile(FolderItem(path)));
    EXPECT_TRUE(readFile(path).startsWith("SET NAMES utf8mb4;\r\nSET SESSION sql_mode = '';\r\nCREATE TABLE `skills`"));
}

TEST_F(TwoDayerSql, ReferencesBecomeTalkTableTexts)
{
    installTalkTable();
    TwoDayer table;
    ASSERT_TRUE(readText(table, "2DA V2.0\n\n   Label Name Description Cost\n0 a 7 12x 7\n1 b 0 600 -3\n2 c **** abc 1\n",
                         QStringLiteral("t.2da")));
    const QStringList lines = exportOf(table).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 8);
    const QString head = QStringLiteral("INSERT INTO `t` (`id`, `Label`, `Name`, `Description`, `Cost`) VALUES ");
    EXPECT_EQ(lines[5], head + QStringLiteral("('0', 'a', 'Bob’s Sword', 'Text 12', '7');"));
    EXPECT_EQ(lines[6], head + QStringLiteral("('1', 'b', '0', '600', '-3');"));
    EXPECT_EQ(lines[7], head + QStringLiteral("('2', 'c', '', 'abc', '1');"));
}

// A talk table rewritten behind the export (same size, times put back) gives
// no texts: the export says so and writes nothing, rather than the numbers.
TEST_F(TwoDayerSql, ATalkTableThatRefusesItsTextsStopsTheExport)
{
    installTalkTable();
    TwoDayer table;
    ASSERT_TRUE(readText(table, kSkills, QStringLiteral("skills.2da")));
    EXPECT_EQ(table.viewOffset(269), QStringLiteral("Text 269"));
    const QString tlk = root() + QStringLiteral("tlk/dialog.tlk");
    QByteArray other = readFile(tlk);
    other.replace("Text 3", "TEXT 3");
    ASSERT_TRUE(test::rewriteKeepingTimes(tlk, other));
    const QString path = root() + QStringLiteral("out.sql");
    EXPECT_FALSE(table.saveSQLFile(FolderItem(path)));
    EXPECT_EQ(table.sqlError(), QStringLiteral("The SQL file was not written: the talk table ") + tlk
                                    + QStringLiteral(" cannot be read: the talk table changed on disk; reopen it"));
    EXPECT_FALSE(QFileInfo::exists(path));
}

// Cells can hold anything a crafted table puts there: each stays one value
// of its row's INSERT whether the server reads backslash escapes or not, and
// reads back exactly where it does.
TEST_F(TwoDayerSql, HostileCellsStayValuesInEveryMode)
{
    const QStringList cells = {
        QStringLiteral("x'); DROP TABLE victim; -- "),
        QStringLiteral("\\'); DROP TABLE victim; -- "),
        QStringLiteral("ends with \\"),
        QStringLiteral("nul") + QChar(0) + QStringLiteral("byte"),
        QStringLiteral("one\r\ntwo"),
        QStringLiteral("tab\tand ctrl-z") + QChar(26),
        QStringLiteral(u"日本語 café ‘curly’ “double” \"plain\""),
    };
    TwoDayer table;
    ASSERT_TRUE(readText(table, "2DA V2.0\n\n   Label\n", QStringLiteral("victim.2da")));
    for (qsizetype i = 0; i < cells.size(); ++i)
        table.setValue(static_cast<qint32>(i), 1, cells[i], false);
    const QString path = root() + QStringLiteral("out.sql");
    ASSERT_TRUE(table.saveSQLFile(FolderItem(path)));
    const QByteArray bytes = readFile(path);
    for (const bool backslashes : {true, false}) {
        SCOPED_TRACE(backslashes ? "backslash escapes" : "no backslash escapes");
        const QList<sqltest::Statement> found = sqltest::statements(QString::fromUtf8(bytes), backslashes);
        ASSERT_EQ(found.size(), 3 + cells.size());
        for (qsizetype i = 0; i < cells.size(); ++i) {
            const sqltest::Statement& insert = found[3 + i];
            EXPECT_EQ(insert.text, u"INSERT INTO `victim` (`id`, `Label`) VALUES (?, ?)");
            ASSERT_EQ(insert.literals.size(), 2);
            EXPECT_EQ(insert.literals[0], QString::number(i));
            if (backslashes || i == 0 || i == cells.size() - 1) {
                EXPECT_EQ(insert.literals[1], cells[i]);
            }
        }
    }

    const auto loaded = sqltest::sqliteRun(
        root(), QStringLiteral("CREATE TABLE victim(id, Label);"), bytes,
        QStringLiteral("SELECT count(*) FROM victim; SELECT Label FROM victim WHERE id = '0' OR id = '6' ORDER BY id;"));
    if (!loaded)
        GTEST_SKIP() << "sqlite3 is not installed";
    EXPECT_EQ(*loaded, QStringLiteral(u"7\nx'); DROP TABLE victim; -- \n日本語 café ‘curly’ “double” \"plain\"\n"));
}

// Names a database would take as one (letter case ignored, or a second id
// column) become unique with a suffix, and the script loads.
TEST_F(TwoDayerSql, RepeatedColumnNamesBecomeUnique)
{
    TwoDayer table;
    ASSERT_TRUE(readText(table, "2DA V2.0\n\n   Label label ID Label_2 id\n0 a b 7 c 9\n", QStringLiteral("dup.2da")));
    const QString path = root() + QStringLiteral("out.sql");
    ASSERT_TRUE(table.saveSQLFile(FolderItem(path)));
    const QString script = QString::fromUtf8(readFile(path));
    EXPECT_TRUE(script.contains(QStringLiteral("INSERT INTO `dup` (`id`, `Label`, `label_2`, `id_2`, `Label_2_2`, `id_3`) "
                                               "VALUES ('0', 'a', 'b', '0', 'c', '0');")))
        << script.toStdString();
    EXPECT_TRUE(script.contains(QStringLiteral("UNIQUE KEY  (`id`)")));

    // sqlite3 takes the script once the MySQL-only table syntax is put its way.
    QString portable = script;
    portable.replace(QStringLiteral("UNIQUE KEY  ("), QStringLiteral("UNIQUE ("))
        .replace(QString::fromLatin1(SqlScript::tableOptions()), QStringLiteral(");\r\n"));
    const auto loaded = sqltest::sqliteRun(root(), QString(), portable.toUtf8(),
                                           QStringLiteral("SELECT Label, label_2, Label_2_2, id_3 FROM dup;"));
    if (!loaded)
        GTEST_SKIP() << "sqlite3 is not installed";
    EXPECT_EQ(*loaded, QStringLiteral("a|b|c|0\n"));
}

using TwoDayerTalk = TwoDayerSql;

TEST_F(TwoDayerTalk, ViewOffset)
{
    installTalkTable();
    TwoDayer table;
    EXPECT_EQ(table.viewOffset(0), QString());
    EXPECT_EQ(table.viewOffset(-5), QString());
    EXPECT_EQ(table.DialogObject(), nullptr);

    EXPECT_EQ(table.viewOffset(3), QStringLiteral("Text 3"));
    EXPECT_EQ(table.intMaxTLKValue(), 500);
    EXPECT_EQ(table.viewOffset(499), QStringLiteral("Text 499"));
    EXPECT_EQ(table.viewOffset(500), QString());
    EXPECT_EQ(table.viewOffset(501), QString());
    EXPECT_EQ(table.viewOffset(16777216 + 3), QString());
}

TEST_F(TwoDayerTalk, MissingTalkTable)
{
    struct Case {
        const char* what;
        QString path;
    };
    const Case cases[] = {
        {"no path", QString()},
        {"missing file", QStringLiteral("/nonexistent/dialog.tlk")},
        {"not a talk table", QStringLiteral("NOTTLK")},
        {"a folder", QStringLiteral("FOLDER")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString path = c.path;
        if (path == u"NOTTLK")
            path = writeFile(QStringLiteral("bad.tlk"), "2DA V2.0\n");
        if (path == u"FOLDER") {
            path = root() + QStringLiteral("tlkfolder/");
            QDir().mkpath(path);
        }
        App::kestinPreferences().KestinSetPathDialogTLK(path);
        TwoDayer table;
        EXPECT_EQ(table.viewOffset(3), QString());
        EXPECT_EQ(table.intMaxTLKValue(), 0);
        ASSERT_NE(table.DialogObject(), nullptr);
        EXPECT_EQ(table.DialogObject()->Count(), 0);
    }
}

} // namespace
} // namespace wg
