/*
 * Checks where the special folders lie, below a test root and for the real user, and which of them
 * are created or kept private. The root and the application folder override are shared state
 * behind static functions, so most tests hold a ScopedSpecialFolderRoot over a temporary
 * directory. Three tests need a fresh process with its own environment: they start this same
 * executable again with a probe variable set. The child then takes the early branch, prints its
 * folders and returns, and the parent picks them out of the output.
 */
#include "platform/SpecialFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

using namespace wg;

namespace {
// Pairs a getter with the name its folder has directly below a test root, so that one loop can
// check them all.
struct Folder {
    const char* name;
    QString (*get)();
};
const Folder kFolders[] = {
    {"Preferences", SpecialFolders::Preferences}, {"Desktop", SpecialFolders::Desktop},
    {"Documents", SpecialFolders::Documents},     {"Applications", SpecialFolders::Applications},
    {"Temporary", SpecialFolders::Temporary},     {"Application", SpecialFolders::ApplicationFolder},
    {"Home", SpecialFolders::Home},               {"Config", SpecialFolders::ConfigHome},
};

// Gives the permission bits with setuid, setgid and sticky, or 0 when stat fails, so a missing
// folder cannot pass for one of mode 0700.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}
} // namespace

TEST(SpecialFolders, SetRootPutsEveryFolderBelowTheRootAndCreatesIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ScopedSpecialFolderRoot guard(dir.path());
    for (const Folder& f : kFolders) {
        SCOPED_TRACE(f.name);
        const QString path = f.get();
        // The name in the table is the directory name, and the path ends in a slash: ConfigHome
        // gives the root followed by /Config/.
        EXPECT_EQ(path, dir.path() + u'/' + QString::fromLatin1(f.name) + u'/');
        EXPECT_TRUE(QFileInfo(path).isDir());
    }
    EXPECT_EQ(modeOf(SpecialFolders::Temporary()), 0700u);
    // System-wide game folders and helper programs are looked for under the root only.
    EXPECT_EQ(SpecialFolders::SystemRoot(), dir.path() + u'/');
    EXPECT_EQ(SpecialFolders::ExecutableSearchPath(), QStringList{dir.path() + QStringLiteral("/bin/")});
}

TEST(SpecialFolders, EmptyRootRestoresTheRealFolders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The config folder of a user who has not run the program yet, kept out of the real home.
    QTemporaryDir configHome;
    ASSERT_TRUE(configHome.isValid());
    // The value alone is not enough to restore the variable, since qgetenv gives an empty array
    // both for an unset variable and for an empty one.
    const QByteArray oldConfigHome = qgetenv("XDG_CONFIG_HOME");
    const bool hadConfigHome = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    // The config folder is named but not made here, so the later check on Preferences also shows
    // that missing parent folders get created.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path() + QStringLiteral("/config")));
    // Runs on every way out of the test, including an ASSERT that returns early, so the changed
    // variable does not reach later tests.
    const auto restore = qScopeGuard([&] {
        if (hadConfigHome)
            qputenv("XDG_CONFIG_HOME", oldConfigHome);
        else
            qunsetenv("XDG_CONFIG_HOME");
    });
    {
        // A root is set and given up again first, so the checks below cover the return from a test
        // root and would notice a path remembered from it.
        const ScopedSpecialFolderRoot guard(dir.path());
        ASSERT_TRUE(SpecialFolders::Preferences().startsWith(dir.path()));
    }
    for (const Folder& f : kFolders) {
        SCOPED_TRACE(f.name);
        EXPECT_FALSE(f.get().startsWith(dir.path()));
        EXPECT_TRUE(f.get().endsWith(u'/'));
    }
    // The program's own folder in $XDG_CONFIG_HOME, made for the user alone.
    EXPECT_EQ(SpecialFolders::ConfigHome(), configHome.path() + QStringLiteral("/config/"));
    EXPECT_EQ(SpecialFolders::Preferences(), configHome.path() + QStringLiteral("/config/wyrmgate/"));
    EXPECT_TRUE(QFileInfo(SpecialFolders::Preferences()).isDir());
    EXPECT_EQ(modeOf(SpecialFolders::Preferences()), 0700u);
    EXPECT_EQ(SpecialFolders::Documents(), QDir::homePath() + QStringLiteral("/Documents/"));
    EXPECT_EQ(SpecialFolders::Applications(), QDir::homePath() + QStringLiteral("/Applications/"));
    EXPECT_EQ(SpecialFolders::ApplicationFolder(), QCoreApplication::applicationDirPath() + u'/');
    EXPECT_EQ(SpecialFolders::SystemRoot(), QStringLiteral("/"));
    EXPECT_TRUE(SpecialFolders::ExecutableSearchPath().isEmpty());  // the system's PATH
    // The real temporary folder is private too, and stays the same for the run.
    const QString temporary = SpecialFolders::Temporary();
    EXPECT_EQ(modeOf(temporary), 0700u);
    EXPECT_EQ(SpecialFolders::Temporary(), temporary);
}

TEST(SpecialFolders, ApplicationFolderOverrideLastsUntilTheNextRoot)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ScopedSpecialFolderRoot guard(dir.path());
    const QString chosen = dir.path() + QStringLiteral("/Install Prefix/bin");
    // The folder does not exist yet and is given without a closing slash: setting it has to create
    // it, and the getter adds the slash.
    SpecialFolders::setApplicationFolder(chosen);
    EXPECT_EQ(SpecialFolders::ApplicationFolder(), chosen + u'/');
    EXPECT_TRUE(QFileInfo(chosen).isDir());
    EXPECT_EQ(SpecialFolders::Preferences(), dir.path() + QStringLiteral("/Preferences/"));

    // An empty name drops the override and the folder below the root applies again.
    SpecialFolders::setApplicationFolder(QString());
    EXPECT_EQ(SpecialFolders::ApplicationFolder(), dir.path() + QStringLiteral("/Application/"));

    SpecialFolders::setApplicationFolder(chosen);
    // Setting a root drops the override, even when it is the same root as before, so a caller
    // needing both must set the root first.
    SpecialFolders::setRoot(dir.path());
    EXPECT_EQ(SpecialFolders::ApplicationFolder(), dir.path() + QStringLiteral("/Application/"));
}

// The private temporary folder when TMPDIR names a folder that does not
// exist: a fresh run (the folder is made once per run) must still get a
// private, writable folder in the system's temporary folder, never "/".
TEST(SpecialFolders, TemporaryFallsBackWhenTmpdirIsMissing)
{
    // This branch runs in the child only. Its failed expectations reach the parent through the
    // exit code, which gtest makes non-zero.
    if (qEnvironmentVariableIsSet("WG_TEMPORARY_PROBE")) {
        SpecialFolders::setRoot(QString());
        const QString folder = SpecialFolders::Temporary();
        // The marker lets the parent find this line among the lines gtest prints itself.
        std::printf("TEMPORARY=%s\n", qPrintable(folder));
        EXPECT_TRUE(QFileInfo(folder).isDir());
        EXPECT_EQ(modeOf(folder), 0700u);
        QFile probe(folder + QStringLiteral("probe.txt"));
        EXPECT_TRUE(probe.open(QIODevice::WriteOnly));
        // Without this return the child would go on to start a child of its own, and so on without
        // end.
        return;
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), dir.path() + QStringLiteral("/missing"));
    env.insert(QStringLiteral("WG_TEMPORARY_PROBE"), QStringLiteral("1"));
    // The offscreen plugin lets the child start where there is no display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    // The filter has to match this test's name. After a rename the child would run no test and
    // print no marker, and the search for it below would fail.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=SpecialFolders.TemporaryFallsBackWhenTmpdirIsMissing")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    const qsizetype at = output.indexOf(QStringLiteral("TEMPORARY="));
    ASSERT_GE(at, 0) << output.toStdString();
    // The marker "TEMPORARY=" is 10 characters long; section() then keeps the text up to the end
    // of that line.
    const QString folder = output.mid(at + 10).section(u'\n', 0, 0);
    EXPECT_TRUE(folder.startsWith(QStringLiteral("/tmp/wyrmgate-"))) << folder.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/missing")));
}

// The real folders (no test root) in a child whose working folder holds
// folders named as the variables say: a relative XDG_CONFIG_HOME or
// XDG_DATA_HOME is ignored, as the base-directory rules ask, and the
// defaults below the home folder serve; an absolute one is taken.
TEST(SpecialFolders, RelativeXdgFoldersAreIgnored)
{
    if (qEnvironmentVariableIsSet("WG_XDG_PROBE")) {
        SpecialFolders::setRoot(QString());
        // One KEY=value pair per line is the form that the parent's lookup expects.
        std::printf("CONFIG=%s\nPREFERENCES=%s\nDATA=%s\nDESKTOP=%s\n", qPrintable(SpecialFolders::ConfigHome()),
                    qPrintable(SpecialFolders::Preferences()), qPrintable(SpecialFolders::UserData()),
                    qPrintable(SpecialFolders::Desktop()));
        return;
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Ends in a slash, unlike dir.path(), so the expected paths append their names to it directly.
    const QString home = dir.path() + QStringLiteral("/home/");
    const QString work = dir.path() + QStringLiteral("/work/");
    // A desktop named in the working folder's config would show it was read.
    for (const QString& folder : {home, work + QStringLiteral("conf"), work + QStringLiteral("data")})
        ASSERT_TRUE(QDir().mkpath(folder));
    QFile dirs(work + QStringLiteral("conf/user-dirs.dirs"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DESKTOP_DIR=\"$HOME/FromTheWorkingFolder\"\n");
    dirs.close();
    // One run of the child: the two variables it gets and the config and data folders it must
    // print.
    struct Case {
        const char* name;
        QString config;  ///< the variables' values
        QString data;
        QString expectedConfig;
        QString expectedData;
    };
    const QString absolute = dir.path() + QStringLiteral("/abs");
    // The relative cases name folders that do exist in the child's working folder, so taking them
    // would succeed and show in the output. The empty case sets the variables to nothing and must
    // end in the same defaults.
    const Case cases[] = {
        {"relative", QStringLiteral("conf"), QStringLiteral("data"), home + QStringLiteral(".config/"),
         home + QStringLiteral(".local/share/Wyrmgate/")},
        {"relative with a dot", QStringLiteral("./conf"), QStringLiteral("./data"), home + QStringLiteral(".config/"),
         home + QStringLiteral(".local/share/Wyrmgate/")},
        {"empty", QString(), QString(), home + QStringLiteral(".config/"), home + QStringLiteral(".local/share/Wyrmgate/")},
        {"absolute", absolute + QStringLiteral("/conf"), absolute + QStringLiteral("/data"),
         absolute + QStringLiteral("/conf/"), absolute + QStringLiteral("/data/Wyrmgate/")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), c.config);
        env.insert(QStringLiteral("XDG_DATA_HOME"), c.data);
        // A value inherited from the session would take the place of the Desktop folder expected
        // below, as no user-dirs file names one.
        env.remove(QStringLiteral("XDG_DESKTOP_DIR"));
        env.insert(QStringLiteral("WG_XDG_PROBE"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess child;
        child.setProcessEnvironment(env);
        // Relative names are resolved against this folder, which gives the first two cases their
        // meaning.
        child.setWorkingDirectory(work);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=SpecialFolders.RelativeXdgFoldersAreIgnored")});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
        const auto value = [&output](const QString& key) {
            const qsizetype at = output.indexOf(u'\n' + key + u'=');
            return at < 0 ? QStringLiteral("<none>") : output.mid(at + key.size() + 2).section(u'\n', 0, 0);
        };
        EXPECT_EQ(value(QStringLiteral("CONFIG")), c.expectedConfig) << output.toStdString();
        EXPECT_EQ(value(QStringLiteral("PREFERENCES")), c.expectedConfig + QStringLiteral("wyrmgate/"));
        EXPECT_EQ(value(QStringLiteral("DATA")), c.expectedData);
        EXPECT_EQ(value(QStringLiteral("DESKTOP")), home + QStringLiteral("Desktop/"));
        // Asking for Preferences creates the folder, so finding it here would mean that the
        // relative name had been used.
        EXPECT_FALSE(QFileInfo::exists(work + QStringLiteral("conf/wyrmgate")));
    }
}

TEST(SpecialFolders, DesktopFolderFollowsTheUserDirsFile)
{
    // The text of a user-dirs file, the value of the environment variable, and the desktop folder
    // that must follow from the two.
    struct Case {
        const char* userDirs;
        const char* environment;
        const char* desktop;
    };
    // The file goes before the environment, and the environment before Desktop in the home folder.
    // The home passed in ends in a slash, yet the joined paths must hold just one:
    // "$HOME/Schreibtisch" becomes /home/jo/Schreibtisch/ and a bare "$HOME" becomes /home/jo/.
    // The last row shows that a longer variable name and a commented line do not count.
    const Case cases[] = {
        {"XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", "", "/home/jo/Schreibtisch/"},
        {"# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\nXDG_DESKTOP_DIR=\"$HOME/Bureau\"\n", "",
         "/home/jo/Bureau/"},
        {"XDG_DESKTOP_DIR=\"/srv/desks/jo\"\n", "", "/srv/desks/jo/"},
        {"XDG_DESKTOP_DIR=\"$HOME\"\n", "", "/home/jo/"},
        {"XDG_DESKTOP_DIR=\"${HOME}/Área de trabalho\"\n", "", "/home/jo/Área de trabalho/"},
        {"XDG_DESKTOP_DIR=\"$HOME/My \\\"Desk\\\"\"\n", "", "/home/jo/My \"Desk\"/"},
        {"  export XDG_DESKTOP_DIR=\"$HOME/One\"\nXDG_DESKTOP_DIR=\"$HOME/Two\"\n", "", "/home/jo/Two/"},  // the last one
        {"XDG_DESKTOP_DIR=$HOME/Plain\n", "", "/home/jo/Plain/"},
        // Nothing in the file: the environment, then ~/Desktop.
        {"XDG_MUSIC_DIR=\"$HOME/Music\"\n", "/data/desk", "/data/desk/"},
        {"", "", "/home/jo/Desktop/"},
        {"XDG_DESKTOP_DIR=\"$HOME/FromFile\"\n", "/data/desk", "/home/jo/FromFile/"},
        // A relative folder would depend on the working folder; an unclosed quote is no value.
        {"XDG_DESKTOP_DIR=\"Desktop2\"\n", "", "/home/jo/Desktop/"},
        {"XDG_DESKTOP_DIR=\"$HOME/Open\n", "", "/home/jo/Desktop/"},
        {"XDG_DESKTOP_DIRS=\"$HOME/Other\"\n#XDG_DESKTOP_DIR=\"$HOME/Commented\"\n", "", "/home/jo/Desktop/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.userDirs);
        // File text, home and variable are all passed in, so no child process or real file is
        // needed. The strings are read as UTF-8 because folder names may hold letters such as the
        // Á above.
        EXPECT_EQ(SpecialFolders::desktopFolderOf(QByteArray(c.userDirs), QStringLiteral("/home/jo/"),
                                                  QString::fromUtf8(c.environment)),
                  QString::fromUtf8(c.desktop));
    }
}

// The real folder (no test root), in a child with a home and config folder of
// the test's own, against what the session's own tool names.
TEST(SpecialFolders, DesktopIsTheFolderTheSessionNames)
{
    if (qEnvironmentVariableIsSet("WG_DESKTOP_PROBE")) {
        SpecialFolders::setRoot(QString());
        std::printf("DESKTOP=%s\n", qPrintable(SpecialFolders::Desktop()));
        return;
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + QStringLiteral("/home");
    const QString config = dir.path() + QStringLiteral("/config");
    ASSERT_TRUE(QDir().mkpath(home) && QDir().mkpath(config));
    // Empty when the tool is not found; the loop then checks only the child's answers and the test
    // ends as skipped.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-user-dir"));
    // A null environment leaves the variable unset, while a null userDirs leaves the config folder
    // without a file.
    struct Case {
        const char* userDirs;  // nullptr: no file
        const char* environment;
        QString desktop;
    };
    const Case cases[] = {
        {"XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", nullptr, home + QStringLiteral("/Schreibtisch/")},
        {"XDG_DESKTOP_DIR=\"$HOME/Mesa de trabajo\"\n", nullptr, home + QStringLiteral("/Mesa de trabajo/")},
        {nullptr, nullptr, home + QStringLiteral("/Desktop/")},
        {nullptr, "/srv/desk", QStringLiteral("/srv/desk/")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktop.toStdString());
        // The cases share one config folder, so the file of an earlier case must go before a case
        // that expects none.
        QFile::remove(config + QStringLiteral("/user-dirs.dirs"));
        if (c.userDirs) {
            // The file object lives only in this block; leaving it closes the file and writes out
            // its buffer before the child reads it.
            QFile file(config + QStringLiteral("/user-dirs.dirs"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.userDirs);
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        // Only the value named by the case may reach the child, not the one of the session running
        // the tests.
        env.remove(QStringLiteral("XDG_DESKTOP_DIR"));
        if (c.environment)
            env.insert(QStringLiteral("XDG_DESKTOP_DIR"), QString::fromLatin1(c.environment));
        QProcess child;
        env.insert(QStringLiteral("WG_DESKTOP_PROBE"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=SpecialFolders.DesktopIsTheFolderTheSessionNames")});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
        const qsizetype at = output.indexOf(QStringLiteral("DESKTOP="));
        ASSERT_GE(at, 0) << output.toStdString();
        // The marker "DESKTOP=" takes up 8 characters.
        EXPECT_EQ(output.mid(at + 8).section(u'\n', 0, 0), c.desktop);
        if (tool.isEmpty())
            continue;  // told below
        QProcess session;
        // The tool runs with the same home, config folder and desktop variable as the child had,
        // so the two answers can be compared.
        env.remove(QStringLiteral("WG_DESKTOP_PROBE"));
        session.setProcessEnvironment(env);
        session.start(tool, {QStringLiteral("DESKTOP")});
        ASSERT_TRUE(session.waitForFinished(30000));
        // The tool's answer ends in a newline and has no closing slash, so it is trimmed and given
        // one to match the program's form.
        EXPECT_EQ(QString::fromLocal8Bit(session.readAllStandardOutput()).trimmed() + u'/', c.desktop);
    }
    if (tool.isEmpty())
        GTEST_SKIP() << "xdg-user-dir is not on the search path (Debian package xdg-user-dirs, in scripts/install-deps): "
                        "the program's own answers were checked, not against the session's tool";
}

TEST(SpecialFolders, DesktopUnderATestRootFollowsItsUserDirsFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ScopedSpecialFolderRoot guard(dir.path());
    EXPECT_EQ(SpecialFolders::Desktop(), dir.path() + QStringLiteral("/Desktop/"));
    // Under a test root the user-dirs file is read from the Preferences folder. Asking for that
    // folder also creates it, so the file can be opened.
    QFile file(SpecialFolders::Preferences() + QStringLiteral("user-dirs.dirs"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    // Closing writes out the buffered text, which the next call to Desktop() has to find on disk.
    file.close();
    // The file is read anew on this call, although Desktop() has already answered once. $HOME
    // stands for the Home folder below the root and not for the real home, so the result lies in
    // /Home/ while the default lay directly below the root.
    EXPECT_EQ(SpecialFolders::Desktop(), dir.path() + QStringLiteral("/Home/Schreibtisch/"));
}

// The per-user folders stay beside a program the user owns, and move to the
// user's data folder when the application folder is an administrator's: as
// root, another user's folder; otherwise one the user may not write.
TEST(SpecialFolders, PerUserFoldersLeaveAnApplicationFolderThatIsNotTheUsers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ScopedSpecialFolderRoot guard(dir.path());
    // This folder is created by the running user, so it counts as the user's own and the per-user
    // files stay in it.
    const QString application = SpecialFolders::ApplicationFolder();
    EXPECT_TRUE(SpecialFolders::isUsersFolder(application));
    EXPECT_EQ(SpecialFolders::PerUserFolders(), application);

    const QString installed = dir.path() + QStringLiteral("/usr/lib/wyrmgate");
    // Must come before the change of owner or mode: it creates the folder, and chown or chmod
    // would fail on a missing path.
    SpecialFolders::setApplicationFolder(installed);
    const QByteArray path = QFile::encodeName(installed);
    // Root can write whatever the mode says, so a read-only folder would prove nothing there. As
    // root the folder is given to another user id instead; otherwise mode 0555 takes away the
    // write permission.
    const bool asRoot = ::geteuid() == 0;
    if (asRoot)
        ASSERT_EQ(::chown(path.constData(), 65534, 65534), 0);
    else
        ASSERT_EQ(::chmod(path.constData(), 0555), 0);
    // Gives write permission back before dir, declared earlier and so destroyed later, removes the
    // tree.
    const auto restore = qScopeGuard([&] { ::chmod(path.constData(), 0755); });
    EXPECT_FALSE(SpecialFolders::isUsersFolder(installed + u'/'));
    EXPECT_EQ(SpecialFolders::PerUserFolders(), dir.path() + QStringLiteral("/UserData/"));
    EXPECT_TRUE(QFileInfo(SpecialFolders::PerUserFolders()).isDir());
    // A folder that does not exist is not the user's either.
    EXPECT_FALSE(SpecialFolders::isUsersFolder(dir.path() + QStringLiteral("/missing")));
}

// What the program makes at run time (error logs, crash-log copies, new
// configuration sets) follows the per-user folders; the shipped sets of an
// installed program are still read, after the user's own.
TEST(SpecialFolders, ErrorLogsAndSetFoldersFollowThePerUserFolders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ScopedSpecialFolderRoot guard(dir.path());
    const QString own = dir.path() + QStringLiteral("/Application/");
    EXPECT_EQ(SpecialFolders::ErrorLogs(), own + QStringLiteral("logs/errors/"));
    // While the application folder is the user's own, the user's place and the shipped place are
    // the same, and the list names it once.
    EXPECT_EQ(SpecialFolders::ConfigurationSetFolders(QStringLiteral("Configs_Camera")),
              QStringList{own + QStringLiteral("Configs_Camera/")});

    const QString installed = dir.path() + QStringLiteral("/usr/lib/wyrmgate/");
    SpecialFolders::setApplicationFolder(installed);
    const QByteArray path = QFile::encodeName(installed);
    if (::geteuid() == 0)
        ASSERT_EQ(::chown(path.constData(), 65534, 65534), 0);
    // Unlike in the test above, the mode is changed for root too, after the change of owner; root
    // may still do so on a folder it no longer owns.
    ASSERT_EQ(::chmod(path.constData(), 0555), 0);
    const auto restore = qScopeGuard([&] { ::chmod(path.constData(), 0755); });
    const QString user = dir.path() + QStringLiteral("/UserData/");
    EXPECT_EQ(SpecialFolders::ErrorLogs(), user + QStringLiteral("logs/errors/"));
    // The installed folder is listed although it does not exist, so whoever goes through the list
    // has to expect missing entries.
    EXPECT_EQ(SpecialFolders::ConfigurationSetFolders(QStringLiteral("Configs")),
              (QStringList{user + QStringLiteral("Configs/"), installed + QStringLiteral("Configs/")}));
    // Asking for the paths must leave nothing behind in the installed folder. This matters most as
    // root, where mode 0555 would not stop a folder from being created.
    EXPECT_FALSE(QFileInfo::exists(installed + QStringLiteral("logs")));
    EXPECT_FALSE(QFileInfo::exists(installed + QStringLiteral("Configs")));
}
