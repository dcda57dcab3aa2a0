// A crashed game's log moved into the program's error-log folder.
#include "launch/CrashLogHandOff.h"

#include "platform/RuntimeException.h"
#include "support/FileSizeLimit.h"
#include "support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace wg {
namespace {

TEST(CrashLogHandOffNames, GameAndLocalCreationTime)
{
    EXPECT_EQ(CrashLogHandOff::copyName(QStringLiteral("NWN2"), QDateTime(QDate(2009, 3, 5), QTime(14, 7, 9))),
              QStringLiteral("NWN220090305140709errorlog.txt"));
    EXPECT_EQ(CrashLogHandOff::copyName(QStringLiteral("NWN1"), QDateTime(QDate(2010, 12, 31), QTime(23, 59, 59))),
              QStringLiteral("NWN120101231235959errorlog.txt"));
    EXPECT_EQ(CrashLogHandOff::crashLogName(QStringLiteral("NWN2")), QStringLiteral("nwn2_errorlog.txt"));
    EXPECT_EQ(CrashLogHandOff::crashLogName(QStringLiteral("NWN1")), QStringLiteral("nwn_errorlog.txt"));
}

class CrashLogHandOffRun : public TempRootTest {};

TEST_F(CrashLogHandOffRun, MovesTheLogAndOffersOnlyANewCopy)
{
    const FolderItem game(root() + QStringLiteral("Game"));
    const FolderItem program(root() + QStringLiteral("Program"));
    ASSERT_TRUE(program.CreateAsFolder());
    QStringList offers;
    const auto offer = [&](const QString& title, const QString& text, const QString& message) {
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

TEST_F(CrashLogHandOffRun, ExistingCopyOrReportsOffMeansNoOffer)
{
    const FolderItem game(root() + QStringLiteral("Game"));
    const FolderItem program(root() + QStringLiteral("Program"));
    ASSERT_TRUE(program.CreateAsFolder());
    int offered = 0;
    const auto offer = [&](const QString&, const QString&, const QString&) { ++offered; };

    QString log = writeFile(QStringLiteral("Game/nwn_errorlog.txt"), "first");
    EXPECT_TRUE(CrashLogHandOff::run(QStringLiteral("NWN1"), game, program, false, offer));
    EXPECT_EQ(offered, 0);
    const QString copy = QDir(root() + QStringLiteral("Program/logs/errors")).entryList(QDir::Files).value(0);
    ASSERT_FALSE(copy.isEmpty());

    // A log whose copy already exists is deleted without writing or offering.
    log = writeFile(QStringLiteral("Game/nwn_errorlog.txt"), "second");
    const QString copyPath = root() + QStringLiteral("Program/logs/errors/") +
                             CrashLogHandOff::copyName(QStringLiteral("NWN1"), CrashLogHandOff::creationTime(log));
    if (!QFileInfo::exists(copyPath))
        writeFile(QStringLiteral("Program/logs/errors/") + QFileInfo(copyPath).fileName(), "kept");
    EXPECT_FALSE(CrashLogHandOff::run(QStringLiteral("NWN1"), game, program, true, offer));
    EXPECT_EQ(offered, 0);
    EXPECT_FALSE(QFileInfo::exists(log));
    EXPECT_NE(readFile(copyPath), QByteArray("second"));
}

TEST_F(CrashLogHandOffRun, ACopyThatCannotBeWrittenKeepsTheLog)
{
    const FolderItem game(root() + QStringLiteral("Game"));
    const FolderItem program(root() + QStringLiteral("Program"));
    ASSERT_TRUE(program.CreateAsFolder());
    const QByteArray text(6000, 'e');
    const QString log = writeFile(QStringLiteral("Game/nwn2_errorlog.txt"), text);
    std::optional<QString> error;
    {
        const FileSizeLimit full(2048);
        try {
            (void)CrashLogHandOff::run(QStringLiteral("NWN2"), game, program, false, {});
        } catch (const NilObjectException& e) {
            error = e.Message;
        }
    }
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->contains(QStringLiteral("File too large"))) << error->toStdString();
    EXPECT_EQ(readFile(log), text);
    EXPECT_TRUE(QDir(root() + QStringLiteral("Program/logs/errors")).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A log name that is a pipe, a link (here to /dev/zero) or a file past the
// cap is refused at once with its reason and left where it is.
TEST_F(CrashLogHandOffRun, OnlyARegularLogOfACrashLogsSizeIsRead)
{
    const FolderItem game(root() + QStringLiteral("Game"));
    const FolderItem program(root() + QStringLiteral("Program"));
    ASSERT_TRUE(game.CreateAsFolder());
    ASSERT_TRUE(program.CreateAsFolder());
    const QString log = root() + QStringLiteral("Game/nwn2_errorlog.txt");
    struct Case {
        const char* name;
        std::function<bool()> make;
        const char* reason;
    };
    const Case cases[] = {
        {"a pipe", [&] { return ::mkfifo(QFile::encodeName(log).constData(), 0600) == 0; }, "not a regular file"},
        {"a link to an endless device", [&] { return QFile::link(QStringLiteral("/dev/zero"), log); },
         "could not be read"},
        {"a file past the cap",
         [&] {
             QFile f(log);
             return f.open(QIODevice::WriteOnly) && f.resize(CrashLogHandOff::kMaxLogBytes + 1);
         },
         "larger than 16 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.make());
        std::optional<QString> error;
        try {
            (void)CrashLogHandOff::run(QStringLiteral("NWN2"), game, program, false, {});
        } catch (const NilObjectException& e) {
            error = e.Message;
        }
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->contains(QString::fromLatin1(c.reason))) << error->toStdString();
        EXPECT_TRUE(QFileInfo(log).exists() || QFileInfo(log).isSymLink());
        EXPECT_TRUE(QDir(root() + QStringLiteral("Program/logs/errors")).entryList(QDir::Files).isEmpty());
        ASSERT_EQ(::unlink(QFile::encodeName(log).constData()), 0);
    }
}

} // namespace
} // namespace wg
