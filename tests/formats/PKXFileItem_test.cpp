// Manifest file items: filling from files (checksums against independent
// tools), folders taken whole, the number and date setters, install folders.
#include "formats/PKXFileItem.h"

#include "games/NeverwinterFunctions.h"
#include "platform/RuntimeException.h"
#include "platform/Services.h"
#include "support/FakeClock.h"
#include "support/ReadFault.h"
#include "support/TempRoot.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

namespace wg {
namespace {

// The first word of a tool's answer for a file, upper-cased (sha1sum, md5sum).
QString toolDigest(const QString& program, const QStringList& arguments)
{
    // The path is handed over as its own argument, not through a shell, so spaces in the temp root
    // do no harm. A tool that can't be started or runs past 60 seconds gives an empty string,
    // which makes the caller's comparison fail instead of passing unnoticed.
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return QString();
    // The tools print the digest, spaces, then the file name. The cut at the first space keeps the
    // digest, and upper-casing matches the form the item stores.
    return QString::fromLatin1(process.readAllStandardOutput()).section(u' ', 0, 0).trimmed().toUpper();
}

class PKXFileItemFile : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        // The install folder depends on the selected game. The paths expected below start with
        // %NWN2PLAYERFOLDER% because of this choice.
        NeverwinterFunctions::SetSelectedNWNGameVersion(QStringLiteral("NWN2"));
    }
    // Keep the clock declared before its guard: members are destroyed in reverse order, so the
    // guard, which was given the clock's address, goes first.
    FakeClock m_clock;
    ScopedService<Clock> m_clockGuard{&m_clock, Services::setClock, Services::installedClock};
};

TEST_F(PKXFileItemFile, EmptyFileHasTheChecksumsOfNoData)
{
    const QString path = writeFile(QStringLiteral("Pack/empty.2da"), QByteArray());
    PKXFileItem item;
    item.File(FolderItem(path));
    EXPECT_EQ(item.FileName(), QStringLiteral("empty.2da"));
    EXPECT_EQ(item.Size(), 0);
    EXPECT_EQ(item.CRC32(), QStringLiteral("0"));
    // Adler-32 starts its low sum at 1, so no data gives 1, while CRC-32 gives 0.
    EXPECT_EQ(item.Adler32(), QStringLiteral("1"));
    EXPECT_EQ(item.MD5(), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
    EXPECT_EQ(item.SHA1(), QStringLiteral("DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"));
    EXPECT_EQ(item.Folder(), QStringLiteral("/"));
    EXPECT_EQ(item.InstallPath(), QStringLiteral("%NWN2PLAYERFOLDER%/override/"));
}

TEST_F(PKXFileItemFile, ChecksumsAgreeWithIndependentTools)
{
    // 30,000 bytes: past the size above which the older file form left Adler-32 out.
    QByteArray bytes(30000, Qt::Uninitialized);
    // 7919 leaves 138 modulo 251, so the bytes run 0, 138, 25, 163 and so on. 251 is prime, so all
    // values from 0 to 250 occur before the pattern repeats.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7919) % 251);
    const QString path = writeFile(QStringLiteral("data.bin"), bytes);
    PKXFileItem item;
    item.File(FolderItem(path), QStringLiteral("Pack/"), QString());
    EXPECT_EQ(item.Size(), 30000);
    EXPECT_EQ(item.SHA1(), toolDigest(QStringLiteral("sha1sum"), {path}));
    EXPECT_EQ(item.MD5(), toolDigest(QStringLiteral("md5sum"), {path}));
    // SHA-1 and MD5 are already compared by now; without python3 the test ends here as skipped.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    // %X prints upper-case hex without leading zeros, the same form as hex32.
    const QString script = QStringLiteral(
        "import sys,zlib;d=open(sys.argv[1],'rb').read();print('%X %X'%(zlib.crc32(d),zlib.adler32(d)))");
    QProcess process;
    process.start(python, {QStringLiteral("-c"), script, path});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QStringList expected = QString::fromLatin1(process.readAllStandardOutput()).trimmed().split(u' ');
    // This has to be an ASSERT, as at(0) and at(1) below need both words.
    ASSERT_EQ(expected.size(), 2);
    EXPECT_EQ(item.CRC32(), expected.at(0));
    EXPECT_EQ(item.Adler32(), expected.at(1));
    EXPECT_EQ(item.Folder(), QStringLiteral("Pack/"));
}

// A file whose read fails part-way, or ends before its size, has no checksums:
// never those of the part that came.
TEST_F(PKXFileItemFile, FileThatCannotBeReadWholeHasNoChecksums)
{
    // The file holds 3 MiB and the fault is set at 1,048,593, which is 17 past 1 MiB, so good data
    // comes before the failure and the position is not a round block boundary.
    const QString path = writeFile(QStringLiteral("big.hak"), QByteArray(3 << 20, 'h'));
    for (const test::ReadFault::Kind kind : {test::ReadFault::Error, test::ReadFault::Short}) {
        const test::ReadFault fault(path, (1 << 20) + 17, kind);
        EXPECT_THROW((void)PKXFileItem::checksumsOf(path), IOException);
    }
}

TEST_F(PKXFileItemFile, LeadingZerosAreDropped)
{
    // Adler-32 of "a" is 0x00620062.
    const QString path = writeFile(QStringLiteral("a.txt"), "a");
    PKXFileItem item;
    item.File(FolderItem(path));
    EXPECT_EQ(item.Adler32(), QStringLiteral("620062"));
    EXPECT_EQ(item.CRC32(), QStringLiteral("E8B7BE43"));
    struct Case { quint32 value; const char* text; };
    // Zero must still give one digit, and only zeros in front go: 0x0F000000 loses one and keeps
    // the six at its end.
    const Case cases[] = {{0, "0"}, {255, "FF"}, {0x0F000000u, "F000000"}, {0xFFFFFFFFu, "FFFFFFFF"}};
    for (const Case& c : cases)
        EXPECT_EQ(PKXFileItem::hex32(c.value), QString::fromLatin1(c.text));
}

TEST_F(PKXFileItemFile, ABundleIsOneItemWithoutChecksums)
{
    writeFile(QStringLiteral("Tool.app/Contents/Info.plist"), "<plist/>");
    PKXFileItem item;
    item.File(FolderItem(root() + QStringLiteral("Tool.app")), QStringLiteral("Pack/"), QString());
    EXPECT_EQ(item.FileName(), QStringLiteral("Tool.app"));
    EXPECT_EQ(item.Type(), QStringLiteral("app"));
    EXPECT_EQ(item.Folder(), QStringLiteral("Pack/"));
    // Empty means not computed, unlike the "0" and "1" of an empty file.
    EXPECT_TRUE(item.MD5().isEmpty());
    EXPECT_TRUE(item.SHA1().isEmpty());
    EXPECT_TRUE(item.CRC32().isEmpty());
    EXPECT_TRUE(item.Adler32().isEmpty());
    EXPECT_FALSE(item.InstallPath().isEmpty());
}

TEST_F(PKXFileItemFile, TypeIsTheLowerCasedLastExtension)
{
    struct Case { const char* name; const char* type; };
    const Case cases[] = {{"Readme.TXT", "txt"}, {"a.b.tga", "tga"}, {"noextension", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PKXFileItem item;
        // The file has to exist, since a missing one leaves the other fields untouched.
        item.File(FolderItem(writeFile(QString::fromLatin1(c.name), "x")));
        EXPECT_EQ(item.Type(), QString::fromLatin1(c.type));
    }
}

TEST_F(PKXFileItemFile, InstallTextWinsOverTheFileKind)
{
    const QString path = writeFile(QStringLiteral("x.hak"), "HAK");
    PKXFileItem computed;
    computed.File(FolderItem(path));
    EXPECT_EQ(computed.InstallPath(), QStringLiteral("%NWN2PLAYERFOLDER%/hak/"));
    PKXFileItem given;
    // Same file as above, so only the install text can explain the different result.
    given.File(FolderItem(path), QString(), QStringLiteral("%NWN2APPLICATIONFOLDER%/Sub/"));
    EXPECT_EQ(given.InstallPath(), QStringLiteral("%NWN2APPLICATIONFOLDER%/Sub/"));
}

TEST_F(PKXFileItemFile, MissingFileOnlyBecomesTheFile)
{
    PKXFileItem item;
    // Values set beforehand tell a field left alone from one that was cleared.
    item.FileName(QStringLiteral("kept"));
    item.MD5(QStringLiteral("kept md5"));
    const FolderItem missing(root() + QStringLiteral("missing.2da"));
    item.File(missing);
    EXPECT_EQ(item.File(), missing);
    EXPECT_EQ(item.FileName(), QStringLiteral("kept"));
    EXPECT_EQ(item.MD5(), QStringLiteral("kept md5"));
    PKXFileItem none;
    none.File(FolderItem());
    EXPECT_TRUE(none.File().isNull());
}

TEST_F(PKXFileItemFile, MissingDatesAreFixedAtTheFirstRead)
{
    PKXFileItem item;
    const QDateTime first = item.Created();
    EXPECT_EQ(first, m_clock.now());
    // The step is longer than two days, so a second look at the clock would show even in the date
    // alone.
    m_clock.advance(std::chrono::hours(50));
    EXPECT_EQ(item.Created(), first);
    // Empty text counts as no date. The first read then comes at 50 hours and must still give that
    // time an hour later.
    item.Modified(QString());
    const QDateTime read = item.Modified();
    EXPECT_EQ(read, m_clock.now());
    m_clock.advance(std::chrono::hours(1));
    EXPECT_EQ(item.Modified(), read);
    item.Created(QStringLiteral("2009-03-14"));
    EXPECT_EQ(item.Created().date(), QDate(2009, 3, 14));
}

TEST(PKXFileItemValues, SizeFromText)
{
    struct Case { const char* text; qint64 size; };
    // Reading stops at the first character that can't continue a whole number, so "3.9" gives 3.
    // 4294967296 is 2^32 and needs 64 bits; a number too large stops at the highest qint64.
    const Case cases[] = {{"12abc", 12}, {"abc", 0}, {"", 0}, {"3.9", 3}, {"-5", -5},
                          {"4294967296", 4294967296LL}, {"99999999999999999999999", 9223372036854775807LL}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PKXFileItem item;
        item.Size(QString::fromLatin1(c.text));
        EXPECT_EQ(item.Size(), c.size);
    }
}

TEST(PKXFileItemValues, InstallFolderNeedsAPlaceholder)
{
    for (const char* path : {"-", "override/", ""}) {
        PKXFileItem item;
        item.InstallPath(QString::fromLatin1(path));
        EXPECT_FALSE(item.InstallFolderItem().has_value()) << path;
    }
}

} // namespace
} // namespace wg
