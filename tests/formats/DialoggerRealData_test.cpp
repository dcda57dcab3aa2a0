// Real talk tables, read in place: read, write, read again, same entries.
#include "formats/Dialogger.h"

#include "TestPaths.h"
#include "support/TempRoot.h"

#include <QDirIterator>

#include <gtest/gtest.h>

namespace wg {
namespace {

using namespace Qt::StringLiterals;

// Lists the .tlk files below WG_REALDATA_DIR, subfolders included, in sorted order so that runs
// and their failure traces can be compared. The list is empty when there are none, which the
// round-trip test turns into a skip rather than a failure.
QStringList realTalkTables()
{
    QStringList paths;
    QDirIterator it(QStringLiteral(WG_REALDATA_DIR), {u"*.tlk"_s, u"*.TLK"_s}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(it.next());
    paths.sort();
    return paths;
}

class DialoggerRealData : public TempRootTest {};

TEST_F(DialoggerRealData, EveryTalkTableSurvivesARoundTrip)
{
    const QStringList tables = realTalkTables();
    if (tables.isEmpty())
        GTEST_SKIP() << "no real talk tables at " << WG_REALDATA_DIR;
    for (const QString& path : tables) {
        SCOPED_TRACE(path.toStdString());
        Dialogger original;
        ASSERT_TRUE(original.openTLKFile(FolderItem(path)));
        // The copy goes to the temporary root, so the real table is only read.
        const QString copyPath = root() + QFileInfo(path).fileName();
        ASSERT_TRUE(original.WriteTLKFile(FolderItem(copyPath)));
        Dialogger copy;
        ASSERT_TRUE(copy.openTLKFile(FolderItem(copyPath)));
        EXPECT_EQ(copy.textIsUtf8(), original.textIsUtf8());
        // The copy is read whole up front while the original is looked up entry by entry, so the
        // loop below also compares these two ways of reading.
        copy.ReadAllIntoDictionary();
        original.bstreamkeepopen = true;
        copy.bstreamkeepopen = true;
        int mismatches = 0;
        // The larger count is used because empty entries at the end are not written: the copy may
        // be shorter, and the original must then read as empty at those indexes too.
        const qint32 count = std::max(original.Count(), copy.Count());
        // Stops at ten differences, so one badly read table does not flood the log.
        for (qint32 i = 0; i < count && mismatches < 10; ++i) {
            const QString a = original.GetStringForIndex(i);
            const QString b = copy.GetStringForIndex(i);
            if (a != b || original.GetResRefForIndex(i) != copy.GetResRefForIndex(i)
                || original.GetSoundLengthForIndex(i) != copy.GetSoundLengthForIndex(i)) {
                ++mismatches;
                ADD_FAILURE() << "entry " << i << " differs";
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST_F(DialoggerRealData, SecondGameCustomTableFacts)
{
    const QString path = QStringLiteral(WG_REALDATA_DIR "/tlk/nwn2_custom_kaedrin.tlk");
    if (!QFileInfo::exists(path))
        GTEST_SKIP() << "missing " << path.toStdString();
    Dialogger d;
    ASSERT_TRUE(d.openTLKFile(FolderItem(path)));
    EXPECT_EQ(d.Count(), 16824);
    EXPECT_TRUE(d.textIsUtf8());
    d.ReadAllIntoDictionary();
    qsizetype withText = 0;
    qsizetype nonAscii = 0;
    // Starts at 1: entry 0 is not part of the 2498 texts counted below.
    for (qint32 i = 1; i < d.Count(); ++i) {
        const QString text = d.dictData->value(i);
        if (text.isEmpty())
            continue;
        ++withText;
        // U+FFFD is what a decoder puts in place of malformed bytes, so one here means a text was
        // cut or read in the wrong encoding.
        EXPECT_FALSE(text.contains(QChar(0xFFFD))) << i;
        if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 0x7F; }))
            ++nonAscii;
    }
    EXPECT_EQ(withText, 2498);
    // Pure ASCII reads the same as UTF-8 and as Windows-1252; only a text beyond it shows that the
    // encoding was settled rightly.
    EXPECT_GT(nonAscii, 0);
}

} // namespace
} // namespace wg
