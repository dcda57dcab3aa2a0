// The merge and compare tools' copy of a file into a folder: a read of the
// source that fails part-way, or ends before its size, is no copy; the copy
// already there stays whole. A read split into short ones copies every byte.
#include "filesystem/FileCopy.h"

#include "support/ReadFault.h"
#include "support/TempRoot.h"

#include <QDir>

#include <gtest/gtest.h>

namespace wg {
namespace {

using FileCopyTest = TempRootTest;

TEST_F(FileCopyTest, SourceThatCannotBeReadWholeCopiesNothing)
{
    QByteArray bytes(3 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    const QString source = writeFile(QStringLiteral("from/big.bin"), bytes);
    const QString earlier = writeFile(QStringLiteral("to/big.bin"), "the earlier copy");
    const FolderItem folder(root() + QStringLiteral("to"));
    for (const test::ReadFault::Kind kind : {test::ReadFault::Error, test::ReadFault::Short}) {
        const test::ReadFault fault(source, (2 << 20) + 5, kind);
        EXPECT_FALSE(FileCopy::copyInto(FolderItem(source), folder));
        EXPECT_EQ(readFile(earlier), QByteArray("the earlier copy"));
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("big.bin")});
    }
    const test::ReadFault split(source, 4000, test::ReadFault::Split);
    EXPECT_TRUE(FileCopy::copyInto(FolderItem(source), folder));
    EXPECT_EQ(readFile(earlier), bytes);
}

} // namespace
} // namespace wg
