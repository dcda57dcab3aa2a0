/*
 * Checks the conversions between stored server settings and what the controls show, and the table
 * that binds controls to keys. The database choice and the log level are each tested in both
 * directions, reading a stored text and giving the text to store. The last two tests walk the
 * whole binding table for duplicates, for the one inverted row and for an order that filling the
 * controls relies on.
 */
#include "editors/ServerCFGBindings.h"

#include <gtest/gtest.h>

#include <QSet>

namespace wg {
namespace {

TEST(WindDocServerCFGBindings, DatabaseChoiceFromBothClasses)
{
    struct Case { const char* mySQL; const char* sqlite; const char* choice; };
    // Blanks around the value and its case do not matter, but the rest must be exactly SQL: "
    // SQL\t" counts, while "SQL2" and "S QL" do not.
    const Case cases[] = {
        {"SQL", "SQLoff", "MySQL"},
        {"SQL", "SQL", "MySQL"},  // both claim it: MySQL is asked first
        {"SQLoff", "SQL", "SQLite"},
        {"", "SQL", "SQLite"},
        {"SQLoff", "SQLoff", "None"},
        {"", "", "None"},
        {"sql", "", "MySQL"},
        // An extender file's "class = SQL" line reads as " SQL".
        {" SQL", "", "MySQL"},
        {"", " SQL\t", "SQLite"},
        {"SQL2", "S QL", "None"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mySQL) + " / " + c.sqlite);
        EXPECT_EQ(ServerCFGBindings::databaseChoice(QString::fromLatin1(c.mySQL), QString::fromLatin1(c.sqlite)),
                  QString::fromLatin1(c.choice));
    }
}

TEST(WindDocServerCFGBindings, ClassesOfEachChoice)
{
    struct Case { const char* choice; const char* mySQL; const char* sqlite; };
    // A choice always sets both classes, so picking one database also switches the other off. Read
    // back through databaseChoice, each pair gives the choice it came from.
    const Case cases[] = {
        {"None", "SQLoff", "SQLoff"},
        {"SQLite", "SQLoff", "SQL"},
        {"MySQL", "SQL", "SQLoff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        EXPECT_EQ(ServerCFGBindings::mySQLClassFor(QString::fromLatin1(c.choice)), QString::fromLatin1(c.mySQL));
        EXPECT_EQ(ServerCFGBindings::sqliteClassFor(QString::fromLatin1(c.choice)), QString::fromLatin1(c.sqlite));
    }
}

TEST(WindDocServerCFGBindings, LogLevelRowsAndValues)
{
    struct Case { const char* stored; const char* row; const char* value; };
    // The trimmed text is compared, not its number, so "02" is unknown although it equals 2.
    // Anything unknown shows as Only Errors.
    const Case cases[] = {
        {"0", "Nothing", "0"},
        {"1", "Only Errors", "1"},
        {"2", "Everything", "2"},
        {"", "Only Errors", "1"},
        {"5", "Only Errors", "1"},
        {"3", "Only Errors", "1"},  // the extender's own sample file says 3
        {" 2", "Everything", "2"},  // read from a "loglevel = 2" line
        {"0 ", "Nothing", "0"},
        {"02", "Only Errors", "1"},
        {"two", "Only Errors", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const QString row = ServerCFGBindings::logLevelRow(QString::fromLatin1(c.stored));
        EXPECT_EQ(row, QString::fromLatin1(c.row));
        // The value comes from the row shown, not from the stored text, so an unknown level is
        // normalised: "5" shows as Only Errors and goes back as "1".
        EXPECT_EQ(ServerCFGBindings::logLevelValue(row), QString::fromLatin1(c.value));
    }
}

TEST(WindDocServerCFGBindings, EachControlAndKeyBoundOnce)
{
    QSet<QString> controls;
    QSet<QString> keys;
    int serverOptions = 0;
    for (const ServerCFGBinding& row : ServerCFGBindings::all()) {
        SCOPED_TRACE(row.control.toString().toStdString());
        EXPECT_FALSE(controls.contains(row.control.toString()));
        controls.insert(row.control.toString());
        // Sections and keys match without regard to case in the set file.
        const QString key = (row.section.toString() + u'/' + row.key.toString()).toLower();
        // The section is part of the key, so the same key name may stand in two sections but not
        // twice in one.
        EXPECT_FALSE(keys.contains(key));
        keys.insert(key);
        if (row.section == u"Server Options")
            ++serverOptions;
        // Comparing the two conditions checks both ways: this box must be inverted, and no other
        // row may be.
        EXPECT_EQ(row.inverted, row.control == u"CBDisableAutoSave");
    }
    // 17 text fields and 27 boxes edit the game server's own options.
    EXPECT_EQ(serverOptions, 44);
    // A lookup gives a null pointer for a control without a row, so callers have to test the
    // result.
    EXPECT_NE(ServerCFGBindings::find(u"fieldGamePort"), nullptr);
    EXPECT_EQ(ServerCFGBindings::find(u"PopupMenu6"), nullptr);
}

TEST(WindDocServerCFGBindings, AutosaveIntervalFilledBeforeItsBox)
{
    const auto rows = ServerCFGBindings::all();
    // Gives the control's place in the table, or the table's size when it has no row.
    const auto at = [&](QStringView control) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].control == control)
                return i;
        }
        return rows.size();
    };
    // A missing box would get the table's size and still pass the first comparison; the second
    // rules that out. Together they prove that both rows exist and stand in this order.
    EXPECT_LT(at(u"fieldAutoSaveInterval"), at(u"CBDisableAutoSave"));
    EXPECT_LT(at(u"CBDisableAutoSave"), rows.size());
}

} // namespace
} // namespace wg
