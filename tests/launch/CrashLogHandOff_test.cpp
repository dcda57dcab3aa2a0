// A crashed game's log moved into the program's error-log folder.
#include "launch/CrashLogHandOff.h"

#include "platform/RuntimeException.h"
#include "support/FileSizeLimit.h"
#include "support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace wg {
namespace {

// Checks how CrashLogHandOff names a crash log's copy, and then what run() does with logs in a
// temporary game folder. The run() tests judge it by its return value, by the files left in the
// game and program folders, and by what the offer and notice callbacks recorded. In these tests
// true means that a new copy was written; a missing, already kept or unreadable log gives false,
// and a failed write raises an exception. Names depend on the log's creation time, so a test that
// needs the copy's name works it out before run() takes the log away.
TEST(CrashLogHandOffNames, GameAndLocalCreationTime)
{
    // The parts of the time are padded to two digits and follow the game's tag directly: NWN2 at
    // 14:07:09 on 5 March 2009 gives NWN2, then 20090305140709.
    EXPECT_EQ(CrashLogHandOff::copyName(QStringLiteral("NWN2"), QDateTime(QDate(2009, 3, 5), QTime(14, 7, 9))),
              QStringLiteral("NWN220090305140709errorlog.txt"));
    EXPECT_EQ(CrashLogHandOff::copyName(QStringLiteral("NWN1"), QDateTime(QDate(2010, 12, 31), QTime(23, 59, 59))),
              QStringLiteral("NWN120101231235959errorlog.txt"));
    // The log's name is not just the tag in lower case: NWN1 loses its digit and becomes
    // nwn_errorlog.txt.
    EXPECT_EQ(CrashLogHandOff::crashLogName(QStringLiteral("NWN2")), QStringLiteral("nwn2_errorlog.txt"));
    EXPECT_EQ(CrashLogHandOff::crashLogName(QStringLiteral("NWN1")), QStringLiteral("nwn_errorlog.txt"));
}

class CrashLogHandOffRun : public TempRootTest {};

// One sequence over the same folders, where each step builds on the state left by the one before,
// so the order matters.
TEST_F(CrashLogHandOffRun, MovesTheLogAndOffersOnlyANewCopy)
{
    const FolderItem game(root() + QStringLiteral("Game"));
    const QString program = root() + QStringLiteral("Program/logs/errors/");
    QStringList offers;
    const auto offer = [&](const QString& title, const QString& text, const QString& message) {
        // Each offer adds three strings, so a size of 3 means exactly one offer. The first 40
        // characters of the message end just after "crashed,", which is as far as the text is
        // compared.
        offers << title << text << message.left(40);
    };

    // No log: nothing happens, no folder is made.
    ASSERT_TRUE(game.CreateAsFolder());
    EXPECT_FALSE(CrashLogHandOff::run(QStringLiteral("NWN2"), game, program, true, offer));
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("Program/logs")));

    // The other game's log is left alone.
    const QString log = writeFile(QStringLiteral("Game/nwn2_errorlog.txt"), "boom\n");
    EXPECT_FALSE(CrashLogHandOff::run(QStringLiteral("NWN1"), game, program, true, offer));
    EXPECT_TRUE(QFileInfo::exists(log));

    // Has to be worked out before the run that moves the log, since the creation time is read from
    // the log file itself.
    const QString copy = root() + QStringLiteral("Program/logs/errors/") +
                         CrashLogHandOff::copyName(QStringLiteral("NWN2"), CrashLogHandOff::creationTime(log));
    EXPECT_TRUE(CrashLogHandOff::run(QStringLiteral("NWN2"), game, program, true, offer));
    EXPECT_FALSE(QFileInfo::exists(log));
    EXPECT_EQ(readFile(copy), QByteArray("boom\n"));
    ASSERT_EQ(offers.size(), 3);
    EXPECT_EQ(offers[0], QStringLiteral("NWN2 Error Log"));
    EXPECT_EQ(offers[1], QStringLiteral("boom\n"));
    EXPECT_EQ(offers[2], QStringLiteral("The NWN2 program has previously crashed,"));

    // A second run right after finds nothing left.
    EXPECT_FALSE(CrashLogHandOff::run(QStringLiteral("NWN2"), game, program, true, offer));
    EXPECT_EQ(offers.size(), 3);
}

TEST_F(CrashLogHandOffRun, ReportsOffMeansNoOffer)
{
    const FolderItem game(root() + QStringLiteral("Game"));
    const QString program = root() + QStringLiteral("Program/logs/errors/");
    int offered = 0;
    const auto offer = [&](const QString&, const QString&, const QString&) { ++offered; };

    const QString log = writeFile(QStringLiteral("Game/nwn_errorlog.txt"), "first");
    // The result is true although offers are switched off: it tells of the copy, not of the offer.
    EXPECT_TRUE(CrashLogHandOff::run(QStringLiteral("NWN1"), game, program, false, offer));
    EXPECT_EQ(offered, 0);
    EXPECT_FALSE(QFileInfo::exists(log));
    // Exactly one file is expected, so it is found by listing the folder and its time-based name
    // need not be known.
    const QStringList copies = QDir(program).entryList(QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(readFile(program + copies.first()), QByteArray("first"));
}

// The copy's name is taken (two logs in one second, or the hour repeated when
// summer time ends): the log goes to the next free name, and both texts are
// kept. A copy of the very same bytes is the log kept by an earlier run that
// could not delete it: the log goes, with no second copy and no offer.
TEST_F(CrashLogHandOffRun, ATakenCopyNameKeepsBothTexts)
{
    const FolderItem game(root() + QStringLiteral("Game"));
    const QString program = root() + QStringLiteral("Program/logs/errors/");
    struct Case {
        const char* name;
        QList<QByteArray> taken;  ///< the copies already there, under the first names of the log's second
        // Also the expected result of run(), and whether the log's text is offered.
        bool written;
        int copyIndex;  ///< the name the log is found under afterwards (1-based)
    };
    const Case cases[] = {
        {"another log's copy of that name", {"an older crash"}, true, 2},
        {"two other copies of that second", {"an older crash", "a second one"}, true, 3},
        {"this log's copy kept before", {"boom\n"}, false, 1},
        {"this log's copy kept as the second name", {"an older crash", "boom\n"}, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the copies of the previous case, which would otherwise take names and upset the
        // file count below.
        QDir(program).removeRecursively();
        const QString log = writeFile(QStringLiteral("Game/nwn2_errorlog.txt"), "boom\n");
        // Read from the new log in every case, because the planted copies only collide if their
        // names carry this log's own second.
        const QDateTime created = CrashLogHandOff::creationTime(log);
        // Name indexes start at 1, so the first planted text gets index 1 and the second gets
        // index 2.
        for (qsizetype i = 0; i < c.taken.size(); ++i)
            writeFile(QStringLiteral("Program/logs/errors/") +
                          CrashLogHandOff::copyName(QStringLiteral("NWN2"), created, int(i) + 1),
                      c.taken[i]);
        QStringList offered;
        const auto offer = [&](const QString&, const QString& text, const QString&) { offered << text; };
        EXPECT_EQ(CrashLogHandOff::run(QStringLiteral("NWN2"), game, program, true, offer), c.written);
        EXPECT_FALSE(QFileInfo::exists(log));
        for (qsizetype i = 0; i < c.taken.size(); ++i)
            EXPECT_EQ(readFile(program + CrashLogHandOff::copyName(QStringLiteral("NWN2"), created, int(i) + 1)),
                      c.taken[i]);
        EXPECT_EQ(readFile(program + CrashLogHandOff::copyName(QStringLiteral("NWN2"), created, c.copyIndex)),
                  QByteArray("boom\n"));
        // Hidden files are counted too, so a leftover working file would show. One older copy plus
        // a written one makes 2; a log already kept under the first name leaves 1.
        EXPECT_EQ(QDir(program).entryList(QDir::Files | QDir::Hidden).size(),
                  c.taken.size() + (c.written ? 1 : 0));
        EXPECT_EQ(offered, c.written ? QStringList{QStringLiteral("boom\n")} : QStringList());
    }
    EXPECT_EQ(CrashLogHandOff::copyName(QStringLiteral("NWN2"), QDateTime(QDate(2009, 3, 5), QTime(14, 7, 9)), 2),
              QStringLiteral("NWN220090305140709-2errorlog.txt"));
}

TEST_F(CrashLogHandOffRun, ACopyThatCannotBeWrittenKeepsTheLog)
{
    const FolderItem game(root() + QStringLiteral("Game"));
    const QString program = root() + QStringLiteral("Program/logs/errors/");
    const QByteArray text(6000, 'e');
    const QString log = writeFile(QStringLiteral("Game/nwn2_errorlog.txt"), text);
    // Stays empty if nothing was thrown, which the assertion below tells apart from an exception
    // with an empty message.
    std::optional<QString> error;
    {
        // The 6000 bytes of the log do not fit under 2048, so the copy fails while it is being
        // written. The inner block ends the limit before the results are checked.
        const FileSizeLimit full(2048);
        try {
            (void)CrashLogHandOff::run(QStringLiteral("NWN2"), game, program, false, {});
        } catch (const NilObjectException& e) {
            error = e.Message;
        }
    }
    ASSERT_TRUE(error);
    // This is the system's own text for a write past the file size limit, so the cause has to
    // reach the caller within the exception's message.
    EXPECT_TRUE(error->contains(QStringLiteral("File too large"))) << error->toStdString();
    EXPECT_EQ(readFile(log), text);
    // No partial copy may remain, not even a hidden one; a later run could otherwise find a broken
    // text under the log's name.
    EXPECT_TRUE(QDir(program).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A log name that is a pipe, a link (here to /dev/zero) or a file past the
// cap is not read: it is renamed aside with its reason told once, and
// nothing is raised, so the start it runs before goes on. In a folder that
// takes no rename it stays, and is told about only once.
TEST_F(CrashLogHandOffRun, AnOddLogIsSetAsideWithOneNotice)
{
    const FolderItem game(root() + QStringLiteral("Game"));
    const QString program = root() + QStringLiteral("Program/logs/errors/");
    ASSERT_TRUE(game.CreateAsFolder());
    const QString log = root() + QStringLiteral("Game/nwn2_errorlog.txt");
    const QString aside = log + QStringLiteral(".unread");
    struct Case {
        const char* name;
        // Creates the odd file under the log's name and returns false if that fails, which stops
        // the test before run() is called.
        std::function<bool()> make;
        QString notice;
    };
    const QString renamed = QStringLiteral(" It was renamed to nwn2_errorlog.txt.unread and is not read.");
    // Reading would never end for /dev/zero, and opening a pipe that has no writer can block, so
    // these cases would hang the test if run() tried to read them.
    const Case cases[] = {
        {"a pipe", [&] { return ::mkfifo(QFile::encodeName(log).constData(), 0600) == 0; },
         QStringLiteral("The crash log ") + log + QStringLiteral(" is not a regular file.") + renamed},
        {"a link to an endless device", [&] { return QFile::link(QStringLiteral("/dev/zero"), log); },
         QStringLiteral("The crash log ") + log + QStringLiteral(" is a link.") + renamed},
        {"a file past the cap",
         [&] {
             // One byte past the cap is the smallest size to be refused. Resizing sets the length
             // without the test having to build that much data.
             QFile f(log);
             return f.open(QIODevice::WriteOnly) && f.resize(CrashLogHandOff::kMaxLogBytes + 1);
         },
         QStringLiteral("The crash log ") + log + QStringLiteral(" is larger than 16 MB.") + renamed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.make());
        QStringList notices;
        const auto notice = [&](const QString& message) { notices << message; };
        EXPECT_FALSE(CrashLogHandOff::run(QStringLiteral("NWN2"), game, program, false, {}, notice));
        // The first call has renamed the file, so this one finds no log under the name and must
        // stay silent.
        EXPECT_FALSE(CrashLogHandOff::run(QStringLiteral("NWN2"), game, program, false, {}, notice));
        EXPECT_EQ(notices, QStringList{c.notice});
        // exists() follows a link to its target while isSymLink() looks at the path itself, so
        // both are needed to show that nothing is left under the name.
        EXPECT_FALSE(QFileInfo(log).exists() || QFileInfo(log).isSymLink());
        EXPECT_TRUE(QFileInfo(aside).exists() || QFileInfo(aside).isSymLink());
        EXPECT_TRUE(QDir(program).entryList(QDir::Files).isEmpty());
        // Frees the .unread name for the next case. unlink removes a link itself and does not
        // touch the device it points to.
        ASSERT_EQ(::unlink(QFile::encodeName(aside).constData()), 0);
    }

    // The folder takes no rename (for root: an immutable folder).
    ASSERT_TRUE(::mkfifo(QFile::encodeName(log).constData(), 0600) == 0);
    const QString folder = root() + QStringLiteral("Game");
    // Root is not held back by permission bits, so mode 0555 would not stop its rename; the
    // immutable flag does.
    const bool asRoot = ::geteuid() == 0;
    // QProcess::execute gives a nonzero value both when chattr reports an error and when it cannot
    // be started, so either one skips the rest.
    if (asRoot ? QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), folder}) != 0
               : ::chmod(QFile::encodeName(folder).constData(), 0555) != 0)
        GTEST_SKIP() << "the folder cannot be locked here";
    // Runs however the test is left from here on. A folder that stayed locked could not be emptied
    // when the temporary root is cleared away.
    const auto unlock = qScopeGuard([&] {
        if (asRoot)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), folder});
        else
            ::chmod(QFile::encodeName(folder).constData(), 0755);
    });
    QStringList notices;
    const auto notice = [&](const QString& message) { notices << message; };
    EXPECT_FALSE(CrashLogHandOff::run(QStringLiteral("NWN2"), game, program, false, {}, notice));
    // The pipe is still under its name here, unlike after a rename, so this call meets it again. A
    // single notice is only possible if CrashLogHandOff remembers between calls what it has told.
    EXPECT_FALSE(CrashLogHandOff::run(QStringLiteral("NWN2"), game, program, false, {}, notice));
    EXPECT_EQ(notices, QStringList{QStringLiteral("The crash log ") + log +
                                   QStringLiteral(" is not a regular file. It was left in place and is not read "
                                                  "while the program runs.")});
    EXPECT_TRUE(QFileInfo::exists(log));
}

} // namespace
} // namespace wg
