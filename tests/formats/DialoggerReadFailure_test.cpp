// A talk table whose file cannot be read whole (a disk's bad stretch, a share
// that drops mid-read): the read that fails, or ends before the bytes the
// file's size promised, stops the table with the system's reason, and a save
// that needs entries it could not read is refused and writes nothing, never
// leaving them out or empty. A read the system splits is continued.
#include "formats/Dialogger.h"

#include "DialoggerTlkBytes.h"
#include "support/ReadFault.h"
#include "support/TempRoot.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <cstring>

#include <gtest/gtest.h>

namespace wg {
namespace {

using test::ReadFault;
using tlktest::RawTable;
using tlktest::textEntry;
using tlktest::tlkBytes;

constexpr int kEntries = 300;

QByteArray textOf(int i) { return QByteArray("entry ") + QByteArray::number(i) + QByteArray(i % 7 * 40, 'x'); }

QByteArray table()
{
    RawTable t;
    t.entries.append(textEntry("Bad Strref"));
    for (int i = 1; i < kEntries; ++i)
        t.entries.append(textEntry(textOf(i)));
    return tlkBytes(t);
}

QString unreadable(const QString& path)
{
    return QStringLiteral("The file \"") + QFileInfo(path).fileName() + QStringLiteral("\" could not be read: ")
           + QString::fromLocal8Bit(std::strerror(EIO)) + u'.';
}

class DialoggerReadFailure : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        m_bytes = table();
        m_path = writeFile(QStringLiteral("dialog.tlk"), m_bytes);
    }
    [[nodiscard]] qint64 texts() const { return 20 + 40 * kEntries; }
    QByteArray m_bytes;
    QString m_path;
};

// The header cannot be read: the table is not opened, and says why; from a
// device as from the file.
TEST_F(DialoggerReadFailure, HeaderThatCannotBeReadRefusesTheOpen)
{
    for (const ReadFault::Kind kind : {ReadFault::Error, ReadFault::Short}) {
        for (const qint64 at : {qint64(0), qint64(12)}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " at " << at);
            const ReadFault fault(m_path, at, kind);
            Dialogger d;
            EXPECT_FALSE(d.openTLKFile(FolderItem(m_path)));
            EXPECT_EQ(d.lastError(), unreadable(m_path));
            QFile in(m_path);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            Dialogger fromDevice;
            EXPECT_FALSE(fromDevice.openTLKFile(in));
            EXPECT_EQ(fromDevice.lastError(), unreadable(m_path));
        }
    }
}

// The entry table or the texts fail part-way, read one by one and whole (as a
// save reads every entry not yet held): the lookup is refused with the reason,
// and neither a save over the file nor one to another file writes anything.
TEST_F(DialoggerReadFailure, EntriesThatCannotBeReadRefuseTheSave)
{
    struct Case {
        const char* name;
        qint64 at;
        int lookedUp;  ///< an entry whose lookup meets the fault
    };
    const Case cases[] = {
        {"an entry record", 20 + 40 * 150 + 30, 150},
        {"a text in the middle", texts() + 20000, kEntries - 1},
    };
    for (const ReadFault::Kind kind : {ReadFault::Error, ReadFault::Short}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", kind " << kind);
            for (const bool whole : {false, true}) {
                Dialogger d;
                ASSERT_TRUE(d.openTLKFile(FolderItem(m_path)));
                EXPECT_EQ(d.GetStringForIndex(1), QString::fromLatin1(textOf(1)));
                const QString copy = root() + QStringLiteral("copy.tlk");
                {
                    const ReadFault fault(m_path, c.at, kind);
                    if (!whole) {
                        QString text = QStringLiteral("untouched");
                        EXPECT_FALSE(d.GetStringForIndex(c.lookedUp, text));
                        EXPECT_TRUE(text.isEmpty());
                        // A failed read is no change of the file.
                        EXPECT_FALSE(d.fileChanged());
                        EXPECT_EQ(d.readFault(), unreadable(m_path));
                        EXPECT_EQ(d.lastError(), unreadable(m_path));
                    }
                    d.saveStringValueToDictionary(1, QStringLiteral("mine"), false);
                    EXPECT_FALSE(d.WriteTLKFile(FolderItem(m_path)));
                    EXPECT_EQ(d.lastError(), unreadable(m_path));
                    EXPECT_FALSE(d.WriteTLKFile(FolderItem(copy)));
                    EXPECT_GT(fault.hits(), 0);
                }
                EXPECT_EQ(readFile(m_path), m_bytes);
                EXPECT_FALSE(QFileInfo::exists(copy));
            }
        }
    }
}

// A failed read is not kept: once the disk reads again the entry is looked
// up, the encoding settled and the save writes every entry with the edit.
TEST_F(DialoggerReadFailure, AFailedReadIsNotKeptOnceTheDiskReadsAgain)
{
    for (const bool firstLookup : {false, true}) {
        SCOPED_TRACE(firstLookup ? "the first lookup's" : "a later lookup's");
        Dialogger d;
        ASSERT_TRUE(d.openTLKFile(FolderItem(m_path)));
        if (!firstLookup)
            EXPECT_EQ(d.GetStringForIndex(1), QString::fromLatin1(textOf(1)));
        {
            const ReadFault fault(m_path, m_bytes.size() - 100, ReadFault::Error);
            QString text;
            EXPECT_FALSE(d.GetStringForIndex(kEntries - 1, text));
            EXPECT_EQ(d.readFault(), unreadable(m_path));
            d.saveStringValueToDictionary(1, QStringLiteral("mine"), false);
            EXPECT_FALSE(d.WriteTLKFile(FolderItem(m_path)));
            EXPECT_EQ(d.lastError(), unreadable(m_path));
        }
        EXPECT_EQ(readFile(m_path), m_bytes);
        QString text;
        EXPECT_TRUE(d.GetStringForIndex(kEntries - 1, text));
        EXPECT_EQ(text, QString::fromLatin1(textOf(kEntries - 1)));
        EXPECT_TRUE(d.readFault().isEmpty());
        const QString copy = root() + QStringLiteral("again%1.tlk").arg(int(firstLookup));
        ASSERT_TRUE(d.WriteTLKFile(FolderItem(copy))) << d.lastError().toStdString();
        Dialogger saved;
        ASSERT_TRUE(saved.openTLKFile(FolderItem(copy)));
        EXPECT_EQ(saved.GetStringForIndex(1), QStringLiteral("mine"));
        for (int i = 2; i < kEntries; ++i)
            ASSERT_EQ(saved.GetStringForIndex(i), QString::fromLatin1(textOf(i))) << i;
    }
}

// A read the system hands back a few bytes at a time is continued: the save
// keeps every entry.
TEST_F(DialoggerReadFailure, SplitReadsKeepEveryEntry)
{
    Dialogger d;
    ASSERT_TRUE(d.openTLKFile(FolderItem(m_path)));
    const QString copy = root() + QStringLiteral("copy.tlk");
    {
        const ReadFault split(m_path, 3, ReadFault::Split);
        d.saveStringValueToDictionary(1, QStringLiteral("mine"), false);
        ASSERT_TRUE(d.WriteTLKFile(FolderItem(copy))) << d.lastError().toStdString();
        EXPECT_GT(split.hits(), 0);
    }
    Dialogger saved;
    ASSERT_TRUE(saved.openTLKFile(FolderItem(copy)));
    EXPECT_EQ(saved.Count(), kEntries);
    EXPECT_EQ(saved.GetStringForIndex(1), QStringLiteral("mine"));
    for (int i = 2; i < kEntries; ++i)
        ASSERT_EQ(saved.GetStringForIndex(i), QString::fromLatin1(textOf(i))) << i;
}

} // namespace
} // namespace wg
