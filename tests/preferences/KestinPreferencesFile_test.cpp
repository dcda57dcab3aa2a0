// The record file and the typed store: bytes written, records read, damaged
// input.
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"

#include "platform/CredentialStore.h"
#include "platform/RuntimeException.h"
#include "platform/Services.h"
#include "support/FileSizeLimit.h"
#include "support/ReadFault.h"
#include "support/TempRoot.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <ostream>

using namespace Qt::StringLiterals;

namespace wg {
namespace {

// Bytes from hex pairs (blanks ignored) and plain text, glued in order.
QByteArray hex(const char* pairs)
{
    return QByteArray::fromHex(pairs);
}

class KestinPreferencesFileTest : public TempRootTest {
protected:
    QString prefsPath() const { return root() + u"Preferences/WyrmgatePrefs.dat"_s; }
    QString damagedPath() const { return prefsPath() + u".damaged"_s; }
    void writePrefs(const QByteArray& bytes) { writeFile(u"Preferences/WyrmgatePrefs.dat"_s, bytes); }
    QByteArray prefsBytes() const { return readFile(prefsPath()); }
};

TEST_F(KestinPreferencesFileTest, FirstBooleanGetWritesTheTwentyTwoByteRecord)
{
    KestinPreferences prefs;
    EXPECT_FALSE(QFile::exists(prefsPath()));
    EXPECT_TRUE(prefs.GetBooleanValue(u"AllowVersionCheck"_s, true, false));
    const QByteArray expected = hex("01 00 00 11") + "AllowVersionCheck" + hex("01");
    ASSERT_EQ(expected.size(), 22);
    EXPECT_EQ(prefsBytes(), expected);
}

TEST_F(KestinPreferencesFileTest, EmptyTextRecordIsFifteenBytes)
{
    KestinPreferences prefs;
    prefs.SetStringValue(u"ToolsPath"_s, QString(), false);
    const QByteArray expected = hex("05 00 00 09") + "ToolsPath" + hex("00 00");
    ASSERT_EQ(expected.size(), 15);
    EXPECT_EQ(prefsBytes(), expected);
}

TEST_F(KestinPreferencesFileTest, FileLiesInThePreferencesFolder)
{
    KestinPreferences prefs;
    EXPECT_EQ(prefs.filePath(), prefsPath());
}

TEST_F(KestinPreferencesFileTest, GetOfStoredKeyLeavesFileUntouched)
{
    const QByteArray file = hex("01 00 00 01") + "X" + hex("00");
    writePrefs(file);
    KestinPreferences prefs;
    QFile::remove(prefsPath()); // a rewrite would bring it back
    EXPECT_FALSE(prefs.GetBooleanValue(u"X"_s, true, false));
    EXPECT_FALSE(QFile::exists(prefsPath()));
}

TEST_F(KestinPreferencesFileTest, MissingKeyKeepsTheFirstDefault)
{
    KestinPreferences prefs;
    EXPECT_EQ(prefs.GetStringValue(u"K"_s, u"first"_s, false), u"first"_s);
    EXPECT_EQ(prefs.GetStringValue(u"K"_s, u"second"_s, false), u"first"_s);
    EXPECT_EQ(prefsBytes(), hex("05 00 00 01") + "K" + hex("00 05") + "first");
}

TEST_F(KestinPreferencesFileTest, StoredEmptyTextIsNotReplacedByDefault)
{
    writePrefs(hex("05 00 00 01") + "K" + hex("00 00"));
    KestinPreferences prefs;
    EXPECT_EQ(prefs.GetStringValue(u"K"_s, u"default"_s, false), QString());
}

TEST_F(KestinPreferencesFileTest, NamesCompareWithLetterCase)
{
    writePrefs(hex("01 00 00 11") + "AllowVersionCheck" + hex("00"));
    KestinPreferences prefs;
    EXPECT_TRUE(prefs.GetBooleanValue(u"allowversioncheck"_s, true, false));
    EXPECT_FALSE(prefs.GetBooleanValue(u"AllowVersionCheck"_s, true, false));
}

TEST_F(KestinPreferencesFileTest, DuplicateNamesUseAndChangeTheFirstAndKeepBoth)
{
    writePrefs(hex("01 00 00 01") + "X" + hex("01") + hex("01 00 00 01") + "X" + hex("00"));
    KestinPreferences prefs;
    EXPECT_TRUE(prefs.GetBooleanValue(u"X"_s, false, false));
    prefs.SetBooleanValue(u"X"_s, false, false);
    EXPECT_EQ(prefsBytes(), hex("01 00 00 01") + "X" + hex("00") + hex("01 00 00 01") + "X" + hex("00"));
}

TEST_F(KestinPreferencesFileTest, KindsAreIndependentAndDeleteValueLeavesColours)
{
    writePrefs(hex("05 00 00 01") + "N" + hex("00 01") + "t"           // text
               + hex("01 00 00 01") + "N" + hex("01")                  // boolean
               + hex("06 00 00 01") + "N" + hex("10 20 30")            // colour
               + hex("07 00 00 01") + "N" + hex("00000002 00000000")); // number
    KestinPreferences prefs;
    EXPECT_EQ(prefs.GetStringValue(u"N"_s, {}, false), u"t"_s);
    EXPECT_TRUE(prefs.GetBooleanValue(u"N"_s, false, false));
    EXPECT_EQ(prefs.GetColorValue(u"N"_s, 0, false), 0x102030u);
    EXPECT_EQ(prefs.GetNumberValue(u"N"_s, 0, false), 2.0);
    prefs.DeleteValue(u"N"_s);
    EXPECT_EQ(prefsBytes(), hex("06 00 00 01") + "N" + hex("10 20 30"));
}

TEST_F(KestinPreferencesFileTest, DeleteOfMissingNameWritesNothing)
{
    KestinPreferences prefs;
    prefs.DeleteStringValue(u"Nothing"_s);
    prefs.DeleteBooleanValue(u"Nothing"_s);
    prefs.DeleteNumberValue(u"Nothing"_s);
    prefs.DeleteColorValue(u"Nothing"_s);
    EXPECT_FALSE(QFile::exists(prefsPath()));
}

TEST_F(KestinPreferencesFileTest, WriterPutsKindsInOrder)
{
    writePrefs(hex("07 00 00 01") + "D" + hex("00000001 00000000") + hex("06 00 00 01") + "C" + hex("01 02 03") +
               hex("05 00 00 01") + "B" + hex("00 00") + hex("01 00 00 01") + "A" + hex("01"));
    KestinPreferences prefs;
    prefs.WriteOut();
    EXPECT_EQ(prefsBytes(), hex("01 00 00 01") + "A" + hex("01") + hex("05 00 00 01") + "B" + hex("00 00") +
                                hex("06 00 00 01") + "C" + hex("01 02 03") + hex("07 00 00 01") + "D" +
                                hex("00000001 00000000"));
}

struct RewriteCase {
    const char* what;
    QByteArray input;
    QByteArray rewritten;
};

TEST_F(KestinPreferencesFileTest, RecordsAreRewrittenInTheWritersForm)
{
    const RewriteCase cases[] = {
        {"type 4 minus two becomes type 7 (-2, 0)", hex("04 00 00 01") + "N" + hex("FFFE"),
         hex("07 00 00 01") + "N" + hex("FFFFFFFE 00000000")},
        {"type 2 becomes type 7", hex("02 00 00 01") + "N" + hex("00012345"),
         hex("07 00 00 01") + "N" + hex("00012345 00000000")},
        {"type 3 minus one becomes type 7", hex("03 00 00 01") + "N" + hex("FF"),
         hex("07 00 00 01") + "N" + hex("FFFFFFFF 00000000")},
        {"type 7 (-3, 5) stays", hex("07 00 00 01") + "N" + hex("FFFFFFFD 00000005"),
         hex("07 00 00 01") + "N" + hex("FFFFFFFD 00000005")},
        {"boolean byte 2 reads false and writes 0", hex("01 00 00 01") + "B" + hex("02"),
         hex("01 00 00 01") + "B" + hex("00")},
        {"flag byte 7 reads plain and writes 0", hex("05 07 00 01") + "T" + hex("00 01") + "v",
         hex("05 00 00 01") + "T" + hex("00 01") + "v"},
        {"encoded boolean keeps its bytes", hex("01 01 00 02 48 4A 01"), hex("01 01 00 02 48 4A 01")},
        {"encoded text keeps its bytes", hex("05 01 00 02 48 4A 00 03 65 66 67"),
         hex("05 01 00 02 48 4A 00 03 65 66 67")},
        {"text that is not UTF-8 keeps its bytes", hex("05 00 00 01") + "T" + hex("00 02 E9 FF"),
         hex("05 00 00 01") + "T" + hex("00 02 E9 FF")},
    };
    for (const RewriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        writePrefs(c.input);
        KestinPreferences prefs;
        prefs.WriteOut();
        EXPECT_EQ(prefsBytes().toHex(' '), c.rewritten.toHex(' '));
    }
}

TEST_F(KestinPreferencesFileTest, NumbersReadAsTheirValues)
{
    writePrefs(hex("04 00 00 01") + "A" + hex("FFFE") + hex("07 00 00 01") + "B" + hex("FFFFFFFD 00000005") +
               hex("07 00 00 01") + "C" + hex("00000003 00000019"));
    KestinPreferences prefs;
    EXPECT_EQ(prefs.GetNumberValue(u"A"_s, 0, false), -2.0);
    EXPECT_EQ(prefs.GetNumberValue(u"B"_s, 0, false), -3.5);
    EXPECT_EQ(prefs.GetNumberValue(u"C"_s, 0, false), 3.25);
}

TEST_F(KestinPreferencesFileTest, NumbersAreWrittenAsIntegerAndFractionDigits)
{
    struct Case {
        double value;
        QByteArray bytes;
    };
    const Case cases[] = {
        {3.25, hex("00000003 00000019")},
        {-3.5, hex("FFFFFFFD 00000005")},
        {7.0, hex("00000007 00000000")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        QFile::remove(prefsPath());
        KestinPreferences prefs;
        prefs.SetNumberValue(u"N"_s, c.value, false);
        EXPECT_EQ(prefsBytes(), hex("07 00 00 01") + "N" + c.bytes);
    }
}

TEST_F(KestinPreferencesFileTest, NumbersTheFileCannotHoldAreRefused)
{
    KestinPreferences prefs;
    for (const double value : {-0.5, 3.05, 1e12}) {
        SCOPED_TRACE(value);
        EXPECT_THROW(prefs.SetNumberValue(u"N"_s, value, false), InvalidArgumentException);
    }
    EXPECT_FALSE(QFile::exists(prefsPath()));
}

TEST_F(KestinPreferencesFileTest, ColoursAreThreeBytes)
{
    KestinPreferences prefs;
    prefs.SetColorValue(u"C"_s, 0x102030, false);
    EXPECT_EQ(prefsBytes(), hex("06 00 00 01") + "C" + hex("10 20 30"));
    EXPECT_EQ(prefs.GetColorValue(u"C"_s, 0, false), 0x102030u);
}

TEST_F(KestinPreferencesFileTest, EncodedRecordReadsDecodedName)
{
    writePrefs(hex("01 01 00 02 48 4A 01"));
    KestinPreferences prefs;
    EXPECT_TRUE(prefs.GetBooleanValue(u"FH"_s, false, false));
}

TEST_F(KestinPreferencesFileTest, EncodedSetWritesFlagOneAndShiftedBytes)
{
    KestinPreferences prefs;
    prefs.SetStringValue(u"FH"_s, u"abc"_s, true);
    EXPECT_EQ(prefsBytes(), hex("05 01 00 02 48 4A 00 03 64 65 66"));
}

TEST(KestinPreferencesEncode, ShiftsByLengthAndWraps)
{
    struct Case {
        QString plain;
        QString encoded;
    };
    const Case cases[] = {
        {u"FH"_s, u"HJ"_s},
        {QString(), QString()},
        {QString(QChar(0xFF)) + u'A', QString(QChar(1)) + u'C'},     // 255 + 2 wraps to 1
        {QString(QChar(0xFE)) + u'A', QString(QChar(0x100)) + u'C'}, // 256 stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain.toStdString());
        EXPECT_EQ(KestinPreferences::Encode(c.plain), c.encoded);
        EXPECT_EQ(KestinPreferences::Decode(c.encoded), c.plain);
    }
}

// A preferences file whose read fails part-way (a bad stretch of the disk) is
// never read as the records before it: the read raises with the system's
// reason, and the file is not written over.
TEST_F(KestinPreferencesFileTest, FileThatCannotBeReadWholeRaisesAndIsKept)
{
    QByteArray file;
    for (int i = 0; i < 500; ++i) {
        const QByteArray name = "Key" + QByteArray::number(i);
        file += hex("01 00 00") + char(name.size()) + name + hex("01");
    }
    writePrefs(file);
    for (const test::ReadFault::Kind kind : {test::ReadFault::Error, test::ReadFault::Short}) {
        const test::ReadFault fault(prefsPath(), file.size() / 2, kind);
        try {
            KestinPreferences prefs;
            (void)prefs.GetBooleanValue(u"Key499"_s, false, false);
            ADD_FAILURE() << "read in part";
        } catch (const IOException& e) {
            EXPECT_EQ(e.Message, u"Cannot read the preferences file "_s + prefsPath() + u": "_s
                                     + QString::fromLocal8Bit(std::strerror(EIO)));
        }
    }
    EXPECT_EQ(prefsBytes(), file);
    {
        // Every byte came; only the read past the end fails: read whole.
        const test::ReadFault fault(prefsPath(), file.size(), test::ReadFault::Error);
        KestinPreferences prefs;
        EXPECT_TRUE(prefs.GetBooleanValue(u"Key499"_s, false, false));
    }
    KestinPreferences prefs;
    EXPECT_TRUE(prefs.GetBooleanValue(u"Key499"_s, false, false));
}

TEST_F(KestinPreferencesFileTest, UnboundStoreAnswersDefaultsAndTouchesNoFile)
{
    writePrefs(hex("01 00 00 01") + "X" + hex("00"));
    KestinPreferences prefs{KestinPreferences::Unbound{}};
    EXPECT_TRUE(prefs.GetBooleanValue(u"X"_s, true, false));
    prefs.SetStringValue(u"Y"_s, u"v"_s, false);
    EXPECT_EQ(prefs.GetStringValue(u"Y"_s, u"d"_s, false), u"d"_s);
    EXPECT_EQ(prefsBytes(), hex("01 00 00 01") + "X" + hex("00"));
    EXPECT_TRUE(prefs.filePath().isEmpty());

    prefs.SetName(u"WyrmgatePrefs.dat"_s, u"????"_s);
    EXPECT_FALSE(prefs.GetBooleanValue(u"X"_s, true, false));
}

TEST_F(KestinPreferencesFileTest, SecondSetNameKeepsTheFirstFileAndReloads)
{
    KestinPreferences prefs;
    writePrefs(hex("01 00 00 01") + "X" + hex("01"));
    prefs.SetName(u"Other.dat"_s, u"abcd"_s);
    EXPECT_EQ(prefs.filePath(), prefsPath());
    EXPECT_TRUE(prefs.GetBooleanValue(u"X"_s, false, false));
}

struct DamageCase {
    const char* what;
    QByteArray file;
    int wholeBooleans; ///< how many of "A", "B" read as stored (true)
};

std::ostream& operator<<(std::ostream& out, const DamageCase& c)
{
    return out << c.what;
}

class KestinPreferencesDamagedTest : public KestinPreferencesFileTest,
                                     public testing::WithParamInterface<DamageCase> {};

// A damaged file reads as far as its records are whole; the rest falls back
// to defaults, and the damaged file is kept beside before the next write.
TEST_P(KestinPreferencesDamagedTest, ReadsWholeRecordsAndKeepsTheDamagedFile)
{
    const DamageCase& c = GetParam();
    writePrefs(c.file);
    KestinPreferences prefs;
    EXPECT_EQ(prefs.GetBooleanValue(u"A"_s, false, false), c.wholeBooleans >= 1);
    EXPECT_EQ(prefs.GetBooleanValue(u"B"_s, false, false), c.wholeBooleans >= 2);
    prefs.WriteOut();
    EXPECT_EQ(readFile(damagedPath()), c.file);
    EXPECT_FALSE(QFile::exists(damagedPath() + u".2"_s));

    KestinPreferences reread;
    EXPECT_EQ(reread.GetBooleanValue(u"A"_s, true, false), c.wholeBooleans >= 1);
}

const QByteArray kTwoBooleans = hex("01 00 00 01") + "A" + hex("01") + hex("01 00 00 01") + "B" + hex("01");

INSTANTIATE_TEST_SUITE_P(
    KestinPreferencesDamaged, KestinPreferencesDamagedTest,
    testing::Values(
        DamageCase{"cut in the second header", kTwoBooleans.left(8), 1},
        DamageCase{"cut in the second name", hex("01 00 00 01") + "A" + hex("01") + hex("01 00 00 05") + "B", 1},
        DamageCase{"cut after the second header", kTwoBooleans.left(10), 1},
        DamageCase{"cut in the first text", hex("05 00 00 01") + "T" + hex("00 09") + "abc", 0},
        DamageCase{"cut in a number", hex("01 00 00 01") + "A" + hex("01") + hex("07 00 00 01") + "N" + hex("0000"), 1},
        DamageCase{"a name length past the end", hex("01 00 00 01") + "A" + hex("01") + hex("01 00 FF FF 41"), 1},
        // An unknown type has no value: the records after it still count.
        DamageCase{"an unknown type code",
                   hex("01 00 00 01") + "A" + hex("01") + hex("09 00 00 01") + "Z" + hex("01 00 00 01") + "B" + hex("01"), 2},
        DamageCase{"an unknown type code without a name",
                   hex("01 00 00 01") + "A" + hex("01") + hex("FF 01 00 00") + hex("01 00 00 01") + "B" + hex("01"), 2},
        DamageCase{"an unknown type code cut in its name",
                   hex("01 00 00 01") + "A" + hex("01") + hex("09 00 00 05") + "Z", 1},
        DamageCase{"a single byte", hex("01"), 0}),
    [](const testing::TestParamInfo<DamageCase>& info) { return "Case" + std::to_string(info.index); });

// Every cut of a file: reading never throws and keeps exactly the records
// that are whole, and only a cut inside a record counts as damage.
TEST_F(KestinPreferencesFileTest, EveryCutOfAFileKeepsItsWholeRecords)
{
    const QByteArray file = hex("01 00 00 01") + "A" + hex("01")                   // 6 bytes
                            + hex("05 00 00 01") + "T" + hex("00 02") + "ab"       // 9 bytes
                            + hex("06 00 00 01") + "C" + hex("01 02 03")           // 8 bytes
                            + hex("07 00 00 01") + "N" + hex("00000003 00000019"); // 13 bytes
    const qsizetype ends[] = {0, 6, 15, 23, 36};
    ASSERT_EQ(file.size(), 36);
    for (qsizetype cut = 0; cut <= file.size(); ++cut) {
        SCOPED_TRACE(cut);
        QFile::remove(damagedPath());
        writePrefs(file.left(cut));
        qsizetype whole = 0;
        for (const qsizetype end : ends) {
            if (end <= cut)
                whole = end;
        }
        std::optional<KestinPreferences> prefs;
        ASSERT_NO_THROW(prefs.emplace());
        prefs->WriteOut();
        EXPECT_EQ(prefsBytes().toHex(' '), file.left(whole).toHex(' '));
        EXPECT_EQ(QFile::exists(damagedPath()), whole != cut);
    }
}

// Every damage keeps its own copy of the file it found; none is overwritten
// until five are kept, then the oldest makes room.
TEST_F(KestinPreferencesFileTest, EachDamageKeepsItsOwnCopy)
{
    const QByteArray firstDamage = kTwoBooleans + hex("05 00 00 01") + "T";
    writePrefs(firstDamage);
    {
        KestinPreferences prefs;
        prefs.SetBooleanValue(u"C"_s, true, false);
    }
    const QByteArray secondDamage = prefsBytes() + hex("01 00");
    writePrefs(secondDamage);
    {
        KestinPreferences prefs;
        prefs.SetBooleanValue(u"D"_s, true, false);
    }
    EXPECT_EQ(readFile(damagedPath()), firstDamage);
    EXPECT_EQ(readFile(damagedPath() + u".2"_s), secondDamage);

    QList<QByteArray> damages{firstDamage, secondDamage};
    for (int n = 3; n <= 6; ++n) {
        const QByteArray damage = kTwoBooleans + QByteArray(1, char(n));
        damages << damage;
        writePrefs(damage);
        KestinPreferences prefs;
        prefs.WriteOut();
    }
    // The sixth damage took the place of the oldest, the first.
    EXPECT_EQ(readFile(damagedPath()), damages.at(5));
    for (int n = 2; n <= 5; ++n)
        EXPECT_EQ(readFile(damagedPath() + u'.' + QString::number(n)), damages.at(n - 1)) << n;
    EXPECT_FALSE(QFile::exists(damagedPath() + u".6"_s));
}

TEST_F(KestinPreferencesFileTest, WholeFileLeavesNoDamagedCopy)
{
    writePrefs(kTwoBooleans);
    KestinPreferences prefs;
    prefs.SetBooleanValue(u"C"_s, true, false);
    EXPECT_FALSE(QFile::exists(damagedPath()));
}

TEST_F(KestinPreferencesFileTest, TooLongNameIsRefusedAndFileKept)
{
    KestinPreferences prefs;
    prefs.SetBooleanValue(u"A"_s, true, false);
    const QByteArray before = prefsBytes();
    EXPECT_THROW(prefs.SetStringValue(QString(70000, u'n'), u"v"_s, false), InvalidArgumentException);
    EXPECT_THROW(prefs.SetStringValue(u"T"_s, QString(70000, u'v'), false), InvalidArgumentException);
    EXPECT_EQ(prefsBytes(), before);
    EXPECT_EQ(prefs.GetStringValue(u"T"_s, u"d"_s, false), u"d"_s);
}

TEST_F(KestinPreferencesFileTest, UnwritableFileRaisesIOExceptionToTheCaller)
{
    KestinPreferences prefs;
    ASSERT_TRUE(QDir().mkpath(prefsPath())); // a folder where the file should be
    EXPECT_THROW(prefs.SetBooleanValue(u"A"_s, true, false), IOException);
}

TEST_F(KestinPreferencesFileTest, FullDiskRaisesIOExceptionAndKeepsTheOldFile)
{
    KestinPreferences prefs;
    prefs.SetStringValue(u"ToolsPath"_s, u"/games/tools"_s, false);
    const QByteArray before = prefsBytes();
    std::optional<QString> error;
    {
        const FileSizeLimit full(before.size() + 100);
        try {
            prefs.SetStringValue(u"Notes"_s, QString(4000, u'n'), false);
        } catch (const IOException& e) {
            error = e.Message;
        }
    }
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->contains(u"File too large"_s)) << error->toStdString();
    EXPECT_EQ(prefsBytes(), before);
    EXPECT_EQ(QDir(root() + u"Preferences"_s).entryList(QDir::Files | QDir::Hidden), QStringList{u"WyrmgatePrefs.dat"_s});
}

TEST_F(KestinPreferencesFileTest, UnreadableFileRaisesIOException)
{
    ASSERT_TRUE(QDir().mkpath(prefsPath()));
    EXPECT_THROW(KestinPreferences{}, IOException);
}

TEST_F(KestinPreferencesFileTest, AppStoreIsLazyUnderTheTemporaryRootAndInstallable)
{
    EXPECT_EQ(App::kestinPreferences().filePath(), prefsPath());
    KestinPreferences mine{KestinPreferences::Unbound{}};
    {
        const ScopedService guard(&mine, App::setKestinPreferences, App::installedKestinPreferences);
        EXPECT_EQ(&App::kestinPreferences(), &mine);
    }
    EXPECT_NE(&App::kestinPreferences(), &mine);
}

} // namespace
} // namespace wg
