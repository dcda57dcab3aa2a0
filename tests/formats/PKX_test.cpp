// Package manifests: the ".pkx" text written and read, line for line, and
// the reader's lenient handling of odd texts.
#include "formats/PKX.h"

#include "platform/Services.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

namespace wg {
namespace {

// Writes manifests to text with PKXScript(), reads texts back with PKXScript(text), and checks
// fields and items on both sides. Dates that a text or a caller leaves out come from the clock, so
// the fixture installs a fake one that stands at 2024-05-06 13:14:15 until a test advances it.
// Reading changes the manifest in place: fields the text names are replaced, the others stay, and
// the item list is rebuilt. Most tests therefore start from a new manifest, and tests that reuse
// one do so to show what remains.
class PKXText : public testing::Test {
protected:
    FakeClock m_clock{QDateTime(QDate(2024, 5, 6), QTime(13, 14, 15))};
    // Declared after the clock, so it is destroyed first, while the clock it points to still
    // exists.
    ScopedService<Clock> m_clockGuard{&m_clock, Services::setClock, Services::installedClock};
};

TEST_F(PKXText, NewManifestWritesEighteenLines)
{
    PKX manifest;
    const QString text = manifest.PKXScript();
    EXPECT_EQ(text,
              QStringLiteral("*##############*\nPACKAGENAME: \nDESCRIPTIVENAME: \nVERSION: \nAUTHOR: \nGAME: \n"
                             "FILENAME: \nTYPE: \nSIZE: 0\nCREATED: 2024-05-06\nMODIFIED: 2024-05-06\nMD5: \nSHA1: \n"
                             "CRC32: \nADLER32: \nDESCRIPTION: \n--------------\n*##############*"));
    // The text ends without a line end, so the split gives exactly the 18 lines and no empty last
    // one.
    EXPECT_EQ(text.split(u'\n').size(), 18);
    // The dates were fixed by the first rendering and stay.
    m_clock.advance(std::chrono::hours(48));
    // The clock now stands at 2024-05-08, yet the creation date is still the first moment, with
    // its time of day, although the text shows the date alone.
    EXPECT_EQ(manifest.Created(), QDateTime(QDate(2024, 5, 6), QTime(13, 14, 15)));
    EXPECT_EQ(manifest.PKXScript(), text);
}

TEST_F(PKXText, EachItemAddsTwelveLines)
{
    PKX manifest;
    // The items are brought in by reading a text that has file sections only; fields left out of a
    // section must still be written, empty or with a default.
    manifest.PKXScript(QStringLiteral("--------------\nNAME: a.2da\nSIZE: 5\nCREATED: 2001-02-03\n"
                                      "--------------\nNAME: b.tga\nINSTALLPATH: %NWN2PLAYERFOLDER%/override/"));
    const QString text = manifest.PKXScript();
    const QStringList lines = text.split(u'\n');
    // 18 lines for the package and 12 for each of the two items: a section line and eleven fields.
    ASSERT_EQ(lines.size(), 18 + 24);
    // Index 16 is the section line that closes the package part, 17 to 28 are a.2da, and 29 opens
    // b.tga. The missing MODIFIED takes the clock's date.
    EXPECT_EQ(lines.mid(16, 14),
              QStringList({QStringLiteral("--------------"), QStringLiteral("--------------"),
                           QStringLiteral("NAME: a.2da"), QStringLiteral("FOLDER: "), QStringLiteral("TYPE: "),
                           QStringLiteral("SIZE: 5"), QStringLiteral("CREATED: 2001-02-03"),
                           QStringLiteral("MODIFIED: 2024-05-06"), QStringLiteral("MD5: "), QStringLiteral("SHA1: "),
                           QStringLiteral("CRC32: "), QStringLiteral("ADLER32: "), QStringLiteral("INSTALLPATH: "),
                           QStringLiteral("--------------")}));
    EXPECT_EQ(lines.at(40), QStringLiteral("INSTALLPATH: %NWN2PLAYERFOLDER%/override/"));
    EXPECT_EQ(lines.last(), QStringLiteral("*##############*"));
}

TEST_F(PKXText, RoundTripKeepsWhatIsWrittenAndLosesTheRest)
{
    PKX source;
    source.PackageName(QStringLiteral("  Spaced  "));
    source.DescriptiveName(QStringLiteral("Display"));
    source.Version(QStringLiteral("1.2"));
    source.Author(QStringLiteral("Ann"));
    source.Game(QStringLiteral("NWN2"));
    source.FileName(QStringLiteral("pack.zip"));
    source.Type(QStringLiteral("zip"));
    // Larger than 32 bits can hold, so a narrower type anywhere on the way would change it. The
    // item's 3000000000 below does the same for signed 32 bits.
    source.Size(qint64(5000000000));
    source.Created(QDateTime(QDate(1999, 12, 31), QTime(23, 0)));
    source.Modified(QDateTime(QDate(2010, 1, 2), QTime(1, 2)));
    source.MD5(QStringLiteral("M"));
    source.SHA1(QStringLiteral("S"));
    source.CRC32(QStringLiteral("C"));
    source.Adler32(QStringLiteral("A"));
    // Mixes CR LF, LF and CR with an empty line and an indented one, to show which of these the
    // text keeps.
    source.Description(QStringLiteral("first\r\n\n   indented\rlast"));
    source.Url(QStringLiteral("http://x/"));
    source.PackageControlURL(QStringLiteral("http://y/"));
    source.Dependencies(QStringLiteral("other"));
    source.PreviewImageURL(QStringLiteral("http://z/"));
    // Adds the item last. The text names no package field, so the values set above stay as they
    // are.
    source.PKXScript(QStringLiteral("--------------\nNAME: x.hak\nFOLDER: Pack/\nTYPE: hak\nSIZE: 3000000000\n"
                                    "CREATED: 2003-04-05\nMODIFIED: 2004-05-06\nMD5: m\nSHA1: s\nCRC32: c\n"
                                    "ADLER32: a\nINSTALLPATH: %NWN2PLAYERFOLDER%/hak/"));
    const QString text = source.PKXScript();
    EXPECT_FALSE(text.contains(u'\r'));

    PKX copy;
    copy.PKXScript(text);
    // The reader trims the value, so the spaces around the name are lost.
    EXPECT_EQ(copy.PackageName(), QStringLiteral("Spaced"));
    EXPECT_EQ(copy.DescriptiveName(), QStringLiteral("Display"));
    EXPECT_EQ(copy.Version(), QStringLiteral("1.2"));
    EXPECT_EQ(copy.Author(), QStringLiteral("Ann"));
    EXPECT_EQ(copy.Game(), QStringLiteral("NWN2"));
    EXPECT_EQ(copy.FileName(), QStringLiteral("pack.zip"));
    EXPECT_EQ(copy.Type(), QStringLiteral("zip"));
    EXPECT_EQ(copy.Size(), qint64(5000000000));
    // The text holds the date only. The time is filled in from the clock, so 23:00 comes back as
    // 13:14:15.
    EXPECT_EQ(copy.Created(), QDateTime(QDate(1999, 12, 31), QTime(13, 14, 15)));
    EXPECT_EQ(copy.Modified().date(), QDate(2010, 1, 2));
    EXPECT_EQ(copy.MD5(), QStringLiteral("M"));
    EXPECT_EQ(copy.SHA1(), QStringLiteral("S"));
    EXPECT_EQ(copy.CRC32(), QStringLiteral("C"));
    EXPECT_EQ(copy.Adler32(), QStringLiteral("A"));
    // Line ends become LF, while the empty line and the indentation survive.
    EXPECT_EQ(copy.Description(), QStringLiteral("first\n\n   indented\nlast"));
    // These four fields are not written to the text, so a copy read from it has them empty.
    EXPECT_TRUE(copy.Url().isEmpty());
    EXPECT_TRUE(copy.PackageControlURL().isEmpty());
    EXPECT_TRUE(copy.Dependencies().isEmpty());
    EXPECT_TRUE(copy.PreviewImageURL().isEmpty());
    ASSERT_EQ(copy.items().size(), 1);
    PKXFileItem item = copy.items().valueAt(0);
    EXPECT_EQ(item.FileName(), QStringLiteral("x.hak"));
    EXPECT_EQ(item.Folder(), QStringLiteral("Pack/"));
    EXPECT_EQ(item.Type(), QStringLiteral("hak"));
    EXPECT_EQ(item.Size(), qint64(3000000000));
    EXPECT_EQ(item.Created().date(), QDate(2003, 4, 5));
    EXPECT_EQ(item.Modified().date(), QDate(2004, 5, 6));
    EXPECT_EQ(item.MD5() + item.SHA1() + item.CRC32() + item.Adler32(), QStringLiteral("msca"));
    EXPECT_EQ(item.InstallPath(), QStringLiteral("%NWN2PLAYERFOLDER%/hak/"));
    // A text describes a file but does not link the item to one on disk.
    EXPECT_TRUE(item.File().isNull());
    // What one round trip kept, a second keeps unchanged.
    const QString again = copy.PKXScript();
    PKX third;
    third.PKXScript(again);
    EXPECT_EQ(third.PKXScript(), again);
}

TEST_F(PKXText, ReaderTakesEveryLineEnd)
{
    for (const char* end : {"\n", "\r", "\r\n"}) {
        // The line end is shown in hex, since the characters themselves would be invisible in a
        // failure message.
        SCOPED_TRACE(QByteArray(end).toHex().toStdString());
        const QString e = QString::fromLatin1(end);
        PKX manifest;
        manifest.PKXScript(QStringLiteral("AUTHOR: Bo") + e + QStringLiteral("DESCRIPTION: one") + e +
                           QStringLiteral("two") + e + QStringLiteral("--------------") + e +
                           QStringLiteral("NAME: f.txt") + e);
        EXPECT_EQ(manifest.Author(), QStringLiteral("Bo"));
        // CR LF must count as one line end; taken as two it would give "one\n\ntwo". The section
        // line ends the description and is not part of it.
        EXPECT_EQ(manifest.Description(), QStringLiteral("one\ntwo"));
        EXPECT_EQ(manifest.items().keys(), QStringList({QStringLiteral("f.txt")}));
    }
}

// What odd texts do: a table of (text, expected package fields, expected item names).
TEST_F(PKXText, OddTextsReadAsTheRulesSay)
{
    struct Case {
        const char* name;
        const char* text;
        const char* author;
        const char* description;
        QStringList items;
    };
    // The expected items are the map's keys. Keys ignore case and keep the first spelling, so "a"
    // and then "A" leave just "a". A section opens an item only once a line follows it, even an
    // empty one, and an item without a name is filed under the empty key.
    const Case cases[] = {
        {"marker ends the description", "DESCRIPTION: a\nb\n--------------\nNAME: n", "", "a\nb", {"n"}},
        {"author after description is description", "DESCRIPTION: a\nAUTHOR: x", "", "a\nAUTHOR: x", {}},
        {"description in a file section goes to the package",
         "--------------\nNAME: f\nDESCRIPTION: d\nmore\n--------------\nNAME: g", "", "d\nmore", {"f", "g"}},
        {"section without a name files under the empty key",
         "--------------\nSIZE: 1\n--------------\nTYPE: x", "", "", {""}},
        {"same name twice keeps one", "--------------\nNAME: a\n--------------\nNAME: A", "", "", {"a"}},
        {"two section lines open no item", "--------------\n--------------", "", "", {}},
        {"an empty line between them opens one", "--------------\n\n--------------", "", "", {""}},
        {"marker with a trailing space is ordinary", "--------------\n--------------  \nNAME: z", "", "", {"z"}},
        {"lower-case key matches", "author: low", "low", "", {}},
        {"key with a space inside matches nothing", "AUTH OR: x", "", "", {}},
        {"lines after the last frame are package fields", "*##############*\n*##############*\nAUTHOR: late",
         "late", "", {}},
        {"a line without a colon is a key", "--------------\nNAME", "", "", {""}},
        {"empty text", "", "", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new manifest for each case, because fields a text does not name would otherwise keep
        // the values of the case before.
        PKX manifest;
        manifest.PKXScript(QString::fromUtf8(c.text));
        EXPECT_EQ(manifest.Author(), QString::fromUtf8(c.author));
        EXPECT_EQ(manifest.Description(), QString::fromUtf8(c.description));
        EXPECT_EQ(manifest.items().keys(), c.items);
    }
}

TEST_F(PKXText, ValuesKeepLaterColonsAndSizesTakeTheLeadingNumber)
{
    PKX manifest;
    // A line is split at its first colon, so the colons in the address stay in the value. Sizes
    // read the digits at the front: "12abc" gives 12 and "x" gives 0.
    manifest.PKXScript(QStringLiteral("URL:  http://host:8080/a:b  \nSIZE: 12abc\n--------------\nNAME: n\nSIZE: x"));
    EXPECT_EQ(manifest.Url(), QStringLiteral("http://host:8080/a:b"));
    EXPECT_EQ(manifest.Size(), 12);
    EXPECT_EQ(manifest.items().valueAt(0).Size(), 0);
}

TEST_F(PKXText, SecondTextKeepsFieldsItDoesNotNameAndDropsItems)
{
    PKX manifest;
    manifest.PKXScript(QStringLiteral("AUTHOR: first\nVERSION: 1\n--------------\nNAME: a"));
    manifest.PKXScript(QStringLiteral("VERSION: 2"));
    EXPECT_EQ(manifest.Author(), QStringLiteral("first"));
    EXPECT_EQ(manifest.Version(), QStringLiteral("2"));
    // The items go even though the second text has no file section at all.
    EXPECT_TRUE(manifest.items().isEmpty());
    // A null text names no field, so it leaves the version alone.
    manifest.PKXScript(QString());
    EXPECT_EQ(manifest.Version(), QStringLiteral("2"));
}

TEST_F(PKXText, LineEndInsideASingleLineFieldSplitsOnReading)
{
    PKX manifest;
    manifest.PackageName(QStringLiteral("name\nURL: sneaked"));
    const QString text = manifest.PKXScript();
    // The name is written as it stands, so its second line becomes a line of its own, which the
    // reader then takes for the URL field.
    EXPECT_TRUE(text.contains(QStringLiteral("PACKAGENAME: name\nURL: sneaked\n")));
    PKX copy;
    copy.PKXScript(text);
    EXPECT_EQ(copy.PackageName(), QStringLiteral("name"));
    EXPECT_EQ(copy.Url(), QStringLiteral("sneaked"));
}

TEST_F(PKXText, EmptyDateReadsAsTheMomentOfTheFirstRead)
{
    PKX manifest;
    manifest.Created(QString());
    // 30 hours lie between setting the empty date and reading it, so the result tells the moment
    // of the read, 2024-05-07 19:14:15, from that of the set.
    m_clock.advance(std::chrono::hours(30));
    const QDateTime read = manifest.Created();
    EXPECT_EQ(read, m_clock.now());
    m_clock.advance(std::chrono::hours(1));
    // The first read fixes the date; an hour later the same value comes back.
    EXPECT_EQ(manifest.Created(), read);
}

} // namespace
} // namespace wg
