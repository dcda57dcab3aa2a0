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
// damaged one; the copy of a file that is gone or is another file now, and a
// replace's temporary file left by a killed save, stay for thirty days and
// then go. A copy no record names (an earlier version's) is never removed
// unseen: it is moved to "Kept" and named once.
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
    EXPECT_EQ(names(backups() + QStringLiteral("/Kept")), QStringList{QStringLiteral("settings.ini.old.bak")});
    EXPECT_EQ(questions(), QStringList());
    EXPECT_EQ(readFile(replaced), "another file");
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

} // namespace
} // namespace wg
