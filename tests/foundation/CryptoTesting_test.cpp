/*
 * Checks the checksums and digests of CryptoTesting against known values and against each other.
 * Blocks in memory are compared with fixed vectors, and the bitwise CRC-32 with the table of
 * values and with the other CRC function. Files then go through SHAone, the three command
 * functions and ChecksumsCombined, with expected texts that show where their formats differ. Items
 * that cannot be hashed are covered too, since the functions answer them in different ways.
 */
#include "foundation/CryptoTesting.h"

#include "platform/RuntimeException.h"
#include "support/TempRoot.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace wg;

namespace {

// One input with its expected results. The digests are upper-case hex, the form digestText
// produces.
struct Vector {
    QByteArray input;
    quint32 crc;
    quint32 adler;
    const char* sha1;
    const char* md5;
};

const Vector kVectors[] = {
    {QByteArray(), 0x00000000u, 0x00000001u, "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709",
     "D41D8CD98F00B204E9800998ECF8427E"},
    {QByteArray("a"), 0xE8B7BE43u, 0x00620062u, "86F7E437FAA5A7FCE15D1DDCB9EAEAEA377667B8",
     "0CC175B9C0F1B6A831C399E269772661"},
    {QByteArray("abc"), 0x352441C2u, 0x024D0127u, "A9993E364706816ABA3E25717850C26C9CD0D89D",
     "900150983CD24FB0D6963F7D28E17F72"},
    {QByteArray("123456789"), 0xCBF43926u, 0x091E01DEu, "F7C3BC1D808E04732ADF679965CCC34CA7AE3441",
     "25F9E794323B453885F5181F1B624D0B"},
    {QByteArray("The quick brown fox jumps over the lazy dog"), 0x414FA339u, 0x5BDC0FDAu,
     "2FD4E1C67A2D28FCED849EE1BB76E7391B93EB12", "9E107D9D372BB6826BD81D3542A419D6"},
};

// Byte i is i modulo 251: no run repeats on a power of two.
QByteArray patternBytes(qsizetype size)
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

QString digestText(const MemoryBlock& block)
{
    // toHex gives lower-case letters, so the text is raised to match the expected digests.
    return QString::fromLatin1(block.bytes().toHex().toUpper());
}

} // namespace

TEST(CryptoTesting, KnownVectorsOfMemory)
{
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(v.input.toStdString());
        const MemoryBlock block(v.input);
        EXPECT_EQ(CryptoTesting::CRC32(block), v.crc);
        EXPECT_EQ(CryptoTesting::crc32Bitwise(0, v.input), v.crc);
        // Starting from 0 and taking the full size must equal the form that takes only a block.
        EXPECT_EQ(CryptoTesting::CRC32(0, block, static_cast<quint32>(v.input.size())), v.crc);
        EXPECT_EQ(CryptoTesting::Adler32(block), v.adler);
        // Adler-32 with a null pointer gives its starting value, 1, which is also the expected
        // result for the empty input.
        EXPECT_EQ(CryptoTesting::Adler32(CryptoTesting::Adler32(0, nullptr, 0), v.input.constData(),
                                         static_cast<quint32>(v.input.size())),
                  v.adler);
        const MemoryBlock sha = CryptoTesting::SHAone(block);
        // The digest is 20 raw bytes, not 40 hex characters.
        EXPECT_EQ(sha.Size(), 20);
        EXPECT_EQ(digestText(sha), QString::fromLatin1(v.sha1));
    }
}

TEST(CryptoTesting, RunningValuesContinueAcrossCalls)
{
    const QByteArray data = patternBytes(70001);
    const MemoryBlock block(data);
    struct Case {
        qsizetype split;
    };
    // Splits 0 and 70001 leave one part empty, which must not change the running value. Split
    // 65536 makes a head longer than a 16-bit count can hold.
    const Case cases[] = {{0}, {1}, {2}, {3}, {65536}, {70000}, {70001}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.split);
        const MemoryBlock head(data.left(c.split));
        const MemoryBlock tail(data.mid(c.split));
        const quint32 crcHead = CryptoTesting::CRC32(0, head, static_cast<quint32>(head.Size()));
        EXPECT_EQ(CryptoTesting::CRC32(crcHead, tail, static_cast<quint32>(tail.Size())), CryptoTesting::CRC32(block));
        EXPECT_EQ(CryptoTesting::crc32Bitwise(CryptoTesting::crc32Bitwise(0, data.left(c.split)), data.mid(c.split)),
                  CryptoTesting::CRC32(block));
        // A running Adler-32 starts at 1, while the CRC-32 above starts at 0.
        const quint32 adlerHead = CryptoTesting::Adler32(1, data.constData(), static_cast<quint32>(c.split));
        EXPECT_EQ(
            CryptoTesting::Adler32(adlerHead, data.constData() + c.split, static_cast<quint32>(data.size() - c.split)),
            CryptoTesting::Adler32(block));
    }
    // The count limits the bytes taken.
    EXPECT_EQ(CryptoTesting::CRC32(0, MemoryBlock(QByteArray("abcdef")), 3), 0x352441C2u);
}

TEST(CryptoTesting, BitwiseRoadAgreesWithZlib)
{
    const QByteArray data = patternBytes(4099);
    // The lengths include none, one byte, and values just below, at and above 8, as well as 255
    // and 256.
    for (const qsizetype size : {0, 1, 7, 8, 9, 255, 256, 4099}) {
        SCOPED_TRACE(size);
        const QByteArray part = data.left(size);
        EXPECT_EQ(CryptoTesting::crc32Bitwise(0, part), CryptoTesting::CRC32(MemoryBlock(part)));
        // A start value other than 0 must be carried on in the same way by both functions.
        EXPECT_EQ(CryptoTesting::crc32Bitwise(0xDEADBEEFu, part),
                  CryptoTesting::CRC32(0xDEADBEEFu, MemoryBlock(part), static_cast<quint32>(size)));
    }
}

TEST(CryptoTesting, CountPastTheBlockIsRefused)
{
    // The block has 3 bytes and 4 are asked for. This raises an error instead of quietly hashing
    // the 3 that exist.
    EXPECT_THROW((void)CryptoTesting::CRC32(0, MemoryBlock(QByteArray("abc")), 4), OutOfBoundsException);
}

class CryptoTestingFiles : public TempRootTest {};

TEST_F(CryptoTestingFiles, ShaOneOfFiles)
{
    const QString empty = writeFile(QStringLiteral("empty.bin"), QByteArray());
    const QString abc = writeFile(QStringLiteral("abc.txt"), QByteArray("abc"));
    struct Case {
        const char* name;
        FolderItem item;
        const char* digest;
    };
    // No item, a folder and a missing file give an empty block without an error. An empty file is
    // different: it has a digest, the one of zero bytes.
    const Case cases[] = {
        {"no item", FolderItem(), ""},
        {"a folder", FolderItem(root()), ""},
        {"a missing file", FolderItem(root() + QStringLiteral("missing.bin")), ""},
        {"an empty file", FolderItem(empty), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
        {"abc", FolderItem(abc), "A9993E364706816ABA3E25717850C26C9CD0D89D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(digestText(CryptoTesting::SHAone(c.item)), QString::fromLatin1(c.digest));
    }
    // Files read in several slices hash like the same bytes in memory.
    for (const qsizetype size : {(1 << 20) - 1, 1 << 20, (1 << 20) + 1, 3 << 20, (5 << 20) + 7}) {
        // 1 << 20 is 1048576. The sizes lie one byte below, at and one byte above it, then at
        // exactly three times and at five times plus 7 bytes, so both full and partly filled last
        // slices occur.
        SCOPED_TRACE(size);
        const QByteArray content = patternBytes(size);
        const QString path = writeFile(QStringLiteral("sliced.bin"), content);
        EXPECT_EQ(CryptoTesting::SHAone(FolderItem(path)), CryptoTesting::SHAone(MemoryBlock(content)));
        // The expected text is padded to 8 hex digits and then raised to upper case.
        EXPECT_EQ(CryptoTesting::crc32command(FolderItem(path)),
                  QStringLiteral("%1").arg(CryptoTesting::crc32Bitwise(0, content), 8, 16, QLatin1Char('0')).toUpper());
    }
}

TEST_F(CryptoTestingFiles, ShaOneOfAnUnreadableFileRaises)
{
    const QString locked = writeFile(QStringLiteral("locked.bin"), QByteArray("secret"));
    QFile::setPermissions(locked, QFileDevice::Permissions());
    // Some accounts, such as root, can open the file even without permissions, and then there is
    // no failure to test.
    if (QFile(locked).open(QIODevice::ReadOnly))
        GTEST_SKIP() << "running with rights that read any file";
    EXPECT_THROW((void)CryptoTesting::SHAone(FolderItem(locked)), IOException);
    // For the same unreadable file, SHAone raises an error but sha1command answers with an empty
    // text.
    EXPECT_EQ(CryptoTesting::sha1command(FolderItem(locked)), QString());
}

TEST_F(CryptoTestingFiles, CombinedTexts)
{
    struct Case {
        const char* name;
        QByteArray content;
        const char* sha1;
        const char* md5;
        const char* crc;
        const char* adler;
    };
    // Adler-32 of "abc" is 0x024D0127 and appears as 24D0127; CRC-32 of "x31" is 0x001685F0 and
    // appears as 1685F0. One byte above 20000 the format changes, so 20000 and 20001 mark both
    // sides of the limit.
    const Case cases[] = {
        // Up to 20000 bytes: all four in memory, CRC-32 and Adler-32 without leading zeros.
        {"abc", QByteArray("abc"), "A9993E364706816ABA3E25717850C26C9CD0D89D", "900150983CD24FB0D6963F7D28E17F72",
         "352441C2", "24D0127"},
        {"CRC with leading zeros", QByteArray("x31"), "019FA8E11E5B78260C13ABD945902D5F55425033",
         "AB715C8262983ABA1FC03FB879E960D2", "1685F0", "20200DD"},
        {"20000 bytes", patternBytes(20000), "7F21D0BEC0EC41AEA43854E5BB9E97951D383157",
         "C968D3E881D1EC95343A421FE3E79A1A", "361FC6E7", "44140D23"},
        // Above it: the tools' answers, CRC-32 in 8 digits, Adler-32 empty.
        {"20001 bytes", patternBytes(20001), "B04DD909966917F77EA2852C02742995989CEBB0",
         "A3AD5245E6915DD9CAEF0D09A5C3C64C", "AD5EFDF0", ""},
        {"20017 bytes, CRC with a leading zero", patternBytes(20017), "02A3366E7996AF53713508C63D79A27E314423C5",
         "CF0F5F804B232776EEC6B17D9D166156", "0B4D1136", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(QStringLiteral("file.bin"), c.content);
        // The old texts show that every output is assigned. For the larger files Adler-32 must be
        // cleared, not left as it was.
        QString sha1 = QStringLiteral("old"), md5 = QStringLiteral("old"), crc = QStringLiteral("old"),
                adler = QStringLiteral("old");
        CryptoTesting::ChecksumsCombined(FolderItem(path), sha1, md5, crc, adler);
        EXPECT_EQ(sha1, QString::fromLatin1(c.sha1));
        EXPECT_EQ(md5, QString::fromLatin1(c.md5));
        EXPECT_EQ(crc, QString::fromLatin1(c.crc));
        EXPECT_EQ(adler, QString::fromLatin1(c.adler));
    }
}

// Here an empty file counts as nothing to hash, although SHAone gives a digest for one.
TEST_F(CryptoTestingFiles, CombinedLeavesTextsForNothingToHash)
{
    const QString empty = writeFile(QStringLiteral("empty.bin"), QByteArray());
    const FolderItem items[] = {FolderItem(), FolderItem(root()), FolderItem(root() + QStringLiteral("gone.bin")),
                                FolderItem(empty)};
    for (const FolderItem& item : items) {
        SCOPED_TRACE(item.path().toStdString());
        QString sha1 = QStringLiteral("s"), md5 = QStringLiteral("m"), crc = QStringLiteral("c"),
                adler = QStringLiteral("a");
        CryptoTesting::ChecksumsCombined(item, sha1, md5, crc, adler);
        // Each text starts as its own letter, so one comparison shows that none was changed or
        // swapped.
        EXPECT_EQ(sha1 + md5 + crc + adler, QStringLiteral("smca"));
    }
}

TEST_F(CryptoTestingFiles, ToolAnswers)
{
    // Spaces, both kinds of quotes, $( ), a semicolon and an asterisk all have a meaning in a
    // shell. The name must reach the tool as one unchanged argument. The content is the 20001-byte
    // pattern, so the digests equal those in CombinedTexts.
    const QString odd = writeFile(QStringLiteral("a b 'c' \"d\" $(e) ;f*.bin"), patternBytes(20001));
    const QString small = writeFile(QStringLiteral("x31.txt"), QByteArray("x31"));
    struct Case {
        const char* name;
        FolderItem item;
        const char* sha1;
        const char* md5;
        const char* crc;
    };
    // crc32command always pads to 8 digits, so "x31" gives 001685F0 here but 1685F0 in
    // ChecksumsCombined. The device must be turned down before its content is read to the end,
    // because it has none and the call would not return.
    const Case cases[] = {
        {"a name the shell would split", FolderItem(odd), "B04DD909966917F77EA2852C02742995989CEBB0",
         "A3AD5245E6915DD9CAEF0D09A5C3C64C", "AD5EFDF0"},
        {"CRC with leading zeros", FolderItem(small), "019FA8E11E5B78260C13ABD945902D5F55425033",
         "AB715C8262983ABA1FC03FB879E960D2", "001685F0"},
        {"a folder", FolderItem(root()), "", "", ""},
        {"a missing file", FolderItem(root() + QStringLiteral("gone")), "", "", ""},
        {"no item", FolderItem(), "", "", ""},
        {"a device that never ends", FolderItem(QStringLiteral("/dev/zero")), "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CryptoTesting::sha1command(c.item), QString::fromLatin1(c.sha1));
        EXPECT_EQ(CryptoTesting::md5command(c.item), QString::fromLatin1(c.md5));
        EXPECT_EQ(CryptoTesting::crc32command(c.item), QString::fromLatin1(c.crc));
    }
}
