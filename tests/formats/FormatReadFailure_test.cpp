// The text formats' readers (2DA tables, settings files, highlight
// definitions) with a read that fails part-way or ends before the file's
// size: refused with the system's reason, never read as the part that came.
// A read split into short ones gives the whole file.
#include "formats/HighlightDefinition.h"
#include "formats/INI.h"
#include "formats/TwoDayer.h"

#include "platform/FolderItem.h"
#include "platform/RuntimeException.h"
#include "support/ReadFault.h"
#include "support/TempRoot.h"

#include <QFile>

#include <cstring>

#include <gtest/gtest.h>

namespace wg {
namespace {

using test::ReadFault;

// The C library's own wording for EIO, decoded from the local 8-bit encoding, so the expected
// messages follow the platform rather than a fixed English text.
const QString kEio = QString::fromLocal8Bit(std::strerror(EIO));

// Builds a 2DA text whose rows hold the index, a label and three times the index, so table(2) ends
// in "0  row0  0" and "1  row1  3".
QByteArray table(int rows)
{
    QByteArray out = "2DA V2.0\n\n   Label  Cost\n";
    for (int i = 0; i < rows; ++i)
        out += QByteArray::number(i) + "  row" + QByteArray::number(i) + "  " + QByteArray::number(i * 3) + "\n";
    return out;
}

using TwoDayerReadFailure = TempRootTest;

TEST_F(TwoDayerReadFailure, TableThatCannotBeReadWholeRaisesTheReason)
{
    // 40000 rows come to about 900 KB, which leaves plenty of data on both sides of a fault in the
    // middle.
    const QByteArray bytes = table(40000);
    const QString path = writeFile(QStringLiteral("placeables.2da"), bytes);
    const QString told = QStringLiteral("The file \"placeables.2da\" could not be read: %1.").arg(kEio);
    for (const ReadFault::Kind kind : {ReadFault::Error, ReadFault::Short}) {
        // The last position withholds just the final newline. Every row would still look complete
        // there, so only a check on the length read can tell the difference.
        for (const qint64 at : {qint64(0), bytes.size() / 8, bytes.size() - 1}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " at " << at);
            const ReadFault fault(path, at, kind);
            // Both ways into the reader must give the same message. The device overload is handed
            // the name as an argument, while the other takes it from the path.
            for (const bool throughDevice : {false, true}) {
                TwoDayer t;
                try {
                    if (throughDevice) {
                        QFile in(path);
                        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
                        (void)t.Read(in, QStringLiteral("placeables.2da"));
                    } else {
                        (void)t.Read(FolderItem(path));
                    }
                    // Reached only when Read returns instead of throwing. It records the failure
                    // without ending the test, so the remaining combinations still run.
                    ADD_FAILURE() << "read in part, through a device: " << throughDevice;
                } catch (const IOException& e) {
                    EXPECT_EQ(e.Message, told);
                }
            }
        }
    }
    const ReadFault split(path, 1000, ReadFault::Split);
    TwoDayer t;
    ASSERT_TRUE(t.Read(FolderItem(path)));
    EXPECT_EQ(t.getTotalRows(), 40000);
    // Shows that reads really were split; without it the row count could pass on a file that was
    // read in one go.
    EXPECT_GT(split.hits(), 0);
}

using INIReadFailure = TempRootTest;

// Unlike the table reader, Open reports failure by returning false and leaves the reason in
// readError().
TEST_F(INIReadFailure, SettingsFileThatCannotBeReadWholeIsNotOpened)
{
    QByteArray bytes = "[Game Options]\r\nDifficulty Level=3\r\n";
    for (int i = 0; i < 3000; ++i)
        bytes += "Key" + QByteArray::number(i) + "=" + QByteArray(30, 'v') + "\r\n";
    // The last section stands after about 119 KB of filler, so finding its value later shows that
    // the read got to the end.
    bytes += "[Last]\r\nEnd=1\r\n";
    const QString path = writeFile(QStringLiteral("nwn.ini"), bytes);
    for (const ReadFault::Kind kind : {ReadFault::Error, ReadFault::Short}) {
        SCOPED_TRACE(kind);
        const ReadFault fault(path, bytes.size() / 2, kind);
        INI settings;
        EXPECT_FALSE(settings.Open(FolderItem(path), false));
        EXPECT_EQ(settings.readError(), QStringLiteral("The file \"nwn.ini\" could not be read: ") + kEio + u'.');
    }
    const ReadFault split(path, 1, ReadFault::Split);
    INI settings;
    ASSERT_TRUE(settings.Open(FolderItem(path), false));
    EXPECT_TRUE(settings.readError().isEmpty());
    EXPECT_EQ(settings.Value(QStringLiteral("Last"), QStringLiteral("End")), QStringLiteral("1"));
}

using HighlightDefinitionReadFailure = TempRootTest;

TEST_F(HighlightDefinitionReadFailure, DefinitionThatCannotBeReadWholeLoadsNothing)
{
    const QString path = root() + QStringLiteral("NWScript.xml");
    QByteArray xml = "<highlightDefinition version=\"1.0\"><name>NWScript</name>";
    // The padding moves the closing tag well past byte 5000, so the fault strikes inside blanks,
    // before the document is complete.
    xml += QByteArray(20000, ' ');
    xml += "</highlightDefinition>";
    writeFile(QStringLiteral("NWScript.xml"), xml);
    {
        const ReadFault fault(path, 5000, ReadFault::Error);
        HighlightDefinition definition;
        EXPECT_FALSE(definition.loadFromXml(FolderItem(path)));
    }
    // The fault went out of scope with the block above. The same bytes now load, so the earlier
    // refusal came from the read and not from the XML.
    HighlightDefinition definition;
    EXPECT_TRUE(definition.loadFromXml(FolderItem(path)));
}

} // namespace
} // namespace wg
