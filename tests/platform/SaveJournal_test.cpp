// The journal of unfinished saves: an in-place save killed part-way in a
// child process leaves the file half old and half new, and the next look at
// that file offers the copy (yes gives the old bytes back, no keeps the file,
// and the offer goes either way); a save still running is never offered; and
// what no file needs any more goes after a while.
#include "platform/SaveJournal.h"

#include "platform/Services.h"
#include "platform/WholeFileSave.h"
#include "platform/SpecialFolders.h"
#include "support/FakeClock.h"
#include "support/ReadFault.h"
#include "support/ScratchDisk.h"
#include "support/ScriptedDialogService.h"
#include "support/TempRoot.h"
#include "TestTargetPaths.h"

#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wg {
namespace {

using namespace Qt::StringLiterals;

class SaveJournalTest : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        dialogs().reset();
    }
    void TearDown() override
    {
        for (const QString& folder : std::as_const(m_locked))
            (void)::chmod(QFile::encodeName(folder).constData(), 0755);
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
        // A failure is a message with the warning icon.
        for (const ScriptedDialogService::Question& question : std::as_const(dialogs().asked))
            asked << (question.kind == QStringLiteral("message") && question.icon == DialogIcon::Caution
                          ? QStringLiteral("failure")
                          : question.kind) +
                         u' ' + question.text;
        return asked;
    }
    static QString offerText(const QString& path)
    {
        return QStringLiteral("yesno The last save of ") + path +
               QStringLiteral(" did not finish. Restore the copy kept before that save?");
    }
    static QString messageText(const QString& path, const QString& kept)
    {
        return QStringLiteral("failure The last save of ") + path +
               QStringLiteral(" did not finish, and the file has been written since, so the copy kept before that "
                              "save is not put back. It is kept in ") +
               kept + u'.';
    }
    // The user a save runs as: as root the user 4000 in root's folder;
    // otherwise the test's own user in a folder it made read-only. Either way
    // the user may write the file but not replace it.
    static uid_t saver() { return ::geteuid() == 0 ? 4000 : ::getuid(); }
    static gid_t saverGroup() { return ::geteuid() == 0 ? 4000 : ::getgid(); }
    // Saves `content` into `path` through the save program as the saver, with
    // the special folders under `special`; with `stop`, the in-place save is
    // killed once that many bytes of it reached the file. The program's exit
    // code, or -1 once killed.
    static int saveAsSaver(const QString& special, const QString& path, const QByteArray& content,
                           qint64 stop = -1)
    {
        QProcess save;
        startSave(save, special, path, content, stop);
        if (stop < 0) {
            EXPECT_TRUE(save.waitForFinished(30000));
            EXPECT_EQ(save.exitCode(), 0) << save.readAllStandardOutput().toStdString();
            return save.exitCode();
        }
        save.kill();
        EXPECT_TRUE(save.waitForFinished(10000));
        return -1;
    }
    struct Saved {
        int exitCode = -1;
        QString message;
    };
    // Saves `content` into `path` through the save program as the saver, to
    // the end: its exit code and message.
    static Saved saveReporting(const QString& special, const QString& path, const QByteArray& content)
    {
        QProcess save;
        startSave(save, special, path, content, -1);
        if (!save.waitForFinished(30000) || save.exitStatus() != QProcess::NormalExit)
            return {};
        return {save.exitCode(), QString::fromLocal8Bit(save.readAllStandardOutput())};
    }
    // Starts that save in `save`; with `stop`, returns once it stopped there,
    // still running (a save in progress in another copy of the program).
    static void startSave(QProcess& save, const QString& special, const QString& path, const QByteArray& content,
                          qint64 stop)
    {
        QStringList arguments{QString::number(saver()), QString::number(saverGroup()), QStringLiteral("-"), special,
                              QStringLiteral("0"), path};
        if (stop >= 0)
            arguments << QString::number(stop);
        save.start(QStringLiteral(WG_SAVE_AS_USER), arguments);
        EXPECT_TRUE(save.waitForStarted(10000));
        save.write(content);
        save.closeWriteChannel();
        if (stop < 0)
            return;
        QByteArray said;
        for (int wait = 0; wait < 300 && !said.contains("stopped\n"); ++wait) {
            (void)save.waitForReadyRead(100);
            said += save.readAllStandardOutput();
            if (save.state() != QProcess::Running)
                break;
        }
        EXPECT_TRUE(said.contains("stopped\n")) << said.toStdString();
    }
    // A folder the saver may write files in but not make files in, holding
    // `name` with `content` owned by the saver, and the saver's own folder of
    // special folders; the folder's path.
    QString lockedFolder(const QString& folderName, const QString& name, const QByteArray& content,
                         QString& special)
    {
        const QString path = writeFile(folderName + u'/' + name, content);
        special = root() + QStringLiteral("user-") + folderName;
        EXPECT_TRUE(QDir().mkpath(special));
        EXPECT_EQ(::chown(QFile::encodeName(special).constData(), saver(), saverGroup()), 0);
        EXPECT_EQ(::chown(QFile::encodeName(path).constData(), saver(), saverGroup()), 0);
        EXPECT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
        EXPECT_EQ(::chmod(QFile::encodeName(root() + folderName).constData(), 0555), 0);
        m_locked << root() + folderName;
        return path;
    }
    // A folder of the saver's own at `path`.
    static void ownFolder(const QString& path)
    {
        ASSERT_TRUE(QDir().mkpath(path));
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), saver(), saverGroup()), 0);
    }
    QStringList m_locked;  ///< made writable again at the end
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

// After a save killed part-way, the file is written again before the next
// start: by a save of this program that finishes (another open copy, in
// place or by a rename), by the game rewriting it in place, or by an editor
// writing in place (all of it, or one page of it, the size kept). None of
// them is offered the old copy; the newest content stays. Where a copy is
// left (the file written by another program), it is kept and named. The
// killed save alone is offered and restores byte for byte.
TEST_F(SaveJournalTest, OnlyAFileAsTheCutOffSaveLeftItIsOffered)
{
    constexpr qsizetype kStop = 1 << 20;
    QByteArray old;
    for (int line = 0; old.size() < (2 << 20); ++line)
        old += "old line " + QByteArray::number(line) + '\n';
    const QByteArray fresh(3 << 20, 'n');
    const QByteArray newer = "[Display]\r\nWidth=1920\r\n";

    enum class Then { Nothing, FinishedInPlace, FinishedByRename, GameRewrote, EditorPage, EditorInTheNewPart };
    struct Case {
        const char* name;
        Then then;
        bool offered;
        bool keptCopy;  ///< the copy is kept and named
    };
    const Case cases[] = {
        {"nothing wrote it since", Then::Nothing, true, false},
        {"another copy of the program saved it in place", Then::FinishedInPlace, false, false},
        {"a settings window saved it by a rename", Then::FinishedByRename, false, false},
        {"the game rewrote it in place", Then::GameRewrote, false, true},
        {"an editor changed one old page in place", Then::EditorPage, false, true},
        {"an editor changed one new page in place", Then::EditorInTheNewPart, false, true},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs().reset();
        QString special;
        const QString path = lockedFolder(QStringLiteral("case%1").arg(++index), QStringLiteral("nwn.ini"), old, special);
        (void)saveAsSaver(special, path, fresh, kStop);
        const QByteArray torn = readFile(path);
        ASSERT_EQ(torn, fresh.left(kStop) + old.mid(kStop));

        QByteArray expected = torn;
        switch (c.then) {
        case Then::Nothing:
            expected = old;
            break;
        case Then::FinishedInPlace:
            ASSERT_EQ(saveAsSaver(special, path, newer), 0);
            expected = newer;
            break;
        case Then::FinishedByRename: {
            // This process may replace the file: the rename route.
            SpecialFolders::setRoot(special);
            const auto back = qScopeGuard([&] { SpecialFolders::setRoot(QDir(root()).path()); });
            (void)::chmod(QFile::encodeName(QFileInfo(path).path()).constData(), 0755);
            ASSERT_TRUE(WholeFileSave::save(path, newer).ok);
            expected = newer;
            break;
        }
        case Then::GameRewrote:
        case Then::EditorPage:
        case Then::EditorInTheNewPart: {
            QFile file(path);
            ASSERT_TRUE(file.open(c.then == Then::GameRewrote ? QIODevice::WriteOnly | QIODevice::Truncate
                                                               : QIODevice::ReadWrite));
            if (c.then == Then::GameRewrote) {
                expected = newer;
            } else {
                const qint64 at = c.then == Then::EditorPage ? kStop + 5000 : 5000;
                expected.replace(at, 5, "EDIT!");
                ASSERT_TRUE(file.seek(at));
            }
            ASSERT_EQ(file.write(c.then == Then::GameRewrote ? newer : QByteArray("EDIT!")),
                      c.then == Then::GameRewrote ? newer.size() : 5);
            break;
        }
        }

        SpecialFolders::setRoot(special);
        dialogs().answer(true);
        SaveJournal::offerAllUnfinished();
        const QStringList asked = questions();
        const QString backupsOf = special + QStringLiteral("/UserData/Save backups");
        const QStringList kept = names(backupsOf + QStringLiteral("/Kept"));
        EXPECT_EQ(readFile(path), expected);
        if (c.offered) {
            EXPECT_EQ(asked, QStringList{offerText(path)});
        } else if (c.keptCopy) {
            ASSERT_EQ(kept.size(), 1);
            EXPECT_EQ(asked, QStringList{messageText(path, backupsOf + QStringLiteral("/Kept/") + kept.first())});
            EXPECT_EQ(readFile(backupsOf + QStringLiteral("/Kept/") + kept.first()), old);
        } else {
            EXPECT_EQ(asked, QStringList());
        }
        if (!c.keptCopy) {
            EXPECT_EQ(kept, QStringList());
        }
        EXPECT_EQ(names(backupsOf).filter(QRegularExpression(QStringLiteral("^[^K]"))), QStringList());

        dialogs().reset();
        SaveJournal::offerAllUnfinished();
        EXPECT_EQ(questions(), QStringList()) << "told once";
        SpecialFolders::setRoot(QDir(root()).path());
    }
}

// Another copy of the program is in the middle of an in-place save while
// this one looks through the journal at its start. The record of that save
// is in place before its copy and new content, but a listing of the folder
// taken while it changes may hold those and miss the record: here the record
// is moved aside before the look and back while its first question (another
// file's unfinished save) is open. The running save's files are neither
// moved nor named, and once that save is killed its copy is offered and puts
// the old content back.
TEST_F(SaveJournalTest, ALookThroughTheJournalLeavesASaveInProgressAlone)
{
    constexpr qsizetype kStop = 1 << 20;
    QByteArray old;
    for (int line = 0; old.size() < (3 << 19); ++line)
        old += "old line " + QByteArray::number(line) + '\n';
    const QByteArray fresh(2 << 20, 'n');
    QString special;
    const QString path = lockedFolder(QStringLiteral("shared"), QStringLiteral("nwn.ini"), old, special);
    const QString other = writeFile(QStringLiteral("docs/other.ini"), "[Other]\n");
    const QString backupsOf = special + QStringLiteral("/UserData/Save backups");

    QProcess running;
    startSave(running, special, path, fresh, kStop);
    const auto end = qScopeGuard([&] {
        running.kill();
        (void)running.waitForFinished(10000);
    });
    const QStringList inProgress = names(backupsOf);
    ASSERT_EQ(inProgress.size(), 3) << "record, copy and new content";
    const QStringList records = inProgress.filter(QRegularExpression(QStringLiteral("\\.unfinished$")));
    ASSERT_EQ(records.size(), 1);
    const QByteArray record = QFile::encodeName(backupsOf + u'/' + records.first());
    const QByteArray aside = QFile::encodeName(special + QStringLiteral("/aside"));

    SpecialFolders::setRoot(special);
    const auto back = qScopeGuard([&] { SpecialFolders::setRoot(QDir(root()).path()); });
    leaveUnfinished(other);
    ASSERT_EQ(::rename(record.constData(), aside.constData()), 0);
    dialogs().whenAsked = [&](const ScriptedDialogService::Question&) {
        if (QFileInfo::exists(QFile::decodeName(aside))) {
            EXPECT_EQ(::rename(aside.constData(), record.constData()), 0);
        }
    };
    dialogs().answer(false);
    SaveJournal::offerAllUnfinished();
    EXPECT_EQ(questions(), QStringList{offerText(other)});
    EXPECT_EQ(names(backupsOf), inProgress);

    dialogs().reset();
    SaveJournal::offerUnfinished(path);
    EXPECT_EQ(questions(), QStringList()) << "still running";
    running.kill();
    ASSERT_TRUE(running.waitForFinished(10000));
    ASSERT_EQ(readFile(path), fresh.left(kStop) + old.mid(kStop));
    dialogs().answer(true);
    SaveJournal::offerUnfinished(path);
    EXPECT_EQ(questions(), QStringList{offerText(path)});
    EXPECT_EQ(readFile(path), old);
    EXPECT_EQ(names(backupsOf), QStringList());
}

// A save that finishes retires the records of its file that no running save
// holds; a record a running save holds stays. The finished save replaced the
// file by a rename, so once the running save is gone its record names
// another file and is only kept for a while, never offered; the other file's
// record is offered as before.
TEST_F(SaveJournalTest, AFinishedSaveRetiresOlderRecordsButNotARunningOne)
{
    const QString path = writeFile(QStringLiteral("docs/nwn.ini"), "[Old]\n");
    const QString other = writeFile(QStringLiteral("docs/other.ini"), "[Other]\n");
    leaveUnfinished(path);
    leaveUnfinished(path);
    leaveUnfinished(other);
    ASSERT_EQ(names(backups()).size(), 6) << "a record and a copy each";
    {
        SaveJournal::Started running = SaveJournal::begin(path);
        ASSERT_TRUE(running.entry.has_value());
        ASSERT_TRUE(WholeFileSave::save(path, QByteArrayView("[Newer]\n")).ok);
        EXPECT_EQ(names(backups()).size(), 4) << names(backups()).join(u' ').toStdString();
        EXPECT_EQ(names(backups()).filter(QStringLiteral("other.ini.")).size(), 2);
    }
    dialogs().answer(false);
    SaveJournal::offerAllUnfinished();
    EXPECT_EQ(questions(), QStringList{offerText(other)});
    EXPECT_EQ(readFile(path), "[Newer]\n");
    EXPECT_EQ(readFile(other), "[Other]\n");
    EXPECT_EQ(names(backups()).size(), 2);
    EXPECT_EQ(names(backups()).filter(QStringLiteral("nwn.ini.")).size(), 2);
}

// A finished save retires the records of its file by path, and by another
// name of the same file (a hard link); a record that has the file's device
// and inode but whose path leads to no such file (another disk that took the
// device number since) is no record of it, and its copy stays.
TEST_F(SaveJournalTest, AFinishedSaveRetiresOnlyRecordsThatLeadToItsFile)
{
    const QString saved = writeFile(QStringLiteral("docs/saved.ini"), "[Saved]\n");
    const QString link = root() + QStringLiteral("docs/link.ini");
    ASSERT_EQ(::link(QFile::encodeName(saved).constData(), QFile::encodeName(link).constData()), 0);
    const QString other = writeFile(QStringLiteral("other/gone.ini"), "[Other disk]\n");
    leaveUnfinished(link);
    leaveUnfinished(other);
    struct stat identity {};
    ASSERT_EQ(::stat(QFile::encodeName(saved).constData(), &identity), 0);
    const QStringList otherRecords =
        names(backups()).filter(QRegularExpression(QStringLiteral("^gone\\.ini\\..*\\.unfinished$")));
    ASSERT_EQ(otherRecords.size(), 1);
    const QString otherRecord = backups() + u'/' + otherRecords.first();
    QString record = QString::fromUtf8(readFile(otherRecord));
    record.replace(QRegularExpression(QStringLiteral("\nidentity \\d+ \\d+\n")),
                   QStringLiteral("\nidentity %1 %2\n").arg(quint64(identity.st_dev)).arg(quint64(identity.st_ino)));
    (void)writeFile(otherRecord.mid(root().size()), record.toUtf8());
    ASSERT_TRUE(QFile::remove(other));

    SaveJournal::retire(saved);

    const QStringList left = names(backups());
    EXPECT_EQ(left.filter(QStringLiteral("link.ini.")), QStringList());
    EXPECT_EQ(left.filter(QStringLiteral("gone.ini.")).size(), 2) << left.join(u' ').toStdString();
}

// A file name of up to 255 bytes (78 or 83 three-byte characters and ".ini",
// or 255 ASCII letters) gets its record and copy: the journal's names cut it
// by bytes, at a character's start.
TEST_F(SaveJournalTest, AnyFileNameGetsItsRecordAndCopy)
{
    const QString cjk = QString(QChar(0x4E2D));
    for (const QString& name : {cjk.repeated(78) + QStringLiteral(".ini"), cjk.repeated(83) + QStringLiteral(".ini"),
                                QString(251, u'a') + QStringLiteral(".ini")}) {
        SCOPED_TRACE(QFile::encodeName(name).size());
        const QString path = writeFile(QStringLiteral("long/") + name, "[Old]\n");
        SaveJournal::Started started = SaveJournal::begin(path);
        ASSERT_TRUE(started.entry.has_value()) << started.problem.toStdString();
        for (const QString& made : names(backups())) {
            EXPECT_LE(QFile::encodeName(made).size(), 255);
            EXPECT_TRUE(made.startsWith(name.left(10))) << made.toStdString();
            EXPECT_FALSE(made.contains(QChar::ReplacementCharacter)) << "cut inside a character";
        }
        started.entry->finish();
        EXPECT_EQ(names(backups()), QStringList());
    }
}

// A record whose copy is gone offers nothing and goes at once, as does a
// damaged one; a replace's temporary file left by a killed save stays for
// thirty days and then goes. The copy of a file that is gone or is another
// file now stays for thirty days (its disk may come back), then is moved to
// "Kept" and named once. A copy no record names (an earlier version's) is
// never removed unseen either: it is moved to "Kept" and named once.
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
    (void)writeFile(QStringLiteral("UserData/Save backups/.lost.ini.x1.bak.y2.tmp"), "half a copy");

    SaveJournal::offerAllUnfinished();
    QStringList kept = names(backups());
    EXPECT_EQ(kept.size(), 6) << kept.join(u' ').toStdString();
    EXPECT_EQ(kept.filter(QStringLiteral("gone.ini.")).size(), 2);
    EXPECT_EQ(kept.filter(QStringLiteral("replaced.ini.")).size(), 2);
    EXPECT_TRUE(kept.contains(QStringLiteral(".lost.ini.x1.bak.y2.tmp")));
    EXPECT_TRUE(kept.contains(QStringLiteral("Kept")));
    EXPECT_EQ(readFile(backups() + QStringLiteral("/Kept/settings.ini.old.bak")), "a copy from long ago");
    EXPECT_EQ(questions(), QStringList{QStringLiteral("message Copies that no unfinished save names were found in ") +
                                       backups() + QStringLiteral(" and are kept: ") + backups() +
                                       QStringLiteral("/Kept/settings.ini.old.bak.")});
    dialogs().reset();

    clock.advance(std::chrono::hours(24 * 29));
    SaveJournal::offerAllUnfinished();
    EXPECT_EQ(names(backups()), kept);

    clock.advance(std::chrono::hours(24 * 2));
    SaveJournal::offerAllUnfinished();
    EXPECT_EQ(names(backups()), QStringList{QStringLiteral("Kept")});
    const QStringList goneCopy = kept.filter(QRegularExpression(QStringLiteral("^gone\\.ini\\..*\\.bak$")));
    const QStringList replacedCopy = kept.filter(QRegularExpression(QStringLiteral("^replaced\\.ini\\..*\\.bak$")));
    ASSERT_EQ(goneCopy.size(), 1);
    ASSERT_EQ(replacedCopy.size(), 1);
    EXPECT_EQ(names(backups() + QStringLiteral("/Kept")),
              (QStringList{goneCopy.first(), replacedCopy.first(), QStringLiteral("settings.ini.old.bak")}));
    const auto expired = [this](const QString& path, const QString& copy) {
        return QStringLiteral("failure The last save of ") + path +
               QStringLiteral(" did not finish, and the file has been missing or another file for 30 days, so the "
                              "copy kept before that save is not put back. It is kept in ") +
               backups() + QStringLiteral("/Kept/") + copy + u'.';
    };
    EXPECT_EQ(questions(), (QStringList{expired(gone, goneCopy.first()), expired(replaced, replacedCopy.first())}));
    EXPECT_EQ(readFile(backups() + QStringLiteral("/Kept/") + goneCopy.first()), "gone");
    EXPECT_EQ(readFile(backups() + QStringLiteral("/Kept/") + replacedCopy.first()), "replaced");
    EXPECT_EQ(readFile(replaced), "another file");

    dialogs().reset();
    clock.advance(std::chrono::hours(24 * 365));
    SaveJournal::offerAllUnfinished();
    EXPECT_EQ(questions(), QStringList()) << "told once";
    EXPECT_EQ(names(backups() + QStringLiteral("/Kept")).size(), 3) << "what is kept stays";
}

// A record names its file by path and by device and inode. A disk that comes
// back under another device number (another port, a loop or LVM device, a
// share mounted again, which may give other inodes too) brings the same file
// under another identity: the record's identity is made another here. While
// the file is as the save left it, it is offered, however old the record;
// a file at the path that is not (another file) keeps the copy thirty days,
// then has it kept and named.
TEST_F(SaveJournalTest, ARecordIsOfferedWhateverItsDeviceNumberWhileTheFileMatches)
{
    FakeClock clock(QDateTime::currentDateTime());
    const ScopedService<Clock> clockGuard(&clock, Services::setClock, Services::installedClock);
    struct Case {
        const char* name;
        quint64 deviceShift;
        quint64 inodeShift;
        bool rewritten;  ///< the path names another file now
    };
    const Case cases[] = {
        {"another device number", 7, 0, false},
        {"another device number and inode", 7, 1000, false},
        {"another file at the path", 7, 0, true},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs().reset();
        const QString path = writeFile(QStringLiteral("case%1/nwn.ini").arg(++index), "[Old]\nkey=1\n");
        leaveUnfinished(path);
        const QStringList records =
            names(backups()).filter(QRegularExpression(QStringLiteral("^nwn\\.ini\\..*\\.unfinished$")));
        ASSERT_EQ(records.size(), 1);
        const QString recordPath = backups() + u'/' + records.first();
        QString record = QString::fromUtf8(readFile(recordPath));
        const QRegularExpressionMatch identity =
            QRegularExpression(QStringLiteral("\nidentity (\\d+) (\\d+)\n")).match(record);
        ASSERT_TRUE(identity.hasMatch());
        record.replace(identity.capturedStart(), identity.capturedLength(),
                       QStringLiteral("\nidentity %1 %2\n")
                           .arg(identity.captured(1).toULongLong() + c.deviceShift)
                           .arg(identity.captured(2).toULongLong() + c.inodeShift));
        (void)writeFile(recordPath.mid(root().size()), record.toUtf8());
        if (c.rewritten)
            (void)writeFile(QStringLiteral("case%1/nwn.ini").arg(index), "[Other]\n");

        clock.advance(std::chrono::hours(24 * 31));
        dialogs().answer(true);
        SaveJournal::offerAllUnfinished();
        if (!c.rewritten) {
            EXPECT_EQ(questions(), QStringList{offerText(path)});
            EXPECT_EQ(readFile(path), "[Old]\nkey=1\n");
            EXPECT_EQ(names(backups()), QStringList());
            continue;
        }
        const QStringList kept = names(backups() + QStringLiteral("/Kept"));
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(questions(),
                  QStringList{QStringLiteral("failure The last save of ") + path +
                              QStringLiteral(" did not finish, and the file has been missing or another file for 30 "
                                             "days, so the copy kept before that save is not put back. It is kept in ") +
                              backups() + QStringLiteral("/Kept/") + kept.first() + u'.'});
        EXPECT_EQ(readFile(backups() + QStringLiteral("/Kept/") + kept.first()), "[Old]\nkey=1\n");
        EXPECT_EQ(readFile(path), "[Other]\n");
        EXPECT_EQ(names(backups()), QStringList{QStringLiteral("Kept")});
    }
}

// The remount itself: an ext4 image mounted through one loop device, a
// group member's in-place save of a 2.1 MB ini file killed once 1 MiB of the
// new content reached the file, and the image mounted again through another
// loop device, so the file comes back under another device number. The next
// start, with the record's files 31 days old, offers the copy, and yes puts
// the old content back. Root only: loop devices and mounts.
TEST_F(SaveJournalTest, AnUnfinishedSaveOnADiskMountedAgainUnderAnotherDeviceIsOffered)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "loop devices need root";
    FakeClock clock(QDateTime::currentDateTime());
    const ScopedService<Clock> clockGuard(&clock, Services::setClock, Services::installedClock);
    ScratchDisk disk(ScratchDisk::Kind::LoopExt4, root() + QStringLiteral("disk"), 32 << 20,
                     root() + QStringLiteral("disk.img"));
    if (!disk.problem().isEmpty())
        GTEST_SKIP() << disk.problem().toStdString();
    constexpr qsizetype kStop = 1 << 20;
    QByteArray old;
    for (int line = 0; old.size() < 2100000; ++line)
        old += "old line " + QByteArray::number(line) + '\n';
    const QByteArray fresh(2200000, 'n');
    QString special;
    const QString path = lockedFolder(QStringLiteral("disk/shared"), QStringLiteral("module.ini"), old, special);
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);

    (void)saveAsSaver(special, path, fresh, kStop);
    ASSERT_EQ(readFile(path), fresh.left(kStop) + old.mid(kStop));
    ASSERT_TRUE(disk.remountThroughAnotherDevice()) << disk.problem().toStdString();
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
    ASSERT_NE(after.st_dev, before.st_dev);
    ASSERT_EQ(after.st_ino, before.st_ino);

    clock.advance(std::chrono::hours(24 * 31));
    SpecialFolders::setRoot(special);
    const auto back = qScopeGuard([&] { SpecialFolders::setRoot(QDir(root()).path()); });
    dialogs().answer(true);
    SaveJournal::offerAllUnfinished();
    EXPECT_EQ(questions(), QStringList{offerText(path)});
    EXPECT_EQ(readFile(path), old);
    EXPECT_EQ(names(special + QStringLiteral("/UserData/Save backups")), QStringList());
}

// An earlier version's record names no new content: its copy is offered
// while the file still holds the old content (the save never wrote it), and
// kept and named once the file holds anything else.
TEST_F(SaveJournalTest, AnEarlierVersionsRecordIsOfferedOnlyForAnUntouchedFile)
{
    const QString untouched = writeFile(QStringLiteral("docs/untouched.ini"), "[Old]\n");
    const QString written = writeFile(QStringLiteral("docs/written.ini"), "[Newer]\n");
    for (const QString& path : {untouched, written}) {
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        const QString stem = QFileInfo(path).fileName() + QStringLiteral(".v1");
        (void)writeFile(QStringLiteral("UserData/Save backups/") + stem + QStringLiteral(".bak"), "[Old]\n");
        (void)writeFile(QStringLiteral("UserData/Save backups/") + stem + QStringLiteral(".unfinished"),
                        "Wyrmgate unfinished save 1\nfile " + QFile::encodeName(path).toPercentEncoding() +
                            "\nidentity " + QByteArray::number(quint64(info.st_dev)) + ' ' +
                            QByteArray::number(quint64(info.st_ino)) + "\ncopy " + QFile::encodeName(stem) +
                            ".bak\n");
    }
    dialogs().answer(true);
    SaveJournal::offerAllUnfinished();
    EXPECT_EQ(questions(), (QStringList{offerText(untouched),
                                        messageText(written, backups() + QStringLiteral("/Kept/written.ini.v1.bak"))}));
    EXPECT_EQ(readFile(untouched), "[Old]\n");
    EXPECT_EQ(readFile(written), "[Newer]\n");
    EXPECT_EQ(names(backups()), QStringList{QStringLiteral("Kept")});
}

// The user said yes, but the file is not the one asked about any more (it
// was replaced or removed while the question was open): the failure says
// why the copy could not be put back and where it is, with the warning icon,
// and the file stays as it is.
TEST_F(SaveJournalTest, ACopyThatCannotBePutBackIsAFailureThatSaysWhy)
{
    struct Case {
        const char* name;
        bool replaced;  ///< else removed
        QString reason;
    };
    const Case cases[] = {
        {"replaced while asked", true, QStringLiteral("the file was replaced while the question was open")},
        {"removed while asked", false, QString::fromLocal8Bit(std::strerror(ENOENT))},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs().reset();
        const QString path = writeFile(QStringLiteral("case%1/nwn.ini").arg(++index), "[Old]\n");
        leaveUnfinished(path);
        const QStringList copies = names(backups()).filter(QRegularExpression(QStringLiteral("^nwn\\.ini\\..*\\.bak$")));
        ASSERT_EQ(copies.size(), 1) << names(backups()).join(u' ').toStdString();
        const QString copy = backups() + u'/' + copies.first();
        const QString other = writeFile(QStringLiteral("case%1/other.ini").arg(index), "[Another]\n");
        dialogs().whenAsked = [&](const ScriptedDialogService::Question& question) {
            if (question.kind != QStringLiteral("yesno"))
                return;
            if (c.replaced)
                ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
            else
                ASSERT_TRUE(QFile::remove(path));
        };
        dialogs().answer(true);
        SaveJournal::offerAllUnfinished();
        EXPECT_EQ(questions(), (QStringList{offerText(path),
                                            QStringLiteral("failure The copy kept before the last save of ") + path +
                                                QStringLiteral(" could not be put back: ") +
                                                c.reason + QStringLiteral(". It is kept in ") +
                                                copy + u'.'}));
        EXPECT_EQ(readFile(copy), "[Old]\n");
        if (c.replaced)
            EXPECT_EQ(readFile(path), "[Another]\n");
        else
            EXPECT_FALSE(QFileInfo::exists(path));
        for (const QString& name : names(backups()))
            QFile::remove(backups() + u'/' + name);
    }
}

// The user's data folder reached through a link (to another disk, as dotfile
// managers and small system disks have it): the folder of the special
// folders, the data folder itself, or "Save backups" a link. An in-place save
// goes through, with its record and copy where the link leads, and leaves
// nothing there. A link to a folder that is gone fails the save with the
// folder and the reason, the file untouched. The user's own file reached
// through a linked folder (saved by a rename, the data folder linked too) is
// the control.
TEST_F(SaveJournalTest, AnInPlaceSaveFollowsALinkedDataFolder)
{
    enum class Link { SpecialRoot, DataFolder, SaveBackups, SaveBackupsGone, OwnFileThroughLink };
    struct Case {
        const char* name;
        Link link;
    };
    const Case cases[] = {
        {"the folder holding the data folder a link", Link::SpecialRoot},
        {"the data folder a link", Link::DataFolder},
        {"\"Save backups\" a link", Link::SaveBackups},
        {"\"Save backups\" a link to a folder that is gone", Link::SaveBackupsGone},
        {"the user's own file through a linked folder", Link::OwnFileThroughLink},
    };
    const QByteArray old = "[Old]\r\nkey=1\r\n";
    const QByteArray fresh = "[New]\r\nkey=2\r\n";
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString n = QString::number(++index);
        QString special;
        QString path = lockedFolder(QStringLiteral("case") + n, QStringLiteral("nwn.ini"), old, special);
        const QString elsewhere = root() + QStringLiteral("elsewhere") + n;
        QString journal = special + QStringLiteral("/UserData/Save backups");  // where the link leads
        switch (c.link) {
        case Link::SpecialRoot:
            ASSERT_EQ(::rename(QFile::encodeName(special).constData(), QFile::encodeName(elsewhere).constData()), 0);
            ASSERT_TRUE(QFile::link(elsewhere, special));
            journal = elsewhere + QStringLiteral("/UserData/Save backups");
            break;
        case Link::DataFolder:
        case Link::OwnFileThroughLink:
            ownFolder(elsewhere);
            ASSERT_TRUE(QFile::link(elsewhere, special + QStringLiteral("/UserData")));
            journal = elsewhere + QStringLiteral("/Save backups");
            break;
        case Link::SaveBackups:
        case Link::SaveBackupsGone:
            ownFolder(special + QStringLiteral("/UserData"));
            if (c.link == Link::SaveBackups)
                ownFolder(elsewhere);
            ASSERT_TRUE(QFile::link(elsewhere, special + QStringLiteral("/UserData/Save backups")));
            journal = elsewhere;
            break;
        }
        if (c.link == Link::OwnFileThroughLink) {
            const QString own = root() + QStringLiteral("own") + n;
            ownFolder(own);
            const QString ownFile = writeFile(QStringLiteral("own") + n + QStringLiteral("/nwn.ini"), old);
            ASSERT_EQ(::chown(QFile::encodeName(ownFile).constData(), saver(), saverGroup()), 0);
            ASSERT_TRUE(QFile::link(own, root() + QStringLiteral("link") + n));
            path = root() + QStringLiteral("link") + n + QStringLiteral("/nwn.ini");
        }

        const Saved saved = saveReporting(special, path, fresh);

        if (c.link == Link::SaveBackupsGone) {
            EXPECT_EQ(saved.exitCode, 1);
            EXPECT_EQ(saved.message.toStdString(),
                      (QStringLiteral("No temporary file could be created beside ") + path + u": "_s +
                       QString::fromLocal8Bit(std::strerror(EACCES)) +
                       QStringLiteral("; it is written in place instead, but no backup of it could be made: the "
                                      "folder ") +
                       special + QStringLiteral("/UserData/Save backups could not be made: ") +
                       QString::fromLocal8Bit(std::strerror(ENOENT)) + u'.')
                          .toStdString());
            EXPECT_EQ(readFile(path), old);
            continue;
        }
        EXPECT_EQ(saved.exitCode, 0) << saved.message.toStdString();
        EXPECT_EQ(readFile(path), fresh);
        EXPECT_TRUE(QFileInfo(journal).isDir() || c.link == Link::OwnFileThroughLink);
        EXPECT_EQ(names(journal), QStringList());
        EXPECT_TRUE(QFileInfo(c.link == Link::SpecialRoot ? special : c.link == Link::SaveBackups
                                                                          ? special + QStringLiteral("/UserData/Save backups")
                                                                          : special + QStringLiteral("/UserData"))
                        .isSymLink());
    }
}

// The journal's own disk is full, or has room for part of what an in-place
// save keeps there: the save fails before the file is touched, and says
// which folder is full, why, and that an in-place save needs room there
// (never a write cut short taken for an error without a reason). Root only:
// the data folder is a small memory disk.
TEST_F(SaveJournalTest, AFullJournalDiskIsNamedWithTheRoomAnInPlaceSaveNeeds)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a disk needs root";
    const QByteArray old = QByteArray("key=old\r\n").repeated(600 * 1024 / 9);
    const QByteArray fresh(old.size(), 'n');
    struct Case {
        const char* name;
        qint64 free;        ///< bytes left on the journal's disk
        QString afterBut;   ///< the message after "but ", or empty where it fails later
    };
    const QString room = QStringLiteral("No space left on device. An in-place save needs room there for a whole copy of "
                                        "the file and for its new content");
    const Case cases[] = {
        {"full", 0, QStringLiteral("no record of the save could be written in ")},
        {"room for part of the copy", 300 << 10, QStringLiteral("no backup copy of it could be written in ")},
        {"half full: room for the copy, not the new content", 900 << 10, QString()},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString special;
        const QString path = lockedFolder(QStringLiteral("case%1").arg(++index), QStringLiteral("nwn.ini"), old, special);
        const QString data = special + QStringLiteral("/UserData");
        const ScratchDisk disk(ScratchDisk::Kind::Memory, data, 1 << 20);
        if (!disk.problem().isEmpty())
            GTEST_SKIP() << disk.problem().toStdString();
        ownFolder(data);
        ownFolder(data + QStringLiteral("/Save backups"));
        ASSERT_FALSE(fillLeaving(data, c.free).isEmpty());

        const Saved saved = saveReporting(special, path, fresh);

        const QString where = QStringLiteral("\"Save backups\" in ") + data + QStringLiteral(": ") + room;
        EXPECT_EQ(saved.exitCode, 1);
        if (!c.afterBut.isEmpty()) {
            EXPECT_EQ(saved.message.toStdString(),
                      (QStringLiteral("No temporary file could be created beside ") + path + u": "_s +
                       QString::fromLocal8Bit(std::strerror(EACCES)) +
                       QStringLiteral("; it is written in place instead, but ") + c.afterBut + where + u'.')
                          .toStdString());
        } else {
            EXPECT_EQ(saved.message.toStdString(),
                      (QStringLiteral("The file ") + path +
                       QStringLiteral(" could not be written in place: its new content could not be made in ") + where +
                       QStringLiteral(". The file is unchanged."))
                          .toStdString());
        }
        EXPECT_EQ(readFile(path), old);
        EXPECT_EQ(names(data + QStringLiteral("/Save backups")), QStringList());
    }
}

// The journal's folder the system made read-only (as a disk that met errors
// is left by errors=remount-ro; here a read-only bind mount of it): the
// unfinished save is asked about, Yes puts the copy back and No keeps the
// file, but neither answer can remove the record. The user is told so once,
// with the folder, the reason and what to do, and the question is not asked
// again while the program runs; a writable folder (the control) keeps each
// answer without a word. Root only: mounts.
TEST_F(SaveJournalTest, AnAnswerTheReadOnlyJournalCannotKeepIsToldOnceWithWhatToDo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a read-only mount needs root";
    const QByteArray old = QByteArray("key=old\n").repeated(1000);
    const QByteArray fresh = QByteArray("key=new and longer\n").repeated(1000);
    struct Case {
        const char* name;
        bool readOnly;
        bool restore;
    };
    const Case cases[] = {
        {"writable, kept", false, false},
        {"writable, put back", false, true},
        {"read-only, kept", true, false},
        {"read-only, put back", true, true},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(QStringLiteral("case%1.ini").arg(++index), old);
        {
            // A save cut off once the new content reached the file.
            SaveJournal::Started started = SaveJournal::begin(path);
            ASSERT_TRUE(started.entry.has_value()) << started.problem.toStdString();
            ASSERT_TRUE(started.entry
                            ->stage([&fresh](QIODevice& out) {
                                return out.write(fresh) == fresh.size() ? QString() : out.errorString();
                            })
                            .ok);
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_EQ(started.entry->writeInto(file.handle()), 0);
        }
        ASSERT_EQ(readFile(path), fresh);
        const QString dir = backups();
        const QByteArray native = QFile::encodeName(dir);
        bool mounted = false;
        if (c.readOnly) {
            if (::mount(native.constData(), native.constData(), nullptr, MS_BIND, nullptr) != 0)
                GTEST_SKIP() << "bind mount: " << std::strerror(errno);
            mounted = true;
            ASSERT_EQ(::mount(nullptr, native.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr), 0)
                << std::strerror(errno);
        }
        const auto unmount = qScopeGuard([&] {
            if (mounted)
                (void)::umount2(native.constData(), MNT_DETACH);
        });
        const QStringList records = QDir(dir).entryList({QStringLiteral("case%1.ini.*.unfinished").arg(index)}, QDir::Files);
        ASSERT_EQ(records.size(), 1);

        dialogs().reset();
        dialogs().answer(c.restore);
        SaveJournal::offerAllUnfinished();
        QStringList expected{offerText(path)};
        if (c.readOnly)
            expected << QStringLiteral("failure The record of the unfinished save of ") + path +
                            QStringLiteral(" cannot be removed: \"Save backups\" in ") + root() +
                            QStringLiteral("UserData cannot be changed (") + QString::fromLocal8Bit(std::strerror(EROFS)) +
                            QStringLiteral("), so it will come back at every start, whatever is answered. Once that "
                                           "folder can be written again (a disk the system made read-only after an "
                                           "error needs checking and mounting again with write access), the next "
                                           "answer removes it.");
        EXPECT_EQ(questions(), expected);
        EXPECT_EQ(readFile(path), c.restore ? old : fresh);
        EXPECT_EQ(QFileInfo::exists(dir + u'/' + records.first()), c.readOnly);

        // The file opened again, and the next look at every file, in the same run.
        dialogs().reset();
        SaveJournal::offerUnfinished(path);
        SaveJournal::offerAllUnfinished();
        EXPECT_EQ(questions(), QStringList()) << "asked and told once";
        EXPECT_EQ(readFile(path), c.restore ? old : fresh);
    }
}

// The file and the journal on one disk the system made read-only (here a
// read-only bind mount of both): Yes cannot put the copy back and No cannot
// remove the record. Each file is asked about once while the program runs,
// and the user is told once of each: why the copy is not back and where it
// is, and why the record of the other stays. Root only: mounts.
TEST_F(SaveJournalTest, OnAReadOnlyDiskEachAnswerIsAskedForAndToldOnceARun)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a read-only mount needs root";
    const QByteArray old = QByteArray("key=old\n").repeated(1000);
    const QByteArray fresh = QByteArray("key=new and longer\n").repeated(1000);
    const QString a = writeFile(QStringLiteral("a.ini"), old);
    const QString b = writeFile(QStringLiteral("b.ini"), old);
    for (const QString& path : {a, b}) {
        // A save cut off once the new content reached the file.
        SaveJournal::Started started = SaveJournal::begin(path);
        ASSERT_TRUE(started.entry.has_value()) << started.problem.toStdString();
        ASSERT_TRUE(started.entry
                        ->stage([&fresh](QIODevice& out) {
                            return out.write(fresh) == fresh.size() ? QString() : out.errorString();
                        })
                        .ok);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_EQ(started.entry->writeInto(file.handle()), 0);
    }
    const QStringList copies = names(backups()).filter(QRegularExpression(QStringLiteral("^a\\.ini\\..*\\.bak$")));
    ASSERT_EQ(copies.size(), 1) << names(backups()).join(u' ').toStdString();
    const QByteArray native = QFile::encodeName(QDir(root()).absolutePath());
    if (::mount(native.constData(), native.constData(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "bind mount: " << std::strerror(errno);
    const auto unmount = qScopeGuard([&native] { (void)::umount2(native.constData(), MNT_DETACH); });
    ASSERT_EQ(::mount(nullptr, native.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);

    dialogs().answer(true);
    dialogs().answer(false);
    SaveJournal::offerAllUnfinished();
    const QString readOnly = QString::fromLocal8Bit(std::strerror(EROFS));
    EXPECT_EQ(questions(),
              (QStringList{offerText(a),
                           QStringLiteral("failure The copy kept before the last save of ") + a +
                               QStringLiteral(" could not be put back: ") + readOnly +
                               QStringLiteral(". It is kept in ") + backups() + u'/' + copies.first() + u'.',
                           offerText(b),
                           QStringLiteral("failure The record of the unfinished save of ") + b +
                               QStringLiteral(" cannot be removed: \"Save backups\" in ") + root() +
                               QStringLiteral("UserData cannot be changed (") + readOnly +
                               QStringLiteral("), so it will come back at every start, whatever is answered. Once "
                                              "that folder can be written again (a disk the system made read-only "
                                              "after an error needs checking and mounting again with write access), "
                                              "the next answer removes it.")}));
    EXPECT_EQ(readFile(a), fresh);
    EXPECT_EQ(readFile(b), fresh);

    // Each file opened again, and the next look at every file, in the same run.
    dialogs().reset();
    SaveJournal::offerUnfinished(a);
    SaveJournal::offerUnfinished(b);
    SaveJournal::offerAllUnfinished();
    EXPECT_EQ(questions(), QStringList()) << "asked and told once";
}

} // namespace
} // namespace wg

namespace wg {

// The backup copy of a file whose read fails, or that ends before its size,
// ends with the reason: no partial copy and no record stay, the file is as it
// was, and a read the system splits is continued into a whole copy.
TEST_F(SaveJournalTest, ABackupCopyThatCannotReadTheFileEndsWithItsReason)
{
    const QByteArray old(3 << 20, 'o');
    for (const test::ReadFault::Kind kind : {test::ReadFault::Error, test::ReadFault::Short, test::ReadFault::Split}) {
        SCOPED_TRACE(testing::Message() << "kind " << int(kind));
        const QString path = writeFile(QStringLiteral("k%1/module.ini").arg(int(kind)), old);
        std::optional<SaveJournal::Started> started;
        {
            const test::ReadFault fault(path, kind == test::ReadFault::Split ? 4096 : 1 << 20, kind);
            started.emplace(SaveJournal::begin(path));
            EXPECT_GT(fault.hits(), 0);
        }
        if (kind == test::ReadFault::Split) {
            EXPECT_TRUE(started->entry.has_value()) << started->problem.toStdString();
            started.reset();
            continue;
        }
        EXPECT_FALSE(started->entry.has_value());
        EXPECT_EQ(started->problem, QStringLiteral("it cannot be read for a backup: ") +
                                        QString::fromLocal8Bit(std::strerror(EIO)));
        EXPECT_EQ(names(backups()).filter(QStringLiteral("module.ini")), QStringList());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), old);
    }
}

} // namespace wg
