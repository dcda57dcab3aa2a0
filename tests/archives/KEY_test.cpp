// KEY indexes and the BIF files they name.
#include "archives/KEY.h"

#include "ArchiveBytes.h"
#include "support/FileRewrite.h"
#include "support/TempRoot.h"
#include "archives/ArchiveGameLink.h"
#include "archives/BIF.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QScopeGuard>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <optional>

using namespace wg;
using namespace wg::test;
using namespace Qt::StringLiterals;

namespace {

constexpr qint32 kBif = 1048576;  // id = BIF index x 2^20 + item index

class KeyTest : public TempRootTest {
protected:
    void TearDown() override
    {
        ArchiveGameLink::setNWN1Folders(QString(), QString());
        TempRootTest::TearDown();
    }
    FolderItem write(const QString& name, const QByteArray& bytes) { return FolderItem(writeFile(name, bytes)); }
    FolderItem folder(const QString& name)
    {
        QDir().mkpath(root() + name);
        return FolderItem(root() + name);
    }
    // A game folder: "game/data/one.bif" with three resources and a KEY
    // naming it as BIF 0 and a missing BIF as BIF 1.
    FolderItem game()
    {
        write(u"game/data/one.bif"_s, buildBif({"first", "second!", "third"}));
        return write(u"game/chitin.key"_s,
                     buildKey({"data\\one.bif", "data\\two.bif"},
                              {{"abc", 2017, 0}, {"def", 2009, 1}, {"ghi", 2027, 2}, {"nobif", 2017, kBif + 4}}));
    }
};

TEST_F(KeyTest, ShortFileFailsAndLeavesAnEmptyIndex)
{
    const QByteArray valid = buildKey({}, {});
    KEY key;
    ASSERT_TRUE(key.Read(write(u"x.key"_s, buildKey({"a.bif"}, {{"abc", 2017, 0}}))));
    const FolderItem shortFile = write(u"short.key"_s, valid.left(63));
    EXPECT_FALSE(key.Read(shortFile));
    EXPECT_FALSE(key.IsInited());
    EXPECT_EQ(key.getTotalRows(), 0);
    EXPECT_EQ(key.BifCount(), 0);
    EXPECT_EQ(key.File(), shortFile);
}

// Only an index is read: anything else named ".key" is refused with its
// reason and the file's path, and leaves no made-up index behind.
TEST_F(KeyTest, FilesThatAreNoIndexAreRefusedWithTheirReason)
{
    const QByteArray pem = "-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBgkqhkiG9w0BAQEFAASCBKcwggSjAgEAAoIBAQC7\n"
                           "-----END PRIVATE KEY-----\n";
    struct Case {
        const char* name;
        QByteArray bytes;
        QString reason;
    };
    const Case cases[] = {
        {"server.key", pem, u"cannot be read: it is not a KEY V1 index"_s},
        {"data.key", buildBif({"first", "second"}), u"cannot be read: it is not a KEY V1 index"_s},
        {"empty.key", QByteArray(), u"cannot be read: it is not a KEY V1 index"_s},
        {"version2.key", QByteArray("KEY V2  ") + QByteArray(56, '\0'), u"cannot be read: it is not a KEY V1 index"_s},
        {"short.key", buildKey({}, {}).left(40), u"cannot be read: it is shorter than an index's 64-byte header"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KEY key;
        ASSERT_TRUE(key.Read(write(u"x.key"_s, buildKey({"a.bif"}, {{"abc", 2017, 0}}))));
        const FolderItem file = write(QString::fromLatin1(c.name), c.bytes);
        EXPECT_FALSE(key.Read(file));
        EXPECT_EQ(key.readError(), u"KEY file "_s + file.path() + u' ' + c.reason);
        EXPECT_FALSE(key.IsInited());
        EXPECT_EQ(key.getTotalRows(), 0);
        EXPECT_EQ(key.BifCount(), 0);
    }
    // A file that cannot be opened says why, and a good one clears the reason.
    KEY key;
    EXPECT_FALSE(key.Read(FolderItem(root() + u"missing.key"_s)));
    EXPECT_EQ(key.readError(), u"KEY file "_s + root() + u"missing.key cannot be opened: there is no such file"_s);
    const FolderItem dir = folder(u"dir.key"_s);
    EXPECT_FALSE(key.Read(dir));
    EXPECT_EQ(key.readError(), u"KEY file "_s + dir.path() + u" cannot be opened: it is a folder"_s);
    ASSERT_TRUE(key.Read(write(u"y.key"_s, buildKey({}, {{"new", 2009, 0}}))));
    EXPECT_EQ(key.readError(), QString());
}

TEST_F(KeyTest, MissingFileLeavesThePreviousKeysButNotInited)
{
    KEY key;
    ASSERT_TRUE(key.Read(write(u"x.key"_s, buildKey({"a.bif"}, {{"abc", 2017, 0}}))));
    EXPECT_FALSE(key.Read(FolderItem(root() + u"missing.key"_s)));
    EXPECT_FALSE(key.IsInited());
    EXPECT_EQ(key.getTotalRows(), 1);
    EXPECT_FALSE(key.Read(folder(u"dir.key"_s)));
    EXPECT_FALSE(key.Read(FolderItem()));
}

TEST_F(KeyTest, ReadingAnotherIndexReplacesTheKeys)
{
    KEY key;
    ASSERT_TRUE(key.Read(write(u"x.key"_s, buildKey({"a.bif"}, {{"abc", 2017, 0}, {"old", 2017, 1}}))));
    ASSERT_TRUE(key.Read(write(u"y.key"_s, buildKey({}, {{"new", 2009, 0}}))));
    EXPECT_TRUE(key.IsInited());
    EXPECT_EQ(key.getTotalRows(), 1);
    EXPECT_EQ(key.getResKeyforIndex(0), u"new.nss"_s);
    EXPECT_EQ(key.BifCount(), 0);
    KEY empty;
    EXPECT_TRUE(empty.Read(write(u"z.key"_s, buildKey({}, {}))));
    EXPECT_EQ(empty.getTotalRows(), 0);
}

TEST_F(KeyTest, IdsSplitIntoBifAndItem)
{
    struct Case {
        qint32 id;
        qint32 bifIndex;
        qint32 itemIndex;
        bool hasBif;
    };
    const Case cases[] = {
        {3 * kBif + 5, 3, 5, true},
        {0, 0, 0, true},
        {3 * kBif + kBif - 1, 3, kBif - 1, true},
        {4 * kBif, 4, 0, false},   // at the BIF count
        {9 * kBif + 1, 9, 1, false},
        {qint32(0x80000005u), -2047, -1048571, false},  // top bit set: a negative BIF index
    };
    for (const Case& c : cases) {
        KEY key;
        ASSERT_TRUE(key.Read(write(u"x.key"_s, buildKey({"a.bif", "b.bif", "c.bif", "d.bif"},
                                                         {{"pad", 2017, 0}, {QByteArray("abc").append(13, '\0'), 2017, c.id}}))));
        const KEYItem* e = key.item(u"ABC.2DA"_s);
        ASSERT_NE(e, nullptr) << c.id;
        EXPECT_EQ(e->BIfIndex(), c.bifIndex) << c.id;
        EXPECT_EQ(e->BIfItemIndex(), c.itemIndex) << c.id;
        EXPECT_EQ(e->KeyIndex(), 1);
        EXPECT_EQ(e->ResId(), c.id);
        EXPECT_EQ(e->BifParent() != nullptr, c.hasBif) << c.id;
        if (!c.hasBif) {
            EXPECT_EQ(key.getResDataForIndex(u"abc.2da"_s), QByteArray());
            EXPECT_EQ(key.getResDataSizeForIndex(u"abc.2da"_s), 0);
        }
    }
}

TEST_F(KeyTest, ResrefsAndKeys)
{
    KEY key;
    ASSERT_TRUE(key.Read(write(u"x.key"_s, buildKey({}, {{"Door", 2042, 1},
                                                          {"spaced  ", 2017, 2},
                                                          {"full_width_sp   ", 2017, 3},
                                                          {"DOOR", 2042, 4},
                                                          {"weird", 60000, 5}}))));
    EXPECT_EQ(key.getTotalRows(), 4);
    EXPECT_EQ(key.getResIDForIndex(u"door.utd"_s), 4);  // the later entry wins
    EXPECT_TRUE(key.hasResRef(u"spaced  .2da"_s));  // white space before the NULs stays
    EXPECT_TRUE(key.hasResRef(u"full_width_sp.2da"_s));
    EXPECT_EQ(key.getResTypeForIndex(u"weird.???60000"_s), u"???"_s);
    EXPECT_EQ(key.getResTypeIntegerForIndex(u"weird.???60000"_s), 60000);
    for (qint32 index : {-1, key.getTotalRows()}) {
        EXPECT_EQ(key.getResKeyforIndex(index), QString());
        EXPECT_FALSE(key.getResDataForIndex(index).has_value());
        EXPECT_EQ(key.getResDataSizeForIndex(index), 0);
    }
    EXPECT_EQ(key.BifFile(0), nullptr);
    EXPECT_EQ(KEY().BifFile(0), nullptr);
}

TEST_F(KeyTest, LyingHeadersGiveTheWholeEntriesOnly)
{
    const QByteArray good = buildKey({"a.bif", "b.bif"}, {{"one", 2017, 0}, {"two", 2017, 1}, {"three", 2017, 2}});
    struct Case {
        const char* name;
        qint64 field;
        qint32 value;
        qint32 bifs;
        qint32 keys;
        qint64 cut;
    };
    const Case cases[] = {
        {"huge BIF count", 8, 0x7FFFFFFF, 2, 3, 0},  // the key table's bytes read as file entries stop at the end
        {"huge key count", 12, 0x7FFFFFFF, 2, 3, 0},
        {"negative counts", 8, -1, 0, 3, 0},
        {"file table past the end", 16, 0x7FFFFFF0, 0, 3, 0},
        {"key table past the end", 20, 0x7FFFFFF0, 2, 0, 0},
        {"negative key table", 20, -22, 2, 0, 0},
        {"file cut inside the last key", 0, 0, 2, 2, 5},
    };
    for (const Case& c : cases) {
        QByteArray bytes = good;
        if (c.field)
            putLe32(bytes, c.field, c.value);
        bytes.chop(c.cut);
        KEY key;
        ASSERT_TRUE(key.Read(write(u"lie.key"_s, bytes))) << c.name;
        if (c.field != 8 || c.value < 0) {
            EXPECT_EQ(key.BifCount(), c.bifs) << c.name;
        }
        EXPECT_EQ(key.getTotalRows(), c.keys) << c.name;
    }
    // A name pointing outside the file leaves that BIF nameless.
    QByteArray bytes = good;
    putLe32(bytes, 64 + 4, 0x7FFFFFF0);
    KEY key;
    ASSERT_TRUE(key.Read(write(u"lie.key"_s, bytes)));
    EXPECT_EQ(key.BifFile(0)->FilePath(), QString());
    EXPECT_EQ(key.BifFile(1)->FilePath(), u"b.bif"_s);
}

TEST_F(KeyTest, ResourcesComeFromTheirBif)
{
    KEY key;
    ASSERT_TRUE(key.Read(game()));
    EXPECT_EQ(key.BifCount(), 2);
    EXPECT_EQ(key.BifFile(0)->FilePath(), u"data\\one.bif"_s);
    EXPECT_EQ(key.getResDataForIndex(u"def.nss"_s), QByteArray("second!"));
    EXPECT_EQ(key.getResDataSizeForIndex(u"def.nss"_s), 7);
    EXPECT_EQ(key.GetResource(u"ghi"_s, 2027), QByteArray("third"));
    EXPECT_EQ(key.GetResourceLength(u"abc"_s, 2017), 5);
    // A BIF that is missing: an empty block and -1.
    EXPECT_EQ(key.getResDataForIndex(u"nobif.2da"_s), QByteArray());
    EXPECT_EQ(key.getResDataSizeForIndex(u"nobif.2da"_s), -1);
}

TEST_F(KeyTest, ExportWritesTheResourceAndNothingWithoutBytes)
{
    KEY key;
    ASSERT_TRUE(key.Read(game()));
    const FolderItem out = folder(u"out"_s);
    writeFile(u"out/abc.2da"_s, "old");
    key.Export(u"abc.2da"_s, out);
    key.Export(1, out);
    key.Export(u"nobif.2da"_s, out);
    key.Export(u"missing.2da"_s, out);
    key.Export(u"abc.2da"_s, FolderItem(root() + u"nowhere"_s));
    EXPECT_EQ(readFile(root() + u"out/abc.2da"_s), QByteArray("first"));
    EXPECT_EQ(readFile(root() + u"out/def.nss"_s), QByteArray("second!"));
    EXPECT_EQ(QDir(root() + u"out"_s).entryList(QDir::Files).size(), 2);
    EXPECT_FALSE(QFile::exists(root() + u"nowhere"_s));
}

// Two resources of one name whose types the table lacks are two rows, as in
// an archive: each keeps its type number in its key, lists as "???", and
// exports under a name of its own, one by one and in bulk alike; a change to
// the keys keeps both.
TEST_F(KeyTest, UnknownTypesOfOneNameStayTwoRows)
{
    write(u"game/data/one.bif"_s, buildBif({"one", "two", "three"}));
    const FolderItem file = write(u"game/chitin.key"_s, buildKey({"data\\one.bif"}, {{"dup", 65000, 0},
                                                                                    {"dup", 65001, 1},
                                                                                    {"dup", 2017, 2}}));
    KEY key;
    ASSERT_TRUE(key.Read(file));
    ASSERT_EQ(key.getTotalRows(), 3);
    ASSERT_EQ(key.listedCount(), 3);
    EXPECT_EQ(key.listedKey(0), u"dup.???65000"_s);
    EXPECT_EQ(key.listedKey(1), u"dup.???65001"_s);
    EXPECT_EQ(key.listedExtension(0), u"???"_s);
    EXPECT_EQ(key.listedExtension(1), u"???"_s);
    EXPECT_EQ(key.getResFullNameForIndex(1), u"dup.???"_s);
    EXPECT_EQ(key.getResDataForIndex(u"DUP.???65001"_s), QByteArray("two"));
    EXPECT_EQ(key.GetResource(u"dup"_s, 65000), QByteArray("one"));
    EXPECT_EQ(key.listedRow(u"dup.???"_s), -1);

    const FolderItem single = folder(u"single"_s);
    ArchiveNames::ExportNames names;
    EXPECT_EQ(key.Export(u"dup.???65000"_s, single, names), u"dup.???"_s);
    EXPECT_EQ(key.Export(u"dup.???65001"_s, single, names), u"dup-2.???"_s);
    const FolderItem bulk = folder(u"bulk"_s);
    {
        const ArchiveNames::HeldReaders open = key.keepFilesOpen();
        const ArchiveNames::ExportFolder target(bulk.path());
        ArchiveNames::ExportNames bulkNames;
        KEY::ListedBatch batch;
        for (qint32 row = 0; row < 2; ++row)
            ASSERT_EQ(key.prepareListed(row, target, bulkNames, batch), KEY::Prepared::Queued);
        EXPECT_EQ(key.writeListed(batch, target, [](qint32, const QString& error) { EXPECT_EQ(error, QString()); },
                                  [] {}),
                  -1);
    }
    for (const FolderItem& out : {single, bulk}) {
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files, QDir::Name), QStringList({u"dup-2.???"_s, u"dup.???"_s}));
        EXPECT_EQ(readFile(out.path() + u"/dup.???"_s), QByteArray("one"));
        EXPECT_EQ(readFile(out.path() + u"/dup-2.???"_s), QByteArray("two"));
    }

    key.RemoveKey(u"dup.2da"_s);
    ASSERT_EQ(key.getTotalRows(), 2);
    EXPECT_EQ(key.getResDataForIndex(u"dup.???65000"_s), QByteArray("one"));
    EXPECT_EQ(key.getResDataForIndex(u"dup.???65001"_s), QByteArray("two"));
}

// Another program rewrites a BIF in place while the bulk export copies its
// resources (here, once the first is written): the export stops before the
// next block and says which BIF, so none of the new bytes is written under
// the old names; the BIF refuses every later request.
TEST_F(KeyTest, BulkExportStopsAtABifRewrittenMidway)
{
    const QList<QByteArray> mine = {QByteArray(600 << 10, 'a'), QByteArray(600 << 10, 'b'), QByteArray(600 << 10, 'c')};
    const QString bifPath = writeFile(u"game/data/one.bif"_s, buildBif(mine));
    write(u"game/data/two.bif"_s, buildBif({"other"}));
    const FolderItem file = write(u"game/chitin.key"_s, buildKey({"data\\one.bif", "data\\two.bif"},
                                                                {{"first", 2017, 0},
                                                                 {"second", 2017, 1},
                                                                 {"third", 2017, 2},
                                                                 {"other", 2017, kBif}}));
    KEY key;
    ASSERT_TRUE(key.Read(file));
    const FolderItem out = folder(u"out"_s);
    const ArchiveNames::HeldReaders open = key.keepFilesOpen();
    const ArchiveNames::ExportFolder target(out.path());
    ArchiveNames::ExportNames names;
    KEY::ListedBatch batch;
    for (qint32 row = 0; row < key.listedCount(); ++row)
        ASSERT_EQ(key.prepareListed(row, target, names, batch), KEY::Prepared::Queued);
    int written = 0;
    const qint32 stopped = key.writeListed(
        batch, target, [&](qint32, const QString& error) { written += error.isEmpty() ? 1 : 0; },
        [&] {
            if (written != 1)
                return;
            QFile f(bifPath);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_EQ(f.write(buildBif({QByteArray(600 << 10, 'x'), QByteArray(600 << 10, 'y'),
                                        QByteArray(600 << 10, 'z')})),
                      f.size());
            ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        });
    EXPECT_EQ(stopped, 0);
    EXPECT_EQ(key.exportError(), u"the BIF file \"data\\one.bif\" changed on disk; reopen the KEY"_s);
    EXPECT_EQ(written, 1);
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList({u"first.2da"_s}));
    EXPECT_EQ(readFile(out.path() + u"/first.2da"_s), mine[0]);
    EXPECT_EQ(key.getResDataForIndex(u"second.2da"_s), QByteArray());
}

// Every read of a resource looks at its BIF before and after, held readers or
// not: a same-size rewrite by another program between two requests (its
// times put back or not) or during the read of a 4 MiB resource (3,000,000 of
// its bytes rewritten; the read hook stands for that program writing
// meanwhile) writes nothing under the old name, says why, and every later
// request of that BIF fails too.
TEST_F(KeyTest, EveryResourceReadChecksItsBifBeforeAndAfter)
{
    const QByteArray big(4 << 20, 'a');
    const QByteArray original = buildBif({"small", big, "other"});
    QByteArray rewritten = original;
    rewritten.replace(original.indexOf(big) + 1000, 3000000, QByteArray(3000000, 'x'));
    ASSERT_EQ(rewritten.size(), original.size());
    struct Case {
        const char* name;
        bool held;
        bool during;
        bool keepTimes;
    };
    const Case cases[] = {
        {"between requests, held", true, false, false},
        {"between requests, held, times put back", true, false, true},
        {"between requests, single, times put back", false, false, true},
        {"during the read, held", true, true, false},
        {"during the read, single", false, true, false},
        {"during the read, single, times put back", false, true, true},
    };
    const auto unhook = qScopeGuard([] { ArchiveNames::setReadCheckHook({}); });
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = u"game%1/"_s.arg(++n);
        const QString bifPath = writeFile(dir + u"data/one.bif"_s, original);
        KEY key;
        ASSERT_TRUE(key.Read(write(dir + u"chitin.key"_s, buildKey({"data\\one.bif"}, {{"small", 2017, 0},
                                                                                      {"big", 2017, 1},
                                                                                      {"other", 2017, 2}}))));
        const FolderItem out = folder(dir + u"out"_s);
        auto change = [&] {
            if (c.keepTimes) {
                ASSERT_TRUE(test::rewriteKeepingTimes(bifPath, rewritten));
                return;
            }
            QFile f(bifPath);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_EQ(f.write(rewritten), rewritten.size());
            ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        };
        std::optional<ArchiveNames::HeldReaders> open;
        if (c.held)
            open.emplace(key.keepFilesOpen());
        ArchiveNames::ExportNames names;
        EXPECT_EQ(key.Export(u"small.2da"_s, out, names), u"small.2da"_s);
        if (c.during) {
            ArchiveNames::setReadCheckHook([&, done = false](const QString& path) mutable {
                if (path == bifPath && !std::exchange(done, true))
                    change();
            });
        } else {
            change();
        }
        EXPECT_EQ(key.Export(u"big.2da"_s, out, names), QString());
        ArchiveNames::setReadCheckHook({});
        EXPECT_EQ(key.exportError(), u"\"big.2da\": its BIF file \"data\\one.bif\" changed on disk; reopen the KEY."_s);
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList({u"small.2da"_s}));
        EXPECT_EQ(key.getResDataForIndex(u"other.2da"_s), QByteArray());
        EXPECT_EQ(key.getResDataForIndex(u"small.2da"_s), QByteArray());
        EXPECT_TRUE(key.BifFile(0)->changedOnDisk());
    }
}

// A BIF replaced by a named pipe (or a folder) is refused with a message that
// names it, held readers or not, and never waits in the open; its sizes are
// failures. Put back as a file, it reads again.
TEST_F(KeyTest, BifReplacedByAPipeOrFolderIsRefusedWithoutWaiting)
{
    for (const bool held : {false, true}) {
        for (const bool pipe : {true, false}) {
            SCOPED_TRACE(std::string(held ? "held, " : "single, ") + (pipe ? "pipe" : "folder"));
            const QString bifPath = writeFile(u"game/data/one.bif"_s, buildBif({"first", "second!", "third"}));
            KEY key;
            ASSERT_TRUE(key.Read(write(u"game/chitin.key"_s, buildKey({"data\\one.bif"}, {{"abc", 2017, 0},
                                                                                        {"def", 2009, 1}}))));
            EXPECT_EQ(key.getResDataSizeForIndex(u"abc.2da"_s), 5);
            ASSERT_TRUE(QFile::remove(bifPath));
            if (pipe)
                ASSERT_EQ(::mkfifo(QFile::encodeName(bifPath).constData(), 0600), 0);
            else
                ASSERT_TRUE(QDir().mkpath(bifPath));
            const FolderItem out = folder(u"out"_s);
            std::optional<ArchiveNames::HeldReaders> open;
            if (held)
                open.emplace(key.keepFilesOpen());
            key.Export(u"def.nss"_s, out);
            const QString reason = pipe ? u"it is not a regular file"_s : u"it is a folder"_s;
            EXPECT_EQ(key.exportError(), u"\"def.nss\": BIF file \"data\\one.bif\" cannot be opened: "_s + reason + u"."_s);
            EXPECT_EQ(key.getResDataSizeForIndex(u"abc.2da"_s), -1);
            EXPECT_EQ(key.getResDataForIndex(u"abc.2da"_s), QByteArray());
            EXPECT_FALSE(key.BifFile(0)->Readable());
            EXPECT_EQ(key.BifFile(0)->DataSizes(), QList<qint32>());
            EXPECT_TRUE(QDir(out.path()).isEmpty());
            open.reset();
            if (pipe)
                ASSERT_TRUE(QFile::remove(bifPath));
            else
                ASSERT_TRUE(QDir(bifPath).removeRecursively());
        }
    }
}

// A bulk export holds the BIFs open: each is opened on its first request and
// read from that one descriptor (so a BIF removed meanwhile still gives every
// resource), and a missing one is tried once. Once the hold ends, every
// request opens its file again.
TEST_F(KeyTest, HeldReadersOpenEachBifOncePerBulkExport)
{
    KEY key;
    ASSERT_TRUE(key.Read(game()));
    const FolderItem out = folder(u"out"_s);
    {
        const ArchiveNames::HeldReaders open = key.keepFilesOpen();
        key.Export(u"abc.2da"_s, out);
        key.Export(u"nobif.2da"_s, out);
        ASSERT_TRUE(QFile::remove(root() + u"game/data/one.bif"_s));
        write(u"game/data/two.bif"_s, buildBif({"a", "b", "c", "d", "late"}));
        key.Export(1, out);
        key.Export(u"ghi.utc"_s, out);
        key.Export(u"nobif.2da"_s, out);
        EXPECT_EQ(key.getResDataSizeForIndex(u"ghi.utc"_s), 5);
    }
    EXPECT_EQ(readFile(root() + u"out/abc.2da"_s), QByteArray("first"));
    EXPECT_EQ(readFile(root() + u"out/def.nss"_s), QByteArray("second!"));
    EXPECT_EQ(readFile(root() + u"out/ghi.utc"_s), QByteArray("third"));
    EXPECT_FALSE(QFile::exists(root() + u"out/nobif.2da"_s));
    EXPECT_EQ(key.getResDataForIndex(u"abc.2da"_s), QByteArray());
    EXPECT_EQ(key.getResDataForIndex(u"nobif.2da"_s), QByteArray("late"));
}

// A bulk export reads each BIF's resource table once; it must refuse what
// single requests refuse: a record cut off by the end of the file and a
// resource that does not lie whole inside it.
TEST_F(KeyTest, HeldAndSingleRequestsReadADamagedBifAlike)
{
    KEY key;
    ASSERT_TRUE(key.Read(game()));
    QByteArray header(20, '\0');
    memcpy(header.data(), "BIFFV1  ", 8);
    putLe32(header, 8, 3);
    const QByteArray data = "firstsecond!third";
    putLe32(header, 16, qint32(20 + data.size()));
    QByteArray table(48, '\0');
    const qint32 offsets[] = {20, 25, 32};
    const qint32 sizes[] = {5, 1000, 5};  // the second runs past the end
    for (int i = 0; i < 3; ++i) {
        putLe32(table, i * 16, i);
        putLe32(table, i * 16 + 4, offsets[i]);
        putLe32(table, i * 16 + 8, sizes[i]);
    }
    table.chop(4);  // the third record is cut
    write(u"game/data/one.bif"_s, header + data + table);
    const QList<QByteArray> expected{"first", {}, {}};
    const QList<qint32> expectedSizes{5, -1, -1};
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "single");
        std::optional<ArchiveNames::HeldReaders> open;
        if (held)
            open.emplace(key.keepFilesOpen());
        const QStringList names{u"abc.2da"_s, u"def.nss"_s, u"ghi.utc"_s};
        for (qsizetype i = 0; i < names.size(); ++i) {
            EXPECT_EQ(key.getResDataSizeForIndex(names[i]), expectedSizes[i]) << names[i].toStdString();
            EXPECT_EQ(key.getResDataForIndex(names[i]), expected[i]) << names[i].toStdString();
        }
    }
}

// Rows, keys and entries of a read index answer the same before and after a
// change to its keys: a name read again (letter case ignored, Windows-1252
// letters included) replaces the row's entry and keeps its first spelling,
// and entries handed out before the change stay the same objects.
TEST_F(KeyTest, RowsAndLookupsHoldBeforeAndAfterAChange)
{
    KEY key;
    ASSERT_TRUE(key.Read(write(u"x.key"_s, buildKey({}, {{"Caf\xC9", 2017, 1},
                                                          {"door", 2042, 2},
                                                          {"caf\xE9", 2017, 3},
                                                          {"Door", 2009, 4},
                                                          {"DOOR", 2042, 5},
                                                          {"CAF\xC9", 2017, 6}}))));
    KEYItem* const first = key.itemAt(0);
    ASSERT_NE(first, nullptr);
    for (const char* when : {"as read", "after a change"}) {
        SCOPED_TRACE(when);
        ASSERT_EQ(key.getTotalRows(), 3);
        EXPECT_EQ(key.getResKeyforIndex(0), u"Caf\u00C9.2da"_s);
        EXPECT_EQ(key.getResKeyforIndex(1), u"door.utd"_s);
        EXPECT_EQ(key.getResKeyforIndex(2), u"Door.nss"_s);
        EXPECT_EQ(key.itemAt(0), first);
        EXPECT_EQ(key.item(u"caf\u00E9.2DA"_s), first);
        EXPECT_EQ(first->ResId(), 6);
        EXPECT_EQ(first->ResRef(), u"CAF\u00C9"_s);
        EXPECT_EQ(first->KeyIndex(), 5);
        EXPECT_EQ(key.getResIDForIndex(1), 5);
        EXPECT_EQ(key.getResIDForIndex(u"DOOR.UTD"_s), 5);
        EXPECT_EQ(key.getResFullNameForIndex(2), u"Door.nss"_s);
        EXPECT_EQ(key.item(u"door.nss"_s), key.itemAt(2));
        EXPECT_EQ(key.item(u"door"_s), nullptr);
        EXPECT_EQ(key.item(u"caf.2da"_s), nullptr);
        EXPECT_EQ(key.itemAt(3), nullptr);
        // A change turns the read rows into the keyed map.
        EXPECT_EQ(key.Import(QByteArray(), u"new.nss"_s), u"new.nss"_s);
        key.RemoveKey(u"NEW.nss"_s);
    }
}

// A large index, with and without keys read again: its rows, their keys (the
// first spelling, and the row's own entry's) and lookups by name answer as a
// map keyed by the folded key does. Names fill
// the field, end in white space (trimmed only where the field is full), hold
// letters beyond ASCII, and come again in other letter case.
TEST_F(KeyTest, LargeIndexRowsAndLookupsMatchAKeyedMap)
{
    const std::pair<quint16, QString> types[] = {{2017, u"2da"_s}, {2009, u"nss"_s}, {2027, u"utc"_s}};
    for (const bool repeats : {true, false}) {
        SCOPED_TRACE(repeats ? "with keys read again" : "every key once");
        QList<KeyEntry> entries;
        QStringList spelled;  // each entry's key as the index spells it
        QStringList rowKeys;  // first spelling per row
        QList<qint32> rowIds; // the last entry's id per row
        QStringList rowLast;  // the last entry's spelling per row
        QHash<QString, qint32> rowOf;
        for (qint32 i = 0; i < 30000; ++i) {
            QString name;
            QByteArray field;
            qint32 type = i % 3;
            if (repeats && i % 7 == 0 && i > 0) {
                const qint32 earlier = i / 2;
                type = earlier % 3;
                const QString earlierName = spelled.at(earlier).first(spelled.at(earlier).lastIndexOf(u'.'));
                name = (i % 2 == 0) ? earlierName.toUpper() : earlierName.toLower();
                field = name.toLatin1();
            } else if (i % 11 == 0) {
                name = u"ff%1"_s.arg(i, 14, 10, QLatin1Char('0'));
                field = name.toLatin1();
            } else if (i % 13 == 0) {
                field = u"sp%1 "_s.arg(i, 13, 10, QLatin1Char('0')).toLatin1();
                name = QString::fromLatin1(field).trimmed();
            } else if (i % 17 == 0) {
                name = u"Caf\u00E9%1"_s.arg(i);
                field = name.toLatin1();
            } else if (i % 19 == 0) {
                name = u"a b%1 "_s.arg(i);
                field = name.toLatin1();
            } else {
                name = u"res_%1"_s.arg(i);
                field = name.toLatin1();
            }
            entries.append({field, types[type].first, i});
            const QString key = name + u'.' + types[type].second;
            spelled.append(key);
            const QString folded = key.toLower();
            if (const auto it = rowOf.constFind(folded); it != rowOf.cend()) {
                rowIds[*it] = i;
                rowLast[*it] = key;
            } else {
                rowOf.insert(folded, qint32(rowKeys.size()));
                rowKeys.append(key);
                rowIds.append(i);
                rowLast.append(key);
            }
        }
        ASSERT_EQ(rowKeys.size() < entries.size(), repeats);
        KEY key;
        ASSERT_TRUE(key.Read(write(u"large.key"_s, buildKey({}, entries))));
        ASSERT_EQ(key.listedCount(), rowKeys.size());
        ASSERT_EQ(key.getTotalRows(), rowKeys.size());
        for (qint32 row = 0; row < qint32(rowKeys.size()); ++row) {
            ASSERT_EQ(key.getResKeyforIndex(row), rowKeys.at(row)) << row;
            ASSERT_EQ(key.listedKey(row), rowLast.at(row)) << row;
            ASSERT_EQ(key.listedBifItem(row), rowIds.at(row)) << row;
            ASSERT_EQ(key.listedRow(row % 2 == 0 ? rowKeys.at(row).toUpper() : rowKeys.at(row)), row)
                << rowKeys.at(row).toStdString();
        }
        EXPECT_EQ(key.getResIDForIndex(rowKeys.constLast()), rowIds.constLast());
        for (const QString& absent : {u"res_30000.2da"_s, u"a b19.nss"_s, u"ff0000000000011.utc"_s, u"res_1.ncs"_s})
            EXPECT_EQ(key.listedRow(absent), -1) << absent.toStdString();
    }
}

TEST_F(KeyTest, ImportAddsAKeyWithoutData)
{
    KEY key;
    EXPECT_EQ(key.Import(write(u"Foo.Bar.UTC"_s, "x")), u"Foo.Bar.utc"_s);
    EXPECT_EQ(key.getTotalRows(), 1);
    EXPECT_EQ(key.BifCount(), 0);
    EXPECT_EQ(key.getResIDForIndex(0), 0);
    EXPECT_EQ(key.getResDataForIndex(0), QByteArray());
    EXPECT_EQ(key.item(u"foo.bar.utc"_s)->KeyIndex(), -1);
    EXPECT_EQ(key.item(u"foo.bar.utc"_s)->BIfIndex(), -1);
    EXPECT_EQ(key.Import(write(u"noext"_s, "x")), QString());
    EXPECT_EQ(key.Import(write(u"odd.zzz"_s, "x")), QString());
    EXPECT_EQ(key.Import(QByteArray("bytes"), u"block.nss"_s), u"block.nss"_s);
    EXPECT_EQ(key.getTotalRows(), 2);
    key.RemoveKey(u"BLOCK.nss"_s);
    key.RemoveKey(5);
    EXPECT_EQ(key.getTotalRows(), 1);
}

// Saving a KEY reports the failure instead of a success that stored nothing.
TEST_F(KeyTest, WriteAnswersFalseAndTouchesNothing)
{
    KEY key;
    ASSERT_TRUE(key.Read(game()));
    const QString target = writeFile(u"target.key"_s, "precious");
    EXPECT_FALSE(key.Write(FolderItem(target)));
    EXPECT_FALSE(key.Write(FolderItem(root() + u"new.key"_s)));
    EXPECT_EQ(readFile(target), QByteArray("precious"));
    EXPECT_FALSE(QFile::exists(root() + u"new.key"_s));
    EXPECT_EQ(KEY::writeError(), u"KEY files cannot be saved."_s);
}

TEST_F(KeyTest, ReadsFromADevice)
{
    QByteArray bytes = buildKey({"a.bif"}, {{"abc", 2017, 0}});
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    KEY key;
    ASSERT_TRUE(key.Read(buffer));
    EXPECT_EQ(key.getTotalRows(), 1);
    EXPECT_EQ(key.FileType(), u"KEY"_s);
    EXPECT_EQ(key.Version(), u"V1.1"_s);
    EXPECT_EQ(key.BuildDate().date(), QDate(2003, 1, 1));
}

// --- BIF names and files --------------------------------------------------------------

TEST_F(KeyTest, BifNamesResolveInsideTheKeysFolderOnly)
{
    write(u"game/data/one.bif"_s, buildBif({"x"}));
    write(u"game/data/Upper.BIF"_s, buildBif({"u"}));
    write(u"outside.bif"_s, buildBif({"o"}));
    struct Case {
        QByteArray name;
        const char* expected;  ///< relative to the game folder; nullptr: no file
    };
    const Case cases[] = {
        {"data\\one.bif", "data/one.bif"},
        {"data/one.bif", "data/one.bif"},
        {QByteArray("data\\one.bif").append('\0'), "data/one.bif"},
        {"DATA\\ONE.BIF", "data/one.bif"},
        {"data\\upper.bif", "data/Upper.BIF"},
        {"..\\outside.bif", nullptr},
        {"data\\..\\..\\outside.bif", nullptr},
        {"/etc/passwd", nullptr},
        {"\\outside.bif", nullptr},
        {"data\\\\one.bif", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        KEY key;
        ASSERT_TRUE(key.Read(write(u"game/chitin.key"_s, buildKey({c.name}, {{"abc", 2017, 0}}))));
        const FolderItem file = key.BifFile(0)->File();
        if (!c.expected) {
            EXPECT_TRUE(file.isNull()) << c.name.constData();
            EXPECT_EQ(key.getResDataSizeForIndex(u"abc.2da"_s), -1);
        } else {
            EXPECT_EQ(file.path(), root() + u"game/"_s + QString::fromLatin1(c.expected)) << c.name.constData();
            EXPECT_EQ(key.getResDataSizeForIndex(u"abc.2da"_s), 1);
        }
    }
}

TEST_F(KeyTest, BifOfAKeyWhoseFileIsGoneIsLookedForInTheGameFolder)
{
    write(u"installed/data/one.bif"_s, buildBif({"from the game"}));
    ArchiveGameLink::setNWN1Folders(root() + u"installed"_s, QString());
    const FolderItem keyFile = write(u"elsewhere/chitin.key"_s, buildKey({"data\\one.bif"}, {{"abc", 2017, 0}}));
    KEY key;
    ASSERT_TRUE(key.Read(keyFile));
    ASSERT_TRUE(QFile::remove(keyFile.path()));
    EXPECT_EQ(key.getResDataForIndex(u"abc.2da"_s), QByteArray("from the game"));
}

class BifTest : public KeyTest {
protected:
    BIF* bifWith(const QByteArray& bytes)
    {
        write(u"game/b.bif"_s, bytes);
        m_key = std::make_unique<KEY>();
        EXPECT_TRUE(m_key->Read(write(u"game/k.key"_s, buildKey({"b.bif"}, {}))));
        return m_key->BifFile(0);
    }
    std::unique_ptr<KEY> m_key;
};

TEST_F(BifTest, IndexesAtAndPastTheCount)
{
    BIF* bif = bifWith(buildBif({"zero", "one", "last"}));
    const std::tuple<qint32, QByteArray, qint32> cases[] = {
        {0, "zero", 4}, {2, "last", 4}, {3, "", -1}, {-1, "", -1}, {1048575, "", -1}};
    for (const auto& [index, bytes, size] : cases) {
        EXPECT_EQ(bif->Data(index), bytes) << index;
        EXPECT_EQ(bif->DataSize(index), size) << index;
    }
    EXPECT_EQ(bif->Data(1), bif->Data(1));
}

TEST_F(BifTest, TypeAndVersionWords)
{
    BIF* odd = bifWith(buildBif({"x"}, "NOPE", "V1  "));
    EXPECT_EQ(odd->Data(0), QByteArray("x"));
    EXPECT_EQ(odd->FileType(), u"BIFF"_s);
    EXPECT_EQ(odd->Version(), u"V1"_s);
    BIF* v10 = bifWith(buildBif({"x"}, "BIFF", "V1.0"));
    EXPECT_TRUE(v10->Read());
    EXPECT_EQ(v10->Version(), u"V1.0"_s);
    EXPECT_EQ(BIF().FileType(), u"BIFF"_s);
    EXPECT_EQ(BIF().Version(), u"V1"_s);
}

TEST_F(BifTest, DamagedFilesGiveFailuresNotReadsOutsideThem)
{
    const QByteArray good = buildBif({"zero", "one"});
    struct Case {
        const char* name;
        qint64 field;
        qint32 value;
        qint64 cut;
        qint32 index;
    };
    const Case cases[] = {
        {"shorter than the header", 0, 0, good.size() - 19, 0},
        {"huge count", 8, 0x7FFFFFFF, 0, 100000},
        {"table past the end", 16, 0x7FFFFFF0, 0, 0},
        {"negative table offset", 16, -16, 0, 0},
        {"data past the end", 20 + 4, 0x7FFFFFF0, 0, 0},
        {"size past the end", 20 + 8, 0x7FFFFFF0, 0, 0},
        {"cut inside the data", 0, 0, 2, 1},
    };
    for (const Case& c : cases) {
        QByteArray bytes = good;
        if (c.field)
            putLe32(bytes, c.field, c.value);
        bytes.chop(c.cut);
        BIF* bif = bifWith(bytes);
        EXPECT_EQ(bif->Data(c.index), QByteArray()) << c.name;
        EXPECT_EQ(bif->DataSize(c.index), -1) << c.name;
    }
    BIF* folderInPlace = bifWith(good);
    ASSERT_TRUE(QFile::remove(root() + u"game/b.bif"_s));
    ASSERT_TRUE(QDir().mkpath(root() + u"game/b.bif"_s));
    EXPECT_EQ(folderInPlace->Data(0), QByteArray());
    EXPECT_EQ(folderInPlace->DataSize(0), -1);
    QDir().rmdir(root() + u"game/b.bif"_s);
    BIF* tiny = bifWith("BIFFV1  ");
    EXPECT_EQ(tiny->DataSize(0), -1);
    EXPECT_EQ(tiny->VarResourceCount(), 0);  // the header stays unread
}

// The list of sizes a KEY window asks for holds the entries the file holds,
// whatever count the header claims: a 41-byte file claiming 2^31 - 1 entries
// must not cost gigabytes.
TEST_F(BifTest, DataSizesHoldOnlyTheEntriesInsideTheFile)
{
    const QByteArray one = buildBif({"zero"}) + "!";  // 41 bytes
    const QByteArray two = buildBif({"zero", "one"});
    struct Case {
        const char* name;
        QByteArray bytes;
        qint64 field;
        qint32 value;
        QList<qint32> sizes;
    };
    const Case cases[] = {
        {"whole file", two, 0, 0, {4, 3}},
        {"huge count in 41 bytes", one, 8, 0x7FFFFFFF, {4}},
        {"huge count", two, 8, 0x7FFFFFFF, {4, 3}},
        {"negative count", two, 8, -1, {}},
        {"table past the end", two, 16, 0x7FFFFFF0, {}},
        {"negative table offset", two, 16, -16, {}},
        {"second entry past the end", two, 20 + 16 + 8, 0x7FFFFFF0, {4, -1}},
    };
    for (const Case& c : cases) {
        QByteArray bytes = c.bytes;
        if (c.field)
            putLe32(bytes, c.field, c.value);
        BIF* bif = bifWith(bytes);
        EXPECT_EQ(bif->DataSizes(), c.sizes) << c.name;
    }
}

} // namespace
