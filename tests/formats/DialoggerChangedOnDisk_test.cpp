// A talk table whose file another program changes while it is open: the
// table reads no more entries from it and refuses to save, saying so, and the
// other program's file stays as that program left it. The table's own saves
// are not such a change.
#include "formats/Dialogger.h"

#include "DialoggerTlkBytes.h"
#include "platform/RuntimeException.h"
#include "support/ActingUser.h"
#include "support/FileRewrite.h"
#include "support/RecordingProgressBar.h"
#include "support/TempRoot.h"
#include "support/UnwatchedFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace wg {
namespace {

using tlktest::RawEntry;
using tlktest::RawTable;
using tlktest::textEntry;
using tlktest::tlkBytes;

QByteArray table(const QList<QByteArray>& texts)
{
    RawTable t;
    for (const QByteArray& text : texts)
        t.entries.append(textEntry(text));
    return tlkBytes(t);
}

using DialoggerChangedOnDisk = TempRootTest;

TEST_F(DialoggerChangedOnDisk, ReadingAndSavingStopWithTheMessage)
{
    struct Case {
        const char* name;
        std::function<QByteArray(const QString& path)> change;  // returns the file's new bytes
    };
    const QByteArray other = table({"Bad Strref", "theirs one", "theirs two", "theirs three and more"});
    const Case cases[] = {
        {"rewritten in place",
         [&](const QString& path) {
             QFile f(path);
             EXPECT_TRUE(f.open(QIODevice::ReadWrite | QIODevice::Truncate));
             f.write(other);
             return other;
         }},
        {"cut short",
         [](const QString& path) {
             EXPECT_TRUE(QFile::resize(path, 60));
             QFile f(path);
             EXPECT_TRUE(f.open(QIODevice::ReadOnly));
             return f.readAll();
         }},
        {"rewritten in place to the same size, its times put back",
         [](const QString& path) {
             const QByteArray twin = table({"Bad Strref", "ONE", "TWO", "THREE"});
             EXPECT_EQ(twin.size(), QFileInfo(path).size());
             EXPECT_TRUE(test::rewriteKeepingTimes(path, twin));
             return twin;
         }},
        {"replaced by a rename",
         [&](const QString& path) {
             const QString fresh = path + QStringLiteral(".new");
             QFile f(fresh);
             EXPECT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(other);
             f.close();
             EXPECT_EQ(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()), 0);
             return other;
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(QStringLiteral("t%1/dialog.tlk").arg(++n), table({"Bad Strref", "one", "two", "three"}));
        Dialogger d;
        ASSERT_TRUE(d.openTLKFile(FolderItem(path)));
        EXPECT_EQ(d.GetStringForIndex(1), QStringLiteral("one"));
        EXPECT_FALSE(d.fileChanged());

        const QByteArray theirs = c.change(path);

        QString text = QStringLiteral("untouched");
        EXPECT_FALSE(d.GetStringForIndex(2, text));
        EXPECT_TRUE(d.fileChanged());
        EXPECT_EQ(d.lastError(), QStringLiteral("the talk table changed on disk; reopen it"));
        EXPECT_EQ(d.GetStringForIndex(1), QStringLiteral("one"));  // held before the change

        d.saveStringValueToDictionary(1, QStringLiteral("mine"), false);
        EXPECT_FALSE(d.WriteTLKFile(FolderItem(path)));
        EXPECT_FALSE(d.WriteTLKFile(FolderItem(root() + QStringLiteral("copy.tlk"))));
        EXPECT_EQ(d.lastError(), QStringLiteral("the talk table changed on disk; reopen it"));
        EXPECT_EQ(readFile(path), theirs);
        EXPECT_FALSE(QFile::exists(root() + QStringLiteral("copy.tlk")));
    }
}

// Metadata changed under the open table (its mode set again, a backup's hard
// link, a tagger's attribute, the access time put back, a rename away and
// back): a lookup on its own, a run of lookups whose kept stream meets the
// change between two reads, and a save all go on; the bytes are read once to
// confirm the change, not once per lookup. After the table's own save a
// second change is confirmed against the bytes that save wrote. Tables up to
// the digest taken at once are confirmed against it, watched or not (a write
// through a shared mapping raises no event), and the change may come at once
// where the table is watched; an unwatched one larger than the digest taken
// at once is digested on the worker, and the change comes once that digest is
// taken.
TEST_F(DialoggerChangedOnDisk, AChangeOfMetadataAloneKeepsLookupsAndSaves)
{
    int n = 0;
    for (const bool watched : {true, false}) {
        std::optional<test::UnwatchedFiles> unwatched;
        if (!watched)
            unwatched.emplace();
        for (const qsizetype length : {qsizetype(300000), qsizetype(FileContent::kDigestNowLimit / 3)}) {
            // Texts longer than a kept stream's window: each is a read of its own.
            auto text = [length](int i) { return QByteArray(length, char('a' + i)); };
            auto shown = [&](int i) { return QString::fromLatin1(text(i)); };
            const QByteArray ours = table({"Bad Strref", text(1), text(2), text(3), text(4)});
            for (const test::MetadataChangeCase& c : test::kMetadataChanges) {
                SCOPED_TRACE(std::string(c.name) + ", a table of " + std::to_string(ours.size()) + " bytes" +
                             (watched ? ", watched" : ", unwatched"));
                const QString path = writeFile(QStringLiteral("m%1/dialog.tlk").arg(++n), ours);
                Dialogger d;
                ASSERT_TRUE(d.openTLKFile(FolderItem(path)));
                EXPECT_EQ(d.GetStringForIndex(1), shown(1));
                if (watched && !d.fileContent().isWatched())
                    GTEST_SKIP() << "the temporary folder is not on a local file system";
                if (!watched) {
                    ASSERT_TRUE(d.fileContent().isSettled());
                }
                ASSERT_TRUE(test::changeMetadataOnly(path, c.change));
                const quint64 confirms = FileContent::confirmCount();
                EXPECT_EQ(d.GetStringForIndex(2), shown(2));
                {
                    DialoggerLookups run(d);
                    EXPECT_EQ(d.GetStringForIndex(3), shown(3));
                    ASSERT_TRUE(test::changeMetadataOnly(path, c.change));
                    EXPECT_EQ(d.GetStringForIndex(4), shown(4));
                }
                // One per change time met, where there is a digest.
                EXPECT_EQ(FileContent::confirmCount() - confirms,
                          watched && ours.size() > FileContent::kDigestNowLimit ? 0u : 2u);
                EXPECT_FALSE(d.fileChanged());
                EXPECT_EQ(d.lastError(), QString());

                d.saveStringValueToDictionary(1, QStringLiteral("mine"), false);
                ASSERT_TRUE(d.WriteTLKFile(FolderItem(path))) << d.lastError().toStdString();
                EXPECT_EQ(d.fileContent().isWatched(), watched);
                if (!watched) {
                    ASSERT_TRUE(d.fileContent().isSettled());
                }
                ASSERT_TRUE(test::changeMetadataOnly(path, c.change));
                d.saveStringValueToDictionary(2, QStringLiteral("mine too"), false);
                ASSERT_TRUE(d.WriteTLKFile(FolderItem(path))) << d.lastError().toStdString();
                Dialogger reopened;
                ASSERT_TRUE(reopened.openTLKFile(FolderItem(path)));
                EXPECT_EQ(reopened.GetStringForIndex(1), QStringLiteral("mine"));
                EXPECT_EQ(reopened.GetStringForIndex(2), QStringLiteral("mine too"));
                EXPECT_EQ(reopened.GetStringForIndex(4), shown(4));
            }
        }
    }
}

// A table larger than the digest taken at once, rewritten to the same size
// with its times put back the moment it was opened, before or while the
// worker reads it: no lookup gives the other bytes, no save is made.
TEST_F(DialoggerChangedOnDisk, ALargeTableRewrittenAsItOpensIsAChange)
{
    const QByteArray ours = table({"Bad Strref", QByteArray(FileContent::kDigestNowLimit, 'o')});
    const QByteArray theirs = table({"Bad Strref", QByteArray(FileContent::kDigestNowLimit, 't')});
    const QString path = writeFile(QStringLiteral("dialog.tlk"), ours);
    Dialogger d;
    ASSERT_TRUE(d.openTLKFile(FolderItem(path)));
    ASSERT_TRUE(test::rewriteKeepingTimes(path, theirs));
    QString text = QStringLiteral("untouched");
    EXPECT_FALSE(d.GetStringForIndex(1, text));
    EXPECT_EQ(text, QStringLiteral("untouched"));
    EXPECT_EQ(d.lastError(), QStringLiteral("the talk table changed on disk; reopen it"));
    d.saveStringValueToDictionary(2, QStringLiteral("mine"), false);
    EXPECT_FALSE(d.WriteTLKFile(FolderItem(path)));
    EXPECT_EQ(readFile(path), theirs);
}

TEST_F(DialoggerChangedOnDisk, OwnSavesKeepTheTableReadable)
{
    const QString path = writeFile(QStringLiteral("dialog.tlk"), table({"Bad Strref", "one", "two"}));
    Dialogger d;
    ASSERT_TRUE(d.openTLKFile(FolderItem(path)));
    d.saveStringValueToDictionary(1, QStringLiteral("first save"), false);
    ASSERT_TRUE(d.WriteTLKFile(FolderItem(path)));
    d.saveStringValueToDictionary(2, QStringLiteral("second save"), false);
    ASSERT_TRUE(d.WriteTLKFile(FolderItem(path)));
    EXPECT_FALSE(d.fileChanged());
    EXPECT_TRUE(d.lastError().isEmpty());

    Dialogger reopened;
    ASSERT_TRUE(reopened.openTLKFile(FolderItem(path)));
    EXPECT_EQ(reopened.GetStringForIndex(1), QStringLiteral("first save"));
    EXPECT_EQ(reopened.GetStringForIndex(2), QStringLiteral("second save"));
}

// Texts far longer than the window a kept stream reads through: entries far
// apart need reads of their own from the file.
QByteArray longText(const char* who, int index, int length = 400)
{
    return QByteArray(who) + ' ' + QByteArray::number(index) + ' ' + QByteArray(length, who[0]);
}

QByteArray bigTable(const char* who, int count, int length = 400)
{
    RawTable t;
    t.entries.append(textEntry("Bad Strref"));
    for (int i = 1; i < count; ++i)
        t.entries.append(textEntry(longText(who, i, length)));
    return tlkBytes(t);
}

void rewriteInPlace(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

void replaceByRename(const QString& path, const QByteArray& bytes)
{
    const QString fresh = path + QStringLiteral(".new");
    QFile f(fresh);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
    f.close();
    ASSERT_EQ(std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()), 0);
}

// A member of a shared group saves a large talk table another member made in
// the group's set-group folder: written in place (a new file could not keep
// its owner), it copies the texts it did not load from that very file. Each
// save, unchanged or with one text changed, keeps every text, the owner,
// group and mode, and is no change to the table itself. Root only: the saves
// run as the user 4000 of group 4100.
TEST_F(DialoggerChangedOnDisk, AGroupMemberSavesALargeSharedTableInPlace)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    constexpr qint32 kEntries = 4000;  // about 1.7 MB
    ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
    const QString path = writeFile(QStringLiteral("shared/dialog.tlk"), bigTable("shared", kEntries));
    ASSERT_GT(QFileInfo(path).size(), 1 << 20);
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 4001, 4100), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0664), 0);
    ASSERT_EQ(::chown(QFile::encodeName(root() + QStringLiteral("shared")).constData(), 0, 4100), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(root() + QStringLiteral("shared")).constData(), 02775), 0);
    const QString special = root() + QStringLiteral("member");
    ASSERT_TRUE(QDir().mkpath(special));
    ASSERT_EQ(::chown(QFile::encodeName(special).constData(), 4000, 4000), 0);
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);

    for (const bool change : {false, true}) {
        SCOPED_TRACE(change ? "one text changed" : "unchanged");
        {
            SpecialFolders::setRoot(special);
            const ActingUser member(4000, 4000, {4100});
            ASSERT_TRUE(member.ok());
            Dialogger d;
            ASSERT_TRUE(d.openTLKFile(FolderItem(path)));
            if (change)
                d.saveStringValueToDictionary(kEntries - 1, QStringLiteral("changed last"), false);
            const bool saved = d.WriteTLKFile(FolderItem(path));
            EXPECT_TRUE(saved) << d.lastError().toStdString();
            EXPECT_FALSE(d.fileChanged());
            EXPECT_EQ(d.GetStringForIndex(kEntries / 2), QString::fromLatin1(longText("shared", kEntries / 2)));
        }
        SpecialFolders::setRoot(root());
        Dialogger back;
        ASSERT_TRUE(back.openTLKFile(FolderItem(path)));
        qint32 wrong = 0;
        for (qint32 i = 1; i < kEntries; ++i) {
            const QString expected = change && i == kEntries - 1 ? QStringLiteral("changed last")
                                                                 : QString::fromLatin1(longText("shared", i));
            wrong += back.GetStringForIndex(i) == expected ? 0 : 1;
        }
        EXPECT_EQ(wrong, 0);
        struct stat after {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "written in place";
        EXPECT_EQ(after.st_uid, 4001u);
        EXPECT_EQ(after.st_gid, 4100u);
        EXPECT_EQ(after.st_mode & 07777, 0664u);
        EXPECT_EQ(QDir(special + QStringLiteral("/UserData/Save backups")).entryList(QDir::Files | QDir::Hidden),
                  QStringList());
    }
}

// The talk-table window keeps its stream open from the first lookup. Another
// program's rewrite must stop the lookups, the SQL export and the entry files
// at once, kept stream or not, and nothing of the other file is written.
TEST_F(DialoggerChangedOnDisk, LookupsExportsAndEntryFilesStopAfterAChange)
{
    constexpr int kCount = 3000;
    const QByteArray mine = bigTable("mine", kCount);
    const QByteArray theirs = bigTable("theirs", kCount);
    struct Case {
        const char* name;
        bool kept;
        void (*change)(const QString&, const QByteArray&);
    };
    const Case cases[] = {
        {"kept stream, rewritten in place", true, rewriteInPlace},
        {"kept stream, replaced by a rename", true, replaceByRename},
        {"no kept stream, rewritten in place", false, rewriteInPlace},
        {"no kept stream, replaced by a rename", false, replaceByRename},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = QStringLiteral("t%1/").arg(++n);
        const QString path = writeFile(folder + QStringLiteral("dialog.tlk"), mine);
        ASSERT_TRUE(QDir().mkpath(root() + folder + QStringLiteral("out")));
        const FolderItem out(root() + folder + QStringLiteral("out"));
        Dialogger d;
        ASSERT_TRUE(d.openTLKFile(FolderItem(path)));
        d.bstreamkeepopen = c.kept;
        EXPECT_EQ(d.GetStringForIndex(1), QString::fromLatin1(longText("mine", 1)));

        c.change(path, theirs);

        for (const qint32 index : {2, kCount - 1}) {
            QString text = QStringLiteral("untouched");
            EXPECT_FALSE(d.GetStringForIndex(index, text)) << index;
            EXPECT_FALSE(text.contains(u"theirs")) << index;
        }
        EXPECT_TRUE(d.fileChanged());

        const QString sql = root() + folder + QStringLiteral("dialog.sql");
        EXPECT_FALSE(d.saveSQLFile(FolderItem(sql)));
        EXPECT_EQ(d.lastError(), QStringLiteral("the talk table changed on disk; reopen it"));
        EXPECT_FALSE(QFile::exists(sql));

        for (const auto& run : std::initializer_list<std::function<void()>>{
                 [&] { d.SaveAllEntries(out); },
                 [&] { d.saveTalkEntryToFile(1, out, QString()); },
             }) {
            try {
                run();
                ADD_FAILURE() << "the entry files were written";
            } catch (const IOException& e) {
                EXPECT_EQ(e.Message, QStringLiteral("the talk table changed on disk; reopen it"));
            }
        }
        EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files).isEmpty());
        EXPECT_EQ(readFile(path), theirs);
    }
}

// A run of lookups (one operation of the user's) checks the file when it
// begins and then only per block it reads. Another program's change in the
// middle of a block leaves the entries of that block as the file held them
// when it was read, and the next block read is refused: no text of the other
// file is ever given, and the next operation is refused too.
TEST_F(DialoggerChangedOnDisk, AChangeDuringARunOfLookupsStopsItAtTheNextBlock)
{
    constexpr int kCount = 3000;
    const QByteArray mine = bigTable("mine", kCount);
    const QByteArray theirs = bigTable("theirs", kCount);
    struct Case {
        const char* name;
        void (*change)(const QString&, const QByteArray&);
    };
    const Case cases[] = {{"rewritten in place", rewriteInPlace}, {"replaced by a rename", replaceByRename}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(QStringLiteral("r%1/dialog.tlk").arg(++n), mine);
        Dialogger d;
        ASSERT_TRUE(d.openTLKFile(FolderItem(path)));
        qint32 served = 0;
        qint32 firstRefused = -1;
        {
            const DialoggerLookups run(d);
            EXPECT_EQ(d.GetStringForIndex(1), QString::fromLatin1(longText("mine", 1)));
            c.change(path, theirs);
            for (qint32 i = 2; i < kCount; ++i) {
                QString text = QStringLiteral("untouched");
                if (d.GetStringForIndex(i, text)) {
                    EXPECT_EQ(text, QString::fromLatin1(longText("mine", i))) << i;
                    EXPECT_EQ(firstRefused, -1) << i;
                    ++served;
                } else {
                    EXPECT_FALSE(text.contains(u"theirs")) << i;
                    if (firstRefused < 0)
                        firstRefused = i;
                }
            }
        }
        // The first block read after the change was refused, well before the end.
        EXPECT_GT(served, 0);
        EXPECT_GT(firstRefused, 2);
        EXPECT_LT(firstRefused, kCount - 1);
        EXPECT_TRUE(d.fileChanged());
        EXPECT_EQ(d.lastError(), QStringLiteral("the talk table changed on disk; reopen it"));
        QString text = QStringLiteral("untouched");
        EXPECT_FALSE(d.GetStringForIndex(kCount - 1, text));
        EXPECT_FALSE(text.contains(u"theirs"));
        EXPECT_EQ(readFile(path), theirs);
    }
}

// Reading back a large table entry by entry, as one run of lookups, checks
// its file per block read, not per entry (300,000 entries, under 2,000
// checks), and gives every entry the table wrote.
TEST_F(DialoggerChangedOnDisk, ReadingBackALargeTableChecksTheFilePerBlock)
{
    constexpr qint32 kEntries = 300000;
    RawTable t;
    t.entries.reserve(kEntries);
    t.entries.append(textEntry("Bad Strref"));
    for (qint32 i = 1; i < kEntries; ++i) {
        // Every tenth entry holds no text, as in the games' tables.
        t.entries.append(i % 10 == 9 ? RawEntry{} : textEntry("entry " + QByteArray::number(i) + " of many"));
    }
    const QString path = writeFile(QStringLiteral("dialog.tlk"), tlkBytes(t));
    Dialogger original;
    ASSERT_TRUE(original.openTLKFile(FolderItem(path)));
    original.ReadAllIntoDictionary();
    const FolderItem copyFile(root() + QStringLiteral("copy.tlk"));
    ASSERT_TRUE(original.WriteTLKFile(copyFile));
    Dialogger copy;
    ASSERT_TRUE(copy.openTLKFile(copyFile));
    qint64 mismatches = 0;
    qint64 withText = 0;
    const quint64 before = identityReadCount();
    {
        const DialoggerLookups originalRun(original);
        const DialoggerLookups copyRun(copy);
        for (qint32 i = 0; i < kEntries; ++i) {
            const QString text = copy.GetStringForIndex(i);
            withText += text.isEmpty() ? 0 : 1;
            mismatches += text == original.GetStringForIndex(i) ? 0 : 1;
        }
    }
    const quint64 checks = identityReadCount() - before;
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(withText, kEntries / 10 * 9);
    EXPECT_LT(checks, 2000u);
    EXPECT_FALSE(copy.fileChanged());
}

// A progress bar that rewrites the table's file once the run has got this far.
class RewritingProgressBar final : public ProgressBar {
public:
    RewritingProgressBar(QString path, QByteArray bytes, qint64 at)
        : m_path(std::move(path)), m_bytes(std::move(bytes)), m_at(at) {}
    void setMaximum(qint64) override {}
    void setValue(qint64 value) override
    {
        m_value = value;
        if (value >= m_at && !m_done) {
            m_done = true;
            rewriteInPlace(m_path, m_bytes);
        }
    }
    void setVisible(bool) override {}
    [[nodiscard]] qint64 maximum() const override { return 0; }
    [[nodiscard]] qint64 value() const override { return m_value; }

private:
    QString m_path;
    QByteArray m_bytes;
    qint64 m_at;
    qint64 m_value = 0;
    bool m_done = false;
};

// The file rewritten half-way through a run over every entry: the run fails
// with the message, and each entry file written before holds its own entry's
// text, never a piece of the other file.
TEST_F(DialoggerChangedOnDisk, ARewriteDuringTheEntryFilesEndsTheRun)
{
    // 200 texts of 4 KB: the run reads the file in several pieces, so entries
    // after the rewrite need reads of their own.
    constexpr int kCount = 200;
    constexpr int kLength = 4000;
    const QString path = writeFile(QStringLiteral("dialog.tlk"), bigTable("mine", kCount, kLength));
    ASSERT_TRUE(QDir().mkpath(root() + QStringLiteral("out")));
    Dialogger d;
    ASSERT_TRUE(d.openTLKFile(FolderItem(path)));
    RewritingProgressBar bar(path, bigTable("theirs", kCount, kLength), 40);
    d.setProgessBar(&bar);
    try {
        d.SaveAllEntries(FolderItem(root() + QStringLiteral("out")));
        ADD_FAILURE() << "the run answered success";
    } catch (const IOException& e) {
        EXPECT_EQ(e.Message, QStringLiteral("the talk table changed on disk; reopen it"));
    }
    d.unsetProgessBar();
    EXPECT_TRUE(d.fileChanged());
    const QStringList files = QDir(root() + QStringLiteral("out")).entryList(QDir::Files);
    EXPECT_LT(files.size(), kCount - 1);
    for (const QString& name : files) {
        const int index = name.section(u'.', 0, 0).toInt();
        const QByteArray expected = index == 0 ? QByteArray("Bad Strref") : longText("mine", index, kLength);
        EXPECT_TRUE(readFile(root() + QStringLiteral("out/") + name) == expected) << name.toStdString();
    }
}

} // namespace
} // namespace wg
