#include "archives/ArchiveNames.h"

#include "support/FileRewrite.h"
#include "support/TempRoot.h"
#include "support/UnwatchedFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <sys/stat.h>

namespace wg {
namespace {

class ArchiveNamesFiles : public TempRootTest {};

// The file as a document knows it on reading it.
ArchiveNames::FileContent knownNow(const QString& path)
{
    return ArchiveNames::FileContent(path, *ArchiveNames::identityOf(path), FileContent::Digest::Now);
}

TEST_F(ArchiveNamesFiles, WholeFileWritesCreateOrReplaceOnlyWhenComplete)
{
    const QString path = root() + QStringLiteral("out/a.2da");
    QDir().mkpath(root() + QStringLiteral("out"));
    ASSERT_TRUE(ArchiveNames::writeWholeFile(path, "first"));
    EXPECT_EQ(readFile(path), "first");
    // An existing file is replaced, and no temporary file is left beside it.
    ASSERT_TRUE(ArchiveNames::writeWholeFile(path, "second, longer"));
    EXPECT_EQ(readFile(path), "second, longer");
    EXPECT_EQ(QDir(root() + QStringLiteral("out")).entryList(QDir::Files | QDir::Hidden), QStringList{"a.2da"});
    // An empty resource is an empty file.
    ASSERT_TRUE(ArchiveNames::writeWholeFile(root() + QStringLiteral("out/empty.txt"), QByteArray()));
    EXPECT_EQ(QFileInfo(root() + QStringLiteral("out/empty.txt")).size(), 0);

    // A missing folder or a folder in the way: false, nothing made or lost.
    EXPECT_FALSE(ArchiveNames::writeWholeFile(root() + QStringLiteral("missing/a.2da"), "x"));
    QDir().mkpath(root() + QStringLiteral("out/sub"));
    EXPECT_FALSE(ArchiveNames::writeWholeFile(root() + QStringLiteral("out/sub"), "x"));
    EXPECT_TRUE(QFileInfo(root() + QStringLiteral("out/sub")).isDir());
}

TEST_F(ArchiveNamesFiles, RangeReaderReadsWholeRangesOfRegularFilesOnly)
{
    const QString path = writeFile(QStringLiteral("data.bin"), "0123456789");
    const ArchiveNames::RangeReader in(path);
    ASSERT_TRUE(in.isOpen());
    EXPECT_EQ(in.size(), 10);
    char buffer[10] = {};
    ASSERT_TRUE(in.read(2, buffer, 3));
    EXPECT_EQ(QByteArray(buffer, 3), "234");
    EXPECT_TRUE(in.read(0, buffer, 10));
    EXPECT_TRUE(in.read(10, buffer, 0));
    // Past the end, negative or overflowing ranges read nothing.
    EXPECT_FALSE(in.read(8, buffer, 3));
    EXPECT_FALSE(in.read(11, buffer, 0));
    EXPECT_FALSE(in.read(-1, buffer, 1));
    EXPECT_FALSE(in.read(1, buffer, std::numeric_limits<qint64>::max()));

    const ArchiveNames::RangeReader folder(root());
    EXPECT_FALSE(folder.isOpen());
    EXPECT_EQ(folder.size(), -1);
    const ArchiveNames::RangeReader missing(root() + QStringLiteral("nothing.bin"));
    EXPECT_FALSE(missing.isOpen());

    EXPECT_TRUE(ArchiveNames::isFolder(root()));
    EXPECT_FALSE(ArchiveNames::isFolder(path));
    EXPECT_FALSE(ArchiveNames::isFolder(QString()));
}

// Something other than a regular file where an archive should be (a named
// pipe no program writes to, a folder) is refused with its reason, and the
// open never waits: a pipe's plain open would wait for a writer for ever.
TEST_F(ArchiveNamesFiles, NonRegularFilesAreRefusedWithoutWaiting)
{
    const QString regular = writeFile(QStringLiteral("a.mod"), "bytes");
    const QString pipe = root() + QStringLiteral("pipe.mod");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QDir().mkpath(root() + QStringLiteral("folder.mod"));
    const QString folder = root() + QStringLiteral("folder.mod");
    const QString missing = root() + QStringLiteral("missing.mod");
    struct Case {
        QString path;
        bool open;
        bool notRegular;
        QString reason;
    };
    const Case cases[] = {
        {regular, true, false, QString()},
        {pipe, false, true, QStringLiteral("it is not a regular file")},
        {folder, false, true, QStringLiteral("it is a folder")},
        {missing, false, false, QStringLiteral("there is no such file")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const ArchiveNames::RangeReader in(c.path);
        EXPECT_EQ(in.isOpen(), c.open);
        EXPECT_EQ(in.notRegular(), c.notRegular);
        EXPECT_EQ(in.error(), c.reason);
        QFile file(c.path);
        const QString error = ArchiveNames::openForReading(file, QStringLiteral("ERF"));
        EXPECT_EQ(error, c.open ? QString() : QStringLiteral("ERF file ") + c.path + QStringLiteral(" cannot be opened: ") + c.reason);
        EXPECT_EQ(file.isOpen(), c.open);
        if (c.open)
            EXPECT_EQ(file.readAll(), QByteArray("bytes"));
        EXPECT_EQ(ArchiveNames::notRegularError(c.path, QStringLiteral("ERF")),
                  c.notRegular ? QStringLiteral("ERF file ") + c.path + QStringLiteral(" cannot be opened: ") + c.reason
                               : QString());
    }
}

// The one checked read of a resource: the file is looked at before the bytes
// are read and after, so a change before the read and one during it (the
// hook stands for another program writing meanwhile) both give Changed, and
// a same-size rewrite whose times were put back is a change too.
TEST_F(ArchiveNamesFiles, CheckedReadsSeeAChangeBeforeOrDuringTheRead)
{
    const QByteArray before(4 << 20, 'o');
    QByteArray after = before;
    after.replace(1000, 3000000, QByteArray(3000000, 'n'));
    struct Case {
        const char* name;
        bool during;     ///< changed while the bytes are read, else before
        bool keepTimes;  ///< the times put back, as "cp -p" does
        ArchiveNames::CheckedRead outcome;
    };
    const Case cases[] = {
        {"unchanged", false, false, ArchiveNames::CheckedRead::Read},
        {"rewritten before, later time", false, false, ArchiveNames::CheckedRead::Changed},
        {"rewritten before, times put back", false, true, ArchiveNames::CheckedRead::Changed},
        {"rewritten during, later time", true, false, ArchiveNames::CheckedRead::Changed},
        {"rewritten during, times put back", true, true, ArchiveNames::CheckedRead::Changed},
    };
    const auto unhook = qScopeGuard([] { ArchiveNames::setReadCheckHook({}); });
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(QStringLiteral("source%1.bin").arg(++n), before);
        const ArchiveNames::FileContent listed = knownNow(path);
        const bool changes = c.outcome == ArchiveNames::CheckedRead::Changed;
        auto change = [&] {
            if (c.keepTimes) {
                ASSERT_TRUE(test::rewriteKeepingTimes(path, after));
                return;
            }
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_EQ(f.write(after), after.size());
            ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        };
        const ArchiveNames::RangeReader in(path);
        int hooked = 0;
        ArchiveNames::setReadCheckHook([&](const QString& read) {
            EXPECT_EQ(read, path);
            if (++hooked == 1 && changes && c.during)
                change();
        });
        if (changes && !c.during)
            change();
        QByteArray block(before.size(), Qt::Uninitialized);
        EXPECT_EQ(ArchiveNames::readChecked(in, path, listed, 0, block.data(), block.size()), c.outcome);
        EXPECT_EQ(hooked, changes && !c.during ? 0 : 1);
        if (c.outcome == ArchiveNames::CheckedRead::Read)
            EXPECT_EQ(block, before);
    }
    // A range the file does not hold is Unread, after the first look.
    const QString path = writeFile(QStringLiteral("short.bin"), "0123");
    const ArchiveNames::RangeReader in(path);
    char buffer[8];
    EXPECT_EQ(ArchiveNames::readChecked(in, path, knownNow(path), 2, buffer, 8), ArchiveNames::CheckedRead::Unread);
}

// A change of the file's metadata alone, before the read or during it, moves
// only its change time: the bytes are confirmed once (one read of the file
// for that change time) and every read after costs a look again; the same
// bytes rewritten with their times put back confirm as well. The file known
// in the background confirms alike once its digest is in. A watched file
// known in the background (on a local disk, no digest taken) is read for none
// of it; a watched one with a digest confirms against it all the same.
TEST_F(ArchiveNamesFiles, CheckedReadsTakeAChangeOfMetadataAloneAsNoChange)
{
    const QByteArray bytes(3 << 20, 'm');
    const auto unhook = qScopeGuard([] { ArchiveNames::setReadCheckHook({}); });
    int n = 0;
    for (const bool watched : {true, false}) {
        std::optional<test::UnwatchedFiles> unwatched;
        if (!watched)
            unwatched.emplace();
        for (const auto when : {FileContent::Digest::Now, FileContent::Digest::InBackground}) {
            for (const test::MetadataChangeCase& c : test::kMetadataChanges) {
                for (const bool during : {false, true}) {
                    SCOPED_TRACE(std::string(c.name) + (during ? ", during the read" : ", before the read") +
                                 (when == FileContent::Digest::Now ? "" : ", digest in the background") +
                                 (watched ? ", watched" : ", unwatched"));
                    const QString path = writeFile(QStringLiteral("meta%1.bin").arg(++n), bytes);
                    const ArchiveNames::FileContent listed(path, *ArchiveNames::identityOf(path), when);
                    if (watched && !listed.isWatched())
                        GTEST_SKIP() << "the temporary folder is not on a local file system";
                    ASSERT_TRUE(listed.isSettled());
                    const ArchiveNames::RangeReader in(path);
                    ArchiveNames::setReadCheckHook([&, done = false](const QString&) mutable {
                        if (during && !std::exchange(done, true)) {
                            ASSERT_TRUE(test::changeMetadataOnly(path, c.change));
                        }
                    });
                    if (!during) {
                        ASSERT_TRUE(test::changeMetadataOnly(path, c.change));
                    }
                    const quint64 confirms = FileContent::confirmCount();
                    QByteArray block(bytes.size(), Qt::Uninitialized);
                    for (int read = 0; read < 3; ++read)
                        EXPECT_EQ(ArchiveNames::readChecked(in, path, listed, 0, block.data(), block.size()),
                                  ArchiveNames::CheckedRead::Read);
                    EXPECT_EQ(block, bytes);
                    EXPECT_EQ(FileContent::confirmCount() - confirms,
                              watched && when == FileContent::Digest::InBackground ? 0u : 1u);
                    EXPECT_EQ(listed.identity(), ArchiveNames::identityOf(path));
                    EXPECT_FALSE(ArchiveNames::changedSince(path, listed));
                }
            }
        }
    }
    ArchiveNames::setReadCheckHook({});
    const QString path = writeFile(QStringLiteral("same.bin"), bytes);
    const ArchiveNames::FileContent listed = knownNow(path);
    ASSERT_TRUE(test::rewriteKeepingTimes(path, bytes));
    EXPECT_FALSE(ArchiveNames::changedSince(path, listed));
}

// A replaced file keeps its mode; a new one gets 0666 less the umask. The
// temporary file an export writes first is private, and renaming it over the
// old one must not hand that privacy on.
TEST_F(ArchiveNamesFiles, WholeFileWritesKeepTheModeOfTheFileTheyReplace)
{
    const mode_t oldMask = ::umask(022);
    const auto restore = qScopeGuard([oldMask] { ::umask(oldMask); });
    const struct Case {
        const char* name;
        int existing;  ///< -1: no file before
        int expected;
    } cases[] = {
        {"new file", -1, 0644},
        {"0644 kept", 0644, 0644},
        {"0640 kept", 0640, 0640},
        {"0755 kept", 0755, 0755},
        {"0600 kept", 0600, 0600},
    };
    for (const Case& c : cases) {
        const QString path = root() + QStringLiteral("mode/") + QString::fromLatin1(c.name);
        QDir().mkpath(root() + QStringLiteral("mode"));
        if (c.existing >= 0) {
            writeFile(QStringLiteral("mode/") + QString::fromLatin1(c.name), "old");
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(c.existing)), 0);
        }
        ASSERT_TRUE(ArchiveNames::writeWholeFile(path, "new bytes")) << c.name;
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        EXPECT_EQ(int(info.st_mode & 07777), c.expected) << c.name;
        EXPECT_EQ(readFile(path), "new bytes") << c.name;
    }
}

// A link planted in the export folder under an exported file's name is
// replaced by the file, never written through, and the file gets the mode
// every new exported file gets, whatever the link led to. Both ways of
// writing an export's file (by path, and inside the folder opened once).
TEST_F(ArchiveNamesFiles, FilesReplacingLinksGetTheModeOfANewFile)
{
    const mode_t oldMask = ::umask(022);
    const auto restore = qScopeGuard([oldMask] { ::umask(oldMask); });
    const QString target = writeFile(QStringLiteral("elsewhere/target.txt"), "the user's bytes");
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0755), 0);
    QDir().mkpath(root() + QStringLiteral("elsewhere/folder"));
    const struct Case {
        const char* name;
        QString leadsTo;
    } cases[] = {
        {"dangling", root() + QStringLiteral("elsewhere/nothing")},
        {"to a folder", root() + QStringLiteral("elsewhere/folder")},
        {"to a 0755 file", target},
    };
    for (const bool byPath : {true, false}) {
        QDir().mkpath(root() + QStringLiteral("links"));
        const ArchiveNames::ExportFolder opened(root() + QStringLiteral("links"));
        for (const Case& c : cases) {
            const QString path = root() + QStringLiteral("links/") + QString::fromLatin1(c.name);
            SCOPED_TRACE(std::string(c.name) + (byPath ? " by path" : " in the folder"));
            QFile::remove(path);
            ASSERT_EQ(::symlink(QFile::encodeName(c.leadsTo).constData(), QFile::encodeName(path).constData()), 0);
            if (byPath)
                ASSERT_TRUE(ArchiveNames::writeWholeFile(path, "exported"));
            else
                ASSERT_TRUE(opened.write(QByteArray(c.name), "exported", 8));
            struct stat info {};
            ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
            EXPECT_TRUE(S_ISREG(info.st_mode));
            EXPECT_EQ(int(info.st_mode & 07777), 0644);
            EXPECT_EQ(readFile(path), "exported");
        }
        EXPECT_EQ(QDir(root() + QStringLiteral("links")).entryList(QDir::Files | QDir::Hidden).size(), 3);
    }
    EXPECT_EQ(readFile(target), "the user's bytes");
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &info), 0);
    EXPECT_EQ(int(info.st_mode & 07777), 0755);
    EXPECT_TRUE(QFileInfo(root() + QStringLiteral("elsewhere/folder")).isDir());
}

TEST(ExportNames, NamesThatReduceAlikeGetFreeNumberedNames)
{
    struct Case {
        const char* name;
        QStringList in;
        QStringList out;
    };
    const Case cases[] = {
        {"distinct names stay", {"a.txt", "b.txt"}, {"a.txt", "b.txt"}},
        {"a separator and its stand-in", {"a/b.txt", "a_b.txt"}, {"a_b.txt", "a_b-2.txt"}},
        {"three alike", {"a\\b.txt", "a/b.txt", "a_b.txt"}, {"a_b.txt", "a_b-2.txt", "a_b-3.txt"}},
        {"letter case alike", {"Door.utd", "DOOR.utd"}, {"Door.utd", "DOOR-2.utd"}},
        {"a real name in the way of the number", {"x.nss", "x-2.nss", "x.nss"}, {"x.nss", "x-2.nss", "x-3.nss"}},
        {"no extension", {"name", "name"}, {"name", "name-2"}},
        {"only the last dot splits", {"a.b.txt", "a.b.txt"}, {"a.b.txt", "a.b-2.txt"}},
        {"unsafe names give nothing", {"..", "", "."}, {"", "", ""}},
    };
    for (const Case& c : cases) {
        ArchiveNames::ExportNames names;
        QStringList got;
        for (const QString& name : c.in)
            got.append(names.claim(name));
        EXPECT_EQ(got, c.out) << c.name;
    }
}

// A name given as bytes is claimed exactly as the same name given as text, in
// one export whichever way each name came: the window claims names of both
// kinds in one go.
TEST(ExportNames, NamesAsBytesClaimAsTheSameNamesAsText)
{
    struct Claim {
        QByteArray stem;
        QByteArray extension;
        bool asBytes;
        QString expected;
    };
    const QList<Claim> claims = {
        {"door", "utd", true, "door.utd"},
        {"DOOR", "utd", false, "DOOR-2.utd"},
        {"Door", "UTD", true, "Door-3.UTD"},
        {"a/b", "txt", true, "a_b.txt"},
        {"a_b", "txt", false, "a_b-2.txt"},
        {"tab\there", "nss", true, "tab_here.nss"},
        {"caf\xe9", "2da", true, QString::fromUtf8("caf\u00e9.2da")},
        {"CAF\xc9", "2da", true, QString::fromUtf8("CAF\u00c9-2.2da")},
        {"", "", true, ""},
        {"", "x", true, ".x"},
        {"many", "", true, "many."},
    };
    ArchiveNames::ExportNames names;
    for (const Claim& c : claims) {
        SCOPED_TRACE(c.stem.toStdString() + "." + c.extension.toStdString());
        const QString got = c.asBytes
            ? QFile::decodeName(names.claimBytes(c.stem, c.extension).toByteArray())
            : names.claim(QString::fromLatin1(c.stem) + u'.' + QString::fromLatin1(c.extension));
        EXPECT_EQ(got, c.expected);
    }
    // Many names: the table grows and still finds each one taken.
    ArchiveNames::ExportNames many;
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(many.claimBytes("r" + QByteArray::number(i), "nss"), "r" + QByteArray::number(i) + ".nss");
    EXPECT_EQ(many.claimBytes("R4999", "NSS"), "R4999-2.NSS");
}

TEST_F(ArchiveNamesFiles, ExportFolderWritesNewFilesAndReplacesOldOnesWhole)
{
    QDir().mkpath(root() + QStringLiteral("out"));
    const QString old = writeFile(QStringLiteral("out/old.2da"), "the user's bytes");
    ASSERT_EQ(::chmod(QFile::encodeName(old).constData(), 0640), 0);
    const ArchiveNames::ExportFolder folder(root() + QStringLiteral("out"));
    ASSERT_TRUE(folder.isOpen());
    ASSERT_TRUE(folder.write("new.2da", "fresh", 5));
    ASSERT_TRUE(folder.write("empty.txt", nullptr, 0));
    ASSERT_TRUE(folder.write("old.2da", "replacement", 11));
    EXPECT_EQ(readFile(root() + QStringLiteral("out/new.2da")), "fresh");
    EXPECT_EQ(QFileInfo(root() + QStringLiteral("out/empty.txt")).size(), 0);
    EXPECT_EQ(readFile(old), "replacement");
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(old).constData(), &info), 0);
    EXPECT_EQ(int(info.st_mode & 07777), 0640);
    EXPECT_EQ(QDir(root() + QStringLiteral("out")).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"empty.txt", "new.2da", "old.2da"}));
    // A folder in the way is not replaced; a folder that is gone opens nothing.
    QDir().mkpath(root() + QStringLiteral("out/sub"));
    EXPECT_FALSE(folder.write("sub", "x", 1));
    EXPECT_TRUE(QFileInfo(root() + QStringLiteral("out/sub")).isDir());
    EXPECT_FALSE(ArchiveNames::ExportFolder(root() + QStringLiteral("gone")).isOpen());
    EXPECT_FALSE(ArchiveNames::ExportFolder(old).isOpen());
}

// Ranges in any order, overlapping, empty, past the end, and larger than a
// block: each file gets exactly its range's bytes or is reported unread.
TEST_F(ArchiveNamesFiles, RangeCopyWritesEachRangeFromBlocksReadInOrder)
{
    QByteArray source(3 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < source.size(); ++i)
        source[i] = char((i * 7 + i / 251) & 0xFF);
    const QString path = writeFile(QStringLiteral("source.bin"), source);
    QDir().mkpath(root() + QStringLiteral("out"));
    struct Case {
        QByteArray name;
        qint64 offset;
        qint64 size;
        bool whole;
    };
    const Case cases[] = {
        {"late.bin", 2000000, 300, true},
        {"first.bin", 0, 10, true},
        {"overlap.bin", 5, 20, true},
        {"empty.bin", 100, 0, true},
        {"large.bin", 100000, (1 << 20) + 5000, true},
        {"tail.bin", source.size() - 4, 4, true},
        {"past.bin", source.size() - 4, 5, false},
        {"beyond.bin", source.size() + 1, 1, false},
    };
    ArchiveNames::RangeCopy copy;
    for (qint32 i = 0; i < qint32(std::size(cases)); ++i)
        copy.add(cases[i].offset, cases[i].size, cases[i].name, i);
    const ArchiveNames::RangeReader in(path);
    const ArchiveNames::FileContent listed = knownNow(path);
    const ArchiveNames::ExportFolder folder(root() + QStringLiteral("out"));
    std::vector<ArchiveNames::RangeCopy::Outcome> outcomes(std::size(cases), ArchiveNames::RangeCopy::Outcome::NotWritten);
    int progress = 0;
    ASSERT_TRUE(copy.run(
        {in, path, listed}, folder,
        [&](qint32 tag, ArchiveNames::RangeCopy::Outcome outcome, QByteArrayView) { outcomes[size_t(tag)] = outcome; },
        [&] { ++progress; }));
    EXPECT_EQ(progress, int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name.toStdString());
        const QString file = root() + QStringLiteral("out/") + QString::fromLatin1(c.name);
        if (c.whole) {
            EXPECT_EQ(outcomes[i], ArchiveNames::RangeCopy::Outcome::Written);
            EXPECT_EQ(readFile(file), source.mid(c.offset, c.size));
        } else {
            EXPECT_EQ(outcomes[i], ArchiveNames::RangeCopy::Outcome::Unread);
            EXPECT_FALSE(QFileInfo::exists(file));
        }
    }
}

// Another program rewrites the source in place while the copy runs (here,
// once the first block is written): the copy stops before the next block,
// so none of the new bytes is written under the old names. Both bulk
// exports copy through this one loop and its one check.
TEST_F(ArchiveNamesFiles, RangeCopyStopsWhenTheSourceIsRewrittenMidway)
{
    const QByteArray before(3 << 20, 'o');
    const QString path = writeFile(QStringLiteral("source.bin"), before);
    QDir().mkpath(root() + QStringLiteral("out"));
    const ArchiveNames::RangeReader in(path);
    const ArchiveNames::FileContent listed = knownNow(path);
    const ArchiveNames::ExportFolder folder(root() + QStringLiteral("out"));
    ArchiveNames::ExportBatch batch;
    batch.add(0, 0, 10, "a.bin");
    batch.add(0, 2 << 20, 10, "b.bin");
    batch.add(0, 100, 0, "empty.bin");
    EXPECT_EQ(batch.queued(), 3);
    QStringList written;
    const qint64 stopped = batch.write(
        folder, [&](size_t) { return ArchiveNames::RangeCopy::Source{in, path, listed}; },
        [&](qint32, ArchiveNames::RangeCopy::Outcome outcome, QByteArrayView name) {
            if (outcome == ArchiveNames::RangeCopy::Outcome::Written)
                written << QString::fromLatin1(name);
        },
        [&] {
            if (written.size() == 2) {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                ASSERT_EQ(f.write(QByteArray(before.size() + 1, 'n')), before.size() + 1);
            }
        });
    EXPECT_EQ(stopped, 0);
    EXPECT_EQ(written, QStringList({"a.bin", "empty.bin"}));
    EXPECT_EQ(readFile(root() + QStringLiteral("out/a.bin")), QByteArray(10, 'o'));
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("out/b.bin")));
    EXPECT_TRUE(ArchiveNames::changedSince(path, listed));
}

} // namespace
} // namespace wg
