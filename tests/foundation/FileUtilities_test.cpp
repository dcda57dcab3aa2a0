/*
 * Exercises the file helpers on real files under a temporary root: name extensions, text decoding,
 * path lookup that ignores letter case, making and deleting folders, walking a tree, temporary
 * files and disk space. Most tests build what they need with writeFile, call one helper and then
 * look at the disk or at the item it gave back. Null items are tried in many of them, because the
 * helpers differ there: some give an empty result, others raise NilObjectException. root() ends in
 * a slash, so names are joined to it directly.
 */
#include "foundation/FileUtilities.h"

#include "foundation/BugReporterModule.h"
#include "platform/RuntimeException.h"
#include "platform/SpecialFolders.h"
#include "support/ReadFault.h"
#include "support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstring>

#include <gtest/gtest.h>

using namespace wg;

namespace {

// Cuts the base off each path to keep the expected lists short. It goes by length alone, so every
// item must lie at or below base; base itself comes out as an empty string.
QStringList names(const QList<FolderItem>& items, const QString& base)
{
    QStringList out;
    for (const FolderItem& item : items)
        out << item.path().mid(base.size());
    return out;
}

// Restores the working folder when the test ends.
class [[nodiscard]] WorkingFolder {
public:
    // The previous folder is stored in the initialiser, before the body changes it; read any
    // later, it would be the new folder and the destructor would restore nothing.
    explicit WorkingFolder(const QString& folder) : m_previous(QDir::currentPath()) { QDir::setCurrent(folder); }
    ~WorkingFolder() { QDir::setCurrent(m_previous); }

private:
    QString m_previous;
};

} // namespace

TEST(FileUtilities, ExtensionOfNames)
{
    struct Case {
        const char* name;
        const char* extension;
    };
    // The extension is what follows the last dot, in lower case: archive.tar.GZ gives gz. No dot,
    // or nothing after it, gives an empty string, and a leading dot counts like any other, so
    // .profile gives profile.
    const Case cases[] = {
        {"archive.tar.GZ", "gz"}, {"README", ""}, {"name.", ""},        {".profile", "profile"},
        {"Module.MOD", "mod"},    {"", ""},       {"a.b.c.2DA", "2da"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileUtilities::Extension(QString::fromUtf8(c.name)), QString::fromUtf8(c.extension));
    }
}

class FileUtilitiesFiles : public TempRootTest {};

TEST_F(FileUtilitiesFiles, ExtensionOfItems)
{
    const QString file = writeFile(QStringLiteral("Data/Hak.HAK"), QByteArray("x"));
    // A folder whose name looks like an archive: for an item on disk the kind matters as well as
    // the name, and folders have no extension.
    QDir().mkpath(root() + QStringLiteral("Folder.erf"));
    EXPECT_EQ(FileUtilities::Extension(FolderItem(file)), QStringLiteral("hak"));
    EXPECT_EQ(FileUtilities::Extension(FolderItem(root() + QStringLiteral("Folder.erf"))), QString());
    EXPECT_EQ(FileUtilities::Extension(FolderItem()), QString());
    // A missing item is named all the same.
    EXPECT_EQ(FileUtilities::Extension(FolderItem(root() + QStringLiteral("gone.TLK"))), QStringLiteral("tlk"));
}

TEST_F(FileUtilitiesFiles, TextOfFiles)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* encoding;
        QString text;
    };
    // All line ends become a single carriage return, and CR LF counts as one: the closing \n\r\n
    // of the first case gives two, not three. With no encoding named, bytes that are valid UTF-8
    // are read as such and others as Windows-1252; \xe9 followed by a space is not valid UTF-8, so
    // that case falls back and \x80 becomes the euro sign.
    const Case cases[] = {
        {"mixed line ends", QByteArray("a\r\nb\rc\nd\n\r\n"), "", QStringLiteral("a\rb\rc\rd\r\r")},
        {"UTF-8 by default", QByteArray("caf\xc3\xa9"), "", QStringLiteral("caf\u00e9")},
        {"Windows-1252 when not UTF-8", QByteArray("caf\xe9 \x80"), "", QStringLiteral("caf\u00e9 \u20ac")},
        {"named Windows-1252", QByteArray("\x93q\x94"), "Windows-1252", QStringLiteral("\u201cq\u201d")},
        {"named Latin-1", QByteArray("\xe9"), "ISO-8859-1", QStringLiteral("\u00e9")},
        {"named UTF-8", QByteArray("\xe2\x82\xac"), "utf-8", QStringLiteral("\u20ac")},
        {"empty file", QByteArray(), "", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case writes the same path again, so the text must come from the file as it is now.
        const QString path = writeFile(QStringLiteral("text.txt"), c.bytes);
        EXPECT_EQ(FileUtilities::getTextFromFile(FolderItem(path), QString::fromUtf8(c.encoding)), c.text);
    }
}

// A text whose read fails part-way is never the text of the part that came.
TEST_F(FileUtilitiesFiles, TextThatCannotBeReadWholeRaises)
{
    // The file is longer than the 30000 given to the fault, so the reading has begun well before
    // it goes wrong.
    const QByteArray bytes(50000, 't');
    const QString path = writeFile(QStringLiteral("long.txt"), bytes);
    // A read that reports an error and one that merely ends early must both raise, with the same
    // message. Without the second check a cut-off file would pass for a whole one.
    for (const test::ReadFault::Kind kind : {test::ReadFault::Error, test::ReadFault::Short}) {
        // Lives for one round of the loop only, so the two kinds never overlap and the read after
        // the loop meets no fault.
        const test::ReadFault fault(path, 30000, kind);
        try {
            (void)FileUtilities::getTextFromFile(FolderItem(path));
            ADD_FAILURE() << "read in part";
        } catch (const IOException& e) {
            EXPECT_EQ(e.Message, QStringLiteral("The file \"long.txt\" could not be read: ")
                                     + QString::fromLocal8Bit(std::strerror(EIO)) + u'.');
        }
    }
    // With the fault gone the same file reads in full, which shows that the failures came from the
    // fault and not from the file.
    EXPECT_EQ(FileUtilities::getTextFromFile(FolderItem(path)).size(), bytes.size());
}

// A null item, a missing file and a folder all count as having no text and raise nothing. An
// encoding name that is not known is different: it raises, even though the file itself could be
// read.
TEST_F(FileUtilitiesFiles, TextOfNothingIsEmpty)
{
    EXPECT_EQ(FileUtilities::getTextFromFile(FolderItem()), QString());
    EXPECT_EQ(FileUtilities::getTextFromFile(FolderItem(root() + QStringLiteral("gone.txt"))), QString());
    EXPECT_EQ(FileUtilities::getTextFromFile(FolderItem(root())), QString());
    const QString path = writeFile(QStringLiteral("t.txt"), QByteArray("x"));
    EXPECT_THROW((void)FileUtilities::getTextFromFile(FolderItem(path), QStringLiteral("no-such-encoding")),
                 UnsupportedFormatException);
}

TEST_F(FileUtilitiesFiles, ResolveNativePaths)
{
    writeFile(QStringLiteral("Override/Appearance.2da"), QByteArray("2DA V2.0"));
    writeFile(QStringLiteral("odd/a:b.txt"), QByteArray("colon"));
    const WorkingFolder cwd(root());
    // Taken after the change of folder, and without the closing slash that root() has, which is
    // why the expected paths below add their own.
    const QString base = QDir::currentPath();
    struct Case {
        QString posix;
        QString path;
    };
    // Names are matched without regard to letter case, and the spelling on disk wins. Where the
    // last part does not exist it stays as given, yet the folders before it are still corrected:
    // override/missing.2da becomes Override/missing.2da. A colon is an ordinary character, a
    // closing slash is dropped except for the root folder, and relative or empty input starts from
    // the working folder.
    const Case cases[] = {
        {root() + QStringLiteral("Override/Appearance.2da"), base + QStringLiteral("/Override/Appearance.2da")},
        {root() + QStringLiteral("override/APPEARANCE.2DA"), base + QStringLiteral("/Override/Appearance.2da")},
        {root() + QStringLiteral("override/missing.2da"), base + QStringLiteral("/Override/missing.2da")},
        {root() + QStringLiteral("odd/a:b.txt"), base + QStringLiteral("/odd/a:b.txt")},
        {root() + QStringLiteral("Override/"), base + QStringLiteral("/Override")},
        {QStringLiteral("notes.txt"), base + QStringLiteral("/notes.txt")},
        {QString(), base},
        {QStringLiteral("/"), QStringLiteral("/")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.posix.toStdString());
        const FolderItem item = FileUtilities::ResolveNativePath(c.posix);
        EXPECT_EQ(item.path(), c.path);
        // PosixPath must give the same text back, so a path can pass through an item without
        // changing.
        EXPECT_EQ(FileUtilities::PosixPath(item), c.path);
    }
}

TEST_F(FileUtilitiesFiles, PosixPathOfItems)
{
    QDir().mkpath(root() + QStringLiteral("Folder"));
    EXPECT_EQ(FileUtilities::PosixPath(FolderItem(root() + QStringLiteral("Folder/"))),
              root() + QStringLiteral("Folder"));
    // The root folder keeps its slash; dropping it as for other folders would leave an empty path.
    EXPECT_EQ(FileUtilities::PosixPath(FolderItem(QStringLiteral("/"))), QStringLiteral("/"));
    EXPECT_THROW((void)FileUtilities::PosixPath(FolderItem()), NilObjectException);
}

TEST_F(FileUtilitiesFiles, CreateFolderPathMakesEachFolderOnce)
{
    // The doubled slash and the closing one must not count as folders with empty names.
    const QString path = root() + QStringLiteral("a/b//c/");
    const FolderItem first = FileUtilities::CreateFolderPath(path);
    EXPECT_TRUE(first.Directory());
    EXPECT_EQ(first.path(), root() + QStringLiteral("a/b/c"));
    // A second call on a path that is already there succeeds and gives an equal item, so callers
    // need not test for the folder first.
    const FolderItem second = FileUtilities::CreateFolderPath(path);
    EXPECT_EQ(second, first);
    // Another letter case finds the folders already there.
    EXPECT_EQ(FileUtilities::CreateFolderPath(root() + QStringLiteral("A/B/C/d")).path(),
              root() + QStringLiteral("a/b/c/d"));
    // On a file system that tells letter cases apart, a careless second call would have made A
    // beside a; a single entry shows that the old folder was used.
    EXPECT_EQ(QDir(root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{QStringLiteral("a")});
    EXPECT_EQ(FileUtilities::CreateFolderPath(QStringLiteral("/")).path(), QStringLiteral("/"));
    // ".." and "." in the path are steps up and nowhere, not folder names.
    EXPECT_EQ(FileUtilities::CreateFolderPath(root() + QStringLiteral("a/b/../x/./y")).path(),
              root() + QStringLiteral("a/x/y"));
    EXPECT_TRUE(QFileInfo(root() + QStringLiteral("a/x/y")).isDir());
}

// The file stands in the middle of the path, where a folder is needed to go on. The message names
// the part that failed, a/file, and not the whole path asked for.
TEST_F(FileUtilitiesFiles, CreateFolderPathReportsAFileInTheWay)
{
    writeFile(QStringLiteral("a/file"), QByteArray("x"));
    try {
        (void)FileUtilities::CreateFolderPath(root() + QStringLiteral("a/file/b/"));
        ADD_FAILURE() << "no error for a file in the way";
    } catch (IOException& e) {
        // The trace must hold the name of the helper, so a report shows where the error passed
        // through.
        EXPECT_EQ(BugReporterModule::stackTrace(e), QStringLiteral("FileUtilities.CreateFolderPath"));
        // The reason goes with it.
        EXPECT_EQ(e.Message, QStringLiteral("The folder \"%1a/file\" could not be created: something that is no "
                                            "folder has that name")
                                 .arg(root()));
    }
    // The file in the way is neither replaced nor emptied, and nothing is made below it.
    EXPECT_EQ(readFile(root() + QStringLiteral("a/file")), QByteArray("x"));
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("a/file/b")));
}

// Deleting takes a file, or a folder with everything in it, hidden files included. Links are
// placed both inside the tree and at the top, since each could lead the deletion into the
// elsewhere folder.
TEST_F(FileUtilitiesFiles, DeleteFolderOrFile)
{
    const QString file = writeFile(QStringLiteral("one.txt"), QByteArray("1"));
    writeFile(QStringLiteral("tree/a/b/c.txt"), QByteArray("c"));
    writeFile(QStringLiteral("tree/.hidden"), QByteArray("h"));
    const QString kept = writeFile(QStringLiteral("elsewhere/keep.txt"), QByteArray("k"));
    ASSERT_TRUE(QFile::link(root() + QStringLiteral("elsewhere"), root() + QStringLiteral("tree/link")));
    ASSERT_TRUE(QFile::link(root() + QStringLiteral("elsewhere"), root() + QStringLiteral("toplink")));

    FileUtilities::DeleteFolderOrFile(FolderItem(file));
    EXPECT_FALSE(QFileInfo::exists(file));
    FileUtilities::DeleteFolderOrFile(FolderItem(root() + QStringLiteral("tree")));
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("tree")));
    // A link to a folder goes, never what it points to.
    FileUtilities::DeleteFolderOrFile(FolderItem(root() + QStringLiteral("toplink")));
    // isSymLink looks at the link itself; exists would follow it and also say false for a link
    // left behind with its target gone.
    EXPECT_FALSE(QFileInfo(root() + QStringLiteral("toplink")).isSymLink());
    // Checked once after all deletions, so it covers the link inside tree as well as toplink.
    EXPECT_EQ(readFile(kept), QByteArray("k"));
    EXPECT_THROW(FileUtilities::DeleteFolderOrFile(FolderItem()), NilObjectException);
}

// The hidden version is the item in the same folder whose name has a dot in front: for x.erf that
// is .x.erf, be it a file or a whole folder. Both x.erf itself and the hidden .y.erf must stay.
TEST_F(FileUtilitiesFiles, DeleteHiddenVersionOfFile)
{
    struct Case {
        const char* name;
        bool hiddenIsFolder;
    };
    // The order helps the check: the second case makes a folder named .x.erf, which works only if
    // the first case really removed the file of that name.
    const Case cases[] = {{"hidden file", false}, {"hidden folder", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString item = writeFile(QStringLiteral("x.erf"), QByteArray("archive"));
        const QString other = writeFile(QStringLiteral(".y.erf"), QByteArray("other"));
        const QString hidden = root() + QStringLiteral(".x.erf");
        if (c.hiddenIsFolder)
            writeFile(QStringLiteral(".x.erf/inner/part"), QByteArray("p"));
        else
            writeFile(QStringLiteral(".x.erf"), QByteArray("hidden"));
        FileUtilities::DeleteHiddenVersionOfFile(FolderItem(item));
        EXPECT_FALSE(QFileInfo::exists(hidden));
        EXPECT_EQ(readFile(item), QByteArray("archive"));
        EXPECT_EQ(readFile(other), QByteArray("other"));
    }
    FileUtilities::DeleteHiddenVersionOfFile(FolderItem(root() + QStringLiteral("x.erf"))); // nothing to delete
    FileUtilities::DeleteHiddenVersionOfFile(FolderItem());
    // Unlike a null item, which is passed over, the root folder raises.
    EXPECT_THROW(FileUtilities::DeleteHiddenVersionOfFile(FolderItem(QStringLiteral("/"))), NilObjectException);
}

// Sets up the tree for the walks: plain and hidden files, a hidden folder, nested folders, and
// links to a folder and to a file.
class FileUtilitiesListing : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        for (const char* file : {"t/b.txt", "t/a.txt", "t/.DS_Store", "t/.svn/a.txt", "t/sub1/c.txt", "t/sub2/d.txt",
                                 "t/sub2/deep/e.txt", "outside/o.txt"})
            writeFile(QString::fromUtf8(file), QByteArray("x"));
        // A link back up would loop forever if links were walked.
        ASSERT_TRUE(QFile::link(root() + QStringLiteral("t"), root() + QStringLiteral("t/sub1/loop")));
        ASSERT_TRUE(QFile::link(root() + QStringLiteral("outside/o.txt"), root() + QStringLiteral("t/sub1/filelink")));
        m_base = root() + QStringLiteral("t");
    }
    QString m_base;
};

TEST_F(FileUtilitiesListing, WalkOrderAndFilters)
{
    struct Case {
        const char* mode;
        bool recurse;
        bool hidden;
        QStringList expected;
    };
    // A folder's own files come first by name, then its subfolders from last name to first, each
    // finished before the next: sub2 with deep, then sub1, then .svn. The hidden flag decides
    // about files only, so .DS_Store is left out while .svn is still entered. The link loop is
    // neither walked nor listed, but filelink counts as a file. Folder mode starts with the folder
    // given, shown as an empty string, and the mode word may be in any letter case.
    const Case cases[] = {
        {"files",
         true,
         false,
         {"/a.txt", "/b.txt", "/sub2/d.txt", "/sub2/deep/e.txt", "/sub1/c.txt", "/sub1/filelink", "/.svn/a.txt"}},
        {"files", false, false, {"/a.txt", "/b.txt"}},
        {"files", false, true, {"/.DS_Store", "/a.txt", "/b.txt"}},
        {"folders", true, false, {"", "/sub2", "/sub2/deep", "/sub1", "/.svn"}},
        {"FOLDERS", false, false, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " recurse " << c.recurse << " hidden " << c.hidden);
        const QList<FolderItem> found =
            FileUtilities::Fi_FolderItems_getAll(FolderItem(m_base), QString::fromUtf8(c.mode), c.recurse, c.hidden);
        EXPECT_EQ(names(found, m_base), c.expected);
    }
}

// The array passed in is added to, never cleared: one earlier item plus a.txt and b.txt make
// three. In files mode the result equals that array.
TEST_F(FileUtilitiesListing, ArrayFormGrowsTheGivenArray)
{
    const FolderItem earlier(root() + QStringLiteral("earlier.txt"));
    QList<FolderItem> files{earlier};
    const QList<FolderItem> result =
        FileUtilities::Fi_FolderItems_getAll(FolderItem(m_base), files, QStringLiteral("files"), false, false);
    ASSERT_EQ(files.size(), 3);
    EXPECT_EQ(files.first(), earlier);
    EXPECT_EQ(result, files);

    QList<FolderItem> more{earlier};
    const QList<FolderItem> folders =
        FileUtilities::Fi_FolderItems_getAll(FolderItem(m_base), more, QStringLiteral("folders"), false, false);
    // In folder mode the result and the array part ways: the folders are returned, while the array
    // still collects files.
    EXPECT_EQ(folders, QList<FolderItem>{FolderItem(m_base)});
    EXPECT_EQ(more.size(), 3); // files are appended in this mode too
}

// This helper only puts a name inside the temporary folder and creates nothing. A name that is
// empty, a dot step or holds a slash could point elsewhere, so it gives a null item.
TEST_F(FileUtilitiesFiles, NamedTemporaryFile)
{
    const FolderItem hosts = FileUtilities::getTempFile(QStringLiteral("hosts"));
    EXPECT_EQ(hosts.path(), SpecialFolders::Temporary() + QStringLiteral("hosts"));
    EXPECT_FALSE(hosts.Exists());
    for (const char* bad : {"", ".", "..", "a/b", "../hosts"}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(FileUtilities::getTempFile(QString::fromUtf8(bad)).isNull());
    }
}

TEST_F(FileUtilitiesFiles, TemporaryFileOnTheSameVolume)
{
    const QString target = writeFile(QStringLiteral("Modules/big.mod"), QByteArray("mod"));
    // Unlike getTempFile this one creates the file, empty, and two calls for the same target must
    // give different files.
    const FolderItem first = FileUtilities::GetTemporaryFileOnSameVolume(FolderItem(target));
    const FolderItem second = FileUtilities::GetTemporaryFileOnSameVolume(FolderItem(target));
    EXPECT_NE(first, second);
    for (const FolderItem& temp : {first, second}) {
        SCOPED_TRACE(temp.path().toStdString());
        EXPECT_TRUE(temp.Exists());
        EXPECT_EQ(temp.Length(), 0);
        EXPECT_EQ(temp.Volume(), FolderItem(target).Volume());
        // Holds together with the volume check above only while root() is on the same volume as
        // the temporary folder, which this test takes for granted.
        EXPECT_TRUE(temp.path().startsWith(SpecialFolders::Temporary()));
        // Masks out the read rights of group and others and expects none left, so other users
        // cannot read what is written there later.
        EXPECT_EQ(QFileInfo(temp.path()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                  QFileDevice::Permissions());
    }
    EXPECT_EQ(readFile(target), QByteArray("mod"));
    EXPECT_THROW((void)FileUtilities::GetTemporaryFileOnSameVolume(FolderItem()), NilObjectException);
}

TEST_F(FileUtilitiesFiles, TemporaryFileOnAnotherVolumeLiesBesideTheItem)
{
    QTemporaryDir other(QStringLiteral("/dev/shm/wg-XXXXXX"));
    // The test needs a writable folder on a different volume from the temporary one. Where there
    // is none it is skipped, as the case cannot arise.
    if (!other.isValid() || FolderItem(other.path()).Volume() == FolderItem(SpecialFolders::Temporary()).Volume())
        GTEST_SKIP() << "no second file system to write to";
    // big.mod is never written: the item need not exist for its volume to be found.
    const FolderItem target(other.path() + QStringLiteral("/big.mod"));
    const FolderItem temp = FileUtilities::GetTemporaryFileOnSameVolume(target);
    EXPECT_EQ(temp.Parent(), FolderItem(other.path()));
    // The name is Temp and exactly twelve digits, with no extension.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Temp[0-9]{12}$")).match(temp.Name()).hasMatch());
    EXPECT_TRUE(temp.Exists());
    EXPECT_EQ(temp.Volume(), FolderItem(other.path()).Volume());
}

TEST_F(FileUtilitiesFiles, DiskSpace)
{
    const FolderItem here(root());
    const double total = FileUtilities::TotalSpace(here);
    const double free = FileUtilities::FreeSpace(here);
    EXPECT_GT(total, 0.0);
    EXPECT_LE(free, total);
    // The three figures come from separate calls, and other programs may write to the disk in
    // between, so one per cent of the total is allowed as difference.
    EXPECT_NEAR(FileUtilities::UsedSpace(here), total - free, total * 0.01);
    // A place that does not exist has zero space of every kind and raises nothing; a null item
    // does raise.
    const FolderItem gone(root() + QStringLiteral("no/such/place"));
    EXPECT_EQ(FileUtilities::TotalSpace(gone), 0.0);
    EXPECT_EQ(FileUtilities::FreeSpace(gone), 0.0);
    EXPECT_EQ(FileUtilities::UsedSpace(gone), 0.0);
    EXPECT_THROW((void)FileUtilities::UsedSpace(FolderItem()), NilObjectException);
}
