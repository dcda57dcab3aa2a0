#include "archives/ArchiveNames.h"

#include "support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace wg {
namespace {

class ArchiveNamesFiles : public TempRootTest {};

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

} // namespace
} // namespace wg
