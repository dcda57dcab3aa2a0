#include "web/KestinHttpPostedFile.h"

#include "web/KestinHTTP.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace wg;

namespace {
QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + 3) % 251);
    return bytes;
}

class KestinHttpPostedFileTest : public testing::Test {
protected:
    FolderItem makeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return FolderItem(path);
    }
    QTemporaryDir m_dir;
};
} // namespace

TEST_F(KestinHttpPostedFileTest, RangesReadAgainstTheFileLength)
{
    const FolderItem file = makeFile(QStringLiteral("data.bin"), pattern(100));
    struct Case {
        qint64 begin;
        qint64 end;
        qint64 expectedBegin;
        qint64 expectedEnd;
    };
    const Case cases[] = {
        {-1, -1, 0, 100},
        {5, 3, 2, 3},     // reversed: one byte before the end
        {10, 20, 10, 20},
        {150, -1, 0, 100},  // a begin past the end falls back to the start
        {99, -1, 99, 100},  // the last byte alone
        {-1, 100, 0, 100},
        {-1, 99, 0, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.begin << ".." << c.end);
        KestinHttpPostedFile part(file);
        part.setBeginByte(c.begin);
        part.setEndByte(c.end);
        EXPECT_EQ(part.BeginByte(), c.expectedBegin);
        EXPECT_EQ(part.EndByte(), c.expectedEnd);
        EXPECT_EQ(part.UploadLength(), c.expectedEnd - c.expectedBegin);
        EXPECT_EQ(part.ToMemBlock(), pattern(100).mid(c.expectedBegin, c.expectedEnd - c.expectedBegin));
    }
}

TEST_F(KestinHttpPostedFileTest, UploadNameAndDigest)
{
    KestinHttpPostedFile part(makeFile(QStringLiteral("my file.txt"), "hello"));
    EXPECT_EQ(part.UploadName(), QStringLiteral("my file.txt"));
    part.setUploadName(QStringLiteral("other.txt"));
    part.setUploadName(QString());
    EXPECT_EQ(part.UploadName(), QStringLiteral("other.txt"));
    EXPECT_EQ(part.CalcSHA1(), QStringLiteral("AAF4C61DDCC5E8A2DABEDE0F3B482CD9AEA9434D"));
    part.setBeginByte(2);
    part.setEndByte(2);
    EXPECT_EQ(part.CalcSHA1(), QStringLiteral("DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"));  // no bytes

    KestinHttpPostedFile missing(FolderItem(m_dir.filePath(QStringLiteral("gone.bin"))));
    EXPECT_TRUE(missing.ToMemBlock().isEmpty());
}

TEST_F(KestinHttpPostedFileTest, SegmentsCoverTheFileExactlyOnce)
{
    struct Case {
        qint64 length;
        qint64 segmentSize;
        QList<std::pair<qint64, qint64>> ranges;  ///< begin, end of segments 1, 2, ...
    };
    const Case cases[] = {
        {250, 100, {{0, 100}, {100, 200}, {200, 250}}},
        {300, 100, {{0, 100}, {100, 200}, {200, 300}}},
        {301, 100, {{0, 100}, {100, 200}, {200, 300}, {300, 301}}},  // a one-byte last segment
        {1, 100, {{0, 1}}},
        {100, 100, {{0, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << "/" << c.segmentSize);
        const QByteArray bytes = pattern(c.length);
        const FolderItem file = makeFile(QStringLiteral("data.zip"), bytes);
        QByteArray joined;
        for (qsizetype n = 1; n <= c.ranges.size() + 1; ++n) {
            KestinHTTP http;
            http.SetPostFiles(QStringLiteral("filefield"), file, n, c.segmentSize);
            const QList<KestinHttpPostedFile> parts = http.postedFilesForTesting();
            if (n > c.ranges.size()) {
                EXPECT_TRUE(parts.isEmpty()) << "segment " << n << " should add nothing";
                continue;
            }
            ASSERT_EQ(parts.size(), 1);
            const KestinHttpPostedFile& part = parts.first();
            EXPECT_EQ(part.BeginByte(), c.ranges.at(n - 1).first);
            EXPECT_EQ(part.EndByte(), c.ranges.at(n - 1).second);
            EXPECT_EQ(part.UploadName(), QStringLiteral("data.zip.%1").arg(n, 3, 10, QLatin1Char('0')));
            joined += part.ToMemBlock();
        }
        EXPECT_EQ(joined, bytes);
    }
}

TEST_F(KestinHttpPostedFileTest, SegmentNamesKeepThreeDigits)
{
    const FolderItem file = makeFile(QStringLiteral("big.dat"), pattern(1000));
    KestinHTTP http;
    http.SetPostFiles(QStringLiteral("filefield"), file, 1000, 1);
    ASSERT_EQ(http.postedFilesForTesting().size(), 1);
    EXPECT_EQ(http.postedFilesForTesting().first().UploadName(), QStringLiteral("big.dat.000"));
    http.ResetPostValues();
    http.SetPostFiles(QStringLiteral("filefield"), file, 0, 100);
    http.SetPostFiles(QStringLiteral("filefield"), file, -1, 100);
    EXPECT_TRUE(http.postedFilesForTesting().isEmpty());
}
