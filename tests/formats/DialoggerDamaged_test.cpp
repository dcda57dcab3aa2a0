// Damaged talk tables: a header, record or text that reaches outside the file
// is refused without reading outside it.
#include "formats/Dialogger.h"

#include "DialoggerTlkBytes.h"
#include "platform/ProgressBar.h"
#include "platform/RuntimeException.h"
#include "support/TempRoot.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <limits>
#include <utility>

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

// A progress bar that cuts the table's file short the first time it moves,
// as another program writing the file at that moment would.
class ShorteningBar final : public ProgressBar {
public:
    explicit ShorteningBar(QString path) : m_path(std::move(path)) {}
    void setMaximum(qint64 maximum) override { m_maximum = maximum; }
    void setValue(qint64 value) override
    {
        m_value = value;
        ++moves;
        if (moves > 1)
            return;
        QFile f(m_path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write("TLK V3.0");
    }
    void setVisible(bool) override {}
    [[nodiscard]] qint64 maximum() const override { return m_maximum; }
    [[nodiscard]] qint64 value() const override { return m_value; }

    int moves = 0;

private:
    QString m_path;
    qint64 m_maximum = 0;
    qint64 m_value = 0;
};

RawTable manyEntries()
{
    RawTable t;
    t.entries.append(textEntry(""));
    for (int i = 1; i < 300; ++i)
        t.entries.append(RawEntry{7, "vo_" + QByteArray::number(i), "Entry " + QByteArray::number(i) + QByteArray(200, 'x'), 1.0f, {}, {}});
    return t;
}

// Whole-table operations while the file is cut short under them: each ends
// normally, with what it read before the cut (a save refuses), and the
// program keeps running.
TEST_F(DialoggerDamagedFile, FileShortenedDuringAnOperationIsReadSafely)
{
    enum class Operation { ReadAll, Write, SaveAllEntries, Diff };
    for (const Operation op : {Operation::ReadAll, Operation::Write, Operation::SaveAllEntries, Operation::Diff}) {
        SCOPED_TRACE(static_cast<int>(op));
        const QString path = writeFile(u"table.tlk"_s, tlkBytes(manyEntries()));
        ASSERT_GT(QFileInfo(path).size(), 60000);
        Dialogger d;
        ASSERT_TRUE(d.openTLKFile(FolderItem(path)));
        ShorteningBar bar(path);
        d.setProgessBar(&bar);
        const QString folder = root() + u"entries"_s;
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        switch (op) {
        case Operation::ReadAll:
            d.ReadAllIntoDictionary();
            EXPECT_EQ(d.dictData->size(), 300);
            EXPECT_EQ(d.GetResRefForIndex(299), u"vo_299");
            break;
        case Operation::Write:
            // What was read from a file cut short is not the table: no copy
            // is made of it, and the user is told why.
            EXPECT_FALSE(d.WriteTLKFile(FolderItem(root() + u"copy.tlk"_s)));
            EXPECT_EQ(d.lastError(), u"the talk table changed on disk; reopen it"_s);
            EXPECT_FALSE(QFileInfo::exists(root() + u"copy.tlk"_s));
            break;
        // Entry files of a table cut short would leave its entries out: the
        // run ends with the reason.
        case Operation::SaveAllEntries:
            try {
                d.SaveAllEntries(FolderItem(folder));
                ADD_FAILURE() << "the run answered success";
            } catch (const IOException& e) {
                EXPECT_EQ(e.Message, u"the talk table changed on disk; reopen it"_s);
            }
            EXPECT_LE(QDir(folder).entryList(QDir::Files).size(), 300);
            break;
        case Operation::Diff: {
            Dialogger other;
            other.initTLKFile();
            try {
                d.Diff(&other, FolderItem(folder));
                ADD_FAILURE() << "the run answered success";
            } catch (const IOException& e) {
                EXPECT_EQ(e.Message, u"the talk table changed on disk; reopen it"_s);
            }
            EXPECT_LE(QDir(folder).entryList(QDir::Files).size(), 300);
            break;
        }
        }
        EXPECT_GT(bar.moves, 0);
        EXPECT_EQ(QFileInfo(path).size(), 8);
        d.unsetProgessBar();
    }
}

// Many entries over one long span: the text decoded in all is bounded, and
// every whole-table operation fails with a clear error instead of filling
// the memory. A few entries sharing a short text are fine.
TEST_F(DialoggerDamagedFile, EntriesSharingOneLongSpanAreBounded)
{
    RawTable t;
    t.entries.append(textEntry(""));
    t.entries.append(textEntry(QByteArray(100 * 1024, 'w')));
    for (int i = 2; i < 2000; ++i)
        t.entries.append(RawEntry{1, {}, {}, 0, 0, 100 * 1024});
    const FolderItem file(writeFile(u"crafted.tlk"_s, tlkBytes(t)));
    const QString folder = root() + u"entries"_s;
    QDir().mkpath(folder);

    enum class Operation { Write, SaveAllEntries, Diff, Sql };
    for (const Operation op : {Operation::Write, Operation::SaveAllEntries, Operation::Diff, Operation::Sql}) {
        SCOPED_TRACE(static_cast<int>(op));
        Dialogger d;
        ASSERT_TRUE(d.openTLKFile(file));
        Dialogger other;
        other.initTLKFile();
        try {
            switch (op) {
            case Operation::Write:
                (void)d.WriteTLKFile(FolderItem(root() + u"out.tlk"_s));
                break;
            case Operation::SaveAllEntries:
                d.SaveAllEntries(FolderItem(folder));
                break;
            case Operation::Diff:
                d.Diff(&other, FolderItem(folder));
                break;
            case Operation::Sql:
                (void)d.saveSQLFile(FolderItem(root() + u"out.sql"_s));
                break;
            }
            ADD_FAILURE() << "the operation ended without an error";
        } catch (const UnsupportedFormatException& e) {
            EXPECT_TRUE(e.Message.contains(u"crafted.tlk"_s)) << e.Message.toStdString();
        }
        EXPECT_LT(d.dictData->size(), 400);
    }
    EXPECT_FALSE(QFileInfo::exists(root() + u"out.tlk"_s));
    EXPECT_FALSE(QFileInfo::exists(root() + u"out.sql"_s));

    RawTable shared;
    shared.entries = {textEntry(""), textEntry("Yes")};
    for (int i = 2; i < 50; ++i)
        shared.entries.append(RawEntry{1, {}, {}, 0, 0, 3});
    Dialogger d;
    ASSERT_TRUE(d.openTLKFile(FolderItem(writeFile(u"shared.tlk"_s, tlkBytes(shared)))));
    ASSERT_TRUE(d.WriteTLKFile(FolderItem(root() + u"shared-out.tlk"_s)));
    Dialogger again;
    ASSERT_TRUE(again.openTLKFile(FolderItem(root() + u"shared-out.tlk"_s)));
    EXPECT_EQ(again.GetStringForIndex(49), u"Yes");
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
