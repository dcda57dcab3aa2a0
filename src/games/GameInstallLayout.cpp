#include "games/GameInstallLayout.h"

#include "foundation/KestinUtilities.h"
#include "games/GameTextEncoding.h"
#include "games/NeverwinterFunctionsDetail.h"
#include "games/SteamLibraries.h"
#include "platform/GameMarkers.h"
#include "platform/SpecialFolders.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace wg {

using NeverwinterFunctions::detail::present;
using NeverwinterFunctions::detail::presentChild;

namespace {

// Info.plist is a few kilobytes; a larger file is not a bundle's property list.
constexpr qint64 kMaxInfoPlistBytes = 16 * 1024 * 1024;
// Folder listings made while looking for a language, a Wine user or a Proton
// prefix stop here: such folders hold a handful of entries.
constexpr qsizetype kMaxListed = 512;
// Parents walked up while looking for the "drive_c" a folder lies in.
constexpr int kMaxDepth = 64;

bool isSecond(const QString& game)
{
    return game.compare(u"NWN2"_s, Qt::CaseInsensitive) == 0;
}

QString gameName(bool second)
{
    return second ? u"Neverwinter Nights 2"_s : u"Neverwinter Nights"_s;
}

FolderItem walk(FolderItem item, const QStringList& names)
{
    for (const QString& name : names)
        item = presentChild(item, name);
    return item;
}

// The child whether or not it exists; null when the parent is null.
FolderItem childAnyway(const FolderItem& parent, const QString& name)
{
    return parent.isNull() ? FolderItem() : parent.Child(name);
}

bool isFile(const FolderItem& item)
{
    return present(item) && !item.Directory();
}

bool namedCi(const FolderItem& item, const QString& name)
{
    return item.Name().compare(name, Qt::CaseInsensitive) == 0;
}

// The folders inside `folder`, at most kMaxListed of them, sorted by name.
QList<FolderItem> subfolders(const FolderItem& folder)
{
    QList<FolderItem> result;
    if (!present(folder) || !folder.Directory())
        return result;
    const QList<FolderItem> items = folder.Items();
    for (qsizetype i = 0; i < items.size() && i < kMaxListed; ++i)
        if (items.at(i).Directory())
            result.append(items.at(i));
    return result;
}

// The second game's player folder inside a Wine prefix: the first user's
// "Documents/Neverwinter Nights 2" that exists, else that of Proton's
// "steamuser", else that of the first user; "Public" is no player.
FolderItem winePlayerFolder(const FolderItem& prefix)
{
    const FolderItem users = walk(prefix, {u"drive_c"_s, u"users"_s});
    const QList<FolderItem> all = subfolders(users);
    QList<FolderItem> people;
    for (const FolderItem& user : all)
        if (!namedCi(user, u"Public"_s))
            people.append(user);
    for (const FolderItem& user : std::as_const(people)) {
        const FolderItem folder = walk(user, {u"Documents"_s, u"Neverwinter Nights 2"_s});
        if (!folder.isNull())
            return folder;
    }
    FolderItem chosen;
    for (const FolderItem& user : std::as_const(people))
        if (namedCi(user, u"steamuser"_s))
            chosen = user;
    if (chosen.isNull() && !people.isEmpty())
        chosen = people.first();
    if (chosen.isNull())
        return {};
    return childAnyway(childAnyway(chosen, u"Documents"_s), u"Neverwinter Nights 2"_s);
}

QString plistVersion(const FolderItem& bundle, const QByteArray& key)
{
    const FolderItem plist = walk(bundle, {u"Contents"_s, u"Info.plist"_s});
    if (plist.isNull())
        return {};
    QFile file(plist.path());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.read(kMaxInfoPlistBytes);
    file.close();
    // The text after "<string>" in the stretch between the key and the next
    // "</string>", as the XML property list writes it; a binary one has none.
    const QByteArray stretch = KestinUtilities::GetBetweenB(bytes, key, "</string>");
    if (stretch.isEmpty())
        return {};
    return KestinUtilities::GetAfter(GameTextEncoding::MacRoman().decode(stretch), u"<string>"_s);
}

} // namespace

// ---- Recognition ------------------------------------------------------------------

GameInstallLayout GameInstallLayout::recognise(const QString& game, const FolderItem& folder)
{
    GameInstallLayout layout;
    layout.m_game = isSecond(game) ? u"NWN2"_s : u"NWN1"_s;
    layout.m_folder = folder;
    if (!present(folder) || !folder.Directory())
        return layout;
    if (layout.secondGame()) {
        if (isFile(presentChild(folder, GameMarkers::secondGameProgram())))
            layout.m_kind = Kind::Wine;
        else if (present(presentChild(folder, u"Neverwinter Nights 2.app"_s)) ||
                 present(walk(folder, {u"Data"_s, u"Data"_s})))
            layout.m_kind = Kind::Bundle;
        return layout;
    }
    if (isFile(walk(folder, {u"bin"_s, u"linux-x86"_s, u"nwmain-linux"_s})) ||
        isFile(walk(folder, GameMarkers::enhancedKey())))
        layout.m_kind = Kind::Enhanced;
    else if (isFile(presentChild(folder, u"nwmain"_s)) || isFile(presentChild(folder, GameMarkers::classicKey())))
        layout.m_kind = Kind::Classic;
    else if (present(presentChild(folder, u"Neverwinter Nights.app"_s)))
        layout.m_kind = Kind::Bundle;
    return layout;
}

QStringList GameInstallLayout::usualPlaces(const QString& game)
{
    const QString home = SpecialFolders::Home();
    const QString system = SpecialFolders::SystemRoot();
    const bool second = isSecond(game);
    const QString name = gameName(second);
    QStringList places;
    // A place reached through several links counts once, where it is first reached.
    QSet<QString> seen;
    const auto add = [&places, &seen](const QString& path) {
        const QFileInfo info(path);
        const QString key = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(path);
        if (seen.contains(key))
            return;
        seen.insert(key);
        places.append(path.endsWith(u'/') ? path : path + u'/');
    };
    if (second) {
        add(home + u".wine/drive_c/Program Files (x86)/Atari/Neverwinter Nights 2/"_s);
        add(home + u".wine/drive_c/Program Files/Atari/Neverwinter Nights 2/"_s);
    } else {
        add(home + u"nwn/"_s);
        add(system + u"usr/local/games/nwn/"_s);
        add(system + u"opt/nwn/"_s);
    }
    // Steam: Valve's own place, then what each Steam's manifests name, then
    // the game's usual folder name in each of its libraries.
    add(home + u".local/share/Steam/steamapps/common/"_s + name + u'/');
    const QList<SteamLibraries::App> apps = SteamLibraries::installed(game);
    for (const SteamLibraries::App& app : apps)
        add(app.folder);
    for (const SteamLibraries::Root& root : SteamLibraries::roots())
        for (const QString& library : SteamLibraries::libraries(root))
            if (QFileInfo(library + u"/steamapps/common/"_s + name).isDir())
                add(library + u"/steamapps/common/"_s + name);
    if (!second)
        add(home + u"GOG Games/Neverwinter Nights Enhanced Edition/game/"_s);
    return places;
}

GameInstallLayout GameInstallLayout::detect(const QString& game)
{
    const bool second = isSecond(game);
    const QString id = second ? u"NWN2"_s : u"NWN1"_s;
    // The alternate folder counts only while its box in the preferences is ticked.
    KestinPreferences& prefs = App::kestinPreferences();
    const QString setting = prefs.GameUseAltGameFolderStored(id) ? prefs.GameApplicationFolder(id) : QString();
    if (!setting.isEmpty()) {
        const FolderItem chosen = NeverwinterFunctions::detail::resolveStoredPath(setting);
        if (present(chosen))
            return recognise(id, chosen);
    }
    const QStringList places = usualPlaces(id);
    for (const QString& place : places) {
        const GameInstallLayout layout = recognise(id, FolderItem(place));
        if (layout.kind() != Kind::None)
            return layout;
    }
    // The original platform's place keeps counting, whatever it holds.
    const FolderItem applications(SpecialFolders::Applications());
    const FolderItem inApplications = presentChild(applications, gameName(second));
    if (!inApplications.isNull()) {
        GameInstallLayout layout = recognise(id, inApplications);
        if (layout.m_kind == Kind::None)
            layout.m_kind = Kind::Bundle;
        return layout;
    }
    // A portable second game beside the program.
    if (second) {
        const GameInstallLayout beside = recognise(id, FolderItem(SpecialFolders::ApplicationFolder()));
        if (beside.kind() != Kind::None)
            return beside;
    }
    GameInstallLayout none;
    none.m_game = id;
    return none;
}

// ---- Parts of the installation ---------------------------------------------------------

bool GameInstallLayout::secondGame() const
{
    return m_game == u"NWN2"_s;
}

bool GameInstallLayout::installed() const
{
    if (m_kind == Kind::Bundle && secondGame())
        return present(dataFolder());
    return m_kind != Kind::None;
}

FolderItem GameInstallLayout::linuxBinFolder() const
{
    return walk(m_folder, {u"bin"_s, u"linux-x86"_s});
}

FolderItem GameInstallLayout::program() const
{
    switch (m_kind) {
    case Kind::Classic: {
        // The client's own script sets the library path before it runs "nwmain".
        const FolderItem script = presentChild(m_folder, u"nwn"_s);
        return isFile(script) ? script : presentChild(m_folder, u"nwmain"_s);
    }
    case Kind::Enhanced:
        return presentChild(linuxBinFolder(), u"nwmain-linux"_s);
    case Kind::Wine:
        return presentChild(m_folder, GameMarkers::secondGameProgram());
    case Kind::Bundle: {
        const QString name = gameName(secondGame());
        return walk(m_folder, {name + u".app"_s, u"Contents"_s, u"MacOS"_s, name});
    }
    case Kind::None:
        break;
    }
    return {};
}

FolderItem GameInstallLayout::toolset() const
{
    return m_kind == Kind::Wine ? presentChild(m_folder, u"NWN2ToolsetLauncher.exe"_s) : FolderItem();
}

FolderItem GameInstallLayout::server() const
{
    switch (m_kind) {
    case Kind::Classic: return presentChild(m_folder, u"nwserver"_s);
    case Kind::Enhanced: return presentChild(linuxBinFolder(), u"nwserver-linux"_s);
    case Kind::Wine: return presentChild(m_folder, u"nwn2server.exe"_s);
    case Kind::Bundle:
    case Kind::None: break;
    }
    return {};
}

FolderItem GameInstallLayout::workingFolder() const
{
    // The Enhanced Edition finds its data from its own bin folder.
    if (m_kind == Kind::Enhanced)
        return linuxBinFolder();
    return m_kind == Kind::None ? FolderItem() : m_folder;
}

QString GameInstallLayout::processName() const
{
    switch (m_kind) {
    case Kind::Classic: return u"nwmain"_s;
    case Kind::Enhanced: return u"nwmain-linux"_s;
    case Kind::Wine: return GameMarkers::secondGameProgram();
    case Kind::Bundle:
    case Kind::None: break;
    }
    return gameName(secondGame()) + u".app"_s;
}

FolderItem GameInstallLayout::playerFolder() const
{
    switch (m_kind) {
    case Kind::Classic: return m_folder;
    case Kind::Enhanced: return FolderItem(SpecialFolders::Home() + u".local/share/Neverwinter Nights"_s);
    case Kind::Wine: return winePlayerFolder(winePrefix());
    case Kind::Bundle: return secondGame() ? FolderItem() : m_folder;
    case Kind::None: break;
    }
    return {};
}

FolderItem GameInstallLayout::dataFolder() const
{
    if (!secondGame())
        return {};
    if (m_kind == Kind::Wine)
        return presentChild(m_folder, u"Data"_s);
    if (m_kind == Kind::Bundle)
        return walk(m_folder, {u"Data"_s, u"Data"_s});
    return {};
}

FolderItem GameInstallLayout::enhancedLanguageFolder() const
{
    const FolderItem languages = presentChild(m_folder, u"lang"_s);
    const FolderItem english = presentChild(languages, u"en"_s);
    if (!walk(english, {u"data"_s, u"dialog.tlk"_s}).isNull())
        return english;
    for (const FolderItem& language : subfolders(languages))
        if (!walk(language, {u"data"_s, u"dialog.tlk"_s}).isNull())
            return language;
    return {};
}

FolderItem GameInstallLayout::talkTable() const
{
    switch (m_kind) {
    case Kind::Classic: return presentChild(m_folder, u"dialog.tlk"_s);
    case Kind::Enhanced: return walk(enhancedLanguageFolder(), {u"data"_s, u"dialog.tlk"_s});
    case Kind::Wine: return presentChild(m_folder, u"dialog.tlk"_s);
    case Kind::Bundle:
        return secondGame() ? walk(m_folder, {u"Data"_s, u"dialog.tlk"_s}) : presentChild(m_folder, u"Dialog.TLK"_s);
    case Kind::None: break;
    }
    return {};
}

QList<FolderItem> GameInstallLayout::keyFiles() const
{
    QList<FolderItem> keys;
    if (secondGame())
        return keys;
    const auto add = [&keys](const FolderItem& key) {
        if (isFile(key))
            keys.append(key);
    };
    if (m_kind == Kind::Enhanced) {
        add(walk(m_folder, GameMarkers::enhancedKey()));
        add(walk(enhancedLanguageFolder(), {u"data"_s, u"nwn_base_loc.key"_s}));
    } else if (m_kind == Kind::Classic || m_kind == Kind::Bundle) {
        // A later file's entry wins.
        for (const QString& name :
             {GameMarkers::classicKey(), u"xp1.key"_s, u"xp2.key"_s, u"xp3.key"_s, u"xp2patch.key"_s})
            add(presentChild(m_folder, name));
    }
    return keys;
}

FolderItem GameInstallLayout::overrideFolder() const
{
    if (m_kind == Kind::None || (m_kind == Kind::Bundle && secondGame()))
        return {};
    return childAnyway(playerFolder(), u"Override"_s);
}

FolderItem GameInstallLayout::moduleFolder() const
{
    if (m_kind == Kind::None || (m_kind == Kind::Bundle && secondGame()))
        return {};
    return childAnyway(playerFolder(), secondGame() ? u"Modules"_s : u"modules"_s);
}

FolderItem GameInstallLayout::hakFolder() const
{
    if (m_kind == Kind::None || (m_kind == Kind::Bundle && secondGame()))
        return {};
    return childAnyway(playerFolder(), u"hak"_s);
}

bool GameInstallLayout::firstExpansion() const
{
    if (m_kind == Kind::Enhanced)
        return true;
    if (secondGame())
        return present(presentChild(dataFolder(), u"2DA_X1.zip"_s));
    return m_kind != Kind::None && present(presentChild(m_folder, u"xp1.key"_s));
}

bool GameInstallLayout::secondExpansion() const
{
    if (m_kind == Kind::Enhanced)
        return true;
    if (secondGame())
        return present(presentChild(dataFolder(), u"2DA_X2.zip"_s));
    return m_kind != Kind::None && present(presentChild(m_folder, u"xp2.key"_s));
}

QString GameInstallLayout::version() const
{
    if (m_kind != Kind::Bundle)
        return {};
    const bool second = secondGame();
    return plistVersion(presentChild(m_folder, gameName(second) + u".app"_s),
                        second ? QByteArrayLiteral("<key>CFBundleShortVersionString</key>")
                               : QByteArrayLiteral("<key>CFBundleVersion</key>"));
}

FolderItem GameInstallLayout::winePrefix() const
{
    if (m_kind != Kind::Wine)
        return {};
    // Inside a prefix: the folder above its "drive_c".
    FolderItem item = m_folder;
    for (int depth = 0; depth < kMaxDepth && !item.isNull(); ++depth) {
        if (namedCi(item, u"drive_c"_s))
            return item.Parent();
        const FolderItem parent = item.Parent();
        if (parent == item)
            break;
        item = parent;
    }
    // In a Steam library: Proton's prefix of the game's app id (its manifest's
    // first), else the first prefix that holds the game's player folder.
    const FolderItem common = m_folder.Parent();
    const FolderItem steamapps = common.Parent();
    if (!namedCi(common, u"common"_s) || !namedCi(steamapps, u"steamapps"_s))
        return {};
    const FolderItem compatdata = presentChild(steamapps, u"compatdata"_s);
    QStringList ids = SteamLibraries::appIds(m_game);
    if (const std::optional<SteamLibraries::App> app = SteamLibraries::appOf(m_game, m_folder))
        ids.prepend(app->appId);
    for (const QString& id : std::as_const(ids)) {
        const FolderItem prefix = walk(compatdata, {id, u"pfx"_s});
        if (!prefix.isNull())
            return prefix;
    }
    for (const FolderItem& app : subfolders(compatdata)) {
        const FolderItem prefix = presentChild(app, u"pfx"_s);
        const FolderItem player = winePlayerFolder(prefix);
        if (present(player))
            return prefix;
    }
    return {};
}

QString GameInstallLayout::windowsPath(const QString& posixPath) const
{
    const QString clean = QDir::cleanPath(posixPath);
    const FolderItem prefix = winePrefix();
    if (!prefix.isNull()) {
        const FolderItem driveC = prefix.Child(u"drive_c"_s);
        const QString inside = driveC.isNull() ? QString() : QDir::cleanPath(driveC.path());
        if (!inside.isEmpty() && (clean == inside || clean.startsWith(inside + u'/'))) {
            QString rest = clean.mid(inside.size());
            return u"C:"_s + (rest.isEmpty() ? u"\\"_s : rest.replace(u'/', u'\\'));
        }
    }
    QString whole = clean;
    return u"Z:"_s + whole.replace(u'/', u'\\');
}

// ---- Starting ------------------------------------------------------------------------------

GameInstallLayout::Start GameInstallLayout::startOf(const FolderItem& file, const QStringList& arguments) const
{
    Start start;
    start.processName = processName();
    const QString name = gameName(secondGame());
    if (m_folder.isNull()) {
        start.failure = u"Program does not exist: no %1 installation was found in %2"_s.arg(
            name, usualPlaces(m_game).join(u", "_s));
        return start;
    }
    if (m_kind == Kind::None) {
        start.failure = u"Program does not exist: %1 holds no %2 installation"_s.arg(m_folder.path(), name);
        return start;
    }
    if (!present(file)) {
        // Name the path the layout expects for its main program.
        QString expected;
        switch (m_kind) {
        case Kind::Classic: expected = m_folder.path() + u"/nwmain"_s; break;
        case Kind::Enhanced: expected = m_folder.path() + u"/bin/linux-x86/nwmain-linux"_s; break;
        case Kind::Wine: expected = m_folder.path() + u'/' + GameMarkers::secondGameProgram(); break;
        default: expected = m_folder.path() + u'/' + name + u".app/Contents/MacOS/"_s + name; break;
        }
        start.failure = u"Program does not exist: "_s + (file.isNull() ? expected : file.path());
        return start;
    }
    if (file.Directory()) {
        start.failure = u"%1 is a folder, not a program"_s.arg(file.path());
        return start;
    }
    if (m_kind == Kind::Wine) {
        // Steam's game starts through Steam, which picks its Proton and runtime;
        // another Wine would update or break Proton's prefix.
        if (file == program())
            if (const std::optional<SteamLibraries::App> app = SteamLibraries::appOf(m_game, m_folder))
                return steamStart(*app, file, arguments, start);
        const QString wine = QStandardPaths::findExecutable(u"wine"_s, SpecialFolders::ExecutableSearchPath());
        if (wine.isEmpty()) {
            start.failure = u"wine was not found: it is needed to start %1. Install Wine (Debian's package "
                            u"\"wine\") so that \"wine\" is on the PATH."_s.arg(file.path());
            return start;
        }
        start.program = wine;
        // "wine nwn2main.exe ARGS" in the game's folder, as the game expects.
        start.arguments = QStringList{file.Name()} + arguments;
        start.workingFolder = file.Parent().path();
        const FolderItem prefix = winePrefix();
        if (!prefix.isNull())
            start.environment = {u"WINEPREFIX="_s + prefix.path()};
        return start;
    }
    if (!QFileInfo(file.path()).isExecutable()) {
        start.failure = u"%1 is not executable"_s.arg(file.path());
        return start;
    }
    start.program = file.path();
    start.arguments = arguments;
    const FolderItem working = workingFolder();
    start.workingFolder = working.isNull() ? QString() : working.path();
    return start;
}

GameInstallLayout::Start GameInstallLayout::steamStart(const SteamLibraries::App& app, const FolderItem& file,
                                                      const QStringList& arguments, Start start) const
{
    // Steam hands the arguments after the app id to the game.
    const QStringList launch = QStringList{u"-applaunch"_s, app.appId} + arguments;
    const QStringList search = SpecialFolders::ExecutableSearchPath();
    if (app.flatpak) {
        const QString flatpak = QStandardPaths::findExecutable(u"flatpak"_s, search);
        if (flatpak.isEmpty()) {
            start.failure = u"flatpak was not found: %1 was installed by the Flatpak of Steam and starts through "
                            u"it. Install Flatpak so that \"flatpak\" is on the PATH."_s.arg(file.path());
            return start;
        }
        start.program = flatpak;
        start.arguments = QStringList{u"run"_s, u"com.valvesoftware.Steam"_s} + launch;
    } else {
        const QString steam = QStandardPaths::findExecutable(u"steam"_s, search);
        if (steam.isEmpty()) {
            start.failure = u"steam was not found: %1 was installed by Steam and starts through it. Install Steam "
                            u"so that \"steam\" is on the PATH, or choose a copy of the game outside Steam in "
                            u"Preferences > Folder Locations."_s.arg(file.path());
            return start;
        }
        start.program = steam;
        start.arguments = launch;
    }
    start.workingFolder = m_folder.path();
    return start;
}

} // namespace wg
