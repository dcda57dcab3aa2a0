// The archive classes on real game files: read, list, extract, write, read back.
#include "archives/ERF.h"
#include "archives/KEY.h"
#include "formats/Dialogger.h"
#include "platform/RuntimeException.h"

#include "support/ReadFault.h"
#include "support/TempRoot.h"
#include "TestPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cstring>

#include <gtest/gtest.h>

using namespace wg;
using namespace Qt::StringLiterals;

namespace {

// Runs ERF, Dialogger and KEY over game files below WG_REALDATA_DIR, and writes its results under
// a temporary root so that the game files stay as they are. One test takes whole archives through
// export, save and a second read; another places read faults at chosen offsets and expects a
// refusal with the system's error text. The last walks a large key of which one BIF is present.
// The expected counts belong to these particular files and change if a file is exchanged.
QString realData(const QString& relative) { return QStringLiteral(WG_REALDATA_DIR "/") + relative; }

class ArchivesRealData : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        // The empty relative path gives the data folder itself. Skipping in SetUp also keeps the
        // test body from running, so a machine without the files reports skips and not failures.
        if (!QFileInfo::exists(realData(QString())))
            GTEST_SKIP() << "no real game files";
    }
};

// Gives the localized strings without the empty ones, and an empty map when the archive has none.
// A saved archive drops empty texts, so comparing the raw maps would report a difference after a
// correct round trip.
QMap<qint32, QString> withText(const ERF& erf)
{
    QMap<qint32, QString> texts = erf.myLocalizedStrings.value_or(QMap<qint32, QString>());
    texts.removeIf([](const auto& it) { return it.value().isEmpty(); });
    return texts;
}

struct ErfCase {
    const char* file;
    const char* typeWord;
    const char* version;
    qint32 entries;
    // Count as read from the file, empty texts included.
    qint32 strings;
};

TEST_F(ArchivesRealData, ErfFamilyRoundTrips)
{
    const ErfCase cases[] = {
        {"erf/nwn1ee_DockerDemo.mod", "MOD", "V1.0", 14, 0},
        {"erf/nwn2_NWNX4Demo.mod", "MOD", "V1.1", 25, 11},
        {"erf/nwn2_nwnx_include.erf", "ERF", "V1.1", 1, 0},
    };
    for (const ErfCase& c : cases) {
        const QString path = realData(QString::fromLatin1(c.file));
        ERF first;
        ASSERT_TRUE(first.Read(FolderItem(path))) << c.file;
        EXPECT_EQ(first.FileType(), QString::fromLatin1(c.typeWord)) << c.file;
        EXPECT_EQ(first.Version(), QString::fromLatin1(c.version)) << c.file;
        EXPECT_EQ(first.getTotalRows(), c.entries) << c.file;
        EXPECT_EQ(first.myLocalizedStrings ? first.myLocalizedStrings->size() : 0, c.strings) << c.file;

        // Each archive gets a folder of its own, so equal resource names in two archives cannot
        // overwrite each other.
        const QString out = root() + u"extract/"_s + QFileInfo(path).fileName();
        ASSERT_TRUE(QDir().mkpath(out));
        for (qint32 i = 0; i < first.getTotalRows(); ++i)
            first.Export(i, FolderItem(out));
        for (qint32 i = 0; i < first.getTotalRows(); ++i) {
            const QString name = first.getResFullNameForIndex(i);
            // The loop above does not look at how an export went; a resource that was not written
            // shows up here as a file that cannot be opened.
            QFile f(out + u'/' + name);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
            EXPECT_EQ(f.size(), first.getResDataSizeForIndex(i)) << name.toStdString();
        }

        // Keeps the file name because Write takes the type word from the target's extension: a
        // .mod saved as .erf would read back as ERF and fail the FileType check.
        const FolderItem target(root() + QFileInfo(path).fileName());
        ASSERT_TRUE(first.Write(target)) << c.file;
        ERF back;
        ASSERT_TRUE(back.Read(target)) << c.file;
        EXPECT_EQ(back.FileType(), first.FileType());
        EXPECT_EQ(back.Version(), first.Version());
        EXPECT_EQ(back.DescriptionStrRef(), first.DescriptionStrRef());
        // Empty texts are not written (the second game's module holds eleven).
        EXPECT_EQ(withText(back), withText(first)) << c.file;
        ASSERT_EQ(back.getTotalRows(), first.getTotalRows());
        // Write keeps the order of the entries, so the two archives can be compared position by
        // position.
        for (qint32 i = 0; i < first.getTotalRows(); ++i) {
            EXPECT_EQ(back.getResKeyforIndex(i), first.getResKeyforIndex(i));
            EXPECT_EQ(back.getResTypeIntegerForIndex(i), first.getResTypeIntegerForIndex(i));
            EXPECT_EQ(back.getResDataForIndex(i), first.getResDataForIndex(i)) << first.getResKeyforIndex(i).toStdString();
        }
    }
}

// Real files on a disk with a bad stretch: a module whose lists cannot be read
// whole is refused with the reason (split reads give every entry); a copy with
// an entry imported whose save cannot read an entry it copies stays byte for
// byte; a talk table whose texts cannot be read saves nothing.
TEST_F(ArchivesRealData, ReadsThatFailPartWayAreRefused)
{
    // The refusals quote the system's own text for EIO, so the expected messages are built from
    // strerror and do not depend on its wording.
    const QString eio = QString::fromLocal8Bit(std::strerror(EIO));
    const QString module = realData(u"erf/nwn2_NWNX4Demo.mod"_s);
    QFile in(module);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    in.close();
    // The header holds the key list's offset at byte 24, little-endian.
    const qint64 keyList = qFromLittleEndian<qint32>(bytes.constData() + 24);
    {
        // V1.1 key records are 40 bytes wide, so 100 bytes into the list lies within the third
        // record, at 80 to 119: the header reads well and the list fails part way. The fault lives
        // in its own block, so the next read of the module does not meet it.
        const test::ReadFault fault(module, keyList + 100, test::ReadFault::Error);
        ERF erf;
        EXPECT_FALSE(erf.Read(FolderItem(module)));
        EXPECT_EQ(erf.readError(), u"The file \"nwn2_NWNX4Demo.mod\" could not be read: "_s + eio + u'.');
    }
    {
        const test::ReadFault split(module, 512, test::ReadFault::Split);
        ERF erf;
        ASSERT_TRUE(erf.Read(FolderItem(module)));
        EXPECT_EQ(erf.getTotalRows(), 25);
    }
    // The save below targets the file it was read from, so it works on a copy under the test's
    // root.
    const QString copy = writeFile(u"demo.mod"_s, bytes);
    ERF erf;
    ASSERT_TRUE(erf.Read(FolderItem(copy)));
    ASSERT_EQ(erf.Import(FolderItem(writeFile(u"in/added.txt"_s, "added"))), u"added.txt"_s);
    {
        const test::ReadFault fault(copy, bytes.size() / 2, test::ReadFault::Short);
        // Write may refuse by returning false or by throwing an IOException; both count, and the
        // exception's message is checked as well.
        bool written = true;
        try {
            written = erf.Write(FolderItem(copy));
        } catch (const IOException& e) {
            written = false;
            EXPECT_EQ(e.Message, u"The file \"demo.mod\" could not be read: "_s + eio + u'.');
        }
        EXPECT_FALSE(written);
    }
    EXPECT_EQ(readFile(copy), bytes);

    const QString table = realData(u"tlk/nwn2_custom_kaedrin.tlk"_s);
    Dialogger talk;
    ASSERT_TRUE(talk.openTLKFile(FolderItem(table)));
    const QString saved = root() + u"copy.tlk"_s;
    {
        // Set only after the table was opened, so it is the save that meets the fault, when it
        // reads the texts from the table.
        const test::ReadFault fault(table, QFileInfo(table).size() * 2 / 3, test::ReadFault::Error);
        EXPECT_FALSE(talk.WriteTLKFile(FolderItem(saved)));
        EXPECT_EQ(talk.lastError(), u"The file \"nwn2_custom_kaedrin.tlk\" could not be read: "_s + eio + u'.');
    }
    EXPECT_FALSE(QFileInfo::exists(saved));
}

TEST_F(ArchivesRealData, KeyResolvesThePresentBifAndReportsTheOthers)
{
    KEY key;
    ASSERT_TRUE(key.Read(FolderItem(realData(u"keybif/nwn_base.key"_s))));
    EXPECT_EQ(key.getTotalRows(), 99856);
    EXPECT_EQ(key.BifCount(), 20);
    qint32 resolved = 0;
    qint32 withoutBif = 0;
    for (qint32 i = 0; i < key.getTotalRows(); ++i) {
        const KEYItem* e = key.item(key.getResKeyforIndex(i));
        ASSERT_NE(e, nullptr);
        // Index 4 is the one BIF whose file is present; rows of the others are only counted.
        if (e->BIfIndex() != 4) {
            ++withoutBif;
            continue;
        }
        // The BIF present here keeps its table but not the resources' bytes.
        EXPECT_EQ(key.getResDataSizeForIndex(i), 0);
        ++resolved;
    }
    EXPECT_EQ(resolved, 4993);
    // Each row lands in one of the two counters, so they add up to the total: 4993 + 94863 =
    // 99856.
    EXPECT_EQ(withoutBif, 99856 - 4993);
    const QString missing = key.getResKeyforIndex(0);
    EXPECT_EQ(key.item(missing)->BIfIndex(), 0);
    // The size tells the two cases apart: -1 when the BIF is absent, 0 for an entry listed without
    // bytes. The data is an empty block here.
    EXPECT_EQ(key.getResDataSizeForIndex(missing), -1);  // pkg0.bif is not there
    EXPECT_EQ(key.getResDataForIndex(missing), QByteArray());
}

} // namespace
