// Where choosers start, which extension a save adds, when a message scrolls,
// and how a failure names its file: the dialogs' rules without a window.
#include "platform/DialogRules.h"
#include "platform/DialogService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

#include <pwd.h>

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

TEST(DialogRules, SaveAddsTheExtensionToANameWithoutAKnownOne)
{
    const QString twoDA = QStringLiteral("2DA tables (*.2da *.3da)");
    const QStringList known{QStringLiteral("2da"), QStringLiteral("3da"), QStringLiteral("txt")};
    struct Case {
        QString path;
        QString extension;
        QString written;
    };
    const Case cases[] = {
        {"/home/u/spells-copy", "2da", "/home/u/spells-copy.2da"},
        {"/home/u/spells-copy.2da", "2da", "/home/u/spells-copy.2da"},
        {"/home/u/spells.3da", "2da", "/home/u/spells.3da"},
        {"/home/u/SPELLS.2DA", "2da", "/home/u/SPELLS.2DA"},
        {"/home/u/spells.txt", "2da", "/home/u/spells.txt"},      // a known extension of the user's own stays
        {"/home/u/my.table", "2da", "/home/u/my.table.2da"},      // a dot and another ending: part of the name
        {"/home/u/demo.v2", "mod", "/home/u/demo.v2.mod"},
        {"/home/u/demo-copy", "mod", "/home/u/demo-copy.mod"},
        {"/home/u/demo-copy.mod", "mod", "/home/u/demo-copy.mod"},  // the extension itself, known or not
        {"/home/u/.spells", "2da", "/home/u/.spells.2da"},        // a leading dot starts no extension
        {"/home/u/.2da", "2da", "/home/u/.2da"},                  // ... but a name that is only the ending has it
        {"/home/u/.MOD", "mod", "/home/u/.MOD"},
        {"/home/u/.3da", "2da", "/home/u/.3da"},
        {"/home/u/.mod", "2da", "/home/u/.mod.2da"},
        {"/home/u/v1.2/spells", "2da", "/home/u/v1.2/spells.2da"},
        {"/home/u/spells.", "2da", "/home/u/spells."},             // a dot the user typed last
        {"/home/u/spells", QString(), "/home/u/spells"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.path + QStringLiteral(" | ") + c.extension).toStdString());
        EXPECT_EQ(DialogRules::withChosenExtension(c.path, c.extension, known), c.written);
    }
    // A text keeps any ending typed; a bare name, or a dot-file's, still gets the extension.
    const Case anyEnding[] = {
        {"/home/u/conf.ini", "txt", "/home/u/conf.ini"},
        {"/home/u/copy.cfg", "ini", "/home/u/copy.cfg"},
        {"/home/u/script.nss", "txt", "/home/u/script.nss"},
        {"/home/u/readme.md", "txt", "/home/u/readme.md"},
        {"/home/u/notes", "txt", "/home/u/notes.txt"},
        {"/home/u/.profile", "txt", "/home/u/.profile.txt"},
        {"/home/u/.txt", "txt", "/home/u/.txt"},
        {"/home/u/v1.2/notes", "txt", "/home/u/v1.2/notes.txt"},
    };
    for (const Case& c : anyEnding) {
        SCOPED_TRACE((c.path + QStringLiteral(" | ") + c.extension).toStdString());
        EXPECT_EQ(DialogRules::withChosenExtension(c.path, c.extension, {QStringLiteral("txt"), QStringLiteral("*")}),
                  c.written);
    }
    EXPECT_EQ(DialogRules::firstExtension(twoDA), QStringLiteral("2da"));
    EXPECT_EQ(DialogRules::firstExtension(QStringLiteral("*.tlk *.TLK")), QStringLiteral("tlk"));
    for (const char* filter : {"All Files (*)", "Anything (*.*)", "Tables (*.2d?)", ""})
        EXPECT_EQ(DialogRules::firstExtension(QString::fromLatin1(filter)), QString()) << filter;
    EXPECT_EQ(DialogRules::filterExtensions(QStringLiteral("Archives (*.erf *.mod);;Talk tables (*.tlk *.TLK);;All Files (*)")),
              (QStringList{"erf", "mod", "tlk"}));
}

// Spaces typed after a name are no part of it: "x.mod " is saved as
// "x.mod", not "x.mod .mod". A path that names no file (a folder, "." or
// "..", only spaces) gives no path to save to.
TEST(DialogRules, SpacesAfterANameAreDroppedAndAPathNamingNoFileIsRefused)
{
    const QStringList modules{QStringLiteral("hak"), QStringLiteral("erf"), QStringLiteral("mod")};
    const QStringList text{QStringLiteral("txt"), QStringLiteral("*")};
    struct Case {
        QString path;
        QString extension;
        const QStringList* known;
        QString written;
    };
    const Case cases[] = {
        {"/d/x.mod ", "mod", &modules, "/d/x.mod"},
        {"/d/x.hak  ", "mod", &modules, "/d/x.hak"},
        {"/d/x ", "mod", &modules, "/d/x.mod"},
        {"/d/a b", "mod", &modules, "/d/a b.mod"},   // a space inside a name is the user's
        {"/d/ .mod", "mod", &modules, "/d/ .mod"},
        {"/d/notes.md ", "txt", &text, "/d/notes.md"},
        {"/d/..", "mod", &modules, QString()},
        {"/d/.", "txt", &text, QString()},
        {"/d/", "mod", &modules, QString()},
        {"/d/   ", "txt", &text, QString()},
        {"/d/..", QString(), &modules, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((u'[' + c.path + QStringLiteral("] | ") + c.extension).toStdString());
        EXPECT_EQ(DialogRules::withChosenExtension(c.path, c.extension, *c.known), c.written);
    }
}

// The file's own extension is added while the chooser's first filter is
// chosen, or one that admits it; another filter the user picks gives its own.
TEST(DialogRules, SaveKeepsTheFilesOwnExtensionUntilTheUserPicksAnotherFilter)
{
    const QString archives = QStringLiteral("Archives (*.erf *.mod *.pwc *.hak)");
    const QString sql = QStringLiteral("SQL scripts (*.sql)");
    struct Case {
        QString chosen;
        QString own;
        QString added;
    };
    const Case cases[] = {
        {archives, "mod", "mod"},
        {archives, "sav", "sav"},  // the opening filter, though it lacks the extension
        {archives, QString(), "erf"},
        {sql, "mod", "sql"},       // the user picked another filter
        {QStringLiteral("Modules (*.mod)"), "mod", "mod"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.chosen + QStringLiteral(" | ") + c.own).toStdString());
        EXPECT_EQ(DialogRules::extensionToAdd(c.chosen, archives, c.own), c.added);
    }
}

TEST(DialogRules, TallMessagesScrollInsideTheScreen)
{
    // Measured as laid out: a report of 19 lines that wrap into 57 at 17
    // pixels each scrolls on a 740-pixel screen; three lines do not.
    EXPECT_TRUE(DialogRules::needsScrolling(57 * 17, 740));
    EXPECT_FALSE(DialogRules::needsScrolling(3 * 17, 740));
    EXPECT_FALSE(DialogRules::needsScrolling(370, 740));
    EXPECT_TRUE(DialogRules::needsScrolling(371, 740));
    EXPECT_EQ(DialogRules::messageWidth(1366), 500);
    EXPECT_EQ(DialogRules::messageWidth(800), 400);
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

// A name typed into the save chooser is judged as typed, in the chooser's
// folder: ".." is one folder up, "." this one, an existing folder's name that
// folder, and spaces after a name go before any ending is added. "~" and
// "~user" are home folders unless the folder shown holds that name; quotes
// are part of a name; a folder that does not exist is refused with its reason.
TEST(DialogRules, ATypedNameIsJudgedAsTyped)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString d = root.path() + QStringLiteral("/d");
    const QString home = root.path() + QStringLiteral("/home/u");
    const QString e = root.path() + QStringLiteral("/e");
    ASSERT_TRUE(QDir().mkpath(d + QStringLiteral("/sub")));
    ASSERT_TRUE(QDir().mkpath(home));
    ASSERT_TRUE(QDir().mkpath(e + QStringLiteral("/~root")));
    QFile file(d + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const passwd* rootUser = ::getpwnam("root");
    const QString rootHome = rootUser ? QString::fromLocal8Bit(rootUser->pw_dir) : QString();
    using Kind = DialogRules::TypedName::Kind;
    struct Case {
        QString typed;
        Kind kind;
        QString path;
        QString reason = {};
        QString folder = {};  ///< the chooser's folder; d when empty
    };
    const QString missing = QStringLiteral("The folder \"%1\" does not exist.");
    std::vector<Case> cases = {
        {"..", Kind::Folder, root.path()},
        {".. ", Kind::Folder, root.path()},
        {".", Kind::Folder, d},
        {"sub", Kind::Folder, d + "/sub"},
        {"sub/", Kind::Folder, d + "/sub"},
        {"sub/..", Kind::Folder, d},
        {"../d/sub", Kind::Folder, d + "/sub"},
        {"x ", Kind::File, d + "/x"},
        {"x", Kind::File, d + "/x"},
        {"sub/x.mod  ", Kind::File, d + "/sub/x.mod"},
        {"...", Kind::File, d + "/..."},
        {" x", Kind::File, d + "/ x"},
        {"a\"b", Kind::File, d + "/a\"b"},
        {"\"a\" \"b\"", Kind::File, d + "/\"a\" \"b\""},
        {"\"sub\"", Kind::File, d + "/\"sub\""},
        {e + "/x", Kind::File, e + "/x"},
        {"~/x", Kind::File, home + "/x"},
        {"~", Kind::Folder, home},
        {"~/", Kind::Folder, home},
        {"~root/x", Kind::File, e + "/~root/x", {}, e},
        {"~root", Kind::Folder, e + "/~root", {}, e},
        {"~nosuchuser7/x", Kind::Refused, d + "/~nosuchuser7/x", missing.arg(d + "/~nosuchuser7")},
        {"nosuch/", Kind::Refused, d + "/nosuch", missing.arg(d + "/nosuch")},
        {"nosuch/x", Kind::Refused, d + "/nosuch/x", missing.arg(d + "/nosuch")},
        {"nosuch/deeper/", Kind::Refused, d + "/nosuch/deeper", missing.arg(d + "/nosuch/deeper")},
        {"/nosuch-at-root/x", Kind::Refused, "/nosuch-at-root/x", missing.arg("/nosuch-at-root")},
        {"notes.txt/", Kind::Refused, d + "/notes.txt", QStringLiteral("\"%1\" is not a folder.").arg(d + "/notes.txt")},
        {"notes.txt/x", Kind::Refused, d + "/notes.txt/x", QStringLiteral("\"%1\" is not a folder.").arg(d + "/notes.txt")},
        {"", Kind::Nothing, QString()},
        {"   ", Kind::Nothing, QString()},
    };
    // Another user's home, where it exists: as the shell reads it.
    if (QFileInfo(rootHome).isDir()) {
        cases.push_back({"~root", Kind::Folder, QDir::cleanPath(rootHome)});
        cases.push_back({"~root/x", Kind::File, QDir::cleanPath(rootHome + "/x")});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE((u'[' + c.typed + u']').toStdString());
        const DialogRules::TypedName judged =
            DialogRules::typedName(c.typed, c.folder.isEmpty() ? d : c.folder, home + u'/');
        EXPECT_EQ(judged.kind, c.kind);
        EXPECT_EQ(judged.path, c.path);
        EXPECT_EQ(judged.reason, c.reason);
    }
    EXPECT_EQ(DialogRules::homeOf(QStringLiteral("nosuchuser7")), QString());
    EXPECT_EQ(DialogRules::homeOf(QString()), QString());
}
