// The archive classes on real game files: read, list, extract, write, read back.
#include "archives/ERF.h"
#include "archives/KEY.h"

#include "support/TempRoot.h"
#include "TestPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace wg;
using namespace Qt::StringLiterals;

namespace {

QString realData(const QString& relative) { return QStringLiteral(WG_REALDATA_DIR "/") + relative; }

class ArchivesRealData : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        if (!QFileInfo::exists(realData(QString())))
            GTEST_SKIP() << "no real game files";
    }
};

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

        const QString out = root() + u"extract/"_s + QFileInfo(path).fileName();
        ASSERT_TRUE(QDir().mkpath(out));
        for (qint32 i = 0; i < first.getTotalRows(); ++i)
            first.Export(i, FolderItem(out));
        for (qint32 i = 0; i < first.getTotalRows(); ++i) {
            const QString name = first.getResFullNameForIndex(i);
            QFile f(out + u'/' + name);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
            EXPECT_EQ(f.size(), first.getResDataSizeForIndex(i)) << name.toStdString();
        }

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
        for (qint32 i = 0; i < first.getTotalRows(); ++i) {
            EXPECT_EQ(back.getResKeyforIndex(i), first.getResKeyforIndex(i));
            EXPECT_EQ(back.getResTypeIntegerForIndex(i), first.getResTypeIntegerForIndex(i));
            EXPECT_EQ(back.getResDataForIndex(i), first.getResDataForIndex(i)) << first.getResKeyforIndex(i).toStdString();
        }
    }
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
        if (e->BIfIndex() != 4) {
            ++withoutBif;
            continue;
        }
        // The BIF present here keeps its table but not the resources' bytes.
        EXPECT_EQ(key.getResDataSizeForIndex(i), 0);
        ++resolved;
    }
    EXPECT_EQ(resolved, 4993);
    EXPECT_EQ(withoutBif, 99856 - 4993);
    const QString missing = key.getResKeyforIndex(0);
    EXPECT_EQ(key.item(missing)->BIfIndex(), 0);
    EXPECT_EQ(key.getResDataSizeForIndex(missing), -1);  // pkg0.bif is not there
    EXPECT_EQ(key.getResDataForIndex(missing), QByteArray());
}

} // namespace
