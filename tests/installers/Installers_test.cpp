// The three hidden installers against a local server: fixture archives made
// with the real 7za (the patch) or served to a fake unrar (content pack and
// client extender), a first-game installation under a temporary root.
#include "installers/Installers.h"

#include "installers/Archive.h"
#include "platform/ServiceAddresses.h"
#include "support/LocalHttpServer.h"
#include "support/ScratchDisk.h"
#include "support/ScriptedDialogService.h"
#include "support/TempRoot.h"
#include "support/TrustedTestCertificate.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QtEndian>

#include <gtest/gtest.h>

namespace wg {
namespace {

using Response = LocalHttpServer::Response;

// Paths below the temporary root. Each ends in a slash and is joined by plain concatenation, as in
// root() + kGame + relative, so dropping the slash would glue the folder name to the file name.
const QString kGame = QStringLiteral("Applications/Neverwinter Nights/");
const QString kStorage = QStringLiteral("Application/PackageContents/");
const QString kInstallers = QStringLiteral("Application/Installers/");

// Builds the first 20 bytes of a talk table: the 8-character signature with its version, the
// language as a little-endian 32-bit number at offset 8, then 8 zero bytes. For language 1 the
// bytes at offsets 8 to 11 are 01 00 00 00. The tests use 0 for English and 1 for a foreign game.
QByteArray talkTableHeader(qint32 language)
{
    QByteArray bytes("TLK V3.0");
    // Makes room for the language first: the next call writes four bytes through a raw pointer and
    // does not grow the array.
    bytes.append(4, '\0');
    qToLittleEndian<qint32>(language, bytes.data() + 8);
    return bytes + QByteArray(8, '\0');
}

// Gives each test a temporary root, a TLS server that answers for the three installer hosts, and a
// clean record of the dialogs shown. A test lays out a game and an archive, sets the server's
// answer, runs one installer, then looks at the game, the package folder, the installers' folder,
// the requests and the dialogs.
class InstallersTest : public TempRootTest {
protected:
    void SetUp() override
    {
        // The installers' hosts speak https, and only an archive that came over TLS is kept.
        if (!LocalHttpServer::tlsAvailable())
            GTEST_SKIP() << "no TLS server can be made here";
        TempRootTest::SetUp();
        // The dialog service is one object shared by the tests in this process, so questions
        // recorded by an earlier test would otherwise count here.
        ScriptedDialogService::installed().reset();
        // QFile::link does not create parent folders, so the Tools folder has to be there before
        // linkSevenZip runs.
        QDir().mkpath(root() + QStringLiteral("Application/Tools"));
        QDir().mkpath(root() + kStorage);
        // The three services share one server, so a test tells which one was asked by the
        // request's target path, not by its host.
        for (ServiceAddress service :
             {ServiceAddress::PatchServer, ServiceAddress::ContentPackSite, ServiceAddress::ClientExtenderSite})
            ServiceAddresses::setOverride(service, m_server.url(QStringLiteral("/")).toString());
    }
    void TearDown() override
    {
        // Overrides are held outside the fixture and would still point at this test's server after
        // it has gone.
        ServiceAddresses::clearOverrides();
        ScriptedDialogService::installed().reset();
        TempRootTest::TearDown();
    }

    bool linkSevenZip()
    {
        // Returns false when 7za is not at that path or the link cannot be made; the tests that
        // need real unpacking then skip themselves.
        return QFileInfo::exists(QStringLiteral("/usr/bin/7za")) &&
               QFile::link(QStringLiteral("/usr/bin/7za"), root() + QStringLiteral("Application/Tools/7za"));
    }

    // A first-game installation: version 1.68, both expansions, a talk table of `language`.
    void makeGame(qint32 language)
    {
        // The version ends up in the backup's name: 1.68 here gives the "168" in
        // XP2Mac168_English_bup.7z.
        writeFile(kGame + QStringLiteral("Neverwinter Nights.app/Contents/Info.plist"),
                  "<plist><dict><key>CFBundleVersion</key><string>1.68</string></dict></plist>");
        writeFile(kGame + QStringLiteral("Neverwinter Nights.app/Contents/MacOS/Neverwinter Nights"), "old program");
        // The two key files mark the expansions as installed. With both present the patch and its
        // backup carry the XP2 prefix.
        writeFile(kGame + QStringLiteral("xp1.key"), "k1");
        writeFile(kGame + QStringLiteral("xp2.key"), "k2");
        writeFile(kGame + QStringLiteral("dialog.tlk"), talkTableHeader(language));
        // One override file that the patch lacks and one that it also carries, so a merge can be
        // told from a replacement of the whole folder. A repeated makeGame call rewrites these
        // files but removes nothing that a patch added.
        writeFile(kGame + QStringLiteral("override/keep.tga"), "mine");
        writeFile(kGame + QStringLiteral("override/old.tga"), "old override");
        writeFile(kGame + QStringLiteral("patch.key"), "old key");
    }

    // Packs the files under root/`folder` into a zip with the real 7za (folder entries included).
    QByteArray zipOf(const QString& folder)
    {
        // The archive lies in the root, beside the packed folder and not inside it, so it does not
        // pack itself.
        const QString zip = root() + QStringLiteral("made.zip");
        // The "a" command adds to an archive that already exists. Without the removal, a second
        // call in one test would still hold the entries of the first.
        QFile::remove(zip);
        QProcess p;
        // Packing "." from inside the folder keeps the folder's own name out of the entry paths:
        // "NWN Updater/patch.key", not "src/NWN Updater/patch.key".
        p.setWorkingDirectory(root() + folder);
        p.start(QStringLiteral("/usr/bin/7za"), {QStringLiteral("a"), zip, QStringLiteral(".")});
        p.waitForFinished(60000);
        EXPECT_EQ(p.exitCode(), 0);
        return readFile(zip);
    }

    // Builds a patch with the cases the installer has to tell apart: a file that replaces one in
    // override, a file that joins it, a whole bundle, a top-level file that replaces, one that is
    // new, and one outside "NWN Updater" that must stay out of the game. The src tree is left
    // behind, so a test that packs a second archive has to remove it first.
    QByteArray patchArchive()
    {
        writeFile(QStringLiteral("src/NWN Updater/override/old.tga"), "new override");
        writeFile(QStringLiteral("src/NWN Updater/override/new.tga"), "added override");
        writeFile(QStringLiteral("src/NWN Updater/Neverwinter Nights.app/Contents/MacOS/Neverwinter Nights"),
                  "new program");
        writeFile(QStringLiteral("src/NWN Updater/patch.key"), "new key");
        writeFile(QStringLiteral("src/NWN Updater/fresh.txt"), "fresh");
        writeFile(QStringLiteral("src/elsewhere.txt"), "not installed");
        return zipOf(QStringLiteral("src"));
    }

    // A fake unrar in the Tools folder: "vt" prints `listing`, "t" exits with
    // `testExit`, "x" copies the tree root/rartree into the folder it is given.
    void fakeUnrar(const QByteArray& listing, int testExit)
    {
        // The listing sits in a file beside the script, which finds it as "$0.listing". That
        // spares quoting its line breaks and symbols for the shell.
        writeFile(QStringLiteral("Application/Tools/unrar.listing"), listing);
        // The script looks at the first argument for the command and, for "x", at the fourth for
        // the target folder, so it depends on the argument order the installer uses. It never
        // reads the archive, which is why the tests can serve any bytes as a rar. The "/." copies
        // the contents of rartree and not the folder itself.
        const QString script = writeFile(
            QStringLiteral("Application/Tools/unrar"),
            "#!/bin/sh\n"
            "case \"$1\" in\n"
            "vt) cat \"$0.listing\" ;;\n"
            "t) exit " + QByteArray::number(testExit) + " ;;\n"
            "x) cp -R \"" + (root() + QStringLiteral("rartree")).toUtf8() + "/.\" \"$4\" ;;\n"
            "esac\n");
        // The file is written without regard to execution; the owner's execute bit is what lets
        // the installer start it as a program.
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The listing block of one rar entry.
    static QByteArray rarEntry(const QByteArray& path, bool folder)
    {
        // An entry takes three lines: the path after one space, the figures with the attributes,
        // and the host system. A folder differs from a file only by the leading "d" in the
        // attributes. Size, date and checksum are the same for each entry and do not describe the
        // real file.
        return " " + path + "\n                     5        5 100% 05-11-09 14:30 " +
               (folder ? "drwxr-xr-x" : "-rw-r--r--") + "   00000000 m0  2.9\n                     Host OS: Unix\n";
    }
    static QByteArray rarListing(const QList<std::pair<QByteArray, bool>>& entries)
    {
        // The entries stand between two rules of dashes, after a banner and the column titles. An
        // empty list gives the two rules with nothing between them.
        QByteArray listing = "\nUNRAR 3.93 freeware\n\nArchive x.rar\n\nPathname/Comment\n"
                             "                  Size   Packed Ratio  Date   Time     Attr      CRC   Meth Ver\n"
                             "-------------------------------------------------------------------------------\n";
        for (const auto& [path, folder] : entries)
            listing += rarEntry(path, folder);
        return listing + "-------------------------------------------------------------------------------\n\n";
    }

    [[nodiscard]] QByteArray game(const QString& relative) const { return readFile(root() + kGame + relative); }
    [[nodiscard]] bool inGame(const QString& relative) const { return QFileInfo::exists(root() + kGame + relative); }
    // Names of files and folders alike, sorted, so they can be compared with a literal list.
    // Hidden entries are left out, and a folder that does not exist gives an empty list, so an
    // empty result does not tell an absent folder from an empty one.
    [[nodiscard]] QStringList storageNames() const
    {
        return QDir(root() + kStorage).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    }
    [[nodiscard]] QStringList installerNames() const
    {
        return QDir(root() + kInstallers).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    }
    // The form in which the installer's ".sha256" record is compared: 64 lower-case hexadecimal
    // digits with no line end.
    [[nodiscard]] static QByteArray sha256Hex(const QByteArray& bytes)
    {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    }
    // Every file under the game folder with its bytes, to show that nothing changed.
    [[nodiscard]] QMap<QString, QByteArray> gameSnapshot() const
    {
        // A map keyed by full path makes two snapshots comparable whatever order the iterator
        // walks in. Hidden files count, so a stray temporary file shows up; an empty folder does
        // not, because only files are listed.
        QMap<QString, QByteArray> files;
        QDirIterator it(root() + kGame, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            files.insert(file, readFile(file));
        }
        return files;
    }

    // Must stay declared before m_trust, which is constructed from it. Members are destroyed in
    // reverse order, so m_trust also goes while the server still exists.
    LocalHttpServer m_server{LocalHttpServer::Transport::Tls};
    TrustedTestCertificate m_trust{m_server};
};

// The prefix is XP2 with both expansions, XP1 with the first alone and NWN with none. The version
// gives its first two parts without the dot, so 1.66.8 becomes 166, and an empty version adds no
// digits.
TEST_F(InstallersTest, BackupNameFollowsExpansionsVersionAndLanguage)
{
    using NeverwinterFunctions::patchBackupName;
    EXPECT_EQ(patchBackupName(true, true, QStringLiteral("1.68"), QStringLiteral("English")),
              QStringLiteral("XP2Mac168_English_bup.7z"));
    EXPECT_EQ(patchBackupName(true, false, QStringLiteral("1.66.8"), QStringLiteral("English")),
              QStringLiteral("XP1Mac166_English_bup.7z"));
    EXPECT_EQ(patchBackupName(false, false, QString(), QStringLiteral("English")),
              QStringLiteral("NWNMac_English_bup.7z"));
}

TEST_F(InstallersTest, PatchMergesIntoTheGameWithItsBackup)
{
    if (!linkSevenZip())
        GTEST_SKIP() << "7za is not installed";
    // Language 0 with version 1.68 and both expansions leads to the XP2 patch 1.69 in English, the
    // path checked below.
    makeGame(0);
    const QByteArray zip = patchArchive();
    m_server.setDefaultResponse(Response().withBody(zip));
    // A partial download from an earlier run. It must not get in the way of the new one, and the
    // exact list of names further down shows that it is gone afterwards.
    writeFile(kInstallers + QStringLiteral("XP2Mac169_English.zip.tmp"), "left over");

    NeverwinterFunctions::MacInstallNWN1UpdateFiles();

    const QList<LocalHttpServer::Request> requests = m_server.requests();
    // The loop below would pass without checking anything if no request had come, so an empty list
    // ends the test here.
    ASSERT_FALSE(requests.isEmpty());
    for (const LocalHttpServer::Request& r : requests)
        EXPECT_EQ(r.target, QByteArray("/neverwinternights/updates/mac/169/XP2Mac169_English.zip"));
    EXPECT_TRUE(ScriptedDialogService::installed().asked.isEmpty());

    // One level of "override" merged: the patch's files replace or join, the user's stay.
    EXPECT_EQ(game(QStringLiteral("override/old.tga")), QByteArray("new override"));
    EXPECT_EQ(game(QStringLiteral("override/new.tga")), QByteArray("added override"));
    EXPECT_EQ(game(QStringLiteral("override/keep.tga")), QByteArray("mine"));
    // The bundle is replaced whole: its old Info.plist is gone.
    EXPECT_EQ(game(QStringLiteral("Neverwinter Nights.app/Contents/MacOS/Neverwinter Nights")),
              QByteArray("new program"));
    EXPECT_FALSE(inGame(QStringLiteral("Neverwinter Nights.app/Contents/Info.plist")));
    EXPECT_EQ(game(QStringLiteral("patch.key")), QByteArray("new key"));
    EXPECT_EQ(game(QStringLiteral("fresh.txt")), QByteArray("fresh"));
    EXPECT_FALSE(inGame(QStringLiteral("elsewhere.txt")));

    // The backup is named after the version being replaced, 168, while the download beside it
    // carries the new one, 169.
    EXPECT_EQ(storageNames(), QStringList({QStringLiteral("XP2Mac168_English_bup.7z")}));
    EXPECT_EQ(installerNames(), QStringList({QStringLiteral("XP2Mac169_English"),
                                             QStringLiteral("XP2Mac169_English.zip"),
                                             QStringLiteral("XP2Mac169_English.zip.sha256")}));
    // The record holds the checksum of the bytes as served. It is what lets a later run take the
    // archive from disk instead of the server.
    EXPECT_EQ(readFile(root() + kInstallers + QStringLiteral("XP2Mac169_English.zip.sha256")), sha256Hex(zip));
    // Masks out the owner's bits and expects none of the six group and other bits, so the folder
    // is open to its owner alone.
    EXPECT_EQ(QFileInfo(root() + kInstallers).permissions() & (QFile::ReadGroup | QFile::WriteGroup |
                                                               QFile::ExeGroup | QFile::ReadOther |
                                                               QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
    // The backup holds just what the patch replaced. The files new.tga and fresh.txt are missing
    // because nothing stood in their place, and keep.tga because the patch did not touch it. The
    // old override file is stored at the top level as "old.tga", without its folder.
    Archive backup(root() + kStorage + QStringLiteral("XP2Mac168_English_bup.7z"));
    backup.ListContents();
    QStringList saved;
    for (int i = 0; i < backup.Count(); ++i)
        saved << backup.Items(i)->Path();
    // Sorted so that the comparison does not rest on the order in which the archive lists its
    // entries.
    saved.sort();
    EXPECT_EQ(saved, QStringList({QStringLiteral("Neverwinter Nights.app"),
                                  QStringLiteral("Neverwinter Nights.app/Contents"),
                                  QStringLiteral("Neverwinter Nights.app/Contents/Info.plist"),
                                  QStringLiteral("Neverwinter Nights.app/Contents/MacOS"),
                                  QStringLiteral("Neverwinter Nights.app/Contents/MacOS/Neverwinter Nights"),
                                  QStringLiteral("old.tga"), QStringLiteral("patch.key")}));

    // The archive in the installers' folder spares the next run its download.
    const qsizetype before = m_server.requestCount();
    NeverwinterFunctions::MacInstallNWN1UpdateFiles();
    EXPECT_EQ(m_server.requestCount(), before);
}

TEST_F(InstallersTest, PatchOnAForeignTalkTableOnlyTellsTheUser)
{
    linkSevenZip();
    // Language 1 in the talk table stands for a game that is not English. The installer must stop
    // before it downloads, saves or changes anything.
    makeGame(1);
    const auto before = gameSnapshot();
    NeverwinterFunctions::MacInstallNWN1UpdateFiles();
    const auto& asked = ScriptedDialogService::installed().asked;
    // Fatal on purpose: first() on an empty list is undefined, so the checks after it may run only
    // when a dialog was recorded.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().text,
              QStringLiteral("Only Language Supported Is English, Cannot Install Without Foreign Language Patches"));
    EXPECT_EQ(asked.first().icon, DialogIcon::Caution);
    EXPECT_EQ(m_server.requestCount(), 0);
    EXPECT_TRUE(storageNames().isEmpty());
    EXPECT_EQ(gameSnapshot(), before);

    // No readable talk table: nothing at all.
    QFile::remove(root() + kGame + QStringLiteral("dialog.tlk"));
    // Clears the dialog of the first run, so that the empty list below speaks for the second run
    // alone.
    ScriptedDialogService::installed().reset();
    NeverwinterFunctions::MacInstallNWN1UpdateFiles();
    EXPECT_TRUE(ScriptedDialogService::installed().asked.isEmpty());
    EXPECT_EQ(m_server.requestCount(), 0);
}

// Runs the patch installer once for each bad answer. In every case a request must have gone out,
// the package and installers' folders must be empty, and the game must be byte for byte as before.
// Where the transfer itself failed, one dialog has to name the address and the reason.
TEST_F(InstallersTest, BadDownloadsLeaveNothingCachedOrInstalled)
{
    if (!linkSevenZip())
        GTEST_SKIP() << "7za is not installed";
    makeGame(0);
    const QByteArray zip = patchArchive();
    // The length is kept so that the transfer counts as complete and the damage shows only when
    // the archive is opened. The first 30 bytes stay too, so the file still begins like a zip.
    QByteArray damaged = zip;
    // Local headers, data and the central directory's end all overwritten, the length kept.
    damaged.replace(30, damaged.size() / 2, QByteArray(damaged.size() / 2, 'x'));
    // A zip without a comment ends in a 22-byte record that leads to its directory. Overwriting
    // the last 30 bytes destroys it.
    damaged.replace(damaged.size() - 30, 30, QByteArray(30, 'x'));
    struct Case {
        const char* name;
        Response answer;
        const char* why; ///< the download's reason; none: the download came, the archive is at fault
    };
    // Several answers carry the intact zip, so the refusal has to come from the transfer and not
    // from the contents: status 500 with a good body, a length announced 500 bytes too high, and
    // an answer with no length at all.
    const Case cases[] = {
        {"not found", Response().withStatus(404, "Not Found"), "the server answered with status 404"},
        {"server error", Response().withStatus(500, "Internal Server Error").withBody(zip),
         "the server answered with status 500"},
        {"damaged archive", Response().withBody(damaged), nullptr},
        {"short download", Response().withHeader("Content-Length", QByteArray::number(zip.size() + 500)).withBody(zip),
         "the connection was lost before the answer was complete"},
        {"cut off", Response().withBody(zip).cutAfter(zip.size() / 2),
         "the connection was lost before the answer was complete"},
        {"dropped", Response().dropped(), "the connection was lost before the answer was complete"},
        {"no length", Response().withHeader("Content-Length", "").withBody(zip),
         "the server announced no length, so the archive could not be known whole"},
    };
    const QString address = m_server.url(QStringLiteral("/neverwinternights/updates/mac/169/XP2Mac169_English.zip"))
                                .toString();
    const auto before = gameSnapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDialogService::installed().reset();
        m_server.setDefaultResponse(c.answer);
        // Counted anew for each case, because the server's total runs on through the loop. Asking
        // for more than before, not for exactly one more, leaves the number of attempts open.
        const qsizetype requests = m_server.requestCount();
        NeverwinterFunctions::MacInstallNWN1UpdateFiles();
        EXPECT_GT(m_server.requestCount(), requests);
        EXPECT_TRUE(storageNames().isEmpty()) << storageNames().join(u',').toStdString();
        EXPECT_TRUE(installerNames().isEmpty()) << installerNames().join(u',').toStdString();
        EXPECT_EQ(gameSnapshot(), before);
        // The damaged archive arrived whole, so there is no download failure to report and its
        // dialogs are not checked here.
        if (!c.why)
            continue;
        // A failed download is shown as a failure, with what stopped it.
        const auto& asked = ScriptedDialogService::installed().asked;
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked.first().icon, DialogIcon::Caution);
        // Both values go into one arg call, which fills %1 and %2 in a single pass. A percent sign
        // inside the address is then not taken for a place marker.
        EXPECT_EQ(asked.first().text, QStringLiteral("The download of %1 stopped: %2.").arg(address, QLatin1String(c.why)));
    }
}

TEST_F(InstallersTest, ADamagedCachedArchiveIsDeletedAndFetchedAgainNextTime)
{
    if (!linkSevenZip())
        GTEST_SKIP() << "7za is not installed";
    makeGame(0);
    const QByteArray zip = patchArchive();
    // Recorded as fetched whole, damaged since.
    const QByteArray damaged("PK\x03\x04 not a whole archive");
    // The record matches the damaged bytes, so the checksum accepts the archive and the fault
    // appears only when it is opened. The first run therefore sends no request, deletes archive
    // and record, and leaves the game alone.
    writeFile(kInstallers + QStringLiteral("XP2Mac169_English.zip"), damaged);
    writeFile(kInstallers + QStringLiteral("XP2Mac169_English.zip.sha256"), sha256Hex(damaged));
    const auto before = gameSnapshot();
    NeverwinterFunctions::MacInstallNWN1UpdateFiles();
    EXPECT_EQ(m_server.requestCount(), 0);
    EXPECT_TRUE(installerNames().isEmpty());
    EXPECT_EQ(gameSnapshot(), before);

    m_server.setDefaultResponse(Response().withBody(zip));
    // With the cached pair gone, the next run has to ask the server and then installs normally.
    NeverwinterFunctions::MacInstallNWN1UpdateFiles();
    EXPECT_GT(m_server.requestCount(), 0);
    EXPECT_EQ(game(QStringLiteral("patch.key")), QByteArray("new key"));
}

// Puts a well-formed archive of the right name where the installer might look, once in the package
// folder and three times in the installers' folder without a matching record. Each time the
// installer has to go to the server: with a 404 nothing may change, and with the genuine archive
// that one is installed.
TEST_F(InstallersTest, PlantedArchivesAreNeverUnpacked)
{
    if (!linkSevenZip())
        GTEST_SKIP() << "7za is not installed";
    makeGame(0);
    // Packed before the src tree is cleared, as both archives are made from the same folder.
    const QByteArray genuine = patchArchive();
    // A well-formed patch archive of another origin, with a program of its own.
    QDir(root() + QStringLiteral("src")).removeRecursively();
    writeFile(QStringLiteral("src/NWN Updater/Neverwinter Nights.app/Contents/MacOS/Neverwinter Nights"), "planted");
    writeFile(QStringLiteral("src/NWN Updater/patch.key"), "planted key");
    const QByteArray planted = zipOf(QStringLiteral("src"));
    const QString name = QStringLiteral("XP2Mac169_English.zip");
    struct Case {
        const char* name;
        QString archive;      ///< where the planted archive lies
        QByteArray record;    ///< the checksum record beside it in the installers' folder, if any
    };
    // The third case has a proper checksum that belongs to other bytes; the fourth has a record
    // that cannot be a checksum. Neither may count as proof that the archive was fetched whole.
    const Case cases[] = {
        {"in the package folder", kStorage + name, {}},
        {"in the installers' folder without a record", kInstallers + name, {}},
        {"in the installers' folder with another archive's checksum", kInstallers + name, sha256Hex(genuine)},
        {"in the installers' folder with a record that is no checksum", kInstallers + name, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts back the program and patch.key that the previous case replaced. Without it the
        // check for "new key" could pass on what an earlier round had installed.
        makeGame(0);
        // Removes the genuine archive and its record from the previous case, which would otherwise
        // spare this one its download.
        QDir(root() + kInstallers).removeRecursively();
        writeFile(c.archive, planted);
        if (!c.record.isEmpty())
            writeFile(kInstallers + name + QStringLiteral(".sha256"), c.record);

        // The server cannot be reached: nothing is unpacked, nothing installed.
        const auto before = gameSnapshot();
        m_server.setDefaultResponse(Response().withStatus(404, "Not Found"));
        qsizetype requests = m_server.requestCount();
        NeverwinterFunctions::MacInstallNWN1UpdateFiles();
        EXPECT_GT(m_server.requestCount(), requests);
        EXPECT_EQ(gameSnapshot(), before);
        // No extraction folder may exist, which shows that the archive was not even unpacked,
        // beyond not being installed.
        EXPECT_FALSE(QFileInfo::exists(root() + kInstallers + QStringLiteral("XP2Mac169_English")));

        // Again with the archive planted: the genuine one is fetched and installed.
        writeFile(c.archive, planted);
        if (!c.record.isEmpty())
            writeFile(kInstallers + name + QStringLiteral(".sha256"), c.record);
        m_server.setDefaultResponse(Response().withBody(genuine));
        requests = m_server.requestCount();
        NeverwinterFunctions::MacInstallNWN1UpdateFiles();
        EXPECT_GT(m_server.requestCount(), requests);
        EXPECT_EQ(game(QStringLiteral("patch.key")), QByteArray("new key"));
        EXPECT_EQ(game(QStringLiteral("Neverwinter Nights.app/Contents/MacOS/Neverwinter Nights")),
                  QByteArray("new program"));
        // In the installers' folder the fetched archive has taken the place of the planted one
        // under the same name.
        EXPECT_EQ(readFile(root() + kInstallers + name), genuine);
        // A vault file is left where it was.
        if (c.archive.startsWith(kStorage)) {
            EXPECT_EQ(readFile(root() + c.archive), planted);
        }
        // For the package folder case this is the only clean-up: the removal at the top of the
        // loop covers just the installers' folder.
        QFile::remove(root() + c.archive);
    }
}

// The game starts with a hak folder and no tlk folder. Pack files replace or join those in hak,
// tlk is created, and a readme at the archive's top level is not installed.
TEST_F(InstallersTest, ContentPackFillsHakAndCreatesTlk)
{
    makeGame(0);
    writeFile(kGame + QStringLiteral("hak/other.hak"), "mine");
    writeFile(kGame + QStringLiteral("hak/cep2_top_v24.hak"), "old pack");
    writeFile(QStringLiteral("rartree/hak/cep2_top_v24.hak"), "pack top");
    writeFile(QStringLiteral("rartree/hak/cep2_add_a.hak"), "pack a");
    writeFile(QStringLiteral("rartree/tlk/cep23_v1.tlk"), "talk");
    writeFile(QStringLiteral("rartree/readme.txt"), "read me");
    fakeUnrar(rarListing({{"hak", true},
                          {"hak/cep2_top_v24.hak", false},
                          {"hak/cep2_add_a.hak", false},
                          {"tlk", true},
                          {"tlk/cep23_v1.tlk", false},
                          {"readme.txt", false}}),
              0);
    // The bytes are no real rar. The fake tool supplies listing and contents, so the download only
    // has to arrive complete.
    m_server.setDefaultResponse(Response().withBody("rar bytes"));

    NeverwinterFunctions::MacInstallCEP24UpdateFiles();

    ASSERT_GT(m_server.requestCount(), 0);
    EXPECT_EQ(m_server.requests().last().target, QByteArray("/fms/Download.php?id=159229"));
    EXPECT_EQ(game(QStringLiteral("hak/cep2_top_v24.hak")), QByteArray("pack top"));
    EXPECT_EQ(game(QStringLiteral("hak/cep2_add_a.hak")), QByteArray("pack a"));
    EXPECT_EQ(game(QStringLiteral("hak/other.hak")), QByteArray("mine"));
    EXPECT_EQ(game(QStringLiteral("tlk/cep23_v1.tlk")), QByteArray("talk"));
    EXPECT_FALSE(inGame(QStringLiteral("readme.txt")));
    // Unlike the patch, the content pack saves no backup of the hak it replaces.
    EXPECT_TRUE(storageNames().isEmpty());
    // The extraction folder stays beside the archive here, whereas the client extender's is
    // removed after a full install.
    EXPECT_EQ(installerNames(), QStringList({QStringLiteral("CEP_24_a"), QStringLiteral("CEP_24_a.rar"),
                                             QStringLiteral("CEP_24_a.rar.sha256")}));
}

TEST_F(InstallersTest, ContentPackThatFailsItsTestIsDeleted)
{
    makeGame(0);
    writeFile(QStringLiteral("rartree/hak/x.hak"), "pack");
    // The listing is in order, but the tool's test command exits with 3. The installer has to stop
    // there: it deletes the download, creates neither hak nor tlk, and passes the code on in the
    // dialog.
    fakeUnrar(rarListing({{"hak", true}, {"hak/x.hak", false}}), 3);
    m_server.setDefaultResponse(Response().withBody("rar bytes"));
    NeverwinterFunctions::MacInstallCEP24UpdateFiles();
    EXPECT_TRUE(installerNames().isEmpty());
    EXPECT_FALSE(inGame(QStringLiteral("hak")));
    EXPECT_FALSE(inGame(QStringLiteral("tlk")));
    const auto& asked = ScriptedDialogService::installed().asked;
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().icon, DialogIcon::Caution);
    EXPECT_EQ(asked.first().text,
              u"CEP_24_a.rar is damaged and was deleted: the check by UnRar ended with code 3 (Unknown Error).");
}

TEST_F(InstallersTest, WithoutItsArchiveToolNothingIsUnpackedAndTheUserIsTold)
{
    makeGame(0);
    // No fake unrar is written in this test, so the Tools folder is empty while the download
    // itself would succeed.
    m_server.setDefaultResponse(Response().withBody("rar bytes"));
    NeverwinterFunctions::MacInstallCEP24UpdateFiles();
    EXPECT_FALSE(inGame(QStringLiteral("hak")));
    const auto& asked = ScriptedDialogService::installed().asked;
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().icon, DialogIcon::Caution);
    EXPECT_EQ(asked.first().text,
              u"CEP_24_a.rar cannot be unpacked: the archive tool UnRar is not in the program's Tools folder.");
}

TEST_F(InstallersTest, ClientExtenderInstallsItsOwnFilesOnly)
{
    makeGame(0);
    // An older copy of one of the three files, to show that an installed file is replaced and not
    // skipped.
    writeFile(kGame + QStringLiteral("NWNCX.dll"), "old extender");
    writeFile(QStringLiteral("rartree/NWNCX.dll"), "extender");
    writeFile(QStringLiteral("rartree/nwncx_Module.dll"), "module");
    writeFile(QStringLiteral("rartree/nwncx_Loader.exe"), "loader");
    writeFile(QStringLiteral("rartree/readme.txt"), "read me");
    fakeUnrar(rarListing({{"NWNCX.dll", false},
                          {"nwncx_Module.dll", false},
                          {"nwncx_Loader.exe", false},
                          {"readme.txt", false}}),
              0);
    m_server.setDefaultResponse(Response().withBody("rar bytes"));

    NeverwinterFunctions::MacInstallNWNCXUpdateFiles();

    ASSERT_GT(m_server.requestCount(), 0);
    EXPECT_EQ(m_server.requests().last().target, QByteArray("/nwn/nwncx/nwncx-0.2.7.rar"));
    EXPECT_EQ(game(QStringLiteral("NWNCX.dll")), QByteArray("extender"));
    EXPECT_EQ(game(QStringLiteral("nwncx_Module.dll")), QByteArray("module"));
    EXPECT_EQ(game(QStringLiteral("nwncx_Loader.exe")), QByteArray("loader"));
    EXPECT_FALSE(inGame(QStringLiteral("readme.txt")));
    // The extraction folder goes, the archive stays for a later run.
    EXPECT_EQ(installerNames(),
              QStringList({QStringLiteral("nwncx-0.2.7.rar"), QStringLiteral("nwncx-0.2.7.rar.sha256")}));
}

// A game disk with no room for a new hak keeps the old one whole, with
// nothing left beside it; what fits is installed; the user is told each item
// that was not. Root only (the game's hak folder is a small disk of its own,
// so the new item is copied there, not renamed).
TEST_F(InstallersTest, ContentPackOnAFullGameDiskKeepsTheOldHakAndTellsIt)
{
    makeGame(0);
    const QString hak = root() + kGame + QStringLiteral("hak");
    // The small disk has to be in place before the old hak is written, so that the old file lies
    // on it and takes up its room. It holds 256 KiB.
    const ScratchDisk disk(ScratchDisk::Kind::Memory, hak, 256 << 10);
    if (!disk.problem().isEmpty())
        GTEST_SKIP() << disk.problem().toStdString();
    // The old hak takes 64 KiB and the new one needs 512 KiB, twice the whole disk, so it would
    // not fit even if the old one were deleted first. The other hak is 6 bytes and fits.
    const QByteArray old(64 << 10, 'o');
    writeFile(kGame + QStringLiteral("hak/cep2_top_v24.hak"), old);
    writeFile(QStringLiteral("rartree/hak/cep2_top_v24.hak"), QByteArray(512 << 10, 'n'));
    writeFile(QStringLiteral("rartree/hak/cep2_add_a.hak"), "pack a");
    writeFile(QStringLiteral("rartree/tlk/cep23_v1.tlk"), "talk");
    fakeUnrar(rarListing({{"hak", true},
                          {"hak/cep2_top_v24.hak", false},
                          {"hak/cep2_add_a.hak", false},
                          {"tlk", true},
                          {"tlk/cep23_v1.tlk", false}}),
              0);
    m_server.setDefaultResponse(Response().withBody("rar bytes"));

    NeverwinterFunctions::MacInstallCEP24UpdateFiles();

    EXPECT_EQ(game(QStringLiteral("hak/cep2_top_v24.hak")), old);
    EXPECT_EQ(game(QStringLiteral("hak/cep2_add_a.hak")), QByteArray("pack a"));
    EXPECT_EQ(game(QStringLiteral("tlk/cep23_v1.tlk")), QByteArray("talk"));
    // Hidden entries are listed as well, so a half-written copy left under a dotted name would
    // fail the comparison.
    EXPECT_EQ(QDir(hak).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              QStringList({QStringLiteral("cep2_add_a.hak"), QStringLiteral("cep2_top_v24.hak")}));
    const auto& asked = ScriptedDialogService::installed().asked;
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().icon, DialogIcon::Caution);
    // One dialog covers the whole run, with a line per failed item after a carriage return. Only
    // the large hak is named; the files that fitted are not.
    EXPECT_EQ(asked.first().text, QStringLiteral("These items of CEP_24_a.rar were not installed; what they replace is "
                                                 "kept:\r\"cep2_top_v24.hak\": No space left on device"));
}

// An item the archive lists but its tool did not unpack is told, and the
// installed item of that name stays.
TEST_F(InstallersTest, ClientExtenderTellsAnItemItCouldNotInstall)
{
    makeGame(0);
    writeFile(kGame + QStringLiteral("NWNCX.dll"), "old extender");
    writeFile(QStringLiteral("rartree/nwncx_Module.dll"), "module");
    // NWNCX.dll is in the listing but not in rartree, so the tool reports success without
    // producing it. The installer has to notice the gap itself and go on with the other file.
    fakeUnrar(rarListing({{"NWNCX.dll", false}, {"nwncx_Module.dll", false}}), 0);
    m_server.setDefaultResponse(Response().withBody("rar bytes"));

    NeverwinterFunctions::MacInstallNWNCXUpdateFiles();

    EXPECT_EQ(game(QStringLiteral("NWNCX.dll")), QByteArray("old extender"));
    EXPECT_EQ(game(QStringLiteral("nwncx_Module.dll")), QByteArray("module"));
    const auto& asked = ScriptedDialogService::installed().asked;
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().text, QStringLiteral("These items of nwncx-0.2.7.rar were not installed; what they replace "
                                                 "is kept:\r\"NWNCX.dll\": the archive tool did not unpack it"));
}

TEST_F(InstallersTest, WithoutAGameFolderNothingIsInstalled)
{
    // makeGame is not called, so there is no first-game folder. The installer must not create one,
    // and it keeps the unpacked files for the user to find.
    writeFile(QStringLiteral("rartree/NWNCX.dll"), "extender");
    fakeUnrar(rarListing({{"NWNCX.dll", false}}), 0);
    m_server.setDefaultResponse(Response().withBody("rar bytes"));
    NeverwinterFunctions::MacInstallNWNCXUpdateFiles();
    EXPECT_FALSE(QFileInfo::exists(root() + kGame));
    // The archive and its extraction stay in the installers' folder.
    EXPECT_EQ(installerNames(), QStringList({QStringLiteral("nwncx-0.2.7"), QStringLiteral("nwncx-0.2.7.rar"),
                                             QStringLiteral("nwncx-0.2.7.rar.sha256")}));
    const auto& asked = ScriptedDialogService::installed().asked;
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().icon, DialogIcon::Caution);
    // The middle of the message is a path below the temporary root, which differs from run to run,
    // so only its beginning and end are compared.
    EXPECT_TRUE(asked.first().text.startsWith(
        u"Nothing of nwncx-0.2.7.rar was installed: the first game's folder was not found. Its files stay unpacked in "))
        << asked.first().text.toStdString();
    EXPECT_TRUE(asked.first().text.endsWith(u"/Installers/nwncx-0.2.7.")) << asked.first().text.toStdString();
}

TEST_F(InstallersTest, OnlyAnArchiveThatCameWholeOverTlsIsKept)
{
    if (!linkSevenZip())
        GTEST_SKIP() << "7za is not installed";
    makeGame(0);
    const QByteArray genuine = patchArchive();
    QDir(root() + QStringLiteral("src")).removeRecursively();
    writeFile(QStringLiteral("src/NWN Updater/patch.key"), "served on the plain hop");
    const QByteArray planted = zipOf(QStringLiteral("src"));
    // Created without the TLS transport, so its addresses are plain ones. Its archive has a
    // patch.key of its own, which tells in each step which server's archive was installed.
    LocalHttpServer plain;
    plain.setDefaultResponse(Response().withBody(planted));
    // Encoded bytes, as the address goes into the Location header and must later match the
    // dialog's text exactly.
    const QByteArray plainAddress = plain.url(QStringLiteral("/XP2Mac169_English.zip")).toEncoded();

    // The secure host sends the download to a plain one: nothing is fetched
    // there, nothing installed or kept, and the user is told which address was refused.
    m_server.setDefaultResponse(Response().withStatus(302, "Found").withHeader("Location", plainAddress));
    const auto before = gameSnapshot();
    NeverwinterFunctions::MacInstallNWN1UpdateFiles();
    EXPECT_EQ(plain.requestCount(), 0);
    EXPECT_EQ(gameSnapshot(), before);
    EXPECT_TRUE(installerNames().isEmpty()) << installerNames().join(u',').toStdString();
    EXPECT_TRUE(storageNames().isEmpty());
    const auto& asked = ScriptedDialogService::installed().asked;
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().text, QStringLiteral("Refused the redirect to ") + QString::fromLatin1(plainAddress) +
                                      QStringLiteral(": it leaves the secure connection the transfer started on."));

    // An installer pointed at a plain address installs what came, but never
    // records it: the next run fetches it again.
    ServiceAddresses::setOverride(ServiceAddress::PatchServer, plain.url(QStringLiteral("/")).toString());
    NeverwinterFunctions::MacInstallNWN1UpdateFiles();
    EXPECT_EQ(game(QStringLiteral("patch.key")), QByteArray("served on the plain hop"));
    // The archive is there without a ".sha256" record. By the same rule as for a planted archive,
    // it does not count as cached.
    EXPECT_EQ(installerNames(),
              QStringList({QStringLiteral("XP2Mac169_English"), QStringLiteral("XP2Mac169_English.zip")}));
    const qsizetype plainRequests = plain.requestCount();
    // The game is already patched and the archive lies on disk, yet a new request has to come,
    // because without a record the archive is not reused.
    NeverwinterFunctions::MacInstallNWN1UpdateFiles();
    EXPECT_GT(plain.requestCount(), plainRequests);

    // Over TLS the archive is recorded, and the plain one's leftovers are replaced.
    ServiceAddresses::setOverride(ServiceAddress::PatchServer, m_server.url(QStringLiteral("/")).toString());
    m_server.setDefaultResponse(Response().withBody(genuine));
    NeverwinterFunctions::MacInstallNWN1UpdateFiles();
    EXPECT_EQ(game(QStringLiteral("patch.key")), QByteArray("new key"));
    // The record now matches the archive from the TLS server, so the unrecorded file of the same
    // name did not survive.
    EXPECT_EQ(readFile(root() + kInstallers + QStringLiteral("XP2Mac169_English.zip.sha256")), sha256Hex(genuine));
}

TEST_F(InstallersTest, ADownloadStopsAtItsLimitWithNothingWritten)
{
    // 1 GiB unless lowered.
    EXPECT_EQ(NeverwinterFunctions::installerDownloadLimit(), qint64(1) << 30);
    // Lowered to 65536 bytes so that the cases can pass the limit with little data.
    NeverwinterFunctions::setInstallerDownloadLimit(64 * 1024);
    // The limit is not part of the fixture and would carry over to later tests. The guard restores
    // it on every way out, including the early return of a failed ASSERT.
    const auto restore = qScopeGuard(
        [] { NeverwinterFunctions::setInstallerDownloadLimit(NeverwinterFunctions::kInstallerDownloadCeiling); });
    makeGame(0);
    writeFile(QStringLiteral("rartree/NWNCX.dll"), "extender");
    fakeUnrar(rarListing({{"NWNCX.dll", false}}), 0);
    struct Case {
        const char* name;
        Response answer;
    };
    // The cap has to hold on bytes received as well as on the length announced: the first answer
    // gives no length and never ends, the second announces 100000000 bytes and also never ends,
    // and the third is 65537 bytes, one more than allowed.
    const Case cases[] = {
        {"endless without a length",
         Response().withRaw("HTTP/1.1 200 OK\r\n\r\n").followedForeverBy(QByteArray(16 * 1024, 'x'))},
        {"endless past the length it announces",
         Response()
             .withRaw("HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\n")
             .followedForeverBy(QByteArray(16 * 1024, 'x'))},
        {"one byte over", Response().withBody(QByteArray(64 * 1024 + 1, 'x'))},
    };
    const QString address = m_server.url(QStringLiteral("/nwn/nwncx/nwncx-0.2.7.rar")).toString();
    const auto before = gameSnapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDialogService::installed().reset();
        m_server.setDefaultResponse(c.answer);
        const qsizetype requests = m_server.requestCount();
        NeverwinterFunctions::MacInstallNWNCXUpdateFiles();
        // Shows that the installer did ask, so the empty folder below results from stopping the
        // download and not from skipping it.
        EXPECT_GT(m_server.requestCount(), requests);
        EXPECT_TRUE(installerNames().isEmpty()) << installerNames().join(u',').toStdString();
        EXPECT_EQ(gameSnapshot(), before);
        // The user is told that the cap cut it, and which cap.
        const auto& asked = ScriptedDialogService::installed().asked;
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked.first().icon, DialogIcon::Caution);
        EXPECT_EQ(asked.first().text,
                  QStringLiteral("The download of %1 stopped: the answer was larger than 64 KiB.").arg(address));
    }
    // At the limit exactly, the archive comes and installs.
    m_server.setDefaultResponse(Response().withBody(QByteArray(64 * 1024, 'x')));
    NeverwinterFunctions::MacInstallNWNCXUpdateFiles();
    EXPECT_EQ(game(QStringLiteral("NWNCX.dll")), QByteArray("extender"));
}

} // namespace
} // namespace wg
