// Where a loose content file belongs in a game installation: its install path
// (as package manifests store it) and that path resolved on this machine.
#include "games/NeverwinterFunctions.h"

#include "foundation/FileUtilities.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"

#include <QHash>
#include <QSet>

#include <functional>
#include <iterator>

using namespace Qt::StringLiterals;

namespace wg::NeverwinterFunctions {

namespace {

const QSet<QString>& overrideExtensions()
{
    static const QSet<QString> extensions{
        u"bmp"_s, u"tga"_s, u"dds"_s, u"jpg"_s, u"wav"_s, u"plt"_s, u"mdl"_s, u"mdb"_s, u"gr2"_s, u"nss"_s,
        u"ncs"_s, u"ndb"_s, u"2da"_s, u"dlg"_s, u"uti"_s, u"utc"_s, u"utt"_s, u"ute"_s, u"utd"_s, u"utp"_s,
        u"utr"_s, u"uen"_s, u"ult"_s, u"upe"_s, u"usc"_s, u"sef"_s, u"pfx"_s, u"pfb"_s, u"bbx"_s,
    };
    return extensions;
}

// Extensions installed into a folder of the game's own base, by folder word.
const QHash<QString, QString>& gameFolderByExtension()
{
    static const QHash<QString, QString> folders{
        {u"dbf"_s, u"database/"_s}, {u"fpt"_s, u"database/"_s}, {u"cdx"_s, u"database/"_s},   {u"hak"_s, u"hak/"_s},
        {u"mod"_s, u"modules/"_s},  {u"tlk"_s, u"tlk/"_s},      {u"erf"_s, u"erf/"_s},        {u"key"_s, QString()},
        {u"pwc"_s, u"pwc/"_s},      {u"bmu"_s, u"music/"_s},    {u"bic"_s, u"localvault/"_s},
    };
    return folders;
}

bool startsWithCi(const QString& text, const QString& start)
{
    return text.startsWith(start, Qt::CaseInsensitive);
}

bool equalsCi(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

struct Placeholder {
    QString word;
    std::function<bool()> allowed;
    std::function<QString()> folderText;
};

bool applicationFolderAllowed(const QString& game)
{
    return App::kestinPreferences().GameAllowApplicationfolderModification(game);
}

// The application folder's text only when the game is there: the getters'
// fallback text names a usual place, no place to install into.
QString installedAppFolderText(const FolderItem& folder, QString (*text)())
{
    return folder.isNull() ? QString() : text();
}

// The first game's content (haks, modules, override...) goes into its player
// folder: the Linux client's own folder, the Enhanced Edition's user folder.
QString firstGameContentFolderText()
{
    if (GetNWN1AppFolder().isNull())
        return {};
    const FolderItem player = GetNWN1PlayerFolder();
    return player.isNull() || !player.Directory() ? QString() : FileUtilities::PosixPath(player);
}

} // namespace

QString getTargetedInstallFolder(const FolderItem& file, const QString& game)
{
    const QString name = file.Name();
    const QString extension = FileUtilities::Extension(file);
    const bool first = equalsCi(game, u"NWN1"_s);
    const bool second = equalsCi(game, u"NWN2"_s);
    const QString nwn1App = u"%NWN1APPLICATIONFOLDER%/"_s;

    // Rules 1 to 7: programs and libraries; the game decides only the extenders' plug-ins.
    if (extension == u"dll" || extension == u"pdb") {
        if (extension == u"dll" && equalsCi(name, u"nwncx_nwnxbridge.dll"_s))
            return u"-"_s;
        if (equalsCi(name, u"NWNCX.dll"_s) || startsWithCi(name, u"nwncx_"_s))
            return nwn1App;
        if (startsWithCi(name, u"nwnx4_"_s) || startsWithCi(name, u"nwnx2_"_s) || startsWithCi(name, u"xp_"_s))
            return first ? u"%NWNX2%/"_s : second ? u"%NWNX4%/"_s : u"%TOOLS%"_s;
        return u"%TOOLS%"_s;
    }
    if (extension == u"exe")
        return equalsCi(name, u"NWNCX_Loader.exe"_s) ? nwn1App : u"%TOOLS%"_s;

    // Rules 8 to 17: content, into the game's own base folder.
    const auto folder = gameFolderByExtension().constFind(extension);
    const bool content = folder != gameFolderByExtension().constEnd();
    const bool overridden = !content && overrideExtensions().contains(extension);
    if (!content && !overridden)
        return u"-"_s;
    if (!first && !second)
        return u"-"_s;
    const QString base = first ? nwn1App : u"%NWN2PLAYERFOLDER%/"_s;
    return base + (content ? *folder : u"override/"_s);
}

QString getTargetedInstallFolderResolved(const QString& installPath)
{
    if (!installPath.contains(u'%'))
        return {};
    // Tried in this order; the first that applies is the only one replaced.
    const Placeholder placeholders[] = {
        {u"%NWN1APPLICATIONFOLDER%"_s, [] { return applicationFolderAllowed(u"NWN1"_s); },
         &firstGameContentFolderText},
        {u"%NWN2PLAYERFOLDER%"_s, [] { return true; }, &GetNWN2PlayerFolderStr},
        {u"%NWNX2%"_s, [] { return true; }, &GetWyrmgateNWNX2DirStr},
        {u"%NWNX4%"_s, [] { return true; }, &GetWyrmgateNWNX4DirStr},
        {u"%TOOLS%"_s, [] { return true; }, &GetWyrmgateToolsDirStr},
        {u"%NWN2APPLICATIONFOLDER%"_s, [] { return applicationFolderAllowed(u"NWN2"_s); },
         [] { return installedAppFolderText(GetNWN2AppFolder(), &GetNWN2AppFolderStr); }},
    };
    // The first game's setting is read for every path with a "%", as the
    // order of the rules asks; the second game's only when its rule is reached.
    const bool nwn1Allowed = applicationFolderAllowed(u"NWN1"_s);
    for (qsizetype i = 0; i < std::ssize(placeholders); ++i) {
        const Placeholder& p = placeholders[i];
        if (!installPath.contains(p.word, Qt::CaseInsensitive))
            continue;
        if (i == 0 ? !nwn1Allowed : !p.allowed())
            continue;
        const QString folderText = p.folderText();
        // A base folder that is absent would turn the path into one below the
        // file system's root: install nothing instead.
        if (folderText.isEmpty())
            return {};
        QString resolved = installPath;
        resolved.replace(p.word, folderText, Qt::CaseInsensitive);
        return resolved;
    }
    return {};
}

} // namespace wg::NeverwinterFunctions
