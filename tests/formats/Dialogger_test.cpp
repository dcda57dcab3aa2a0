// Opening a talk table, looking entries up, the table model's storing rules,
// reference conversion and the whole-table read.
#include "formats/Dialogger.h"

#include "DialoggerTlkBytes.h"
#include "foundation/BugReporterModule.h"
#include "platform/RuntimeException.h"
#include "support/TempRoot.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

#include <ostream>

namespace wg {
namespace {

using tlktest::RawEntry;
using tlktest::RawTable;
using tlktest::textEntry;
using tlktest::tlkBytes;

// Exposes the header fields the class keeps for itself.
class PeekDialogger : public Dialogger {
public:
    using Dialogger::intEntriesOffset;
    using Dialogger::intHighestStoredOffset;
    using Dialogger::intLanguageId;
    using Dialogger::mInited;
};

// Gives the tests a folder on disk to open tables from, since most of them go through the
// path-based open. Tests of the in-memory rules below need no file and use a plain object instead.
class DialoggerRead : public TempRootTest {
protected:
    // A test that needs two tables at once must pass two names; with the default name the second
    // write would land on the first file.
    FolderItem tlkFile(const RawTable& table, const QString& name = QStringLiteral("dialog.tlk"))
    {
        return FolderItem(writeFile(name, tlkBytes(table)));
    }
};

TEST_F(DialoggerRead, SignatureAndVersionIgnoreCase)
{
    struct Case {
        const char* signature;
        const char* version;
        bool opens;
    };
    // Both four-character fields have to match, with letter case ignored. The signature includes
    // its trailing space, so "TLKX" fails on the fourth character alone, and a right signature
    // does not make up for a wrong version.
    const Case cases[] = {
        {"TLK ", "V3.0", true}, {"tlk ", "v3.0", true}, {"Tlk ", "V3.0", true},
        {"TLK ", "V3.1", false}, {"TLK ", "V2.0", false}, {"TLKX", "V3.0", false}, {"ERF ", "V1.0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.signature) + c.version);
        RawTable t;
        t.signature = c.signature;
        t.version = c.version;
        t.entries = {textEntry("a")};
        // A fresh object for each case: a refused open keeps an earlier table, so with a shared
        // object the count of 0 below would not hold after a case that opened.
        Dialogger d;
        EXPECT_EQ(d.openTLKFile(tlkFile(t)), c.opens);
        EXPECT_EQ(d.Count(), c.opens ? 1 : 0);
    }
}

// Opening takes the counts and offsets from the header and leaves the entries in the file until a
// lookup asks for them.
TEST_F(DialoggerRead, OpenReadsTheHeaderOnly)
{
    RawTable t;
    t.languageId = 3;
    t.entries = {textEntry("Real zero"), textEntry("One"), textEntry("Two")};
    PeekDialogger d;
    ASSERT_TRUE(d.openTLKFile(tlkFile(t)));
    EXPECT_EQ(d.Count(), 3);
    EXPECT_EQ(d.intLanguageId, 3);
    // The string data starts after a 20-byte header and one 40-byte record per entry, so three
    // entries put it at 20 + 120 = 140.
    EXPECT_EQ(d.intEntriesOffset, 20 + 40 * 3);
    EXPECT_TRUE(d.mInited);
    // The one stored text is the fixed "Bad Strref" at index 0. The file's own "Real zero" is not
    // taken over, as the next check shows.
    EXPECT_EQ(d.dictData->size(), 1);
    EXPECT_EQ(d.GetStringForIndex(0), u"Bad Strref");
    EXPECT_EQ(d.getCurrentTLKFilePath(), root() + QStringLiteral("dialog.tlk"));
    // A null holder means the open has let go of its stream, so the file is not held between
    // lookups.
    EXPECT_EQ(d.bsholder, nullptr);
}

TEST_F(DialoggerRead, NewObjectHoldsNoTable)
{
    Dialogger d;
    EXPECT_EQ(d.Count(), 0);
    // Filled beforehand so that the check can tell an emptied string from one left alone. Without
    // a table the lookup empties it; a file that fails to open leaves it as it was, see
    // FileGoneAfterOpenLeavesTheTextUntouched.
    QString text = QStringLiteral("kept");
    EXPECT_FALSE(d.GetStringForIndex(1, text));
    EXPECT_TRUE(text.isEmpty());
    // The dictionaries are optionals and hold no value until a table is opened or initTLKFile
    // runs. Code that uses them directly has to make sure of that first.
    EXPECT_FALSE(d.dictData.has_value());
    // The whole-table read must return quietly here and must not create the dictionaries as a side
    // effect.
    d.ReadAllIntoDictionary();
    EXPECT_FALSE(d.dictData.has_value());
}

TEST_F(DialoggerRead, NullFileIsANilObjectError)
{
    Dialogger d;
    // A null item is told apart from a path that leads nowhere: the first throws, the second, in
    // the next test, just answers false.
    EXPECT_THROW((void)d.openTLKFile(FolderItem()), NilObjectException);
}

TEST_F(DialoggerRead, MissingFileOrFolderGivesFalse)
{
    Dialogger d;
    EXPECT_FALSE(d.openTLKFile(FolderItem(root() + QStringLiteral("absent.tlk"))));
    // The path exists but is a folder, so a check for existence alone would not be enough to
    // refuse it.
    EXPECT_FALSE(d.openTLKFile(FolderItem(root())));
}

TEST_F(DialoggerRead, RefusedOpenKeepsThePreviousTable)
{
    // Entry 0 is a filler, because its text is not read; the text to look for has to stand at
    // index 1 or later.
    RawTable good;
    good.entries = {textEntry(""), textEntry("First table")};
    PeekDialogger d;
    ASSERT_TRUE(d.openTLKFile(tlkFile(good, QStringLiteral("a.tlk"))));
    RawTable bad = good;
    bad.version = "V2.0";
    EXPECT_FALSE(d.openTLKFile(tlkFile(bad, QStringLiteral("b.tlk"))));
    // After a refused open the flag is false although the earlier table is still held and answers
    // lookups. It tells how the last open went, not whether there is a table.
    EXPECT_FALSE(d.mInited);
    EXPECT_EQ(d.Count(), 2);
    // The path must stay with the table it belongs to. Lookups read the file again, so taking over
    // the path of b.tlk would pair the old count and offsets with the wrong file.
    EXPECT_TRUE(d.getCurrentTLKFilePath().endsWith(u"a.tlk"));
    EXPECT_EQ(d.GetStringForIndex(1), u"First table");
}

TEST_F(DialoggerRead, ReferenceRangeTable)
{
    RawTable t;
    t.entries = {textEntry("zero"), textEntry("one"), textEntry("two")};
    Dialogger d;
    ASSERT_TRUE(d.openTLKFile(tlkFile(t)));
    struct Case {
        qint32 reference;
        bool answer;
        const char16_t* text;
    };
    // References above 16777216 have that offset taken off first: 16777217 gives index 1 and
    // 16777219 gives 3, one past the last index of this three-entry table. Exactly 16777216 is not
    // reduced, so it is out of range and does not become 0. Index 0 succeeds with the fixed text
    // in place of the file's "zero".
    const Case cases[] = {
        {1, true, u"one"},
        {16777217, true, u"one"},
        {16777218, true, u"two"},
        {0, true, u"Bad Strref"},
        {16777216, false, u""},
        {-1, false, u""},
        {3, false, u""},
        {16777219, false, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        // A refused reference must empty the caller's string, so it starts with something in it.
        QString text = QStringLiteral("before");
        EXPECT_EQ(d.GetStringForIndex(c.reference, text), c.answer);
        EXPECT_EQ(text, QString::fromUtf16(c.text));
        EXPECT_EQ(d.GetStringForIndex(c.reference), QString::fromUtf16(c.text));
    }
}

TEST_F(DialoggerRead, FlagsDecideWhatIsRead)
{
    RawTable t;
    // The first number holds the flags: 1 for text, 2 for the resref, 4 for the sound length. So 6
    // gives a resref and a length without text, 7 gives all three, and 8 sets none of them. Values
    // whose bit is not set are filled in on purpose, to show that they are ignored. The explicit
    // 12 for "vo_bye" is needed because a plain literal would end at its first zero byte and lose
    // the junk behind it.
    t.entries = {
        textEntry(""),
        RawEntry{0, "ignored", "ignored text", 2.5f, {}, {}},
        RawEntry{6, "vo_hello", "", 1.75f, {}, {}},
        RawEntry{7, QByteArray("vo_bye\0\0junk", 12), "Bye", 3.0f, {}, {}},
        RawEntry{1, "notread", "Text only", 9.0f, {}, {}},
        RawEntry{8, {}, "other bits", 0, {}, {}},
        RawEntry{2, "  padded  ", "", 0, {}, {}},
        RawEntry{6, {}, "", 0, {}, {}},
    };
    Dialogger d;
    ASSERT_TRUE(d.openTLKFile(tlkFile(t)));
    struct Case {
        qint32 index;
        const char16_t* text;
        const char16_t* resref;
        double length;
    };
    // The resref ends at its first zero byte, so the junk after "vo_bye" is dropped, and the
    // spaces around "padded" are trimmed off.
    const Case cases[] = {
        {1, u"", u"", 0},
        {2, u"", u"vo_hello", 1.75},
        {3, u"Bye", u"vo_bye", 3.0},
        {4, u"Text only", u"", 0},
        {5, u"", u"", 0},
        {6, u"", u"padded", 0},
        {7, u"", u"", 0},  // a zero-filled resref and a zero length are not kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // Asked before the text on purpose: the resref getter does not read the file. The text
        // lookup below loads resref and length along with the text, and the same getter then
        // answers.
        EXPECT_EQ(d.GetResRefForIndex(c.index), u"");
        QString text;
        // An entry without the text flag is still a valid index, so the answer is true with an
        // empty text. False is kept for a bad reference or a failed read.
        EXPECT_TRUE(d.GetStringForIndex(c.index, text));
        EXPECT_EQ(text, QString::fromUtf16(c.text));
        EXPECT_EQ(d.GetResRefForIndex(c.index), QString::fromUtf16(c.resref));
        EXPECT_DOUBLE_EQ(d.GetSoundLengthForIndex(c.index), c.length);
    }
}

TEST_F(DialoggerRead, EmptyAndBadStrrefTextsAreReturnedButNotStored)
{
    RawTable t;
    // Index 1 has its text flag set but no bytes. Index 2 differs from the placeholder in letter
    // case alone and is still treated as the placeholder when storing.
    t.entries = {textEntry(""), RawEntry{1, {}, "", 0, {}, {}}, textEntry("bad strref"), textEntry("Kept")};
    Dialogger d;
    ASSERT_TRUE(d.openTLKFile(tlkFile(t)));
    EXPECT_EQ(d.GetStringForIndex(1), u"");
    EXPECT_EQ(d.GetStringForIndex(2), u"bad strref");
    EXPECT_EQ(d.GetStringForIndex(3), u"Kept");
    // The lookups above ran first, so a missing key means the value was refused by the storing
    // rules, not that the entry was not read yet.
    EXPECT_FALSE(d.dictData->contains(1));
    EXPECT_FALSE(d.dictData->contains(2));
    EXPECT_TRUE(d.dictData->contains(3));
}

TEST_F(DialoggerRead, EditedTextWinsAndReadsNoFile)
{
    RawTable t;
    t.entries = {textEntry(""), RawEntry{7, "vo_orig", "Original", 2.0f, {}, {}}};
    const FolderItem file = tlkFile(t);
    Dialogger d;
    ASSERT_TRUE(d.openTLKFile(file));
    // The false marks the value as an edit rather than something read from the file.
    d.saveStringValueToDictionary(1, QStringLiteral("Changed"), false);
    // With the file gone, the dictionary is the one place left that can answer the lookup.
    ASSERT_TRUE(QFile::remove(file.path()));
    QString text;
    EXPECT_TRUE(d.GetStringForIndex(1, text));
    EXPECT_EQ(text, u"Changed");
    // The entry in the file has a resref and a length, but the stored text cuts the lookup short
    // before the file is read, so neither of them is loaded.
    EXPECT_EQ(d.GetResRefForIndex(1), u"");
    EXPECT_DOUBLE_EQ(d.GetSoundLengthForIndex(1), 0.0);
}

TEST_F(DialoggerRead, FileGoneAfterOpenLeavesTheTextUntouched)
{
    RawTable t;
    t.entries = {textEntry(""), textEntry("One")};
    const FolderItem file = tlkFile(t);
    Dialogger d;
    ASSERT_TRUE(d.openTLKFile(file));
    ASSERT_TRUE(QFile::remove(file.path()));
    QString text = QStringLiteral("untouched");
    EXPECT_FALSE(d.GetStringForIndex(1, text));
    EXPECT_EQ(text, u"untouched");
    // The one-argument form has no way to report failure: an unreadable file and an empty entry
    // both give an empty string. Callers that must know use the two-argument form.
    EXPECT_EQ(d.GetStringForIndex(1), u"");
}

TEST_F(DialoggerRead, EveryLineEndBecomesCR)
{
    RawTable t;
    // A CR LF pair has to count as one line end, so "a\r\nb" gives one CR and not two. The second
    // text mixes LF, CR and CR LF and gets one CR for each; two LFs in a row stay two line ends.
    t.entries = {textEntry(""), textEntry("a\r\nb"), textEntry("a\nb\rc\r\nd"), textEntry("\n\n")};
    Dialogger d;
    ASSERT_TRUE(d.openTLKFile(tlkFile(t)));
    EXPECT_EQ(d.GetStringForIndex(1), u"a\rb");
    EXPECT_EQ(d.GetStringForIndex(2), u"a\rb\rc\rd");
    EXPECT_EQ(d.GetStringForIndex(3), u"\r\r");
}

TEST_F(DialoggerRead, StreamStaysOpenOnlyWhileAsked)
{
    RawTable t;
    t.entries = {textEntry(""), textEntry("One"), textEntry("Two")};
    Dialogger d;
    ASSERT_TRUE(d.openTLKFile(tlkFile(t)));
    (void)d.GetStringForIndex(1);
    EXPECT_EQ(d.bsholder, nullptr);
    // The next lookup uses index 2 because index 1 is stored by now and would be answered without
    // opening the file, leaving the holder null.
    d.bstreamkeepopen = true;
    (void)d.GetStringForIndex(2);
    EXPECT_NE(d.bsholder, nullptr);
}

TEST_F(DialoggerRead, DeviceFormReadsFromMemory)
{
    RawTable t;
    t.languageId = 5;
    t.entries = {textEntry(""), RawEntry{7, "vo_x", "From memory", 1.5f, {}, {}}};
    QByteArray bytes = tlkBytes(t);
    // The buffer is not opened by the test; that is left to the call.
    QBuffer buffer(&bytes);
    PeekDialogger d;
    ASSERT_TRUE(d.openTLKFile(buffer));
    // QBuffer works on this very array, so a table that went back to the device for its entries
    // would find zeros from here on.
    bytes.fill('\0');  // the table keeps its own copy
    EXPECT_EQ(d.Count(), 2);
    EXPECT_EQ(d.intLanguageId, 5);
    EXPECT_EQ(d.GetStringForIndex(1), u"From memory");
    EXPECT_EQ(d.GetResRefForIndex(1), u"vo_x");
    // A table read from a device has no path, and the getter gives an empty string for it.
    EXPECT_EQ(d.getCurrentTLKFilePath(), u"");
}

// "Custom", in any letter case, adds 16777216 unless the reference is already above that number;
// other kinds, the empty one included, take it off when the reference is above it. The border
// itself is not above, so 16777216 becomes 33554432 as "Custom" and stays unchanged otherwise.
// Negative references are not treated apart: -1 as "Custom" gives 16777215.
TEST(DialoggerConvertOffset, ConversionTable)
{
    struct Case {
        qint32 reference;
        const char16_t* kind;
        qint32 result;
    };
    const Case cases[] = {
        {5, u"Custom", 16777221},
        {16777216, u"Custom", 33554432},
        {16777217, u"Custom", 16777217},
        {-1, u"Custom", 16777215},
        {5, u"custom", 16777221},
        {16777217, u"", 1},
        {16777217, u"Normal", 1},
        {16777216, u"", 16777216},
        {5, u"", 5},
        {-1, u"", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::number(c.reference).toStdString() + " " + QString::fromUtf16(c.kind).toStdString());
        EXPECT_EQ(Dialogger::ConvertOffset(c.reference, QString::fromUtf16(c.kind)), c.result);
    }
}

// --- Storing rules ------------------------------------------------------------------

struct StoreCase {
    const char* name;
    int kind;  // 0 text, 1 resref, 2 length
    qint32 index;
    QString text;
    // Looked at for kind 2 alone; the text and resref cases leave it at 0.
    double length;
    // True applies the strict rules for values read from a table; false marks an edit, which is
    // stored even when empty, zero or at a negative index.
    bool readFromFile;
    bool stored;
};

// Lets the test library print a case by its name when it fails, instead of dumping the bytes of
// the struct.
std::ostream& operator<<(std::ostream& os, const StoreCase& c) { return os << c.name; }

class DialoggerStore : public testing::TestWithParam<StoreCase> {};

TEST_P(DialoggerStore, FollowsTheStoringRules)
{
    const StoreCase& c = GetParam();
    PeekDialogger d;
    // Needed before any save: without a table the save methods do nothing and the cases marked as
    // stored would fail.
    d.initTLKFile();
    switch (c.kind) {
    case 0:
        d.saveStringValueToDictionary(c.index, c.text, c.readFromFile);
        EXPECT_EQ(d.dictData->contains(c.index), c.stored);
        break;
    case 1:
        d.saveSoundRefToDictionary(c.index, c.text, c.readFromFile);
        EXPECT_EQ(d.dictSoundRef->contains(c.index), c.stored);
        break;
    default:
        d.saveSoundLengthToDictionary(c.index, c.length, c.readFromFile);
        EXPECT_EQ(d.dictSoundLength->contains(c.index), c.stored);
        break;
    }
    // A stored negative index must not pull the highest offset below 0: an edit at -2 gives max(0,
    // -2) = 0, one at 7 gives 7. A refused value leaves the starting 0.
    EXPECT_EQ(d.intHighestStoredOffset, c.stored ? std::max(0, c.index) : 0);
    // Unlike the highest offset, the current index follows a stored index below zero too, so the
    // edit at -2 leaves -2 here.
    EXPECT_EQ(d.intCurrentIndex, c.stored ? c.index : 0);
}

// Values from a file are dropped when empty, when they match "Bad Strref" in any letter case, when
// a length is not above zero, or when the index is negative. The names become part of the test
// names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Rules, DialoggerStore,
    testing::Values(
        StoreCase{"TextFromFile", 0, 4, QStringLiteral("Hello"), 0, true, true},
        StoreCase{"EmptyTextFromFile", 0, 4, QString(), 0, true, false},
        StoreCase{"BadStrrefFromFile", 0, 4, QStringLiteral("BAD STRREF"), 0, true, false},
        StoreCase{"NegativeTextFromFile", 0, -2, QStringLiteral("Hello"), 0, true, false},
        StoreCase{"EmptyTextEdit", 0, 4, QString(), 0, false, true},
        StoreCase{"BadStrrefEdit", 0, 7, QStringLiteral("Bad Strref"), 0, false, true},
        StoreCase{"NegativeTextEdit", 0, -2, QStringLiteral("Hello"), 0, false, true},
        StoreCase{"ResRefFromFile", 1, 3, QStringLiteral("vo_a"), 0, true, true},
        StoreCase{"EmptyResRefFromFile", 1, 3, QString(), 0, true, false},
        StoreCase{"BadStrrefResRefFromFile", 1, 3, QStringLiteral("bad strref"), 0, true, false},
        StoreCase{"NegativeResRefFromFile", 1, -3, QStringLiteral("vo_a"), 0, true, false},
        StoreCase{"EmptyResRefEdit", 1, 3, QString(), 0, false, true},
        StoreCase{"LengthFromFile", 2, 9, QString(), 1.5, true, true},
        StoreCase{"ZeroLengthFromFile", 2, 9, QString(), 0.0, true, false},
        StoreCase{"NegativeLengthFromFile", 2, 9, QString(), -1.0, true, false},
        StoreCase{"LengthAtNegativeIndexFromFile", 2, -9, QString(), 1.5, true, false},
        StoreCase{"ZeroLengthEdit", 2, 9, QString(), 0.0, false, true}),
    [](const testing::TestParamInfo<StoreCase>& info) { return std::string(info.param.name); });

TEST(DialoggerStoreState, NothingHappensWithoutATable)
{
    PeekDialogger d;
    d.saveStringValueToDictionary(3, QStringLiteral("x"), false);
    d.saveSoundRefToDictionary(3, QStringLiteral("x"), false);
    d.saveSoundLengthToDictionary(3, 1.0, false);
    // The saves are dropped without an error and do not create a table on the way.
    EXPECT_FALSE(d.dictData.has_value());
    EXPECT_EQ(d.intHighestStoredOffset, 0);
    EXPECT_EQ(d.intCurrentIndex, 0);
}

TEST(DialoggerStoreState, HighestStoredOffsetOnlyGrows)
{
    PeekDialogger d;
    d.initTLKFile();
    d.saveStringValueToDictionary(10, QStringLiteral("ten"), false);
    // Text, resref and length share one highest offset and one current index. Storing a resref at
    // 4 after a text at 10 moves the current index back to 4 but leaves the highest at 10.
    d.saveSoundRefToDictionary(4, QStringLiteral("vo"), false);
    EXPECT_EQ(d.intHighestStoredOffset, 10);
    EXPECT_EQ(d.intCurrentIndex, 4);
    d.saveStringValueToDictionary(10, QStringLiteral("replaced"), false);
    EXPECT_EQ(d.dictData->value(10), u"replaced");
}

TEST(DialoggerStoreState, InitStartsAnEmptyTable)
{
    PeekDialogger d;
    d.initTLKFile();
    d.saveStringValueToDictionary(5, QStringLiteral("x"), false);
    // The second call must throw away the text at index 5 along with the counters, or entries of
    // one table would turn up in the next.
    d.initTLKFile();
    EXPECT_TRUE(d.mInited);
    EXPECT_EQ(d.dictData->size(), 1);
    EXPECT_EQ(d.dictData->value(0), u"Bad Strref");
    EXPECT_TRUE(d.dictSoundRef->isEmpty());
    EXPECT_TRUE(d.dictSoundLength->isEmpty());
    EXPECT_EQ(d.intHighestStoredOffset, 0);
    EXPECT_EQ(d.intLanguageId, 0);
    EXPECT_EQ(d.getCurrentTLKFilePath(), u"");
}

// --- Whole-table read and progress -------------------------------------------------

TEST_F(DialoggerRead, ReadAllOnANewTableChangesNothing)
{
    Dialogger d;
    d.initTLKFile();
    RecordingProgressBar bar;
    d.setProgessBar(&bar);
    d.ReadAllIntoDictionary();
    EXPECT_EQ(d.dictData->size(), 1);
    // A table that came from no file has nothing to read, so the bar must not even flash up.
    EXPECT_EQ(bar.visibilityChanges, 0);
}

TEST_F(DialoggerRead, ReadAllOfAHundredEntriesMovesTheBarEveryFifth)
{
    RawTable t;
    for (int i = 0; i < 100; ++i)
        t.entries.append(textEntry("Entry " + QByteArray::number(i)));
    Dialogger d;
    ASSERT_TRUE(d.openTLKFile(tlkFile(t)));
    RecordingProgressBar bar;
    d.setProgessBar(&bar);
    d.ReadAllIntoDictionary();
    QList<qint64> expected;
    // For a hundred entries the bar is given 5, 10 and so on up to 95, nineteen values in all;
    // neither 0 nor 100 is reported.
    for (int i = 5; i < 100; i += 5)
        expected.append(i);
    EXPECT_EQ(bar.values, expected);
    EXPECT_EQ(bar.maximum(), 150);
    EXPECT_FALSE(bar.visible);
    // Ninety-nine entries read from the file and the fixed one at index 0, which "Entry 0" does
    // not replace.
    EXPECT_EQ(d.dictData->size(), 100);
    EXPECT_EQ(d.dictData->value(0), u"Bad Strref");
    EXPECT_EQ(d.dictData->value(99), u"Entry 99");
    EXPECT_EQ(d.bsholder, nullptr);
    // The read has to leave the keep-open flag false, or later single lookups would go on holding
    // the file open.
    EXPECT_FALSE(d.bstreamkeepopen);
}

TEST_F(DialoggerRead, UnsetProgressBarHidesAndDetaches)
{
    RecordingProgressBar bar;
    // Shown beforehand, so that the check proves the call hides the bar.
    bar.visible = true;
    Dialogger d;
    d.setProgessBar(&bar);
    d.unsetProgessBar();
    EXPECT_FALSE(bar.visible);
    EXPECT_EQ(d.ProgressBarDisplay, nullptr);
    // A second call meets a null pointer and must do nothing.
    EXPECT_NO_THROW(d.unsetProgessBar());
}

// --- Encoding -------------------------------------------------------------------------

TEST_F(DialoggerRead, EncodingIsChosenForTheWholeTable)
{
    struct Case {
        const char* name;
        QList<QByteArray> texts;
        bool utf8;
        // Expected text of index 1. Where the faulty bytes stand in the second text, as with "ok",
        // it reads the same in both encodings and the flag above is what the case tests.
        const char16_t* firstText;
    };
    // One bad entry decides for all: "na\xEFve" makes the valid UTF-8 bytes of "é" beside it read
    // as two Windows-1252 characters. The five bytes without a character in Windows-1252 keep
    // their value as code points. Overlong forms, surrogates and values past U+10FFFF count as
    // invalid UTF-8 even though their bit pattern looks right. The last literal is split because
    // "abc" would otherwise be taken as more hex digits.
    const Case cases[] = {
        {"AsciiOnly", {"plain", "text"}, true, u"plain"},
        {"Utf8", {"caf\xC3\xA9", "\xE2\x82\xAC 5"}, true, u"caf\u00E9"},
        {"Windows1252", {"caf\xE9", "\x80 5"}, false, u"caf\u00E9"},
        {"OneEntryNotUtf8", {"caf\xC3\xA9", "na\xEFve"}, false, u"caf\u00C3\u00A9"},
        {"UndefinedBytesKept", {"\x81\x8D\x8F\x90\x9D", "x"}, false, u"\u0081\u008D\u008F\u0090\u009D"},
        // Sequences past sixteen ASCII bytes, where the check runs fastest.
        {"FourByteAfterLongAscii", {"sixteen ascii by\xF0\x9F\x98\x80", "x"}, true, u"sixteen ascii by\U0001F600"},
        {"OverlongAfterLongAscii", {"sixteen ascii by\xC0\x80", "x"}, false, u"sixteen ascii by\u00C0\u20AC"},
        {"SurrogateAfterLongAscii", {"sixteen ascii bytes\xED\xA0\x80", "x"}, false,
         u"sixteen ascii bytes\u00ED\u00A0\u20AC"},
        {"PastTheLastCodePoint", {"\xF4\x90\x80\x80", "x"}, false, u"\u00F4\u0090\u20AC\u20AC"},
        {"LeadByteAtTheEnd", {"ok", "sixteen ascii bytes\xC3"}, false, u"ok"},
        {"ContinuationAlone", {"ok", "\x80" "abc"}, false, u"ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawTable t;
        // Fills index 0, whose bytes do not count for the encoding, so the texts of the case start
        // at index 1.
        t.entries.append(textEntry(""));
        for (const QByteArray& text : c.texts)
            t.entries.append(textEntry(text));
        Dialogger d;
        ASSERT_TRUE(d.openTLKFile(tlkFile(t)));
        EXPECT_EQ(d.textIsUtf8(), c.utf8);
        EXPECT_EQ(d.GetStringForIndex(1), QString::fromUtf16(c.firstText));
    }
}

TEST_F(DialoggerRead, TextStartingInsideACharacterMakesTheTableWindows1252)
{
    // The string data as a whole is valid UTF-8, but entry 2 starts on the
    // second byte of "é", so that entry alone is not.
    RawTable t;
    // The last two numbers of the third entry are its offset and size in the string data. "caf"
    // fills bytes 0 to 2 and "é" bytes 3 and 4, so offset 4 with size 1 picks the lone byte A9,
    // which is "©" in Windows-1252.
    t.entries = {textEntry(""), textEntry("caf\xC3\xA9"), RawEntry{1, {}, "", 0, 4, 1}};
    Dialogger d;
    ASSERT_TRUE(d.openTLKFile(tlkFile(t)));
    EXPECT_FALSE(d.textIsUtf8());
    EXPECT_EQ(d.GetStringForIndex(2), u"\u00A9");
}

TEST_F(DialoggerRead, EntryZeroDoesNotDecideTheEncoding)
{
    // Entry 0 is never read and always written as "Bad Strref", so its bytes
    // must not turn a UTF-8 table into Windows-1252.
    RawTable t;
    // FF and FE cannot occur in UTF-8, so a check that included this entry would be sure to fail.
    t.entries = {textEntry("\xFF\xFE not text"), textEntry("caf\xC3\xA9")};
    Dialogger d;
    ASSERT_TRUE(d.openTLKFile(tlkFile(t)));
    EXPECT_TRUE(d.textIsUtf8());
    EXPECT_EQ(d.GetStringForIndex(1), u"caf\u00E9");
}

TEST_F(DialoggerRead, ResRefBytesReadAsWindows1252InEveryTable)
{
    struct Case {
        const char* name;
        QByteArray text;
    };
    const Case cases[] = {{"Utf8Table", "caf\xC3\xA9"}, {"Windows1252Table", "caf\xE9"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawTable t;
        // A lone E9 is not valid UTF-8, yet it must not count against the table: the text of the
        // first case still has to come out as "café". The resref has its own fixed encoding, apart
        // from the one chosen for the texts.
        t.entries = {textEntry(""), RawEntry{3, "vo_\xE9t\xE9", c.text, 0, {}, {}}};
        Dialogger d;
        ASSERT_TRUE(d.openTLKFile(tlkFile(t)));
        // Has to come before the resref check, since this lookup is what loads the resref.
        EXPECT_EQ(d.GetStringForIndex(1), u"caf\u00E9");
        EXPECT_EQ(d.GetResRefForIndex(1), u"vo_\u00E9t\u00E9");
    }
}

} // namespace
} // namespace wg
