// What tells a file from itself after a change.
#include "platform/FileIdentity.h"

#include "support/FileRewrite.h"
#include "support/TempRoot.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace wg {
namespace {

using FileIdentityTest = TempRootTest;

// A path and an open descriptor of one file have one identity; another
// program's same-size rewrite that puts the modification time back ("cp -p",
// "touch -r") leaves size, inode and modification time as they were, and is
// still another identity.
TEST_F(FileIdentityTest, ASameSizeRewriteWithItsTimesPutBackIsAnotherIdentity)
{
    const QString path = writeFile(QStringLiteral("dialog.tlk"), "the first bytes");
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::optional<FileIdentity> before = identityOf(path);
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(identityOf(fd), before);

    ASSERT_TRUE(test::rewriteKeepingTimes(path, "other bytes ..."));
    const std::optional<FileIdentity> after = identityOf(path);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->inode, before->inode);
    EXPECT_EQ(after->size, before->size);
    EXPECT_EQ(after->modifiedSeconds, before->modifiedSeconds);
    EXPECT_EQ(after->modifiedNanoseconds, before->modifiedNanoseconds);
    EXPECT_NE(after, before);
    EXPECT_EQ(identityOf(fd), after);
    ::close(fd);

    EXPECT_EQ(identityOf(root() + QStringLiteral("missing")), std::nullopt);
    EXPECT_EQ(identityOf(-1), std::nullopt);
}

} // namespace
} // namespace wg
