// A file as a document knows it: its identity, and its bytes when only the
// change time moved.
#include "foundation/FileContent.h"

#include "support/FileRewrite.h"
#include "support/TempRoot.h"
#include "support/UnwatchedFiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wg {
namespace {

using FileContentTest = TempRootTest;

// What each kind of change counts as, with the number of times the file is
// read whole to decide, for a watched file digested at once, one watched with
// no digest (a data file), and unwatched ones (as on a network share)
// digested at once or in the background: a change time that moved alone costs
// a watched file without a digest no read, a file with one a read (the
// digest decides wherever there is one: a write through a shared mapping
// raises no event), and later looks at that change time none again. A write
// seen by the watch of a file with no digest is a change.
TEST_F(FileContentTest, OnlyOtherBytesCountAsADifference)
{
    const QByteArray ours(200000, 'o');
    QByteArray theirs = ours;
    theirs[100000] = 't';
    enum Route { WatchedDigested, WatchedOnly, Unwatched, UnwatchedInBackground, kRoutes };
    struct Outcome {
        bool differs;
        quint64 reads;  ///< whole reads to confirm
    };
    struct Case {
        const char* name;
        std::function<void(const QString& path)> change;
        Outcome outcomes[kRoutes];
    };
    const Outcome same{false, 0};
    const Outcome other{true, 0};
    const Case cases[] = {
        {"untouched", [](const QString&) {}, {same, same, same, same}},
        {"its mode set again",
         [](const QString& path) { EXPECT_TRUE(test::changeMetadataOnly(path, test::MetadataChange::SameMode)); },
         {{false, 1}, same, {false, 1}, {false, 1}}},
        {"the same bytes written again, times put back",
         [&](const QString& path) { EXPECT_TRUE(test::rewriteKeepingTimes(path, ours)); },
         {{false, 1}, other, {false, 1}, {false, 1}}},
        {"one byte other, times put back",
         [&](const QString& path) { EXPECT_TRUE(test::rewriteKeepingTimes(path, theirs)); },
         {{true, 1}, other, {true, 1}, {true, 1}}},
        {"a later modification time",
         [](const QString& path) {
             QFile f(path);
             EXPECT_TRUE(f.open(QIODevice::ReadWrite));
             EXPECT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
         },
         {other, other, other, other}},
        {"another file renamed over it",
         [&](const QString& path) {
             QFile f(path + QStringLiteral(".new"));
             EXPECT_TRUE(f.open(QIODevice::WriteOnly));
             EXPECT_EQ(f.write(ours), ours.size());
             f.close();
             EXPECT_EQ(
                 std::rename(QFile::encodeName(f.fileName()).constData(), QFile::encodeName(path).constData()), 0);
         },
         {other, other, other, other}},
    };
    const bool watchable = test::watchedWhereItLies(writeFile(QStringLiteral("probe.bin"), ours));
    const char* routeNames[kRoutes] = {"watched, digested at once", "watched, no digest", "unwatched, digested at once",
                                       "unwatched, digested in the background"};
    int n = 0;
    for (int route = 0; route < kRoutes; ++route) {
        const bool watched = route == WatchedDigested || route == WatchedOnly;
        if (watched && !watchable)
            continue;  // not a local file system: the unwatched routes answer there
        std::optional<test::UnwatchedFiles> unwatched;
        if (!watched)
            unwatched.emplace();
        const FileContent::Digest when = route == WatchedOnly || route == UnwatchedInBackground
                                             ? FileContent::Digest::InBackground
                                             : FileContent::Digest::Now;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + routeNames[route]);
            const QString path = writeFile(QStringLiteral("f%1.bin").arg(++n), ours);
            const FileContent known(path, *identityOf(path), when);
            EXPECT_EQ(known.isWatched(), watched);
            ASSERT_TRUE(known.isSettled());
            c.change(path);
            const quint64 before = FileContent::confirmCount();
            for (int look = 0; look < 3; ++look)
                EXPECT_EQ(known.differs(path, identityOf(path)), c.outcomes[route].differs);
            EXPECT_EQ(FileContent::confirmCount() - before, c.outcomes[route].reads);
            if (!c.outcomes[route].differs) {
                EXPECT_EQ(known.identity(), identityOf(path));  // the new change time accepted
            }
            EXPECT_FALSE(known.uncheckedChange());
        }
    }
}

// A watched file larger than the digest taken at once is never read whole:
// each change of its metadata alone is none whenever it comes (the moment it
// became known, before a digest would have been taken, or after other looks),
// through any of its names, with no read to decide. Its bytes rewritten with
// their times put back, in this process or by "cp -p" in another, through its
// own name or a hard link's, are a change at any moment, and so is a file put
// in its place whose inode number and times match.
TEST_F(FileContentTest, AWatchedFileTellsMetadataFromWritesAtAnyMoment)
{
    const QByteArray ours(FileContent::kDigestNowLimit + 1, 'o');
    QByteArray theirs = ours;
    theirs[theirs.size() / 2] = 't';
    if (!test::watchedWhereItLies(writeFile(QStringLiteral("probe.bin"), ours)))
        GTEST_SKIP() << "the temporary folder is not on a local file system";
    const quint64 digested = FileContent::digestedBytes();
    int n = 0;
    for (const auto when : {FileContent::Digest::NowIfSmall, FileContent::Digest::InBackground}) {
        for (const test::MetadataChangeCase& c : test::kMetadataChanges) {
            for (int looksFirst = 0; looksFirst < 3; ++looksFirst) {
                SCOPED_TRACE(std::string(c.name) + ", after " + std::to_string(looksFirst) + " looks");
                const QString path = writeFile(QStringLiteral("m%1.bin").arg(++n), ours);
                const FileContent known(path, *identityOf(path), when);
                for (int look = 0; look < looksFirst; ++look) {
                    EXPECT_FALSE(known.differs(path, identityOf(path)));
                    ASSERT_TRUE(test::changeMetadataOnly(path, c.change));
                }
                ASSERT_TRUE(test::changeMetadataOnly(path, c.change));
                const quint64 confirms = FileContent::confirmCount();
                EXPECT_FALSE(known.differs(path, identityOf(path)));
                EXPECT_EQ(known.identity(), identityOf(path));
                EXPECT_EQ(FileContent::confirmCount(), confirms);
                // A second copy of the same file known later shares the watch
                // and lets go of it without blinding the first.
                {
                    const FileContent twin(path, *identityOf(path), when);
                    EXPECT_TRUE(twin.isWatched());
                }
                ASSERT_TRUE(test::rewriteKeepingTimes(path, theirs));
                EXPECT_TRUE(known.differs(path, identityOf(path)));
                EXPECT_FALSE(known.uncheckedChange());
            }
        }
    }
    EXPECT_EQ(FileContent::digestedBytes(), digested);  // no file read whole

    const QString byLink = writeFile(QStringLiteral("linked.bin"), ours);
    const FileContent linked(byLink, *identityOf(byLink), FileContent::Digest::InBackground);
    const QString other = byLink + QStringLiteral(".backup");
    ASSERT_EQ(::link(QFile::encodeName(byLink).constData(), QFile::encodeName(other).constData()), 0);
    ASSERT_TRUE(test::rewriteKeepingTimes(other, theirs));
    EXPECT_TRUE(linked.differs(byLink, identityOf(byLink)));

    // "cp -p" from another process, from a file that was given the
    // document's times first.
    const QString copied = writeFile(QStringLiteral("copied.bin"), ours);
    const FileContent known(copied, *identityOf(copied), FileContent::Digest::InBackground);
    const QString source = writeFile(QStringLiteral("source.bin"), theirs);
    ASSERT_EQ(QProcess::execute(QStringLiteral("touch"), {QStringLiteral("-r"), copied, source}), 0);
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-p"), source, copied}), 0);
    ASSERT_FALSE(differsBeyondChangeTime(*identityOf(copied), *known.identity()));
    EXPECT_TRUE(known.differs(copied, identityOf(copied)));

    // Deleted and another file made at the path that took its inode number,
    // given its times: the watch saw the old file go.
    const QString replaced = writeFile(QStringLiteral("replaced.bin"), ours);
    const FileContent gone(replaced, *identityOf(replaced), FileContent::Digest::InBackground);
    const FileIdentity was = *identityOf(replaced);
    ASSERT_TRUE(QFile::remove(replaced));
    for (int attempt = 0; attempt < 50 && identityOf(replaced).value_or(FileIdentity()).inode != was.inode; ++attempt) {
        QFile::remove(replaced);
        writeFile(QStringLiteral("replaced.bin"), theirs);
    }
    std::optional<FileIdentity> now = identityOf(replaced);
    if (now && now->inode == was.inode) {
        const struct timespec times[2] = {{was.modifiedSeconds, long(was.modifiedNanoseconds)},
                                          {was.modifiedSeconds, long(was.modifiedNanoseconds)}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(replaced).constData(), times, 0), 0);
        now = identityOf(replaced);
        ASSERT_FALSE(differsBeyondChangeTime(*now, was));
        EXPECT_TRUE(gone.differs(replaced, now));
    }
}

// Where a file cannot be watched (a network share, the watch limit reached),
// the digests decide alone. A document's digest starts at once, whatever is
// queued for other files: the data files' worker held on a data file, a first
// document held too, and a second document is still settled. A change of the
// metadata alone once the digest is taken is none; one that came before the
// digest could be taken is refused and says so; a rewrite with its times put
// back is refused and says no such thing.
TEST_F(FileContentTest, UnwatchedFilesSettleTheDocumentsFirstAndSayWhyARefusalRemains)
{
    const test::UnwatchedFiles unwatched;
    const QByteArray ours(FileContent::kDigestNowLimit + 1, 'o');
    QByteArray theirs = ours;
    theirs[0] = 't';
    // The hook outlives the test on the workers it holds: what it shares is its own.
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        QStringList started;
        bool release = false;
        void open()
        {
            {
                const std::lock_guard lock(mutex);
                release = true;
            }
            changed.notify_all();
        }
    };
    const auto gate = std::make_shared<Gate>();
    FileContent::setDigestStartHook([gate](const QString& path) {
        std::unique_lock lock(gate->mutex);
        gate->started.append(QFileInfo(path).fileName());
        gate->changed.notify_all();
        if (path.contains(QStringLiteral("held")))
            gate->changed.wait(lock, [&] { return gate->release; });
    });
    const auto unhook = qScopeGuard([gate] {
        gate->open();
        FileContent::setDigestStartHook({});
    });
    auto waitUntilStarted = [&](const QString& name) {
        std::unique_lock lock(gate->mutex);
        return gate->changed.wait_for(lock, std::chrono::minutes(1), [&] { return gate->started.contains(name); });
    };

    const QString data = writeFile(QStringLiteral("held-data.bif"), ours);
    const FileContent dataFile(data, *identityOf(data), FileContent::Digest::InBackground);
    ASSERT_TRUE(waitUntilStarted(QStringLiteral("held-data.bif")));
    const QString first = writeFile(QStringLiteral("held-first.mod"), ours);
    const FileContent firstDocument(first, *identityOf(first), FileContent::Digest::NowIfSmall);
    ASSERT_TRUE(waitUntilStarted(QStringLiteral("held-first.mod")));
    // Its attributes change while its digest is held from starting.
    ASSERT_TRUE(test::changeMetadataOnly(first, test::MetadataChange::Attribute));

    for (const test::DiskChangeCase& c : test::metadataChangesThenRewrite(theirs)) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(QStringLiteral("second.mod"), ours);
        const FileContent second(path, *identityOf(path), FileContent::Digest::NowIfSmall);
        EXPECT_FALSE(second.isWatched());
        ASSERT_TRUE(waitUntilStarted(QStringLiteral("second.mod")));
        ASSERT_TRUE(second.isSettled());
        c.change(path);
        EXPECT_EQ(second.differs(path, identityOf(path)), c.refused);
        EXPECT_FALSE(second.uncheckedChange());
        EXPECT_EQ(second.changedOnDiskText(), QStringLiteral("changed on disk"));
        const std::lock_guard lock(gate->mutex);
        gate->started.removeAll(QStringLiteral("second.mod"));
    }
    gate->open();
    EXPECT_TRUE(firstDocument.differs(first, identityOf(first)));
    EXPECT_TRUE(firstDocument.uncheckedChange());
    EXPECT_EQ(firstDocument.changedOnDiskText(),
              QStringLiteral("changed on disk (its attributes changed before they could be checked)"));
    EXPECT_TRUE(dataFile.isSettled());
    EXPECT_FALSE(dataFile.differs(data, identityOf(data)));
}

// No file known, or none at the path, holds the known bytes; a file whose
// change time moved before its digest could be taken has no digest, and a
// change time moving then counts as a change.
TEST_F(FileContentTest, WithoutBothSidesNothingIsTheSame)
{
    const QString path = writeFile(QStringLiteral("f.bin"), "bytes");
    EXPECT_FALSE(FileContent().isKnown());
    EXPECT_TRUE(FileContent().differs(path, identityOf(path)));
    EXPECT_FALSE(FileContent().isSettled());
    const FileContent known(path, *identityOf(path), FileContent::Digest::Now);
    EXPECT_TRUE(known.differs(path, std::nullopt));

    const FileIdentity before = *identityOf(path);
    ASSERT_TRUE(test::changeMetadataOnly(path, test::MetadataChange::SameMode));
    const FileContent late(path, before, FileContent::Digest::Now);
    EXPECT_FALSE(late.isWatched());
    EXPECT_FALSE(late.isSettled());
    EXPECT_TRUE(late.differs(path, identityOf(path)));
    EXPECT_TRUE(late.uncheckedChange());
}

// An unwatched file larger than the digest taken at once is digested on a
// documents' thread: once that digest is taken a change of its metadata alone
// is none, and a same-size rewrite with its times put back the moment it
// became known, whether before or while the worker reads it, is always a
// change.
TEST_F(FileContentTest, ALargeFileDigestedOnTheWorkerNeverTakesOtherBytes)
{
    const test::UnwatchedFiles unwatched;
    const QByteArray ours(FileContent::kDigestNowLimit + 1, 'o');
    QByteArray theirs = ours;
    theirs[theirs.size() - 1] = 't';
    const QString metadata = writeFile(QStringLiteral("metadata.bin"), ours);
    const FileContent known(metadata, *identityOf(metadata), FileContent::Digest::NowIfSmall);
    ASSERT_TRUE(known.isSettled());
    ASSERT_TRUE(test::changeMetadataOnly(metadata, test::MetadataChange::Attribute));
    EXPECT_FALSE(known.differs(metadata, identityOf(metadata)));

    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const QString path = writeFile(QStringLiteral("rewritten%1.bin").arg(round), ours);
        const FileContent late(path, *identityOf(path), FileContent::Digest::NowIfSmall);
        ASSERT_TRUE(test::rewriteKeepingTimes(path, theirs));
        EXPECT_TRUE(late.differs(path, identityOf(path)));
    }
}

// Bytes a failed save put back byte for byte keep their digest under the
// identity the writes gave them: the file is not read again to know them, so
// a change of its metadata alone right after is none, however large it is;
// other bytes are still a change.
TEST_F(FileContentTest, BytesPutBackAreKnownUnderTheirNewIdentity)
{
    const QByteArray ours(FileContent::kDigestNowLimit + 1, 'o');
    QByteArray theirs = ours;
    theirs[0] = 't';
    for (const bool watched : {true, false}) {
        SCOPED_TRACE(watched ? "watched" : "unwatched");
        std::optional<test::UnwatchedFiles> unwatched;
        if (!watched)
            unwatched.emplace();
        const QString path = writeFile(QStringLiteral("f%1.bin").arg(int(watched)), ours);
        const FileContent known(path, *identityOf(path), FileContent::Digest::Now);
        ASSERT_TRUE(known.isSettled());
        writeFile(QStringLiteral("f%1.bin").arg(int(watched)), ours);  // put back: the same bytes, other times
        const quint64 digested = FileContent::digestedBytes();
        const FileContent again = known.sameBytesAs(*identityOf(path));
        EXPECT_EQ(FileContent::digestedBytes(), digested);
        EXPECT_EQ(again.identity(), identityOf(path));
        ASSERT_TRUE(test::changeMetadataOnly(path, test::MetadataChange::SameMode));
        EXPECT_FALSE(again.differs(path, identityOf(path)));
        ASSERT_TRUE(test::rewriteKeepingTimes(path, theirs));
        EXPECT_TRUE(again.differs(path, identityOf(path)));
    }
}

// A write through a shared mapping raises no event a watch sees, and its
// times may be put back: where the known bytes have a digest, the change time
// that moved is confirmed against it, watched or not, so other bytes are a
// change and the same bytes written back are none.
TEST_F(FileContentTest, AWriteThroughASharedMappingIsConfirmedByTheDigest)
{
    const QByteArray ours(200000, 'o');
    for (const bool watched : {true, false}) {
        for (const char written : {'x', 'o'}) {
            SCOPED_TRACE(std::string(watched ? "watched" : "unwatched") + ", " + (written == 'x' ? "other" : "same")
                         + " bytes");
            std::optional<test::UnwatchedFiles> unwatched;
            if (!watched)
                unwatched.emplace();
            const QString path = writeFile(QStringLiteral("mapped%1%2.bin").arg(int(watched)).arg(written), ours);
            if (watched && !test::watchedWhereItLies(path))
                continue;
            const FileContent known(path, *identityOf(path), FileContent::Digest::NowIfSmall);
            ASSERT_TRUE(known.isSettled());
            const QByteArray name = QFile::encodeName(path);
            struct stat before {};
            ASSERT_EQ(::stat(name.constData(), &before), 0);
            const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            void* mapped = ::mmap(nullptr, size_t(ours.size()), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            ::close(fd);  // the mapping is kept, the descriptor closed before the write
            ASSERT_NE(mapped, MAP_FAILED);
            const auto unmap = qScopeGuard([&] { ::munmap(mapped, size_t(ours.size())); });
            std::memset(static_cast<char*>(mapped) + ours.size() - 4096, written, 4096);
            ASSERT_EQ(::msync(mapped, size_t(ours.size()), MS_SYNC), 0);
            const struct timespec times[2] = {before.st_atim, before.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, name.constData(), times, 0), 0);
            const std::optional<FileIdentity> now = identityOf(path);
            ASSERT_FALSE(differsBeyondChangeTime(*now, *known.identity()));
            EXPECT_EQ(known.differs(path, now), written == 'x');
        }
    }
}

// A file opened for writing and closed with nothing written (as "touch -a"
// does, and an in-place save that failed before its first byte) wrote
// nothing: a watched file without a digest changed its metadata alone, at
// no read; a truncation or an allocation, each with its times put back, is
// a write, and so is a modification time set alone.
TEST_F(FileContentTest, AFileOpenedForWritingAndClosedWroteNothing)
{
    const QByteArray ours(FileContent::kDigestNowLimit + 1, 'o');
    if (!test::watchedWhereItLies(writeFile(QStringLiteral("probe.bin"), ours)))
        GTEST_SKIP() << "the temporary folder is not on a local file system";
    auto touch = [](QStringList arguments) {
        return [arguments](const QString& path) {
            EXPECT_EQ(QProcess::execute(QStringLiteral("touch"), QStringList(arguments) << path), 0);
        };
    };
    auto withTimesPutBack = [](const std::function<bool(int fd)>& change) {
        return [change](const QString& path) {
            const QByteArray name = QFile::encodeName(path);
            struct stat before {};
            ASSERT_EQ(::stat(name.constData(), &before), 0);
            const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            EXPECT_TRUE(change(fd));
            const struct timespec times[2] = {before.st_atim, before.st_mtim};
            EXPECT_EQ(::futimens(fd, times), 0);
            EXPECT_EQ(::close(fd), 0);
        };
    };
    struct Case {
        const char* name;
        std::function<void(const QString& path)> change;
        bool differs;
    };
    const Case cases[] = {
        {"opened for writing and closed", withTimesPutBack([](int) { return true; }), false},
        {"touch -a", touch({QStringLiteral("-a")}), false},
        {"touch -a -d @1000000000", touch({QStringLiteral("-a"), QStringLiteral("-d"), QStringLiteral("@1000000000")}),
         false},
        // The system reports a modification time set alone as it reports a
        // write (IN_MODIFY): without a digest it cannot be told from one.
        {"touch -m to the modification time it has", {}, true},
        {"truncated to its own size", withTimesPutBack([&](int fd) { return ::ftruncate(fd, ours.size()) == 0; }),
         true},
        {"space allocated within it",
         withTimesPutBack([](int fd) { return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, 4096) == 0; }), true},
    };
    const quint64 digested = FileContent::digestedBytes();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(QStringLiteral("w%1.bin").arg(++n), ours);
        const FileContent known(path, *identityOf(path), FileContent::Digest::NowIfSmall);
        ASSERT_TRUE(known.isWatched());
        // The change time must move: the coarse clock it is taken from passes the file's first.
        ASSERT_TRUE(test::changeMetadataOnly(path, test::MetadataChange::Attribute));
        EXPECT_FALSE(known.differs(path, identityOf(path)));
        if (c.change) {
            c.change(path);
        } else {
            const FileIdentity was = *identityOf(path);
            const QString at = QStringLiteral("@%1.%2")
                                   .arg(was.modifiedSeconds)
                                   .arg(was.modifiedNanoseconds, 9, 10, QLatin1Char('0'));
            touch({QStringLiteral("-m"), QStringLiteral("-d"), at})(path);
        }
        ASSERT_TRUE(test::changeMetadataOnly(path, test::MetadataChange::SameMode));
        const std::optional<FileIdentity> now = identityOf(path);
        ASSERT_FALSE(differsBeyondChangeTime(*now, *known.identity()));
        EXPECT_EQ(known.differs(path, now), c.differs);
    }
    EXPECT_EQ(FileContent::digestedBytes(), digested);
}

// A watch the system let go of (its events dropped as the queue overflowed)
// is set again by the next look that finds the identity unchanged, change
// time included: a change of metadata alone after it is none. A change of
// the change time with no such look between is refused, and says that the
// system stopped reporting the file's writes.
TEST_F(FileContentTest, ALostWatchIsSetAgainByALookThatFindsNoChange)
{
    const QByteArray ours(FileContent::kDigestNowLimit + 1, 'o');
    if (!test::watchedWhereItLies(writeFile(QStringLiteral("probe.bin"), ours)))
        GTEST_SKIP() << "the temporary folder is not on a local file system";
    QFile limit(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
    ASSERT_TRUE(limit.open(QIODevice::ReadOnly));
    const qint64 queued = limit.readAll().trimmed().toLongLong();
    ASSERT_GT(queued, 0);
    const QString lookedAt = writeFile(QStringLiteral("looked-at.bin"), ours);
    const QString notLookedAt = writeFile(QStringLiteral("not-looked-at.bin"), ours);
    const FileContent looked(lookedAt, *identityOf(lookedAt), FileContent::Digest::InBackground);
    const FileContent notLooked(notLookedAt, *identityOf(notLookedAt), FileContent::Digest::InBackground);
    ASSERT_TRUE(looked.isWatched());
    ASSERT_TRUE(notLooked.isWatched());
    {
        // Writes to two other watched files in turn (one after another on
        // the same file would be merged into one event) overflow the queue.
        const QString first = writeFile(QStringLiteral("busy1.bin"), "1");
        const QString second = writeFile(QStringLiteral("busy2.bin"), "2");
        const FileContent busy1(first, *identityOf(first), FileContent::Digest::Now);
        const FileContent busy2(second, *identityOf(second), FileContent::Digest::Now);
        const int fds[2] = {::open(QFile::encodeName(first).constData(), O_WRONLY | O_CLOEXEC),
                            ::open(QFile::encodeName(second).constData(), O_WRONLY | O_CLOEXEC)};
        ASSERT_GE(fds[0], 0);
        ASSERT_GE(fds[1], 0);
        for (qint64 i = 0; i <= queued + 2; ++i)
            ASSERT_EQ(::pwrite(fds[i % 2], "x", 1, 0), 1);
        ::close(fds[0]);
        ::close(fds[1]);
    }
    EXPECT_FALSE(looked.differs(lookedAt, identityOf(lookedAt)));
    EXPECT_TRUE(looked.isWatched());
    ASSERT_TRUE(test::changeMetadataOnly(lookedAt, test::MetadataChange::SameMode));
    ASSERT_TRUE(test::changeMetadataOnly(notLookedAt, test::MetadataChange::SameMode));
    EXPECT_FALSE(looked.differs(lookedAt, identityOf(lookedAt)));
    EXPECT_TRUE(notLooked.differs(notLookedAt, identityOf(notLookedAt)));
    EXPECT_EQ(notLooked.changedOnDiskText(),
              QStringLiteral("changed on disk (its attributes changed after the system stopped reporting its writes)"));
}

// Files that become known while the system gives no inotify instance (other
// programs hold every one it allows) are not watched; a later look that
// finds the identity unchanged asks again, and from then a change of
// metadata alone costs no read and is no change, before any digest would
// have come. A file known by then through its digest alone is watched
// again by the look that confirms its change time. A watch lost with the
// instance is set again the same way.
TEST_F(FileContentTest, AWatchTheSystemCouldNotGiveIsSetByALaterLook)
{
    const QByteArray ours(FileContent::kDigestNowLimit + 1, 'o');
    if (!test::watchedWhereItLies(writeFile(QStringLiteral("probe.bin"), ours)))
        GTEST_SKIP() << "the temporary folder is not on a local file system";
    const QString early = writeFile(QStringLiteral("watched-before.bin"), ours);
    const FileContent before(early, *identityOf(early), FileContent::Digest::InBackground);
    ASSERT_TRUE(before.isWatched());
    test::DigestGate gate(QStringLiteral("/held.bin"));
    const QString held = writeFile(QStringLiteral("held.bin"), ours);
    const QString small = writeFile(QStringLiteral("small.bin"), "small");
    std::optional<FileContent> known;
    std::optional<FileContent> digested;
    {
        const test::NoWatchInstances none;
        known.emplace(held, *identityOf(held), FileContent::Digest::InBackground);
        digested.emplace(FileContent::ofFileNow(small, FileContent::Digest::NowIfSmall));
        EXPECT_FALSE(known->isWatched());
        EXPECT_FALSE(digested->isWatched());
        EXPECT_FALSE(before.differs(early, identityOf(early)));
        EXPECT_FALSE(before.isWatched());
        ASSERT_TRUE(gate.waitUntilHeld());
        // Still none: a look cannot set it.
        EXPECT_FALSE(known->differs(held, identityOf(held)));
        EXPECT_FALSE(known->isWatched());
    }
    EXPECT_FALSE(known->differs(held, identityOf(held)));
    ASSERT_TRUE(known->isWatched());
    EXPECT_FALSE(before.differs(early, identityOf(early)));
    EXPECT_TRUE(before.isWatched());
    ASSERT_TRUE(test::changeMetadataOnly(small, test::MetadataChange::SameMode));
    const quint64 confirms = FileContent::confirmCount();
    EXPECT_FALSE(digested->differs(small, identityOf(small)));
    EXPECT_EQ(FileContent::confirmCount(), confirms + 1);
    EXPECT_TRUE(digested->isWatched());
    const quint64 digestedBytes = FileContent::digestedBytes();
    const std::pair<QString, const FileContent*> lookedAgain[] = {{held, &*known}, {early, &before}};
    for (const auto& [path, file] : lookedAgain) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(test::changeMetadataOnly(path, test::MetadataChange::SameMode));
        EXPECT_FALSE(file->differs(path, identityOf(path)));
        // A real write is still seen.
        ASSERT_TRUE(test::rewriteKeepingTimes(path, ours));
        EXPECT_TRUE(file->differs(path, identityOf(path)));
    }
    EXPECT_EQ(FileContent::confirmCount(), confirms + 1);
    EXPECT_EQ(FileContent::digestedBytes(), digestedBytes);
}

// A file known as it is now is watched before its identity is read: a change
// of its attributes just before it became known leaves it watched, and known
// by the change time it has, where one known by an older identity cannot be.
TEST_F(FileContentTest, AFileKnownAsItIsNowIsWatchedWhateverCameJustBefore)
{
    const QByteArray ours(FileContent::kDigestNowLimit + 1, 'o');
    const QString path = writeFile(QStringLiteral("now.bin"), ours);
    if (!test::watchedWhereItLies(path))
        GTEST_SKIP() << "the temporary folder is not on a local file system";
    const FileIdentity before = *identityOf(path);
    ASSERT_TRUE(test::changeMetadataOnly(path, test::MetadataChange::SameMode));
    EXPECT_FALSE(FileContent(path, before, FileContent::Digest::InBackground).isWatched());
    const quint64 digested = FileContent::digestedBytes();
    const FileContent known = FileContent::ofFileNow(path, FileContent::Digest::InBackground);
    EXPECT_TRUE(known.isWatched());
    EXPECT_EQ(known.identity(), identityOf(path));
    ASSERT_TRUE(test::changeMetadataOnly(path, test::MetadataChange::SameMode));
    EXPECT_FALSE(known.differs(path, identityOf(path)));
    EXPECT_EQ(FileContent::digestedBytes(), digested);
    EXPECT_FALSE(FileContent::ofFileNow(path + QStringLiteral(".none"), FileContent::Digest::InBackground).isKnown());
}

// Watches are trusted on every file system whose writes all pass through this
// system's kernel, local disks of any format included; not where other
// machines or a file system's own server write too.
TEST(FileContent, WatchesAreTrustedOnEveryFileSystemButShared)
{
    struct Case {
        const char* name;
        quint64 type;
        bool onBlockDevice;
        bool trusted;
    };
    const Case cases[] = {
        {"ext4", 0xEF53, true, true},           {"btrfs", 0x9123683E, true, true},
        {"xfs", 0x58465342, true, true},        {"tmpfs", 0x01021994, false, true},
        {"overlay", 0x794C7630, false, true},   {"vfat", 0x4D44, true, true},
        {"exfat", 0x2011BAB0, true, true},      {"ntfs3", 0x7366746E, true, true},
        {"f2fs", 0xF2F52010, true, true},       {"zfs", 0x2FC12FC1, false, true},
        {"fuseblk (ntfs-3g)", 0x65735546, true, true},
        {"fuse (sshfs)", 0x65735546, false, false},
        {"nfs", 0x6969, false, false},          {"smb", 0x517B, false, false},
        {"cifs", 0xFF534D42, false, false},     {"smb2", 0xFE534D42, false, false},
        {"9p", 0x01021997, false, false},       {"coda", 0x73757245, false, false},
        {"afs", 0x5346414F, false, false},      {"kafs", 0x6B414653, false, false},
        {"ceph", 0x00C36400, false, false},     {"gfs2", 0x01161970, true, false},
        {"ocfs2", 0x7461636F, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileContent::watchSeesEveryWriteOn(c.type, c.onBlockDevice), c.trusted);
    }
}

} // namespace
} // namespace wg
