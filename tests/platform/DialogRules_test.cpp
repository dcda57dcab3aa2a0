// Where choosers start, which extension a save adds, when a message scrolls,
// and how a failure names its file: the dialogs' rules without a window.
#include "platform/DialogRules.h"
#include "platform/DialogService.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace wg;

namespace {

TEST(DialogRules, ChooserStartsWhereTheUserWasThenAtTheSettingThenAtHome)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString last = root.path() + QStringLiteral("/last");
    const QString setting = root.path() + QStringLiteral("/setting");
    const QString home = root.path() + QStringLiteral("/home");
    const QString gone = root.path() + QStringLiteral("/gone");
    const QString file = setting + QStringLiteral("/spells.2da");
    for (const QString& folder : {last, setting, home})
        ASSERT_TRUE(QDir().mkpath(folder));
    QFile table(file);
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.close();

    struct Case {
        const char* name;
        QString remembered;
        QString requested;
        QString starts;
    };
    const Case cases[] = {
        {"last folder first", last, setting, last},
        {"setting when nothing is remembered", QString(), setting, setting},
        {"setting when the remembered folder is gone", gone, setting, setting},
        {"a file's folder", QString(), file, setting},
        {"home when neither exists", gone, gone + QStringLiteral("/x"), home},
        {"home when nothing is given", QString(), QString(), home},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DialogRules::startFolder(c.remembered, c.requested, home), c.starts);
    }
    EXPECT_EQ(DialogRules::folderToRemember(file, false), setting);
    EXPECT_EQ(DialogRules::folderToRemember(last, true), last);
    EXPECT_EQ(DialogRules::folderToRemember(QString(), false), QString());
}

TEST(DialogRules, SaveAddsTheChosenFiltersFirstExtensionToANameWithout)
{
    const QString twoDA = QStringLiteral("application/2da (*.2da *.3da *.2DA)");
    struct Case {
        QString path;
        QString filter;
        QString written;
    };
    const Case cases[] = {
        {"/home/u/spells-copy", twoDA, "/home/u/spells-copy.2da"},
        {"/home/u/spells-copy.2da", twoDA, "/home/u/spells-copy.2da"},
        {"/home/u/spells.3da", twoDA, "/home/u/spells.3da"},
        {"/home/u/spells.txt", twoDA, "/home/u/spells.txt"},  // an extension of the user's own stays
        {"/home/u/.spells", twoDA, "/home/u/.spells.2da"},    // a leading dot starts no extension
        {"/home/u/v1.2/spells", twoDA, "/home/u/v1.2/spells.2da"},
        {"/home/u/spells", "SQL scripts (*.sql);;All Files (*)", "/home/u/spells.sql"},
        {"/home/u/spells", "All Files (*)", "/home/u/spells"},
        {"/home/u/spells", "Anything (*.*)", "/home/u/spells"},
        {"/home/u/spells", "Tables (*.2d?)", "/home/u/spells"},
        {"/home/u/spells", QString(), "/home/u/spells"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.path + QStringLiteral(" | ") + c.filter).toStdString());
        EXPECT_EQ(DialogRules::withChosenExtension(c.path, c.filter), c.written);
    }
    EXPECT_EQ(DialogRules::firstExtension(twoDA), QStringLiteral("2da"));
    EXPECT_EQ(DialogRules::firstExtension(QStringLiteral("*.tlk *.TLK")), QStringLiteral("tlk"));
}

TEST(DialogRules, TallMessagesScrollInsideTheScreen)
{
    // The KEY export's report of 24 missing BIFs on a 720-line screen scrolls;
    // a three-line failure does not.
    EXPECT_EQ(DialogRules::lineCount(QStringLiteral("one\rtwo\r\nthree\nfour")), 4);
    EXPECT_EQ(DialogRules::lineCount(QString()), 1);
    EXPECT_TRUE(DialogRules::needsScrolling(26, 27, 720));
    EXPECT_FALSE(DialogRules::needsScrolling(3, 27, 720));
    EXPECT_LT(DialogRules::scrollingHeight(720), 720);
    EXPECT_LT(DialogRules::scrollingHeight(600), 600);
}

TEST(DialogRules, FailuresNameTheirFile)
{
    const QString path = QStringLiteral("/home/u/hak/data.erf");
    struct Case {
        QString message;
        QString shown;
    };
    const Case cases[] = {
        {"Not an ERF file: it is shorter than an archive's 160-byte header.",
         "/home/u/hak/data.erf: Not an ERF file: it is shorter than an archive's 160-byte header."},
        {"ERF file /home/u/hak/data.erf cannot be opened: Permission denied",
         "ERF file /home/u/hak/data.erf cannot be opened: Permission denied"},
        {"The file \"data.erf\" could not be saved.", "The file \"data.erf\" could not be saved."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(namingFile(path, c.message), c.shown);
    EXPECT_EQ(namingFile(QString(), QStringLiteral("x")), QStringLiteral("x"));
}

} // namespace
