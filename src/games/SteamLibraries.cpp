#include "games/SteamLibraries.h"

#include "games/SteamKeyValues.h"
#include "platform/SpecialFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

using namespace Qt::StringLiterals;

namespace wg {

namespace {

const QString kFlatpakHome = u".var/app/com.valvesoftware.Steam/"_s;

// The canonical path of an existing folder; empty otherwise.
QString existingFolder(const QString& path)
{
    const QFileInfo info(path);
    return info.isDir() ? info.canonicalFilePath() : QString();
}

bool isPlainName(const QString& name)
{
    return !name.isEmpty() && name != u"."_s && name != u".."_s && !name.contains(u'/') && !name.contains(QChar());
}

bool allDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (!c.isDigit())
            return false;
    return true;
}

// Inside its sandbox the Flatpak's Steam sees its own folders at the usual
// home paths; on this side they lie under the Flatpak's data folder.
QString hostPathOfFlatpak(const QString& listed)
{
    const QString home = SpecialFolders::Home();
    const QString clean = QDir::cleanPath(listed);
    for (const QString& own : {u".local"_s, u".steam"_s})
        if (clean == home + own || clean.startsWith(home + own + u'/'))
            return home + kFlatpakHome + clean.mid(home.size());
    return clean;
}

// The first root that lists `library` (canonical), native roots first.
std::optional<SteamLibraries::Root> rootListing(const QString& library)
{
    for (const SteamLibraries::Root& root : SteamLibraries::roots())
        if (SteamLibraries::libraries(root).contains(library))
            return root;
    return std::nullopt;
}

} // namespace

QList<SteamLibraries::Root> SteamLibraries::roots()
{
    const QString home = SpecialFolders::Home();
    struct Candidate {
        QString path;
        bool flatpak;
    };
    // The links are followed to the one root they name. The Flatpak's own
    // "~/.steam" links are not: they point at the sandbox's view of the home
    // folder, which on this side is another Steam's place.
    const Candidate candidates[] = {
        {home + u".local/share/Steam"_s, false},
        {home + u".steam/steam"_s, false},
        {home + u".steam/root"_s, false},
        {home + u".steam/debian-installation"_s, false},
        {home + kFlatpakHome + u".local/share/Steam"_s, true},
        {home + kFlatpakHome + u"data/Steam"_s, true},
    };
    QList<Root> result;
    QSet<QString> seen;
    for (const Candidate& candidate : candidates) {
        const QString canonical = existingFolder(candidate.path);
        if (canonical.isEmpty() || seen.contains(canonical) || !QFileInfo(canonical + u"/steamapps"_s).isDir())
            continue;
        seen.insert(canonical);
        result.append({canonical, candidate.flatpak});
    }
    return result;
}

QStringList SteamLibraries::libraryPathsOf(const QString& vdfFile)
{
    QStringList paths;
    if (!QFileInfo(vdfFile).isFile())
        return paths;
    const SteamKeyValues::Result parsed = SteamKeyValues::read(vdfFile);
    if (!parsed.ok())
        return paths;
    for (const SteamKeyValues::Node& top : parsed.root.children) {
        if (!top.section || top.key.compare(u"libraryfolders"_s, Qt::CaseInsensitive) != 0)
            continue;
        // Numbered entries: a path (old form) or a section with "path" (new form).
        for (const SteamKeyValues::Node& entry : top.children) {
            if (!allDigits(entry.key))
                continue;
            const QString path = entry.section ? entry.text(u"path") : entry.value;
            if (!path.isEmpty() && !paths.contains(path))
                paths.append(path);
        }
    }
    return paths;
}

QStringList SteamLibraries::libraries(const Root& root)
{
    QStringList listed{root.path};
    for (const QString& file : {u"/steamapps/libraryfolders.vdf"_s, u"/config/libraryfolders.vdf"_s})
        for (const QString& path : libraryPathsOf(root.path + file))
            listed.append(root.flatpak ? hostPathOfFlatpak(path) : path);
    QStringList result;
    for (const QString& path : std::as_const(listed)) {
        if (result.size() >= kMaxLibraries)
            break;
        if (!QDir::isAbsolutePath(path))
            continue;
        const QString canonical = existingFolder(path);
        if (!canonical.isEmpty() && !result.contains(canonical))
            result.append(canonical);
    }
    return result;
}

QString SteamLibraries::installDirOf(const QString& manifestFile, const QString& appId)
{
    if (!QFileInfo(manifestFile).isFile())
        return {};
    const SteamKeyValues::Result parsed = SteamKeyValues::read(manifestFile);
    const SteamKeyValues::Node* state = parsed.ok() ? parsed.root.child(u"AppState") : nullptr;
    if (state == nullptr || !state->section)
        return {};
    const QString id = state->text(u"appid");
    if (!id.isEmpty() && id != appId)
        return {};
    const QString folder = state->text(u"installdir");
    return isPlainName(folder) ? folder : QString();
}

QStringList SteamLibraries::appIds(const QString& game)
{
    // The Enhanced Editions first; 2760 is the second game's first release.
    if (game.compare(u"NWN2"_s, Qt::CaseInsensitive) == 0)
        return {u"2738630"_s, u"2760"_s};
    return {u"704450"_s};
}

QList<SteamLibraries::App> SteamLibraries::installed(const QString& game)
{
    QList<App> result;
    QSet<QString> seenLibraries;
    QSet<QString> seenFolders;
    const QStringList ids = appIds(game);
    for (const Root& root : roots()) {
        for (const QString& library : libraries(root)) {
            // A library listed by a native Steam and the Flatpak's belongs to the first.
            if (seenLibraries.contains(library))
                continue;
            seenLibraries.insert(library);
            for (const QString& id : ids) {
                const QString dir = installDirOf(library + u"/steamapps/appmanifest_"_s + id + u".acf"_s, id);
                if (dir.isEmpty())
                    continue;
                const QString folder = existingFolder(library + u"/steamapps/common/"_s + dir);
                if (folder.isEmpty() || seenFolders.contains(folder))
                    continue;
                seenFolders.insert(folder);
                result.append({id, folder, library, root.flatpak});
            }
        }
    }
    return result;
}

std::optional<SteamLibraries::App> SteamLibraries::appOf(const QString& game, const FolderItem& folder)
{
    if (folder.isNull())
        return std::nullopt;
    const QString canonical = existingFolder(folder.path());
    if (canonical.isEmpty())
        return std::nullopt;
    const QFileInfo info(canonical);
    const QDir common = info.dir();
    QDir steamapps = common;
    if (common.dirName().compare(u"common"_s, Qt::CaseInsensitive) != 0 || !steamapps.cdUp() ||
        steamapps.dirName().compare(u"steamapps"_s, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    QDir libraryDir = steamapps;
    if (!libraryDir.cdUp())
        return std::nullopt;
    const QString library = libraryDir.path();
    const QStringList ids = appIds(game);
    QString found;
    for (const QString& id : ids) {
        const QString dir = installDirOf(steamapps.filePath(u"appmanifest_"_s + id + u".acf"_s), id);
        if (!dir.isEmpty() && dir.compare(info.fileName(), Qt::CaseInsensitive) == 0) {
            found = id;
            break;
        }
    }
    // Without its manifest, Proton's prefix of the app still marks the game as Steam's.
    for (qsizetype i = 0; found.isEmpty() && i < ids.size(); ++i)
        if (QFileInfo(steamapps.filePath(u"compatdata/"_s + ids.at(i) + u"/pfx"_s)).isDir())
            found = ids.at(i);
    if (found.isEmpty())
        return std::nullopt;
    const std::optional<Root> root = rootListing(library);
    return App{found, canonical, library, root.has_value() && root->flatpak};
}

} // namespace wg
