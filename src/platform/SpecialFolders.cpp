/*
 * Works out special folders on demand from the environment, the home folder and shared state: a
 * test root, an override of the application folder and one private temporary folder. That state is
 * read and written under a single mutex. The mutex is not recursive, so a method that builds on
 * another locking one, as PerUserFolders() does on ApplicationFolder() and UserData(), calls it
 * without holding the lock. With a root set, answers come from below it and the folders are made
 * there.
 */
#include "platform/SpecialFolders.h"

#include "platform/RuntimeException.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryDir>

#include <memory>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace wg {

namespace {
const QString kUserDirsFile = QStringLiteral("user-dirs.dirs");
constexpr qint64 kUserDirsMaxBytes = 64 * 1024;
QMutex g_mutex;
QString g_root;
// Empty means no override; otherwise it ends in "/" and wins over the test root.
QString g_applicationFolder;
// Kept between calls so that Temporary() answers with the same folder; destroying the object
// removes the folder.
std::unique_ptr<QTemporaryDir> g_temporary;

QString withSlash(QString path)
{
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

// The caller holds g_mutex, since g_root is read here without locking. With root "/tmp/t", "Home"
// gives "/tmp/t/Home/". The path is returned whether or not mkpath() succeeds.
QString rooted(const QString& name)
{
    const QString folder = withSlash(g_root) + name + u'/';
    QDir().mkpath(folder);
    return folder;
}

// An XDG base folder: the variable's value when it is an absolute path, else
// the default below the home folder. A relative value is ignored, as the
// base-directory rules ask, since it would depend on the working folder.
QString xdgBaseFolder(const char* variable, const QString& belowHome)
{
    const QString value = qEnvironmentVariable(variable);
    if (value.startsWith(u'/'))
        return withSlash(QDir::cleanPath(value));
    // belowHome brings its own trailing slash, so none is added after it.
    return withSlash(QDir::homePath()) + belowHome;
}
} // namespace

namespace SpecialFolders {

QString Home()
{
    const QMutexLocker lock(&g_mutex);
    if (!g_root.isEmpty())
        return rooted(QStringLiteral("Home"));
    return withSlash(QDir::homePath());
}

QString UserData()
{
    const QMutexLocker lock(&g_mutex);
    if (!g_root.isEmpty())
        return rooted(QStringLiteral("UserData"));
    return xdgBaseFolder("XDG_DATA_HOME", QStringLiteral(".local/share/")) + QStringLiteral("Wyrmgate/");
}

bool isUsersFolder(const QString& folder)
{
    // X_OK is asked beside W_OK because making a file in a folder takes the right to enter it as
    // well.
    const QFileInfo info(folder);
    return info.isDir() && info.ownerId() == ::geteuid() && ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

QString PerUserFolders()
{
    // The choice is made afresh on each call, so it follows a change of root, override or folder
    // permissions.
    const QString application = ApplicationFolder();
    if (isUsersFolder(application))
        return application;
    const QString data = UserData();
    QDir().mkpath(data);
    return data;
}

QString ErrorLogs()
{
    return PerUserFolders() + QStringLiteral("logs/errors/");
}

QStringList ConfigurationSetFolders(const QString& kindFolder)
{
    const QString shipped = ApplicationFolder() + kindFolder + u'/';
    const QString own = PerUserFolders() + kindFolder + u'/';
    // When the application folder is the user's own, both paths are the same text, and listing it
    // once keeps a set from being found twice.
    return own == shipped ? QStringList{own} : QStringList{own, shipped};
}

QString HostsFile()
{
    const QMutexLocker lock(&g_mutex);
    if (!g_root.isEmpty())
        return rooted(QStringLiteral("etc")) + QStringLiteral("hosts");
    return QStringLiteral("/etc/hosts");
}

QString SystemRoot()
{
    const QMutexLocker lock(&g_mutex);
    if (!g_root.isEmpty())
        return withSlash(g_root);
    return QStringLiteral("/");
}

QStringList ExecutableSearchPath()
{
    const QMutexLocker lock(&g_mutex);
    if (!g_root.isEmpty())
        return {rooted(QStringLiteral("bin"))};
    return {};
}

QString ConfigHome()
{
    const QMutexLocker lock(&g_mutex);
    if (!g_root.isEmpty())
        return rooted(QStringLiteral("Config"));
    return xdgBaseFolder("XDG_CONFIG_HOME", QStringLiteral(".config/"));
}

QString Preferences()
{
    {
        // The lock ends with this block because ConfigHome() takes it again; still holding it
        // there would deadlock.
        const QMutexLocker lock(&g_mutex);
        if (!g_root.isEmpty())
            return rooted(QStringLiteral("Preferences"));
    }
    const QString config = ConfigHome();
    // mkpath() makes only the parents; the last folder comes from mkdir(), so it is never wider
    // than 0700, not even for a moment. A folder that exists keeps its mode.
    const QString folder = config + QStringLiteral("wyrmgate/");
    // The settings name the user's accounts and folders: the user's alone.
    if (!QFileInfo(folder).isDir() && QDir().mkpath(config))
        ::mkdir(QFile::encodeName(folder).constData(), 0700);
    return folder;
}

QString Desktop()
{
    QString config;
    QString home;
    {
        const QMutexLocker lock(&g_mutex);
        if (!g_root.isEmpty()) {
            config = rooted(QStringLiteral("Preferences"));
            if (!QFileInfo::exists(config + kUserDirsFile))
                return rooted(QStringLiteral("Desktop"));
            home = rooted(QStringLiteral("Home"));
        }
    }
    QString environment;
    // config is still empty exactly when no root is set. ConfigHome() and Home() lock for
    // themselves, which is why they are called after the block above has let go.
    if (config.isEmpty()) {
        config = ConfigHome();
        home = Home();
        environment = qEnvironmentVariable("XDG_DESKTOP_DIR");
    }
    // Stays empty when the file is missing, unreadable or too large; desktopFolderOf() then falls
    // back to the environment's value and after that to Desktop below the home folder.
    QByteArray userDirs;
    QFile file(config + kUserDirsFile);
    // A few lines; a larger file is no user-dirs file.
    if (file.open(QIODevice::ReadOnly) && file.size() <= kUserDirsMaxBytes)
        userDirs = file.read(kUserDirsMaxBytes);
    return desktopFolderOf(userDirs, home, environment);
}

// Works on its arguments alone, without lock or file access. With home "/home/u/", the line
// XDG_DESKTOP_DIR="$HOME/Bureau" gives "/home/u/Bureau/".
QString desktopFolderOf(const QByteArray& userDirs, const QString& home, const QString& environmentValue)
{
    // The file is a shell script that xdg-user-dir sources: the last
    // assignment counts, and what it leaves unset comes from the environment.
    std::optional<QString> value;
    for (QByteArray line : userDirs.split('\n')) {
        line = line.trimmed();
        if (line.startsWith("export "))
            line = line.mid(7).trimmed();
        if (!line.startsWith("XDG_DESKTOP_DIR="))
            continue;
        // 16 is the length of "XDG_DESKTOP_DIR=", so raw starts right after the equals sign.
        const QByteArray raw = line.mid(16);
        QByteArray text;
        if (raw.startsWith('"')) {
            // Inside double quotes a backslash keeps the next character.
            qsizetype i = 1;
            bool closed = false;
            for (; i < raw.size(); ++i) {
                const char c = raw.at(i);
                if (c == '\\' && i + 1 < raw.size()) {
                    text += raw.at(++i);
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    text += c;
                }
            }
            // Without a closing quote on the same line the assignment is skipped, and an earlier
            // one stays in force.
            if (!closed)
                continue;
        } else {
            // An unquoted value ends at the first space: /a/b # note gives /a/b.
            const qsizetype blank = raw.indexOf(' ');
            text = blank < 0 ? raw : raw.left(blank);
        }
        value = QFile::decodeName(text);
    }
    // An assignment of the empty text still counts as one: it hides the environment's value, and
    // the result is then Desktop below the home folder.
    QString chosen = value ? *value : environmentValue;
    // home may end in "/"; cleanPath() drops it, so the joins below do not double the slash.
    const QString homeFolder = QDir::cleanPath(home);
    for (const QString& name : {QStringLiteral("${HOME}"), QStringLiteral("$HOME")}) {
        // The name must be the whole value or be followed by "/". "$HOMEWORK/x" therefore is not
        // expanded, and as it is not absolute it ends up as the default.
        if (chosen == name || chosen.startsWith(name + u'/')) {
            chosen = homeFolder + chosen.mid(name.size());
            break;
        }
    }
    if (!chosen.startsWith(u'/'))
        chosen = homeFolder + QStringLiteral("/Desktop");
    return withSlash(QDir::cleanPath(chosen));
}

QString Documents()
{
    const QMutexLocker lock(&g_mutex);
    if (!g_root.isEmpty())
        return rooted(QStringLiteral("Documents"));
    return withSlash(QDir::homePath()) + QStringLiteral("Documents/");
}

QString Applications()
{
    const QMutexLocker lock(&g_mutex);
    if (!g_root.isEmpty())
        return rooted(QStringLiteral("Applications"));
    return withSlash(QDir::homePath()) + QStringLiteral("Applications/");
}

QString Temporary()
{
    const QMutexLocker lock(&g_mutex);
    if (!g_root.isEmpty()) {
        const QString folder = rooted(QStringLiteral("Temporary"));
        // rooted() leaves the mode to the umask, so it is narrowed here to the owner alone.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return folder;
    }
    // A valid folder is reused, so a later change of TMPDIR has no effect.
    if (!g_temporary || !g_temporary->isValid()) {
        // QTemporaryDir makes the folder with mode 0700 and an unguessable name.
        // TMPDIR may name a folder that is missing or not ours to write; then
        // the system's own temporary folder serves (never "/" or the working folder).
        for (const QString& base : {QDir::tempPath(), QStringLiteral("/tmp"), QStringLiteral("/var/tmp")}) {
            const QFileInfo info(base);
            if (!info.isAbsolute() || !info.isDir() || !info.isWritable())
                continue;
            g_temporary = std::make_unique<QTemporaryDir>(base + QStringLiteral("/wyrmgate-XXXXXX"));
            if (g_temporary->isValid())
                break;
        }
        // A failed attempt leaves an object behind that is not valid, so testing the pointer alone
        // would not do.
        if (!g_temporary || !g_temporary->isValid())
            throw IOException(QStringLiteral("No private temporary folder can be made: neither TMPDIR (%1) nor /tmp takes one")
                                  .arg(QDir::tempPath()));
    }
    return withSlash(g_temporary->path());
}

// The override comes first, then the test root, then the executable's folder. applicationDirPath()
// needs an application object; before there is one, the working folder serves.
QString ApplicationFolder()
{
    const QMutexLocker lock(&g_mutex);
    if (!g_applicationFolder.isEmpty())
        return g_applicationFolder;
    if (!g_root.isEmpty())
        return rooted(QStringLiteral("Application"));
    if (QCoreApplication::instance())
        return applicationFolderOf(QCoreApplication::applicationDirPath());
    return withSlash(QDir::currentPath());
}

QString applicationFolderOf(const QString& executableFolder)
{
    // An installed program lies in "<name>.app/Contents/MacOS/"; its folders
    // (Data, Tools, logs…) lie beside the bundle.
    const QStringList parts = QDir::cleanPath(executableFolder).split(u'/');
    const qsizetype n = parts.size();
    // "/opt/games/X.app/Contents/MacOS" splits into "", "opt", "games", "X.app", "Contents" and
    // "MacOS", so n is 6 and the first 3 parts give "/opt/games/". The size test turns down a
    // folder named just ".app".
    if (n >= 4 && parts[n - 1] == QLatin1String("MacOS") && parts[n - 2] == QLatin1String("Contents") &&
        parts[n - 3].size() > 4 && parts[n - 3].endsWith(QLatin1String(".app")))
        return withSlash(parts.mid(0, n - 3).join(u'/'));
    return withSlash(executableFolder);
}

void setRoot(const QString& root)
{
    const QMutexLocker lock(&g_mutex);
    g_root = root;
    // An override left in place would win over the new root, so it is dropped;
    // setApplicationFolder() has to be called after setRoot() to last. g_temporary is not touched
    // and serves again once the root is emptied.
    g_applicationFolder.clear();
}

void setApplicationFolder(const QString& folder)
{
    const QMutexLocker lock(&g_mutex);
    g_applicationFolder = folder.isEmpty() ? QString() : withSlash(folder);
    if (!g_applicationFolder.isEmpty())
        QDir().mkpath(g_applicationFolder);
}

} // namespace SpecialFolders
} // namespace wg
