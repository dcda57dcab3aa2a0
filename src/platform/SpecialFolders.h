#pragma once

#include <QString>
#include <QStringList>

namespace wg {

// The one place that maps the program's special folders (Preferences,
// Desktop, Documents, Applications, temporary items, the folder beside the
// application) to real folders on this system. Every path returned is a POSIX absolute path
// ending in "/". Tests re-root them all at a temporary folder.
namespace SpecialFolders {
// The program's own folder of settings, "wyrmgate/" in the XDG config folder,
// made (mode 0700) when missing and possible. Under a test root,
// root/Preferences/.
QString Preferences();
// The XDG config folder itself ($XDG_CONFIG_HOME when it is an absolute path,
// else ~/.config/: a relative value is ignored), where earlier versions kept
// their settings files; under a test root, root/Config/.
QString ConfigHome();
// The session's desktop folder, as `xdg-user-dir DESKTOP` names it: the
// XDG_DESKTOP_DIR line of "user-dirs.dirs" in the config folder, else that
// variable of the environment, else ~/Desktop/. Not made here. Under a test
// root: the rule on root/Preferences/user-dirs.dirs and root/Home/ when that
// file exists (the environment is not read), else root/Desktop/.
QString Desktop();
// That rule on the text of a "user-dirs.dirs" file, the home folder and the
// environment's XDG_DESKTOP_DIR (empty when unset). A value must be absolute
// or start with "$HOME"; another one is ignored, as the folder would depend
// on the working folder.
[[nodiscard]] QString desktopFolderOf(const QByteArray& userDirs, const QString& home,
                                      const QString& environmentValue);
QString Documents();           ///< ~/Documents/
QString Applications();        ///< ~/Applications/
// A private folder, mode 0700, made on first use in TMPDIR, or in /tmp when
// TMPDIR names no writable folder. Raises IOException when none can be made.
QString Temporary();
// The folder beside which Data, Tools, logs... live: the folder holding the
// program's bundle when the executable lies in "<name>.app/Contents/MacOS/",
// otherwise the executable's folder (a build tree).
QString ApplicationFolder();
// That rule on an executable's folder.
[[nodiscard]] QString applicationFolderOf(const QString& executableFolder);
QString Home();
// The program's own folder of the user's data, "Wyrmgate/" in the XDG data
// folder ($XDG_DATA_HOME when it is an absolute path, else ~/.local/share/);
// not made here. Under a test root, root/UserData/.
QString UserData();
// The folder that holds the program's per-user folders (package storage,
// vault contents, input, backup, installers): the application folder while
// it is the user's (owned by the effective user and writable), else
// UserData(), made when missing. An installation that an administrator owns
// so keeps no user's files, and a user's own copy of the program keeps them
// beside itself as before.
QString PerUserFolders();
// The per-user counterpart of "logs/errors" beside the application: where the
// program keeps the error logs and the crash-log copies it makes,
// "logs/errors/" in PerUserFolders(). Not made here.
QString ErrorLogs();
// The folders of one kind of configuration set ("Configs", "Configs_Camera",
// "Configs_Graphics", "Configs_Server"), in the order a set's name is looked
// up: first the user's own in PerUserFolders(), where new sets go, then the
// shipped one beside the application when that is another folder (read only).
// Not made here.
QStringList ConfigurationSetFolders(const QString& kindFolder);
// Whether the folder is the user's to keep files in: owned by the effective
// user and writable by them.
[[nodiscard]] bool isUsersFolder(const QString& folder);
// The system hosts file ("/etc/hosts"); under a test root, root/etc/hosts, so
// no test can reach the real one.
QString HostsFile();
// The file system's root ("/"), under which the system-wide game folders
// ("/opt/...", "/usr/local/games/...") are looked for; under a test root, the
// root itself, so no test looks at the machine's own folders.
QString SystemRoot();
// The folders searched for helper programs such as "wine": empty for the
// system's PATH; under a test root only root/bin/.
QStringList ExecutableSearchPath();

// Points every special folder into `root` (root/Preferences/, root/Config/, root/Desktop/,
// root/Documents/, root/Applications/, root/Temporary/, root/Application/,
// root/Home/, root/UserData/; the hosts file becomes root/etc/hosts, the system root the root
// itself and the program search path root/bin/). The folders are created. An empty root restores the real ones.
void setRoot(const QString& root);
// Overrides only the application folder (the real one is the executable's folder).
void setApplicationFolder(const QString& folder);
} // namespace SpecialFolders

// Re-roots the special folders for the lifetime of the guard.
class [[nodiscard]] ScopedSpecialFolderRoot {
public:
    explicit ScopedSpecialFolderRoot(const QString& root) { SpecialFolders::setRoot(root); }
    ~ScopedSpecialFolderRoot() { SpecialFolders::setRoot(QString()); }
    ScopedSpecialFolderRoot(const ScopedSpecialFolderRoot&) = delete;
    ScopedSpecialFolderRoot& operator=(const ScopedSpecialFolderRoot&) = delete;
};

} // namespace wg
