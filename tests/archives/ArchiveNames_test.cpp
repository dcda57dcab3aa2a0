#include "archives/ArchiveNames.h"

#include "support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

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

} // namespace
} // namespace wg
