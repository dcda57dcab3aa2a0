// The installed program: `cmake --install` of this build into a temporary
// prefix lays out the application folder in PREFIX/lib/wyrmgate with the
// command PREFIX/bin/wyrmgate, the desktop entry starts that command with the
// files handed to it and names an installed icon, the installed program opens
// a real 2DA headless, and the update-script window colours from the
// installed definitions.
#include "documents/DataFolder.h"
#include "documents/DocumentController.h"
#include "editors/DocumentWindowClasses.h"
#include "documents/MenuManager.h"
#include "editors/SyntaxHighlightEditField.h"
#include "editors/WindDocUPD.h"
#include "platform/SpecialFolders.h"
#include "preferences/KestinPreferences.h"
#include "support/AccessList.h"
#include "support/ActingUser.h"
#include "support/ScriptedDialogService.h"
#include "support/TempRoot.h"
#include "updater/core/FileOperations.h"
#include "TestPaths.h"
#include "TestTargetPaths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace wg {
namespace {

using namespace Qt::StringLiterals;

// The text of a symbolic link as written.
QString linkText(const QString& link)
{
    char buffer[4096];
    const ssize_t n = ::readlink(QFile::encodeName(link).constData(), buffer, sizeof buffer);
    return n < 0 ? QString() : QFile::decodeName(QByteArray(buffer, n));
}

// The paths below `folder` (and the extra `also`) whose mode is not what the
// install gives (folders and programs 0755, other files 0644) or which
// another user owns, each with what it has.
QStringList wrongModes(const QString& folder, const QStringList& also = {})
{
    QStringList wrong;
    const auto check = [&wrong](const QString& path) {
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
            wrong << path + QStringLiteral(": missing");
            return;
        }
        if (st.st_uid != ::geteuid() || st.st_gid != ::getegid())
            wrong << QStringLiteral("%1: owned by %2:%3").arg(path).arg(st.st_uid).arg(st.st_gid);
        if (S_ISLNK(st.st_mode))
            return;
        const mode_t mode = st.st_mode & 07777;
        const mode_t expected = S_ISDIR(st.st_mode) || (st.st_mode & S_IXUSR) ? 0755 : 0644;
        if (mode != expected)
            wrong << QStringLiteral("%1: %2").arg(path, QString::number(mode, 8));
    };
    for (const QString& path : also)
        check(path);
    check(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        check(it.next());
    return wrong;
}

mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Runs `cmake --install` of this build into `prefix` under `mask`, with
// `destdir` as DESTDIR when given: whether it worked, and what it said.
std::pair<bool, QByteArray> installRun(const QString& prefix, mode_t mask, const QString& destdir = QString(),
                                       const QString& workingFolder = QString())
{
    QProcess install;
    if (!workingFolder.isEmpty())
        install.setWorkingDirectory(workingFolder);
    install.setProcessChannelMode(QProcess::MergedChannels);
    if (!destdir.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DESTDIR"), destdir);
        install.setProcessEnvironment(environment);
    }
    const mode_t previous = ::umask(mask);
    install.start(QStringLiteral(WG_CMAKE_COMMAND),
                  {QStringLiteral("--install"), QStringLiteral(WG_BINARY_DIR), QStringLiteral("--prefix"), prefix});
    ::umask(previous);
    if (!install.waitForFinished(120000) || install.exitStatus() != QProcess::NormalExit || install.exitCode() != 0)
        return {false, install.readAll() + install.errorString().toUtf8()};
    return {true, install.readAll()};
}

// The output of `cmake --install` (see installRun) when it failed, else nothing.
std::optional<QByteArray> installFailure(const QString& prefix, mode_t mask, const QString& destdir = QString(),
                                         const QString& workingFolder = QString())
{
    auto [worked, said] = installRun(prefix, mask, destdir, workingFolder);
    if (worked)
        return std::nullopt;
    return said;
}

class AppStartupInstalledTest : public TempRootTest {
protected:
    static void SetUpTestSuite()
    {
        s_prefix = std::make_unique<QTemporaryDir>();
        // A blank in the prefix: the desktop entry must quote the program.
        s_folder = s_prefix->path() + QStringLiteral("/Games/Wyrm gate");
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(WG_CMAKE_COMMAND),
                      {QStringLiteral("--install"), QStringLiteral(WG_BINARY_DIR), QStringLiteral("--prefix"), s_folder});
        s_installed = install.waitForFinished(120000) && install.exitStatus() == QProcess::NormalExit &&
                      install.exitCode() == 0;
        s_installLog = install.readAll();
    }
    static void TearDownTestSuite() { s_prefix.reset(); }
    void SetUp() override
    {
        TempRootTest::SetUp();
        ASSERT_TRUE(s_installed) << s_installLog.toStdString();
    }
    static QString installed(const QString& relative) { return s_folder + u'/' + relative; }
    // A path in the installed application folder.
    static QString inApplication(const QString& relative) { return installed(QStringLiteral("lib/wyrmgate/") + relative); }

    static inline std::unique_ptr<QTemporaryDir> s_prefix;
    static inline QString s_folder;
    static inline bool s_installed = false;
    static inline QByteArray s_installLog;
};

TEST_F(AppStartupInstalledTest, InstallLaysOutTheApplicationFolder)
{
    // The application folder keeps the layout the Updater swaps in.
    for (const char* program : {"Wyrmgate.app/Contents/MacOS/Wyrmgate", "Tools/Updater.app/Contents/MacOS/Updater",
                                "Tools/ReplaceFile"})
        EXPECT_TRUE(QFileInfo(inApplication(QString::fromLatin1(program))).isExecutable()) << program;
    // Everything the program reads beside its bundle, as the source ships it.
    QStringList shipped;
    QDir data(QStringLiteral(WG_SOURCE_DIR "/data"));
    for (const QString& name : {QStringLiteral("ReplaceAll.xml"), QStringLiteral("Definitions/NWScript.xml"),
                                QStringLiteral("Definitions/UpdateScript.xml")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(readFile(inApplication(QStringLiteral("Data/") + name)), readFile(data.filePath(name)));
    }
    for (const char* folder : {"Configs", "Configs_Camera", "Configs_Graphics", "Configs_Server"})
        EXPECT_TRUE(QFileInfo(inApplication(QString::fromLatin1(folder))).isDir()) << folder;
    if (QFileInfo::exists(QStringLiteral(WG_BINARY_DIR "/src/app/Tools/7za")))
        EXPECT_TRUE(QFileInfo(inApplication(QStringLiteral("Tools/7za"))).isExecutable());
    // Nothing from the build tree's own files ends up beside the program.
    EXPECT_FALSE(QFileInfo::exists(inApplication(QStringLiteral("CMakeFiles"))));
    // The prefix holds only the usual folders.
    EXPECT_EQ(QDir(s_folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{QStringLiteral("bin"), QStringLiteral("lib"), QStringLiteral("share")}));
    EXPECT_EQ(QDir(installed(QStringLiteral("lib"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("wyrmgate")});
    // The command is a relative link to the program, so the installed tree moves as a whole.
    const QFileInfo command(installed(QStringLiteral("bin/wyrmgate")));
    ASSERT_TRUE(command.isSymLink());
    EXPECT_EQ(linkText(command.filePath()), QStringLiteral("../lib/wyrmgate/Wyrmgate.app/Contents/MacOS/Wyrmgate"));
    EXPECT_EQ(command.canonicalFilePath(),
              QFileInfo(inApplication(QStringLiteral("Wyrmgate.app/Contents/MacOS/Wyrmgate"))).canonicalFilePath());
    EXPECT_TRUE(command.isExecutable());
}

TEST_F(AppStartupInstalledTest, DesktopEntryOpensTheProgramsFileTypesInTheInstalledProgram)
{
    const QString entry = QString::fromUtf8(readFile(installed(QStringLiteral("share/applications/wyrmgate.desktop"))));
    ASSERT_FALSE(entry.isEmpty());
    // The program names this entry as its own, so the desktop ties its windows to it.
    EXPECT_TRUE(QFileInfo::exists(installed(QStringLiteral("share/applications/") + QGuiApplication::desktopFileName() +
                                            QStringLiteral(".desktop"))));
    EXPECT_TRUE(entry.startsWith(QStringLiteral("[Desktop Entry]\n")));
    EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=\"") + installed(QStringLiteral("bin/wyrmgate")) +
                               QStringLiteral("\" %F\n")))
        << entry.toStdString();
    // The icon the entry names, in the theme every desktop falls back to.
    EXPECT_TRUE(entry.contains(QStringLiteral("\nIcon=wyrmgate\n"))) << entry.toStdString();
    EXPECT_TRUE(readFile(installed(QStringLiteral("share/icons/hicolor/scalable/apps/wyrmgate.svg"))).contains("<svg "));
    for (const int size : {48, 256}) {
        const QImage icon(installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/wyrmgate.png").arg(size)));
        EXPECT_EQ(icon.size(), QSize(size, size));
    }
    const QString mime = QString::fromUtf8(readFile(installed(QStringLiteral("share/mime/packages/wyrmgate.xml"))));
    struct Case {
        const char* type;
        QStringList globs;
    };
    const Case cases[] = {
        {"application/x-wyrmgate-2da", {QStringLiteral("*.2da")}},
        {"application/x-wyrmgate-tlk", {QStringLiteral("*.tlk")}},
        {"application/x-wyrmgate-erf",
         {QStringLiteral("*.erf"), QStringLiteral("*.mod"), QStringLiteral("*.hak"), QStringLiteral("*.pwc")}},
        {"application/x-wyrmgate-key", {QStringLiteral("*.key")}},
        {"application/x-wyrmgate-client-cfg", {QStringLiteral("*.client.cfg")}},
        {"application/x-wyrmgate-server-cfg", {QStringLiteral("*.server.cfg")}},
        {"application/x-wyrmgate-camera-cfg", {QStringLiteral("*.camera.cfg")}},
        {"application/x-wyrmgate-graphics-cfg", {QStringLiteral("*.graphics.cfg")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const QString type = QString::fromLatin1(c.type);
        EXPECT_TRUE(entry.contains(type + u';'));
        const qsizetype start = mime.indexOf(QStringLiteral("<mime-type type=\"") + type + u'"');
        ASSERT_GE(start, 0);
        const QString block = mime.mid(start, mime.indexOf(QStringLiteral("</mime-type>"), start) - start);
        for (const QString& glob : c.globs)
            EXPECT_TRUE(block.contains(QStringLiteral("<glob pattern=\"") + glob + u'"')) << glob.toStdString();
    }
}

// A packager's install: prefix /usr/local staged through DESTDIR, under the
// tight umask of a build account (077). Every path written into the
// installed files names the final place, the staged tree holds only the
// usual folders with the modes of a direct install (the icon folders too),
// the manifest names the final paths of what is staged, and no database of
// the machine is touched.
TEST_F(AppStartupInstalledTest, StagedInstallNamesTheFinalPlaces)
{
    const QString stage = root() + QStringLiteral("stage");
    const std::optional<QByteArray> failed = installFailure(QStringLiteral("/usr/local"), 077, stage);
    ASSERT_FALSE(failed) << failed->toStdString();
    const QString prefix = stage + QStringLiteral("/usr/local/");
    EXPECT_EQ(QDir(stage).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{QStringLiteral("usr")});
    EXPECT_EQ(QDir(prefix).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{QStringLiteral("bin"), QStringLiteral("lib"), QStringLiteral("share")}));
    const QString program = prefix + QStringLiteral("lib/wyrmgate/Wyrmgate.app/Contents/MacOS/Wyrmgate");
    EXPECT_TRUE(QFileInfo(program).isExecutable());
    EXPECT_EQ(QFileInfo(prefix + QStringLiteral("bin/wyrmgate")).canonicalFilePath(), QFileInfo(program).canonicalFilePath());
    EXPECT_EQ(linkText(prefix + QStringLiteral("bin/wyrmgate")),
              QStringLiteral("../lib/wyrmgate/Wyrmgate.app/Contents/MacOS/Wyrmgate"));
    const QByteArray entry = readFile(prefix + QStringLiteral("share/applications/wyrmgate.desktop"));
    EXPECT_TRUE(entry.contains("\nExec=\"/usr/local/bin/wyrmgate\" %F\n")) << entry.toStdString();
    const QByteArray policy = readFile(prefix + QStringLiteral("share/polkit-1/actions/org.wyrmgate.policy"));
    EXPECT_TRUE(policy.contains(">/usr/local/lib/wyrmgate/Tools/ReplaceFile</annotate>")) << policy.toStdString();
    EXPECT_TRUE(policy.contains(">/usr/local/lib/wyrmgate/Tools/Updater.app/Contents/MacOS/Updater</annotate>"));
    EXPECT_FALSE(entry.contains(stage.toUtf8()));
    EXPECT_FALSE(policy.contains(stage.toUtf8()));
    // The databases are the packager's to update, on the machine that installs the package.
    EXPECT_FALSE(QFileInfo::exists(prefix + QStringLiteral("share/mime/mime.cache")));
    // Every user reads what the package installs: the modes of a direct install.
    const QStringList wrong = wrongModes(stage);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
    EXPECT_EQ(modeOf(prefix + QStringLiteral("share/icons/hicolor/48x48/apps")), 0755u);

    // The manifest of a staged install, as cmake --install runs the install
    // script (the build folder's install_manifest.txt is shared with every
    // install the other tests make at the same time).
    const QString again = root() + QStringLiteral("stage2");
    const QString listed = root() + QStringLiteral("manifest.txt");
    const QString script = writeFile(QStringLiteral("manifest.cmake"),
                                     "include(\"" WG_BINARY_DIR "/cmake_install.cmake\")\n"
                                     "file(WRITE \"" + QFile::encodeName(listed) + "\" \"${CMAKE_INSTALL_MANIFEST_FILES}\")\n");
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DESTDIR"), again);
    install.setProcessEnvironment(environment);
    install.setWorkingDirectory(QStringLiteral(WG_BINARY_DIR));
    install.start(QStringLiteral(WG_CMAKE_COMMAND), {QStringLiteral("-DCMAKE_INSTALL_PREFIX=/usr/local"), QStringLiteral("-P"), script});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
    const QStringList manifest = QString::fromUtf8(readFile(listed)).split(u';', Qt::SkipEmptyParts);
    QStringList staged;
    QDirIterator it(again, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        staged << it.next().mid(again.size());
    staged.sort();
    QStringList named = manifest;
    named.sort();
    // Every file staged is named once by its final path, and nothing else is.
    EXPECT_EQ(named.join(u'\n').toStdString(), staged.join(u'\n').toStdString());
    for (const char* file : {"/usr/local/bin/wyrmgate", "/usr/local/share/applications/wyrmgate.desktop",
                             "/usr/local/share/polkit-1/actions/org.wyrmgate.policy",
                             "/usr/local/share/mime/packages/wyrmgate.xml",
                             "/usr/local/share/icons/hicolor/48x48/apps/wyrmgate.png",
                             "/usr/local/lib/wyrmgate/Wyrmgate.app/Contents/MacOS/Wyrmgate"})
        EXPECT_TRUE(manifest.contains(QString::fromLatin1(file))) << file;
}

// An administrator installs under any umask: a hardened system's 027 or 077
// (which sudo keeps), the usual 022, or a careless 002 or 000. The installed
// tree is the same all the same: folders 0755, programs 0755 and every other
// file 0644, the databases the install remakes included, owned by whoever
// installs; nothing is writable by another user, who could replace the
// command, the desktop entry or the policy. Folders above the prefix that
// were there before keep their own modes. As root, another user then starts
// the installed command and the Updater from it.
TEST_F(AppStartupInstalledTest, AnInstallUnderAnyUmaskIsOpenToEveryUserAndWritableByNoOneElse)
{
    constexpr uid_t kUser = 65534;  // nobody
    for (const mode_t mask : {mode_t(000), mode_t(002), mode_t(022), mode_t(027), mode_t(077)}) {
        SCOPED_TRACE(QString::number(mask, 8).toStdString());
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString above = dir.path() + QStringLiteral("/opt");
        ASSERT_TRUE(QDir().mkpath(above));
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(above).constData(), 0751), 0);  // the administrator's own choice
        const QString prefix = above + QStringLiteral("/games/Wyrm gate");
        const std::optional<QByteArray> failed = installFailure(prefix, mask);
        ASSERT_FALSE(failed) << failed->toStdString();

        const QStringList wrong = wrongModes(prefix, {above + QStringLiteral("/games")});
        EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
        for (const char* program : {"bin/wyrmgate", "lib/wyrmgate/Tools/Updater.app/Contents/MacOS/Updater",
                                    "lib/wyrmgate/Tools/ReplaceFile"})
            EXPECT_EQ(QFileInfo(prefix + u'/' + QString::fromLatin1(program)).permissions().toInt() & 0x0777, 0x0755) << program;
        EXPECT_TRUE(QFileInfo::exists(prefix + QStringLiteral("/share/mime/mime.cache")));
        EXPECT_EQ(modeOf(above), 0751u);

        if (::geteuid() != 0)
            continue;  // told below
        // Another user, with a home of their own and no network, starts the command:
        // the program runs far enough to make its settings file.
        const QString home = dir.path() + QStringLiteral("/home");
        ASSERT_TRUE(QDir().mkpath(home));
        ASSERT_EQ(::chown(QFile::encodeName(home).constData(), kUser, kUser), 0);
        const auto asTheUser = [] {
            if (::unshare(CLONE_NEWNET) != 0 || ::setgroups(0, nullptr) != 0 || ::setgid(kUser) != 0 ||
                ::setuid(kUser) != 0)
                ::_exit(126);
        };
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("HOME"), home);
        environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
        environment.remove(QStringLiteral("XDG_DATA_HOME"));
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        const QString settings = home + QStringLiteral("/.config/wyrmgate/WyrmgatePrefs.dat");
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(home);
        program.setChildProcessModifier(asTheUser);
        program.start(prefix + QStringLiteral("/bin/wyrmgate"), {});
        ASSERT_TRUE(program.waitForStarted(30000)) << program.errorString().toStdString();
        const QDeadlineTimer deadline(60000);
        while (!QFileInfo::exists(settings) && program.state() == QProcess::Running && !deadline.hasExpired())
            program.waitForFinished(50);
        const bool ran = QFileInfo::exists(settings);
        program.kill();
        program.waitForFinished(10000);
        EXPECT_TRUE(ran) << program.readAllStandardError().toStdString();
        // The Updater's check of a bundle answers with its reason: it was loaded and ran as that user.
        QProcess updater;
        updater.setProcessEnvironment(environment);
        updater.setChildProcessModifier(asTheUser);
        updater.start(prefix + QStringLiteral("/lib/wyrmgate/Tools/Updater.app/Contents/MacOS/Updater"),
                      {QStringLiteral("--check"), home + QStringLiteral("/none"), QString(64, u'0')});
        ASSERT_TRUE(updater.waitForFinished(30000)) << updater.errorString().toStdString();
        EXPECT_EQ(updater.exitCode(), 1);
        EXPECT_TRUE(updater.readAllStandardError().contains("Updater: ")) << "the Updater did not run";
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "the modes were checked; running the installed programs as another user needs root";
}

// An install over an earlier tree whose modes are wider (what a careless
// umask left, or a user's chmod): every file 0666, every program 0777, every
// folder of the application folder 0777, and as root some of it another
// user's; the prefix and the folders outside the application folder stay
// writable by no one else (one others may write is refused, below). The new
// install gives what it wrote, the application folder and that folder's own
// folders their modes and owner again, writable by no one else.
TEST_F(AppStartupInstalledTest, AReinstallOverAWiderTreeLeavesNothingItWroteWritableByOthers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString prefix = dir.path() + QStringLiteral("/Wyrm gate");
    std::optional<QByteArray> failed = installFailure(prefix, 022);
    ASSERT_FALSE(failed) << failed->toStdString();
    QStringList wide;
    const auto widen = [&wide](const QString& path) {
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
        if (S_ISLNK(st.st_mode))
            return;
        const mode_t mode = S_ISDIR(st.st_mode) || (st.st_mode & S_IXUSR) ? 0777 : 0666;
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
        wide << path;
    };
    // The root and the folders on the install's way outside the application
    // folder stay root's or the user's alone (a folder there others may
    // write is refused); every file and the application folder's tree are widened.
    const QString application = prefix + QStringLiteral("/lib/wyrmgate");
    QDirIterator it(prefix, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!QFileInfo(path).isDir() || QFileInfo(path).isSymLink() || path.startsWith(application + u'/'))
            widen(path);
    }
    widen(application);
    ASSERT_EQ(modeOf(prefix + QStringLiteral("/share/applications/wyrmgate.desktop")), 0666u);
    ASSERT_EQ(modeOf(application + QStringLiteral("/Tools")), 0777u);
    // As root, the earlier application folder's own files are another user's, who could change the
    // up-to-date ones: they are written anew. (Such a file outside it is refused: see
    // AFileOfAnotherUsersWhereTheInstallWritesIsRefusedNotTakenOver.)
    if (::geteuid() == 0) {
        // (Another user's entry where users keep theirs, Data or Configs*, is refused instead: see
        // AReinstallDeletesNoOtherUsersEntryWhereUsersKeepTheirs.)
        for (const char* file : {"lib/wyrmgate/Tools/Updater.app/Contents/MacOS/Updater", "lib/wyrmgate/Wyrmgate.app/Contents"})
            ASSERT_EQ(::chown(QFile::encodeName(prefix + u'/' + QString::fromLatin1(file)).constData(), 65534, -1), 0);
    }
    const QStringList written = {
        prefix + QStringLiteral("/bin/wyrmgate"),
        prefix + QStringLiteral("/share/applications/wyrmgate.desktop"),
        prefix + QStringLiteral("/share/mime/packages/wyrmgate.xml"),
        prefix + QStringLiteral("/share/polkit-1/actions/org.wyrmgate.policy"),
        prefix + QStringLiteral("/share/icons/hicolor/scalable/apps/wyrmgate.svg"),
        prefix + QStringLiteral("/share/icons/hicolor/48x48/apps/wyrmgate.png"),
        prefix + QStringLiteral("/share/icons/hicolor/256x256/apps/wyrmgate.png"),
    };

    for (const mode_t mask : {mode_t(022), mode_t(000)}) {
        SCOPED_TRACE(QString::number(mask, 8).toStdString());
        failed = installFailure(prefix, mask);
        ASSERT_FALSE(failed) << failed->toStdString();
        const QStringList wrong = wrongModes(application, written);
        EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
    }
}

// A user installs into their own ~/.local, whose data, program and library
// folders hold what other programs keep there, private (0700). The install
// opens none of them: they keep their modes, what it makes inside them gets
// the usual ones, and another user may not list them. A folder of the user's
// that their group may write (a umask of 002) keeps that too: it is theirs.
TEST_F(AppStartupInstalledTest, AnInstallIntoAUsersLocalFolderOpensNoneOfTheirFolders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + QStringLiteral("/home");
    const QString local = home + QStringLiteral("/.local");
    struct Folder {
        const char* path;  // below the home folder
        mode_t before;
        mode_t after;
    };
    const Folder folders[] = {
        {"", 0755, 0755},
        {".local", 0755, 0755},
        {".local/share", 0700, 0700},
        {".local/bin", 0700, 0700},
        {".local/lib", 0700, 0700},
        {".local/share/applications", 0775, 0775},
    };
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    for (const Folder& folder : folders) {
        const QString path = home + u'/' + QString::fromLatin1(folder.path);
        ASSERT_TRUE(QDir().mkpath(path));
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), folder.before), 0);
    }
    const QString secret = local + QStringLiteral("/share/keyring.db");
    ASSERT_TRUE(QFile(secret).open(QIODevice::WriteOnly));
    ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0600), 0);
    const QString other = local + QStringLiteral("/share/applications/other.desktop");
    ASSERT_TRUE(QFile(other).open(QIODevice::WriteOnly));
    ASSERT_EQ(::chmod(QFile::encodeName(other).constData(), 0664), 0);

    const std::optional<QByteArray> failed = installFailure(local, 022);
    ASSERT_FALSE(failed) << failed->toStdString();
    for (const Folder& folder : folders) {
        SCOPED_TRACE(folder.path);
        EXPECT_EQ(modeOf(home + u'/' + QString::fromLatin1(folder.path)), folder.after);
    }
    EXPECT_EQ(modeOf(secret), 0600u);
    EXPECT_EQ(modeOf(other), 0664u);  // another program's entry
    // What the install made and wrote.
    QStringList wrong = wrongModes(local + QStringLiteral("/lib/wyrmgate"));
    for (const char* made : {"share/mime", "share/icons", "share/polkit-1"})
        wrong += wrongModes(local + u'/' + QString::fromLatin1(made));
    wrong += wrongModes(local + QStringLiteral("/share/applications/wyrmgate.desktop"));
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
    EXPECT_TRUE(QFileInfo(local + QStringLiteral("/bin/wyrmgate")).isSymLink());

    if (::geteuid() != 0)
        GTEST_SKIP() << "the modes were checked; listing the folders as another user needs root";
    constexpr uid_t kUser = 65534;  // nobody
    const ActingUser user(kUser, kUser, {});
    ASSERT_TRUE(user.ok());
    for (const char* folder : {".local/share", ".local/bin", ".local/lib"}) {
        SCOPED_TRACE(folder);
        DIR* listing = ::opendir(QFile::encodeName(home + u'/' + QString::fromLatin1(folder)).constData());
        const int error = errno;
        if (listing)
            ::closedir(listing);
        EXPECT_EQ(listing, nullptr);
        EXPECT_EQ(error, EACCES);
    }
    // The home folder itself stays as open as it was.
    DIR* listing = ::opendir(QFile::encodeName(local).constData());
    EXPECT_NE(listing, nullptr);
    if (listing)
        ::closedir(listing);
}

// Folders that were there are never opened and lose only write for others,
// and only where that is their own mode: a shared sticky folder above the
// prefix (where no one may replace another's files; as the prefix itself it
// is refused, as others may add names in it) keeps its mode, and a folder
// reached through a link (a user's bin kept with their dotfiles) is not
// changed through it.
TEST_F(AppStartupInstalledTest, FoldersThatWereThereAreChangedOnlyWhereTheyAreTheirOwn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString shared = dir.path() + QStringLiteral("/shared");
    const QString prefix = shared + QStringLiteral("/mine");
    const QString kept = dir.path() + QStringLiteral("/dotfiles/bin");
    ASSERT_TRUE(QDir().mkpath(prefix));
    ASSERT_TRUE(QDir().mkpath(kept));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(prefix).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), 0775), 0);
    ASSERT_TRUE(QFile::link(kept, prefix + QStringLiteral("/bin")));
    const std::optional<QByteArray> failed = installFailure(prefix, 022);
    ASSERT_FALSE(failed) << failed->toStdString();
    EXPECT_EQ(modeOf(shared), 01777u);
    EXPECT_EQ(modeOf(kept), 0775u);
    EXPECT_TRUE(QFileInfo(prefix + QStringLiteral("/bin")).isSymLink());
    EXPECT_TRUE(QFileInfo(kept + QStringLiteral("/wyrmgate")).isSymLink());
    // The command reaches the program from where bin really is.
    EXPECT_EQ(QFileInfo(kept + QStringLiteral("/wyrmgate")).canonicalFilePath(),
              QFileInfo(prefix + QStringLiteral("/lib/wyrmgate/Wyrmgate.app/Contents/MacOS/Wyrmgate")).canonicalFilePath());
    QStringList wrong;
    for (const char* made : {"lib", "share"})
        wrong += wrongModes(prefix + u'/' + QString::fromLatin1(made));
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
}

// Prefixes written oddly install as their plain spelling does: a doubled
// slash (in the prefix, or a DESTDIR ending in one), a folder and ".." (the
// folder missing), pattern characters, a relative DESTDIR, blanks and
// non-ASCII names. Under umask 000
// and 077 the folders the install made are 0755, and a folder above the
// prefix that was there, or another tree the pattern would match, keeps its
// mode and owner.
TEST_F(AppStartupInstalledTest, PrefixesWrittenOddlyGiveTheModesOfTheirPlainSpelling)
{
    struct Case {
        const char* name;
        const char* prefix;   // below the test's folder
        const char* destdir;  // below the test's folder when it starts with "/", else relative to it
        const char* made;     // the install root as it really is, below the test's folder
    };
    const Case cases[] = {
        {"doubled slash in the prefix", "/x//p", "", "/x/p"},
        {"DESTDIR ending in a slash", "/usr", "/stg/", "/stg/usr"},
        {"a missing folder and ..", "/dotp/a/../inst", "", "/dotp/inst"},
        {"pattern characters", "/g*[1]/p", "", "/g*[1]/p"},
        {"relative DESTDIR", "/usr", "rel", "/rel/usr"},
        {"blanks and non-ASCII names", "/Jeux é/漢字 p", "", "/Jeux é/漢字 p"},
        // CMake's list rules would take these for more than a name.
        {"an unbalanced [", "/b[r/p", "", "/b[r/p"},
        {"an unbalanced ]", "/b]r/p", "", "/b]r/p"},
        {"a [[", "/b[[r/p", "", "/b[[r/p"},
        // ".." after a link is the parent of what it names, as the kernel reads it.
        {"a link and ..", "/lk/../p", "", "/deep/p"},
        {"a staging folder holding a link and ..", "/usr", "/lk/../stg2", "/deep/stg2/usr"},
    };
    for (const mode_t mask : {mode_t(000), mode_t(077)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1, umask %2").arg(QString::fromLatin1(c.name), QString::number(mask, 8)).toStdString());
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
            // A folder above the prefix that was there, and another tree a pattern would take.
            const QString dotp = dir.path() + QStringLiteral("/dotp");
            const QString other = dir.path() + QStringLiteral("/g1");
            for (const QString& folder : {dotp, other, other + QStringLiteral("/p/bin")}) {
                ASSERT_TRUE(QDir().mkpath(folder));
                ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
            }
            // A link whose ".." is another folder than the one holding it.
            ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/deep/inner")));
            ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/deep/inner"), dir.path() + QStringLiteral("/lk")));
            const QString destdir = QString::fromLatin1(c.destdir);
            const bool relative = !destdir.isEmpty() && !destdir.startsWith(u'/');
            const QString prefix = relative || !destdir.isEmpty() ? QString::fromUtf8(c.prefix)
                                                                  : dir.path() + QString::fromUtf8(c.prefix);
            const std::optional<QByteArray> failed =
                installFailure(prefix, mask, destdir.isEmpty() ? QString() : relative ? destdir : dir.path() + destdir,
                               dir.path());
            ASSERT_FALSE(failed) << failed->toStdString();
            const QString root = dir.path() + QString::fromUtf8(c.made);
            QStringList wrong = wrongModes(root);
            // The folders made above the root too.
            for (QString folder = QFileInfo(root).path(); folder != dir.path() && folder != dotp;
                 folder = QFileInfo(folder).path())
                if (modeOf(folder) != 0755)
                    wrong << folder + QStringLiteral(": ") + QString::number(modeOf(folder), 8);
            EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
            EXPECT_TRUE(QFileInfo(root + QStringLiteral("/lib/wyrmgate/Wyrmgate.app/Contents/MacOS/Wyrmgate")).isExecutable());
            for (const QString& folder : {dotp, other, other + QStringLiteral("/p/bin")})
                EXPECT_EQ(modeOf(folder), 0700u) << folder.toStdString();
            // Nothing where the names alone would lead.
            for (const char* elsewhere : {"/p", "/stg2"})
                EXPECT_FALSE(QFileInfo::exists(dir.path() + QString::fromLatin1(elsewhere))) << elsewhere;
        }
    }
}

// The program's own folders in a user's application folder (installers it
// keeps private, packages whose names hold any character, ";" as well), and
// a tree of tens of thousands of them, are not the install's: a reinstall
// leaves their modes and owners as they are, never reaches a folder their
// names would name, and finishes. Folders the install did not make outside
// the application folder (a shared /usr/local-like prefix whose folders are
// group-writable and set-group-ID) keep their modes exactly.
TEST_F(AppStartupInstalledTest, AReinstallChangesOnlyWhatTheInstallMadeOrWrote)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString prefix = dir.path() + QStringLiteral("/local");
    for (const char* folder : {"", "/bin", "/lib", "/share"}) {
        const QString path = prefix + QString::fromLatin1(folder);
        ASSERT_TRUE(QDir().mkpath(path));
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 02775), 0);
    }
    std::optional<QByteArray> failed = installFailure(prefix, 022);
    ASSERT_FALSE(failed) << failed->toStdString();
    const QString application = prefix + QStringLiteral("/lib/wyrmgate");
    const QString victim = dir.path() + QStringLiteral("/victimdir");
    ASSERT_TRUE(QDir().mkpath(victim));
    ASSERT_EQ(::chmod(QFile::encodeName(victim).constData(), 0700), 0);
    const QString installers = application + QStringLiteral("/Installers");
    const QString oddName = application + QStringLiteral("/Packages/x;") + victim;
    for (const QString& folder : {installers, oddName}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
    }
    // Many folders of the program's own.
    const QString many = application + QStringLiteral("/Packages/many");
    ASSERT_TRUE(QDir().mkpath(many));
    for (int i = 0; i < 25000; ++i)
        ASSERT_EQ(::mkdir(QFile::encodeName(many + u'/' + QString::number(i)).constData(), 0700), 0);
    if (::geteuid() == 0) {
        for (const QString& folder : {installers, oddName, victim})
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
    }
    failed = installFailure(prefix, 022);
    ASSERT_FALSE(failed) << failed->toStdString();
    for (const char* folder : {"", "/bin", "/lib", "/share"})
        EXPECT_EQ(modeOf(prefix + QString::fromLatin1(folder)), 02775u) << folder;
    for (const QString& folder : {installers, oddName, victim, many + QStringLiteral("/24999")}) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_EQ(modeOf(folder), 0700u);
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, ::geteuid() == 0 && !folder.startsWith(many) ? 65534u : ::geteuid());
    }
    // What the install made below the kept folders.
    QStringList wrong;
    for (const char* made : {"share/applications", "share/icons", "share/mime/packages", "share/polkit-1"})
        wrong += wrongModes(prefix + u'/' + QString::fromLatin1(made));
    for (const char* own : {"Wyrmgate.app", "Tools", "Data", "Configs"})
        wrong += wrongModes(application + u'/' + QString::fromLatin1(own), {application});
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
}

// A folder of the application folder that someone made a link (to a
// private folder of theirs) is never written or changed through: the install
// ends with the reason, and the folder the link names keeps its mode.
TEST_F(AppStartupInstalledTest, AFolderOfTheApplicationFolderThatIsALinkIsRefusedWithItsReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString prefix = dir.path() + QStringLiteral("/p");
    std::optional<QByteArray> failed = installFailure(prefix, 022);
    ASSERT_FALSE(failed) << failed->toStdString();
    const QString victim = dir.path() + QStringLiteral("/victimdir");
    ASSERT_TRUE(QDir().mkpath(victim));
    ASSERT_EQ(::chmod(QFile::encodeName(victim).constData(), 0700), 0);
    const QString data = prefix + QStringLiteral("/lib/wyrmgate/Data");
    ASSERT_TRUE(QDir(data).removeRecursively());
    ASSERT_TRUE(QFile::link(victim, data));
    failed = installFailure(prefix, 022);
    ASSERT_TRUE(failed);
    // As CMake wraps it.
    EXPECT_TRUE(failed->simplified().contains(QFile::encodeName(data) + ": it is a link")) << failed->toStdString();
    EXPECT_EQ(modeOf(victim), 0700u);
    EXPECT_TRUE(QDir(victim).isEmpty());
}

// The mode step itself, given what an install wrote: a file that another name
// shares (a hard link a user put at a destination in a folder open to all) is
// refused and left as it is, every other entry is still set, and the notes go
// only where no other user could swap them.
TEST_F(AppStartupInstalledTest, TheModeStepChangesNoSharedFileAndSetsEveryOtherEntry)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString tool = QStringLiteral(WG_BINARY_DIR "/src/platform/wg-install-modes");
    const QString root = dir.path() + QStringLiteral("/p");
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/share")));
    const QString open = root + QStringLiteral("/share/open.desktop");
    const QString shared = root + QStringLiteral("/share/shared.desktop");
    const QString elsewhere = dir.path() + QStringLiteral("/elsewhere");
    for (const QString& path : {open, elsewhere}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write("x"), 1);
        file.close();
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
    }
    ASSERT_EQ(::link(QFile::encodeName(elsewhere).constData(), QFile::encodeName(shared).constData()), 0);

    const QString unsafeTemp = dir.path() + QStringLiteral("/tmp-open-to-all");
    ASSERT_TRUE(QDir().mkpath(unsafeTemp));
    ASSERT_EQ(::chmod(QFile::encodeName(unsafeTemp).constData(), 0777), 0);
    QProcess begin;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), unsafeTemp);
    begin.setProcessEnvironment(environment);
    begin.start(tool, {QStringLiteral("begin"), root, QStringLiteral("shared:share")});
    ASSERT_TRUE(begin.waitForFinished(30000));
    ASSERT_EQ(begin.exitCode(), 0) << begin.readAllStandardError().toStdString();
    const QString notes = QString::fromUtf8(begin.readAllStandardOutput());
    ASSERT_FALSE(notes.isEmpty());
    EXPECT_FALSE(notes.startsWith(unsafeTemp)) << notes.toStdString();
    const auto removeNotes = qScopeGuard([&] { QDir(notes).removeRecursively(); });

    QFile list(notes + QStringLiteral("/list"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(QFile::encodeName(QStringLiteral("F ") + shared + u'\n' + QStringLiteral("F ") + open + u'\n'));
    list.close();
    QProcess end;
    end.setProcessChannelMode(QProcess::MergedChannels);
    end.start(tool, {QStringLiteral("end"), notes, root, list.fileName()});
    ASSERT_TRUE(end.waitForFinished(30000));
    const QByteArray said = end.readAll();
    EXPECT_EQ(end.exitCode(), 1) << said.toStdString();
    EXPECT_TRUE(said.contains("other names as well")) << said.toStdString();
    EXPECT_EQ(modeOf(elsewhere), 0666u);
    EXPECT_EQ(modeOf(open), 0644u);
}

// Another user races a reinstall over a tree that was left writable by all:
// in a loop they put a link to a private file of theirs at the desktop
// entry's name, and swap a folder of theirs in the application folder with a
// link to a private folder. Whatever the timing, no mode or owner is set
// through a link: the private file and folder keep theirs.
TEST_F(AppStartupInstalledTest, ALinkRacedInDuringAReinstallIsNeverFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user racing the install needs root";
    constexpr uid_t kUser = 65534;  // nobody
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString prefix = dir.path() + QStringLiteral("/p");
    std::optional<QByteArray> failed = installFailure(prefix, 022);
    ASSERT_FALSE(failed) << failed->toStdString();
    const QString application = prefix + QStringLiteral("/lib/wyrmgate");
    QDirIterator it(prefix, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    ASSERT_EQ(::chmod(QFile::encodeName(prefix).constData(), 0777), 0);
    while (it.hasNext())
        ASSERT_EQ(::chmod(QFile::encodeName(it.next()).constData(), 0777), 0);
    const QString victimFile = dir.path() + QStringLiteral("/victim");
    const QString victimFolder = dir.path() + QStringLiteral("/victimdir");
    ASSERT_TRUE(QFile(victimFile).open(QIODevice::WriteOnly));
    ASSERT_TRUE(QDir().mkpath(victimFolder));
    ASSERT_EQ(::chown(QFile::encodeName(victimFile).constData(), kUser, kUser), 0);
    ASSERT_EQ(::chown(QFile::encodeName(victimFolder).constData(), kUser, kUser), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(victimFile).constData(), 0600), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(victimFolder).constData(), 0700), 0);
    const QByteArray entry = QFile::encodeName(prefix + QStringLiteral("/share/applications/wyrmgate.desktop"));
    const QByteArray entryLink = QFile::encodeName(prefix + QStringLiteral("/share/applications/.race"));
    const QByteArray mine = QFile::encodeName(application + QStringLiteral("/Data"));
    const QByteArray mineLink = QFile::encodeName(application + QStringLiteral("/.race"));
    const QByteArray target = QFile::encodeName(victimFile);
    const QByteArray folderTarget = QFile::encodeName(victimFolder);

    for (int round = 0; round < 3; ++round) {
        const pid_t racer = ::fork();
        ASSERT_GE(racer, 0);
        if (racer == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(kUser) != 0 || ::setuid(kUser) != 0)
                ::_exit(126);
            for (;;) {
                (void)::symlink(target.constData(), entryLink.constData());
                (void)::rename(entryLink.constData(), entry.constData());
                (void)::symlink(folderTarget.constData(), mineLink.constData());
                (void)::renameat2(AT_FDCWD, mineLink.constData(), AT_FDCWD, mine.constData(), RENAME_EXCHANGE);
            }
        }
        failed = installFailure(prefix, 022);
        ::kill(racer, SIGKILL);
        ::waitpid(racer, nullptr, 0);
        (void)failed;  // a refused link ends the install with its reason; either way:
        EXPECT_EQ(modeOf(victimFile), 0600u);
        EXPECT_EQ(modeOf(victimFolder), 0700u);
        struct stat st {};
        ASSERT_EQ(::stat(folderTarget.constData(), &st), 0);
        EXPECT_EQ(st.st_uid, kUser);
        ASSERT_EQ(::stat(target.constData(), &st), 0);
        EXPECT_EQ(st.st_uid, kUser);
    }
}

// The owner, group and mode of a path, not through a link.
struct Owned {
    uid_t user = 0;
    gid_t group = 0;
    mode_t mode = 0;
    bool operator==(const Owned&) const = default;
};

Owned ownedOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {st.st_uid, st.st_gid, st.st_mode & 07777};
}

bool hasAccessList(const QString& path, const char* which)
{
    return ::lgetxattr(QFile::encodeName(path).constData(), which, nullptr, 0) >= 0;
}

// Root installs only where no one else may change the root or a folder above
// it: the prefix or a folder above it another user's (root installing into a
// user's ~/apps), writable by a group of users or through an access list, a
// staging folder in a shared temporary folder made first by someone else.
// Each is refused before anything is installed, naming the folder, who may
// change it and what to do. Beside them keep working: Debian's /usr/local
// (root's, 2775 root:staff) with staff folders below the prefix that keep
// their modes and owners, a prefix reached through a link of root's, and a
// staging folder of the installing user's in the shared temporary folder.
TEST_F(AppStartupInstalledTest, ARootOthersMayChangeIsRefusedWithItsReasonAndAdvice)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "folders of other users and groups need root";
    constexpr uid_t kUser = 65534;  // nobody
    const group* staff = ::getgrnam("staff");
    struct Case {
        const char* name;
        const char* told;  // empty: the install works
        // Prepares the test's folder: the folder above the prefix, the prefix, the shared temporary folder.
        std::function<void(const QString& above, const QString& prefix, const QString& shared)> prepare;
        bool staged = false;
        const char* inShared = nullptr;  // the prefix, spelled below the shared temporary folder
    };
    const auto own = [](const QString& path, uid_t user, gid_t group, mode_t mode) {
        ASSERT_TRUE(QDir().mkpath(path));
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), user, group), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    };
    const Case cases[] = {
        {"the prefix is another user's", "its owner (user 65534)",
         [&](const QString&, const QString& prefix, const QString&) { own(prefix, kUser, kUser, 0755); }},
        {"a folder above is another user's", "its owner (user 65534)",
         [&](const QString& above, const QString&, const QString&) { own(above, kUser, kUser, 0755); }},
        {"a folder above is writable by a group of users", "its group (group 65534)",
         [&](const QString& above, const QString&, const QString&) { own(above, 0, kUser, 02775); }},
        {"an access list lets a user write a folder above", "user 65534 through the folder's access list (ACL)",
         [&](const QString& above, const QString&, const QString&) {
             own(above, 0, 0, 0755);
             const QByteArray acl = test::aclGrantingWrite(kUser);
             ASSERT_EQ(::setxattr(QFile::encodeName(above).constData(), "system.posix_acl_access", acl.constData(),
                                  size_t(acl.size()), 0), 0);
         }},
        {"a staging folder made first by another user in a shared folder", "its owner (user 65534)",
         [&](const QString&, const QString&, const QString& shared) { own(shared + QStringLiteral("/stage"), kUser, kUser, 0755); },
         true},
        {"a staging folder of the installing user's in a shared folder", "",
         [&](const QString&, const QString&, const QString& shared) { own(shared + QStringLiteral("/stage"), 0, 0, 0700); },
         true},
        {"a staging folder the install makes in a shared folder", "",
         [&](const QString&, const QString&, const QString&) {}, true},
        {"the shared temporary folder itself, reached by \"..\" from a folder the install makes in it", "every user",
         [&](const QString&, const QString&, const QString&) {}, false, "made/.."},
        {"a prefix reached through a link of root's", "",
         [&](const QString& above, const QString&, const QString&) {
             own(above + QStringLiteral(".real"), 0, 0, 0755);
             ASSERT_TRUE(QFile::link(above + QStringLiteral(".real"), above));
         }},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    if (staff) {
        const gid_t group = staff->gr_gid;
        all.push_back({"Debian's /usr/local: root's, 2775 root:staff, staff folders below the prefix", "",
                       [=](const QString& above, const QString& prefix, const QString&) {
                           own(above, 0, group, 02775);
                           for (const char* folder : {"", "/bin", "/lib", "/share"})
                               own(prefix + QString::fromLatin1(folder), 0, group, 02775);
                       }});
        all.push_back({"a 2775 staff folder of another user's above", "its owner (user 65534)",
                       [=](const QString& above, const QString&, const QString&) { own(above, kUser, group, 02775); }});
    }
    for (const Case& c : all) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString above = dir.path() + QStringLiteral("/local");
        const QString shared = dir.path() + QStringLiteral("/tmp");
        own(shared, 0, 0, 01777);
        const QString prefix = c.inShared ? shared + u'/' + QString::fromLatin1(c.inShared)
                               : c.staged ? QStringLiteral("/usr/local")
                                          : above + QStringLiteral("/wyrmgate");
        const QString root = c.staged ? shared + QStringLiteral("/stage/usr/local") : prefix;
        c.prepare(above, prefix, shared);
        if (HasFatalFailure())
            return;
        const QList<QPair<QString, Owned>> kept = [&] {
            QList<QPair<QString, Owned>> list;
            for (const char* folder : {"", "/bin", "/lib", "/share"})
                if (QFileInfo::exists(root + QString::fromLatin1(folder)))
                    list.append({root + QString::fromLatin1(folder), ownedOf(root + QString::fromLatin1(folder))});
            return list;
        }();
        const std::optional<QByteArray> failed =
            installFailure(prefix, 022, c.staged ? shared + QStringLiteral("/stage") : QString());
        if (*c.told == '\0') {
            ASSERT_FALSE(failed) << failed->toStdString();
            EXPECT_TRUE(QFileInfo(root + QStringLiteral("/lib/wyrmgate/Wyrmgate.app/Contents/MacOS/Wyrmgate")).isExecutable());
            QStringList wrong = wrongModes(root + QStringLiteral("/lib/wyrmgate"));
            for (const char* made : {"share/applications", "share/icons", "share/polkit-1"})
                wrong += wrongModes(root + u'/' + QString::fromLatin1(made));
            // Below a set-group-ID staff folder what is made takes the staff group, which may not write it.
            if (staff)
                wrong.removeIf([&](const QString& line) {
                    return line.endsWith(QStringLiteral(": owned by 0:%1").arg(staff->gr_gid));
                });
            EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
            for (const auto& [path, owned] : kept)
                EXPECT_EQ(ownedOf(path), owned) << path.toStdString();
            continue;
        }
        ASSERT_TRUE(failed);
        const QByteArray said = failed->simplified();  // as CMake wraps it
        EXPECT_TRUE(said.contains(c.told)) << said.toStdString();
        EXPECT_TRUE(said.contains("Install where no one but root and you may change the root or a folder above it"))
            << said.toStdString();
        EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/lib"))) << "something was installed";
        // What the refused start made on the way is taken back.
        if (c.inShared)
            EXPECT_FALSE(QFileInfo::exists(shared + QStringLiteral("/made")));
    }
}

// Below a root of root's, a folder on the install's way that another user
// owns or a group of users or an access list lets others write, or a link
// of another user's, could lead the install into a third user's folders
// (their ~/.local/share and ~/.local/bin): the install stops with the reason
// and advice, and the third user's folders keep their modes, owner and
// files. The root itself open to a group of users or to every user, sticky
// or not, is refused the same way. A link of root's below the root works.
TEST_F(AppStartupInstalledTest, AFolderOrLinkOthersMayChangeOnTheInstallsWayIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "folders of other users and groups need root";
    constexpr uid_t kUser = 65534;  // nobody
    struct Case {
        const char* name;
        const char* told;  // empty: the install works
        std::function<void(const QString& prefix, const QString& victim)> prepare;
    };
    const auto own = [](const QString& path, uid_t user, gid_t group, mode_t mode) {
        ASSERT_TRUE(QDir().mkpath(path));
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), user, group), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    };
    // A link made by `user` (its owner is the one who made it).
    const auto link = [](const QString& target, const QString& at, uid_t user) {
        ASSERT_TRUE(QFile::link(target, at));
        ASSERT_EQ(::lchown(QFile::encodeName(at).constData(), user, user), 0);
    };
    const Case cases[] = {
        {"a prefix a group of users may write, share and bin linked by one of them", "its group (group 65534)",
         [&](const QString& prefix, const QString& victim) {
             own(prefix, 0, kUser, 0775);
             link(victim + QStringLiteral("/share"), prefix + QStringLiteral("/share"), kUser);
             link(victim + QStringLiteral("/bin"), prefix + QStringLiteral("/bin"), kUser);
         }},
        {"a prefix every user may write", "every user",
         [&](const QString& prefix, const QString&) { own(prefix, 0, 0, 0777); }},
        {"a sticky prefix every user may add to", "every user",
         [&](const QString& prefix, const QString&) { own(prefix, 0, 0, 01777); }},
        {"share another user's, who linked its applications and icons", "its owner (user 65534)",
         [&](const QString& prefix, const QString& victim) {
             own(prefix, 0, 0, 0755);
             own(prefix + QStringLiteral("/share"), kUser, kUser, 0755);
             link(victim + QStringLiteral("/share/applications"), prefix + QStringLiteral("/share/applications"), kUser);
             link(victim + QStringLiteral("/share/icons"), prefix + QStringLiteral("/share/icons"), kUser);
         }},
        {"share a group of users may write", "its group (group 65534)",
         [&](const QString& prefix, const QString&) {
             own(prefix, 0, 0, 0755);
             own(prefix + QStringLiteral("/share"), 0, kUser, 0775);
         }},
        {"share an access list lets a user write", "user 65534 through the folder's access list (ACL)",
         [&](const QString& prefix, const QString&) {
             own(prefix, 0, 0, 0755);
             own(prefix + QStringLiteral("/share"), 0, 0, 0755);
             const QByteArray acl = test::aclGrantingWrite(kUser);
             ASSERT_EQ(::setxattr(QFile::encodeName(prefix + QStringLiteral("/share")).constData(),
                                  "system.posix_acl_access", acl.constData(), size_t(acl.size()), 0), 0);
         }},
        {"bin a link of another user's", "the link's owner (user 65534)",
         [&](const QString& prefix, const QString& victim) {
             own(prefix, 0, 0, 0755);
             link(victim + QStringLiteral("/bin"), prefix + QStringLiteral("/bin"), kUser);
         }},
        {"bin a link of root's to a folder of root's", "",
         [&](const QString& prefix, const QString&) {
             own(prefix, 0, 0, 0755);
             own(prefix + QStringLiteral(".bin"), 0, 0, 0755);
             link(prefix + QStringLiteral(".bin"), prefix + QStringLiteral("/bin"), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        // The third user's ~/.local, private, with a file of an installed name.
        const QString victim = dir.path() + QStringLiteral("/victim/.local");
        for (const char* folder : {"", "/share", "/share/applications", "/share/icons", "/bin"})
            own(victim + QString::fromLatin1(folder), kUser, kUser, 0700);
        {
            QFile mine(victim + QStringLiteral("/bin/wyrmgate"));
            ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
            mine.write("mine");
        }
        ASSERT_EQ(::chown(QFile::encodeName(victim + QStringLiteral("/bin/wyrmgate")).constData(), kUser, kUser), 0);
        const QString prefix = dir.path() + QStringLiteral("/apps");
        c.prepare(prefix, victim);
        if (HasFatalFailure())
            return;
        const std::optional<QByteArray> failed = installFailure(prefix, 022);
        if (*c.told == '\0') {
            ASSERT_FALSE(failed) << failed->toStdString();
            EXPECT_TRUE(QFileInfo(prefix + QStringLiteral(".bin/wyrmgate")).isSymLink());
        } else {
            ASSERT_TRUE(failed);
            const QByteArray said = failed->simplified();
            EXPECT_TRUE(said.contains(c.told)) << said.toStdString();
            EXPECT_TRUE(said.contains("writable by no one else (chown, chmod go-w, setfacl -b)")) << said.toStdString();
            EXPECT_FALSE(QFileInfo::exists(prefix + QStringLiteral("/lib/wyrmgate/Wyrmgate.app"))) << "installed";
        }
        for (const char* folder : {"", "/share", "/share/applications", "/share/icons", "/bin"}) {
            const QString path = victim + QString::fromLatin1(folder);
            EXPECT_EQ(modeOf(path), 0700u) << path.toStdString();
            EXPECT_EQ(ownedOf(path).user, kUser) << path.toStdString();
        }
        EXPECT_EQ(readFile(victim + QStringLiteral("/bin/wyrmgate")), QByteArray("mine"));
        const QStringList there = QDir(victim + QStringLiteral("/share/applications")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
        EXPECT_TRUE(there.isEmpty()) << there.join(u' ').toStdString();
    }
}

// An access list longer than a page, whose entry letting another user
// write comes last, is read whole; one that cannot be read counts as
// letting others write.
TEST_F(AppStartupInstalledTest, ALongAccessListIsReadWholeOnTheInstallsWay)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "an access list naming other users needs root";
    // A disk's file system keeps a page at most; a memory one more.
    for (const QString& base : {QDir::tempPath(), QStringLiteral("/dev/shm")}) {
        QTemporaryDir dir(base + QStringLiteral("/wg-acl-XXXXXX"));
        if (!dir.isValid())
            continue;
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString above = dir.path() + QStringLiteral("/local");
        ASSERT_TRUE(QDir().mkpath(above));
        // Entries sorted by tag and id, as the kernel wants them: 600 users who may only read, then one who may write.
        QByteArray acl = test::aclBytes({{0x01, 7, 0xFFFFFFFF}});
        for (quint32 user = 20000; user < 20600; ++user)
            acl += test::aclBytes({{0x02, 5, user}}).mid(4);
        acl += test::aclBytes({{0x02, 7, 65534}, {0x04, 5, 0xFFFFFFFF}, {0x10, 7, 0xFFFFFFFF}, {0x20, 5, 0xFFFFFFFF}}).mid(4);
        ASSERT_GT(acl.size(), 4096);
        if (::setxattr(QFile::encodeName(above).constData(), "system.posix_acl_access", acl.constData(), size_t(acl.size()), 0) != 0)
            continue;
        const std::optional<QByteArray> failed = installFailure(above + QStringLiteral("/wyrmgate"), 022);
        ASSERT_TRUE(failed);
        EXPECT_TRUE(failed->simplified().contains("user 65534 through the folder's access list (ACL)")) << failed->toStdString();
        EXPECT_FALSE(QFileInfo::exists(above + QStringLiteral("/wyrmgate/lib")));
        return;
    }
    GTEST_SKIP() << "no file system here keeps an access list this long";
}

// The install's last write done, the root is renamed aside and a link to a
// third user's folder (their ~/.local, with private share, bin and lib and a
// file of an installed name) or another folder takes its place, or a folder
// above it is swapped the same way. The mode step opens the root by the way
// it began with, refuses with its reason and a failure, and changes nothing
// in the other folder.
TEST_F(AppStartupInstalledTest, TheModeStepRefusesARootWhoseWayChanged)
{
    const QString tool = QStringLiteral(WG_BINARY_DIR "/src/platform/wg-install-modes");
    struct Case {
        const char* name;
        const char* moved;   // below the test's folder: what is renamed aside
        const char* target;  // below the test's folder: what the link put there names; empty: a new folder
    };
    const Case cases[] = {
        {"the root becomes a link to another user's ~/.local", "/apps/p", "/victim/.local"},
        {"a folder above the root becomes a link", "/apps", "/victim/apps"},
        {"the root becomes another folder", "/apps/p", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString root = dir.path() + QStringLiteral("/apps/p");
        ASSERT_TRUE(QDir().mkpath(root));
        // The other user's folders: their ~/.local, and an apps folder whose p is their ~/.local.
        QStringList theirs;
        for (const QString& local : {dir.path() + QStringLiteral("/victim/.local"), dir.path() + QStringLiteral("/victim/apps/p")}) {
            for (const char* folder : {"", "/share", "/share/applications", "/bin", "/lib"}) {
                ASSERT_TRUE(QDir().mkpath(local + QString::fromLatin1(folder)));
                ASSERT_EQ(::chmod(QFile::encodeName(local + QString::fromLatin1(folder)).constData(), 0700), 0);
                theirs << local + QString::fromLatin1(folder);
            }
            const QString entry = local + QStringLiteral("/share/applications/wyrmgate.desktop");
            QFile file(entry);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.close();
            ASSERT_EQ(::chmod(QFile::encodeName(entry).constData(), 0600), 0);
            theirs << entry;
        }
        if (::geteuid() == 0)
            for (const QString& path : std::as_const(theirs))
                ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        QMap<QString, Owned> before;
        for (const QString& path : std::as_const(theirs))
            before[path] = ownedOf(path);

        QProcess begin;
        begin.start(tool, {QStringLiteral("begin"), root, QStringLiteral("shared:share/applications"),
                           QStringLiteral("shared:bin"), QStringLiteral("own:lib/wyrmgate")});
        ASSERT_TRUE(begin.waitForFinished(30000));
        ASSERT_EQ(begin.exitCode(), 0) << begin.readAllStandardError().toStdString();
        const QString notes = QString::fromUtf8(begin.readAllStandardOutput());
        const auto removeNotes = qScopeGuard([&] { QDir(notes).removeRecursively(); });
        // The install's writes.
        ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/share/applications")));
        ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/bin")));
        QFile entry(root + QStringLiteral("/share/applications/wyrmgate.desktop"));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.close();
        // The swap, after the last write.
        const QString moved = dir.path() + QString::fromLatin1(c.moved);
        ASSERT_EQ(::rename(QFile::encodeName(moved).constData(), QFile::encodeName(moved + QStringLiteral(".aside")).constData()), 0);
        if (*c.target)
            ASSERT_TRUE(QFile::link(dir.path() + QString::fromLatin1(c.target), moved));
        else
            ASSERT_TRUE(QDir().mkpath(moved + QStringLiteral("/share/applications")));

        QFile list(notes + QStringLiteral("/list"));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write(QFile::encodeName(QStringLiteral("A %1/lib/wyrmgate\nD %1/share/applications\nD %1/bin\n"
                                                    "F %1/share/applications/wyrmgate.desktop\n")
                                         .arg(root)));
        list.close();
        QProcess end;
        end.setProcessChannelMode(QProcess::MergedChannels);
        end.start(tool, {QStringLiteral("end"), notes, root, list.fileName()});
        ASSERT_TRUE(end.waitForFinished(30000));
        const QByteArray said = end.readAll();
        EXPECT_EQ(end.exitCode(), 1) << said.toStdString();
        EXPECT_TRUE(said.contains("is not the one the install began with")) << said.toStdString();
        for (const QString& path : std::as_const(theirs))
            EXPECT_EQ(ownedOf(path), before[path]) << path.toStdString();
    }
}

// A ";" in the prefix, which CMake's lists of installed files cannot hold, is
// refused before anything is installed, with the reason and what to do; the
// advice holds: a link without one that leads to the folder installs there.
TEST_F(AppStartupInstalledTest, ASemicolonInThePrefixIsRefusedUpFrontAndALinkToItWorks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString odd = dir.path() + QStringLiteral("/x;y");
    const std::optional<QByteArray> refused = installFailure(odd + QStringLiteral("/p"), 022);
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->simplified().contains("holds a \";\", which CMake's lists of installed files cannot hold: nothing "
                                               "was installed. Install into a prefix without one"))
        << refused->toStdString();
    EXPECT_FALSE(QFileInfo::exists(odd));
    // CMake makes a "\\" in a folder's name a separator of its own: refused as well.
    const QString backslash = dir.path() + QStringLiteral("/b\\r");
    const std::optional<QByteArray> told = installFailure(backslash + QStringLiteral("/p"), 022);
    ASSERT_TRUE(told);
    EXPECT_TRUE(told->simplified().contains("holds a \"\\\", which CMake takes for a folder separator: nothing was "
                                            "installed. Install into a prefix without one"))
        << told->toStdString();
    EXPECT_FALSE(QFileInfo::exists(backslash));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/b")));

    ASSERT_TRUE(QDir().mkpath(odd));
    ASSERT_TRUE(QFile::link(odd, dir.path() + QStringLiteral("/plain")));
    const std::optional<QByteArray> failed = installFailure(dir.path() + QStringLiteral("/plain/p"), 022);
    ASSERT_FALSE(failed) << failed->toStdString();
    EXPECT_TRUE(QFileInfo(odd + QStringLiteral("/p/lib/wyrmgate/Wyrmgate.app/Contents/MacOS/Wyrmgate")).isExecutable());
    const QStringList wrong = wrongModes(odd + QStringLiteral("/p"));
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
}

// A default access list on the prefix (an administrator's setfacl -d naming a
// user) hands its entries to all the install makes below it, the file-type
// database included, whatever the umask. Where it hands no one else write,
// the install works: nothing the install made or wrote keeps an access list;
// the prefix, which was there, keeps its own.
TEST_F(AppStartupInstalledTest, ADefaultAccessListOnThePrefixLeavesNothingWritableByItsUser)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString prefix = dir.path() + QStringLiteral("/opt");
    ASSERT_TRUE(QDir().mkpath(prefix));
    // A list that hands write to no one else (one that does is refused: see
    // ADefaultAccessListThatHandsOthersWriteIsRefused): the group's write and user 65534's read are
    // still handed to all that is made below, and taken away.
    const QByteArray acl = test::aclBytes({{0x01, 7, 0xFFFFFFFF}, {0x02, 5, 65534}, {0x04, 7, 0xFFFFFFFF},
                                           {0x10, 7, 0xFFFFFFFF}, {0x20, 5, 0xFFFFFFFF}});
    if (::setxattr(QFile::encodeName(prefix).constData(), "system.posix_acl_default", acl.constData(),
                   size_t(acl.size()), 0) != 0)
        GTEST_SKIP() << "no access control lists on this file system";
    const std::optional<QByteArray> failed = installFailure(prefix, 022);
    ASSERT_FALSE(failed) << failed->toStdString();
    EXPECT_TRUE(hasAccessList(prefix, "system.posix_acl_default"));
    QStringList listed;
    QDirIterator it(prefix, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).isSymLink())
            continue;
        for (const char* which : {"system.posix_acl_access", "system.posix_acl_default"})
            if (hasAccessList(path, which))
                listed << path + QStringLiteral(": ") + QString::fromLatin1(which);
    }
    EXPECT_TRUE(listed.isEmpty()) << listed.join(u'\n').toStdString();
    QStringList wrong;
    for (const char* made : {"lib", "share", "bin"})
        wrong += wrongModes(prefix + u'/' + QString::fromLatin1(made));
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
    const QString database = prefix + QStringLiteral("/share/mime/mime.cache");
    if (QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty())
        GTEST_SKIP() << "the modes were checked; the file-type database needs shared-mime-info";
    EXPECT_TRUE(QFileInfo::exists(database));
    if (::geteuid() != 0)
        GTEST_SKIP() << "the modes were checked; writing as the list's user needs root";
    const ActingUser user(65534, 65534, {});
    ASSERT_TRUE(user.ok());
    EXPECT_LT(::open(QFile::encodeName(database).constData(), O_WRONLY | O_CLOEXEC), 0);
    for (const char* folder : {"/share/mime", "/share/mime/application", "/lib/wyrmgate"})
        EXPECT_NE(::faccessat(AT_FDCWD, QFile::encodeName(prefix + QString::fromLatin1(folder)).constData(), W_OK,
                              AT_EACCESS), 0) << folder;
}

// The removal, one command: PREFIX/lib/wyrmgate/Tools/Uninstall removes what
// the install wrote and made and what the Updater's swaps left (the bundle it
// swapped in with its lists, a whole kept version, a new one, its staging
// copy, its lock), refreshes the file-type database without the program's
// types, and leaves each user's own folders alone. In a private prefix
// nothing of the install is left, the folders it made above the prefix
// included; in a shared one the folders that were there and another
// package's types stay, and the database is made again without ours; in a
// folder the user owns, what the program kept in its application folder
// stays, and the removal says so.
TEST_F(AppStartupInstalledTest, TheInstalledRemovalRemovesWhatTheInstallAndTheUpdaterPutThere)
{
    struct Case {
        const char* name;
        bool shared;        // bin, share/applications and another package's types there before
        bool keptPackages;  // the program kept a folder of its own in its application folder
        bool updating;      // an update holds its lock at the first try, which removes nothing
    };
    const Case cases[] = {
        {"a private prefix the install made", false, false, false},
        {"a shared prefix with another package's types", true, false, false},
        {"what the program kept in its application folder", false, true, false},
        {"an update under way, then ended", false, false, true},
    };
    const bool database = !QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString prefix = dir.path() + QStringLiteral("/opt/wyrmgate");
        const QString other = prefix + QStringLiteral("/share/mime/packages/other.xml");
        if (c.shared) {
            for (const char* folder : {"/bin", "/share/applications", "/share/mime/packages"})
                ASSERT_TRUE(QDir().mkpath(prefix + QString::fromLatin1(folder)));
            ASSERT_EQ(::chmod(QFile::encodeName(prefix + QStringLiteral("/bin")).constData(), 02775), 0);
            QFile types(other);
            ASSERT_TRUE(types.open(QIODevice::WriteOnly));
            types.write("<?xml version=\"1.0\"?>\n<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                        "<mime-type type=\"application/x-other\"><comment>Other</comment><glob pattern=\"*.oth\"/></mime-type>\n"
                        "</mime-info>\n");
        }
        // Each user's own folders, which the removal never reaches.
        const QString home = dir.path() + QStringLiteral("/home");
        const QStringList own = {home + QStringLiteral("/.local/share/Wyrmgate/Packages/kept.pkx"),
                                 home + QStringLiteral("/.config/wyrmgate/WyrmgatePrefs.dat")};
        for (const QString& path : own) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        std::optional<QByteArray> failed = installFailure(prefix, 022);
        ASSERT_FALSE(failed) << failed->toStdString();
        // A reinstall keeps the first install's folders the removal's to remove.
        failed = installFailure(prefix, 022);
        ASSERT_FALSE(failed) << failed->toStdString();
        const QString app = prefix + QStringLiteral("/lib/wyrmgate");
        // What the Updater's swaps leave: a runnable kept version, a new one, a staging copy, the lock, lists.
        for (const char* file : {"oldversion/Wyrmgate.app/Contents/MacOS/Wyrmgate", "newversion/Wyrmgate.app/Contents/MacOS/Wyrmgate",
                                 ".Wyrmgate.app.staging/Contents/MacOS/Wyrmgate", ".Wyrmgate.app.lock",
                                 ".Wyrmgate.app.lock.new-1f2e3d",
                                 "Wyrmgate.app/Contents/files.sha256", "Wyrmgate.app/Contents/files.sha256.sig"}) {
            const QString path = app + u'/' + QString::fromLatin1(file);
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
            QFile made(path);
            ASSERT_TRUE(made.open(QIODevice::WriteOnly));
            made.setPermissions(made.permissions() | QFileDevice::ExeOwner);
        }
        // The lock an update with rights kept for the folder, where only root may open it.
        QString rootLock;
        if (::geteuid() == 0) {
            FileOperations swap;
            ASSERT_TRUE(swap.anchor(app, false));
            ASSERT_TRUE(swap.anchorIsProtected());
            ASSERT_EQ(swap.lock(app + QStringLiteral("/.Wyrmgate.app.lock")), FileOperations::LockResult::Held)
                << swap.lockRefusal().toStdString();
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(app).constData(), &st), 0);
            rootLock = QStringLiteral("/run/wyrmgate/app-%1-%2.lock")
                           .arg(quint64(st.st_dev), 0, 16)
                           .arg(quint64(st.st_ino), 0, 16);
            ASSERT_TRUE(QFileInfo::exists(rootLock)) << rootLock.toStdString();
        }
        const auto rootLockGone = qScopeGuard([&] {
            if (!rootLock.isEmpty())
                QFile::remove(rootLock);
        });
        const QString kept = app + QStringLiteral("/Packages/mine.pkx");
        if (c.keptPackages) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(kept).path()));
            QFile file(kept);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        const auto remove = [&](QProcess& removal) {
            removal.setProcessChannelMode(QProcess::MergedChannels);
            removal.setProcessEnvironment(environment);
            removal.start(app + QStringLiteral("/Tools/Uninstall"), {});
            return removal.waitForFinished(60000);
        };
        if (c.updating) {
            // The update takes its lock as every update does, in this process; the removal is another.
            FileOperations update;
            ASSERT_TRUE(update.anchor(app, false));
            ASSERT_EQ(update.lock(app + QStringLiteral("/.Wyrmgate.app.lock")), FileOperations::LockResult::Held);
            QProcess refused;
            ASSERT_TRUE(remove(refused));
            const QByteArray said = refused.readAll();
            EXPECT_NE(refused.exitCode(), 0) << said.toStdString();
            EXPECT_TRUE(said.contains(": nothing was removed: another update is under way; remove the install "
                                      "once it has ended"))
                << said.toStdString();
            for (const char* file : {"oldversion/Wyrmgate.app/Contents/MacOS/Wyrmgate", ".Wyrmgate.app.lock",
                                     "Wyrmgate.app/Contents/files.sha256", "Tools/Uninstall"})
                EXPECT_TRUE(QFileInfo::exists(app + u'/' + QString::fromLatin1(file))) << file;
            if (!rootLock.isEmpty())
                EXPECT_TRUE(QFileInfo::exists(rootLock)) << rootLock.toStdString();
        }
        QProcess removal;
        ASSERT_TRUE(remove(removal));
        const QByteArray said = removal.readAll();
        EXPECT_EQ(removal.exitCode(), 0) << said.toStdString();
        EXPECT_TRUE(said.contains("Wyrmgate was removed from " + QFile::encodeName(prefix) + ".")) << said.toStdString();
        for (const QString& path : own)
            EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
        if (!rootLock.isEmpty())
            EXPECT_FALSE(QFileInfo::exists(rootLock)) << rootLock.toStdString();

        QStringList left;
        if (QFileInfo::exists(dir.path() + QStringLiteral("/opt"))) {
            QDirIterator it(dir.path() + QStringLiteral("/opt"), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                left << it.next().mid(prefix.size());
        }
        left.sort();
        if (c.keptPackages) {
            EXPECT_EQ(left, (QStringList{QString(), QStringLiteral("/lib"), QStringLiteral("/lib/wyrmgate"),
                                         QStringLiteral("/lib/wyrmgate/Packages"), QStringLiteral("/lib/wyrmgate/Packages/mine.pkx")}));
            EXPECT_TRUE(said.contains("Kept " + QFile::encodeName(app) + ": it holds what the install did not put there."))
                << said.toStdString();
        } else if (!c.shared) {
            EXPECT_TRUE(left.isEmpty()) << left.join(u'\n').toStdString();
            EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/opt")));
        } else {
            // The folders that were there, another package's types and the database made again.
            for (const char* path : {"/bin", "/share/applications", "/share/mime/packages/other.xml"})
                EXPECT_TRUE(left.contains(QString::fromLatin1(path))) << path;
            EXPECT_EQ(modeOf(prefix + QStringLiteral("/bin")), 02775u);
            for (const QString& path : std::as_const(left))
                EXPECT_FALSE(path.contains(u"wyrmgate", Qt::CaseInsensitive) || path.contains(u"polkit")) << path.toStdString();
            if (database) {
                const QByteArray globs = readFile(prefix + QStringLiteral("/share/mime/globs2"));
                EXPECT_TRUE(globs.contains("*.oth")) << globs.toStdString();
                EXPECT_FALSE(globs.contains("wyrmgate")) << globs.toStdString();
            }
        }
    }
}

// Runs the installed removal of the install in `prefix`: its exit code (-1
// when it did not finish) and what it said.
std::pair<int, QByteArray> runRemoval(const QString& prefix)
{
    QProcess removal;
    removal.setProcessChannelMode(QProcess::MergedChannels);
    removal.start(prefix + QStringLiteral("/lib/wyrmgate/Tools/Uninstall"), {});
    if (!removal.waitForFinished(60000) || removal.exitStatus() != QProcess::NormalExit)
        return {-1, removal.readAll() + removal.errorString().toUtf8()};
    return {removal.exitCode(), removal.readAll()};
}

// A removal refused part of its way (a folder another user took, a link of
// theirs to a third user's icons) removes what it may, keeps itself, its
// record and the install's folders, says what it kept and why, and tells
// each refusal once with the removal's own advice; it runs no cache tool
// where its way was refused. Mended, it runs again and removes the rest.
TEST_F(AppStartupInstalledTest, ARefusedRemovalKeepsItselfAndItsRecordAndRunsAgain)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "folders and links of other users need root";
    constexpr uid_t kUser = 65534;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString prefix = dir.path() + QStringLiteral("/opt/wyrmgate");
    std::optional<QByteArray> failed = installFailure(prefix, 022);
    ASSERT_FALSE(failed) << failed->toStdString();
    // A third user's icon theme, which the link below leads to.
    const QString victim = dir.path() + QStringLiteral("/victim/icons");
    ASSERT_TRUE(QDir().mkpath(victim + QStringLiteral("/hicolor/48x48/apps")));
    QFile index(victim + QStringLiteral("/hicolor/index.theme"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\n");
    index.close();
    for (const QString& path : {dir.path() + QStringLiteral("/victim"), victim, victim + QStringLiteral("/hicolor"),
                                victim + QStringLiteral("/hicolor/48x48"), victim + QStringLiteral("/hicolor/48x48/apps")})
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kUser, kUser), 0);
    const QString icons = prefix + QStringLiteral("/share/icons");
    ASSERT_EQ(::rename(QFile::encodeName(icons).constData(), QFile::encodeName(icons + QStringLiteral(".aside")).constData()), 0);
    ASSERT_TRUE(QFile::link(victim, icons));
    ASSERT_EQ(::lchown(QFile::encodeName(icons).constData(), kUser, kUser), 0);
    const QString applications = prefix + QStringLiteral("/share/applications");
    ASSERT_EQ(::chown(QFile::encodeName(applications).constData(), kUser, kUser), 0);

    auto [code, said] = runRemoval(prefix);
    EXPECT_NE(code, 0) << said.toStdString();
    const QString self = prefix + QStringLiteral("/lib/wyrmgate/Tools/Uninstall");
    EXPECT_TRUE(QFileInfo(self).isExecutable());
    EXPECT_TRUE(QFileInfo::exists(self + QStringLiteral(".list")));
    EXPECT_TRUE(said.simplified().contains("the removal " + QFile::encodeName(self) + " and its record were kept"))
        << said.toStdString();
    EXPECT_FALSE(said.contains("Wyrmgate was removed")) << said.toStdString();
    EXPECT_FALSE(said.contains("Install where")) << said.toStdString();
    EXPECT_TRUE(said.contains("then run the removal again")) << said.toStdString();
    const QByteArray refusal = QFile::encodeName(applications) + ": its owner (user 65534)";
    EXPECT_EQ(said.count(refusal), 1) << said.toStdString();
    EXPECT_FALSE(QFileInfo::exists(victim + QStringLiteral("/hicolor/icon-theme.cache")));
    EXPECT_FALSE(QFileInfo::exists(prefix + QStringLiteral("/lib/wyrmgate/Wyrmgate.app/Contents/MacOS/Wyrmgate")));

    // Mended, it removes the rest.
    ASSERT_EQ(::chown(QFile::encodeName(applications).constData(), 0, 0), 0);
    ASSERT_EQ(::unlink(QFile::encodeName(icons).constData()), 0);
    ASSERT_EQ(::rename(QFile::encodeName(icons + QStringLiteral(".aside")).constData(), QFile::encodeName(icons).constData()), 0);
    std::tie(code, said) = runRemoval(prefix);
    EXPECT_EQ(code, 0) << said.toStdString();
    EXPECT_TRUE(said.contains("Wyrmgate was removed from " + QFile::encodeName(prefix) + ".")) << said.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/opt")));
}

// An install reached through a link, then again by the real path: the
// record names every path in the prefix's one real spelling and the
// application folder's own folders, and the removal removes all of it. A
// record that names none of them (an older install's) has the folders that
// held what it wrote removed, and those it cannot know of kept and named.
TEST_F(AppStartupInstalledTest, TheRecordNamesThePrefixInItsOneSpellingAndTheRemovalTakesItAll)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString real = dir.path() + QStringLiteral("/real");
    ASSERT_TRUE(QDir().mkpath(real));
    ASSERT_TRUE(QFile::link(real, dir.path() + QStringLiteral("/ln2")));
    const QString prefix = real + QStringLiteral("/p");
    std::optional<QByteArray> failed = installFailure(dir.path() + QStringLiteral("/ln2/p"), 022);
    ASSERT_FALSE(failed) << failed->toStdString();
    failed = installFailure(prefix, 022);
    ASSERT_FALSE(failed) << failed->toStdString();
    const QString record = prefix + QStringLiteral("/lib/wyrmgate/Tools/Uninstall.list");
    const QList<QByteArray> lines = readFile(record).split('\n');
    ASSERT_GT(lines.size(), 10);
    for (const QByteArray& line : lines)
        if (!line.isEmpty())
            EXPECT_TRUE(line.mid(2).startsWith(QFile::encodeName(dir.path() + QStringLiteral("/real")))) << line.toStdString();
    EXPECT_TRUE(lines.contains("D " + QFile::encodeName(prefix + QStringLiteral("/lib/wyrmgate"))));
    EXPECT_TRUE(lines.contains("D " + QFile::encodeName(prefix + QStringLiteral("/lib/wyrmgate/Tools"))));

    {
        const auto [code, said] = runRemoval(prefix);
        EXPECT_EQ(code, 0) << said.toStdString();
        EXPECT_TRUE(said.contains("Wyrmgate was removed from " + QFile::encodeName(prefix) + ".")) << said.toStdString();
        EXPECT_FALSE(QFileInfo::exists(real + QStringLiteral("/p"))) << said.toStdString();
    }

    // As an older install left it: the files alone.
    failed = installFailure(prefix, 022);
    ASSERT_FALSE(failed) << failed->toStdString();
    QByteArray older;
    for (const QByteArray& line : lines)
        if (!line.startsWith("D "))
            older += line + '\n';
    {
        QFile file(record);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(older);
    }
    const auto [code, said] = runRemoval(prefix);
    EXPECT_EQ(code, 0) << said.toStdString();
    EXPECT_TRUE(said.contains("Wyrmgate was removed from " + QFile::encodeName(prefix) + ".")) << said.toStdString();
    EXPECT_FALSE(QFileInfo::exists(prefix + QStringLiteral("/lib/wyrmgate/Tools"))) << said.toStdString();
    EXPECT_FALSE(QFileInfo::exists(prefix + QStringLiteral("/lib/wyrmgate/Wyrmgate.app"))) << said.toStdString();
    EXPECT_TRUE(said.contains("Kept " + QFile::encodeName(prefix) + "/lib/wyrmgate: it is not empty, and the record of "
                              "the install (an older install's) names no folder it made"))
        << said.toStdString();
}

// The desktop's caches that were there before the install (another
// package's entries and icons) stay: the removal makes them again without
// the install's entries, where their tool is there, and never removes them.
TEST_F(AppStartupInstalledTest, TheRemovalRemakesTheDesktopsCachesThatWereThereAndRemovesNone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString prefix = dir.path() + QStringLiteral("/local");
    const auto write = [](const QString& path, const QByteArray& text) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    const QString entries = prefix + QStringLiteral("/share/applications/mimeinfo.cache");
    const QString icons = prefix + QStringLiteral("/share/icons/hicolor/icon-theme.cache");
    write(prefix + QStringLiteral("/share/applications/other.desktop"),
          "[Desktop Entry]\nType=Application\nName=Other\nExec=other %f\nMimeType=application/x-other;\n");
    write(entries, "[MIME Cache]\napplication/x-other=other.desktop;\n");
    write(prefix + QStringLiteral("/share/icons/hicolor/index.theme"),
          "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\n");
    write(icons, "before");
    std::optional<QByteArray> failed = installFailure(prefix, 022);
    ASSERT_FALSE(failed) << failed->toStdString();
    const QByteArray record = readFile(prefix + QStringLiteral("/lib/wyrmgate/Tools/Uninstall.list"));
    EXPECT_TRUE(record.contains("C " + QFile::encodeName(entries) + '\n')) << record.toStdString();
    EXPECT_FALSE(record.contains("F " + QFile::encodeName(entries) + '\n')) << record.toStdString();
    const auto [code, said] = runRemoval(prefix);
    EXPECT_EQ(code, 0) << said.toStdString();
    EXPECT_TRUE(QFileInfo::exists(entries)) << said.toStdString();
    EXPECT_TRUE(QFileInfo::exists(icons)) << said.toStdString();
    if (!QStandardPaths::findExecutable(QStringLiteral("update-desktop-database")).isEmpty()) {
        EXPECT_TRUE(readFile(entries).contains("other.desktop")) << readFile(entries).toStdString();
        EXPECT_FALSE(readFile(entries).contains("wyrmgate")) << readFile(entries).toStdString();
    }
}

// The installed file types registered in a data folder of the test's own,
// in one database with the system's types: ".key" and ".mod" name other
// programs' files too, and the signature tells them apart. A ".key" without
// the signature (a TLS private key, which has no signature of its own) keeps
// the type the system's types alone give it.
TEST_F(AppStartupInstalledTest, InstalledFileTypesTellGameFilesBySignature)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString systemTypes;
    for (const QString& folder : environment.value(QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/usr/local/share:/usr/share"))
                                     .split(u':', Qt::SkipEmptyParts)) {
        if (systemTypes.isEmpty() && QFileInfo::exists(folder + QStringLiteral("/mime/packages/freedesktop.org.xml")))
            systemTypes = folder + QStringLiteral("/mime/packages/freedesktop.org.xml");
    }
    const QString update = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    if (update.isEmpty() || systemTypes.isEmpty())
        GTEST_SKIP() << "shared-mime-info is not installed";
    // One database with the installed types, one with the system's alone.
    const QString data = root() + QStringLiteral("xdg");
    const QString systemOnly = root() + QStringLiteral("xdg-system");
    ASSERT_TRUE(QDir().mkpath(root() + QStringLiteral("xdg-home")));
    for (const QString& folder : {data, systemOnly}) {
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/mime/packages")));
        ASSERT_TRUE(QFile::copy(systemTypes, folder + QStringLiteral("/mime/packages/freedesktop.org.xml")));
        if (folder == data)
            ASSERT_TRUE(QFile::copy(installed(QStringLiteral("share/mime/packages/wyrmgate.xml")),
                                    data + QStringLiteral("/mime/packages/wyrmgate.xml")));
        QProcess database;  // its note that the folder is not searched is no failure
        database.start(update, {folder + QStringLiteral("/mime")});
        ASSERT_TRUE(database.waitForFinished(60000));
        ASSERT_EQ(database.exitCode(), 0) << database.readAllStandardError().toStdString();
    }

    // A presentation is a zip whose first entry, named at offset 30, is its index.
    QByteArray presentation("PK\x03\x04", 4);
    presentation += QByteArray(22, '\0') + QByteArray("\x0a\x00\x00\x00", 4) + "index.apxl<presentation/>";
    QByteArray tracker = "a song" + QByteArray(1074, '\0') + "M.K." + QByteArray(1024, '\0');
    const QByteArray tlsKey = "-----BEGIN PRIVATE KEY-----\n"
                              "MC4CAQAwBQYDK2VwBCIEIBc4Kf4nVkNkJH0dYFzM9kNQvNxr5dUvNUzKzWvHPlTm\n"
                              "-----END PRIVATE KEY-----\n";
    const QByteArray rsaKey = "-----BEGIN RSA PRIVATE KEY-----\nMIIBOgIBAAJBAKj34GkxFhD90vcNLYLInFEX6Ppy1tPf\n"
                              "-----END RSA PRIVATE KEY-----\n";
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* type;  // nullptr: the system's own type, never the program's
    };
    const Case cases[] = {
        {"index.key", QByteArray("KEY V1  ") + QByteArray(56, '\0'), "application/x-wyrmgate-key"},
        {"chitin.key", QByteArray("KEY V1  ") + QByteArray(56, '\0'), "application/x-wyrmgate-key"},
        {"talk.key", presentation, "application/vnd.apple.keynote"},
        {"server.key", tlsKey, nullptr},
        {"legacy.key", rsaKey, nullptr},
        {"notes.key", "a line of plain text\n", nullptr},
        {"module.mod", QByteArray("MOD V1.0") + QByteArray(152, '\0'), "application/x-wyrmgate-erf"},
        {"module2.mod", QByteArray("MOD V1.1") + QByteArray(152, '\0'), "application/x-wyrmgate-erf"},
        {"song.mod", tracker, "audio/x-mod"},
        // No name to go by: the signature alone.
        {"unnamed-module", QByteArray("HAK V1.0") + QByteArray(152, '\0'), "application/x-wyrmgate-erf"},
        {"unnamed-index", QByteArray("KEY V1  ") + QByteArray(56, '\0'), "application/x-wyrmgate-key"},
        {"unnamed-talk", QByteArray("TLK V3.0") + QByteArray(32, '\0'), "application/x-wyrmgate-tlk"},
        {"unnamed-table", "2DA\tV2.0\n\nLabel\n0 a\n", "application/x-wyrmgate-2da"},
    };
    QStringList files;
    for (const Case& c : cases)
        files << writeFile(QStringLiteral("files/") + QString::fromLatin1(c.name), c.bytes);

    environment.insert(QStringLiteral("XDG_DATA_HOME"), root() + QStringLiteral("xdg-home"));
    const auto typesBy = [&](const QString& folder, const QString& program, const QStringList& arguments) {
        QProcessEnvironment in = environment;
        in.insert(QStringLiteral("XDG_DATA_DIRS"), folder);
        QProcess p;
        p.setProcessEnvironment(in);
        p.start(program, arguments);
        EXPECT_TRUE(p.waitForFinished(60000));
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const auto check = [&](const QStringList& types, const QStringList& systemTypes, const char* reader) {
        ASSERT_EQ(types.size(), files.size()) << reader;
        ASSERT_EQ(systemTypes.size(), files.size()) << reader;
        for (qsizetype i = 0; i < files.size(); ++i) {
            SCOPED_TRACE(std::string(reader) + ": " + cases[i].name);
            if (cases[i].type) {
                EXPECT_EQ(types[i].toStdString(), cases[i].type);
            } else {
                EXPECT_FALSE(types[i].startsWith(QStringLiteral("application/x-wyrmgate"))) << types[i].toStdString();
                EXPECT_EQ(types[i], systemTypes[i]);
            }
        }
    };

    // As Qt's database reads it.
    const auto qtTypes = [&](const QString& folder) {
        return typesBy(folder, QStringLiteral(WG_MIME_TYPE_OF), files).split(u'\n', Qt::SkipEmptyParts);
    };
    check(qtTypes(data), qtTypes(systemOnly), "Qt");

    // As GLib's reads it, where the desktop has it.
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty())
        return;
    const auto gioTypes = [&](const QString& folder) {
        QStringList types;
        for (const QString& file : std::as_const(files)) {
            const QString info = typesBy(folder, gio,
                                         {QStringLiteral("info"), QStringLiteral("-a"), QStringLiteral("standard::content-type"), file});
            const qsizetype at = info.indexOf(QStringLiteral("standard::content-type: "));
            types << (at < 0 ? QStringLiteral("<none>") : info.mid(at + 24).section(u'\n', 0, 0));
        }
        return types;
    };
    check(gioTypes(data), gioTypes(systemOnly), "GLib");
}

// The installed program started as a file manager starts it, through the
// command the desktop entry names. Only the 2DA
// window reads the talk-table folder settings ("FolderPathDialogTLK"), so
// their appearance in the preferences file shows that window opened.
TEST_F(AppStartupInstalledTest, InstalledProgramOpensARealTableHeadless)
{
    const QString table = QStringLiteral(WG_REALDATA_DIR "/nwn1/2da/baseitems.2da");
    if (!QFileInfo::exists(table))
        GTEST_SKIP() << "no real 2DA files";
    // The program runs without a network of its own, so it reaches no address
    // outside the test, and with no version check at start.
    if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("--net"), QStringLiteral("--"), QStringLiteral("true")}) != 0)
        GTEST_SKIP() << "no network namespace for the program";
    {
        KestinPreferences settings;
        settings.AllowVersionCheck(false);
        settings.WriteOut();
    }
    // The installed program keeps its settings in $XDG_CONFIG_HOME/wyrmgate/.
    const QString configHome = root() + QStringLiteral("XdgConfig/");
    ASSERT_TRUE(QDir().mkpath(configHome + QStringLiteral("wyrmgate")));
    const QString prefs = configHome + QStringLiteral("wyrmgate/WyrmgatePrefs.dat");
    ASSERT_TRUE(QFile::copy(SpecialFolders::Preferences() + QStringLiteral("WyrmgatePrefs.dat"), prefs));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), SpecialFolders::Home());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(root());
    program.start(QStringLiteral("unshare"), {QStringLiteral("--net"), QStringLiteral("--"),
                                              installed(QStringLiteral("bin/wyrmgate")), table});
    ASSERT_TRUE(program.waitForStarted(30000));
    const QDeadlineTimer deadline(60000);
    bool opened = false;
    while (!opened && program.state() == QProcess::Running && !deadline.hasExpired()) {
        opened = readFile(prefs).contains("FolderPathDialogTLK");
        if (!opened)
            program.waitForFinished(50);
    }
    const bool running = program.state() == QProcess::Running;
    program.kill();
    program.waitForFinished(10000);
    EXPECT_TRUE(opened) << program.readAllStandardError().toStdString();
    EXPECT_TRUE(running);
    EXPECT_FALSE(QFileInfo::exists(inApplication(QStringLiteral("logs/errors")))) << "an error was reported";
}

TEST_F(AppStartupInstalledTest, UpdateScriptWindowColoursFromTheInstalledDefinitions)
{
    ScriptedDialogService::installed().reset();
    DocumentController::reset();
    DataFolder::reset();
    registerDocumentWindowClasses();
    SpecialFolders::setApplicationFolder(inApplication(QString()));
    DocumentController::NewDocument(QStringLiteral("document/update"), QStringLiteral("# comment\rSET: 1,Label to x"),
                                    QStringLiteral("patch"));
    auto* window = qobject_cast<WindDocUPD*>(DocumentController::CurrentDocument());
    ASSERT_NE(window, nullptr);
    const auto close = qScopeGuard([window] {
        window->SetDocumentEdited(false);
        delete window;
        DocumentController::reset();
        DataFolder::reset();
    });
    QSignalSpy done(window->FldText(), &SyntaxHighlightEditField::HighlightingDone);
    window->show();
    ASSERT_NE(window->FldText()->Syntax(), nullptr);
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(window->FldText()->colourAt(10), 0x0000FF);  // SET
    EXPECT_EQ(window->FldText()->colourAt(0), 0x808080);   // comment
}


// An earlier record of the install another user could have written (in their
// Tools folder, their own file, one with a second name, one their group may
// write) names nothing the install removes: the install says it was not used,
// and the removal leaves another package's file it named alone.
TEST_F(AppStartupInstalledTest, AnEarlierRecordOthersMayHaveWrittenIsNotUsed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of other users need root";
    constexpr uid_t kUser = 65534;
    struct Case {
        const char* name;
        uid_t toolsOwner;
        uid_t recordOwner;
        gid_t recordGroup;
        mode_t recordMode;
        bool secondName;
    };
    const Case cases[] = {
        {"the Tools folder is another user's", kUser, kUser, kUser, 0644, false},
        {"the record is another user's", 0, kUser, kUser, 0644, false},
        {"the record has a second name", 0, 0, 0, 0644, true},
        {"the record's group may write it", 0, 0, kUser, 0664, false},
    };
    const auto put = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString prefix = dir.path() + QStringLiteral("/p");
        const QString tools = prefix + QStringLiteral("/lib/wyrmgate/Tools");
        const QString other = prefix + QStringLiteral("/share/applications/otherpkg.desktop");
        ASSERT_TRUE(QDir().mkpath(tools));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(other).path()));
        ASSERT_TRUE(put(other, "[Desktop Entry]\n"));
        const QString record = tools + QStringLiteral("/Uninstall.list");
        ASSERT_TRUE(put(record, QStringLiteral("P %1\nF %2\n").arg(prefix, other).toUtf8()));
        ASSERT_EQ(::chown(QFile::encodeName(record).constData(), c.recordOwner, c.recordGroup), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(record).constData(), c.recordMode), 0);
        if (c.secondName)
            ASSERT_EQ(::link(QFile::encodeName(record).constData(),
                             QFile::encodeName(dir.path() + QStringLiteral("/kept.list")).constData()), 0);
        ASSERT_EQ(::chown(QFile::encodeName(tools).constData(), c.toolsOwner, c.toolsOwner), 0);
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(WG_CMAKE_COMMAND),
                      {QStringLiteral("--install"), QStringLiteral(WG_BINARY_DIR), QStringLiteral("--prefix"), prefix});
        ASSERT_TRUE(install.waitForFinished(120000));
        const QByteArray said = install.readAll();
        ASSERT_EQ(install.exitCode(), 0) << said.toStdString();
        EXPECT_TRUE(said.contains("was not the install's own and was not used")) << said.toStdString();
        EXPECT_FALSE(readFile(record).contains("otherpkg")) << readFile(record).toStdString();
        const auto [code, told] = runRemoval(prefix);
        EXPECT_EQ(code, 0) << told.toStdString();
        EXPECT_TRUE(QFileInfo::exists(other)) << told.toStdString();
        EXPECT_FALSE(QFileInfo::exists(prefix + QStringLiteral("/lib/wyrmgate/Wyrmgate.app")));
    }
}


// A link below the install's root is followed by hand, each link and folder
// on its way judged: one that leads through another user's folder or link,
// or a folder another group may write, is refused with its reason and no
// file is written there; links root made to root's folders, one after
// another, still install.
TEST_F(AppStartupInstalledTest, ALinkBelowTheRootIsFollowedOnlyThroughFoldersAndLinksOthersCannotChange)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "folders and links of other users need root";
    constexpr uid_t kUser = 65534;
    struct Case {
        const char* name;
        const char* folder;  // below the prefix: root's link to "links"
        const char* links;   // below the test's folder: where the first link leads
        const char* told;    // empty: the install works
        std::function<void(const QString& dir)> prepare;
    };
    const auto own = [](const QString& path, uid_t user, gid_t group, mode_t mode) {
        ASSERT_TRUE(QDir().mkpath(path));
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), user, group), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    };
    const Case cases[] = {
        {"through another user's folder and link", "share/applications", "ev/apps", "user 65534",
         [&](const QString& dir) {
             own(dir + QStringLiteral("/target"), 0, 0, 0755);
             own(dir + QStringLiteral("/ev"), kUser, kUser, 0755);
             ASSERT_TRUE(QFile::link(dir + QStringLiteral("/target"), dir + QStringLiteral("/ev/apps")));
             ASSERT_EQ(::lchown(QFile::encodeName(dir + QStringLiteral("/ev/apps")).constData(), kUser, kUser), 0);
         }},
        {"through a folder another group may write", "share/applications", "gw/apps", "its group (group 65534)",
         [&](const QString& dir) {
             own(dir + QStringLiteral("/gw"), 0, kUser, 0775);
             own(dir + QStringLiteral("/gw/apps"), 0, 0, 0755);
         }},
        {"bin a link root made to a folder of root's", "bin", "realbin", "",
         [&](const QString& dir) { own(dir + QStringLiteral("/realbin"), 0, 0, 0755); }},
        {"root's link to root's link to root's folder", "share/applications", "hop", "",
         [&](const QString& dir) {
             own(dir + QStringLiteral("/apps"), 0, 0, 0755);
             ASSERT_TRUE(QFile::link(QStringLiteral("apps"), dir + QStringLiteral("/hop")));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        c.prepare(dir.path());
        const QString prefix = dir.path() + QStringLiteral("/p");
        const QString link = prefix + u'/' + QString::fromLatin1(c.folder);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(link).path()));
        const QString leads = dir.path() + u'/' + QString::fromLatin1(c.links);
        ASSERT_TRUE(QFile::link(leads, link));
        const std::optional<QByteArray> failed = installFailure(prefix, 022);
        const QDir reached(QFileInfo(leads).canonicalFilePath());
        if (*c.told) {
            ASSERT_TRUE(failed) << "the install worked";
            EXPECT_TRUE(failed->contains(c.told)) << failed->toStdString();
            EXPECT_TRUE(reached.isEmpty()) << reached.entryList().join(u' ').toStdString();
        } else {
            ASSERT_FALSE(failed) << failed->toStdString();
            EXPECT_FALSE(reached.isEmpty());
            EXPECT_TRUE(QFileInfo(prefix + QStringLiteral("/lib/wyrmgate/Wyrmgate.app/Contents/MacOS/Wyrmgate")).isExecutable());
        }
    }
}

// What lies in `folder`, below it too, each path relative to it: empty when nothing.
QStringList entriesBelow(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next().mid(folder.size());
    found.sort();
    return found;
}

// A small file system of `bytes` (a tmpfs), of at most `inodes` entries when
// given, mounted at `folder` until the guard goes; root only.
[[nodiscard]] auto mountSmallDisk(const QString& folder, qint64 bytes, int inodes = 0)
{
    QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (inodes > 0)
        options += ",nr_inodes=" + QByteArray::number(inodes);
    const bool mounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0;
    EXPECT_TRUE(mounted) << std::strerror(errno);
    return qScopeGuard([folder, mounted] {
        if (mounted)
            ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
    });
}

// An install whose disk fills part-way (a small file system that fills at
// one step or another) leaves its removal and a record of all it was to
// write: the one documented command, Tools/Uninstall, then removes what
// was written and the folders the install made, and says so; a disk too
// small for the removal or its record keeps nothing of the install, and the
// install tells why. A full install over a failed one works, and its
// removal leaves the disk empty as well.
TEST_F(AppStartupInstalledTest, AnInstallThatFillsTheDiskPartWayIsRemovedWholeByItsRemoval)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    const QStringList programs = QStringLiteral(WG_BUILT_PROGRAMS).split(u'|');
    // The file system counts whole pages.
    const auto pages = [](const QString& path) { return (QFileInfo(path).size() + 4095) / 4096 * 4096; };
    const qint64 removal = pages(QStringLiteral(WG_BINARY_DIR "/src/platform/wg-install-modes"));
    const qint64 program = pages(programs[0]);
    const qint64 updater = pages(programs[1]);
    const qint64 replace = pages(programs[2]);
    const qint64 record = 4096;
    struct Case {
        const char* name;
        qint64 size;
        bool removalLeft;  // else the install's start failed and nothing is left
    };
    const Case cases[] = {
        {"no room for the removal", removal / 2, false},
        {"room for the removal but not its record", removal, false},
        {"full while the program is copied", removal + record + replace + program / 2, true},
        {"full while the Updater is copied", removal + record + replace + program + updater / 2, true},
        {"full after the programs", removal + record + replace + program + updater + 4096, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString disk = dir.path() + QStringLiteral("/disk");
        ASSERT_TRUE(QDir().mkpath(disk));
        const auto unmount = mountSmallDisk(disk, c.size);
        if (HasFailure())
            return;
        const QString prefix = disk + QStringLiteral("/opt/wyrmgate");
        const QString self = prefix + QStringLiteral("/lib/wyrmgate/Tools/Uninstall");
        std::optional<QByteArray> failed = installFailure(prefix, 022);
        ASSERT_TRUE(failed) << "the install fitted";
        if (!c.removalLeft) {
            EXPECT_TRUE(failed->contains("No space left on device")) << failed->toStdString();
            EXPECT_EQ(entriesBelow(disk), QStringList()) << failed->toStdString();
            continue;
        }
        ASSERT_TRUE(QFileInfo(self).isExecutable()) << failed->toStdString();
        auto [code, said] = runRemoval(prefix);
        EXPECT_EQ(code, 0) << said.toStdString();
        EXPECT_TRUE(said.contains("Wyrmgate was removed from " + QFile::encodeName(prefix) + ".")) << said.toStdString();
        EXPECT_EQ(entriesBelow(disk), QStringList()) << said.toStdString();

        // Failed again, then installed whole over what that left.
        failed = installFailure(prefix, 022);
        ASSERT_TRUE(failed) << "the install fitted";
        ASSERT_EQ(::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", MS_REMOUNT,
                          QByteArray("size=" + QByteArray::number(2 * (removal + program + updater + replace))).constData()),
                  0) << std::strerror(errno);
        failed = installFailure(prefix, 022);
        ASSERT_FALSE(failed) << failed->toStdString();
        EXPECT_TRUE(QFileInfo(prefix + QStringLiteral("/lib/wyrmgate/Wyrmgate.app/Contents/MacOS/Wyrmgate")).isExecutable());
        const QStringList wrong = wrongModes(prefix + QStringLiteral("/lib/wyrmgate"));
        EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
        std::tie(code, said) = runRemoval(prefix);
        EXPECT_EQ(code, 0) << said.toStdString();
        EXPECT_EQ(entriesBelow(disk), QStringList()) << said.toStdString();
    }
}

// A reinstall over an earlier install whose record names a file of its own
// (one this install no longer writes) fills the disk while it copies the
// program: the record in place while it ran kept the earlier install's
// entries, so the removal takes both installs' files and leaves only what
// was on the disk before.
TEST_F(AppStartupInstalledTest, AReinstallThatFillsTheDiskKeepsTheEarlierRecordAndIsRemovedWhole)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString disk = dir.path() + QStringLiteral("/disk");
    ASSERT_TRUE(QDir().mkpath(disk));
    const auto unmount = mountSmallDisk(disk, qint64(1) << 30);
    if (HasFailure())
        return;
    const QString prefix = disk + QStringLiteral("/opt/wyrmgate");
    std::optional<QByteArray> failed = installFailure(prefix, 022);
    ASSERT_FALSE(failed) << failed->toStdString();
    // The earlier install's own file, named in its record.
    const QString older = prefix + QStringLiteral("/share/applications/wyrmgate-older.desktop");
    {
        QFile file(older);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QFile list(prefix + QStringLiteral("/lib/wyrmgate/Tools/Uninstall.list"));
        ASSERT_TRUE(list.open(QIODevice::Append));
        list.write("F " + QFile::encodeName(older) + '\n');
    }
    // What was on the disk before, and a disk with room for half the program the reinstall must copy again.
    const QString program = prefix + QStringLiteral("/lib/wyrmgate/Wyrmgate.app/Contents/MacOS/Wyrmgate");
    const qint64 programSize = QFileInfo(program).size();
    ASSERT_TRUE(QFile::remove(program));
    struct statvfs space {};
    ASSERT_EQ(::statvfs(QFile::encodeName(disk).constData(), &space), 0);
    const qint64 free = qint64(space.f_bavail) * qint64(space.f_frsize);
    {
        QFile filler(disk + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 20, 'x');
        for (qint64 left = free - programSize / 2; left > 0; left -= block.size())
            ASSERT_EQ(filler.write(block.constData(), std::min<qint64>(left, block.size())), std::min<qint64>(left, block.size()));
    }
    failed = installFailure(prefix, 022);
    ASSERT_TRUE(failed) << "the reinstall fitted";
    EXPECT_TRUE(failed->contains("No space left on device")) << failed->toStdString();
    const QByteArray record = readFile(prefix + QStringLiteral("/lib/wyrmgate/Tools/Uninstall.list"));
    EXPECT_TRUE(record.contains("F " + QFile::encodeName(older) + '\n')) << record.toStdString();
    const auto [code, said] = runRemoval(prefix);
    EXPECT_EQ(code, 0) << said.toStdString();
    EXPECT_TRUE(said.contains("Wyrmgate was removed from " + QFile::encodeName(prefix) + ".")) << said.toStdString();
    EXPECT_EQ(entriesBelow(disk), QStringList{QStringLiteral("/filler")}) << said.toStdString();
}

// An install killed part-way (here while its tool remakes the file-type
// database: a stand-in that says it started, then waits to be killed with
// the install) leaves its removal and a record of all it was to write: the
// removal takes what was written and the folders made. An install killed
// again and then run whole over what that left works, and is removed whole.
TEST_F(AppStartupInstalledTest, AnInstallKilledPartWayIsRemovedWholeByItsRemoval)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString tools = dir.path() + QStringLiteral("/tools");
    ASSERT_TRUE(QDir().mkpath(tools));
    const QString handshake = dir.path() + QStringLiteral("/started");
    {
        QFile fake(tools + QStringLiteral("/update-mime-database"));
        ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
        fake.write("#!/bin/sh\necho started > \"$WG_TEST_HANDSHAKE\"\nexec sleep 3600\n");
        fake.close();
        ASSERT_EQ(::chmod(QFile::encodeName(fake.fileName()).constData(), 0755), 0);
    }
    const QString prefix = dir.path() + QStringLiteral("/opt/wyrmgate");
    const QString app = prefix + QStringLiteral("/lib/wyrmgate");
    // Runs the install until the stand-in starts, then kills it and all it started.
    const auto killedInstall = [&]() {
        ASSERT_EQ(::mkfifo(QFile::encodeName(handshake).constData(), 0600), 0);
        const auto removeHandshake = qScopeGuard([&] { QFile::remove(handshake); });
        const int started = ::open(QFile::encodeName(handshake).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(started, 0);
        const auto closeHandshake = qScopeGuard([started] { ::close(started); });
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PATH"), tools + u':' + environment.value(QStringLiteral("PATH")));
        environment.insert(QStringLiteral("WG_TEST_HANDSHAKE"), handshake);
        install.setProcessEnvironment(environment);
        install.setChildProcessModifier([] { ::setpgid(0, 0); });
        install.start(QStringLiteral(WG_CMAKE_COMMAND),
                      {QStringLiteral("--install"), QStringLiteral(WG_BINARY_DIR), QStringLiteral("--prefix"), prefix});
        ASSERT_TRUE(install.waitForStarted());
        const qint64 group = install.processId();
        // The stand-in's word, or the install's end.
        pollfd word{started, POLLIN, 0};
        while (::poll(&word, 1, 100) == 0 && !install.waitForFinished(100)) {
        }
        ASSERT_TRUE(word.revents & POLLIN) << install.readAll().toStdString();
        ::kill(-pid_t(group), SIGKILL);
        ASSERT_TRUE(install.waitForFinished(60000));
        EXPECT_EQ(install.exitStatus(), QProcess::CrashExit);
    };
    killedInstall();
    if (HasFatalFailure())
        return;
    // Part-way: the desktop entry written, the polkit actions not yet.
    EXPECT_TRUE(QFileInfo::exists(prefix + QStringLiteral("/share/applications/wyrmgate.desktop")));
    EXPECT_FALSE(QFileInfo::exists(prefix + QStringLiteral("/share/polkit-1/actions/org.wyrmgate.policy")));
    ASSERT_TRUE(QFileInfo(app + QStringLiteral("/Tools/Uninstall")).isExecutable());
    auto [code, said] = runRemoval(prefix);
    EXPECT_EQ(code, 0) << said.toStdString();
    EXPECT_TRUE(said.contains("Wyrmgate was removed from " + QFile::encodeName(prefix) + ".")) << said.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/opt"))) << entriesBelow(dir.path() + QStringLiteral("/opt")).join(u'\n').toStdString();

    killedInstall();
    if (HasFatalFailure())
        return;
    const std::optional<QByteArray> failed = installFailure(prefix, 022);
    ASSERT_FALSE(failed) << failed->toStdString();
    EXPECT_TRUE(QFileInfo::exists(prefix + QStringLiteral("/share/polkit-1/actions/org.wyrmgate.policy")));
    std::tie(code, said) = runRemoval(prefix);
    EXPECT_EQ(code, 0) << said.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/opt"))) << entriesBelow(dir.path() + QStringLiteral("/opt")).join(u'\n').toStdString();
}

// The mode step's start puts the removal and a record naming every file it
// was told the install writes in place before anything else; its end
// refuses, with the reason, a file the install wrote that it was not told
// of (the record in place meanwhile would not have named it), and still
// writes the record of what was written.
TEST_F(AppStartupInstalledTest, TheModeStepRefusesAFileItWasNotToldOfBeforeTheInstallBegan)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString tool = QStringLiteral(WG_BINARY_DIR "/src/platform/wg-install-modes");
    const QString root = dir.path() + QStringLiteral("/p");
    QProcess begin;
    begin.start(tool, {QStringLiteral("begin"), root, QStringLiteral("file:share/told.txt"),
                       QStringLiteral("own:lib/wyrmgate"), QStringLiteral("own:lib/wyrmgate/Tools")});
    ASSERT_TRUE(begin.waitForFinished(30000));
    ASSERT_EQ(begin.exitCode(), 0) << begin.readAllStandardError().toStdString();
    const QString notes = QString::fromUtf8(begin.readAllStandardOutput());
    const auto removeNotes = qScopeGuard([&] { QDir(notes).removeRecursively(); });
    const QString record = root + QStringLiteral("/lib/wyrmgate/Tools/Uninstall.list");
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/lib/wyrmgate/Tools/Uninstall")).isExecutable());
    const QByteArray planned = readFile(record);
    for (const QString& line : {QStringLiteral("F %1/share/told.txt"), QStringLiteral("D %1/share"),
                                QStringLiteral("D %1/lib/wyrmgate/Tools"), QStringLiteral("D %1/lib")})
        EXPECT_TRUE(planned.contains(QFile::encodeName(line.arg(root)) + '\n')) << planned.toStdString();

    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/share")));
    for (const char* name : {"/share/told.txt", "/share/untold.txt"}) {
        QFile file(root + QString::fromLatin1(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QFile manifest(notes + QStringLiteral("/manifest"));
    ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
    manifest.write(QFile::encodeName(QStringLiteral("%1/share/told.txt;%1/share/untold.txt").arg(root)));
    manifest.close();
    QFile list(notes + QStringLiteral("/list"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(QFile::encodeName(QStringLiteral("A %1/lib/wyrmgate\nD %1/lib/wyrmgate\n").arg(root)));
    list.close();
    QProcess end;
    end.setProcessChannelMode(QProcess::MergedChannels);
    end.start(tool, {QStringLiteral("end"), notes, root, list.fileName()});
    ASSERT_TRUE(end.waitForFinished(30000));
    const QByteArray said = end.readAll();
    EXPECT_EQ(end.exitCode(), 1) << said.toStdString();
    EXPECT_TRUE(said.contains(QFile::encodeName(root) + "/share/untold.txt: the install wrote it but did not name it "
                                                        "before it began"))
        << said.toStdString();
    EXPECT_FALSE(said.contains("/share/told.txt: the install")) << said.toStdString();
    const QByteArray written = readFile(record);
    EXPECT_TRUE(written.contains("F " + QFile::encodeName(root) + "/share/untold.txt\n")) << written.toStdString();
}

// A default access list that hands another user, a group of others or every
// user write to what is made in it, on the install's root or on a folder
// below it where the install makes things, would let them change the
// install's files while it writes them (rename one aside and put their own
// at its name, or hold one open): the install is refused before it writes,
// naming the list. Beside it keep working: a default list above the root,
// and one on the root that hands others no write.
TEST_F(AppStartupInstalledTest, ADefaultAccessListThatHandsOthersWriteIsRefused)
{
    struct Case {
        const char* name;
        const char* folder;  // where the list is: "above", "root" or "share" (below the root)
        QByteArray acl;
        const char* told;    // empty: the install works
    };
    const QByteArray userWrites = test::aclGrantingWrite(65534);
    const QByteArray everyoneWrites = test::aclBytes({{0x01, 7, 0xFFFFFFFF}, {0x04, 5, 0xFFFFFFFF}, {0x20, 7, 0xFFFFFFFF}});
    const QByteArray groupWrites = test::aclBytes({{0x01, 7, 0xFFFFFFFF}, {0x04, 5, 0xFFFFFFFF}, {0x08, 7, 65534},
                                                   {0x10, 7, 0xFFFFFFFF}, {0x20, 5, 0xFFFFFFFF}});
    const QByteArray userReads = test::aclBytes({{0x01, 7, 0xFFFFFFFF}, {0x02, 5, 65534}, {0x04, 5, 0xFFFFFFFF},
                                                 {0x10, 7, 0xFFFFFFFF}, {0x20, 5, 0xFFFFFFFF}});
    const Case cases[] = {
        {"the root's list names a user who may write", "root", userWrites,
         "user 65534 through the folder's default access list (ACL)"},
        {"the root's list lets every user write", "root", everyoneWrites,
         "every user through the folder's default access list (ACL)"},
        {"the root's list names a group that may write", "root", groupWrites,
         "group 65534 through the folder's default access list (ACL)"},
        {"share's list names a user who may write", "share", userWrites,
         "user 65534 through the folder's default access list (ACL)"},
        {"the root's list lets a user read only", "root", userReads, ""},
        {"a folder above the root names a user who may write", "above", userWrites, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString above = dir.path() + QStringLiteral("/above");
        const QString prefix = above + QStringLiteral("/p");
        const QString share = prefix + QStringLiteral("/share");
        ASSERT_TRUE(QDir().mkpath(share));
        const QString listed = QString::fromLatin1(c.folder) == u"above" ? above
                               : QString::fromLatin1(c.folder) == u"root" ? prefix : share;
        if (::setxattr(QFile::encodeName(listed).constData(), "system.posix_acl_default", c.acl.constData(),
                       size_t(c.acl.size()), 0) != 0)
            GTEST_SKIP() << "no access control lists on this file system";
        const std::optional<QByteArray> failed = installFailure(prefix, 022);
        if (!*c.told) {
            ASSERT_FALSE(failed) << failed->toStdString();
            EXPECT_TRUE(QFileInfo(prefix + QStringLiteral("/lib/wyrmgate/Wyrmgate.app/Contents/MacOS/Wyrmgate")).isExecutable());
            QStringList wrong;
            for (const char* made : {"lib", "bin", "share/applications", "share/polkit-1"})
                wrong += wrongModes(prefix + u'/' + QString::fromLatin1(made));
            EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
            continue;
        }
        ASSERT_TRUE(failed) << "the install worked";
        const QByteArray said = failed->simplified();
        EXPECT_TRUE(said.contains(c.told)) << said.toStdString();
        EXPECT_TRUE(said.contains("setfacl -b")) << said.toStdString();
        EXPECT_FALSE(QFileInfo::exists(prefix + QStringLiteral("/lib"))) << "something was installed";
        EXPECT_FALSE(QFileInfo::exists(share + QStringLiteral("/polkit-1"))) << "something was installed";
    }
}

// A file of another user's at a name the install writes outside the
// application folder (an icon left up to date, which the install does not
// copy again) is never taken over: they could hold it open and write it
// after it became the install's. The install ends with the reason, naming
// it, and the file stays theirs. A file the install writes anew (under a
// name of its own, then renamed) at the name of another's is the install's.
TEST_F(AppStartupInstalledTest, AFileOfAnotherUsersWhereTheInstallWritesIsRefusedNotTakenOver)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of other users need root";
    constexpr uid_t kUser = 65534;
    struct Case {
        const char* name;
        const char* file;  // below the prefix, made another user's after a first install
        bool refused;
    };
    const Case cases[] = {
        {"an icon left as it was", "share/icons/hicolor/48x48/apps/wyrmgate.png", true},
        {"the polkit actions, written anew", "share/polkit-1/actions/org.wyrmgate.policy", false},
        {"the desktop entry, written anew", "share/applications/wyrmgate.desktop", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString prefix = dir.path() + QStringLiteral("/p");
        std::optional<QByteArray> failed = installFailure(prefix, 022);
        ASSERT_FALSE(failed) << failed->toStdString();
        const QString file = prefix + u'/' + QString::fromLatin1(c.file);
        ASSERT_EQ(::chown(QFile::encodeName(file).constData(), kUser, kUser), 0);
        struct stat before {};
        ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &before), 0);
        failed = installFailure(prefix, 022);
        struct stat after {};
        ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &after), 0);
        if (!c.refused) {
            ASSERT_FALSE(failed) << failed->toStdString();
            EXPECT_NE(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_uid, 0u);
            continue;
        }
        ASSERT_TRUE(failed) << "the install took the file over";
        const QByteArray said = failed->simplified();
        EXPECT_TRUE(said.contains(QFile::encodeName(file) + ": it is another user's (user 65534)")) << said.toStdString();
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, kUser);
    }
}

// A user installs into a folder of theirs (umask 002, their own group may
// write) as its owner: their group is trusted only where no other user has
// it as their own group as well, as that user writes what the group may
// without being named in it. Run in a mount namespace of its own, with
// user lists of the test's, so no user is added to the machine.
TEST_F(AppStartupInstalledTest, AGroupAnotherUserHasAsTheirOwnIsNotTrusted)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user and a mount namespace need root";
    constexpr uid_t kUser = 47101;
    constexpr uid_t kOther = 47102;
    if (::getpwuid(kUser) || ::getpwuid(kOther) || ::getgrgid(kUser))
        GTEST_SKIP() << "the test's user ids are taken on this machine";
    struct Case {
        const char* name;
        bool otherHasTheGroup;  // another user's own group is the installing user's
    };
    const Case cases[] = {
        {"another user has the installing user's group as their own", true},
        {"no other user has it", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        QByteArray users = readFile(QStringLiteral("/etc/passwd"));
        QByteArray groups = readFile(QStringLiteral("/etc/group"));
        if (!users.endsWith('\n'))
            users += '\n';
        if (!groups.endsWith('\n'))
            groups += '\n';
        users += "wgalice:x:47101:47101::" + QFile::encodeName(dir.path()) + ":/bin/sh\n";
        if (c.otherHasTheGroup)
            users += "wgbob:x:47102:47101::/nonexistent:/bin/sh\n";
        groups += "wgalice:x:47101:\n";
        const QString passwdFile = dir.path() + QStringLiteral("/passwd");
        const QString groupFile = dir.path() + QStringLiteral("/group");
        for (const auto& [path, text] : {std::pair{passwdFile, users}, std::pair{groupFile, groups}}) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(text);
            file.close();
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
        }
        const QString folder = dir.path() + QStringLiteral("/alice");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), kUser, kUser), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 02775), 0);
        const QString prefix = folder + QStringLiteral("/p");
        const QByteArray users8 = QFile::encodeName(passwdFile);
        const QByteArray groups8 = QFile::encodeName(groupFile);
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), folder);
        install.setProcessEnvironment(environment);
        install.setWorkingDirectory(folder);
        install.setChildProcessModifier([users8, groups8] {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount(users8.constData(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0 ||
                ::mount(groups8.constData(), "/etc/group", nullptr, MS_BIND, nullptr) != 0 ||
                ::setgroups(0, nullptr) != 0 || ::setgid(kUser) != 0 || ::setuid(kUser) != 0)
                ::_exit(126);
            ::umask(002);
        });
        install.start(QStringLiteral(WG_CMAKE_COMMAND),
                      {QStringLiteral("--install"), QStringLiteral(WG_BINARY_DIR), QStringLiteral("--prefix"), prefix});
        ASSERT_TRUE(install.waitForFinished(120000));
        ASSERT_NE(install.exitCode(), 126) << "the namespace or the user could not be taken";
        const QByteArray said = install.readAll().simplified();
        const QString program = prefix + QStringLiteral("/lib/wyrmgate/Wyrmgate.app/Contents/MacOS/Wyrmgate");
        if (c.otherHasTheGroup) {
            EXPECT_NE(install.exitCode(), 0) << said.toStdString();
            EXPECT_TRUE(said.contains(QFile::encodeName(folder) + ": its group (group 47101) may change this folder"))
                << said.toStdString();
            EXPECT_FALSE(QFileInfo::exists(prefix + QStringLiteral("/lib"))) << "something was installed";
        } else {
            // The build folder is root's: CMake's own list of what it installed cannot be written there, which
            // is all that may fail.
            EXPECT_FALSE(said.contains("may change this folder")) << said.toStdString();
            EXPECT_TRUE(QFileInfo(program).isExecutable()) << said.toStdString();
            EXPECT_EQ(ownedOf(program).user, kUser);
        }
    }
}

// A name missing on the install's way, in a folder another user may add
// names to (a sticky one every user may write, reached through a link of
// root's, or one below the root), is refused before the install writes:
// they could make it first, or put a link of theirs there to a third
// user's folder, which the install would then write into. A link to a
// folder of root's that is there still installs.
TEST_F(AppStartupInstalledTest, AMissingFolderWhereOthersMayAddNamesIsRefusedBeforeTheInstallWrites)
{
    struct Case {
        const char* name;
        std::function<void(const QString& dir, const QString& prefix)> prepare;
        const char* told;  // empty: the install works
    };
    const auto folder = [](const QString& path, mode_t mode) {
        ASSERT_TRUE(QDir().mkpath(path));
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    };
    const Case cases[] = {
        {"share a link into a sticky folder, where what it names is missing",
         [&](const QString& dir, const QString& prefix) {
             folder(dir + QStringLiteral("/stk"), 01777);
             ASSERT_TRUE(QFile::link(dir + QStringLiteral("/stk/sh"), prefix + QStringLiteral("/share")));
         },
         "may add it to the folder that would hold it on the way the link"},
        {"share a sticky folder below the root, with nothing in it",
         [&](const QString&, const QString& prefix) { folder(prefix + QStringLiteral("/share"), 01777); },
         "may add it to the folder that would hold it"},
        {"share a link into a sticky folder, to a folder of root's that is there",
         [&](const QString& dir, const QString& prefix) {
             folder(dir + QStringLiteral("/stk"), 01777);
             folder(dir + QStringLiteral("/stk/sh"), 0755);
             ASSERT_TRUE(QFile::link(dir + QStringLiteral("/stk/sh"), prefix + QStringLiteral("/share")));
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString prefix = dir.path() + QStringLiteral("/p");
        folder(prefix, 0755);
        c.prepare(dir.path(), prefix);
        if (HasFatalFailure())
            return;
        const std::optional<QByteArray> failed = installFailure(prefix, 022);
        if (!*c.told) {
            ASSERT_FALSE(failed) << failed->toStdString();
            EXPECT_TRUE(QFileInfo::exists(dir.path() + QStringLiteral("/stk/sh/applications/wyrmgate.desktop")));
            continue;
        }
        ASSERT_TRUE(failed) << "the install worked";
        const QByteArray said = failed->simplified();
        EXPECT_TRUE(said.contains("it is missing, and every user " + QByteArray(c.told))) << said.toStdString();
        EXPECT_FALSE(QFileInfo::exists(prefix + QStringLiteral("/lib"))) << "something was installed";
        EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/stk/sh"))) << "something was made";
    }
}

// Another user's entries in the install's own folders of the application
// folder (a qt.conf beside the program naming their plugins, in the bundle
// or the Updater's) are never adopted: a reinstall writes them anew, so the
// program runs with none of theirs. An application folder that is itself
// another user's is refused with its reason; what the program keeps there
// (a package of another user's) stays as it is, and an application folder
// without a record is told of no record.
TEST_F(AppStartupInstalledTest, AnotherUsersEntriesInTheApplicationFolderAreNeverAdopted)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of other users need root";
    constexpr uid_t kUser = 65534;
    struct Case {
        const char* name;
        const char* entry;  // below the application folder, made another user's after a first install
        const char* told;   // empty: the install works, the entry is gone or stays (`kept`)
        bool kept;
    };
    const Case cases[] = {
        {"a qt.conf beside the program", "Wyrmgate.app/Contents/MacOS/qt.conf", "", false},
        {"a qt.conf beside the Updater", "Tools/Updater.app/Contents/MacOS/qt.conf", "", false},
        {"the whole bundle", "Wyrmgate.app", "", false},
        {"a package the program keeps", "Packages/mine.pkx", "", true},
        {"the application folder itself", "", "the install's application folder is another user's (user 65534)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString prefix = dir.path() + QStringLiteral("/p");
        std::optional<QByteArray> failed = installFailure(prefix, 022);
        ASSERT_FALSE(failed) << failed->toStdString();
        const QString app = prefix + QStringLiteral("/lib/wyrmgate");
        const QString entry = *c.entry ? app + u'/' + QString::fromLatin1(c.entry) : app;
        if (!QFileInfo::exists(entry)) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(entry).path()));
            QFile file(entry);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("[Paths]\nPlugins=" + QFile::encodeName(dir.path()) + "/evil\n");
        }
        QProcess owner;
        owner.start(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("65534:65534"), entry});
        ASSERT_TRUE(owner.waitForFinished(30000));
        ASSERT_EQ(owner.exitCode(), 0);
        failed = installFailure(prefix, 022);
        if (*c.told) {
            ASSERT_TRUE(failed) << "the install took the folder over";
            EXPECT_TRUE(failed->simplified().contains(c.told)) << failed->toStdString();
            EXPECT_EQ(ownedOf(entry).user, kUser);
            continue;
        }
        ASSERT_FALSE(failed) << failed->toStdString();
        if (c.kept) {
            EXPECT_EQ(ownedOf(entry).user, kUser);
        } else {
            EXPECT_FALSE(QFileInfo::exists(app + QStringLiteral("/Wyrmgate.app/Contents/MacOS/qt.conf")));
            EXPECT_FALSE(QFileInfo::exists(app + QStringLiteral("/Tools/Updater.app/Contents/MacOS/qt.conf")));
        }
        const QStringList wrong = wrongModes(app + QStringLiteral("/Wyrmgate.app"), {app + QStringLiteral("/Tools")});
        EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
    }

    // An empty application folder a group of others may write, with no record: none is told of.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString app = dir.path() + QStringLiteral("/p/lib/wyrmgate");
    ASSERT_TRUE(QDir().mkpath(app));
    ASSERT_EQ(::chown(QFile::encodeName(app).constData(), 0, kUser), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(app).constData(), 0775), 0);
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(WG_CMAKE_COMMAND), {QStringLiteral("--install"), QStringLiteral(WG_BINARY_DIR),
                                                     QStringLiteral("--prefix"), dir.path() + QStringLiteral("/p")});
    ASSERT_TRUE(install.waitForFinished(120000));
    const QByteArray said = install.readAll();
    EXPECT_EQ(install.exitCode(), 0) << said.toStdString();
    EXPECT_FALSE(said.contains("an earlier record")) << said.toStdString();
    EXPECT_EQ(modeOf(app), 0755u);
}

// A folder of the install's the removal cannot take (one made a link to a
// folder others share, a D entry of the record outside its prefix, one a
// mount covers) keeps the removal and its record, as it says, so it can run
// again; mended, it runs again and removes the rest, and the shared folder
// keeps what it holds.
TEST_F(AppStartupInstalledTest, ARemovalWhoseFolderCannotGoKeepsItselfAndItsRecord)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a mount needs root";
    struct Case {
        const char* name;
        // Breaks the removal; returns what mends it.
        std::function<std::function<void()>(const QString& dir, const QString& app, const QString& record)> breakIt;
    };
    const Case cases[] = {
        {"a folder of the install's made a link to a shared folder",
         [](const QString& dir, const QString& app, const QString&) -> std::function<void()> {
             const QString shared = dir + QStringLiteral("/shared-configs");
             EXPECT_TRUE(QDir().mkpath(shared));
             QFile kept(shared + QStringLiteral("/kept.ini"));
             EXPECT_TRUE(kept.open(QIODevice::WriteOnly));
             const QString configs = app + QStringLiteral("/Configs_Server");
             EXPECT_TRUE(QDir().rmdir(configs));
             EXPECT_TRUE(QFile::link(shared, configs));
             return [configs] { EXPECT_TRUE(QFile::remove(configs)); };
         }},
        {"a folder of the record's outside its prefix",
         [](const QString& dir, const QString&, const QString& record) -> std::function<void()> {
             const QString outside = dir + QStringLiteral("/outside");
             EXPECT_TRUE(QDir().mkpath(outside));
             const QByteArray text = readFile(record);
             QFile file(record);
             EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
             file.write("D " + QFile::encodeName(outside) + '\n');
             return [record, text] {
                 QFile mended(record);
                 EXPECT_TRUE(mended.open(QIODevice::WriteOnly | QIODevice::Truncate));
                 mended.write(text);
             };
         }},
        {"a folder a mount covers",
         [](const QString& dir, const QString& app, const QString&) -> std::function<void()> {
             const QString mounted = dir + QStringLiteral("/mounted");
             EXPECT_TRUE(QDir().mkpath(mounted));
             const QByteArray configs = QFile::encodeName(app + QStringLiteral("/Configs"));
             if (::mount(QFile::encodeName(mounted).constData(), configs.constData(), nullptr, MS_BIND, nullptr) != 0)
                 return {};
             return [configs] { EXPECT_EQ(::umount2(configs.constData(), MNT_DETACH), 0); };
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString prefix = dir.path() + QStringLiteral("/opt/p");
        const std::optional<QByteArray> failed = installFailure(prefix, 022);
        ASSERT_FALSE(failed) << failed->toStdString();
        const QString app = prefix + QStringLiteral("/lib/wyrmgate");
        const QString self = app + QStringLiteral("/Tools/Uninstall");
        const std::function<void()> mend = c.breakIt(dir.path(), app, self + QStringLiteral(".list"));
        if (!mend) {
            ADD_FAILURE() << "the folder could not be covered by a mount";
            continue;
        }
        auto [code, said] = runRemoval(prefix);
        EXPECT_NE(code, 0) << said.toStdString();
        EXPECT_TRUE(said.simplified().contains("the removal " + QFile::encodeName(self) + " and its record were kept"))
            << said.toStdString();
        EXPECT_TRUE(QFileInfo(self).isExecutable()) << said.toStdString();
        EXPECT_TRUE(QFileInfo::exists(self + QStringLiteral(".list"))) << said.toStdString();
        mend();
        std::tie(code, said) = runRemoval(prefix);
        EXPECT_EQ(code, 0) << said.toStdString();
        EXPECT_TRUE(said.contains("Wyrmgate was removed from " + QFile::encodeName(prefix) + ".")) << said.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/opt"))) << said.toStdString();
        EXPECT_TRUE(QFileInfo::exists(dir.path() + QStringLiteral("/shared-configs/kept.ini")) ||
                    !QFileInfo::exists(dir.path() + QStringLiteral("/shared-configs")));
    }
}

// The desktop's caches at removal: one that was there whose folder is gone
// since is nothing to make again, and the removal goes through; one the
// install made that other packages now use as well (their entries, their
// icons) is made again without the install's entries, not removed; one the
// install made that nothing else uses goes with it. Where the system has no
// entry-cache tool, a stand-in of the test's writes a list of the entries.
TEST_F(AppStartupInstalledTest, TheRemovalMakesAgainWhatOthersShareAndNothingWhereAFolderIsGone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const auto write = [](const QString& path, const QByteArray& text) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    // The stand-in, only where the real tool is missing.
    const QString tools = dir.path() + QStringLiteral("/tools");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (QStandardPaths::findExecutable(QStringLiteral("update-desktop-database")).isEmpty()) {
        write(tools + QStringLiteral("/update-desktop-database"),
              "#!/bin/sh\ncd \"$1\" || exit 1\n{ echo '[MIME Cache]'; for f in *.desktop; do [ -e \"$f\" ] && "
              "echo \"application/x-$f=$f;\"; done; } > mimeinfo.cache\n");
        ASSERT_EQ(::chmod(QFile::encodeName(tools + QStringLiteral("/update-desktop-database")).constData(), 0755), 0);
        environment.insert(QStringLiteral("PATH"), tools + u':' + environment.value(QStringLiteral("PATH")));
    }
    const bool iconTool = !QStandardPaths::findExecutable(QStringLiteral("gtk-update-icon-cache")).isEmpty();
    const QByteArray index = "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\n";
    const auto run = [&environment](const QString& program, const QStringList& arguments) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        const bool ran = process.waitForFinished(120000);
        return std::pair{ran ? process.exitCode() : -1, process.readAll()};
    };
    struct Case {
        const char* name;
        std::function<void(const QString& prefix)> before;  // before the install
        std::function<void(const QString& prefix)> after;   // after it, before the removal
        const char* cache;                                   // below the prefix
        bool left;                                           // the cache is there after the removal
    };
    const Case cases[] = {
        {"a cache that was there, its folder gone since",
         [&](const QString& prefix) {
             write(prefix + QStringLiteral("/share/applications/mimeinfo.cache"), "[MIME Cache]\n");
         },
         [](const QString& prefix) { ASSERT_TRUE(QDir(prefix + QStringLiteral("/share/applications")).removeRecursively()); },
         "share/applications/mimeinfo.cache", false},
        {"an icon cache that was there, its theme gone since",
         [&](const QString& prefix) {
             write(prefix + QStringLiteral("/share/icons/hicolor/index.theme"), index);
             write(prefix + QStringLiteral("/share/icons/hicolor/icon-theme.cache"), "before");
         },
         [](const QString& prefix) { ASSERT_TRUE(QDir(prefix + QStringLiteral("/share/icons")).removeRecursively()); },
         "share/icons/hicolor/icon-theme.cache", false},
        {"an entry cache the install made that another package now uses",
         [](const QString&) {},
         [&](const QString& prefix) {
             write(prefix + QStringLiteral("/share/applications/otherpkg.desktop"),
                   "[Desktop Entry]\nType=Application\nName=Other\nExec=other %f\nMimeType=application/x-other;\n");
         },
         "share/applications/mimeinfo.cache", true},
        {"an entry cache the install made that nothing else uses", [](const QString&) {}, [](const QString&) {},
         "share/applications/mimeinfo.cache", false},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    if (iconTool) {
        all.push_back({"an icon cache the install made that another package's icon now shares",
                       [&](const QString& prefix) { write(prefix + QStringLiteral("/share/icons/hicolor/index.theme"), index); },
                       [&](const QString& prefix) {
                           QFile::copy(prefix + QStringLiteral("/share/icons/hicolor/48x48/apps/wyrmgate.png"),
                                       prefix + QStringLiteral("/share/icons/hicolor/48x48/apps/otherpkg.png"));
                       },
                       "share/icons/hicolor/icon-theme.cache", true});
        all.push_back({"an icon cache the install made that nothing else uses",
                       [&](const QString& prefix) { write(prefix + QStringLiteral("/share/icons/hicolor/index.theme"), index); },
                       [](const QString&) {}, "share/icons/hicolor/icon-theme.cache", false});
    }
    int n = 0;
    for (const Case& c : all) {
        SCOPED_TRACE(c.name);
        const QString prefix = dir.path() + QStringLiteral("/p") + QString::number(n++);
        c.before(prefix);
        auto [code, said] = run(QStringLiteral(WG_CMAKE_COMMAND), {QStringLiteral("--install"), QStringLiteral(WG_BINARY_DIR),
                                                                   QStringLiteral("--prefix"), prefix});
        ASSERT_EQ(code, 0) << said.toStdString();
        const QString cache = prefix + u'/' + QString::fromLatin1(c.cache);
        c.after(prefix);
        if (HasFatalFailure())
            return;
        std::tie(code, said) = run(prefix + QStringLiteral("/lib/wyrmgate/Tools/Uninstall"), {});
        EXPECT_EQ(code, 0) << said.toStdString();
        EXPECT_TRUE(said.contains("Wyrmgate was removed from " + QFile::encodeName(prefix) + ".")) << said.toStdString();
        EXPECT_EQ(QFileInfo::exists(cache), c.left) << said.toStdString();
        if (c.left && cache.endsWith(u"mimeinfo.cache")) {
            EXPECT_TRUE(readFile(cache).contains("otherpkg")) << readFile(cache).toStdString();
            EXPECT_FALSE(readFile(cache).contains("wyrmgate")) << readFile(cache).toStdString();
        }
        // Run again, the removal is gone: nothing of the install is left to refuse.
        EXPECT_FALSE(QFileInfo::exists(prefix + QStringLiteral("/lib/wyrmgate/Tools/Uninstall"))) << said.toStdString();
    }
}

// A staged install copied into place as a package manager copies it is
// removed whole: its record names the application folder's own folders;
// the folders the package made stay the package's. A hidden file an
// install's write left (a disk that filled while it wrote) goes with the
// file it was written for.
TEST_F(AppStartupInstalledTest, AStagedInstallCopiedIntoPlaceAndAWritesLeftoverAreRemoved)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString stage = dir.path() + QStringLiteral("/stage");
    const QString prefix = dir.path() + QStringLiteral("/real/p");
    std::optional<QByteArray> failed = installFailure(prefix, 022, stage);
    ASSERT_FALSE(failed) << failed->toStdString();
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/real")));
    QProcess copy;
    copy.setProcessChannelMode(QProcess::MergedChannels);
    copy.start(QStringLiteral("cp"), {QStringLiteral("-a"), stage + prefix, dir.path() + QStringLiteral("/real/")});
    ASSERT_TRUE(copy.waitForFinished(60000));
    ASSERT_EQ(copy.exitCode(), 0) << copy.readAll().toStdString();
    const QString leftover = prefix + QStringLiteral("/share/polkit-1/actions/.org.wyrmgate.policy.new");
    {
        QFile file(leftover);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const auto [code, said] = runRemoval(prefix);
    EXPECT_EQ(code, 0) << said.toStdString();
    EXPECT_TRUE(said.contains("Wyrmgate was removed from " + QFile::encodeName(prefix) + ".")) << said.toStdString();
    EXPECT_FALSE(said.contains("Kept")) << said.toStdString();
    EXPECT_FALSE(QFileInfo::exists(prefix + QStringLiteral("/lib/wyrmgate"))) << said.toStdString();
    EXPECT_FALSE(QFileInfo::exists(leftover)) << said.toStdString();
    // The package's own folders stay.
    EXPECT_TRUE(QFileInfo::exists(prefix + QStringLiteral("/share/polkit-1/actions"))) << said.toStdString();
    EXPECT_TRUE(QFileInfo::exists(prefix + QStringLiteral("/lib"))) << said.toStdString();
}

// While the install writes, its application folder is closed to every other
// user (0700), whatever the umask: under a careless one (000) what CMake
// makes there is open to all until its mode is set, and another user could
// open a file of it for writing and keep it open, or put a plugin of theirs
// in a folder of it. It opens (0755) once everything in it has its mode. A
// stand-in of the file-type tool, which runs while the install writes,
// tells the mode it saw.
TEST_F(AppStartupInstalledTest, TheApplicationFolderIsClosedToOthersWhileTheInstallWrites)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString tools = dir.path() + QStringLiteral("/tools");
    ASSERT_TRUE(QDir().mkpath(tools));
    const QString seen = dir.path() + QStringLiteral("/seen");
    {
        QFile tool(tools + QStringLiteral("/update-mime-database"));
        ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
        tool.write("#!/bin/sh\nstat -c %a \"$1/../../lib/wyrmgate\" > \"" + QFile::encodeName(seen) + "\"\n");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(tools + QStringLiteral("/update-mime-database")).constData(), 0755), 0);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), tools + u':' + environment.value(QStringLiteral("PATH")));
    const QString prefix = dir.path() + QStringLiteral("/p");
    const QString app = prefix + QStringLiteral("/lib/wyrmgate");
    for (const char* pass : {"a first install", "a reinstall"}) {
        SCOPED_TRACE(pass);
        ASSERT_TRUE(!QFileInfo::exists(seen) || QFile::remove(seen));
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.setProcessEnvironment(environment);
        const mode_t previous = ::umask(0);
        install.start(QStringLiteral(WG_CMAKE_COMMAND),
                      {QStringLiteral("--install"), QStringLiteral(WG_BINARY_DIR), QStringLiteral("--prefix"), prefix});
        ::umask(previous);
        ASSERT_TRUE(install.waitForFinished(120000));
        ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
        EXPECT_EQ(readFile(seen).trimmed(), QByteArray("700"));
        EXPECT_EQ(modeOf(app), 0755u);
        const QStringList wrong = wrongModes(app);
        EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
    }
}

// Whether any line of `said` is `line` alone (as a status number left at the end of a message).
bool hasLine(const QByteArray& said, const QByteArray& line)
{
    for (const QByteArray& one : said.split('\n'))
        if (one.trimmed() == line)
            return true;
    return false;
}

// A reinstall that fails, at its start or its end, over an install that
// worked leaves that install usable by other users: the application folder
// gets back the mode it had. A file another name shares (a backup made with
// cp -al) is refused with what to do, and no message ends in a stray status.
TEST_F(AppStartupInstalledTest, AFailedReinstallLeavesTheInstallThatWorkedOpenToOtherUsers)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of other users need root";
    struct Case {
        const char* name;
        std::function<void(const QString& dir, const QString& prefix)> breakIt;
        const char* told;  // in what the install says
    };
    const Case cases[] = {
        {"an icon of another user's, refused at the end",
         [](const QString&, const QString& prefix) {
             const QString icon = prefix + QStringLiteral("/share/icons/hicolor/48x48/apps/wyrmgate.png");
             EXPECT_EQ(::chown(QFile::encodeName(icon).constData(), 65534, 65534), 0);
         },
         "it is another user's (user 65534)"},
        {"an icon with a backup's name as well, refused at the end",
         [](const QString& dir, const QString& prefix) {
             const QString icon = prefix + QStringLiteral("/share/icons/hicolor/48x48/apps/wyrmgate.png");
             EXPECT_EQ(::link(QFile::encodeName(icon).constData(),
                              QFile::encodeName(dir + QStringLiteral("/backup.png")).constData()),
                       0);
         },
         "Remove this name of it (rm), which leaves the file to its other names"},
        {"a removal that cannot be put in place, refused at the start",
         [](const QString&, const QString& prefix) {
             const QString removal = prefix + QStringLiteral("/lib/wyrmgate/Tools/Uninstall");
             EXPECT_TRUE(QFile::remove(removal));
             EXPECT_TRUE(QDir().mkpath(removal + QStringLiteral("/in the way")));
         },
         "Tools/Uninstall"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString prefix = dir.path() + QStringLiteral("/p");
        std::optional<QByteArray> failed = installFailure(prefix, 022);
        ASSERT_FALSE(failed) << failed->toStdString();
        const QString application = prefix + QStringLiteral("/lib/wyrmgate");
        ASSERT_EQ(modeOf(application), 0755u);
        c.breakIt(dir.path(), prefix);
        failed = installFailure(prefix, 022);
        ASSERT_TRUE(failed) << "the reinstall did not fail";
        EXPECT_TRUE(failed->simplified().contains(c.told)) << failed->toStdString();
        EXPECT_FALSE(hasLine(*failed, "1")) << failed->toStdString();
        EXPECT_EQ(modeOf(application), 0755u) << failed->toStdString();
    }
}

// A reinstall deletes no other user's entry where users keep their
// configuration sets and the program its files (Configs*, Data): it refuses,
// naming each, and changes nothing. Another user's entry in the program's
// code (the bundle, Tools) is replaced, and the install says what it removed.
TEST_F(AppStartupInstalledTest, AReinstallDeletesNoOtherUsersEntryWhereUsersKeepTheirs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "files of other users need root";
    struct Case {
        const char* name;
        const char* entry;  // below the application folder, made another user's
        bool refused;
    };
    const Case cases[] = {
        {"a configuration set", "Configs_Server/LanParty/settings.ini", true},
        {"a file the program keeps", "Data/mine.txt", true},
        {"a plain configuration folder's file", "Configs/mine.ini", true},
        {"a file beside the program", "Wyrmgate.app/Contents/MacOS/extra.conf", false},
        {"a file among the tools", "Tools/Updater.app/extra.conf", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString prefix = dir.path() + QStringLiteral("/p");
        std::optional<QByteArray> failed = installFailure(prefix, 022);
        ASSERT_FALSE(failed) << failed->toStdString();
        const QString application = prefix + QStringLiteral("/lib/wyrmgate");
        const QString entry = application + u'/' + QString::fromLatin1(c.entry);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(entry).path()));
        {
            QFile file(entry);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("important\n");
        }
        ASSERT_EQ(::chown(QFile::encodeName(entry).constData(), 65534, 65534), 0);
        const auto [worked, said] = installRun(prefix, 022);
        const QByteArray told = said.simplified();
        if (c.refused) {
            ASSERT_FALSE(worked) << "the reinstall went on";
            EXPECT_TRUE(told.contains(QFile::encodeName(entry) + ": it is another user's (user 65534)"))
                << said.toStdString();
            EXPECT_TRUE(told.contains("make it root's or yours (chown) to keep it")) << said.toStdString();
            EXPECT_FALSE(hasLine(said, "1")) << said.toStdString();
            EXPECT_EQ(readFile(entry), "important\n");
            EXPECT_EQ(modeOf(application), 0755u) << said.toStdString();
            continue;
        }
        ASSERT_TRUE(worked) << said.toStdString();
        EXPECT_FALSE(QFileInfo::exists(entry));
        EXPECT_TRUE(told.contains("Removed " + QFile::encodeName(entry) + " (user 65534's)")) << said.toStdString();
    }
}

// The removal tells of a desktop cache it leaves as it was only where there
// is one: with no tool to remake it, a cache that is not there is not named.
TEST_F(AppStartupInstalledTest, TheRemovalNamesNoCacheThatIsNotThere)
{
    struct Case {
        const char* name;
        bool cacheThere;
    };
    const Case cases[] = {{"no entry cache", false}, {"an entry cache of another package's", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString prefix = dir.path() + QStringLiteral("/local");
        const QString entries = prefix + QStringLiteral("/share/applications/mimeinfo.cache");
        const auto write = [](const QString& path, const QByteArray& text) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(text);
        };
        write(prefix + QStringLiteral("/share/applications/other.desktop"),
              "[Desktop Entry]\nType=Application\nName=Other\nExec=other %f\nMimeType=application/x-other;\n");
        if (c.cacheThere)
            write(entries, "[MIME Cache]\napplication/x-other=other.desktop;\n");
        std::optional<QByteArray> failed = installFailure(prefix, 022);
        ASSERT_FALSE(failed) << failed->toStdString();
        // No cache tool to be found: the removal cannot remake the cache.
        const QString noTools = dir.path() + QStringLiteral("/no-tools");
        ASSERT_TRUE(QDir().mkpath(noTools));
        QProcess removal;
        removal.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PATH"), noTools);
        removal.setProcessEnvironment(environment);
        removal.start(prefix + QStringLiteral("/lib/wyrmgate/Tools/Uninstall"), {});
        ASSERT_TRUE(removal.waitForFinished(60000));
        const QByteArray said = removal.readAll();
        EXPECT_EQ(removal.exitCode(), 0) << said.toStdString();
        EXPECT_EQ(QFileInfo::exists(entries), c.cacheThere) << said.toStdString();
        EXPECT_EQ(said.contains("Left " + QFile::encodeName(entries) + " (update-desktop-database) as it was"), c.cacheThere)
            << said.toStdString();
    }
}

// The install's first step runs out of entries (a file system of a few
// inodes) at one point or another on the way to the removal, for a prefix
// and for a staged install: a first step that fails takes back every folder
// it made, the ones on the way to the Tools folder too, and its lock; an
// install that stopped after it is removed whole by its removal.
TEST_F(AppStartupInstalledTest, AnInstallWhoseFirstStepRunsOutOfEntriesLeavesNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    const QByteArray firstStep = "could not be looked at or closed to other users, or its removal not put in place";
    for (const bool staged : {false, true}) {
        int firstStepFailures = 0;
        for (int inodes = 2; inodes <= 12; ++inodes) {
            SCOPED_TRACE(QStringLiteral("%1, %2 entries").arg(staged ? u"staged"_s : u"prefix"_s).arg(inodes).toStdString());
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
            const QString disk = dir.path() + QStringLiteral("/disk");
            ASSERT_TRUE(QDir().mkpath(disk));
            const auto unmount = mountSmallDisk(disk, qint64(400) << 20, inodes);
            if (HasFailure())
                return;
            const QString prefix = staged ? QStringLiteral("/opt/w") : disk + QStringLiteral("/opt/w");
            const std::optional<QByteArray> failed =
                installFailure(prefix, 022, staged ? disk + QStringLiteral("/stage") : QString());
            ASSERT_TRUE(failed) << "the install fitted";
            if (failed->simplified().contains(firstStep)) {  // CMake breaks its messages into lines
                ++firstStepFailures;
                EXPECT_TRUE(failed->contains("No space left on device")) << failed->toStdString();
                EXPECT_EQ(entriesBelow(disk), QStringList()) << failed->toStdString();
                continue;
            }
            if (staged)
                continue;  // a staged install's removal names the final places
            const auto [code, said] = runRemoval(prefix);
            EXPECT_EQ(code, 0) << said.toStdString() << '\n' << failed->toStdString();
            EXPECT_EQ(entriesBelow(disk), QStringList()) << said.toStdString();
        }
        EXPECT_GE(firstStepFailures, 5) << (staged ? "staged" : "prefix");
    }
}

// Installs into a new folder in a sticky shared folder (every user may add
// to it, and keeps their own entries): by root, one and two folders deep,
// and by another user. The removal judges the sticky folder holding what it
// removes as the install judged it on its way, and takes all of it; a folder
// of another user's there that the record names is kept, with the reason.
TEST_F(AppStartupInstalledTest, AnInstallIntoANewFolderInAStickySharedFolderIsRemovedWhole)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "installing as another user needs root";
    constexpr uid_t kUser = 65534;  // nobody
    struct Case {
        const char* name;
        const char* prefix;  // below the sticky folder
        bool asUser;
        bool theirsNamed;    // the record also names a folder of the other user's in the sticky folder
    };
    const Case cases[] = {
        {"root, a new folder", "/wg", false, false},
        {"root, two new folders", "/a/wg", false, false},
        {"another user, a new folder", "/wg", true, false},
        {"root, the record naming another user's folder there", "/wg", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString sticky = dir.path() + QStringLiteral("/shared");
        ASSERT_TRUE(QDir().mkpath(sticky));
        ASSERT_EQ(::chmod(QFile::encodeName(sticky).constData(), 01777), 0);
        const QString prefix = sticky + QString::fromLatin1(c.prefix);
        const auto asTheUser = [] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(kUser) != 0 || ::setuid(kUser) != 0)
                ::_exit(126);
        };
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        if (c.asUser) {
            // The build is root's: the user's install ends failing to write CMake's manifest there, after all.
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("HOME"), dir.path());
            install.setProcessEnvironment(environment);
            install.setChildProcessModifier(asTheUser);
            install.start(QStringLiteral(WG_CMAKE_COMMAND), {u"-DCMAKE_INSTALL_PREFIX="_s + prefix, u"-P"_s,
                                                             QStringLiteral(WG_BINARY_DIR "/cmake_install.cmake")});
        } else {
            install.start(QStringLiteral(WG_CMAKE_COMMAND),
                          {u"--install"_s, QStringLiteral(WG_BINARY_DIR), u"--prefix"_s, prefix});
        }
        ASSERT_TRUE(install.waitForFinished(120000));
        const QByteArray log = install.readAll();
        if (c.asUser) {
            EXPECT_TRUE(log.contains("install_manifest.txt")) << log.toStdString();
            EXPECT_FALSE(log.contains("InstallModes.cmake")) << log.toStdString();
        } else {
            ASSERT_EQ(install.exitCode(), 0) << log.toStdString();
        }
        const QString theirs = sticky + QStringLiteral("/theirs");
        if (c.theirsNamed) {
            ASSERT_TRUE(QDir().mkpath(theirs));
            ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), kUser, kUser), 0);
            QFile list(prefix + QStringLiteral("/lib/wyrmgate/Tools/Uninstall.list"));
            ASSERT_TRUE(list.open(QIODevice::Append));
            // As a folder made beside the way to the prefix, which the removal takes where it is the install's.
            list.write("W " + QFile::encodeName(theirs) + '\n');
        }
        QProcess removal;
        removal.setProcessChannelMode(QProcess::MergedChannels);
        if (c.asUser)
            removal.setChildProcessModifier(asTheUser);
        removal.start(prefix + QStringLiteral("/lib/wyrmgate/Tools/Uninstall"), {});
        ASSERT_TRUE(removal.waitForFinished(60000));
        const QByteArray said = removal.readAll();
        if (c.theirsNamed) {
            EXPECT_EQ(removal.exitCode(), 1) << said.toStdString();
            EXPECT_TRUE(said.contains(QFile::encodeName(theirs) + ": it is another user's (user 65534) in a folder "
                                                                   "every user may add to"))
                << said.toStdString();
            EXPECT_FALSE(said.contains("every user may change this folder")) << said.toStdString();
            EXPECT_TRUE(QFileInfo(theirs).isDir());
            continue;
        }
        EXPECT_EQ(removal.exitCode(), 0) << said.toStdString();
        EXPECT_TRUE(said.contains("Wyrmgate was removed from " + QFile::encodeName(prefix) + ".")) << said.toStdString();
        EXPECT_EQ(entriesBelow(sticky), QStringList()) << said.toStdString();
        EXPECT_EQ(modeOf(sticky), 01777u);
    }
}

// A prefix that names a missing folder before a ".." that takes it back
// ("x/new/../f"): CMake makes that folder on its way, and so does the
// install's start, which records it; the removal takes it with the rest. A
// folder that was there before keeps its place.
TEST_F(AppStartupInstalledTest, APrefixNamingAMissingFolderBeforeDotDotIsRemovedWhole)
{
    struct Case {
        const char* name;
        const char* prefix;  // below the test's folder
        QStringList left;    // what stays below the test's folder, there before the install
    };
    const Case cases[] = {
        {"a missing folder and ..", "/x/new/../f", {u"/x"_s, u"/x/old"_s}},
        {"two missing folders and ../..", "/x/n1/n2/../../g", {u"/x"_s, u"/x/old"_s}},
        {"a missing folder, . and ..", "/x/new/./../f", {u"/x"_s, u"/x/old"_s}},
        {"a folder that was there and ..", "/x/old/../f", {u"/x"_s, u"/x/old"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/x/old")));
        const QString prefix = dir.path() + QString::fromLatin1(c.prefix);
        const std::optional<QByteArray> failed = installFailure(prefix, 022);
        ASSERT_FALSE(failed) << failed->toStdString();
        const QString plain = QDir::cleanPath(prefix);
        const auto [code, said] = runRemoval(plain);
        EXPECT_EQ(code, 0) << said.toStdString();
        EXPECT_TRUE(said.contains("Wyrmgate was removed from " + QFile::encodeName(plain) + ".")) << said.toStdString();
        QStringList left = c.left;
        left.sort();
        EXPECT_EQ(entriesBelow(dir.path()), left) << said.toStdString();
    }
}

// A share/mime/packages the administrator linked to a folder elsewhere: the
// install writes its types through the link, and the removal follows it as
// the install did, takes the types away and makes the database again
// without them (another package's kept), or removes it with the last
// package's; a link leading through a folder another user may change is
// refused with its reason, never passed in silence.
TEST_F(AppStartupInstalledTest, TheRemovalTakesTheFileTypesThroughAPackagesFolderTheAdministratorLinked)
{
    if (QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty())
        GTEST_SKIP() << "update-mime-database (shared-mime-info) is not installed";
    constexpr uid_t kUser = 65534;  // nobody
    struct Case {
        const char* name;
        bool otherPackage;  // the linked folder holds another package's types
        bool othersOwn;     // the linked folder is given to another user after the install
    };
    const Case cases[] = {
        {"another package's types kept", true, false},
        {"the last package's types", false, false},
        {"the linked folder another user's", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.othersOwn && ::geteuid() != 0)
            continue;  // giving a folder away needs root
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString prefix = dir.path() + QStringLiteral("/p");
        const QString mime = prefix + QStringLiteral("/share/mime");
        const QString kept = dir.path() + QStringLiteral("/packages");
        ASSERT_TRUE(QDir().mkpath(mime));
        ASSERT_TRUE(QDir().mkpath(kept));
        ASSERT_TRUE(QFile::link(kept, mime + QStringLiteral("/packages")));
        if (c.otherPackage) {
            QFile other(kept + QStringLiteral("/other.xml"));
            ASSERT_TRUE(other.open(QIODevice::WriteOnly));
            other.write("<?xml version=\"1.0\"?>\n<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                        "<mime-type type=\"application/x-other-test\"><comment>Other</comment>"
                        "<glob pattern=\"*.othertest\"/></mime-type>\n</mime-info>\n");
        }
        const std::optional<QByteArray> failed = installFailure(prefix, 022);
        ASSERT_FALSE(failed) << failed->toStdString();
        ASSERT_TRUE(readFile(mime + QStringLiteral("/globs2")).contains("x-wyrmgate"));
        if (c.othersOwn) {
            ASSERT_EQ(::chown(QFile::encodeName(kept).constData(), kUser, kUser), 0);
        }
        const auto [code, said] = runRemoval(prefix);
        if (c.othersOwn) {
            EXPECT_EQ(code, 1) << said.toStdString();
            EXPECT_TRUE(said.contains(QFile::encodeName(kept) + ": its owner (user 65534) may change this folder"))
                << said.toStdString();
            EXPECT_TRUE(QFileInfo::exists(prefix + QStringLiteral("/lib/wyrmgate/Tools/Uninstall")));
            continue;
        }
        EXPECT_EQ(code, 0) << said.toStdString();
        EXPECT_TRUE(said.contains("Wyrmgate was removed")) << said.toStdString();
        EXPECT_FALSE(QFileInfo::exists(kept + QStringLiteral("/wyrmgate.xml")));
        if (c.otherPackage) {
            const QByteArray globs = readFile(mime + QStringLiteral("/globs2"));
            EXPECT_FALSE(globs.contains("x-wyrmgate")) << globs.toStdString();
            EXPECT_TRUE(globs.contains("x-other-test")) << globs.toStdString();
        } else {
            EXPECT_EQ(entriesBelow(mime), QStringList{u"/packages"_s});
        }
        EXPECT_TRUE(QFileInfo(mime + QStringLiteral("/packages")).isSymLink());
    }
}

// Two installs into one new prefix started at once both work, the second
// waiting for the first and installing over it; the removal then takes all
// either made. An install started while the install's lock is held waits,
// writing nothing below the root, and goes on once it is let go.
TEST_F(AppStartupInstalledTest, TwoInstallsIntoOnePrefixAtOnceBothWorkAndAreRemovedWhole)
{
    for (const char* relative : {"/c1", "/c2/deeper", "/c3"}) {
        SCOPED_TRACE(relative);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString prefix = dir.path() + QString::fromLatin1(relative);
        QProcess installs[2];
        for (QProcess& install : installs) {
            install.setProcessChannelMode(QProcess::MergedChannels);
            install.start(QStringLiteral(WG_CMAKE_COMMAND),
                          {u"--install"_s, QStringLiteral(WG_BINARY_DIR), u"--prefix"_s, prefix});
        }
        for (QProcess& install : installs) {
            ASSERT_TRUE(install.waitForFinished(240000));
            EXPECT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(prefix + QStringLiteral("/.wyrmgate-install.lock")));
        const auto [code, said] = runRemoval(prefix);
        EXPECT_EQ(code, 0) << said.toStdString();
        EXPECT_EQ(entriesBelow(dir.path()), QStringList()) << said.toStdString();
    }

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString prefix = dir.path() + QStringLiteral("/held");
    ASSERT_TRUE(QDir().mkpath(prefix));
    const QByteArray lockPath = QFile::encodeName(prefix + QStringLiteral("/.wyrmgate-install.lock"));
    int held = ::open(lockPath.constData(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    const auto release = qScopeGuard([&held] {
        if (held >= 0)
            ::close(held);
    });
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    struct stat lockFile {};
    ASSERT_EQ(::fstat(held, &lockFile), 0);
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(WG_CMAKE_COMMAND), {u"--install"_s, QStringLiteral(WG_BINARY_DIR), u"--prefix"_s, prefix});
    ASSERT_TRUE(install.waitForStarted());
    // The handshake: the kernel's list of locks shows the install waiting for this very file.
    const QByteArray waiter = ":" + QByteArray::number(qulonglong(lockFile.st_ino)) + ' ';
    bool waiting = false;
    while (!waiting && install.state() == QProcess::Running) {
        for (const QByteArray& line : readFile(QStringLiteral("/proc/locks")).split('\n'))
            if (line.contains("->") && line.contains(waiter))
                waiting = true;
        if (!waiting)
            install.waitForFinished(20);
    }
    ASSERT_TRUE(waiting) << install.readAll().toStdString();
    EXPECT_EQ(entriesBelow(prefix), QStringList{u"/.wyrmgate-install.lock"_s});
    ::close(held);
    held = -1;
    ASSERT_TRUE(install.waitForFinished(120000));
    EXPECT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
    EXPECT_TRUE(QFileInfo(prefix + QStringLiteral("/bin/wyrmgate")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(prefix + QStringLiteral("/.wyrmgate-install.lock")));

    // An install killed while it waits leaves no step of it waiting on: once
    // the other lets go, nothing takes the lock, and the next install runs.
    held = ::open(lockPath.constData(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    ASSERT_EQ(::fstat(held, &lockFile), 0);
    const QByteArray killedWaiter = ":" + QByteArray::number(qulonglong(lockFile.st_ino)) + ' ';
    const auto waitersOnLock = [&killedWaiter] {
        int count = 0;
        for (const QByteArray& line : readFile(QStringLiteral("/proc/locks")).split('\n'))
            if (line.contains("->") && line.contains(killedWaiter))
                ++count;
        return count;
    };
    QProcess killed;
    killed.setProcessChannelMode(QProcess::MergedChannels);
    killed.start(QStringLiteral(WG_CMAKE_COMMAND), {u"--install"_s, QStringLiteral(WG_BINARY_DIR), u"--prefix"_s, prefix});
    ASSERT_TRUE(killed.waitForStarted());
    while (waitersOnLock() == 0 && killed.state() == QProcess::Running)
        killed.waitForFinished(20);
    ASSERT_EQ(waitersOnLock(), 1) << killed.readAll().toStdString();
    killed.kill();
    ASSERT_TRUE(killed.waitForFinished(30000));
    // The waiting step ends with its installer: its wait leaves the kernel's list.
    EXPECT_TRUE(QTest::qWaitFor([&] { return waitersOnLock() == 0; }, 30000)) << "a step of the killed install still waits";
    ::close(held);
    held = -1;
    const int again = ::open(lockPath.constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(again, 0);
    EXPECT_EQ(::flock(again, LOCK_EX | LOCK_NB), 0) << "a step of the killed install took the lock";
    ::close(again);
    QProcess next;
    next.setProcessChannelMode(QProcess::MergedChannels);
    next.start(QStringLiteral(WG_CMAKE_COMMAND), {u"--install"_s, QStringLiteral(WG_BINARY_DIR), u"--prefix"_s, prefix});
    ASSERT_TRUE(next.waitForFinished(240000));
    EXPECT_EQ(next.exitCode(), 0) << next.readAll().toStdString();
    EXPECT_EQ(QFileInfo(prefix + QStringLiteral("/lib/wyrmgate")).permissions() & QFileDevice::ReadOther,
              QFileDevice::ReadOther);
}

// The mode step's end refuses, with the reason, a folder the install made
// that it was not told of before it began (in the application folder, beside
// a folder on the way, at the root, with a folder in it), and records it, so
// the removal takes it; a folder a database's tool made, a folder that was
// there beside the way and the folders on the way to a file it was told of
// are not refused.
TEST_F(AppStartupInstalledTest, TheModeStepRefusesAFolderItWasNotToldOfBeforeTheInstallBegan)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString tool = QStringLiteral(WG_BINARY_DIR "/src/platform/wg-install-modes");
    const QString root = dir.path() + QStringLiteral("/p");
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/share/doc/other")));
    QProcess begin;
    begin.start(tool, {u"begin"_s, root, u"file:share/applications/told.desktop"_s, u"tree:share/mime"_s,
                       u"own:lib/wyrmgate"_s, u"own:lib/wyrmgate/Tools"_s});
    ASSERT_TRUE(begin.waitForFinished(30000));
    ASSERT_EQ(begin.exitCode(), 0) << begin.readAllStandardError().toStdString();
    const QString notes = QString::fromUtf8(begin.readAllStandardOutput());
    const auto removeNotes = qScopeGuard([&] { QDir(notes).removeRecursively(); });
    const QStringList unplanned = {u"/lib/wyrmgate/Configs_New"_s, u"/share/wyrmgate-extra"_s, u"/newtop"_s};
    for (const QString& folder : unplanned + QStringList{u"/share/wyrmgate-extra/inner"_s, u"/share/mime/text"_s,
                                                         u"/share/applications"_s})
        ASSERT_TRUE(QDir().mkpath(root + folder));
    ASSERT_TRUE(QFile(root + QStringLiteral("/share/applications/told.desktop")).open(QIODevice::WriteOnly));
    QFile manifest(notes + QStringLiteral("/manifest"));
    ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
    manifest.write(QFile::encodeName(root + QStringLiteral("/share/applications/told.desktop")));
    manifest.close();
    QFile list(notes + QStringLiteral("/list"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(QFile::encodeName(
        QStringLiteral("A %1/lib/wyrmgate\nD %1/lib/wyrmgate\nD %1/lib/wyrmgate/Tools\nT %1/share/mime\n").arg(root)));
    list.close();
    QProcess end;
    end.setProcessChannelMode(QProcess::MergedChannels);
    end.start(tool, {u"end"_s, notes, root, list.fileName()});
    ASSERT_TRUE(end.waitForFinished(30000));
    const QByteArray said = end.readAll();
    EXPECT_EQ(end.exitCode(), 1) << said.toStdString();
    for (const QString& folder : unplanned)
        EXPECT_TRUE(said.contains(QFile::encodeName(root + folder) + ": the install made this folder but did not name "
                                                                     "it before it began"))
            << folder.toStdString() << '\n' << said.toStdString();
    for (const char* planned : {"/share/mime/text:", "/share/doc", "/share/applications:", "/inner:", "/lib:"})
        EXPECT_FALSE(said.contains(planned)) << planned << '\n' << said.toStdString();
    const QString record = root + QStringLiteral("/lib/wyrmgate/Tools/Uninstall.list");
    const QByteArray written = readFile(record);
    for (const QString& folder : unplanned + QStringList{u"/share/wyrmgate-extra/inner"_s})
        EXPECT_TRUE(written.contains("D " + QFile::encodeName(root + folder) + '\n')) << written.toStdString();
    QProcess removal;
    removal.setProcessChannelMode(QProcess::MergedChannels);
    removal.start(tool, {u"remove"_s, record});
    ASSERT_TRUE(removal.waitForFinished(60000));
    EXPECT_EQ(removal.exitCode(), 0) << removal.readAll().toStdString();
    for (const QString& folder : unplanned)
        EXPECT_FALSE(QFileInfo::exists(root + folder)) << folder.toStdString();
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/share/doc/other")).isDir());
}

// A name in data/ that the install's plan cannot carry as a name (it is
// pasted into the install's scripts as one quoted list) is refused when the
// build is configured, naming it; an odd name it can carry configures.
TEST_F(AppStartupInstalledTest, ADataNameThePlanCannotCarryIsRefusedWhenTheBuildIsConfigured)
{
    struct Case {
        const char* name;
        const char* told;  // the name as the refusal tells it; empty: configures
    };
    const Case cases[] = {
        {"a;b.xml", "data/a: a name in data/ holds a character the install's plan cannot"},
        {"${x}.xml", "data/${x}.xml: a name in data/ holds"},
        {"back\\slash.xml", "a name in data/ holds"},
        {"q\"uote.xml", "data/q\"uote.xml: a name in data/ holds"},
        {"ok [1] \xc3\xa9.xml", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/data")));
        ASSERT_TRUE(QFile(dir.path() + QStringLiteral("/data/") + QString::fromUtf8(c.name)).open(QIODevice::WriteOnly));
        QFile lists(dir.path() + QStringLiteral("/CMakeLists.txt"));
        ASSERT_TRUE(lists.open(QIODevice::WriteOnly));
        lists.write("cmake_minimum_required(VERSION 3.25)\nproject(plan NONE)\nset(WG_INSTALL_APPDIR lib/wyrmgate)\n"
                    "include(\"" WG_SOURCE_DIR "/cmake/InstallPlan.cmake\")\n");
        lists.close();
        QProcess configure;
        configure.setProcessChannelMode(QProcess::MergedChannels);
        configure.start(QStringLiteral(WG_CMAKE_COMMAND),
                        {u"-S"_s, dir.path(), u"-B"_s, dir.path() + QStringLiteral("/build")});
        ASSERT_TRUE(configure.waitForFinished(60000));
        // CMake breaks its messages into lines.
        const QByteArray said = configure.readAll().simplified();
        if (*c.told == '\0') {
            EXPECT_EQ(configure.exitCode(), 0) << said.toStdString();
            continue;
        }
        EXPECT_NE(configure.exitCode(), 0) << said.toStdString();
        EXPECT_TRUE(said.contains(c.told)) << said.toStdString();
    }
}


// The application folder, or one of its own folders, that the
// administrator made a link before the install is refused at the start as
// what it is (a link where the install writes into the application folder),
// not as a link that was not there; what it names is left as it was.
TEST_F(AppStartupInstalledTest, ALinkInTheApplicationFolderThatWasThereIsRefusedAsALink)
{
    for (const char* linked : {"/lib/wyrmgate", "/lib/wyrmgate/Configs_Server"}) {
        SCOPED_TRACE(linked);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString prefix = dir.path() + QStringLiteral("/p");
        const QString link = prefix + QString::fromLatin1(linked);
        const QString elsewhere = dir.path() + QStringLiteral("/elsewhere");
        ASSERT_TRUE(QDir().mkpath(elsewhere));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(link).path()));
        ASSERT_TRUE(QFile::link(elsewhere, link));
        const std::optional<QByteArray> failed = installFailure(prefix, 022);
        ASSERT_TRUE(failed);
        const QByteArray said = failed->simplified();
        EXPECT_TRUE(said.contains(QFile::encodeName(link) + ": it is a link, where the install writes into the "
                                                            "application folder"))
            << said.toStdString();
        EXPECT_FALSE(said.contains("was not there before the install")) << said.toStdString();
        EXPECT_TRUE(QDir(elsewhere).isEmpty());
    }
}


// What a start killed before its removal and record were in place leaves:
// the empty folders it made on the way and below the root, named in the
// install's lock as it made them, and a hidden copy of the removal cut
// short. An install run again over it works, and its removal takes all of
// it, a folder that was there before aside.
TEST_F(AppStartupInstalledTest, AnInstallOverAStartKilledBeforeItsRecordIsRemovedWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString prefix = dir.path() + QStringLiteral("/opt/w");
    const QString tools = prefix + QStringLiteral("/lib/wyrmgate/Tools");
    ASSERT_TRUE(QDir().mkpath(tools));
    QByteArray noted;
    for (const QString& folder : {dir.path() + QStringLiteral("/opt"), prefix, prefix + QStringLiteral("/lib"),
                                  prefix + QStringLiteral("/lib/wyrmgate"), tools}) {
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        noted += "D " + QFile::encodeName(folder) + '\n';
    }
    // The last line cut short by the kill names nothing.
    noted += "D " + QFile::encodeName(dir.path());
    const QByteArray lock = QFile::encodeName(prefix + QStringLiteral("/.wyrmgate-install.lock"));
    const int fd = ::open(lock.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, noted.constData(), size_t(noted.size())), noted.size());
    ::close(fd);
    {
        QFile cut(tools + QStringLiteral("/.Uninstall.new"));
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        cut.write(QByteArray(4096, '\x7f'));
    }
    const std::optional<QByteArray> failed = installFailure(prefix, 022);
    ASSERT_FALSE(failed) << failed->toStdString();
    EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(lock)));
    const auto [code, said] = runRemoval(prefix);
    EXPECT_EQ(code, 0) << said.toStdString();
    EXPECT_TRUE(said.contains("Wyrmgate was removed from " + QFile::encodeName(prefix) + ".")) << said.toStdString();
    EXPECT_EQ(entriesBelow(dir.path()), QStringList()) << said.toStdString();
}

} // namespace
} // namespace wg
