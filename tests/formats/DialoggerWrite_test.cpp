// Writing the table model as a TLK V3.0 file.
#include "formats/Dialogger.h"

#include "DialoggerTlkBytes.h"
#include "foundation/BugReporterModule.h"
#include "platform/RuntimeException.h"
#include "platform/SpecialFolders.h"
#include "support/ActingUser.h"
#include "support/FileRewrite.h"
#include "support/ScratchDisk.h"
#include "support/TempRoot.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace wg {
namespace {

using tlktest::get32;
using tlktest::getFloat;
using tlktest::RawEntry;
using namespace Qt::StringLiterals;
using tlktest::RawTable;
using tlktest::textEntry;
using tlktest::tlkBytes;

// The tests fill a Dialogger, either from bytes laid out with RawTable or from initTLKFile and the
// setters, save it, and check the raw bytes or what a second Dialogger reads back. The byte checks
// rest on one layout: language at 8, count at 12 and start of the string data at 16, then record i
// at 20 + 40 * i. Within a record the flags are at 0, the resref at 4, the text's offset at 28,
// its size at 32 and the sound length at 36.
class DialoggerWrite : public TempRootTest {
protected:
    // With the default name, a second call in the same test replaces the first file.
    FolderItem tlkFile(const RawTable& table, const QString& name = QStringLiteral("in.tlk"))
    {
        return FolderItem(writeFile(name, tlkBytes(table)));
    }
    // Returns the bytes of the saved file. A failed save is reported by EXPECT and the test goes
    // on, so the byte checks that follow may then fail as well.
    QByteArray written(Dialogger& d, const QString& name = QStringLiteral("out.tlk"))
    {
        const FolderItem out(root() + name);
        EXPECT_TRUE(d.WriteTLKFile(out));
        return readFile(out.path());
    }
};

// 20 bytes of header, 40 for entry 0, 40 for a blank record the writer puts after the last entry,
// and 10 for "Bad Strref" make 110. The count in the header stays 1, since the blank record is not
// counted, but the string data starts after it, at 100.
TEST_F(DialoggerWrite, NewTableIsExactly110Bytes)
{
    Dialogger d;
    d.initTLKFile();
    QByteArray expected("TLK V3.0", 8);
    expected += QByteArray::fromHex("00000000" "01000000" "64000000");  // language 0, count 1, data at 100
    expected += QByteArray::fromHex("01000000") + QByteArray(16, '\0') + QByteArray(8, '\0');
    expected += QByteArray::fromHex("00000000" "0a000000" "00000000");  // offset 0, size 10, length 0
    expected += QByteArray(40, '\0');
    expected += "Bad Strref";
    EXPECT_EQ(written(d), expected);
}

TEST_F(DialoggerWrite, OpenedTableKeepsItsCountAndLanguage)
{
    RawTable t;
    t.languageId = 2;
    // The "x" of entry 0 does not survive: the writer puts "Bad Strref" there whatever the file
    // held. Entry 2 has no flags and lies between entries with text, so it keeps its place.
    t.entries = {textEntry("x"), textEntry("One"), RawEntry{0, {}, {}, 0, {}, {}}, textEntry("Three")};
    Dialogger d;
    ASSERT_TRUE(d.openTLKFile(tlkFile(t)));
    const QByteArray out = written(d);
    EXPECT_EQ(out.left(8), "TLK V3.0");
    EXPECT_EQ(get32(out, 8), 2u);
    EXPECT_EQ(get32(out, 12), 4u);
    // Four entries and the blank record after them, so the string data starts at 220.
    EXPECT_EQ(get32(out, 16), 20u + 40u * 5u);
    EXPECT_EQ(out.size(), 20 + 40 * 5 + qsizetype(strlen("Bad StrrefOneThree")));
    EXPECT_EQ(out.mid(220), "Bad StrrefOneThree");
    EXPECT_EQ(get32(out, 20 + 40 * 2), 0u);  // the entry without content
    EXPECT_EQ(out.mid(20 + 40 * 4, 40), QByteArray(40, '\0'));
}

// Entry 1 is the last with content. An empty text, a record without flags and "bad STRREF",
// matched without regard to case, all count as empty. That leaves a count of 2, and with the blank
// record the string data starts at 140.
TEST_F(DialoggerWrite, TrailingEmptyEntriesAreNotWritten)
{
    RawTable t;
    t.entries = {textEntry(""), textEntry("One"), textEntry(""), RawEntry{0, {}, {}, 0, {}, {}},
                 textEntry("bad STRREF")};
    Dialogger d;
    ASSERT_TRUE(d.openTLKFile(tlkFile(t)));
    const QByteArray out = written(d);
    EXPECT_EQ(get32(out, 12), 2u);
    EXPECT_EQ(get32(out, 16), 20u + 40u * 3u);
}

// The flags follow from which fields are set: 1 for text, 2 for a resref, 4 for a sound length.
// Entry 2 has a resref and a length, so it gets 2 + 4 = 6.
TEST_F(DialoggerWrite, RecordFieldsTable)
{
    Dialogger d;
    d.initTLKFile();
    d.saveStringValueToDictionary(1, QStringLiteral("Line one\rLine two"), false);
    d.saveSoundRefToDictionary(2, QStringLiteral("vo_two"), false);
    d.saveSoundLengthToDictionary(2, 1.5, false);
    // A length of zero that was set explicitly still sets flag 4, unlike a length that was not set
    // at all.
    d.saveSoundLengthToDictionary(3, 0.0, false);
    d.saveStringValueToDictionary(4, QStringLiteral("Cleared"), false);
    // Clearing a text takes its flag away again. Entry 4 is written as a blank record because
    // later entries need it to keep their index.
    d.saveStringValueToDictionary(4, QString(), false);
    d.saveStringValueToDictionary(5, QStringLiteral("a\nb\r\nc"), false);
    d.saveSoundRefToDictionary(6, QStringLiteral("resref_longer_than_16"), false);
    const QByteArray out = written(d);
    // Stops the test on a wrong count, since the loop reads records at fixed positions and would
    // otherwise look into the string data.
    ASSERT_EQ(get32(out, 12), 7u);
    const qsizetype data = get32(out, 16);
    struct Case {
        int index;
        quint32 flags;
        QByteArray resref;
        QByteArray text;
        float length;
    };
    // Lone CR, lone LF and CR LF all leave as CR LF. The last resref is cut after 16 bytes, which
    // is the whole field, so no zero byte follows it.
    const Case cases[] = {
        {0, 1, {}, "Bad Strref", 0},
        {1, 1, {}, "Line one\r\nLine two", 0},
        {2, 6, "vo_two", {}, 1.5f},
        {3, 4, {}, {}, 0},
        {4, 0, {}, {}, 0},
        {5, 1, {}, "a\r\nb\r\nc", 0},
        {6, 2, "resref_longer_th", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const qsizetype r = 20 + 40 * c.index;
        EXPECT_EQ(get32(out, r), c.flags);
        QByteArray resref = c.resref;
        resref.resize(16, '\0');
        EXPECT_EQ(out.mid(r + 4, 16), resref);
        EXPECT_EQ(out.mid(r + 20, 8), QByteArray(8, '\0'));
        const qsizetype size = get32(out, r + 32);
        EXPECT_EQ(size, c.text.size());
        // An entry without text has offset 0, not the position the string data had reached.
        if (c.text.isEmpty()) {
            EXPECT_EQ(get32(out, r + 28), 0u);
        }
        EXPECT_EQ(out.mid(data + get32(out, r + 28), size), c.text);
        EXPECT_EQ(getFloat(out, r + 36), c.length);
    }
}

// The highest index decides the count: setting entry 5 in a new table gives 6, with blank records
// for 1 to 4. They add nothing to the string data, so the texts of entries 0 and 5 lie side by
// side. A negative index is left out without failing the save.
TEST_F(DialoggerWrite, IndexesOutsideTheTableTable)
{
    Dialogger d;
    d.initTLKFile();
    d.saveStringValueToDictionary(-3, QStringLiteral("never written"), false);
    d.saveStringValueToDictionary(5, QStringLiteral("far"), false);
    const QByteArray out = written(d);
    EXPECT_EQ(get32(out, 12), 6u);
    for (int i = 1; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out.mid(20 + 40 * i, 40), QByteArray(40, '\0'));
    }
    EXPECT_FALSE(out.contains("never written"));
    EXPECT_TRUE(out.endsWith("Bad Strreffar"));
}

TEST_F(DialoggerWrite, TableTooLargeForTheFormatIsRefused)
{
    Dialogger d;
    d.initTLKFile();
    // Index 60,000,000 needs 60,000,002 records with the blank one, so the string data would start
    // at byte 2,400,000,100, beyond the 2,147,483,647 a signed 32-bit offset can hold. The save
    // has to refuse before it creates the file.
    d.saveStringValueToDictionary(60000000, QStringLiteral("far beyond"), false);
    EXPECT_FALSE(d.WriteTLKFile(FolderItem(root() + QStringLiteral("out.tlk"))));
    EXPECT_FALSE(QFile::exists(root() + QStringLiteral("out.tlk")));
}

TEST_F(DialoggerWrite, RoundTripKeepsEveryEntry)
{
    RawTable t;
    t.languageId = 1;
    // Covers an entry with all three fields, one with only a resref and one with only a length.
    // The last text, with its accented letter and dash, is what lets the copy be recognised as
    // UTF-8.
    t.entries = {textEntry(""), RawEntry{7, "vo_a", "First\r\nline", 2.25f, {}, {}}, RawEntry{2, "vo_only", {}, 0, {}, {}},
                 RawEntry{4, {}, {}, 0.5f, {}, {}}, textEntry("caf\xC3\xA9 \xE2\x80\x94 ok")};
    Dialogger first;
    ASSERT_TRUE(first.openTLKFile(tlkFile(t)));
    ASSERT_TRUE(first.WriteTLKFile(FolderItem(root() + QStringLiteral("copy.tlk"))));
    Dialogger second;
    ASSERT_TRUE(second.openTLKFile(FolderItem(root() + QStringLiteral("copy.tlk"))));
    EXPECT_TRUE(second.textIsUtf8());
    EXPECT_EQ(second.Count(), first.Count());
    // Entry 0 is compared too: it is empty in the first file and "Bad Strref" in the copy, and a
    // lookup must give the same for both.
    for (qint32 i = 0; i < first.Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(second.GetStringForIndex(i), first.GetStringForIndex(i));
        EXPECT_EQ(second.GetResRefForIndex(i), first.GetResRefForIndex(i));
        EXPECT_EQ(second.GetSoundLengthForIndex(i), first.GetSoundLengthForIndex(i));
    }
    EXPECT_EQ(second.GetStringForIndex(4), u"caf\u00E9 \u2014 ok");
}

// Large tables are read and written in pieces: texts in entry order past
// the reading windows and the writer's pieces, texts far out of entry order,
// and a text larger than a window all come back whole, with their sound fields.
TEST_F(DialoggerWrite, RoundTripOfLargeLayouts)
{
    struct Case {
        const char* name;
        qint32 entries;
        bool reversed;          // string data laid out last entry first
        qsizetype longText;     // size of entry 1's text, 0 for the usual ones
    };
    const Case cases[] = {
        {"InOrderPastThePieces", 30000, false, 0},
        {"FarOutOfOrder", 2000, true, 0},
        {"TextLargerThanAWindow", 50, false, 1536 * 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<QByteArray> texts(c.entries);
        // Every seventh text has a two-byte character and a line break, and the lengths vary from
        // entry to entry, so the edges of a reading window fall at many different places within
        // the texts.
        for (qint32 i = 1; i < c.entries; ++i)
            texts[i] = "Entry " + QByteArray::number(i) + (i % 7 == 0 ? " caf\xC3\xA9\r\nnext" : " plain") + QByteArray(i % 50, 'x');
        // The two-byte character sits at the very end, where a text put together from several
        // reads would lose it or split it if the last piece went wrong.
        if (c.longText > 0)
            texts[1] = QByteArray(c.longText - 2, 'a') + "\xC3\xA9";
        RawTable t;
        QByteArray strings;
        QList<qint32> offsets(c.entries, 0);
        for (qint32 k = 1; k < c.entries; ++k) {
            // In the reversed case with 2000 entries, k = 1 gives entry 1999, so its text gets
            // offset 0 and that of entry 1 comes last.
            const qint32 i = c.reversed ? c.entries - k : k;
            offsets[i] = qint32(strings.size());
            strings += texts[i];
        }
        t.entries.append(textEntry(""));
        for (qint32 i = 1; i < c.entries; ++i) {
            const bool sound = i % 3 == 0;
            // The text field stays empty and the offset and size are given by hand. tlkBytes then
            // adds no string data of its own, and the block built above can be appended right
            // after the records, where these offsets count from.
            t.entries.append(RawEntry{sound ? 7u : 1u, sound ? "vo_" + QByteArray::number(i) : QByteArray(), {},
                                      sound ? 1.5f : 0.0f, offsets[i], qint32(texts[i].size())});
        }
        const FolderItem file(writeFile(u"large.tlk"_s, tlkBytes(t) + strings));

        Dialogger d;
        ASSERT_TRUE(d.openTLKFile(file));
        ASSERT_TRUE(d.WriteTLKFile(FolderItem(root() + u"large-copy.tlk"_s)));
        Dialogger copy;
        ASSERT_TRUE(copy.openTLKFile(FolderItem(root() + u"large-copy.tlk"_s)));
        EXPECT_TRUE(copy.textIsUtf8());
        ASSERT_EQ(copy.Count(), c.entries);
        copy.bstreamkeepopen = true;
        qint32 wrong = 0;
        for (qint32 i = 1; i < c.entries; ++i) {
            QString expected = QString::fromUtf8(texts[i]);
            // A lookup gives line ends as a single CR, though the file holds CR LF.
            expected.replace(u"\r\n"_s, u"\r"_s);
            const bool sound = i % 3 == 0;
            // The table that was saved is looked up as well as the copy, so a save that upset its
            // own state would show here.
            if (d.GetStringForIndex(i) != expected || copy.GetStringForIndex(i) != expected
                || copy.GetResRefForIndex(i) != (sound ? u"vo_"_s + QString::number(i) : QString())
                || copy.GetSoundLengthForIndex(i) != (sound ? 1.5 : 0.0)) {
                // Reports the first four differences one by one; the check after the loop covers
                // the total.
                if (++wrong < 5)
                    ADD_FAILURE() << "entry " << i << " differs";
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(DialoggerWrite, EncodingOfTheTableIsKeptOnWrite)
{
    struct Case {
        const char* name;
        QByteArray fileText;
        QString edit;
        QByteArray writtenEdit;
    };
    // The bytes E9 74 E9 are not valid UTF-8, so the second table is taken as Windows-1252. The
    // edit must follow the table it goes into: the euro sign is E2 82 AC in the first and the
    // single byte 80 in the second.
    const Case cases[] = {
        {"Utf8Table", "\xC3\xA9t\xC3\xA9", QStringLiteral("\u00FCber \u20AC"), "\xC3\xBC" "ber \xE2\x82\xAC"},
        {"Windows1252Table", "\xE9t\xE9", QStringLiteral("\u00FCber \u20AC"), "\xFC" "ber \x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawTable t;
        t.entries = {textEntry(""), textEntry(c.fileText)};
        Dialogger d;
        ASSERT_TRUE(d.openTLKFile(tlkFile(t)));
        d.saveStringValueToDictionary(2, c.edit, false);
        const QByteArray out = written(d);
        // Texts follow each other in index order with nothing between them, so the end of the file
        // shows entries 0, 1 and 2 at once.
        EXPECT_TRUE(out.endsWith("Bad Strref" + c.fileText + c.writtenEdit));
    }
}

// Texts read from the file are written back from their bytes: every line end
// (CR LF, lone CR, lone LF) leaves as CR LF and every other byte as it was, in
// either encoding, with or without a lookup first.
TEST_F(DialoggerWrite, ReadTextsKeepTheirBytesWithCrLfLineEnds)
{
    struct Case {
        const char* name;
        QByteArray fileText;
        QByteArray writtenText;
        bool lookedUp;
    };
    // Windows-1252 assigns no character to 81, 8D and 9D, so decoding and encoding again could
    // lose them; they survive only if the bytes themselves are carried over. The lookup cases
    // check that having the decoded text in memory does not change what is written.
    const Case cases[] = {
        {"Utf8", "\nA\r\nb\rc\n\nd\xC3\xA9\r", "\r\nA\r\nb\r\nc\r\n\r\nd\xC3\xA9\r\n", false},
        {"Utf8LookedUp", "x\ny\xE2\x80\x94", "x\r\ny\xE2\x80\x94", true},
        {"Windows1252", "\xE9\n\x81\x8D\r\n\x9D", "\xE9\r\n\x81\x8D\r\n\x9D", false},
        {"Windows1252LookedUp", "\r\xFF\r", "\r\n\xFF\r\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawTable t;
        t.entries = {textEntry(""), textEntry(c.fileText), textEntry("end")};
        Dialogger d;
        ASSERT_TRUE(d.openTLKFile(tlkFile(t)));
        if (c.lookedUp)
            (void)d.GetStringForIndex(1);
        EXPECT_TRUE(written(d).endsWith("Bad Strref" + c.writtenText + "end"));
    }
}

// A Windows-1252 table cannot hold a character outside its code page: the
// save is refused, naming the entry, rather than writing "?".
TEST_F(DialoggerWrite, CharacterOutsideTheCodePageIsRefused)
{
    RawTable t;
    // The bytes of entry 1 make this a Windows-1252 table.
    t.entries = {textEntry(""), textEntry("\xE9t\xE9"), textEntry("Two")};
    Dialogger d;
    ASSERT_TRUE(d.openTLKFile(tlkFile(t)));
    ASSERT_FALSE(d.textIsUtf8());
    d.saveStringValueToDictionary(2, QStringLiteral(u"Zażółć ✓"), false);
    const QString out = root() + QStringLiteral("out.tlk");
    // An existing target shows that the refusal comes before the file is replaced.
    writeFile(QStringLiteral("out.tlk"), "old table");
    // This refusal is an exception and not a false return, so a caller has to handle both. The
    // failure is recorded without ending the test, and the check of the old bytes still runs.
    try {
        (void)d.WriteTLKFile(FolderItem(out));
        ADD_FAILURE() << "the table was written";
    } catch (const UnsupportedFormatException& e) {
        EXPECT_TRUE(e.Message.contains(QStringLiteral("entry 2"))) << e.Message.toStdString();
        EXPECT_TRUE(e.Message.contains(QStringLiteral(u"Zażółć ✓"))) << e.Message.toStdString();
    }
    EXPECT_EQ(readFile(out), QByteArray("old table"));

    // Text the code page holds is written as before.
    d.saveStringValueToDictionary(2, QStringLiteral(u"Café €"), false);
    // The refusal leaves the Dialogger usable: once the entry holds text the code page has, the
    // same object saves to the same target.
    ASSERT_TRUE(d.WriteTLKFile(FolderItem(out)));
    Dialogger again;
    ASSERT_TRUE(again.openTLKFile(FolderItem(out)));
    EXPECT_EQ(again.GetStringForIndex(2), QStringLiteral(u"Café €"));
}

// An entry whose text is set without a lookup first (as the update-folder
// assembler does) keeps the sound resref and length of its record; a sound
// value set by hand wins over the file's, before or after a lookup.
TEST_F(DialoggerWrite, EditedEntriesKeepTheirSoundFields)
{
    RawTable t;
    t.entries = {textEntry(""), textEntry("One"), RawEntry{7, "voice02", "Two", 3.25f, {}, {}},
                 RawEntry{7, "voice03", "Three", 1.5f, {}, {}}, RawEntry{7, "voice04", "Four", 2.5f, {}, {}}};
    Dialogger d;
    ASSERT_TRUE(d.openTLKFile(tlkFile(t)));
    // Entry 2 was not looked up, so its resref and length are still only in the file and must be
    // fetched when the table is saved.
    d.saveStringValueToDictionary(2, QStringLiteral("Two, edited"), false);
    d.saveSoundRefToDictionary(3, QStringLiteral("mine03"), false);
    // Looking up entry 3 after its resref was set brings in the file's text but must not put
    // "voice03" back over "mine03".
    EXPECT_EQ(d.GetStringForIndex(3), u"Three");
    EXPECT_EQ(d.GetResRefForIndex(3), u"mine03");
    d.saveSoundLengthToDictionary(4, 9.0, false);
    (void)written(d);

    Dialogger again;
    ASSERT_TRUE(again.openTLKFile(FolderItem(root() + QStringLiteral("out.tlk"))));
    struct Expected {
        qint32 index;
        const char16_t* text;
        const char16_t* resref;
        double length;
    };
    // Each row mixes a value set by hand with values from the file: entry 3 keeps the length 1.5
    // beside its new resref, and entry 4 keeps "voice04" beside its new length.
    const Expected expected[] = {
        {2, u"Two, edited", u"voice02", 3.25},
        {3, u"Three", u"mine03", 1.5},
        {4, u"Four", u"voice04", 9.0},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.index);
        EXPECT_EQ(again.GetStringForIndex(e.index), QString::fromUtf16(e.text));
        EXPECT_EQ(again.GetResRefForIndex(e.index), QString::fromUtf16(e.resref));
        EXPECT_DOUBLE_EQ(again.GetSoundLengthForIndex(e.index), e.length);
    }
}

// Texts set before any lookup in a table past 65,536 entries are written, on
// both sides of that number, and the file's other texts with them.
TEST_F(DialoggerWrite, EditsBeforeAnyLookupInALargeTableAreWritten)
{
    RawTable t;
    t.entries.reserve(70000);
    // Only every thousandth entry and the last have text. The last one is needed: empty entries at
    // the end are not written, so without it the count read back would be 69001.
    for (qint32 i = 0; i < 70000; ++i)
        t.entries.append(textEntry(i % 1000 == 0 || i == 69999 ? QByteArray::number(i) : QByteArray()));
    Dialogger d;
    ASSERT_TRUE(d.openTLKFile(tlkFile(t)));
    // Entry 500 was empty in the file, while 66000 had a text that the edit replaces.
    d.saveStringValueToDictionary(500, QStringLiteral("New 500"), false);
    d.saveStringValueToDictionary(66000, QStringLiteral("New 66000"), false);
    (void)written(d);

    Dialogger again;
    ASSERT_TRUE(again.openTLKFile(FolderItem(root() + QStringLiteral("out.tlk"))));
    EXPECT_EQ(again.Count(), 70000);
    EXPECT_EQ(again.GetStringForIndex(500), u"New 500");
    EXPECT_EQ(again.GetStringForIndex(66000), u"New 66000");
    // Entry 67000 was not edited, so it shows that texts beyond 65,536 are still taken from the
    // file.
    EXPECT_EQ(again.GetStringForIndex(67000), u"67000");
}

// The resref field is Windows-1252 even in a UTF-8 table. A character outside the code page
// becomes "?" here, whereas in a text it makes the save refuse.
TEST_F(DialoggerWrite, ResRefsAreWrittenAsWindows1252)
{
    Dialogger d;
    d.initTLKFile();
    ASSERT_TRUE(d.textIsUtf8());
    d.saveSoundRefToDictionary(1, QStringLiteral("vo_\u00E9t\u00E9_\u03A9"), false);
    const QByteArray out = written(d);
    // Eight characters, seven written zeros and the literal's own closing zero make up the 16
    // bytes.
    EXPECT_EQ(out.mid(20 + 40 + 4, 16), QByteArray("vo_\xE9t\xE9_?\0\0\0\0\0\0\0", 16));
}

// Entries 2 and 3 are not looked up before the save, so at that point they exist only in the file
// about to be replaced. The writer has to read them first.
TEST_F(DialoggerWrite, WritingOverTheOpenedFileKeepsEveryEntry)
{
    RawTable t;
    t.entries = {textEntry(""), textEntry("One"), textEntry("Two"), RawEntry{6, "vo_3", {}, 3.0f, {}, {}}};
    const FolderItem file = tlkFile(t, QStringLiteral("same.tlk"));
    Dialogger d;
    ASSERT_TRUE(d.openTLKFile(file));
    d.saveStringValueToDictionary(1, QStringLiteral("Changed"), false);
    ASSERT_TRUE(d.WriteTLKFile(file));
    Dialogger again;
    ASSERT_TRUE(again.openTLKFile(file));
    EXPECT_EQ(again.GetStringForIndex(1), u"Changed");
    EXPECT_EQ(again.GetStringForIndex(2), u"Two");
    EXPECT_EQ(again.GetStringForIndex(3), u"");
    EXPECT_EQ(again.GetResRefForIndex(3), u"vo_3");
    EXPECT_EQ(again.GetSoundLengthForIndex(3), 3.0);
}

TEST_F(DialoggerWrite, LookupsAfterWritingOverTheFileFollowTheNewLayout)
{
    // Entry 3 reads as "Bad Strref" and is never held in memory, so it is read
    // from the file again after the save; entries past the new end are gone.
    RawTable t;
    // Entries 3 and 4 count as empty, so the saved file has three entries. Record 3, at byte 140,
    // is then the blank one after the last entry, and the string data starts at 180.
    t.entries = {textEntry(""), textEntry("One"), textEntry("x"), textEntry("Bad Strref"), textEntry("")};
    const FolderItem file = tlkFile(t, QStringLiteral("same.tlk"));
    Dialogger d;
    ASSERT_TRUE(d.openTLKFile(file));
    d.saveStringValueToDictionary(2, QStringLiteral("a much longer text than before"), false);
    ASSERT_TRUE(d.WriteTLKFile(file));
    // The opened table keeps its count of 5 although the file now holds fewer entries.
    EXPECT_EQ(d.Count(), 5);
    QString text;
    // Had the old record been kept, its offset and size would now point into other texts. The
    // lookup must give false and clear the text.
    EXPECT_FALSE(d.GetStringForIndex(3, text));
    EXPECT_EQ(text, u"");
    EXPECT_EQ(d.GetStringForIndex(2), u"a much longer text than before");
}

TEST_F(DialoggerWrite, FailuresTable)
{
    // Neither opened nor initialised, so there is no table to write and no file may appear.
    Dialogger fresh;
    EXPECT_FALSE(fresh.WriteTLKFile(FolderItem(root() + QStringLiteral("out.tlk"))));
    EXPECT_FALSE(QFile::exists(root() + QStringLiteral("out.tlk")));

    Dialogger d;
    d.initTLKFile();
    EXPECT_FALSE(d.WriteTLKFile(FolderItem(root() + QStringLiteral("missing/folder/out.tlk"))));
    // The target exists but is a folder.
    EXPECT_FALSE(d.WriteTLKFile(FolderItem(root())));
}

// A null target is treated as a programming error and raises an exception, unlike the bad paths
// above, which give false. The trace must name the method, which is what a bug report would show.
TEST_F(DialoggerWrite, NullFileIsANilObjectErrorInTheChain)
{
    Dialogger d;
    d.initTLKFile();
    try {
        (void)d.WriteTLKFile(FolderItem());
        FAIL() << "no error raised";
    } catch (NilObjectException& e) {
        EXPECT_EQ(BugReporterModule::stackTrace(e), u"Dialogger.WriteTLKFile");
    }
}

// The same oversized table as above, now aimed at an existing file: the size has to be checked
// before the target is opened for writing.
TEST_F(DialoggerWrite, FailedWriteLeavesTheTargetUntouched)
{
    const QString target = writeFile(QStringLiteral("keep.tlk"), "user's bytes");
    Dialogger d;
    d.initTLKFile();
    d.saveStringValueToDictionary(60000000, QStringLiteral("x"), false);
    EXPECT_FALSE(d.WriteTLKFile(FolderItem(target)));
    EXPECT_EQ(readFile(target), "user's bytes");
}

TEST_F(DialoggerWrite, ProgressRunsOverTwiceTheHighestIndex)
{
    RawTable t;
    for (int i = 0; i < 50; ++i)
        t.entries.append(textEntry("E" + QByteArray::number(i)));
    Dialogger d;
    ASSERT_TRUE(d.openTLKFile(tlkFile(t)));
    RecordingProgressBar bar;
    d.setProgessBar(&bar);
    (void)written(d);
    // The highest index H is 49, and the maximum is twice that: one half for reading the entries
    // and one for writing them.
    EXPECT_EQ(bar.maximum(), 98);
    EXPECT_TRUE(bar.visible);
    // The read moves it by index first, then the writer from H upwards.
    QList<qint64> writerValues;
    for (int i = 0; i <= 50; i += 5)
        writerValues.append(i + 49);
    // The values are compared from the end, because how often the reading half reports is not
    // fixed here. The writer's are 49, 54 and so on up to 99. Without enough values the start
    // position for mid would be negative.
    ASSERT_GE(bar.values.size(), writerValues.size());
    EXPECT_EQ(bar.values.mid(bar.values.size() - writerValues.size()), writerValues);
}

// This overload ignores the path it is given and writes temp.tlk in the Application folder. It
// also puts no blank record after the last entry: with two entries the string data starts at 100,
// where the FolderItem form would start it at 140.
TEST_F(DialoggerWrite, RetiredPathFormWritesTempBesideTheApplication)
{
    Dialogger d;
    d.initTLKFile();
    d.saveStringValueToDictionary(1, QStringLiteral("One"), false);
    EXPECT_TRUE(d.WriteTLKFile(QStringLiteral("/ignored/elsewhere.tlk")));
    const QByteArray out = readFile(root() + QStringLiteral("Application/temp.tlk"));
    EXPECT_EQ(get32(out, 12), 2u);
    EXPECT_EQ(get32(out, 16), 20u + 40u * 2u);
    EXPECT_EQ(out.mid(100), "Bad StrrefOne");
    EXPECT_FALSE(QFile::exists(QStringLiteral("/ignored/elsewhere.tlk")));
}

// A group member saves a talk table with longer texts on a disk with too
// little room left: in place (another member's table in the group's folder)
// the copy into the file fails and the old content is put back; by a rename
// (the user's own table) the temporary file fails and the table is not
// touched. Either way the file then holds what the table read, so once the
// user has made room (and a tagger set an attribute on the file) the same
// table saves, and reads back. Root only: a small
// memory disk, and the save as the user 4000.
TEST_F(DialoggerWrite, ATableSavesOnceRoomIsMadeAfterASaveFailedOnAFullDisk)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a disk and acting as another user need root";
    constexpr uid_t kUser = GroupDisk::kMember;
    constexpr qint32 kEntries = 20000;
    // A temporary folder is normally open to its owner alone; the other user has to pass through
    // it to reach the disk and the folder made next.
    ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
    const QString special = root() + u"user"_s;
    ASSERT_TRUE(QDir().mkpath(special));
    // The save runs as this user, who must be able to create files under the special folders'
    // root.
    ASSERT_EQ(::chown(QFile::encodeName(special).constData(), kUser, kUser), 0);
    RawTable t;
    for (qint32 i = 0; i < kEntries; ++i)
        t.entries.append(textEntry("entry " + QByteArray::number(i) + ' ' + QByteArray(90, 't')));
    const QByteArray table = tlkBytes(t);
    // About 217 characters in place of about 102. With every second entry changed, the table grows
    // from some 2.8 MB to some 4 MB.
    const auto longer = [](qint32 i) { return u"longer text %1 "_s.arg(i) + QString(200, u'l'); };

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
        // Room for the old table and the new one beside it, once the filler is gone.
        const GroupDisk disk(root() + u"disk%1"_s.arg(++index), 8 << 20);
        if (!disk.problem().isEmpty())
            GTEST_SKIP() << disk.problem().toStdString();
        const QString path = disk.place(u"dialog.tlk"_s, table, c.inPlace);
        // Leaves 256 KB free. The table grows by more than 1 MB, so writing it in place runs out
        // of room, and so does a whole new file of 4 MB beside it.
        const QString filler = disk.fillLeaving(256 << 10);
        ASSERT_FALSE(path.isEmpty() || filler.isEmpty());

        // The starting values are the wrong outcomes, so a step that is skipped, such as the
        // second save when the filler cannot be removed, fails the checks below.
        bool firstSaved = true;
        QString firstError;
        bool saved = false;
        QString error;
        Dialogger d;
        {
            // The other user's rights and folders apply only within this block. Outcomes are
            // stored in the variables above and checked after it.
            SpecialFolders::setRoot(special);
            const ActingUser user(kUser, kUser, {GroupDisk::kGroup});
            ASSERT_TRUE(user.ok());
            ASSERT_TRUE(d.openTLKFile(FolderItem(path)));
            // Only odd entries are edited. The even ones have to come from the file, so the second
            // save works only if the table still accepts the file as the one it opened.
            for (qint32 i = 1; i < kEntries; i += 2)
                d.saveStringValueToDictionary(i, longer(i), false);
            firstSaved = d.WriteTLKFile(FolderItem(path));
            firstError = d.lastError();
            if (QFile::remove(filler)) {
                // The bytes known again after the failure: a change of metadata alone is none.
                EXPECT_TRUE(test::changeMetadataOnly(path, test::MetadataChange::Attribute));
                saved = d.WriteTLKFile(FolderItem(path));
                error = d.lastError();
            }
        }
        SpecialFolders::setRoot(root());
        EXPECT_FALSE(firstSaved);
        EXPECT_TRUE(firstError.contains(c.firstFailure)) << firstError.toStdString();
        ASSERT_TRUE(saved) << error.toStdString();
        // The table's own save must not look to it like a change made by someone else.
        EXPECT_FALSE(d.fileChanged());

        Dialogger back;
        ASSERT_TRUE(back.openTLKFile(FolderItem(path)));
        ASSERT_EQ(back.Count(), kEntries);
        // The step is odd, so the 21 samples alternate between edited and untouched entries: 1,
        // 998, 1995 and so on.
        for (qint32 i = 1; i < kEntries; i += 997) {
            SCOPED_TRACE(i);
            EXPECT_EQ(back.GetStringForIndex(i),
                      i % 2 == 1 ? longer(i) : u"entry %1 "_s.arg(i) + QString(90, u't'));
        }
        // Once the second save has succeeded, no backup of the old content may be left behind, not
        // even a hidden one.
        EXPECT_EQ(QDir(special + u"/UserData/Save backups"_s).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
}

} // namespace
} // namespace wg
