// Every writer of this layer on a full disk (a file-size limit stands for
// it): the save says it failed, with the system's reason where the writer
// reports one, and the old file stays byte for byte. The new content is small
// enough to stay in the save's buffer until the end, where a write-then-commit
// once lost the failure of the last flush.
#include "formats/Dialogger.h"
#include "formats/DifferenceOutput.h"
#include "formats/HighlightDefinition.h"
#include "formats/INI.h"
#include "formats/TwoDayer.h"

#include "DialoggerTlkBytes.h"
#include "TwoDayerTestSupport.h"
#include "platform/RuntimeException.h"
#include "support/FileSizeLimit.h"

#include <QDir>

#include <gtest/gtest.h>

namespace wg {
namespace {

// Runs the savers of several formats under a file-size limit of 2048 bytes and checks that they
// report failure and leave the target as it was. Each test writes the old file first, gives the
// object content that does not fit, and saves inside a block that holds the FileSizeLimit.
// Results, messages and caught exceptions go into variables declared before the block and are
// checked after it, when the limit no longer applies. The checks then compare the old bytes and
// look for leftover files.
constexpr rlim_t kFull = 2048;       // what the disk still takes
// Nearly three times the limit, so content that holds this value cannot fit, whatever the format
// adds around it.
const QByteArray kLong(6000, 'w');   // a value the disk has no room for

// The aliases below are this same class under other names. TEST_F takes the suite's name from its
// first argument, so each format's tests are reported as their own suite.
class SaveOnFullDisk : public TwoDayerTest {
protected:
    // Only the named file is in its folder: no temporary file stays behind.
    void expectAlone(const QString& path) const
    {
        // Works only if the test puts the target alone into its folder, which is why the tests
        // give each file a subfolder of its own. Hidden entries count as well.
        const QFileInfo info(path);
        EXPECT_EQ(QDir(info.absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{info.fileName()});
    }
};

using INIFullDisk = SaveOnFullDisk;
using TwoDayerFullDisk = SaveOnFullDisk;
using DialoggerFullDisk = SaveOnFullDisk;
using HighlightDefinitionFullDisk = SaveOnFullDisk;
using DifferenceOutputFullDisk = SaveOnFullDisk;

TEST_F(INIFullDisk, SaveAndSaveToFailAndKeepTheOldFile)
{
    const QByteArray old = "[Game]\r\nName=old\r\n";
    const QString path = writeFile(QStringLiteral("ini/settings.ini"), old);
    // SaveTo gets a second, already existing file, so that it too has old content to lose.
    const QString other = writeFile(QStringLiteral("other/copy.ini"), old);
    INI ini;
    ASSERT_TRUE(ini.Open(FolderItem(path), false));
    ini.Value(QStringLiteral("Game"), QStringLiteral("Name"), QString::fromLatin1(kLong));
    // Both start as true, so only a save that really returned false passes the checks below.
    bool saved = true;
    bool savedTo = true;
    {
        const FileSizeLimit full(kFull);
        saved = ini.Save(false);
        savedTo = ini.SaveTo(FolderItem(other));
    }
    EXPECT_FALSE(saved);
    EXPECT_FALSE(savedTo);
    EXPECT_EQ(readFile(path), old);
    EXPECT_EQ(readFile(other), old);
    expectAlone(path);
    expectAlone(other);
}

// A backup that was asked for and cannot be made (the disk takes the short
// new file but not the long old one's copy) stops the save: the file keeps
// the state the backup should have kept, and the reason is given.
TEST_F(INIFullDisk, ABackupThatCannotBeMadeStopsTheSave)
{
    // The old file has 6015 bytes and is written before the limit applies. The new content is a
    // few dozen bytes at most and would fit, so only the copy for the backup can fail.
    const QByteArray old = "[Game]\r\nName=" + kLong + "\r\n";
    const QString path = writeFile(QStringLiteral("ini/settings.ini"), old);
    INI ini;
    ASSERT_TRUE(ini.Open(FolderItem(path), false));
    ini.Value(QStringLiteral("Game"), QStringLiteral("Name"), QStringLiteral("short"));
    bool saved = true;
    {
        const FileSizeLimit full(kFull);
        saved = ini.Save(true);
    }
    EXPECT_FALSE(saved);
    // Only the beginning is compared, as the system's reason follows the colon.
    EXPECT_TRUE(ini.saveError().startsWith(QStringLiteral("its backup settings.bak could not be made: ")))
        << ini.saveError().toStdString();
    EXPECT_EQ(readFile(path), old);
    // Also shows that no partly written settings.bak stays behind.
    expectAlone(path);
}

TEST_F(TwoDayerFullDisk, WriteAndSqlExportFailWithTheReason)
{
    const QByteArray old = "2DA V2.0\n\n\tLabel\n0\told\n";
    const QString path = writeFile(QStringLiteral("tables/spells.2da"), old);
    const QString sql = writeFile(QStringLiteral("sql/spells.sql"), "old script");
    TwoDayer table;
    // The table is read from text and not from the file at path, so the old file there is merely
    // the target of the write.
    ASSERT_TRUE(readText(table, "2DA V2.0\n\n\tLabel\n0\t" + kLong + "\n", QStringLiteral("spells.2da")));
    // An optional tells "nothing was thrown" from an exception with an empty message.
    std::optional<QString> writeError;
    bool exported = true;
    {
        const FileSizeLimit full(kFull);
        // The two writers report differently: Write throws an IOException, while saveSQLFile
        // returns false and leaves the reason in sqlError.
        try {
            (void)table.Write(FolderItem(path));
        } catch (const IOException& e) {
            writeError = e.Message;
        }
        exported = table.saveSQLFile(FolderItem(sql));
    }
    // An assertion that ends the test, because the next line reads the optional's value.
    ASSERT_TRUE(writeError);
    // The system's text for EFBIG, the error a write past the file-size limit gives.
    EXPECT_TRUE(writeError->contains(QStringLiteral("File too large"))) << writeError->toStdString();
    EXPECT_FALSE(exported);
    EXPECT_TRUE(table.sqlError().contains(QStringLiteral("File too large"))) << table.sqlError().toStdString();
    EXPECT_EQ(readFile(path), old);
    EXPECT_EQ(readFile(sql), "old script");
    expectAlone(path);
    expectAlone(sql);
}

TEST_F(DialoggerFullDisk, TableSqlAndEntryFilesFailAndKeepTheOldFiles)
{
    using namespace tlktest;
    RawTable t;
    // Entry 1 is the one edited and exported below; entry 0 only fills the first place.
    t.entries = {textEntry("Bad Strref"), textEntry("old text")};
    const QByteArray old = tlkBytes(t);
    const QString path = writeFile(QStringLiteral("tlk/dialog.tlk"), old);
    const QString sql = writeFile(QStringLiteral("sql/dialog.sql"), "old script");
    const QString entry = writeFile(QStringLiteral("entries/1.en.upt"), "old entry");
    Dialogger d;
    // The table is opened from the same file it is later written to, so a failed write must not
    // harm its own source.
    ASSERT_TRUE(d.openTLKFile(FolderItem(path)));
    d.saveStringValueToDictionary(1, QString::fromLatin1(kLong), false);
    bool written = true;
    QString writeError;
    bool exported = true;
    QString sqlError;
    std::optional<QString> entryError;
    {
        const FileSizeLimit full(kFull);
        written = d.WriteTLKFile(FolderItem(path));
        // Fetched right after each call, since the next save may replace the message.
        writeError = d.lastError();
        exported = d.saveSQLFile(FolderItem(sql));
        sqlError = d.lastError();
        try {
            // Takes the folder and not a file; the file it would replace there is 1.en.upt.
            d.saveTalkEntryToFile(1, FolderItem(root() + QStringLiteral("entries")), QString());
        } catch (const IOException& e) {
            entryError = e.Message;
        }
    }
    EXPECT_FALSE(written);
    EXPECT_TRUE(writeError.contains(QStringLiteral("File too large"))) << writeError.toStdString();
    EXPECT_FALSE(exported);
    EXPECT_TRUE(sqlError.contains(QStringLiteral("File too large"))) << sqlError.toStdString();
    ASSERT_TRUE(entryError);
    EXPECT_TRUE(entryError->contains(QStringLiteral("File too large"))) << entryError->toStdString();
    EXPECT_EQ(readFile(path), old);
    EXPECT_EQ(readFile(sql), "old script");
    EXPECT_EQ(readFile(entry), "old entry");
    expectAlone(path);
    expectAlone(sql);
    expectAlone(entry);
    // The table still reads its unchanged file.
    EXPECT_EQ(d.GetStringForIndex(1), QString::fromLatin1(kLong));
}

TEST_F(HighlightDefinitionFullDisk, SaveFailsAndKeepsTheOldFile)
{
    const QString path = writeFile(QStringLiteral("hl/nss.xml"), "<old/>");
    HighlightDefinition d;
    ASSERT_TRUE(d.loadFromXml(QStringLiteral("<highlightDefinition version=\"1.0\"><contexts><highlightContext "
                                             "highlightColor=\"0000FF\"><keywords><string>")
                              + QString::fromLatin1(kLong)
                              + QStringLiteral("</string></keywords></highlightContext></contexts>"
                                               "</highlightDefinition>")));
    bool saved = true;
    {
        const FileSizeLimit full(kFull);
        // Reports by its return value alone, so no reason is checked here.
        saved = d.saveAsXml(FolderItem(path));
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(readFile(path), "<old/>");
    expectAlone(path);
}

TEST_F(DifferenceOutputFullDisk, AnUpdateScriptThatCannotBeWrittenIsReported)
{
    (void)writeFile(QStringLiteral("new/spells.2da"), "2DA V2.0\n\n\tLabel\n0\t" + kLong + "\n");
    (void)writeFile(QStringLiteral("old/spells.2da"), "2DA V2.0\n\n\tLabel\n0\tshort\n");
    // The old script lies where saveRow puts its result for this row, so the test can tell whether
    // it was replaced.
    const QString script = writeFile(QStringLiteral("result/spells.UPD"), "old script");
    // Filled by hand in place of a real comparison. The folders lead to the two tables, whose only
    // difference is the label, 6000 characters in the newer one, so the script that carries it
    // exceeds the limit.
    CompareRow row;
    row.status = QStringLiteral("Different");
    row.subFolder = QStringLiteral("/");
    row.fileName = QStringLiteral("spells.2da");
    row.olderFolder = root() + QStringLiteral("old/");
    row.newerFolder = root() + QStringLiteral("new/");
    row.type = QStringLiteral("2da");
    std::optional<QString> error;
    {
        const FileSizeLimit full(kFull);
        try {
            (void)DifferenceOutput::saveRow(row, FolderItem(root() + QStringLiteral("result")));
        } catch (const IOException& e) {
            error = e.Message;
        }
    }
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->contains(QStringLiteral("File too large"))) << error->toStdString();
    EXPECT_EQ(readFile(script), "old script");
    // The folder still holds the old script alone, with no partial result beside it.
    expectAlone(script);
}

} // namespace
} // namespace wg
