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
#include <mutex>
#include <optional>

namespace wg {
namespace {

using FileContentTest = TempRootTest;

// What each kind of change counts as, with the number of times the file is
// read whole to decide, for a watched file digested at once, one watched with
// no digest (a data file), and unwatched ones (as on a network share)
// digested at once or in the background: a change time that moved alone costs
// a watched file no read, an unwatched one a read, and later looks at that
// change time none again. A write seen by the watch is confirmed against the
// digest where there is one, else it is a change.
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
         {same, same, {false, 1}, {false, 1}}},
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

} // namespace
} // namespace wg
