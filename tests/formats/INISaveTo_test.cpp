// Writing a settings file's content to another file: the Save As and Save To
// road of the settings windows.
#include "formats/INI.h"

#include "platform/FolderItem.h"
#include "support/TempRoot.h"

#include <QFile>

#include <gtest/gtest.h>

namespace wg {
namespace {

using INISaveTo = TempRootTest;

// Pins what SaveTo does with an INI object's content: it goes, within the whitelist, to a second
// file, while the first file and the object's binding to it stay as they were. The answer is false
// when the object holds no content or the target folder is missing, and no folder is made for it.
// Paths lie under the fixture's temporary root.
TEST_F(INISaveTo, WritesTheOtherFileOnlyAndStaysBound)
{
    const QString original = writeFile(QStringLiteral("a/set.cfg"), "[S]\r\nK=1\r\nDropped=2\r\n");
    INI ini;
    ASSERT_TRUE(ini.Open(FolderItem(original), false));
    // K is named by the limit and changed after it, so it is written; Dropped is not, and stays
    // out.
    ini.setFieldLimit(QStringLiteral("S"), QStringLiteral("K"));
    ini.Value(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("changed"));
    const FolderItem copy(root() + QStringLiteral("a/copy.cfg"));
    ASSERT_TRUE(ini.SaveTo(copy));
    EXPECT_EQ(readFile(copy.path()), QByteArray("\r\n[S]\r\nK=changed\r\n"));
    EXPECT_EQ(readFile(original), QByteArray("[S]\r\nK=1\r\nDropped=2\r\n"));
    EXPECT_FALSE(QFile::exists(root() + QStringLiteral("a/copy.bak")));
    EXPECT_FALSE(QFile::exists(root() + QStringLiteral("a/set.bak")));
    EXPECT_EQ(ini.file(), FolderItem(original));
}

TEST_F(INISaveTo, FailsWithoutContentOrFolder)
{
    INI empty;
    EXPECT_FALSE(empty.SaveTo(FolderItem(root() + QStringLiteral("x.cfg"))));
    INI ini;
    ini.Value(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v"));
    EXPECT_FALSE(ini.SaveTo(FolderItem(root() + QStringLiteral("missing/x.cfg"))));
    EXPECT_FALSE(QFile::exists(root() + QStringLiteral("missing/x.cfg")));
}

} // namespace
} // namespace wg
