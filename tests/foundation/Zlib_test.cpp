/*
 * Exercises the Zlib class with fixed streams, round trips through its own compressors, damaged
 * and cut streams, a cap on the inflated size, and the gzip and python3 programs as outside
 * partners. The helpers build their data from a seed or a row counter, so each run sees the same
 * bytes. An operation that fails gives back an empty block and leaves its cause in the object,
 * which is why the tests read failure() right after the operation it belongs to.
 */
#include "foundation/Zlib.h"

#include "support/TempRoot.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <gtest/gtest.h>
#include <zlib.h>

using namespace wg;

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// "hello" as Python's zlib.compress and gzip.compress (mtime 0) write it.
const QByteArray kHelloZlib = hex("789ccb48cdc9c90700062c0215");
// 25 bytes: a 10-byte header, 7 bytes of deflate data, the CRC-32 at offsets 17 to 20 and the
// length at 21 to 24. The damage tests below cut and patch at these offsets, so a different sample
// would need new ones.
const QByteArray kHelloGzip = hex("1f8b0800000000000203cb48cdc9c9070086a6103605000000");

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray bytes(size, '\0');
    for (char& b : bytes)
        b = static_cast<char>(generator.bounded(256));
    return bytes;
}

// Rows are added until there is enough, then the last one is cut to reach the exact size. The
// label cycles through 13 values, so the text compresses well without being uniform.
QByteArray textBytes(qsizetype size)
{
    QByteArray bytes;
    for (int row = 0; bytes.size() < size; ++row)
        bytes += "Row" + QByteArray::number(row) + "\tLabel_" + QByteArray::number(row * 7 % 13) + "\t****\r\n";
    bytes.truncate(size);
    return bytes;
}

// which picks the operation: 0 is gzip only, 1 is zlib only, anything else is DecompressBoth with
// a hint of -1. The object is the caller's, so its failure state can be read afterwards.
QByteArray inflate(Zlib& zlib, const QByteArray& stream, int which)
{
    const MemoryBlock input(stream);
    switch (which) {
    case 0:
        return zlib.DecompressGZip(input).bytes();
    case 1:
        return zlib.DecompressZLib(input).bytes();
    default:
        return zlib.DecompressBoth(input, -1).bytes();
    }
}

// A zlib (15) or gzip (31) stream of `size` zero bytes, built without holding
// them all in memory.
QByteArray zeroStream(qint64 size, int windowBits)
{
    // Zeroing leaves the allocator fields null, which tells zlib to use its own; deflateInit2
    // reads them.
    z_stream s{};
    deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    const QByteArray zeros(1 << 20, '\0');
    QByteArray out;
    QByteArray chunk(1 << 16, '\0');
    qint64 left = size;
    int ret = Z_OK;
    // Each round feeds up to 1 MiB from the same block of zeros. 16 MiB takes 16 rounds, and only
    // the last, with left at 0, asks for Z_FINISH.
    do {
        const qint64 piece = std::min<qint64>(left, zeros.size());
        s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
        s.avail_in = static_cast<uInt>(piece);
        left -= piece;
        // A full output chunk may mean that more is waiting, so deflate is called again until it
        // leaves room. Moving on earlier would replace next_in while input might still be unread.
        do {
            s.next_out = reinterpret_cast<Bytef*>(chunk.data());
            s.avail_out = static_cast<uInt>(chunk.size());
            ret = deflate(&s, left == 0 ? Z_FINISH : Z_NO_FLUSH);
            out.append(chunk.constData(), chunk.size() - s.avail_out);
        } while (s.avail_out == 0);
    } while (left > 0 || ret != Z_STREAM_END);
    deflateEnd(&s);
    return out;
}

} // namespace

TEST(Zlib, KnownStreamsInflate)
{
    struct Case {
        const char* name;
        QByteArray stream;
        int which;
    };
    const Case cases[] = {
        {"zlib by DecompressZLib", kHelloZlib, 1},
        {"zlib by DecompressBoth", kHelloZlib, 2},
        {"gzip by DecompressGZip", kHelloGzip, 0},
        {"gzip by DecompressBoth", kHelloGzip, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Zlib zlib;
        EXPECT_EQ(inflate(zlib, c.stream, c.which), QByteArray("hello"));
    }
}

TEST(Zlib, CompressedStreamsCarryTheirHeaders)
{
    Zlib zlib;
    const QByteArray gz = zlib.CompressGzip(MemoryBlock(QByteArray("hello"))).bytes();
    // Ten header bytes and eight trailer bytes are the least a gzip stream has around its data, so
    // the two checks below look at separate bytes.
    ASSERT_GE(gz.size(), 18);
    EXPECT_EQ(gz.left(3), hex("1f8b08"));
    // The gzip trailer: CRC-32 of "hello" (3610A686) and its length, little-endian.
    EXPECT_EQ(gz.right(8), hex("86a6103605000000"));
    const QByteArray z = zlib.CompressZlib(MemoryBlock(QByteArray("hello"))).bytes();
    EXPECT_EQ(z.left(2), hex("789c"));
    EXPECT_EQ(z.right(4), hex("062c0215")); // Adler-32 of "hello"
}

TEST(Zlib, RoundTripsEveryShape)
{
    struct Case {
        const char* name;
        QByteArray data;
    };
    // The shortest inputs come out larger than they went in once wrapped, while equal bytes shrink
    // greatly, so buffers are tried in both directions.
    const Case cases[] = {
        {"one byte", QByteArray("a")},
        {"two bytes", QByteArray("ab")},
        {"six bytes", QByteArray("abcdef")},
        {"1000 random bytes", randomBytes(1000, 7)},
        {"1000 equal bytes", QByteArray(1000, 'x')},
        {"table text far above the size rule", textBytes(3 << 20)},
        {"all byte values", randomBytes(256 * 1024, 11)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Zlib zlib;
        const QByteArray gz = zlib.CompressGzip(MemoryBlock(c.data)).bytes();
        const QByteArray z = zlib.CompressZlib(MemoryBlock(c.data)).bytes();
        EXPECT_EQ(inflate(zlib, gz, 0), c.data);
        EXPECT_EQ(inflate(zlib, gz, 2), c.data);
        EXPECT_EQ(inflate(zlib, z, 1), c.data);
        EXPECT_EQ(inflate(zlib, z, 2), c.data);
        // The other wrapper is refused, not misread.
        EXPECT_TRUE(inflate(zlib, gz, 1).isEmpty());
        EXPECT_TRUE(inflate(zlib, z, 0).isEmpty());
    }
}

TEST(Zlib, EqualBytesCompressSmallAndComeBackWhole)
{
    Zlib zlib;
    const QByteArray data(1000, 'x');
    const QByteArray z = zlib.CompressZlib(MemoryBlock(data)).bytes();
    EXPECT_LT(z.size(), 40);
    // Far more than 15 times the stream's length comes back, all of it.
    EXPECT_EQ(zlib.DecompressZLib(MemoryBlock(z)).bytes(), data);
    const QByteArray big(2000000, 'y');
    const QByteArray bigZ = zlib.CompressZlib(MemoryBlock(big)).bytes();
    // Fifteen is the factor outputBufferSize applies to small inputs. The assertion makes sure the
    // output really exceeds that: 2000000 / 15 is about 133333, and the stream must be shorter.
    ASSERT_LT(bigZ.size() * 15, big.size());
    EXPECT_EQ(zlib.DecompressBoth(MemoryBlock(bigZ), 0).bytes(), big);
}

TEST(Zlib, SizeHintIsOnlyAStart)
{
    const QByteArray data = textBytes(1000);
    Zlib zlib;
    const MemoryBlock gz = zlib.CompressGzip(MemoryBlock(data));
    // The hints sit far below, one below, at, one above and far above the true 1000 bytes, plus
    // zero and a negative. The result must be neither cut at the hint nor padded up to it.
    for (const qint32 hint : {1, 100, 999, 1000, 1001, 1 << 30, 0, -1}) {
        SCOPED_TRACE(hint);
        EXPECT_EQ(zlib.DecompressBoth(gz, hint).bytes(), data);
    }
}

TEST(Zlib, EmptyInputGivesEmptyBlock)
{
    Zlib zlib;
    const MemoryBlock empty;
    EXPECT_EQ(zlib.DecompressGZip(empty).Size(), 0);
    EXPECT_EQ(zlib.DecompressZLib(empty).Size(), 0);
    EXPECT_EQ(zlib.DecompressBoth(empty, 10).Size(), 0);
    // Compressing nothing gives no bytes at all, not a header and trailer around empty data.
    EXPECT_EQ(zlib.CompressGzip(empty).Size(), 0);
    EXPECT_EQ(zlib.CompressZlib(empty).Size(), 0);
}

TEST(ZlibDamaged, DamagedOrUnfinishedStreamsFailWhole)
{
    QByteArray badZlibSum = kHelloZlib;
    badZlibSum[badZlibSum.size() - 1] = '\x16';
    QByteArray badGzipCrc = kHelloGzip;
    badGzipCrc[18] = '\x00';
    QByteArray badGzipLength = kHelloGzip;
    badGzipLength[21] = '\x06';
    Zlib helper;
    const QByteArray longZ = helper.CompressZlib(MemoryBlock(textBytes(100000))).bytes();
    // Inverting all bits of 64 bytes changes every one of them, whatever the compressor wrote
    // there.
    QByteArray brokenMiddle = longZ;
    for (int i = 0; i < 64; ++i)
        brokenMiddle[longZ.size() / 2 + i] = static_cast<char>(0xFF ^ brokenMiddle[longZ.size() / 2 + i]);

    using F = Zlib::Failure;
    struct Case {
        const char* name;
        QByteArray stream;
        Zlib::Failure failure; ///< as DecompressBoth tells it
    };
    // Unfinished means the input ran out before the stream's end, even if only the checksum is
    // absent; Damaged means bytes that contradict the format or a checksum. The plain text is no
    // zlib header, since 0x6865 is not a multiple of 31. Read as raw deflate it starts a stored
    // block whose length field and its complement disagree.
    const Case cases[] = {
        {"zlib without its Adler-32", kHelloZlib.left(kHelloZlib.size() - 4), F::Unfinished},
        {"zlib cut inside the data", kHelloZlib.left(6), F::Unfinished},
        {"zlib header alone", hex("789c"), F::Unfinished},
        {"zlib with a wrong Adler-32", badZlibSum, F::Damaged},
        {"gzip without its trailer", kHelloGzip.left(kHelloGzip.size() - 8), F::Unfinished},
        {"gzip with a wrong CRC-32", badGzipCrc, F::Damaged},
        {"gzip with a wrong length", badGzipLength, F::Damaged},
        {"gzip header alone", kHelloGzip.left(10), F::Unfinished},
        {"long zlib stream damaged in the middle", brokenMiddle, F::Damaged},
        {"long zlib stream cut in half", longZ.left(longZ.size() / 2), F::Unfinished},
        {"raw deflate cut inside the data", hex("cb48cdc9"), F::Unfinished},
        {"text that is not compressed", QByteArray("hello, world"), F::Damaged},
        {"random bytes", randomBytes(4096, 3), F::Damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Zlib zlib;
        // DecompressBoth must come last, at which = 2, because the failure checked below is the
        // one it leaves behind.
        for (int which = 0; which < 3; ++which)
            EXPECT_TRUE(inflate(zlib, c.stream, which).isEmpty()) << "operation " << which;
        EXPECT_EQ(zlib.failure(), c.failure);
        // The detail text is expected for Damaged alone; the other causes leave it empty.
        EXPECT_EQ(zlib.failureDetail().isEmpty(), c.failure != F::Damaged);
    }
}

// A "deflate" answer comes as zlib or as raw deflate, whatever the server
// thinks the word means: DecompressBoth reads both, and gzip; the strict
// operations keep to their own form.
TEST(Zlib, DecompressBothReadsGzipZlibAndRawDeflate)
{
    const QByteArray text = textBytes(200000);
    Zlib helper;
    const QByteArray longZlib = helper.CompressZlib(MemoryBlock(text)).bytes();
    struct Case {
        const char* name;
        QByteArray stream;
        QByteArray inflated;
        bool zlibReadsIt;
    };
    // In the last case 0x7801 is a multiple of 31 and so passes as a zlib header. As raw deflate,
    // 78 opens a stored block that is not the last, 01 00 and fe ff are the length 1 and its
    // complement, 41 is the letter A, and 03 00 is an empty final block.
    const Case cases[] = {
        {"gzip", kHelloGzip, "hello", false},
        {"zlib", kHelloZlib, "hello", true},
        {"long zlib", longZlib, text, true},
        {"raw deflate", hex("cb48cdc9c90700"), "hello", false},
        // The zlib data less its two header bytes and its Adler-32.
        {"long raw deflate", longZlib.mid(2, longZlib.size() - 6), text, false},
        // A stored block whose first two bytes pass for a zlib header: read
        // as zlib it fails, so it is read again as raw deflate.
        {"raw deflate that looks like zlib", hex("780100feff410300"), "A", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Zlib zlib;
        EXPECT_EQ(zlib.DecompressBoth(MemoryBlock(c.stream), -1).bytes(), c.inflated);
        // A first reading as zlib that failed must leave no trace once the second succeeds. This
        // is checked before DecompressZLib, which fails for some of these streams.
        EXPECT_EQ(zlib.failure(), Zlib::Failure::None);
        EXPECT_EQ(zlib.DecompressZLib(MemoryBlock(c.stream)).bytes(), c.zlibReadsIt ? c.inflated : QByteArray());
    }
    // Raw deflate is held to the same limit.
    Zlib bounded;
    bounded.setOutputLimit(1000);
    EXPECT_TRUE(bounded.DecompressBoth(MemoryBlock(longZlib.mid(2, longZlib.size() - 6)), -1).bytes().isEmpty());
    EXPECT_TRUE(bounded.limitReached());
    EXPECT_EQ(bounded.failure(), Zlib::Failure::TooLarge);
}

TEST(Zlib, GzipMembersFollowOneAnother)
{
    Zlib zlib;
    // Gzip allows members to be joined end to end, and they inflate to the joined data.
    const QByteArray second = zlib.CompressGzip(MemoryBlock(QByteArray(" world"))).bytes();
    EXPECT_EQ(inflate(zlib, kHelloGzip + second, 0), QByteArray("hello world"));
    EXPECT_EQ(inflate(zlib, kHelloGzip + second, 2), QByteArray("hello world"));
    // Bytes after a stream that start no further member are ignored.
    EXPECT_EQ(inflate(zlib, kHelloGzip + QByteArray(16, '\0'), 0), QByteArray("hello"));
    EXPECT_EQ(inflate(zlib, kHelloZlib + QByteArray("trailing"), 1), QByteArray("hello"));
    // A damaged second member fails the whole.
    EXPECT_TRUE(inflate(zlib, kHelloGzip + second.left(second.size() - 3), 0).isEmpty());
}

TEST(Zlib, OutputLimitStopsInflating)
{
    struct Case {
        qint64 limit;
        qint64 inflated;
        bool whole;
    };
    // The limit is inclusive: 1000 bytes pass at 1000 and 1001 do not. A limit of 0 allows no
    // output; it does not mean unlimited. Nothing is returned in part.
    const Case cases[] = {{1000, 1000, true}, {1000, 1001, false}, {4096, 1 << 20, false}, {0, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.limit << " / " << c.inflated);
        Zlib zlib;
        const QByteArray data(c.inflated, 'z');
        const MemoryBlock z = zlib.CompressZlib(MemoryBlock(data));
        zlib.setOutputLimit(c.limit);
        EXPECT_EQ(zlib.DecompressZLib(z).Size(), c.whole ? c.inflated : 0);
        // The hint is the true size here, even where that lies above the limit, so a large hint
        // must not raise the limit.
        EXPECT_EQ(zlib.DecompressBoth(z, static_cast<qint32>(c.inflated)).Size(), c.whole ? c.inflated : 0);
    }
}

TEST(ZlibDamaged, BombFailsAtTheLimit)
{
    Zlib zlib;
    EXPECT_EQ(zlib.outputLimit(), qint64(1) << 30); // the default: 1 GiB
    // 70 gzip members of 16 MiB of zeros each: about a megabyte that would
    // fill 1120 MiB. Inflating stops at the limit, so a lower one keeps the
    // test quick; the path is the same.
    const QByteArray member = zeroStream(qint64(16) << 20, 31);
    QByteArray bomb;
    for (int i = 0; i < 70; ++i)
        bomb += member;
    ASSERT_LT(bomb.size(), 2 << 20);
    // One member of 16 MiB fits under 24 MiB, and the second would bring the total to 32. The
    // limit therefore has to count across members, not start again for each.
    zlib.setOutputLimit(qint64(24) << 20);
    EXPECT_EQ(zlib.DecompressBoth(MemoryBlock(bomb), 100).Size(), 0);
    EXPECT_EQ(zlib.DecompressGZip(MemoryBlock(bomb)).Size(), 0);
    // The same object still inflates a single member after two failures, so a reached limit does
    // not stick.
    EXPECT_EQ(zlib.DecompressGZip(MemoryBlock(member)).Size(), qint64(16) << 20);
}

TEST(Zlib, FirstBufferFollowsTheSizeRule)
{
    struct Case {
        qint64 input;
        qint64 inflating;
        qint64 compressing;
    };
    // The factor drops as the input grows: 15, 12, 4 and 1.5 when inflating, 4, 3, 2 and 1.5 when
    // compressing. It changes just past a hundredth of 1 GiB, a tenth of it and 1 GiB itself, and
    // each pair of rows sits on both sides of such a step. 1.5 times 1073741825 is rounded up to
    // 1610612738. The result 4294967296 needs more than 32 bits.
    const Case cases[] = {
        {0, 0, 0},
        {1000, 15000, 4000},
        {10737418, 161061270, 42949672},
        {10737419, 128849028, 32212257},
        {107374182, 1288490184, 322122546},
        {107374183, 429496732, 214748366},
        {1073741824, 4294967296, 2147483648},
        {1073741825, 1610612738, 1610612738},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Zlib::outputBufferSize(c.input, true), c.inflating);
        EXPECT_EQ(Zlib::outputBufferSize(c.input, false), c.compressing);
    }
}

class ZlibInterop : public TempRootTest {
protected:
    // Returns what the program wrote to standard output. If it does not start or end within 60
    // seconds, the test is marked failed, the result is empty and exitCode keeps the caller's
    // value.
    static QByteArray run(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
    {
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForFinished(60000)) {
            ADD_FAILURE() << "no end of " << program.toStdString();
            return {};
        }
        if (exitCode)
            *exitCode = process.exitCode();
        return process.readAllStandardOutput();
    }
    // Text that compresses well followed by random bytes that hardly do, 205000 bytes in all, so
    // one stream covers both kinds.
    const QByteArray m_data = textBytes(200000) + randomBytes(5000, 5);
};

TEST_F(ZlibInterop, GzipToolReadsOursAndWeReadItsOwn)
{
    const QString gzip = QStandardPaths::findExecutable(QStringLiteral("gzip"));
    if (gzip.isEmpty())
        GTEST_SKIP() << "gzip is not installed";
    Zlib zlib;
    const QString ours = writeFile(QStringLiteral("ours.gz"), zlib.CompressGzip(MemoryBlock(m_data)).bytes());
    int exitCode = -1;
    // -c sends the result to standard output, where run collects it, and leaves the input file in
    // place.
    EXPECT_EQ(run(gzip, {QStringLiteral("-d"), QStringLiteral("-c"), ours}, &exitCode), m_data);
    EXPECT_EQ(exitCode, 0);

    const QString plain = writeFile(QStringLiteral("plain.txt"), m_data);
    // By default gzip stores the input file's name in the header, so this also covers a header
    // longer than the 10 bytes of the fixed sample.
    const QByteArray theirs = run(gzip, {QStringLiteral("-9"), QStringLiteral("-c"), plain});
    ASSERT_FALSE(theirs.isEmpty());
    EXPECT_EQ(zlib.DecompressGZip(MemoryBlock(theirs)).bytes(), m_data);
    EXPECT_EQ(zlib.DecompressBoth(MemoryBlock(theirs), -1).bytes(), m_data);
    // A file the tool cut short fails cleanly here too.
    EXPECT_EQ(zlib.DecompressGZip(MemoryBlock(theirs.left(theirs.size() - 100))).Size(), 0);
}

TEST_F(ZlibInterop, PythonReadsOursAndWeReadItsOwn)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    Zlib zlib;
    const QString ours = writeFile(QStringLiteral("ours.z"), zlib.CompressZlib(MemoryBlock(m_data)).bytes());
    // With -c, sys.argv[0] is "-c" itself, so the mode is argument 1 and the path argument 2. The
    // file is opened in binary and written through stdout.buffer, which keeps Python from
    // translating any bytes.
    const QString script = QStringLiteral(
        "import sys, zlib\n"
        "data = open(sys.argv[2], 'rb').read()\n"
        "sys.stdout.buffer.write(zlib.decompress(data) if sys.argv[1] == 'd' else zlib.compress(data, 9))\n");
    EXPECT_EQ(run(python, {QStringLiteral("-c"), script, QStringLiteral("d"), ours}), m_data);

    const QString plain = writeFile(QStringLiteral("plain.bin"), m_data);
    const QByteArray theirs = run(python, {QStringLiteral("-c"), script, QStringLiteral("c"), plain});
    ASSERT_FALSE(theirs.isEmpty());
    EXPECT_EQ(zlib.DecompressZLib(MemoryBlock(theirs)).bytes(), m_data);
    // The hint of 10 is far below the 205000 bytes that must come back.
    EXPECT_EQ(zlib.DecompressBoth(MemoryBlock(theirs), 10).bytes(), m_data);
}
