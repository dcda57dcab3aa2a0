// A talk table whose file another program changes while it is open: the
// table reads no more entries from it and refuses to save, saying so, and the
// other program's file stays as that program left it. The table's own saves
// are not such a change.
#include "formats/Dialogger.h"

#include "DialoggerTlkBytes.h"
#include "support/TempRoot.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace wg {
namespace {

using tlktest::RawTable;
using tlktest::textEntry;
using tlktest::tlkBytes;

QByteArray table(const QList<QByteArray>& texts)
{
    RawTable t;
    for (const QByteArray& text : texts)
        t.entries.append(textEntry(text));
    return tlkBytes(t);
}

using DialoggerChangedOnDisk = TempRootTest;

TEST_F(DialoggerChangedOnDisk, ReadingAndSavingStopWithTheMessage)
{
    struct Case {
        const char* name;
        std::function<QByteArray(const QString& path)> change;  // returns the file's new bytes
    };
    const QByteArray other = table({"Bad Strref", "theirs one", "theirs two", "theirs three and more"});
    const Case cases[] = {
        {"rewritten in place",
         [&](const QString& path) {
             QFile f(path);
             EXPECT_TRUE(f.open(QIODevice::ReadWrite | QIODevice::Truncate));
             f.write(other);
             return other;
         }},
        {"cut short",
         [](const QString& path) {
             EXPECT_TRUE(QFile::resize(path, 60));
             QFile f(path);
             EXPECT_TRUE(f.open(QIODevice::ReadOnly));
             return f.readAll();
         }},
        {"replaced by a rename",
         [&](const QString& path) {
             const QString fresh = path + QStringLiteral(".new");
             QFile f(fresh);
             EXPECT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(other);
             f.close();
             EXPECT_EQ(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()), 0);
             return other;
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(QStringLiteral("t%1/dialog.tlk").arg(++n), table({"Bad Strref", "one", "two", "three"}));
        Dialogger d;
        ASSERT_TRUE(d.openTLKFile(FolderItem(path)));
        EXPECT_EQ(d.GetStringForIndex(1), QStringLiteral("one"));
        EXPECT_FALSE(d.fileChanged());

        const QByteArray theirs = c.change(path);

        QString text = QStringLiteral("untouched");
        EXPECT_FALSE(d.GetStringForIndex(2, text));
        EXPECT_TRUE(d.fileChanged());
        EXPECT_EQ(d.lastError(), QStringLiteral("the talk table changed on disk; reopen it"));
        EXPECT_EQ(d.GetStringForIndex(1), QStringLiteral("one"));  // held before the change

        d.saveStringValueToDictionary(1, QStringLiteral("mine"), false);
        EXPECT_FALSE(d.WriteTLKFile(FolderItem(path)));
        EXPECT_FALSE(d.WriteTLKFile(FolderItem(root() + QStringLiteral("copy.tlk"))));
        EXPECT_EQ(d.lastError(), QStringLiteral("the talk table changed on disk; reopen it"));
        EXPECT_EQ(readFile(path), theirs);
        EXPECT_FALSE(QFile::exists(root() + QStringLiteral("copy.tlk")));
    }
}

TEST_F(DialoggerChangedOnDisk, OwnSavesKeepTheTableReadable)
{
    const QString path = writeFile(QStringLiteral("dialog.tlk"), table({"Bad Strref", "one", "two"}));
    Dialogger d;
    ASSERT_TRUE(d.openTLKFile(FolderItem(path)));
    d.saveStringValueToDictionary(1, QStringLiteral("first save"), false);
    ASSERT_TRUE(d.WriteTLKFile(FolderItem(path)));
    d.saveStringValueToDictionary(2, QStringLiteral("second save"), false);
    ASSERT_TRUE(d.WriteTLKFile(FolderItem(path)));
    EXPECT_FALSE(d.fileChanged());
    EXPECT_TRUE(d.lastError().isEmpty());

    Dialogger reopened;
    ASSERT_TRUE(reopened.openTLKFile(FolderItem(path)));
    EXPECT_EQ(reopened.GetStringForIndex(1), QStringLiteral("first save"));
    EXPECT_EQ(reopened.GetStringForIndex(2), QStringLiteral("second save"));
}

} // namespace
} // namespace wg
