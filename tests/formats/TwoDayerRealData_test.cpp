#include "TwoDayerTestSupport.h"

#include "TestPaths.h"

#include <QDirIterator>
#include <QFile>

namespace wg {
namespace {

QStringList realTables()
{
    QStringList paths;
    QDirIterator it(QStringLiteral(WG_REALDATA_DIR), {QStringLiteral("*.2da")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    paths.sort();
    return paths;
}

class TwoDayerRealData : public TwoDayerTest, public ::testing::WithParamInterface<const char*> {};

// Every real table reads, writes and reads back with the same cells and
// names, from its LF form and from a CR LF copy, in both separator modes.
TEST_P(TwoDayerRealData, RoundTripKeepsEveryCell)
{
    useSeparator(QString::fromLatin1(GetParam()));
    const QStringList paths = realTables();
    if (paths.isEmpty())
        GTEST_SKIP() << "no real 2DA files under " << WG_REALDATA_DIR;
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray lf = file.readAll();
        QByteArray crlf = lf;
        crlf.replace("\r\n", "\n").replace("\n", "\r\n");

        TwoDayer original;
        ASSERT_TRUE(original.Read(FolderItem(path)));
        ASSERT_GT(original.getTotalRows(), 0);
        TwoDayer fromCrLf;
        ASSERT_TRUE(readText(fromCrLf, crlf));
        EXPECT_TRUE(sameCells(original, fromCrLf));

        const QString copy = root() + QStringLiteral("copy.2da");
        ASSERT_TRUE(original.Write(FolderItem(copy)));
        TwoDayer again;
        ASSERT_TRUE(again.Read(FolderItem(copy)));
        EXPECT_TRUE(sameCells(original, again));
        EXPECT_EQ(again.StrType(), original.StrType());
        EXPECT_EQ(again.textEncoding(), original.textEncoding());
        for (qint32 r = 0; r < original.getTotalRows(); ++r) {
            ASSERT_EQ(again.getRowName(r), original.getRowName(r)) << "row " << r;
        }

        // A second save of the re-read table gives the same bytes.
        const QByteArray first = readFile(copy);
        ASSERT_TRUE(again.Write(FolderItem(copy)));
        EXPECT_EQ(readFile(copy), first);
    }
}

INSTANTIATE_TEST_SUITE_P(TwoDayerModes, TwoDayerRealData, ::testing::Values("Tab", "Space"));

TEST_F(TwoDayerTest, RealIrregularTables)
{
    const QString dir = QStringLiteral(WG_REALDATA_DIR) + QStringLiteral("/nwn1/2da/");
    if (!QFile::exists(dir + QStringLiteral("zz_nim_fuzz_min_test.2da")))
        GTEST_SKIP() << "real data missing";
    TwoDayer quoted;
    ASSERT_TRUE(quoted.Read(FolderItem(dir + QStringLiteral("zz_nim_fuzz_min_test.2da"))));
    EXPECT_EQ(quoted.getValue(0, 1, false), QStringLiteral("test string"));
    EXPECT_EQ(quoted.getValue(1, 3, false), QStringLiteral("drop me"));
    EXPECT_EQ(quoted.getValue(2, 1, false), QStringLiteral("missing entry wooooo"));

    TwoDayer xp;
    ASSERT_TRUE(xp.Read(FolderItem(dir + QStringLiteral("xpbaseconst.2da"))));
    EXPECT_GT(xp.getTotalRows(), 0);
}

} // namespace
} // namespace wg
