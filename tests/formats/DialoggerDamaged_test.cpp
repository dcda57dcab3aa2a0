// Damaged talk tables: a header, record or text that reaches outside the file
// is refused without reading outside it.
#include "formats/Dialogger.h"

#include "DialoggerTlkBytes.h"
#include "support/TempRoot.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

#include <limits>

namespace wg {
namespace {

using namespace Qt::StringLiterals;
using tlktest::put32;
using tlktest::RawEntry;
using tlktest::RawTable;
using tlktest::textEntry;
using tlktest::tlkBytes;

RawTable threeEntries()
{
    RawTable t;
    t.entries = {textEntry(""), textEntry("One"), RawEntry{7, "vo_two", "Two", 1.0f, {}, {}}};
    return t;
}

// Reads every entry; the table must hold only what it could read whole.
void readEverything(Dialogger& d)
{
    for (qint32 i = -1; i <= d.Count() + 1; ++i)
        (void)d.GetStringForIndex(i);
    d.ReadAllIntoDictionary();
}

TEST(DialoggerDamaged, HeaderTable)
{
    constexpr qint32 kMax = std::numeric_limits<qint32>::max();
    const QByteArray whole = tlkBytes(threeEntries());
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    auto withHeader = [&](qsizetype at, quint32 value) {
        QByteArray b = whole;
        put32(b, at, value);
        return b;
    };
    const Case cases[] = {
        {"Empty", QByteArray()},
        {"SignatureOnly", whole.left(8)},
        {"HeaderCutShort", whole.left(19)},
        {"EntryTableCutShort", whole.left(20 + 40 * 2 + 39)},
        {"CountPastTheEnd", withHeader(12, 4)},
        {"CountHuge", withHeader(12, static_cast<quint32>(kMax))},
        {"CountNegative", withHeader(12, static_cast<quint32>(-1))},
        {"DataOffsetPastTheEnd", withHeader(16, static_cast<quint32>(whole.size() + 1))},
        {"DataOffsetNegative", withHeader(16, static_cast<quint32>(-20))},
        {"DataOffsetHuge", withHeader(16, static_cast<quint32>(kMax))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = c.bytes;
        QBuffer buffer(&bytes);
        Dialogger d;
        EXPECT_FALSE(d.openTLKFile(buffer));
        EXPECT_EQ(d.Count(), 0);
        EXPECT_EQ(d.GetStringForIndex(1), u"");
    }
}

TEST(DialoggerDamaged, EntryTable)
{
    constexpr qint32 kMax = std::numeric_limits<qint32>::max();
    struct Case {
        const char* name;
        std::optional<qint32> offset;
        std::optional<qint32> size;
    };
    const Case cases[] = {
        {"OffsetPastTheEnd", 1000, 3},
        {"SizePastTheEnd", 3, 1000},
        {"OffsetNegative", -1, 3},
        {"SizeNegative", 0, -3},
        {"OffsetAndSizeHuge", kMax, kMax},
        {"SizeHuge", 0, kMax},
        {"OneBytePastTheEnd", 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawTable t = threeEntries();
        t.entries[2].textOffset = c.offset;
        t.entries[2].textSize = c.size;
        QByteArray bytes = tlkBytes(t);
        QBuffer buffer(&bytes);
        Dialogger d;
        ASSERT_TRUE(d.openTLKFile(buffer));
        QString text = u"before"_s;
        EXPECT_FALSE(d.GetStringForIndex(2, text));
        EXPECT_EQ(text, u"");
        // The record's other fields were whole and are kept.
        EXPECT_EQ(d.GetResRefForIndex(2), u"vo_two");
        EXPECT_EQ(d.GetStringForIndex(1), u"One");
        readEverything(d);
        EXPECT_FALSE(d.dictData->contains(2));
    }
}

TEST(DialoggerDamaged, TruncatedStringDataKeepsTheWholeEntries)
{
    const QByteArray whole = tlkBytes(threeEntries());
    QByteArray cut = whole.left(whole.size() - 1);
    QBuffer buffer(&cut);
    Dialogger d;
    ASSERT_TRUE(d.openTLKFile(buffer));
    EXPECT_EQ(d.GetStringForIndex(1), u"One");
    EXPECT_EQ(d.GetStringForIndex(2), u"");
    readEverything(d);
    EXPECT_EQ(d.dictData->size(), 2);
}

class DialoggerDamagedFile : public TempRootTest {};

TEST_F(DialoggerDamagedFile, FileShortenedAfterOpenIsReadSafely)
{
    const QString path = writeFile(u"table.tlk"_s, tlkBytes(threeEntries()));
    Dialogger d;
    ASSERT_TRUE(d.openTLKFile(FolderItem(path)));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(tlkBytes(threeEntries()).left(30));
    }
    QString text;
    EXPECT_FALSE(d.GetStringForIndex(2, text));
    EXPECT_EQ(text, u"");
    readEverything(d);
    EXPECT_EQ(d.dictData->size(), 1);
}

TEST_F(DialoggerDamagedFile, DamagedTableWritesOnlyItsWholeEntries)
{
    RawTable t = threeEntries();
    t.entries.append(RawEntry{1, {}, "Lost", 0, 5000, 4});
    t.entries.append(textEntry("Four"));
    Dialogger d;
    ASSERT_TRUE(d.openTLKFile(FolderItem(writeFile(u"damaged.tlk"_s, tlkBytes(t)))));
    ASSERT_TRUE(d.WriteTLKFile(FolderItem(root() + QStringLiteral("mended.tlk"))));
    Dialogger again;
    ASSERT_TRUE(again.openTLKFile(FolderItem(root() + QStringLiteral("mended.tlk"))));
    EXPECT_EQ(again.Count(), 5);
    EXPECT_EQ(again.GetStringForIndex(2), u"Two");
    EXPECT_EQ(again.GetStringForIndex(3), u"");
    EXPECT_EQ(again.GetStringForIndex(4), u"Four");
}

TEST_F(DialoggerDamagedFile, NonRegularFilesAreRefused)
{
    Dialogger d;
    EXPECT_FALSE(d.openTLKFile(FolderItem(u"/dev/zero"_s)));
    EXPECT_FALSE(d.openTLKFile(FolderItem(root())));
}

} // namespace
} // namespace wg
