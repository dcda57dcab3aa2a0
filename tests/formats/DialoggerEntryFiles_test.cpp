// Entry files (reference[.name].en.upt), the all-entries export and the
// difference between two talk tables.
#include "formats/Dialogger.h"

#include "DialoggerTlkBytes.h"
#include "foundation/BugReporterModule.h"
#include "platform/RuntimeException.h"
#include "support/ScriptedDialogService.h"
#include "support/TempRoot.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace wg {
namespace {

using namespace Qt::StringLiterals;

using tlktest::RawEntry;
using tlktest::RawTable;
using tlktest::textEntry;
using tlktest::tlkBytes;

class DialoggerEntryFiles : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        ScriptedDialogService::installed().reset();
        ASSERT_TRUE(QDir().mkpath(root() + QStringLiteral("out")));
    }
    void TearDown() override
    {
        ScriptedDialogService::installed().reset();
        TempRootTest::TearDown();
    }
    [[nodiscard]] FolderItem outFolder() const { return FolderItem(root() + QStringLiteral("out")); }
    [[nodiscard]] QStringList written() const
    {
        QStringList names = QDir(root() + QStringLiteral("out")).entryList(QDir::Files);
        std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
            return a.section(u'.', 0, 0).toLongLong() < b.section(u'.', 0, 0).toLongLong();
        });
        return names;
    }
    [[nodiscard]] QByteArray entryFile(const QString& name) const { return readFile(root() + QStringLiteral("out/") + name); }

    bool open(Dialogger& d, const QList<QByteArray>& texts, const QString& name = QStringLiteral("dialog.tlk"))
    {
        RawTable t;
        for (const QByteArray& text : texts)
            t.entries.append(textEntry(text));
        return d.openTLKFile(FolderItem(writeFile(name, tlkBytes(t))));
    }
};

TEST_F(DialoggerEntryFiles, FileNamesTable)
{
    Dialogger d;
    ASSERT_TRUE(open(d, {"", "One", "Two", "", "", "", "", "", "", "", "", "", "Twelve"}));
    struct Case {
        qint32 reference;
        const char16_t* name;
        const char16_t* file;
    };
    const Case cases[] = {
        {12, u"", u"12.en.upt"},
        {12, u"Fireball.Name", u"12.Fireball.Name.en.upt"},
        {12, u".Name", u"12..Name.en.upt"},
        {16777228, u"Fireball.Name", u"16777228.Fireball.Name.en.upt"},
        {12, u"../../escape", u"12..._.._escape.en.upt"},
        {12, u"a\\b/c", u"12.a_b_c.en.upt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.file).toStdString());
        d.saveTalkEntryToFile(c.reference, outFolder(), QString::fromUtf16(c.name));
        EXPECT_EQ(entryFile(QString::fromUtf16(c.file)), "Twelve");
    }
    EXPECT_EQ(written().size(), 6);
    EXPECT_EQ(QDir(root()).entryList(QStringList() << u"*.upt"_s, QDir::Files).size(), 0);
}

TEST_F(DialoggerEntryFiles, LineEndsBecomeCrLfWithNoneAdded)
{
    Dialogger d;
    d.initTLKFile();
    d.saveStringValueToDictionary(1, QStringLiteral("a\nb\rc\r\nd"), false);
    d.saveStringValueToDictionary(2, QStringLiteral("\u00E9t\u00E9 \u2014"), false);
    d.saveTalkEntryToFile(1, outFolder(), QString());
    d.saveTalkEntryToFile(2, outFolder(), QString());
    EXPECT_EQ(entryFile(u"1.en.upt"_s), "a\r\nb\r\nc\r\nd");
    EXPECT_EQ(entryFile(u"2.en.upt"_s), "\xC3\xA9t\xC3\xA9 \xE2\x80\x94");
}

TEST_F(DialoggerEntryFiles, NothingWrittenTable)
{
    Dialogger d;
    ASSERT_TRUE(open(d, {"", "One"}));
    d.saveTalkEntryToFile(1, FolderItem(), QString());
    d.saveTalkEntryToFile(1, FolderItem(root() + QStringLiteral("absent")), QString());
    d.saveTalkEntryToFile(2, outFolder(), QString());   // not in the table
    d.saveTalkEntryToFile(-4, outFolder(), QString());
    // A name too long to create is a failure the user is told of.
    EXPECT_THROW(d.saveTalkEntryToFile(1, outFolder(), QString(300, u'x')), IOException);
    EXPECT_TRUE(written().isEmpty());
    EXPECT_FALSE(QFile::exists(root() + QStringLiteral("absent")));
}

TEST_F(DialoggerEntryFiles, EntryWithoutTextGivesAnEmptyFileOnlyWhenAskedDirectly)
{
    Dialogger d;
    ASSERT_TRUE(open(d, {"", "", "Two"}));
    d.saveTalkEntryToFile(1, outFolder(), QString());
    EXPECT_EQ(written(), QStringList({u"1.en.upt"_s}));
    EXPECT_EQ(entryFile(u"1.en.upt"_s), "");
    QFile::remove(root() + QStringLiteral("out/1.en.upt"));
    d.SaveAllEntries(outFolder());
    EXPECT_EQ(written(), QStringList({u"0.en.upt"_s, u"2.en.upt"_s}));
}

TEST_F(DialoggerEntryFiles, SaveAllWritesBadStrrefAndTheEntryHeldPastTheEnd)
{
    Dialogger d;
    ASSERT_TRUE(open(d, {"", "One", "Two"}));
    d.saveStringValueToDictionary(3, QStringLiteral("Added"), false);
    d.saveStringValueToDictionary(4, QStringLiteral("Too far"), false);
    d.SaveAllEntries(outFolder());
    EXPECT_EQ(written(), QStringList({u"0.en.upt"_s, u"1.en.upt"_s, u"2.en.upt"_s, u"3.en.upt"_s}));
    EXPECT_EQ(entryFile(u"0.en.upt"_s), "Bad Strref");
    EXPECT_EQ(entryFile(u"3.en.upt"_s), "Added");
    EXPECT_EQ(d.bsholder, nullptr);
}

TEST_F(DialoggerEntryFiles, DiffTable)
{
    Dialogger mine;
    ASSERT_TRUE(open(mine, {"", "Same", "", "Different", "case only", "Longer table", "Changed in memory"},
                     u"mine.tlk"_s));
    Dialogger theirs;
    ASSERT_TRUE(open(theirs, {"", "Same", "Filled there", "Other", "CASE ONLY"}, u"theirs.tlk"_s));
    mine.saveStringValueToDictionary(1, QStringLiteral("Same, edited"), false);
    mine.Diff(&theirs, outFolder());
    EXPECT_EQ(written(), QStringList({u"1.en.upt"_s, u"3.en.upt"_s, u"5.en.upt"_s, u"6.en.upt"_s}));
    EXPECT_EQ(entryFile(u"1.en.upt"_s), "Same, edited");
    EXPECT_EQ(entryFile(u"3.en.upt"_s), "Different");
}

TEST_F(DialoggerEntryFiles, DiffWithoutOtherTableDoesNothing)
{
    Dialogger d;
    ASSERT_TRUE(open(d, {"", "One"}));
    d.Diff(nullptr, FolderItem());
    EXPECT_TRUE(ScriptedDialogService::installed().asked.isEmpty());
    EXPECT_TRUE(written().isEmpty());
}

TEST_F(DialoggerEntryFiles, FolderIsAskedForWhenNoneIsGiven)
{
    struct Case {
        bool diff;
        const char16_t* title;
    };
    const Case cases[] = {
        {false, u"Select Folder To Save Tlk Entries"},
        {true, u"Select Folder To Save Tlk Differences"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.title).toStdString());
        auto& dialogs = ScriptedDialogService::installed();
        dialogs.reset();
        Dialogger d;
        ASSERT_TRUE(open(d, {"", "One"}));
        Dialogger empty;
        empty.initTLKFile();
        // Cancelled: nothing written.
        c.diff ? d.Diff(&empty, FolderItem()) : d.SaveAllEntries(FolderItem());
        ASSERT_EQ(dialogs.asked.size(), 1);
        EXPECT_EQ(dialogs.asked[0].kind, u"folder");
        EXPECT_EQ(dialogs.asked[0].text, QString::fromUtf16(c.title));
        EXPECT_TRUE(written().isEmpty());
        // Answered: written to the chosen folder.
        dialogs.answer(QVariant(root() + QStringLiteral("out")));
        c.diff ? d.Diff(&empty, FolderItem()) : d.SaveAllEntries(FolderItem());
        EXPECT_EQ(entryFile(u"1.en.upt"_s), "One");
        QDir(root() + QStringLiteral("out")).removeRecursively();
        QDir().mkpath(root() + QStringLiteral("out"));
    }
}

TEST_F(DialoggerEntryFiles, ProgressStepTable)
{
    struct Case {
        int entries;
        qint64 step;
    };
    const Case cases[] = {{50, 5}, {100, 5}, {101, 1}, {250, 2}, {10000, 100}, {12000, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        QList<QByteArray> texts(c.entries, QByteArray(""));
        Dialogger d;
        ASSERT_TRUE(open(d, texts, u"step.tlk"_s));
        RecordingProgressBar bar;
        d.setProgessBar(&bar);
        d.SaveAllEntries(outFolder());
        EXPECT_EQ(bar.maximum(), c.entries);
        EXPECT_TRUE(bar.visible);
        QList<qint64> expected;
        for (qint64 i = 0; i <= c.entries; i += c.step)
            expected.append(i);
        EXPECT_EQ(bar.values, expected);
    }
}

} // namespace
} // namespace wg
