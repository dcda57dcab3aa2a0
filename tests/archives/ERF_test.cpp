// ERF-family archives: reading, the entry record, editing and writing.
#include "archives/ERF.h"

#include "ArchiveBytes.h"
#include "support/FileRewrite.h"
#include "support/ActingUser.h"
#include "support/RecordingProgressBar.h"
#include "support/ScratchDisk.h"
#include "support/TempRoot.h"
#include "platform/RuntimeException.h"

#include <QBuffer>
#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QtEndian>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace wg;
using namespace wg::test;
using namespace Qt::StringLiterals;

namespace {

class ErfTest : public TempRootTest {
protected:
    FolderItem write(const QString& name, const QByteArray& bytes) { return FolderItem(writeFile(name, bytes)); }
    FolderItem folder(const QString& name)
    {
        QDir().mkpath(root() + name);
        return FolderItem(root() + name);
    }
};

const QList<ErfEntry> kThree = {
    {"alpha", 2017, "2DA V2.0\n"},
    {"bravo", 2009, "void main() {}"},
    {"charlie", 2027, QByteArray(300, 'c')},
};

// --- Reading -------------------------------------------------------------------------

// What is not an archive of the family, or whose lists begin outside the
// file, is refused with the reason; nothing is read.
TEST_F(ErfTest, FilesThatAreNoArchiveAreRefused)
{
    const QByteArray good = buildErf("HAK", "V1.1", {}, kThree);
    const qint32 keyOffset = le32At(good, 24);
    const QString family = u"Not an ERF file: it begins with neither an archive type word nor version V1.0 or V1.1."_s;
    struct Case {
        const char* name;
        QByteArray bytes;
        QString error;
    };
    QByteArray program = QByteArray("\x7F" "ELF\x02\x01\x01") + QByteArray(400, 'x');
    QByteArray otherWord = good;
    otherWord.replace(0, 4, "XYZ ");
    QByteArray otherVersion = good;
    otherVersion.replace(4, 4, "V2.0");
    QByteArray keysPast = good;
    putLe32(keysPast, 24, 0x7FFFFFF0);
    QByteArray keysBefore = good;
    putLe32(keysBefore, 24, -40);
    QByteArray resourcesPast = good;
    putLe32(resourcesPast, 28, good.size() + 1);
    const Case cases[] = {
        {"a program", program, family},
        {"another type word", otherWord, family},
        {"another version", otherVersion, family},
        {"short", good.left(100), u"Not an ERF file: it is shorter than an archive's 160-byte header."_s},
        {"key list past the end", keysPast,
         u"Not an ERF file: its key list would begin at byte 2147483632, outside the file of %1 bytes."_s.arg(good.size())},
        // The field is unsigned 32-bit: -40's bytes are 4294967256.
        {"key list before the start", keysBefore,
         u"Not an ERF file: its key list would begin at byte 4294967256, outside the file of %1 bytes."_s.arg(good.size())},
        {"resource list past the end", resourcesPast,
         u"Not an ERF file: its resource list would begin at byte %1, outside the file of %2 bytes."_s
             .arg(good.size() + 1).arg(good.size())},
        {"cut inside the key list", good.left(keyOffset + 20),
         u"Not an ERF file: its resource list would begin at byte %1, outside the file of %2 bytes."_s
             .arg(le32At(good, 28)).arg(keyOffset + 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ERF erf;
        EXPECT_FALSE(erf.Read(write(u"binary.hak"_s, c.bytes)));
        EXPECT_EQ(erf.readError(), c.error);
        EXPECT_EQ(erf.getTotalRows(), 0);
    }
    // Blank type words and PWC stay archives; an empty one lists nothing.
    for (const char* word : {"    ", "PWC "}) {
        QByteArray bytes = good;
        bytes.replace(0, 4, word);
        ERF erf;
        EXPECT_TRUE(erf.Read(write(u"blank.hak"_s, bytes))) << word;
        EXPECT_EQ(erf.readError(), QString());
        EXPECT_EQ(erf.getTotalRows(), 3);
    }
    ERF empty;
    QByteArray none = buildErf("ERF", "V1.0", {}, {});
    putLe32(none, 24, 0x7FFFFFF0);
    EXPECT_TRUE(empty.Read(write(u"none.erf"_s, none)));
}

TEST_F(ErfTest, HeaderOf159BytesFailsAndOf160BytesReadsEmpty)
{
    QByteArray empty = buildErf("ERF", "V1.0", {}, {});
    ASSERT_EQ(empty.size(), 160);
    ERF shortOne;
    EXPECT_FALSE(shortOne.Read(write(u"short.erf"_s, empty.left(159))));
    EXPECT_EQ(shortOne.getTotalRows(), 0);
    ERF exact;
    EXPECT_TRUE(exact.Read(write(u"exact.erf"_s, empty)));
    EXPECT_EQ(exact.getTotalRows(), 0);
}

TEST_F(ErfTest, ReadRefusesMissingFoldersAndNull)
{
    ERF erf;
    EXPECT_FALSE(erf.Read(FolderItem()));
    EXPECT_FALSE(erf.Read(FolderItem(root() + u"missing.erf"_s)));
    EXPECT_FALSE(erf.Read(folder(u"adir"_s)));
}

TEST_F(ErfTest, TypeWordsReadAsTheFiveOrErf)
{
    const std::pair<const char*, const char*> cases[] = {
        {"mod ", "MOD"}, {"PWC ", "ERF"}, {"    ", "ERF"}, {"HAK ", "HAK"},
        {"sav ", "SAV"}, {"NWM ", "NWM"}, {"ERF ", "ERF"},
    };
    for (const auto& [word, expected] : cases) {
        ERF erf;
        ASSERT_TRUE(erf.Read(write(u"t.erf"_s, buildErf(word, "V1.0", {}, {}))));
        EXPECT_EQ(erf.FileType(), QString::fromLatin1(expected)) << word;
    }
}

TEST_F(ErfTest, VersionChoosesResrefWidth)
{
    // The 16-byte V1.0 layout read as V1.1 would give garbage, and vice versa.
    const std::tuple<const char*, const char*, qint64> cases[] = {
        {"V1.0", "V1.0", 16}, {"V1.1", "V1.1", 32}, {"v1.1", "V1.1", 32}, {"v1.0", "V1.0", 16}};
    for (const auto& [stored, reads, width] : cases) {
        QByteArray bytes = buildErf("MOD", width == 16 ? "V1.0" : "V1.1", {}, kThree);
        memcpy(bytes.data() + 4, stored, 4);
        ERF erf;
        ASSERT_TRUE(erf.Read(write(u"v.mod"_s, bytes)));
        EXPECT_EQ(erf.Version(), QString::fromLatin1(reads));
        EXPECT_EQ(erf.getTotalRows(), 3) << stored;
        EXPECT_EQ(erf.getResKeyforIndex(2), u"charlie.utc"_s) << stored;
        EXPECT_EQ(erf.getResDataForIndex(u"CHARLIE.UTC"_s), QByteArray(300, 'c')) << stored;
    }
}

// The format's offsets are unsigned 32-bit: lists and entries past 2 GiB
// (a sparse file here) are read where they are, not taken for gone.
TEST_F(ErfTest, ListsAndEntriesPastTwoGibAreReadWhereTheyAre)
{
    const QByteArray bytes = buildErf("MOD", "V1.1", {}, kThree);
    const qint64 keyOffset = le32At(bytes, 24);
    const qint64 resourceOffset = le32At(bytes, 28);
    constexpr qint64 kLists = 0x90000000LL;  // 2.25 GiB
    constexpr qint64 kFar = 0xA0000000LL;    // 2.5 GiB
    const qint64 shift = kLists - keyOffset;
    QByteArray head = bytes.left(keyOffset);
    qToLittleEndian<quint32>(quint32(keyOffset + shift), head.data() + 24);
    qToLittleEndian<quint32>(quint32(resourceOffset + shift), head.data() + 28);
    QByteArray tail = bytes.mid(keyOffset);
    for (qint64 i = 0; i < kThree.size(); ++i) {
        char* field = tail.data() + (resourceOffset - keyOffset) + i * 8;
        const qint64 offset = i == 2 ? kFar : qint64(qFromLittleEndian<quint32>(field)) + shift;
        qToLittleEndian<quint32>(quint32(offset), field);
    }
    const QString path = root() + u"far.mod"_s;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(head), head.size());
        ASSERT_TRUE(file.seek(kLists));
        ASSERT_EQ(file.write(tail), tail.size());
        ASSERT_TRUE(file.seek(kFar));
        ASSERT_EQ(file.write(kThree[2].data), kThree[2].data.size());
    }
    const auto removeFile = qScopeGuard([&] { QFile::remove(path); });
    ERF erf;
    ASSERT_TRUE(erf.Read(FolderItem(path)));
    ASSERT_EQ(erf.getTotalRows(), 3);
    for (qint32 i = 0; i < 3; ++i)
        EXPECT_EQ(erf.getResDataForIndex(i), kThree[i].data) << i;
}

TEST_F(ErfTest, FullWidthResrefsReadWhole)
{
    const QByteArray sixteen = "abcdefghijklmnop";
    const QByteArray thirtyTwo = sixteen + sixteen.toUpper();
    ERF narrow;
    ASSERT_TRUE(narrow.Read(write(u"a.erf"_s, buildErf("ERF", "V1.0", {}, {{sixteen, 2017, "x"}}))));
    EXPECT_EQ(narrow.getResRefForIndex(0), QString::fromLatin1(sixteen));
    ERF wide;
    ASSERT_TRUE(wide.Read(write(u"b.erf"_s, buildErf("ERF", "V1.1", {}, {{thirtyTwo, 2017, "x"}}))));
    EXPECT_EQ(wide.getResRefForIndex(0), QString::fromLatin1(thirtyTwo));
}

TEST_F(ErfTest, EntryIdIsThePositionAndUnknownTypesReadAsQuestionMarks)
{
    QList<ErfEntry> entries = kThree;
    entries.append({"delta", 2017, "d", 77});
    entries.append({"echo", 65000, "e"});
    ERF erf;
    ASSERT_TRUE(erf.Read(write(u"a.erf"_s, buildErf("ERF", "V1.1", {}, entries))));
    EXPECT_EQ(erf.getResIDForIndex(u"delta.2da"_s), 3);
    // The key keeps the number (a second unknown type of that name is another entry).
    EXPECT_EQ(erf.getResKeyforIndex(4), u"echo.???65000"_s);
    EXPECT_EQ(erf.getResFullNameForIndex(4), u"echo.???"_s);
    EXPECT_EQ(erf.getResTypeForIndex(4), u"???"_s);
    EXPECT_EQ(erf.getResTypeIntegerForIndex(4), 65000 - 65536);  // read as a signed 16-bit number
}

TEST_F(ErfTest, KeysDifferingInCaseGiveOneEntryTheLaterOne)
{
    const QList<ErfEntry> entries = {{"Door", 2042, "first"}, {"other", 2017, "o"}, {"DOOR", 2042, "second"}};
    ERF erf;
    ASSERT_TRUE(erf.Read(write(u"a.erf"_s, buildErf("ERF", "V1.1", {}, entries))));
    EXPECT_EQ(erf.getTotalRows(), 2);
    EXPECT_EQ(erf.myEntryCount, 3);
    EXPECT_EQ(erf.getResDataForIndex(u"door.utd"_s), QByteArray("second"));
    EXPECT_EQ(erf.getResIDForIndex(u"door.utd"_s), 2);
}

TEST_F(ErfTest, LocalizedStringsLoseOneLineFeedAtEachEnd)
{
    const QList<std::pair<qint32, QByteArray>> strings = {
        {0, "\nword\n"}, {1, "\n\n"}, {2, "plain"}, {3, "\n\nkept\n\n"}, {4, "caf\xE9"}};
    ERF erf;
    ASSERT_TRUE(erf.Read(write(u"a.mod"_s, buildErf("MOD", "V1.0", strings, kThree))));
    ASSERT_TRUE(erf.myLocalizedStrings.has_value());
    const QMap<qint32, QString> expected = {
        {0, u"word"_s}, {1, QString()}, {2, u"plain"_s}, {3, u"\nkept\n"_s}, {4, u"café"_s}};
    EXPECT_EQ(*erf.myLocalizedStrings, expected);
    EXPECT_EQ(erf.getTotalRows(), 3);
}

TEST_F(ErfTest, LocalizedStringOffsetZeroReadsNone)
{
    QByteArray bytes = buildErf("MOD", "V1.0", {{0, "a"}, {1, "b"}}, kThree);
    putLe32(bytes, 20, 0);
    ERF erf;
    ASSERT_TRUE(erf.Read(write(u"a.mod"_s, bytes)));
    EXPECT_FALSE(erf.myLocalizedStrings.has_value() && !erf.myLocalizedStrings->isEmpty());
    EXPECT_EQ(erf.getTotalRows(), 3);
}

TEST_F(ErfTest, PositionsOutsideTheTableGiveDefaults)
{
    ERF fresh;
    EXPECT_EQ(fresh.getTotalRows(), 0);
    ERF erf;
    ASSERT_TRUE(erf.Read(write(u"a.erf"_s, buildErf("ERF", "V1.1", {}, kThree))));
    for (ERF* archive : {&fresh, &erf}) {
        for (qint32 index : {-1, archive->getTotalRows()}) {
            EXPECT_EQ(archive->getResKeyforIndex(index), QString());
            EXPECT_EQ(archive->getResRefForIndex(index), QString());
            EXPECT_EQ(archive->getResIDForIndex(index), 0);
            EXPECT_EQ(archive->getResTypeForIndex(index), QString());
            EXPECT_EQ(archive->getResTypeIntegerForIndex(index), 0);
            EXPECT_EQ(archive->getResDataSizeForIndex(index), 0);
            EXPECT_FALSE(archive->getResDataForIndex(index).has_value());
            EXPECT_EQ(archive->getResFullNameForIndex(index), QString());
        }
        EXPECT_FALSE(archive->hasResRef(QString()));
    }
    EXPECT_EQ(fresh.FileType(), u"ERF"_s);
    EXPECT_EQ(fresh.Version(), u"V1.1"_s);
}

// A header that lies gives the entries that lie whole inside the file, never
// a read outside it, and no allocation the size of its claims.
TEST_F(ErfTest, LyingHeadersGiveTheWholeEntriesOnly)
{
    const QByteArray good = buildErf("MOD", "V1.1", {{0, "\nhello\n"}}, kThree);
    const qint32 keyOffset = le32At(good, 24);
    const qint32 resourceOffset = le32At(good, 28);
    struct Case {
        const char* name;
        qint64 field;
        qint32 value;
        qint32 entries;
        qint32 strings;
        qint64 cut;  ///< bytes dropped from the end
    };
    const Case cases[] = {
        // As many records as lie whole inside the file (the later ones over the data).
        {"huge entry count", 16, 0x7FFFFFFF,
         qint32(std::min((qint64(good.size()) - keyOffset) / 40, (qint64(good.size()) - resourceOffset) / 8)), 1, 0},
        {"negative entry count", 16, -5, 0, 1, 0},
        {"huge language count", 8, 0x7FFFFFFF, 3, 1, 0},
        {"string size past the end", 12, 0x7FFFFFFF, 3, 0, 0},
        {"negative string size", 12, -1, 3, 0, 0},
        {"string list offset past the end", 20, 0x7FFFFFF0, 3, 0, 0},
        {"file cut inside the resource list", 0, 0, 1, 1, qint64(good.size()) - resourceOffset - 12},
    };
    for (const Case& c : cases) {
        QByteArray bytes = good;
        if (c.field)
            putLe32(bytes, c.field, c.value);
        bytes.chop(c.cut);
        ERF erf;
        ASSERT_TRUE(erf.Read(write(u"lie.mod"_s, bytes))) << c.name;
        if (c.field == 16 && c.value > 0) {
            // Records past the real ones read the data as keys; some of them coincide.
            EXPECT_GE(erf.getTotalRows(), 3) << c.name;
            EXPECT_LE(erf.getTotalRows(), c.entries) << c.name;
        } else {
            EXPECT_EQ(erf.getTotalRows(), c.entries) << c.name;
        }
        for (qint32 i = 0; i < erf.getTotalRows(); ++i)
            EXPECT_LE(erf.getResDataForIndex(i).value_or(QByteArray()).size(), bytes.size()) << c.name;
        if (c.entries >= 3) {
            EXPECT_EQ(erf.getResDataForIndex(u"charlie.utc"_s), QByteArray(300, 'c')) << c.name;
        }
        EXPECT_EQ(erf.myLocalizedStrings ? erf.myLocalizedStrings->size() : 0, c.strings) << c.name;
    }
}

TEST_F(ErfTest, StringRecordRunningPastItsListEndsTheListButKeysAreRead)
{
    QByteArray bytes = buildErf("MOD", "V1.0", {{0, "\none\n"}, {1, "\ntwo\n"}}, kThree);
    putLe32(bytes, 160 + 13 + 4, 5000);  // second record's text size
    ERF erf;
    ASSERT_TRUE(erf.Read(write(u"a.mod"_s, bytes)));
    ASSERT_TRUE(erf.myLocalizedStrings.has_value());
    EXPECT_EQ(erf.myLocalizedStrings->value(0), u"one"_s);
    EXPECT_FALSE(erf.myLocalizedStrings->contains(1));
    EXPECT_EQ(erf.getTotalRows(), 3);
}

TEST_F(ErfTest, ReadsFromADevice)
{
    QByteArray bytes = buildErf("HAK", "V1.1", {}, kThree, 1234);
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    ERF erf;
    ASSERT_TRUE(erf.Read(buffer));
    EXPECT_EQ(erf.FileType(), u"HAK"_s);
    EXPECT_EQ(erf.DescriptionStrRef(), 1234);
    EXPECT_EQ(erf.getTotalRows(), 3);
    EXPECT_EQ(erf.BuildDate().date().year(), 2026);
    EXPECT_EQ(erf.BuildDate().date().dayOfYear(), 45);

    // A damaged date field reads as no date: the current one.
    putLe32(bytes, 32, 0x7FFFFFFF);
    buffer.close();
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    ERF damaged;
    ASSERT_TRUE(damaged.Read(buffer));
    EXPECT_EQ(damaged.BuildDate().date().year(), QDate::currentDate().year());
}

// --- The entry record ---------------------------------------------------------------

TEST_F(ErfTest, EntrySourcesAndTheirFailures)
{
    const FolderItem file = write(u"a.erf"_s, buildErf("ERF", "V1.1", {}, kThree));
    ERF erf;
    ASSERT_TRUE(erf.Read(file));

    ERFItem noSource(&erf, u"x"_s, 2017, 0, 10, 0);
    EXPECT_FALSE(noSource.Data(false).has_value());

    // Offset + size past the end: the bytes up to the end; DataSize as listed.
    const qint32 fileSize = qint32(QFile(file.path()).size());
    ERFItem tail(&erf, u"x"_s, 2017, fileSize - 4, 100, 0);
    EXPECT_EQ(tail.Data(false)->size(), 4);
    EXPECT_EQ(tail.DataSize(), 100);
    ERFItem past(&erf, u"x"_s, 2017, fileSize + 10, 5, 0);
    EXPECT_EQ(past.Data(false), QByteArray());

    ERFItem orphan(nullptr, u"x"_s, 2017, 200, 5, 0);
    EXPECT_FALSE(orphan.Data(false).has_value());

    ERFItem* kept = erf.item(u"alpha.2da"_s);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->Data(true), QByteArray("2DA V2.0\n"));
    ASSERT_TRUE(QFile::remove(file.path()));
    EXPECT_EQ(kept->Data(false), QByteArray("2DA V2.0\n"));  // held since the keep
    EXPECT_EQ(erf.getResDataForIndex(u"bravo.nss"_s), QByteArray());  // archive gone: empty block
    ASSERT_TRUE(QDir().mkpath(file.path()));
    EXPECT_EQ(erf.getResDataForIndex(u"bravo.nss"_s), QByteArray());  // a folder in its place: the same
    ASSERT_TRUE(QDir().rmdir(file.path()));

    const FolderItem imported = write(u"imp.nss"_s, "12345");
    ERFItem fromFile(&erf, u"imp"_s, 2009, imported);
    EXPECT_EQ(fromFile.OffsetToResource(), -1);
    EXPECT_EQ(fromFile.ResId(), 0);
    EXPECT_EQ(fromFile.DataSize(), 5);
    writeFile(u"imp.nss"_s, "1234567");
    EXPECT_EQ(fromFile.Data(true), QByteArray("1234567"));
    EXPECT_EQ(fromFile.DataSize(), 7);
    writeFile(u"imp.nss"_s, "12");
    EXPECT_EQ(fromFile.Data(false), QByteArray("12"));  // still reads the file
    ASSERT_TRUE(QFile::remove(imported.path()));
    EXPECT_FALSE(fromFile.Data(false).has_value());

    ERFItem held;
    held.Data(QByteArray(10, 'h'));
    EXPECT_EQ(held.DataSize(), 10);
    EXPECT_EQ(held.Data(false), QByteArray(10, 'h'));

    EXPECT_THROW(ERFItem(&erf, u"n"_s, 2009, FolderItem()), NilObjectException);
}

// --- Editing -------------------------------------------------------------------------

TEST_F(ErfTest, ImportTakesNameAndTypeFromTheFile)
{
    ERF erf;
    EXPECT_EQ(erf.Import(write(u"in/Foo.Bar.UTC"_s, "utc")), u"Foo.Bar.utc"_s);
    EXPECT_EQ(erf.getResRefForIndex(0), u"Foo.Bar"_s);
    EXPECT_EQ(erf.getResIDForIndex(0), 0);
    EXPECT_EQ(erf.Import(write(u"in/noext"_s, "x")), QString());
    EXPECT_EQ(erf.Import(write(u"in/odd.zzz"_s, "x")), QString());
    EXPECT_FALSE(erf.importError().isEmpty());
    EXPECT_EQ(erf.Import(folder(u"in/sub.nss"_s)), QString());
    EXPECT_EQ(erf.getTotalRows(), 1);
    // The same key again replaces the entry.
    EXPECT_EQ(erf.Import(write(u"in2/foo.bar.utc"_s, "second")), u"foo.bar.utc"_s);
    EXPECT_EQ(erf.getTotalRows(), 1);
    EXPECT_EQ(erf.getResDataForIndex(u"FOO.BAR.utc"_s), QByteArray("second"));
}

// Names are never cut: two cut names could collide and one resource be lost.
TEST_F(ErfTest, ImportRefusesNamesWiderThanTheVersionAllows)
{
    ERF erf;
    erf.Version(u"V1.0"_s);
    EXPECT_EQ(erf.Import(write(u"sixteen_chars_ok.nss"_s, "x")), u"sixteen_chars_ok.nss"_s);
    EXPECT_EQ(erf.Import(write(u"twenty_characters_xx.nss"_s, "x")), QString());
    EXPECT_EQ(erf.importError(),
              u"The name \"twenty_characters_xx\" is longer than the 16 characters that a V1.0 archive allows."_s);
    erf.Version(u"V1.1"_s);
    EXPECT_EQ(erf.Import(write(u"twenty_characters_xx.nss"_s, "x")), u"twenty_characters_xx.nss"_s);
    EXPECT_TRUE(erf.importError().isEmpty());
}

// A name the code page lacks would be written as "?": two such scripts would
// become one. The import refuses it; the code page's own letters pass.
TEST_F(ErfTest, ImportRefusesNamesOutsideWindows1252)
{
    struct Case {
        QString file;
        QString key;
        QString error;
    };
    const Case cases[] = {
        {u"日本.nss"_s, QString(),
         u"The name \"日本\" holds characters that an archive's Windows-1252 names cannot store."_s},
        {u"中文.nss"_s, QString(),
         u"The name \"中文\" holds characters that an archive's Windows-1252 names cannot store."_s},
        {u"caféΩ.nss"_s, QString(),
         u"The name \"caféΩ\" holds characters that an archive's Windows-1252 names cannot store."_s},
        {u"café.nss"_s, u"café.nss"_s, QString()},
        {u"€uro.nss"_s, u"€uro.nss"_s, QString()},
    };
    ERF erf;
    for (const Case& c : cases) {
        EXPECT_EQ(erf.Import(write(u"in/"_s + c.file, "script " + c.file.toUtf8())), c.key) << c.file.toStdString();
        EXPECT_EQ(erf.importError(), c.error) << c.file.toStdString();
    }
    ASSERT_EQ(erf.getTotalRows(), 2);
    const FolderItem target(root() + u"t.erf"_s);
    ASSERT_TRUE(erf.Write(target));
    const QByteArray bytes = readFile(target.path());
    const qint32 keys = le32At(bytes, 24);
    EXPECT_EQ(bytes.mid(keys, 5), QByteArray("caf\xE9\0", 5));
    EXPECT_EQ(bytes.mid(keys + 40, 5), QByteArray("\x80uro\0", 5));
    ERF back;
    ASSERT_TRUE(back.Read(target));
    EXPECT_EQ(back.getResDataForIndex(u"CAFÉ.nss"_s), QByteArray("script café.nss"));
    EXPECT_EQ(back.getResDataForIndex(u"€uro.nss"_s), QByteArray("script €uro.nss"));
}

// Two entries that a reader would take for one are refused before anything is
// written; so is a name the code page cannot store.
TEST_F(ErfTest, WriteRefusesEntriesStoredAlike)
{
    struct Case {
        const char* name;
        QString resref;  ///< given to the second entry
        QString error;
    };
    const Case cases[] = {
        {"letter case only", u"ONE"_s,
         u"The archive cannot be saved: \"one.nss\" and \"two.nss\" would both be stored as \"ONE.nss\". Nothing "
         "was written."_s},
        {"a NUL at the end", u"one"_s + QChar(0),
         u"The archive cannot be saved: \"one.nss\" and \"two.nss\" would both be stored as \"one.nss\". Nothing "
         "was written."_s},
        {"outside the code page", u"日本"_s,
         u"The archive cannot be saved: the name \"日本\" holds characters that an archive's Windows-1252 names cannot "
         "store. Nothing was written."_s},
    };
    const QString target = writeFile(u"t.erf"_s, "precious");
    for (const Case& c : cases) {
        ERF erf;
        ASSERT_EQ(erf.Import(write(u"in/one.nss"_s, "1")), u"one.nss"_s);
        ASSERT_EQ(erf.Import(write(u"in/two.nss"_s, "2")), u"two.nss"_s);
        erf.item(u"two.nss"_s)->ResRef(c.resref);
        EXPECT_FALSE(erf.Write(FolderItem(target))) << c.name;
        EXPECT_EQ(erf.writeError(), c.error) << c.name;
        EXPECT_EQ(readFile(target), QByteArray("precious")) << c.name;
    }
    // One name with two types is two resources.
    ERF erf;
    ASSERT_FALSE(erf.Import(write(u"in/one.nss"_s, "1")).isEmpty());
    ASSERT_FALSE(erf.Import(write(u"in/one.2da"_s, "2")).isEmpty());
    EXPECT_TRUE(erf.Write(FolderItem(target)));
}

// Types the table lacks show as "???" but stay apart by number, so an archive
// holding two of them under one name keeps both when it is saved.
TEST_F(ErfTest, UnknownTypesOfOneNameStayTwoEntries)
{
    const QList<ErfEntry> entries = {{"dup", 65000, "one"}, {"dup", 65001, "two"}, {"dup", 2017, "three"}};
    ERF erf;
    ASSERT_TRUE(erf.Read(write(u"a.hak"_s, buildErf("HAK", "V1.1", {}, entries))));
    ASSERT_EQ(erf.getTotalRows(), 3);
    for (qint32 i = 0; i < 2; ++i) {
        EXPECT_EQ(erf.getResTypeForIndex(i), u"???"_s);
        EXPECT_EQ(erf.getResFullNameForIndex(i), u"dup.???"_s);
    }
    const FolderItem target(root() + u"b.hak"_s);
    ASSERT_TRUE(erf.Write(target));
    ERF back;
    ASSERT_TRUE(back.Read(target));
    ASSERT_EQ(back.getTotalRows(), 3);
    EXPECT_EQ(back.getResDataForIndex(0), QByteArray("one"));
    EXPECT_EQ(back.getResDataForIndex(1), QByteArray("two"));
    EXPECT_EQ(back.getResDataForIndex(2), QByteArray("three"));
    EXPECT_EQ(back.getResTypeIntegerForIndex(1), 65001 - 65536);
}

TEST_F(ErfTest, ExportWritesOneSafeFileAndNothingWhenItCannot)
{
    const QList<ErfEntry> entries = {{"alpha", 2017, "new bytes"}, {"../up", 2009, "x"}, {"..", 2009, "y"}};
    ERF erf;
    ASSERT_TRUE(erf.Read(write(u"a.erf"_s, buildErf("ERF", "V1.1", {}, entries))));
    const FolderItem out = folder(u"out"_s);
    writeFile(u"out/alpha.2da"_s, "old");
    erf.Export(u"alpha.2da"_s, out);
    EXPECT_EQ(readFile(root() + u"out/alpha.2da"_s), QByteArray("new bytes"));
    erf.Export(1, out);
    erf.Export(2, out);
    EXPECT_EQ(readFile(root() + u"out/.._up.nss"_s), QByteArray("x"));
    EXPECT_EQ(readFile(root() + u"out/...nss"_s), QByteArray("y"));
    EXPECT_FALSE(QFile::exists(root() + u"up.nss"_s));
    erf.Export(u"missing.2da"_s, out);
    erf.Export(u"alpha.2da"_s, FolderItem(root() + u"nowhere"_s));
    EXPECT_FALSE(QFile::exists(root() + u"nowhere"_s));
    EXPECT_EQ(QDir(root() + u"out"_s).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

// A bulk export holds the archive open: it is opened on the first request
// and every entry is read from that one descriptor, so an archive removed
// meanwhile still gives every entry. Once the hold ends, each request opens
// the file again.
TEST_F(ErfTest, HeldReaderOpensTheArchiveOncePerBulkExport)
{
    ERF erf;
    ASSERT_TRUE(erf.Read(write(u"a.erf"_s, buildErf("ERF", "V1.1", {}, kThree))));
    const FolderItem out = folder(u"out"_s);
    {
        const ArchiveNames::HeldReaders open = erf.keepFilesOpen();
        erf.Export(0, out);
        ASSERT_TRUE(QFile::remove(root() + u"a.erf"_s));
        erf.Export(1, out);
        erf.Export(2, out);
    }
    EXPECT_EQ(QDir(root() + u"out"_s).entryList(QDir::Files).size(), 3);
    for (qint32 i = 0; i < 3; ++i)
        EXPECT_EQ(readFile(root() + u"out/"_s + erf.getResFullNameForIndex(i)), kThree[i].data);
    EXPECT_EQ(erf.getResDataForIndex(0).value_or("none"), QByteArray());
}

// An archive that another program rewrote or replaced while it was open:
// the entries' offsets describe the old file, so reading an entry, alone or
// in a bulk export that held the file open before the change, refuses with
// the reason and nothing of the other file is exported under the old names.
TEST_F(ErfTest, EntriesOfAnArchiveChangedOnDiskAreRefused)
{
    const QByteArray original = buildErf("MOD", "V1.1", {}, kThree);
    QList<ErfEntry> more = kThree;
    for (int i = 0; i < 20; ++i)
        more.prepend({QByteArray("other") + QByteArray::number(i), 2017, QByteArray(40, char('a' + i))});
    const QByteArray grown = buildErf("MOD", "V1.1", {}, more);
    QList<ErfEntry> sameSize = kThree;
    sameSize[1].data = "void main() {x"; // as long as "void main() {}"
    const QByteArray twin = buildErf("MOD", "V1.1", {}, sameSize);
    ASSERT_EQ(twin.size(), original.size());
    struct Case {
        const char* name;
        std::function<void(const QString&)> change;
    };
    const Case cases[] = {
        {"rewritten in place with other resources", [&](const QString& path) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite | QIODevice::Truncate));
             ASSERT_EQ(f.write(grown), grown.size());
         }},
        {"replaced by a rename", [&](const QString& path) {
             writeFile(u"replacement"_s, grown);
             ASSERT_EQ(std::rename(QFile::encodeName(root() + u"replacement"_s).constData(),
                                   QFile::encodeName(path).constData()),
                       0);
         }},
        {"rewritten in place to the same size, later", [&](const QString& path) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_EQ(f.write(twin), twin.size());
             ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
         }},
        {"rewritten in place to the same size, its times put back",
         [&](const QString& path) { ASSERT_TRUE(test::rewriteKeepingTimes(path, twin)); }},
    };
    const QString changed = u"the archive changed on disk; reopen it"_s;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(u"own.mod"_s, original);
        const QString outName = u"out%1"_s.arg(++n);
        const FolderItem out = folder(outName);
        ERF erf;
        ASSERT_TRUE(erf.Read(FolderItem(path)));
        EXPECT_FALSE(erf.fileChanged());
        EXPECT_EQ(erf.fileChangedError(), QString());
        {
            const ArchiveNames::HeldReaders open = erf.keepFilesOpen();
            ArchiveNames::ExportNames names;
            EXPECT_EQ(erf.Export(u"alpha.2da"_s, out, names), u"alpha.2da"_s);
            c.change(path);
            EXPECT_EQ(erf.Export(u"bravo.nss"_s, out, names), QString());
            EXPECT_EQ(erf.exportError(), changed);
        }
        EXPECT_TRUE(erf.fileChanged());
        EXPECT_EQ(erf.fileChangedError(), changed);
        erf.Export(u"charlie.utc"_s, out);
        EXPECT_EQ(erf.exportError(), changed);
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList({u"alpha.2da"_s}));
        EXPECT_EQ(readFile(out.path() + u"/alpha.2da"_s), QByteArray("2DA V2.0\n"));
        try {
            (void)erf.getResDataForIndex(u"bravo.nss"_s);
            ADD_FAILURE() << "the entry read another file's bytes";
        } catch (const IOException& e) {
            EXPECT_EQ(e.Message, changed);
        }
        // Taken as the archive's file as it is now, the entries read it again.
        erf.ERFFile(FolderItem(path));
        EXPECT_FALSE(erf.fileChanged());
        EXPECT_TRUE(erf.getResDataForIndex(u"bravo.nss"_s).has_value());
    }
}

// An entry's read looks at the archive before and after, held reader or not:
// 3,000,000 bytes of a 4 MiB entry rewritten during its read (the read hook
// stands for another program writing meanwhile) write nothing and say why.
TEST_F(ErfTest, AnArchiveRewrittenDuringAnEntrysReadIsRefused)
{
    const QByteArray big(4 << 20, 'a');
    const QByteArray original = buildErf("MOD", "V1.0", {}, {{"small", 2017, "small"}, {"big", 2017, big}});
    QByteArray rewritten = original;
    rewritten.replace(original.indexOf(big) + 1000, 3000000, QByteArray(3000000, 'x'));
    const auto unhook = qScopeGuard([] { ArchiveNames::setReadCheckHook({}); });
    int n = 0;
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "single");
        const QString path = writeFile(u"own%1.mod"_s.arg(++n), original);
        const FolderItem out = folder(u"out%1"_s.arg(n));
        ERF erf;
        ASSERT_TRUE(erf.Read(FolderItem(path)));
        std::optional<ArchiveNames::HeldReaders> open;
        if (held)
            open.emplace(erf.keepFilesOpen());
        ArchiveNames::ExportNames names;
        EXPECT_EQ(erf.Export(u"small.2da"_s, out, names), u"small.2da"_s);
        ArchiveNames::setReadCheckHook([&, done = false](const QString& read) mutable {
            if (read == path && !std::exchange(done, true))
                ASSERT_TRUE(test::rewriteKeepingTimes(path, rewritten));
        });
        EXPECT_EQ(erf.Export(u"big.2da"_s, out, names), QString());
        ArchiveNames::setReadCheckHook({});
        EXPECT_EQ(erf.exportError(), u"the archive changed on disk; reopen it"_s);
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList({u"small.2da"_s}));
    }
}

// An archive replaced by a named pipe is refused with a message that names
// it, and its entries' reads never wait in the open.
TEST_F(ErfTest, AnArchiveReplacedByAPipeIsRefusedWithoutWaiting)
{
    const QString path = writeFile(u"own.mod"_s, buildErf("MOD", "V1.1", {}, kThree));
    ERF erf;
    ASSERT_TRUE(erf.Read(FolderItem(path)));
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    const QString refused = u"ERF file "_s + path + u" cannot be opened: it is not a regular file"_s;
    const FolderItem out = folder(u"out"_s);
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "single");
        std::optional<ArchiveNames::HeldReaders> open;
        if (held)
            open.emplace(erf.keepFilesOpen());
        ArchiveNames::ExportNames names;
        EXPECT_EQ(erf.Export(u"alpha.2da"_s, out, names), QString());
        EXPECT_EQ(erf.exportError(), refused);
    }
    EXPECT_TRUE(QDir(out.path()).isEmpty());
    ERF again;
    EXPECT_FALSE(again.Read(FolderItem(path)));
    EXPECT_EQ(again.readError(), refused);
}

// The bulk export (the Export button's: entries named first, then copied in
// the order their bytes lie) and the one-by-one export (a drag's) hold every
// entry to one rule: over the same crafted archives they write the same
// files with the same bytes and refuse the same entries with the same
// reasons. A refused entry takes no name, so the next entry of that name is
// the unnumbered one. A save refuses the damaged entries as well.
TEST_F(ErfTest, BulkAndOneByOneExportsAgreeOnDamagedEntries)
{
    const QList<ErfEntry> entries = {
        {"big", 2017, "size field 2^31"},     // 0
        {"huge", 2009, "size field 2^32-1"},  // 1
        {"past", 2027, "offset past the end"},// 2
        {"a/b", 10, "damaged, named first"},  // 3: size 2^31
        {"a_b", 10, "fine"},                  // 4
        {"dup", 65000, "unknown one"},        // 5
        {"dup", 65001, "unknown two"},        // 6
        {"", 10, "nameless"},                 // 7
        {"", 65002, "nameless unknown"},      // 8
        {"empty", 10, ""},                    // 9
        {"tail", 10, "runs past the end"},    // 10
    };
    QByteArray bytes = buildErf("MOD", "V1.0", {}, entries);
    const qint32 list = le32At(bytes, 28);
    auto setSize = [&](int entry, quint32 size) { putLe32(bytes, list + 8 * entry + 4, qint32(size)); };
    setSize(0, 0x80000000u);
    setSize(1, 0xFFFFFFFFu);
    putLe32(bytes, list + 8 * 2, qint32(bytes.size() + 5));
    setSize(3, 0x80000000u);
    setSize(10, quint32(entries[10].data.size() + 100));
    const FolderItem file = write(u"crafted.mod"_s, bytes);

    ERF erf;
    ASSERT_TRUE(erf.Read(file));
    ASSERT_EQ(erf.getTotalRows(), entries.size());
    QStringList keys;
    for (qint32 i = 0; i < erf.getTotalRows(); ++i)
        keys << erf.getResKeyforIndex(i);

    // One by one, as a drag writes them.
    const FolderItem single = folder(u"single"_s);
    QHash<QString, QString> singleSaid;
    {
        const ArchiveNames::HeldReaders open = erf.keepFilesOpen();
        ArchiveNames::ExportNames names;
        for (const QString& key : std::as_const(keys))
            singleSaid[key] = erf.Export(key, single, names).isEmpty() ? erf.exportError() : u"written"_s;
    }
    // In bulk, as the Export button writes them.
    const FolderItem bulk = folder(u"bulk"_s);
    QHash<QString, QString> bulkSaid;
    {
        const ArchiveNames::HeldReaders open = erf.keepFilesOpen();
        const ArchiveNames::ExportFolder target(bulk.path());
        ArchiveNames::ExportNames names;
        ERF::ExportBatch batch;
        for (const QString& key : std::as_const(keys)) {
            switch (erf.prepareExport(key, target, names, batch)) {
            case ERF::Prepared::Queued:
                break;
            case ERF::Prepared::Written:
                bulkSaid[key] = u"written"_s;
                break;
            case ERF::Prepared::Failed:
                bulkSaid[key] = erf.exportError();
                break;
            }
        }
        ASSERT_TRUE(erf.writeExports(
            batch, target,
            [&](qint32 tag, const QString& error) { bulkSaid[batch.keys.at(tag)] = error.isEmpty() ? u"written"_s : error; },
            [] {}));
    }

    auto shortOf = [](const QString& key, qint64 yielded, qint64 listed) {
        return u"Archive entry \"%1\" yields %2 of its %3 bytes: the archive's file is damaged or gone."_s.arg(key)
            .arg(yielded)
            .arg(listed);
    };
    auto yieldOf = [&](int entry) { return qint64(bytes.size()) - le32At(bytes, list + 8 * entry); };
    const QHash<QString, QString> expected = {
        {u"big.2da"_s, shortOf(u"big.2da"_s, yieldOf(0), 2147483648)},
        {u"huge.nss"_s, shortOf(u"huge.nss"_s, yieldOf(1), 4294967295)},
        {u"past.utc"_s, shortOf(u"past.utc"_s, 0, entries[2].data.size())},
        {u"a/b.txt"_s, shortOf(u"a/b.txt"_s, yieldOf(3), 2147483648)},
        {u"a_b.txt"_s, u"written"_s},
        {u"dup.???65000"_s, u"written"_s},
        {u"dup.???65001"_s, u"written"_s},
        {u".txt"_s, u"written"_s},
        {u".???65002"_s, u"written"_s},
        {u"empty.txt"_s, u"written"_s},
        {u"tail.txt"_s, shortOf(u"tail.txt"_s, entries[10].data.size(), entries[10].data.size() + 100)},
    };
    EXPECT_EQ(singleSaid, expected);
    EXPECT_EQ(bulkSaid, expected);

    const QStringList files = QDir(single.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    EXPECT_EQ(files, QStringList({u".???"_s, u".txt"_s, u"a_b.txt"_s, u"dup-2.???"_s, u"dup.???"_s, u"empty.txt"_s}));
    EXPECT_EQ(QDir(bulk.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), files);
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(readFile(bulk.path() + u'/' + name), readFile(single.path() + u'/' + name));
    }
    EXPECT_EQ(readFile(bulk.path() + u"/a_b.txt"_s), QByteArray("fine"));
    EXPECT_EQ(readFile(bulk.path() + u"/dup-2.???"_s), QByteArray("unknown two"));

    // Saved, an entry of 2^31 bytes or more is refused as well, not stored empty.
    const QString target = writeFile(u"saved.mod"_s, "precious");
    try {
        (void)erf.Write(FolderItem(target));
        ADD_FAILURE() << "a damaged entry was saved";
    } catch (const IOException& e) {
        EXPECT_EQ(e.Message, expected.value(u"big.2da"_s));
    }
    EXPECT_EQ(readFile(target), QByteArray("precious"));
}

TEST_F(ErfTest, RemoveKeyDropsOnlyWhatItNames)
{
    ERF erf;
    ASSERT_TRUE(erf.Read(write(u"a.erf"_s, buildErf("ERF", "V1.1", {}, kThree))));
    erf.RemoveKey(u"missing.2da"_s);
    erf.RemoveKey(-1);
    erf.RemoveKey(3);
    EXPECT_EQ(erf.getTotalRows(), 3);
    erf.RemoveKey(u"BRAVO.nss"_s);
    EXPECT_EQ(erf.getTotalRows(), 2);
    EXPECT_EQ(erf.getResKeyforIndex(1), u"charlie.utc"_s);
    erf.RemoveKey(0);
    EXPECT_EQ(erf.getResKeyforIndex(0), u"charlie.utc"_s);
}

// --- Writing -----------------------------------------------------------------------------

TEST_F(ErfTest, EmptyArchiveIsWrittenAs160Bytes)
{
    ERF erf;
    ASSERT_TRUE(erf.Write(FolderItem(root() + u"empty.erf"_s)));
    const QByteArray bytes = readFile(root() + u"empty.erf"_s);
    ASSERT_EQ(bytes.size(), 160);
    EXPECT_EQ(bytes.left(8), QByteArray("ERF V1.1"));
    EXPECT_EQ(le32At(bytes, 16), 0);
    EXPECT_EQ(le32At(bytes, 20), 160);
    EXPECT_EQ(le32At(bytes, 24), 160);
    EXPECT_EQ(le32At(bytes, 28), 160);
    EXPECT_EQ(le32At(bytes, 32), QDate::currentDate().year() - 1900);
    EXPECT_EQ(le32At(bytes, 36), QDate::currentDate().dayOfYear());
}

TEST_F(ErfTest, TypeWordFollowsTheTargetsExtension)
{
    const std::pair<const char*, const char*> cases[] = {
        {"x.pwc", "ERF "}, {"x.nwm", "NWM "}, {"x.MOD", "MOD "}, {"x.hak", "HAK "},
        {"x.sav", "SAV "}, {"x.erf", "ERF "}, {"noext", "ERF "}};
    for (const auto& [name, word] : cases) {
        ERF erf;
        const FolderItem target(root() + QString::fromLatin1(name));
        ASSERT_TRUE(erf.Write(target)) << name;
        EXPECT_EQ(readFile(target.path()).left(4), QByteArray(word)) << name;
    }
    EXPECT_FALSE(ERF().Write(FolderItem()));
    EXPECT_FALSE(ERF().Write(folder(u"dir.erf"_s)));
}

// The header declares the strings it holds, so a reader finds them again.
TEST_F(ErfTest, WrittenHeaderDeclaresTheLocalizedStrings)
{
    ERF erf;
    ASSERT_TRUE(erf.Read(write(u"a.mod"_s, buildErf("MOD", "V1.1", {{0, "\nEnglish\n"}, {2, "\nDeutsch\n"}}, kThree))));
    erf.myLocalizedStrings->insert(5, QString());  // an empty text is not written
    const FolderItem target(root() + u"b.mod"_s);
    ASSERT_TRUE(erf.Write(target));
    const QByteArray bytes = readFile(target.path());
    EXPECT_EQ(le32At(bytes, 8), 2);
    EXPECT_EQ(le32At(bytes, 12), 2 * 8 + 9 + 9);
    EXPECT_EQ(le32At(bytes, 20), 160);
    EXPECT_EQ(bytes.mid(160, 17), QByteArray("\0\0\0\0\x09\0\0\0\nEnglish\n", 17));
    ERF back;
    ASSERT_TRUE(back.Read(target));
    const QMap<qint32, QString> expected = {{0, u"English"_s}, {2, u"Deutsch"_s}};
    EXPECT_EQ(*back.myLocalizedStrings, expected);
    EXPECT_EQ(back.getTotalRows(), 3);
}

TEST_F(ErfTest, WrittenRecordsUsePositionsAsIdsAndKeepTheOrder)
{
    QList<ErfEntry> entries = {{"zulu", 2017, "z", 77}, {"alpha", 2017, "a", 5}, {"mike", 2009, "m", 0}};
    ERF erf;
    ASSERT_TRUE(erf.Read(write(u"a.erf"_s, buildErf("ERF", "V1.0", {}, entries))));
    const FolderItem target(root() + u"b.erf"_s);
    ASSERT_TRUE(erf.Write(target));
    const QByteArray bytes = readFile(target.path());
    EXPECT_EQ(bytes.mid(4, 4), QByteArray("V1.0"));
    const qint32 keys = le32At(bytes, 24);
    for (qint32 i = 0; i < 3; ++i) {
        EXPECT_EQ(bytes.mid(keys + i * 24, 16), entries.at(i).resref.leftJustified(16, '\0'));
        EXPECT_EQ(le32At(bytes, keys + i * 24 + 16), i);
    }
    ERF back;
    ASSERT_TRUE(back.Read(target));
    EXPECT_EQ(back.getResKeyforIndex(0), u"zulu.2da"_s);
    EXPECT_EQ(back.getResKeyforIndex(2), u"mike.nss"_s);
}

TEST_F(ErfTest, WriteToAVersionTooNarrowFailsAndLeavesTheTarget)
{
    ERF erf;
    ASSERT_FALSE(erf.Import(write(u"in/a_name_of_twenty_ch.nss"_s, "x")).isEmpty());
    erf.Version(u"V1.0"_s);
    const QString target = writeFile(u"t.erf"_s, "precious");
    EXPECT_FALSE(erf.Write(FolderItem(target)));
    EXPECT_EQ(erf.writeError(),
              u"The name \"a_name_of_twenty_ch\" is longer than the 16 characters that a V1.0 archive allows."_s);
    EXPECT_EQ(readFile(target), QByteArray("precious"));
}

TEST_F(ErfTest, SavingOverItsOwnFileKeepsEveryResourceAndRepointsEntries)
{
    const FolderItem file = write(u"own.mod"_s, buildErf("MOD", "V1.1", {{0, "\nDesc\n"}}, kThree));
    ERF erf;
    ASSERT_TRUE(erf.Read(file));
    erf.RemoveKey(u"alpha.2da"_s);  // moves every later resource in the new layout
    ASSERT_FALSE(erf.Import(write(u"in/new.nss"_s, "imported")).isEmpty());
    ASSERT_TRUE(erf.Write(file));
    writeFile(u"in/new.nss"_s, "changed after the save");  // the archive holds the saved bytes
    EXPECT_EQ(erf.getResDataForIndex(u"bravo.nss"_s), QByteArray("void main() {}"));
    EXPECT_EQ(erf.getResDataForIndex(u"charlie.utc"_s), QByteArray(300, 'c'));
    EXPECT_EQ(erf.getResDataForIndex(u"new.nss"_s), QByteArray("imported"));
    // And a second save over the new layout still holds them all.
    ASSERT_TRUE(erf.Write(file));
    ERF back;
    ASSERT_TRUE(back.Read(file));
    ASSERT_EQ(back.getTotalRows(), 3);
    EXPECT_EQ(back.getResDataForIndex(u"bravo.nss"_s), QByteArray("void main() {}"));
    EXPECT_EQ(back.getResDataForIndex(u"charlie.utc"_s), QByteArray(300, 'c'));
    EXPECT_EQ(back.getResDataForIndex(u"new.nss"_s), QByteArray("imported"));
    EXPECT_EQ(back.myLocalizedStrings->value(0), u"Desc"_s);
}

// The entries copy their bytes from the archive's file at the offsets read:
// a file that another program rewrote or replaced since then would hand out
// the wrong bytes. The write is refused and nothing is touched.
TEST_F(ErfTest, WriteRefusesAnArchiveFileThatChangedOnDisk)
{
    const QByteArray original = buildErf("MOD", "V1.1", {}, kThree);
    QList<ErfEntry> more = kThree;
    more.append({"delta", 2009, "added elsewhere"});
    const QByteArray grown = buildErf("MOD", "V1.1", {}, more);
    QList<ErfEntry> sameSize = kThree;
    sameSize[0].data = "2DA V9.9\n";
    const QByteArray twin = buildErf("MOD", "V1.1", {}, sameSize);
    ASSERT_EQ(twin.size(), original.size());
    struct Case {
        const char* name;
        std::function<void(const QString&)> change;
        bool exists;
    };
    const Case cases[] = {
        {"rewritten in place with one more resource", [&](const QString& path) { writeFile(u"own.mod"_s, grown); (void)path; },
         true},
        {"replaced by a file of the same bytes",
         [&](const QString& path) {
             writeFile(u"replacement"_s, original);
             ASSERT_EQ(std::rename(QFile::encodeName(root() + u"replacement"_s).constData(),
                                   QFile::encodeName(path).constData()),
                       0);
         },
         true},
        {"rewritten in place to the same size, later",
         [&](const QString& path) {
             writeFile(u"own.mod"_s, twin);
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
         },
         true},
        // As "cp -p" or "touch -r" leave it: only the change time tells.
        {"rewritten in place to the same size, its times put back",
         [&](const QString& path) { ASSERT_TRUE(test::rewriteKeepingTimes(path, twin)); }, true},
        {"deleted", [&](const QString& path) { ASSERT_TRUE(QFile::remove(path)); }, false},
    };
    for (const Case& c : cases) {
        const QString path = writeFile(u"own.mod"_s, original);
        ERF erf;
        ASSERT_TRUE(erf.Read(FolderItem(path)));
        ASSERT_FALSE(erf.Import(write(u"in/new.nss"_s, "imported")).isEmpty());
        c.change(path);
        const QByteArray before = c.exists ? readFile(path) : QByteArray();
        for (const QString& target : {path, root() + u"elsewhere.mod"_s}) {
            EXPECT_FALSE(erf.Write(FolderItem(target))) << c.name;
            EXPECT_EQ(erf.writeError(), u"the archive changed on disk; reopen it"_s) << c.name;
        }
        EXPECT_EQ(QFileInfo::exists(path), c.exists) << c.name;
        EXPECT_EQ(c.exists ? readFile(path) : QByteArray(), before) << c.name;
        EXPECT_FALSE(QFileInfo::exists(root() + u"elsewhere.mod"_s)) << c.name;
    }
    // Untouched, the same archive saves.
    const QString path = writeFile(u"own.mod"_s, original);
    ERF erf;
    ASSERT_TRUE(erf.Read(FolderItem(path)));
    EXPECT_TRUE(erf.Write(FolderItem(path)));
}

// After a Save As the entries read the new file: the old one may be rewritten
// by anyone, and the next save still holds every resource.
TEST_F(ErfTest, AfterSavingElsewhereTheEntriesReadTheNewFile)
{
    const QString first = writeFile(u"first.mod"_s, buildErf("MOD", "V1.1", {}, kThree));
    ERF erf;
    ASSERT_TRUE(erf.Read(FolderItem(first)));
    ASSERT_FALSE(erf.Import(write(u"in/new.nss"_s, "imported")).isEmpty());
    const FolderItem second(root() + u"second.mod"_s);
    ASSERT_TRUE(erf.Write(second));
    EXPECT_EQ(erf.ERFFile().path(), second.path());
    writeFile(u"first.mod"_s, buildErf("MOD", "V1.1", {}, {{"other", 2017, QByteArray(500, 'o')}}));
    ASSERT_TRUE(QFile::remove(root() + u"in/new.nss"_s));
    EXPECT_EQ(erf.getResDataForIndex(u"bravo.nss"_s), QByteArray("void main() {}"));
    ASSERT_FALSE(erf.Import(write(u"in/more.nss"_s, "more")).isEmpty());
    ASSERT_TRUE(erf.Write(second));
    ERF back;
    ASSERT_TRUE(back.Read(second));
    ASSERT_EQ(back.getTotalRows(), 5);
    EXPECT_EQ(back.getResDataForIndex(u"alpha.2da"_s), QByteArray("2DA V2.0\n"));
    EXPECT_EQ(back.getResDataForIndex(u"charlie.utc"_s), QByteArray(300, 'c'));
    EXPECT_EQ(back.getResDataForIndex(u"new.nss"_s), QByteArray("imported"));
    EXPECT_EQ(back.getResDataForIndex(u"more.nss"_s), QByteArray("more"));
}

// An imported file that changed after the import is written as it is now,
// with the size actually written, so the archive stays consistent.
TEST_F(ErfTest, ImportedFileIsWrittenAsItIsNow)
{
    ERF erf;
    const FolderItem in = write(u"in/grow.nss"_s, "short");
    ASSERT_FALSE(erf.Import(in).isEmpty());
    writeFile(u"in/grow.nss"_s, "a good deal longer now");
    const FolderItem target(root() + u"t.erf"_s);
    ASSERT_TRUE(erf.Write(target));
    ERF back;
    ASSERT_TRUE(back.Read(target));
    EXPECT_EQ(back.getResDataSizeForIndex(0), 22);
    EXPECT_EQ(back.getResDataForIndex(0), QByteArray("a good deal longer now"));
}

TEST_F(ErfTest, EntriesThatNoLongerYieldTheirBytesFailTheWriteAndLeaveTheTarget)
{
    const QString target = writeFile(u"t.erf"_s, "precious");
    {
        // The archive was cut after it was read: its last entry is short.
        QByteArray bytes = buildErf("ERF", "V1.1", {}, kThree);
        const FolderItem file = write(u"cut.erf"_s, bytes);
        ERF erf;
        ASSERT_TRUE(erf.Read(file));
        writeFile(u"cut.erf"_s, bytes.left(bytes.size() - 10));
        EXPECT_FALSE(erf.Write(FolderItem(target)));
        EXPECT_EQ(erf.writeError(), u"the archive changed on disk; reopen it"_s);
        EXPECT_EQ(readFile(target), QByteArray("precious"));
        // Taken as the archive's file as it is now, the short entry fails the write.
        erf.ERFFile(file);
        EXPECT_THROW((void)erf.Write(FolderItem(target)), IOException);
        EXPECT_EQ(readFile(target), QByteArray("precious"));
    }
    {
        ERF erf;
        const FolderItem in = write(u"in/gone.nss"_s, "bytes");
        ASSERT_FALSE(erf.Import(in).isEmpty());
        ASSERT_TRUE(QFile::remove(in.path()));
        EXPECT_THROW((void)erf.Write(FolderItem(target)), NilObjectException);
        EXPECT_EQ(readFile(target), QByteArray("precious"));
    }
    EXPECT_EQ(QDir(root()).entryList(QDir::Files | QDir::Hidden).size(), 2);  // no leftovers
}

// An entry of no bytes is an empty resource wherever its offset points, and
// the archive holding it saves.
TEST_F(ErfTest, EmptyEntriesAtAnyOffsetAreEmptyResources)
{
    const QByteArray good = buildErf("ERF", "V1.1", {}, kThree);
    const qint32 resourceOffset = le32At(good, 28);
    for (const qint32 offset : {0, -7, 0x7FFFFFF0}) {
        SCOPED_TRACE(offset);
        QByteArray bytes = good;
        putLe32(bytes, resourceOffset + 8, offset);  // bravo
        putLe32(bytes, resourceOffset + 8 + 4, 0);
        ERF erf;
        ASSERT_TRUE(erf.Read(write(u"empty.erf"_s, bytes)));
        EXPECT_EQ(erf.getResDataForIndex(u"bravo.nss"_s), std::optional<QByteArray>(QByteArray()));
        ASSERT_TRUE(erf.Write(FolderItem(root() + u"saved.erf"_s))) << erf.writeError().toStdString();
        ERF again;
        ASSERT_TRUE(again.Read(FolderItem(root() + u"saved.erf"_s)));
        ASSERT_EQ(again.getTotalRows(), 3);
        EXPECT_EQ(again.getResDataSizeForIndex(u"bravo.nss"_s), 0);
        EXPECT_EQ(again.getResDataForIndex(u"charlie.utc"_s), QByteArray(300, 'c'));
    }
}

TEST_F(ErfTest, WriterMovesTheProgressBar)
{
    QList<ErfEntry> entries;
    for (int i = 0; i < 250; ++i)
        entries.append({"r" + QByteArray::number(i), 2017, QByteArray::number(i)});
    ERF erf;
    ASSERT_TRUE(erf.Read(write(u"a.erf"_s, buildErf("ERF", "V1.1", {}, entries))));
    RecordingProgressBar bar;
    erf.setProgessBar(&bar);
    ASSERT_TRUE(erf.Write(FolderItem(root() + u"b.erf"_s)));
    EXPECT_TRUE(bar.visible);
    EXPECT_EQ(bar.maximum(), 250);
    EXPECT_EQ(bar.values.first(), 0);
    EXPECT_EQ(bar.values.at(1), 2);  // every 250 / 100 entries
    EXPECT_EQ(bar.values.last(), 250);
}

// A member of a shared group saves an archive another member made in the
// group's set-group folder: a new file could not keep its owner, so the file
// is written in place, and the entries it keeps are copied out of that very
// file. Large archives pass the save's 1 MiB buffer many times over; every
// entry must still read back right, the owner, group and mode stay, and the
// same archives saved by the rename route (the user's own folder) are the
// control. Root only: the save runs as the user 4000 of group 4100.
TEST_F(ErfTest, LargeArchivesSaveInPlaceAsAGroupMemberWithEveryEntryRight)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    constexpr uid_t kUser = 4000;
    constexpr uid_t kOther = 4001;
    constexpr gid_t kShared = 4100;
    ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
    const QString special = root() + u"user"_s;
    ASSERT_TRUE(QDir().mkpath(special));
    ASSERT_EQ(::chown(QFile::encodeName(special).constData(), kUser, kUser), 0);
    const QString shared = root() + u"shared"_s;
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), 0, kShared), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 02775), 0);
    const QString own = root() + u"own"_s;
    ASSERT_TRUE(QDir().mkpath(own));
    ASSERT_EQ(::chown(QFile::encodeName(own).constData(), kUser, kUser), 0);

    struct Owner {
        uid_t uid;
        gid_t gid;
        mode_t mode;
        ino_t inode;
    };
    const auto ownerOf = [](const QString& path) {
        struct stat info {};
        (void)::stat(QFile::encodeName(path).constData(), &info);
        return Owner{info.st_uid, info.st_gid, info.st_mode & 07777, info.st_ino};
    };
    struct Case {
        const char* name;
        qsizetype entrySize;
        int entries;
        bool addOne;
        bool inPlace;  ///< another member's file in the shared folder; else the user's own
    };
    const Case cases[] = {
        {"1.4 MB, unchanged, in place", 100000, 14, false, true},
        {"1.4 MB, one entry added, in place", 100000, 14, true, true},
        {"20 MB, unchanged, in place", 1000000, 20, false, true},
        {"20 MB, one entry added, in place", 1000000, 20, true, true},
        {"1.4 MB, unchanged, by a rename", 100000, 14, false, false},
        {"1.4 MB, one entry added, by a rename", 100000, 14, true, false},
        {"20 MB, unchanged, by a rename", 1000000, 20, false, false},
        {"20 MB, one entry added, by a rename", 1000000, 20, true, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every entry other bytes: one pattern, read from another start.
        QByteArray pattern(c.entrySize + c.entries * 31, Qt::Uninitialized);
        char* p = pattern.data();
        for (qsizetype at = 0; at < pattern.size(); ++at)
            p[at] = char((at * 7 + at / 251) & 0xFF);
        QList<ErfEntry> entries;
        for (int i = 0; i < c.entries; ++i)
            entries.append({"e" + QByteArray::number(i), 2009, pattern.mid(i * 31, c.entrySize)});
        const QString path = (c.inPlace ? shared : own) + u"/big%1.hak"_s.arg(++index);
        writeFile(path.mid(root().size()), buildErf("HAK", "V1.0", {}, entries));
        const Owner made = c.inPlace ? Owner{kOther, kShared, 0664, 0} : Owner{kUser, kUser, 0644, 0};
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), made.uid, made.gid), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), made.mode), 0);
        const ino_t before = ownerOf(path).inode;
        const QString added = writeFile(u"in/added%1.nss"_s.arg(index), "void main() { added(); }");

        bool saved = false;
        QString error;
        {
            SpecialFolders::setRoot(special);
            const ActingUser user(kUser, kUser, {kShared});
            ASSERT_TRUE(user.ok());
            ERF erf;
            if (erf.Read(FolderItem(path)) && (!c.addOne || !erf.Import(FolderItem(added)).isEmpty())) {
                saved = erf.Write(FolderItem(path));
                error = erf.writeError();
                // The document's own entries now read the file as saved.
                for (int i = 0; saved && i < c.entries; ++i)
                    EXPECT_EQ(erf.getResDataForIndex(u"e%1.nss"_s.arg(i)), entries.at(i).data) << i;
            }
        }
        SpecialFolders::setRoot(root());
        ASSERT_TRUE(saved) << error.toStdString();

        ERF back;
        ASSERT_TRUE(back.Read(FolderItem(path)));
        ASSERT_EQ(back.getTotalRows(), c.entries + (c.addOne ? 1 : 0));
        for (int i = 0; i < c.entries; ++i)
            EXPECT_EQ(back.getResDataForIndex(u"e%1.nss"_s.arg(i)), entries.at(i).data) << i;
        if (c.addOne) {
            EXPECT_EQ(back.getResDataForIndex(u"added%1.nss"_s.arg(index)), QByteArray("void main() { added(); }"));
        }
        const Owner after = ownerOf(path);
        EXPECT_EQ(after.uid, made.uid);
        EXPECT_EQ(after.gid, made.gid);
        EXPECT_EQ(after.mode, made.mode);
        EXPECT_EQ(after.inode == before, c.inPlace) << "written in place only where a rename cannot keep the owner";
        EXPECT_EQ(QDir(special + u"/UserData/Save backups"_s).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
}

// A group member's save of a 20 MB archive with an entry added, on a disk
// with too little room left: in place (another member's file in the group's
// folder) the copy into the file fails and the old content is put back; by a
// rename (the user's own file) the temporary file fails and the archive is
// not touched. Either way the file then holds what the document read, so
// once the user has made room (and a tagger set an attribute on the file) the
// same document saves, and every entry reads back. Root only: a small memory disk, and the save as the user 4000.
TEST_F(ErfTest, AnArchiveSavesOnceRoomIsMadeAfterASaveFailedOnAFullDisk)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a disk and acting as another user need root";
    constexpr uid_t kUser = GroupDisk::kMember;
    constexpr qsizetype kEntrySize = 1000000;
    constexpr int kEntries = 20;
    ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
    const QString special = root() + u"user"_s;
    ASSERT_TRUE(QDir().mkpath(special));
    ASSERT_EQ(::chown(QFile::encodeName(special).constData(), kUser, kUser), 0);
    QByteArray pattern(kEntrySize + kEntries * 31, Qt::Uninitialized);
    for (qsizetype at = 0; at < pattern.size(); ++at)
        pattern[at] = char((at * 7 + at / 251) & 0xFF);
    QList<ErfEntry> entries;
    for (int i = 0; i < kEntries; ++i)
        entries.append({"e" + QByteArray::number(i), 2009, pattern.mid(i * 31, kEntrySize)});
    const QByteArray archive = buildErf("HAK", "V1.0", {}, entries);
    const QByteArray addedBytes(kEntrySize, 'a');
    const QString added = writeFile(u"in/added.nss"_s, addedBytes);

    struct Case {
        const char* name;
        bool inPlace;
        QString firstFailure;  ///< what the first save's message says
    };
    const Case cases[] = {
        {"in place", true, u"Its old content was put back."_s},
        {"by a rename", false, u"No space left on device"_s},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Room for the old archive and the new one beside it, once the filler is gone.
        const GroupDisk disk(root() + u"disk%1"_s.arg(++index), 48 << 20);
        if (!disk.problem().isEmpty())
            GTEST_SKIP() << disk.problem().toStdString();
        const QString path = disk.place(u"big.hak"_s, archive, c.inPlace);
        const QString filler = disk.fillLeaving(256 << 10);
        ASSERT_FALSE(path.isEmpty() || filler.isEmpty());

        ERF erf;
        // A failed write of the archive's own lists throws, as the window meets it.
        const auto save = [&](QString& error) {
            try {
                const bool written = erf.Write(FolderItem(path));
                error = erf.writeError();
                return written;
            } catch (RuntimeException& e) {
                error = e.Message;
                return false;
            }
        };
        bool firstSaved = true;
        QString firstError;
        bool saved = false;
        QString error;
        {
            SpecialFolders::setRoot(special);
            const ActingUser user(kUser, kUser, {GroupDisk::kGroup});
            ASSERT_TRUE(user.ok());
            ASSERT_TRUE(erf.Read(FolderItem(path)));
            ASSERT_FALSE(erf.Import(FolderItem(added)).isEmpty());
            firstSaved = save(firstError);
            if (QFile::remove(filler)) {
                // The bytes known again after the failure (as read, their digest
                // taken on the worker for so large an archive; or as put back):
                // a change of metadata alone is none.
                EXPECT_TRUE(erf.fileContent().isSettled());
                EXPECT_TRUE(test::changeMetadataOnly(path, test::MetadataChange::Attribute));
                saved = save(error);
            }
        }
        SpecialFolders::setRoot(root());
        EXPECT_FALSE(firstSaved);
        EXPECT_TRUE(firstError.contains(c.firstFailure)) << firstError.toStdString();
        ASSERT_TRUE(saved) << error.toStdString();
        for (int i = 0; i < kEntries; ++i)
            EXPECT_EQ(erf.getResDataForIndex(u"e%1.nss"_s.arg(i)), entries.at(i).data) << i;

        ERF back;
        ASSERT_TRUE(back.Read(FolderItem(path)));
        ASSERT_EQ(back.getTotalRows(), kEntries + 1);
        for (int i = 0; i < kEntries; ++i)
            EXPECT_EQ(back.getResDataForIndex(u"e%1.nss"_s.arg(i)), entries.at(i).data) << i;
        EXPECT_EQ(back.getResDataForIndex(u"added.nss"_s), addedBytes);
        EXPECT_EQ(QDir(special + u"/UserData/Save backups"_s).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
}

} // namespace
