// The package indexer on real trees: folder texts, install texts below
// "NWN Updater", hidden entries, bundles, archives made with the real 7za
// (top level, nested, in a folder), and link loops.
#include "formats/PKX.h"

#include "games/NeverwinterFunctions.h"
#include "platform/SpecialFolders.h"
#include "support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace wg {
namespace {

// Builds small folder trees under a temporary root, indexes them with IndexFolderOrFile and
// compares the manifest's items with the expected ones. SetUp selects NWN2, because the expected
// install paths carry the game's name. Tests that need archives first call linkSevenZip, which
// puts 7za into the application's Tools folder, and then pack their test data with the system's
// own 7za. The helper folders reduces a manifest to file name and folder text, so one comparison
// shows missing, surplus and misplaced items alike.
class PKXIndex : public TempRootTest {
protected:
    void SetUp() override
    {
        // The base runs first. The game version is set through a static call, so it is chosen anew
        // for each test and the NWN1 picked by one of them does not carry over.
        TempRootTest::SetUp();
        NeverwinterFunctions::SetSelectedNWNGameVersion(QStringLiteral("NWN2"));
    }
    // Links the system's 7za into the Tools folder beside the application.
    bool linkSevenZip()
    {
        const QString tool = QStringLiteral("/usr/bin/7za");
        if (!QFileInfo::exists(tool))
            return false;
        // QFile::link creates no parent folders, so the Tools folder has to exist before the link
        // is made.
        QDir().mkpath(root() + QStringLiteral("Application/Tools"));
        return QFile::link(tool, root() + QStringLiteral("Application/Tools/7za"));
    }
    // Packs the content of `folder` (under the root) into `archive` (under the root).
    bool pack(const QString& folder, const QString& archive)
    {
        QProcess p;
        p.setWorkingDirectory(root() + folder);
        // 7za picks the format from the archive's extension. Packing "." from inside the folder
        // stores paths relative to it, so "src/a.hak" lies at the archive's top as "a.hak".
        p.start(QStringLiteral("/usr/bin/7za"), {QStringLiteral("a"), root() + archive, QStringLiteral(".")});
        // waitForFinished also returns false when 7za did not start or ran longer than 60 seconds;
        // the exit code counts only after that.
        return p.waitForFinished(60000) && p.exitCode() == 0;
    }
    // name -> folder text of every item.
    static QMap<QString, QString> folders(const PKX& manifest)
    {
        QMap<QString, QString> out;
        for (const auto& entry : manifest.items())
            out.insert(entry.second.FileName(), entry.second.Folder());
        return out;
    }
    [[nodiscard]] QStringList temporaryEntries() const
    {
        // Hidden entries are listed too, so a leftover folder whose name starts with a dot would
        // show up.
        return QDir(SpecialFolders::Temporary()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
};

TEST_F(PKXIndex, FolderTextsFollowTheTree)
{
    writeFile(QStringLiteral("Pack/a.hak"), "A");
    writeFile(QStringLiteral("Pack/Sub/b.2da"), "2DA V2.0\n");
    writeFile(QStringLiteral("Pack/.hidden/c.txt"), "hidden");
    writeFile(QStringLiteral("Pack/.d.txt"), "hidden");
    writeFile(QStringLiteral("Pack/Tool.app/Contents/inner.txt"), "inside the bundle");
    writeFile(QStringLiteral("Pack/data.zip/e.txt"), "a folder named like an archive");
    writeFile(QStringLiteral("single.tga"), "T");
    PKX manifest;
    // Both calls fill the same manifest: the second adds single.tga and keeps the items from Pack.
    manifest.IndexFolderOrFile(FolderItem(root() + QStringLiteral("Pack")), QString(), QString());
    manifest.IndexFolderOrFile(FolderItem(root() + QStringLiteral("single.tga")), QString(), QString());
    // The indexed folder's own name starts the text, while a file indexed directly has none. The
    // hidden entries are absent, the bundle counts as one item without its content, and data.zip
    // is walked as the folder it is.
    const QMap<QString, QString> expected{
        {QStringLiteral("a.hak"), QStringLiteral("Pack/")},
        {QStringLiteral("b.2da"), QStringLiteral("Pack/Sub/")},
        {QStringLiteral("Tool.app"), QStringLiteral("Pack/")},
        {QStringLiteral("e.txt"), QStringLiteral("Pack/data.zip/")},
        {QStringLiteral("single.tga"), QString()},
    };
    EXPECT_EQ(folders(manifest), expected);
    EXPECT_EQ(manifest.items().value(QStringLiteral("a.hak")).InstallPath(), QStringLiteral("%NWN2PLAYERFOLDER%/hak/"));
    EXPECT_TRUE(manifest.FileName().isEmpty());
    // The bundle is a directory, so it has no file content to hash and its MD5 stays empty.
    EXPECT_TRUE(manifest.items().value(QStringLiteral("Tool.app")).MD5().isEmpty());
}

TEST_F(PKXIndex, UpdaterFolderGivesApplicationInstallPaths)
{
    writeFile(QStringLiteral("Pack/NWN Updater/x.dll"), "X");
    writeFile(QStringLiteral("Pack/NWN Updater/Sub/y.txt"), "Y");
    // Here the special name belongs to a plain file, which is indexed like another file and gets
    // the folder text "Other/".
    writeFile(QStringLiteral("Other/NWN Updater"), "just a file");
    PKX manifest;
    manifest.IndexFolderOrFile(FolderItem(root() + QStringLiteral("Pack")), QString(), QString());
    manifest.IndexFolderOrFile(FolderItem(root() + QStringLiteral("Other")), QString(), QString());
    const PKXFileItem x = manifest.items().value(QStringLiteral("x.dll"));
    EXPECT_EQ(x.InstallPath(), QStringLiteral("%NWN2APPLICATIONFOLDER%/"));
    EXPECT_EQ(x.Folder(), QStringLiteral("Pack/NWN Updater/"));
    // What lies below the updater folder is kept in the install path: "NWN Updater/Sub/y.txt"
    // gives the application folder plus "Sub/".
    EXPECT_EQ(manifest.items().value(QStringLiteral("y.txt")).InstallPath(), QStringLiteral("%NWN2APPLICATIONFOLDER%/Sub/"));
    EXPECT_EQ(manifest.items().value(QStringLiteral("NWN Updater")).Folder(), QStringLiteral("Other/"));

    NeverwinterFunctions::SetSelectedNWNGameVersion(QStringLiteral("NWN1"));
    PKX first;
    // Indexing starts at the updater folder itself, so the rule has to hold for the starting
    // folder and not just for one met on the way down. The placeholder now names NWN1.
    first.IndexFolderOrFile(FolderItem(root() + QStringLiteral("Pack/NWN Updater")), QString(), QString());
    EXPECT_EQ(first.items().value(QStringLiteral("y.txt")).InstallPath(), QStringLiteral("%NWN1APPLICATIONFOLDER%/Sub/"));
}

TEST_F(PKXIndex, LaterFileOfTheSameNameWins)
{
    writeFile(QStringLiteral("Pack/A/readme.txt"), "first");
    writeFile(QStringLiteral("Pack/B/readme.txt"), "second!");
    PKX manifest;
    manifest.IndexFolderOrFile(FolderItem(root() + QStringLiteral("Pack")), QString(), QString());
    // Items are keyed by file name, so the two files share one entry. The entry must come wholly
    // from B: its folder text, and the 7 bytes of "second!" instead of the 5 of "first".
    ASSERT_EQ(manifest.items().size(), 1);
    EXPECT_EQ(manifest.items().valueAt(0).Folder(), QStringLiteral("Pack/B/"));
    EXPECT_EQ(manifest.items().valueAt(0).Size(), 7);
}

TEST_F(PKXIndex, MissingOrHiddenItemsChangeNothing)
{
    writeFile(QStringLiteral(".hidden.hak"), "H");
    PKX manifest;
    manifest.IndexFolderOrFile(FolderItem(root() + QStringLiteral("missing.hak")), QString(), QString());
    manifest.IndexFolderOrFile(FolderItem(root() + QStringLiteral(".hidden.hak")), QString(), QString());
    // A default-made FolderItem names no file and must be passed over like the missing and the
    // hidden one.
    manifest.IndexFolderOrFile(FolderItem(), QString(), QString());
    EXPECT_TRUE(manifest.items().isEmpty());
}

TEST_F(PKXIndex, LinkLoopEnds)
{
    writeFile(QStringLiteral("Pack/Sub/a.txt"), "a");
    ASSERT_TRUE(QFile::link(root() + QStringLiteral("Pack"), root() + QStringLiteral("Pack/Sub/back")));
    PKX manifest;
    manifest.IndexFolderOrFile(FolderItem(root() + QStringLiteral("Pack")), QString(), QString());
    // The folder text shows that the link was not followed even once: a second visit would reach
    // a.txt as "Pack/Sub/back/Sub/".
    EXPECT_EQ(folders(manifest), (QMap<QString, QString>{{QStringLiteral("a.txt"), QStringLiteral("Pack/Sub/")}}));
}

TEST_F(PKXIndex, TopLevelArchiveIsThePackage)
{
    if (!linkSevenZip())
        GTEST_SKIP() << "7za is not installed";
    writeFile(QStringLiteral("src/a.hak"), "HAK");
    writeFile(QStringLiteral("src/override/b.2da"), "2DA V2.0\n");
    writeFile(QStringLiteral("inner/c.tga"), "TGA");
    // The inner archive has to be packed before src, or it would not be part of Pack.zip.
    ASSERT_TRUE(pack(QStringLiteral("inner"), QStringLiteral("src/override/inner.7z")));
    ASSERT_TRUE(pack(QStringLiteral("src"), QStringLiteral("User/Pack.zip")));
    // The user's own folder of the name the older indexer used stays untouched.
    writeFile(QStringLiteral("User/.tmp_Pack/mine.txt"), "mine");
    // Taken just before indexing, so entries that were already in the temporary folder do not
    // disturb the comparison at the end.
    const QStringList before = temporaryEntries();

    PKX manifest;
    manifest.IndexFolderOrFile(FolderItem(root() + QStringLiteral("User/Pack.zip")), QString(), QString());
    // An archive indexed directly fills the package's own fields: name, type, game, size and
    // checksums describe Pack.zip itself.
    EXPECT_EQ(manifest.FileName(), QStringLiteral("Pack.zip"));
    EXPECT_EQ(manifest.Type(), QStringLiteral("zip"));
    EXPECT_EQ(manifest.Game(), QStringLiteral("NWN2"));
    EXPECT_EQ(manifest.Size(), QFileInfo(root() + QStringLiteral("User/Pack.zip")).size());
    EXPECT_EQ(manifest.SHA1().size(), 40);
    EXPECT_FALSE(manifest.Adler32().isEmpty());
    // Folder texts start with "/" at the archive's top, without the archive's name. A nested
    // archive adds its name like a folder, and inner.7z is not listed as an item of its own.
    const QMap<QString, QString> expected{
        {QStringLiteral("a.hak"), QStringLiteral("/")},
        {QStringLiteral("b.2da"), QStringLiteral("/override/")},
        {QStringLiteral("c.tga"), QStringLiteral("/override/inner.7z/")},
    };
    EXPECT_EQ(folders(manifest), expected);
    // The list is compared in name order and includes hidden entries, so unpacked files left
    // beside the archive would fail it.
    EXPECT_EQ(QDir(root() + QStringLiteral("User")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({QStringLiteral(".tmp_Pack"), QStringLiteral("Pack.zip")}));
    EXPECT_EQ(readFile(root() + QStringLiteral("User/.tmp_Pack/mine.txt")), QByteArray("mine"));
    EXPECT_EQ(temporaryEntries(), before);
}

TEST_F(PKXIndex, ArchiveInAFolderAddsItsNameToTheFolderText)
{
    if (!linkSevenZip())
        GTEST_SKIP() << "7za is not installed";
    writeFile(QStringLiteral("inner/c.tga"), "TGA");
    ASSERT_TRUE(pack(QStringLiteral("inner"), QStringLiteral("Pack/inner.zip")));
    // Text under an archive's extension cannot be unpacked. It must yield no item and must not
    // keep c.tga from being indexed.
    writeFile(QStringLiteral("Pack/broken.7z"), "not an archive at all");
    PKX manifest;
    manifest.IndexFolderOrFile(FolderItem(root() + QStringLiteral("Pack")), QString(), QString());
    EXPECT_EQ(folders(manifest), (QMap<QString, QString>{{QStringLiteral("c.tga"), QStringLiteral("Pack/inner.zip/")}}));
    // An archive met inside a folder gives its content but does not become the package, so the
    // package's file name stays empty.
    EXPECT_TRUE(manifest.FileName().isEmpty());
}

} // namespace
} // namespace wg
