// The whole-file save every writer uses: content and mode, a link kept a
// link, a header filled in last, and every way a save can fail (a full disk
// at the first write or only at the last flush, a writer that gives up or
// throws, a write-protected file) leaving the old file byte for byte and no
// temporary file; and, as an unprivileged user, every file the user may
// write saved, keeping what of its owner, group and mode the user can.
#include "platform/WholeFileSave.h"

#include "foundation/FileContent.h"
#include "platform/FileIdentity.h"
#include "platform/RuntimeException.h"
#include "platform/SpecialFolders.h"
#include "support/ActingUser.h"
#include "support/FileRewrite.h"
#include "support/FileSizeLimit.h"
#include "support/TempRoot.h"
#include "support/UnwatchedFiles.h"
#include "TestTargetPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QProcess>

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

// Saves as the user 4000 (group 4000, also in the shared group 4100) through
// the save program, which drops root's rights first. Root only: the suite
// runs the case as another user.
class WholeFileSaveAsUser : public WholeFileSaveTest {
protected:
    static constexpr uid_t kUser = 4000;
    static constexpr uid_t kOther = 4001;
    static constexpr gid_t kShared = 4100;

    void SetUp() override
    {
        WholeFileSaveTest::SetUp();
        if (::geteuid() != 0)
            GTEST_SKIP() << "changing to another user needs root";
        ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
    }
    static void own(const QString& path, uid_t owner, gid_t group, mode_t mode)
    {
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), owner, group), 0) << path.toStdString();
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
    }
    // The user's own folder of special folders, "Save backups" included.
    QString userRoot(const QString& name)
    {
        const QString folder = root() + name;
        EXPECT_TRUE(QDir().mkpath(folder));
        own(folder, kUser, kUser, 0700);
        return folder;
    }
    struct Saved {
        int exitCode = -1;
        QString message;
    };
    static Saved saveAsUser(const QString& specialRoot, const QString& path, const QByteArray& content,
                            qint64 sizeLimit = 0)
    {
        QProcess save;
        save.start(QStringLiteral(WG_SAVE_AS_USER),
                   {QString::number(kUser), QString::number(kUser), QString::number(kShared), specialRoot,
                    QString::number(sizeLimit), path});
        if (!save.waitForStarted(10000))
            return {};
        save.write(content);
        save.closeWriteChannel();
        if (!save.waitForFinished(30000) || save.exitStatus() != QProcess::NormalExit)
            return {};
        return {save.exitCode(), QString::fromLocal8Bit(save.readAllStandardOutput())};
    }
    struct Owner {
        uid_t uid;
        gid_t gid;
        mode_t mode;
        friend bool operator==(const Owner&, const Owner&) = default;
        friend std::ostream& operator<<(std::ostream& out, const Owner& o)
        {
            return out << o.uid << ':' << o.gid << " 0" << std::oct << o.mode << std::dec;
        }
    };
    static Owner ownerOf(const QString& path)
    {
        struct stat info {};
        (void)::lstat(QFile::encodeName(path).constData(), &info);
        return {info.st_uid, info.st_gid, info.st_mode & 07777};
    }
};

// Whatever the user may write with "echo > file" is saved and keeps its
// owner, group and mode: where a rename can keep them, by a rename; where it
// cannot (another owner's file the group may write, whose owner need not be
// in that group) or no file can be made beside the target, the file is
// written in place after a backup that is gone afterwards. A file the user
// may not write is refused with its reason and left as it was.
// A copy the user cannot give the file's group (a group the user is not in)
// gets none of the group's or others' rights: the mode bits alone, under the
// user's own group, would open it to a group the file never granted. One the
// user can give its group keeps the mode whole.
TEST_F(WholeFileSaveAsUser, ACopyWhoseGroupCannotBeKeptTakesNoGroupRights)
{
    const QString folder = userRoot(QStringLiteral("Game"));
    struct Case {
        const char* name;
        gid_t group;
        Owner copy;
    };
    const Case cases[] = {
        {"another group", kShared, Owner{kUser, kUser, 0600}},
        {"the user's own group", kUser, Owner{kUser, kUser, 0640}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString from = writeFile(QStringLiteral("Game/%1.ini").arg(QLatin1String(c.name)), "[A]\n");
        own(from, kUser, c.group, 0640);
        const QString to = folder + QStringLiteral("/%1.bak").arg(QLatin1String(c.name));
        bool taken = true;
        {
            const ActingUser user(kUser, kUser, {});
            ASSERT_TRUE(user.ok());
            EXPECT_EQ(WholeFileSave::copyToFreeName(from, to, taken), QString());
        }
        EXPECT_FALSE(taken);
        EXPECT_EQ(ownerOf(to), c.copy);
        EXPECT_EQ(readFile(to), QByteArray("[A]\n"));
    }
}

TEST_F(WholeFileSaveAsUser, EveryFileTheUserMayWriteIsSaved)
{
    struct Case {
        const char* name;
        Owner folder;
        Owner file;
        bool saved;
        Owner after;  ///< the saved file's, or the refused file's unchanged
    };
    const Case cases[] = {
        {"the user's own file", {kUser, kUser, 0755}, {kUser, kUser, 0640}, true, {kUser, kUser, 0640}},
        {"the user's own file with root's group, as a copy by the administrator leaves it", {kUser, kUser, 0755},
         {kUser, 0, 0644}, true, {kUser, 0, 0644}},
        {"another member's file in the group's shared set-group folder", {0, kShared, 02775},
         {kOther, kShared, 0664}, true, {kOther, kShared, 0664}},
        {"another owner's file only its group may read and write, in the group's folder", {0, kShared, 0775},
         {kOther, kShared, 0760}, true, {kOther, kShared, 0760}},
        {"another owner's group file in the user's own folder", {kUser, kUser, 0755}, {kOther, kShared, 0660},
         true, {kOther, kShared, 0660}},
        {"the user's own file in a folder the user may not write", {0, 0, 0755}, {kUser, kUser, 0644}, true,
         {kUser, kUser, 0644}},
        {"another member's file in a shared folder the user may not write", {0, kShared, 0755},
         {kOther, kShared, 0664}, true, {kOther, kShared, 0664}},
        {"another user's file", {kUser, kUser, 0755}, {kOther, kOther, 0644}, false, {kOther, kOther, 0644}},
        {"root's file in root's folder", {0, 0, 0755}, {0, 0, 0644}, false, {0, 0, 0644}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = root() + QStringLiteral("case%1").arg(++index);
        const QString path = writeFile(QStringLiteral("case%1/nwn.ini").arg(index), "[Old]\r\nkey=1\r\n");
        own(path, c.file.uid, c.file.gid, c.file.mode);
        own(folder, c.folder.uid, c.folder.gid, c.folder.mode);
        const QString special = userRoot(QStringLiteral("user%1").arg(index));

        const Saved result = saveAsUser(special, path, "[New]\r\nkey=2\r\n");

        EXPECT_EQ(ownerOf(path), c.after);
        EXPECT_EQ(names(folder), QStringList{QStringLiteral("nwn.ini")}) << "no temporary file left";
        EXPECT_EQ(names(special + QStringLiteral("/UserData/Save backups")), QStringList()) << "no backup left";
        if (c.saved) {
            EXPECT_EQ(result.exitCode, 0) << result.message.toStdString();
            EXPECT_EQ(readFile(path), "[New]\r\nkey=2\r\n");
        } else {
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(result.message, QStringLiteral("The file ") + path + QStringLiteral(" is write-protected."));
            EXPECT_EQ(readFile(path), "[Old]\r\nkey=1\r\n");
        }
    }
}

// The in-place save fails on a full disk (a file-size limit the backup stays
// under but the new content does not): the new content is made whole before
// the file is touched, so the file keeps its old content, and the reason is
// told with the folder where the new content could not be made.
TEST_F(WholeFileSaveAsUser, AFailedWriteInPlaceLeavesTheOldContent)
{
    const QByteArray old = QByteArray("key=old\r\n").repeated(100);
    const QString path = writeFile(QStringLiteral("locked/settings.ini"), old);
    own(path, kUser, kUser, 0644);
    own(root() + QStringLiteral("locked"), 0, 0, 0755);
    const QString special = userRoot(QStringLiteral("user"));

    const Saved result = saveAsUser(special, path, QByteArray(20000, 'n'), 4096);

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.message.toStdString(),
              (QStringLiteral("The file ") + path +
               QStringLiteral(" could not be written in place: its new content could not be made in \"Save backups\" "
                              "in ") +
               special + QStringLiteral("/UserData: File too large. The file is unchanged."))
                  .toStdString());
    EXPECT_EQ(readFile(path), old);
    EXPECT_EQ(ownerOf(path), (Owner{kUser, kUser, 0644}));
    EXPECT_EQ(names(special + QStringLiteral("/UserData/Save backups")), QStringList());
}

// An in-place save that fails before its first byte (its data folder cannot
// be made) opens the file for writing and closes it, and writes nothing: a
// watched large file known before counts its next change of metadata alone
// as none, so the next save and export go on.
TEST_F(WholeFileSaveAsUser, AnInPlaceSaveThatWroteNothingLeavesTheFileUnwritten)
{
    const QByteArray old(FileContent::kDigestNowLimit + 1, 'o');
    const QString path = writeFile(QStringLiteral("locked/big.mod"), old);
    own(path, kUser, kUser, 0644);
    own(root() + QStringLiteral("locked"), 0, 0, 0755);
    if (!test::watchedWhereItLies(path))
        GTEST_SKIP() << "the temporary folder is not on a local file system";
    const FileContent known(path, *identityOf(path), FileContent::Digest::NowIfSmall);
    ASSERT_TRUE(known.isWatched());
    const QString special = root() + QStringLiteral("nodata");
    ASSERT_TRUE(QDir().mkpath(special));
    own(special, 0, 0, 0755);  // its data folder cannot be made

    const Saved result = saveAsUser(special, path, "new");

    EXPECT_EQ(result.exitCode, 1) << result.message.toStdString();
    EXPECT_EQ(readFile(path), old);
    own(special, kUser, kUser, 0700);
    ASSERT_TRUE(test::changeMetadataOnly(path, test::MetadataChange::SameMode));
    EXPECT_FALSE(known.differs(path, identityOf(path)));
}

// A file name of 231 to 255 bytes (78 or 83 three-byte characters and
// ".ini", or 255 ASCII letters) saves in place: the journal's names cut it by
// bytes.
TEST_F(WholeFileSaveAsUser, NamesUpTo255BytesSaveInPlace)
{
    const QString cjk = QString(QChar(0x4E2D));
    int index = 0;
    for (const QString& name : {cjk.repeated(78) + QStringLiteral(".ini"), cjk.repeated(83) + QStringLiteral(".ini"),
                                QString(251, u'a') + QStringLiteral(".ini")}) {
        SCOPED_TRACE(QFile::encodeName(name).size());
        const QString folder = root() + QStringLiteral("long%1").arg(++index);
        const QString path = writeFile(QStringLiteral("long%1/").arg(index) + name, "[Old]\r\n");
        own(path, kOther, kShared, 0664);
        own(folder, 0, kShared, 02775);
        const QString special = userRoot(QStringLiteral("longuser%1").arg(index));

        const Saved result = saveAsUser(special, path, "[New]\r\n");

        EXPECT_EQ(result.exitCode, 0) << result.message.toStdString();
        EXPECT_EQ(readFile(path), "[New]\r\n");
        EXPECT_EQ(ownerOf(path), (Owner{kOther, kShared, 0664}));
        EXPECT_EQ(names(folder), QStringList{name});
        EXPECT_EQ(names(special + QStringLiteral("/UserData/Save backups")), QStringList());
    }
}

// A writer that copies from the file it saves (as an archive copies its
// entries) reads that file as it was, from the first byte written to the
// last, and never sees a write of its own: in place as in a rename. Run in
// this process as the group member.
TEST_F(WholeFileSaveAsUser, AWriterReadsTheFileItSavesAsItWas)
{
    QByteArray old(5 << 20, Qt::Uninitialized);
    for (qsizetype at = 0; at < old.size(); ++at)
        old[at] = char((at * 13) & 0xFF);
    struct Case {
        const char* name;
        Owner folder;
        Owner file;
        bool inPlace;
    };
    const Case cases[] = {
        {"another member's file in the group's folder", {0, kShared, 02775}, {kOther, kShared, 0664}, true},
        {"the user's own file", {kUser, kUser, 0755}, {kUser, kUser, 0644}, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = root() + QStringLiteral("read%1").arg(++index);
        const QString path = writeFile(QStringLiteral("read%1/big.hak").arg(index), old);
        own(path, c.file.uid, c.file.gid, c.file.mode);
        own(folder, c.folder.uid, c.folder.gid, c.folder.mode);
        const QString special = userRoot(QStringLiteral("readuser%1").arg(index));
        const std::optional<FileIdentity> before = identityOf(path);

        WholeFileSave::Result result;
        bool sawChange = false;
        {
            SpecialFolders::setRoot(special);
            const ActingUser user(kUser, kUser, {kShared});
            ASSERT_TRUE(user.ok());
            result = WholeFileSave::save(path, [&](QIODevice& out) -> QString {
                // The new content: a header, then the old content copied
                // from the file in small pieces, back to front.
                QFile source(path);
                if (!source.open(QIODevice::ReadOnly))
                    return source.errorString();
                if (out.write("HEAD", 4) != 4)
                    return out.errorString();
                constexpr qint64 kPiece = 64 * 1024;
                for (qint64 at = old.size() - kPiece; at >= 0; at -= kPiece) {
                    sawChange = sawChange || identityOf(source.handle()) != before;
                    if (!source.seek(at))
                        return source.errorString();
                    const QByteArray piece = source.read(kPiece);
                    if (out.write(piece) != piece.size())
                        return out.errorString();
                }
                return QString();
            });
        }
        SpecialFolders::setRoot(QDir(root()).path());

        ASSERT_TRUE(result.ok) << result.message.toStdString();
        EXPECT_FALSE(sawChange);
        QByteArray expected = "HEAD";
        for (qint64 at = old.size() - 64 * 1024; at >= 0; at -= 64 * 1024)
            expected += old.mid(at, 64 * 1024);
        EXPECT_TRUE(readFile(path) == expected);
        EXPECT_EQ(ownerOf(path), c.file);
        EXPECT_EQ(identityOf(path), result.identity) << "the identity the save hands back is the file's as saved";
        EXPECT_EQ(identityOf(path)->inode == before->inode, c.inPlace);
        EXPECT_EQ(names(special + QStringLiteral("/UserData/Save backups")), QStringList());
    }
}

} // namespace
} // namespace wg
