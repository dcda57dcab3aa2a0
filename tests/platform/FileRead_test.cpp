// The one checked read: a read that fails part-way, or ends before the bytes
// the file's size promised, is a failure with the system's reason; a read the
// system splits is continued; pipes and folders are refused. And the fault
// seam itself: it reaches the program's reads, Qt's and the vector reads.
#include "platform/FileRead.h"

#include "platform/Descriptor.h"
#include "support/ReadFault.h"
#include "support/TempRoot.h"

#include <QFile>

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace wg {
namespace {

using test::ReadFault;

QByteArray pattern(qint64 size)
{
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[qsizetype(i)] = char('a' + i % 23);
    return bytes;
}

class FileReadTest : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        m_bytes = pattern(300001);
        m_path = writeFile(QStringLiteral("big.txt"), m_bytes);
    }
    QByteArray m_bytes;
    QString m_path;
};

const QString kEio = QString::fromLocal8Bit(std::strerror(EIO));

TEST_F(FileReadTest, ReadWholeGivesEveryByteAndRefusesWhatIsNoFile)
{
    const FileRead::Whole whole = FileRead::readWhole(m_path);
    ASSERT_TRUE(whole) << whole.error.toStdString();
    EXPECT_EQ(whole.bytes, m_bytes);

    const FileRead::Whole missing = FileRead::readWhole(root() + QStringLiteral("none"));
    EXPECT_TRUE(missing.missing);
    EXPECT_EQ(missing.error, QStringLiteral("there is no such file"));

    EXPECT_EQ(FileRead::readWhole(root()).error, QStringLiteral("it is a folder"));

    const QString fifo = root() + QStringLiteral("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const FileRead::Whole pipe = FileRead::readWhole(fifo);  // refused at once, never waited on
    EXPECT_TRUE(pipe.notRegular);
    EXPECT_EQ(pipe.error, QStringLiteral("it is not a regular file"));

    const FileRead::Whole big = FileRead::readWhole(m_path, 1000);
    EXPECT_TRUE(big.tooBig);
    EXPECT_TRUE(big.bytes.isEmpty());
}

TEST_F(FileReadTest, KernelFileWithoutSizeIsReadToItsEnd)
{
    const FileRead::Whole whole = FileRead::readWhole(QStringLiteral("/proc/self/status"));
    ASSERT_TRUE(whole) << whole.error.toStdString();
    EXPECT_TRUE(whole.bytes.contains("Pid:"));
}

// Every byte the size promised came: a read past the end that only looks for
// growth and fails (or ends) takes nothing from them, through every way in.
TEST_F(FileReadTest, FailureOnlyPastTheSizeStillReadsTheFileWhole)
{
    for (const ReadFault::Kind kind : {ReadFault::Error, ReadFault::Short}) {
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        const ReadFault fault(m_path, m_bytes.size(), kind);
        const FileRead::Whole whole = FileRead::readWhole(m_path);
        ASSERT_TRUE(whole) << whole.error.toStdString();
        EXPECT_EQ(whole.bytes, m_bytes);

        QFile in(m_path);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QByteArray rest;
        EXPECT_EQ(FileRead::readRest(in, rest), QString());
        EXPECT_EQ(rest, m_bytes);
    }
}

// A sysfs file gives a page as its size and fewer bytes: read to its end, as
// /proc's files are, never refused as a file that ended early.
TEST_F(FileReadTest, SysfsFileIsReadToItsEnd)
{
    const QString path = QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled");
    if (!QFile::exists(path))
        GTEST_SKIP() << "no " << path.toStdString();
    const FileRead::Whole whole = FileRead::readWhole(path);
    ASSERT_TRUE(whole) << whole.error.toStdString();
    EXPECT_FALSE(whole.bytes.isEmpty());
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray rest;
    EXPECT_EQ(FileRead::readRest(in, rest), QString());
    EXPECT_EQ(rest, whole.bytes);
}

// Each reader's way in, failing at a byte in the middle, at the first byte
// and at the last: a failure with the system's reason, never the bytes before.
TEST_F(FileReadTest, ReadThatFailsOrEndsEarlyIsAFailure)
{
    for (const ReadFault::Kind kind : {ReadFault::Error, ReadFault::Short}) {
        for (const qint64 at : {qint64(0), qint64(200000), m_bytes.size() - 1}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " at " << at);
            const ReadFault fault(m_path, at, kind);

            const FileRead::Whole whole = FileRead::readWhole(m_path);
            EXPECT_EQ(whole.error, kEio);
            EXPECT_TRUE(whole.bytes.isEmpty());

            QFile in(m_path);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            QByteArray rest;
            EXPECT_EQ(FileRead::readRest(in, rest), kEio);
            EXPECT_TRUE(rest.isEmpty());

            ASSERT_TRUE(in.seek(0));
            QByteArray buffer(m_bytes.size(), '\0');
            EXPECT_EQ(FileRead::readExactly(in, buffer.data(), buffer.size()), kEio);
            ASSERT_TRUE(in.seek(0));
            EXPECT_THROW((void)FileRead::exactly(in, m_bytes.size()), ReadFailure);

            const Descriptor fd(::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC));
            EXPECT_EQ(FileRead::readAt(fd.get(), 0, buffer.data(), buffer.size()), kEio);
            EXPECT_GT(fault.hits(), 0);
        }
    }
}

// The bytes before the fault are still there, for a reader that needs only those.
TEST_F(FileReadTest, BytesBeforeTheFaultStillCome)
{
    const ReadFault fault(m_path, 200000, ReadFault::Error);
    QFile in(m_path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    ASSERT_TRUE(in.seek(1000));
    EXPECT_EQ(FileRead::exactly(in, 199000), m_bytes.mid(1000, 199000));
    EXPECT_EQ(fault.hits(), 0);
}

// A network share hands a large read back in small pieces: every piece is
// taken, by each routine, and nothing is refused.
TEST_F(FileReadTest, ReadSplitIntoShortReadsIsContinued)
{
    for (const qint64 piece : {qint64(1), qint64(4093)}) {
        SCOPED_TRACE(piece);
        const ReadFault split(m_path, piece, ReadFault::Split);
        const QByteArray head = m_bytes.first(20000);
        const QString small = writeFile(QStringLiteral("small.txt"), head);
        const ReadFault smallSplit(small, piece, ReadFault::Split);

        const FileRead::Whole whole = FileRead::readWhole(piece == 1 ? small : m_path);
        ASSERT_TRUE(whole) << whole.error.toStdString();
        EXPECT_EQ(whole.bytes, piece == 1 ? head : m_bytes);

        QFile in(small);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        QByteArray rest;
        EXPECT_EQ(FileRead::readRest(in, rest), QString());
        EXPECT_EQ(rest, head);
        ASSERT_TRUE(in.seek(0));
        EXPECT_EQ(FileRead::exactly(in, head.size()), head);

        const Descriptor fd(::open(QFile::encodeName(small).constData(), O_RDONLY | O_CLOEXEC));
        QByteArray buffer(head.size(), '\0');
        EXPECT_EQ(FileRead::readAt(fd.get(), 0, buffer.data(), buffer.size()), QString());
        EXPECT_EQ(buffer, head);
        EXPECT_GT(smallSplit.hits(), 0);
    }
}

// The seam reaches every way a read is made: the plain and positioned reads,
// the vector reads and Qt's file reads.
TEST(ReadFault, ReachesEveryKindOfRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("f"));
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(pattern(100)), 100);
    }
    const ReadFault fault(path, 10, ReadFault::Error);
    const Descriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    char buffer[100];
    EXPECT_EQ(::read(fd.get(), buffer, 100), 10);
    errno = 0;
    EXPECT_EQ(::read(fd.get(), buffer, 100), -1);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(::pread(fd.get(), buffer, 100, 4), 6);
    EXPECT_EQ(::pread(fd.get(), buffer, 100, 10), -1);
    char first[4];
    char second[50];
    struct iovec pieces[2] = {{first, sizeof first}, {second, sizeof second}};
    EXPECT_EQ(::preadv(fd.get(), pieces, 2, 0), 10);
    ASSERT_EQ(::lseek(fd.get(), 0, SEEK_SET), 0);
    EXPECT_EQ(::readv(fd.get(), pieces, 2), 10);

    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll().size(), 10);  // what Qt hands back before the error
    EXPECT_GE(fault.hits(), 3);
}

} // namespace
} // namespace wg
