// The journal of unfinished saves: an in-place save killed part-way in a
// child process leaves the file half old and half new, and the next look at
// that file offers the copy (yes gives the old bytes back, no keeps the file,
// and the offer goes either way); a save still running is never offered; and
// what no file needs any more goes after a while.
#include "platform/SaveJournal.h"

#include "platform/Services.h"
#include "platform/SpecialFolders.h"
#include "support/FakeClock.h"
#include "support/ScriptedDialogService.h"
#include "support/TempRoot.h"
#include "TestTargetPaths.h"

#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>

#include <chrono>
#include <sys/stat.h>
#include <unistd.h>

namespace wg {
namespace {

class SaveJournalTest : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        dialogs().reset();
    }
    void TearDown() override
    {
        dialogs().reset();
        TempRootTest::TearDown();
    }
    static ScriptedDialogService& dialogs() { return ScriptedDialogService::installed(); }
    [[nodiscard]] static QStringList names(const QString& folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    [[nodiscard]] QString backups() const { return root() + QStringLiteral("UserData/Save backups"); }
    [[nodiscard]] static QStringList questions()
    {
        QStringList asked;
        for (const ScriptedDialogService::Question& question : std::as_const(dialogs().asked))
            asked << question.kind + u' ' + question.text;
        return asked;
    }
    static QString offerText(const QString& path)
    {
        return QStringLiteral("yesno The last save of ") + path +
               QStringLiteral(" did not finish. Restore the copy kept before that save?");
    }
    // An unfinished save of `path` as a crash leaves it: recorded, copied, never ended.
    static void leaveUnfinished(const QString& path)
    {
        SaveJournal::Started started = SaveJournal::begin(path);
        ASSERT_TRUE(started.entry.has_value()) << started.problem.toStdString();
    }
};

// The save runs in a child process as a user who may write the file but not
// replace it (as root: the user 4000 in root's folder; otherwise: the
// test's own user in a folder it made read-only), stops once 2 MiB of the
// new content are in the file, and is killed there.
TEST_F(SaveJournalTest, AnInPlaceSaveKilledPartWayIsOfferedWhenTheFileIsNextOpened)
{
    const bool asRoot = ::geteuid() == 0;
    const uid_t user = asRoot ? 4000 : ::getuid();
    const gid_t group = asRoot ? 4000 : ::getgid();
    constexpr qsizetype kStop = 2 << 20;
    QByteArray old;
    for (int line = 0; old.size() < (3 << 20); ++line)
        old += "old line " + QByteArray::number(line) + '\n';
    const QByteArray fresh(6 << 20, 'n');

    struct Case {
        const char* name;
        bool restore;
    };
    for (const Case& c : {Case{"the copy put back", true}, Case{"the file kept as it is", false}}) {
        SCOPED_TRACE(c.name);
        const QString folder = root() + QString::fromLatin1(c.restore ? "restored" : "kept");
        const QString path = writeFile(QFileInfo(folder).fileName() + QStringLiteral("/module.ini"), old);
        const QString other = writeFile(QFileInfo(folder).fileName() + QStringLiteral("/other.ini"), old);
        const QString special = root() + QStringLiteral("user-") + QFileInfo(folder).fileName();
        ASSERT_TRUE(QDir().mkpath(special));
        ASSERT_EQ(::chown(QFile::encodeName(special).constData(), user, group), 0);
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), user, group), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
        const auto writable = qScopeGuard([&] { (void)::chmod(QFile::encodeName(folder).constData(), 0755); });

        QProcess save;
        save.start(QStringLiteral(WG_SAVE_AS_USER), {QString::number(user), QString::number(group),
                                                    QStringLiteral("-"), special, QStringLiteral("0"), path,
                                                    QString::number(kStop)});
        ASSERT_TRUE(save.waitForStarted(10000));
        save.write(fresh);
        save.closeWriteChannel();
        QByteArray said;
        for (int wait = 0; wait < 300 && !said.contains("stopped\n"); ++wait) {
            (void)save.waitForReadyRead(100);
            said += save.readAllStandardOutput();
            ASSERT_EQ(save.state(), QProcess::Running) << said.toStdString();
        }
        ASSERT_TRUE(said.contains("stopped\n"));
        save.kill();
        ASSERT_TRUE(save.waitForFinished(10000));

        // Half new and half old: what the kill leaves.
        const QByteArray torn = readFile(path);
        ASSERT_EQ(torn.size(), old.size());
        ASSERT_EQ(torn.left(kStop), fresh.left(kStop));
        ASSERT_EQ(torn.mid(kStop), old.mid(kStop));

        SpecialFolders::setRoot(special);
        SaveJournal::offerUnfinished(other);
        EXPECT_EQ(questions(), QStringList()) << "another file has nothing to offer";

        dialogs().answer(c.restore);
        SaveJournal::offerUnfinished(path);
        EXPECT_EQ(questions(), QStringList{offerText(path)});
        EXPECT_EQ(readFile(path), c.restore ? old : torn);
        EXPECT_EQ(names(special + QStringLiteral("/UserData/Save backups")), QStringList());
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        EXPECT_EQ(info.st_uid, user);

        dialogs().reset();
        SaveJournal::offerAllUnfinished();
        EXPECT_EQ(questions(), QStringList()) << "the offer is made once";
        SpecialFolders::setRoot(QDir(root()).path());
    }
}

TEST_F(SaveJournalTest, ASaveStillRunningIsNotOffered)
{
    const QString path = writeFile(QStringLiteral("docs/table.2da"), "2DA V2.0\n");
    {
        SaveJournal::Started running = SaveJournal::begin(path);
        ASSERT_TRUE(running.entry.has_value()) << running.problem.toStdString();
        SaveJournal::offerAllUnfinished();
        SaveJournal::offerUnfinished(path);
        EXPECT_EQ(questions(), QStringList());
        EXPECT_EQ(names(backups()).size(), 2) << "record and copy";
    }
    // Its process gone without finishing, the save is unfinished.
    SaveJournal::offerAllUnfinished();
    EXPECT_EQ(questions(), QStringList{offerText(path)});
    EXPECT_EQ(names(backups()), QStringList());
}

// A record whose copy is gone offers nothing and goes at once, as does a
// damaged one; the copy of a file that is gone or is another file now, and
// anything no record names, stay for thirty days and then go.
TEST_F(SaveJournalTest, WhatNoFileNeedsGoesAfterAWhile)
{
    FakeClock clock(QDateTime::currentDateTime());
    const ScopedService<Clock> clockGuard(&clock, Services::setClock, Services::installedClock);
    const QString gone = writeFile(QStringLiteral("docs/gone.ini"), "gone");
    const QString replaced = writeFile(QStringLiteral("docs/replaced.ini"), "replaced");
    const QString copyLost = writeFile(QStringLiteral("docs/lost.ini"), "lost");
    for (const QString& path : {gone, replaced, copyLost})
        leaveUnfinished(path);
    ASSERT_TRUE(QFile::remove(gone));
    // Made while the old one still exists, so it cannot take its inode.
    const QString another = writeFile(QStringLiteral("docs/another.ini"), "another file");
    ASSERT_EQ(::rename(QFile::encodeName(another).constData(), QFile::encodeName(replaced).constData()), 0);
    for (const QString& name : names(backups())) {
        if (name.startsWith(QStringLiteral("lost.ini.")) && name.endsWith(QStringLiteral(".bak"))) {
            ASSERT_TRUE(QFile::remove(backups() + u'/' + name));
        }
    }
    (void)writeFile(QStringLiteral("UserData/Save backups/damaged.ini.1.unfinished"), "Wyrmgate unfinished save 1\nfile");
    (void)writeFile(QStringLiteral("UserData/Save backups/settings.ini.old.bak"), "a copy from long ago");

    SaveJournal::offerAllUnfinished();
    QStringList kept = names(backups());
    EXPECT_EQ(kept.size(), 5) << kept.join(u' ').toStdString();
    EXPECT_EQ(kept.filter(QStringLiteral("gone.ini.")).size(), 2);
    EXPECT_EQ(kept.filter(QStringLiteral("replaced.ini.")).size(), 2);
    EXPECT_TRUE(kept.contains(QStringLiteral("settings.ini.old.bak")));

    clock.advance(std::chrono::hours(24 * 29));
    SaveJournal::offerAllUnfinished();
    EXPECT_EQ(names(backups()), kept);

    clock.advance(std::chrono::hours(24 * 2));
    SaveJournal::offerAllUnfinished();
    EXPECT_EQ(names(backups()), QStringList());
    EXPECT_EQ(questions(), QStringList());
    EXPECT_EQ(readFile(replaced), "another file");
}

} // namespace
} // namespace wg
