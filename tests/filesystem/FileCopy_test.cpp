// The merge and compare tools' copy of a file into a folder: a read of the
// source that fails part-way, or ends before its size, is no copy and says
// which file and why; so does a disk that takes no more. The copy already
// there stays whole. A read split into short ones copies every byte. And the
// installers' placing of an item over the game's: made whole beside it first.
#include "filesystem/FileCopy.h"

#include "support/ActingUser.h"
#include "support/FileSizeLimit.h"
#include "support/RawName.h"
#include "support/ReadFault.h"
#include "support/ScratchDisk.h"
#include "support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include <QScopeGuard>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace wg {
namespace {

using FileCopyTest = TempRootTest;

QByteArray patterned(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    return bytes;
}

// Every name in the folder, hidden ones included.
QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

TEST_F(FileCopyTest, SourceThatCannotBeReadWholeCopiesNothingAndSaysWhy)
{
    const QByteArray bytes = patterned(3 << 20);
    const QString source = writeFile(QStringLiteral("from/big.bin"), bytes);
    const QString earlier = writeFile(QStringLiteral("to/big.bin"), "the earlier copy");
    const FolderItem folder(root() + QStringLiteral("to"));
    for (const test::ReadFault::Kind kind : {test::ReadFault::Error, test::ReadFault::Short}) {
        const test::ReadFault fault(source, (2 << 20) + 5, kind);
        const FileCopy::Result copied = FileCopy::copyInto(FolderItem(source), folder);
        EXPECT_FALSE(copied);
        EXPECT_FALSE(copied.diskFull());
        EXPECT_EQ(copied.failures, QStringList(QStringLiteral("\"big.bin\" could not be copied into %1to: "
                                                              "Input/output error")
                                                   .arg(root())));
        EXPECT_EQ(readFile(earlier), QByteArray("the earlier copy"));
        EXPECT_EQ(namesIn(folder.path()), QStringList{QStringLiteral("big.bin")});
    }
    const test::ReadFault split(source, 4000, test::ReadFault::Split);
    const FileCopy::Result copied = FileCopy::copyInto(FolderItem(source), folder);
    EXPECT_TRUE(copied);
    EXPECT_EQ(readFile(earlier), bytes);
}

// A folder copied whole: a file inside it that cannot be read is listed with
// the folder it belongs in; the files beside it are copied, new folder or not.
TEST_F(FileCopyTest, AFolderListsEachFileInsideItThatCouldNotBeCopied)
{
    writeFile(QStringLiteral("from/Pack/a.tga"), "a");
    const QString bad = writeFile(QStringLiteral("from/Pack/Sub/b.tga"), QByteArray(9000, 'b'));
    writeFile(QStringLiteral("from/Pack/Sub/c.tga"), "c");
    const QString folder = root() + QStringLiteral("to");
    QDir().mkpath(folder);
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing);
        if (existing)
            writeFile(QStringLiteral("to/Pack/Sub/b.tga"), "earlier");
        const test::ReadFault fault(bad, 100, test::ReadFault::Error);
        const FileCopy::Result copied = FileCopy::copyInto(FolderItem(root() + QStringLiteral("from/Pack")), FolderItem(folder));
        EXPECT_EQ(copied.failures.join(u'\n').toStdString(),
                  QStringLiteral("\"b.tga\" could not be copied into %1/Pack/Sub: Input/output error")
                      .arg(folder)
                      .toStdString());
        EXPECT_EQ(readFile(folder + QStringLiteral("/Pack/a.tga")), QByteArray("a"));
        EXPECT_EQ(readFile(folder + QStringLiteral("/Pack/Sub/c.tga")), QByteArray("c"));
        EXPECT_EQ(namesIn(folder + QStringLiteral("/Pack/Sub")),
                  existing ? QStringList({QStringLiteral("b.tga"), QStringLiteral("c.tga")})
                           : QStringList({QStringLiteral("c.tga")}));
        if (existing) {
            EXPECT_EQ(readFile(folder + QStringLiteral("/Pack/Sub/b.tga")), QByteArray("earlier"));
        }
        EXPECT_EQ(namesIn(folder), QStringList{QStringLiteral("Pack")});
    }
}

// A name that is no valid text (bytes of a Windows archive's name) cannot be
// reached through the name read: the file is told with that reason, inside a
// folder, whether the folder is new there or merged, and given alone.
TEST_F(FileCopyTest, AFileWhoseNameIsNoTextIsToldWithThatReason)
{
    writeFile(QStringLiteral("from/Pack/a.tga"), "a");
    const test::RawNamedFile raw(root() + QStringLiteral("from/Pack"), "caf\xe9.tga", "x");
    ASSERT_TRUE(raw.made());
    const QString folder = root() + QStringLiteral("to");
    QDir().mkpath(folder);
    const QString shown = QStringLiteral("caf") + QChar(QChar::ReplacementCharacter) + QStringLiteral(".tga");
    ASSERT_EQ(raw.shownName(), shown);
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing);
        const FileCopy::Result copied =
            FileCopy::copyInto(FolderItem(root() + QStringLiteral("from/Pack")), FolderItem(folder));
        EXPECT_EQ(copied.failures,
                  QStringList(QStringLiteral("\"%1\" could not be copied into %2/Pack: its name cannot be read as text")
                                  .arg(shown, folder)));
        EXPECT_EQ(readFile(folder + QStringLiteral("/Pack/a.tga")), QByteArray("a"));
        EXPECT_EQ(namesIn(folder + QStringLiteral("/Pack")), QStringList{QStringLiteral("a.tga")});
    }
    const FileCopy::Result alone = FileCopy::copyInto(FolderItem(raw.shownPath()), FolderItem(folder));
    EXPECT_EQ(alone.failures,
              QStringList(QStringLiteral("\"%1\" could not be copied into %2: its name cannot be read as text")
                              .arg(shown, folder)));
}

TEST_F(FileCopyTest, MissingSourceOrFolderOrAPipeIsAFailureThatSaysSo)
{
    const QString folder = root() + QStringLiteral("to");
    QDir().mkpath(folder);
    const QString pipe = root() + QStringLiteral("from/feed.tga");
    QDir().mkpath(root() + QStringLiteral("from"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString file = writeFile(QStringLiteral("from/a.tga"), "a");
    struct Case {
        QString source;
        QString folder;
        QString failure;
    };
    const Case cases[] = {
        {root() + QStringLiteral("from/none.tga"), folder,
         QStringLiteral("\"none.tga\" could not be copied into %1: there is no such file").arg(folder)},
        {file, root() + QStringLiteral("nowhere"),
         QStringLiteral("\"a.tga\" could not be copied into %1nowhere: the folder is not there").arg(root())},
        // Refused at once, never waited on for a writer.
        {pipe, folder, QStringLiteral("\"feed.tga\" could not be copied into %1: it is not a regular file").arg(folder)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        const FileCopy::Result copied = FileCopy::copyInto(FolderItem(c.source), FolderItem(c.folder));
        EXPECT_EQ(copied.failures, QStringList(c.failure));
        EXPECT_TRUE(namesIn(folder).isEmpty());
    }
}

// A disk that takes no more (over the file-size limit, or a full memory
// disk as root): the copy is refused as a full disk, the earlier copy stays
// whole and no temporary file is left beside it.
TEST_F(FileCopyTest, FullDiskKeepsTheEarlierCopyAndSaysTheDiskIsFull)
{
    const QByteArray bytes = patterned(256 << 10);
    const QString source = writeFile(QStringLiteral("from/model.mdb"), bytes);
    {
        const QString earlier = writeFile(QStringLiteral("to/model.mdb"), "the earlier copy");
        FileCopy::Result copied;
        {
            const FileSizeLimit full(4096);
            copied = FileCopy::copyInto(FolderItem(source), FolderItem(root() + QStringLiteral("to")));
        }
        EXPECT_TRUE(copied.diskFull());
        ASSERT_EQ(copied.failures.size(), 1);
        EXPECT_EQ(copied.failures.at(0),
                  QStringLiteral("\"model.mdb\" could not be copied into %1to: File too large").arg(root()));
        EXPECT_EQ(readFile(earlier), QByteArray("the earlier copy"));
        EXPECT_EQ(namesIn(root() + QStringLiteral("to")), QStringList{QStringLiteral("model.mdb")});
    }
    const QString small = root() + QStringLiteral("small");
    const ScratchDisk disk(ScratchDisk::Kind::Memory, small, 128 << 10);
    if (!disk.problem().isEmpty())
        GTEST_SKIP() << disk.problem().toStdString();
    const QString earlier = small + QStringLiteral("/model.mdb");
    {
        QFile file(earlier);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the earlier copy");
    }
    const FileCopy::Result copied = FileCopy::copyInto(FolderItem(source), FolderItem(small));
    EXPECT_TRUE(copied.diskFull());
    EXPECT_EQ(copied.failures,
              QStringList(QStringLiteral("\"model.mdb\" could not be copied into %1: No space left on device").arg(small)));
    EXPECT_EQ(readFile(earlier), QByteArray("the earlier copy"));
    EXPECT_EQ(namesIn(small), QStringList{QStringLiteral("model.mdb")});
}

// The installers' routine: whatever stood there (a file, a folder, nothing)
// is replaced by the new item in one step; the new item is taken.
TEST_F(FileCopyTest, InstallOverReplacesEachKindOfItemWhole)
{
    struct Case {
        const char* name;
        bool oldIsFolder;
        bool oldThere;
        bool newIsFolder;
    };
    const Case cases[] = {
        {"file over file", false, true, false},
        {"folder over folder", true, true, true},
        {"file over folder", true, true, false},
        {"folder over file", false, true, true},
        {"file into nothing", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString game = root() + QString::fromLatin1(c.name) + QStringLiteral("/game");
        const QString unpacked = root() + QString::fromLatin1(c.name) + QStringLiteral("/unpacked/item");
        QDir().mkpath(game);
        if (c.oldThere)
            writeFile(QString::fromLatin1(c.name) + (c.oldIsFolder ? QStringLiteral("/game/item/old.txt")
                                                                   : QStringLiteral("/game/item")),
                      "old");
        writeFile(QString::fromLatin1(c.name) + (c.newIsFolder ? QStringLiteral("/unpacked/item/new.txt")
                                                               : QStringLiteral("/unpacked/item")),
                  "new");
        EXPECT_EQ(FileCopy::installOver(FolderItem(unpacked), FolderItem(game + QStringLiteral("/item"))), QString());
        EXPECT_EQ(readFile(game + (c.newIsFolder ? QStringLiteral("/item/new.txt") : QStringLiteral("/item"))),
                  QByteArray("new"));
        if (c.newIsFolder) {
            EXPECT_EQ(namesIn(game + QStringLiteral("/item")), QStringList{QStringLiteral("new.txt")});
        }
        EXPECT_EQ(namesIn(game), QStringList{QStringLiteral("item")});
        EXPECT_FALSE(QFileInfo::exists(unpacked));
    }
}

// From another disk the item is copied beside the old one first: a game disk
// with no room for it keeps the old item whole and nothing beside it; one
// with room gets it whole. Root only (a memory disk of its own).
// A name that is no text inside an unpacked folder refuses the item, named
// by its path below the item, whether the tree is on the game's disk (a move)
// or on another (a copy): the old item stays, and so does the unpacked one.
TEST_F(FileCopyTest, InstallOverRefusesAFolderHoldingANameThatIsNoTextOnEitherDisk)
{
    for (const bool otherDisk : {false, true}) {
        SCOPED_TRACE(otherDisk);
        const QString game = root() + (otherDisk ? QStringLiteral("far") : QStringLiteral("near"));
        std::optional<ScratchDisk> disk;
        if (otherDisk) {
            disk.emplace(ScratchDisk::Kind::Memory, game, 1 << 20);
            if (!disk->problem().isEmpty())
                GTEST_SKIP() << disk->problem().toStdString();
        }
        writeFile(QStringLiteral("%1/Pack/old.txt").arg(game.mid(root().size())), "old");
        const QString unpacked = root() + QStringLiteral("unpacked") + (otherDisk ? u'2' : u'1');
        writeFile(QStringLiteral("%1/Pack/ok.txt").arg(unpacked.mid(root().size())), "ok");
        writeFile(QStringLiteral("%1/Pack/sub/fine.txt").arg(unpacked.mid(root().size())), "fine");
        const test::RawNamedFile raw(unpacked + QStringLiteral("/Pack/sub"), "x\xe9.tga", "raw");
        ASSERT_TRUE(raw.made());
        const QString why = FileCopy::installOver(FolderItem(unpacked + QStringLiteral("/Pack")),
                                                  FolderItem(game + QStringLiteral("/Pack")));
        EXPECT_EQ(why, QStringLiteral("\"sub/%1\": its name cannot be read as text").arg(raw.shownName()));
        EXPECT_EQ(readFile(game + QStringLiteral("/Pack/old.txt")), QByteArray("old"));
        EXPECT_EQ(namesIn(game), QStringList{QStringLiteral("Pack")});
        EXPECT_EQ(readFile(unpacked + QStringLiteral("/Pack/ok.txt")), QByteArray("ok"));
    }
}

TEST_F(FileCopyTest, InstallOverFromAnotherDiskKeepsTheOldItemWhenTheGameDiskIsFull)
{
    const QString game = root() + QStringLiteral("game");
    const ScratchDisk disk(ScratchDisk::Kind::Memory, game, 256 << 10);
    if (!disk.problem().isEmpty())
        GTEST_SKIP() << disk.problem().toStdString();
    const QByteArray old(64 << 10, 'o');
    {
        QDir().mkpath(game + QStringLiteral("/hak"));
        QFile file(game + QStringLiteral("/hak/cep2_top_v24.hak"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    const QByteArray big = patterned(512 << 10);
    const QString unpacked = writeFile(QStringLiteral("unpacked/hak/cep2_top_v24.hak"), big);
    const QString why = FileCopy::installOver(FolderItem(unpacked), FolderItem(game + QStringLiteral("/hak/cep2_top_v24.hak")));
    EXPECT_EQ(why, QStringLiteral("No space left on device"));
    EXPECT_EQ(readFile(game + QStringLiteral("/hak/cep2_top_v24.hak")), old);
    EXPECT_EQ(namesIn(game + QStringLiteral("/hak")), QStringList{QStringLiteral("cep2_top_v24.hak")});
    EXPECT_EQ(readFile(unpacked), big);

    const QByteArray fits = patterned(100 << 10);
    const QString smaller = writeFile(QStringLiteral("unpacked/hak/cep2_top_v24.hak"), fits);
    EXPECT_EQ(FileCopy::installOver(FolderItem(smaller), FolderItem(game + QStringLiteral("/hak/cep2_top_v24.hak"))),
              QString());
    EXPECT_EQ(readFile(game + QStringLiteral("/hak/cep2_top_v24.hak")), fits);
    EXPECT_EQ(namesIn(game + QStringLiteral("/hak")), QStringList{QStringLiteral("cep2_top_v24.hak")});
    EXPECT_FALSE(QFileInfo::exists(smaller));
}

// Links keep the bytes they hold: a relative target stays relative (so a tree
// copied elsewhere keeps its links within itself), an absolute one stays as
// it was, and one whose target is no text keeps those bytes. Through
// copyInto (a new folder and a merge) and installOver from another disk.
TEST_F(FileCopyTest, LinksAreCopiedWithTheirOwnTargets)
{
    const QString unpacked = root() + QStringLiteral("unp/Game.app");
    writeFile(QStringLiteral("unp/Game.app/Versions/A/lib.so"), "lib");
    struct Link {
        const char* name;
        QByteArray target;
    };
    const Link links[] = {
        {"Versions/Current", "A"},
        {"lib.so", "Versions/Current/lib.so"},
        {"up", "../Game.app/lib.so"},
        {"abs", "/nowhere/at/all"},
        {"rawlink", "x\xe9y"},
    };
    for (const Link& link : links) {
        const QByteArray path = QFile::encodeName(unpacked) + '/' + link.name;
        ASSERT_EQ(::symlink(link.target.constData(), path.constData()), 0) << link.name;
    }
    const auto expectLinks = [&](const QString& copy) {
        for (const Link& link : links) {
            SCOPED_TRACE(link.name);
            QByteArray held(4096, '\0');
            const ssize_t n = ::readlink((QFile::encodeName(copy) + '/' + link.name).constData(), held.data(), 4096);
            ASSERT_GE(n, 0);
            held.truncate(n);
            EXPECT_EQ(held.toStdString(), link.target.toStdString());
        }
        EXPECT_EQ(readFile(copy + QStringLiteral("/lib.so")), QByteArray("lib"));
    };
    const QString into = root() + QStringLiteral("to");
    QDir().mkpath(into);
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing);
        EXPECT_TRUE(FileCopy::copyInto(FolderItem(unpacked), FolderItem(into)));
        expectLinks(into + QStringLiteral("/Game.app"));
    }
    const QString game = root() + QStringLiteral("game");
    const ScratchDisk disk(ScratchDisk::Kind::Memory, game, 1 << 20);
    if (!disk.problem().isEmpty())
        GTEST_SKIP() << disk.problem().toStdString();
    EXPECT_EQ(FileCopy::installOver(FolderItem(unpacked), FolderItem(game + QStringLiteral("/Game.app"))), QString());
    expectLinks(game + QStringLiteral("/Game.app"));
    EXPECT_FALSE(QFileInfo::exists(unpacked));
}

// The id of a process that has ended: a child that exits at once, waited for.
pid_t endedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    return child;
}

// What a killed copy or install left beside the target (a new item under a
// fresh name of a process that is gone) goes at the next run there; a
// running process's stays, and so does an old item a run put aside, which
// may be the only copy of it.
TEST_F(FileCopyTest, AKilledRunsLitterBesideTheTargetGoesAtTheNextRun)
{
    const QString ended = QString::number(endedProcess());
    const QString running = QString::number(::getpid());
    writeFile(QStringLiteral("new/Pack/new.txt"), "new");
    writeFile(QStringLiteral("game/Pack/old.txt"), "old");
    const QStringList litter = {QStringLiteral(".install-%1-k1").arg(ended), QStringLiteral(".copy-%1-k2").arg(ended)};
    const QStringList kept = {QStringLiteral(".install-%1-r1").arg(running), QStringLiteral(".old-%1-k3").arg(ended),
                              QStringLiteral(".install-notanid-x")};
    for (const QString& name : litter + kept)
        writeFile(QStringLiteral("game/") + name + QStringLiteral("/Pack/half.txt"), "half");
    EXPECT_EQ(FileCopy::installOver(FolderItem(root() + QStringLiteral("new/Pack")),
                                    FolderItem(root() + QStringLiteral("game/Pack"))),
              QString());
    QStringList expected = kept + QStringList{QStringLiteral("Pack")};
    expected.sort();
    EXPECT_EQ(namesIn(root() + QStringLiteral("game")), expected);

    writeFile(QStringLiteral("to/.copy-%1-k4/x").arg(ended), "half");
    writeFile(QStringLiteral("from/a.txt"), "a");
    EXPECT_TRUE(FileCopy::copyInto(FolderItem(root() + QStringLiteral("from/a.txt")), FolderItem(root() + QStringLiteral("to"))));
    EXPECT_EQ(namesIn(root() + QStringLiteral("to")), QStringList{QStringLiteral("a.txt")});
}

// Every item below `path` (itself too) given to `user`.
void giveTree(const QString& path, uid_t user)
{
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), user, user), 0) << path.toStdString();
    if (!QFileInfo(path).isDir() || QFileInfo(path).isSymLink())
        return;
    for (const QString& name : namesIn(path))
        giveTree(path + u'/' + name, user);
}

// A folder that cannot be listed (closed to the user) is copied neither
// empty nor told complete: its failure gives the reason, what lies beside it
// is copied, and an earlier copy of it stays. The installers refuse such an
// item on either disk, naming the folder, and keep the unpacked one. As
// root the copy runs as an unprivileged user, since root lists any folder.
TEST_F(FileCopyTest, AFolderThatCannotBeListedIsAFailureWithItsReason)
{
    constexpr uid_t kUser = 65534;  // nobody
    const bool asRoot = ::geteuid() == 0;
    writeFile(QStringLiteral("from/Pack/a.tga"), "a");
    writeFile(QStringLiteral("from/Pack/locked/keep.txt"), "keep");
    writeFile(QStringLiteral("to/Merged/Pack/locked/earlier.txt"), "earlier");
    QDir().mkpath(root() + QStringLiteral("to/New"));
    writeFile(QStringLiteral("game/Pack/old.txt"), "old");
    if (asRoot) {
        ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
        giveTree(root() + QStringLiteral("to"), kUser);
        giveTree(root() + QStringLiteral("game"), kUser);
    }
    const QString locked = root() + QStringLiteral("from/Pack/locked");
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
    const auto open = qScopeGuard([&] { (void)::chmod(QFile::encodeName(locked).constData(), 0755); });
    std::optional<ActingUser> user;
    if (asRoot) {
        user.emplace(kUser, kUser, std::vector<gid_t>{});
        ASSERT_TRUE(user->ok());
    }
    for (const char* into : {"to/New", "to/Merged"}) {
        SCOPED_TRACE(into);
        const QString folder = root() + QLatin1String(into);
        const FileCopy::Result copied = FileCopy::copyInto(FolderItem(root() + QStringLiteral("from/Pack")), FolderItem(folder));
        EXPECT_EQ(copied.failures, QStringList(QStringLiteral("\"locked\" could not be copied into %1/Pack: its contents "
                                                              "cannot be listed (Permission denied)")
                                                   .arg(folder)));
        EXPECT_NE(copied.failures.size(), 0);
        EXPECT_EQ(readFile(folder + QStringLiteral("/Pack/a.tga")), QByteArray("a"));
    }
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("to/New/Pack/locked")));
    EXPECT_EQ(readFile(root() + QStringLiteral("to/Merged/Pack/locked/earlier.txt")), QByteArray("earlier"));
    const QString why = FileCopy::installOver(FolderItem(root() + QStringLiteral("from/Pack")),
                                              FolderItem(root() + QStringLiteral("game/Pack")));
    EXPECT_EQ(why, QStringLiteral("\"locked\": its contents cannot be listed (Permission denied)"));
    EXPECT_EQ(readFile(root() + QStringLiteral("game/Pack/old.txt")), QByteArray("old"));
    EXPECT_EQ(readFile(root() + QStringLiteral("from/Pack/a.tga")), QByteArray("a"));
}

// A tree deeper than the check looks is refused, never passed unlooked, and
// a list of many refusals shows the first ten and how many more.
TEST_F(FileCopyTest, InstallOverRefusesATreeTooDeepToCheckAndBoundsItsList)
{
    QString deep = QStringLiteral("unp/Pack");
    for (int i = 0; i < 70; ++i)
        deep += QStringLiteral("/d");
    writeFile(deep + QStringLiteral("/fine.txt"), "fine");
    writeFile(QStringLiteral("game/Pack/old.txt"), "old");
    QString why = FileCopy::installOver(FolderItem(root() + QStringLiteral("unp/Pack")),
                                        FolderItem(root() + QStringLiteral("game/Pack")));
    QString below;
    for (int i = 0; i < 65; ++i)
        below += QStringLiteral("d/");
    below.chop(1);
    EXPECT_EQ(why, QStringLiteral("\"%1\": it lies more than 64 folders deep").arg(below));
    EXPECT_EQ(readFile(root() + QStringLiteral("game/Pack/old.txt")), QByteArray("old"));
    EXPECT_TRUE(QFileInfo::exists(root() + deep + QStringLiteral("/fine.txt")));

    writeFile(QStringLiteral("many/Pack/ok.txt"), "ok");
    std::vector<std::unique_ptr<test::RawNamedFile>> raws;
    for (int i = 0; i < 25; ++i) {
        raws.push_back(std::make_unique<test::RawNamedFile>(root() + QStringLiteral("many/Pack"),
                                                            "x" + QByteArray::number(10 + i) + "\xe9", "raw"));
        ASSERT_TRUE(raws.back()->made());
    }
    why = FileCopy::installOver(FolderItem(root() + QStringLiteral("many/Pack")),
                                FolderItem(root() + QStringLiteral("game/Pack")));
    EXPECT_TRUE(why.startsWith(QStringLiteral("\"%1\": its name cannot be read as text; ").arg(raws.front()->shownName())))
        << why.toStdString();
    EXPECT_TRUE(why.endsWith(QStringLiteral("; and 15 more"))) << why.toStdString();
    EXPECT_EQ(why.count(QStringLiteral("cannot be read as text")), 10);
}

} // namespace
} // namespace wg
