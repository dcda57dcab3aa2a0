// The whole-file save every writer uses: content and mode, a link kept a
// link, a header filled in last, and every way a save can fail (a full disk
// at the first write or only at the last flush, a writer that gives up or
// throws, a write-protected file) leaving the old file byte for byte and no
// temporary file.
#include "platform/WholeFileSave.h"

#include "platform/RuntimeException.h"
#include "support/FileSizeLimit.h"
#include "support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <sys/stat.h>
#include <unistd.h>

namespace wg {
namespace {

class WholeFileSaveTest : public TempRootTest {
protected:
    [[nodiscard]] QStringList names(const QString& folder) const
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    [[nodiscard]] static mode_t modeOf(const QString& path)
    {
        struct stat info {};
        (void)::lstat(QFile::encodeName(path).constData(), &info);
        return info.st_mode & 07777;
    }
};

TEST_F(WholeFileSaveTest, WritesTheContentWithTheModeItShouldHave)
{
    const QString kept = writeFile(QStringLiteral("docs/kept.txt"), "old");
    ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), 0640), 0);
    const QString fresh = root() + QStringLiteral("docs/fresh.txt");
    const QString cache = writeFile(QStringLiteral("docs/cache.html"), "old page");

    ASSERT_TRUE(WholeFileSave::save(kept, QByteArrayView("new content")).ok);
    ASSERT_TRUE(WholeFileSave::save(fresh, QByteArrayView("fresh")).ok);
    ASSERT_TRUE(WholeFileSave::save(cache, QByteArrayView("page"), WholeFileSave::Access::OwnerOnly).ok);

    EXPECT_EQ(readFile(kept), "new content");
    EXPECT_EQ(modeOf(kept), 0640u);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(readFile(fresh), "fresh");
    EXPECT_EQ(modeOf(fresh), 0666u & ~mask);
    EXPECT_EQ(modeOf(cache), 0600u);
    EXPECT_EQ(names(root() + QStringLiteral("docs")),
              (QStringList{QStringLiteral("cache.html"), QStringLiteral("fresh.txt"), QStringLiteral("kept.txt")}));
}

TEST_F(WholeFileSaveTest, ALinkStaysALinkToTheSavedFile)
{
    const QString real = writeFile(QStringLiteral("real/table.2da"), "old");
    const QString link = root() + QStringLiteral("table.2da");
    ASSERT_TRUE(QFile::link(real, link));

    const WholeFileSave::Result result = WholeFileSave::save(link, QByteArrayView("new"));

    ASSERT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readFile(real), "new");
    EXPECT_EQ(result.identity, identityOf(real));
}

TEST_F(WholeFileSaveTest, ManySmallWritesAndAHeaderWrittenLast)
{
    const QString path = root() + QStringLiteral("records.bin");
    QByteArray expected = "HEAD";
    for (int i = 0; i < 300000; ++i)
        expected += char('a' + i % 26);

    const WholeFileSave::Result result = WholeFileSave::save(path, [](QIODevice& out) {
        if (out.write("....", 4) != 4)
            return out.errorString();
        for (int i = 0; i < 300000; ++i) {
            const char c = char('a' + i % 26);
            if (out.write(&c, 1) != 1)
                return out.errorString();
        }
        if (out.pos() != 300004 || !out.seek(0) || out.write("HEAD", 4) != 4)
            return QStringLiteral("the header could not be placed");
        return QString();
    });

    ASSERT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_EQ(readFile(path), expected);
}

TEST_F(WholeFileSaveTest, AFullDiskIsAFailureAndTheOldFileStays)
{
    // A small save fails only when the buffer reaches the disk at the end; a
    // large one at its first write; a writer that ignores its write results
    // must fail all the same.
    struct Case {
        const char* name;
        qsizetype size;
        bool checksWrites;
    };
    const Case cases[] = {{"flush at the end", 3000, true},
                          {"large writes", 5 << 20, true},
                          {"results ignored", 3000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray old(1500, 'o');
        const QString path = writeFile(QStringLiteral("full/settings.ini"), old);
        const QByteArray content(c.size, 'n');
        WholeFileSave::Result result;
        {
            const FileSizeLimit full(2048);
            result = WholeFileSave::save(path, [&](QIODevice& out) {
                for (qsizetype at = 0; at < content.size(); at += 1000) {
                    const qint64 n = out.write(content.constData() + at, std::min<qsizetype>(1000, c.size - at));
                    if (c.checksWrites && n < 0)
                        return out.errorString();
                }
                return QString();
            });
        }
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.message.contains(QStringLiteral("File too large"))) << result.message.toStdString();
        EXPECT_TRUE(result.message.contains(path)) << result.message.toStdString();
        EXPECT_EQ(readFile(path), old);
        EXPECT_EQ(names(root() + QStringLiteral("full")), QStringList{QStringLiteral("settings.ini")});
    }
}

TEST_F(WholeFileSaveTest, AWriterThatGivesUpOrThrowsLeavesTheOldFile)
{
    const QString path = writeFile(QStringLiteral("doc/table.2da"), "2DA V2.0\n\nold\n");

    const WholeFileSave::Result refused = WholeFileSave::save(path, [](QIODevice& out) {
        (void)out.write("partial");
        return QStringLiteral("cell 3 cannot be written");
    });
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.message.contains(QStringLiteral("cell 3 cannot be written")));

    EXPECT_THROW((void)WholeFileSave::save(path,
                                           [](QIODevice& out) -> QString {
                                               (void)out.write(QByteArray(3 << 20, 'x'));
                                               throw IOException(QStringLiteral("refused"));
                                           }),
                 IOException);

    EXPECT_EQ(readFile(path), "2DA V2.0\n\nold\n");
    EXPECT_EQ(names(root() + QStringLiteral("doc")), QStringList{QStringLiteral("table.2da")});
}

TEST_F(WholeFileSaveTest, AWriteProtectedFileIsNotReplaced)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "the administrator may write any file";
    const QString path = writeFile(QStringLiteral("locked.ini"), "[Keep]\n");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);

    const WholeFileSave::Result result = WholeFileSave::save(path, QByteArrayView("[New]\n"));

    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.message.contains(QStringLiteral("write-protected"))) << result.message.toStdString();
    EXPECT_EQ(readFile(path), "[Keep]\n");
}

} // namespace
} // namespace wg
