#include "archives/ArchiveGameLink.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace wg::ArchiveGameLink {

namespace {

struct TypeRow {
    qint32 type;
    const char* extension;
};

// The games' resource types. Where two numbers share an extension the later
// row wins for extension -> number ("jpg" is the second game's 4007).
constexpr TypeRow kTypes[] = {
    {1, "bmp"},    {2, "mve"},    {3, "tga"},    {4, "wav"},    {6, "plt"},    {7, "ini"},    {8, "mp3"},
    {9, "mpg"},    {10, "txt"},   {11, "wma"},   {12, "wmv"},   {13, "xmv"},   {2000, "plh"}, {2001, "tex"},
    {2002, "mdl"}, {2003, "thg"}, {2005, "fnt"}, {2007, "lua"}, {2008, "slt"}, {2009, "nss"}, {2010, "ncs"},
    {2011, "mod"}, {2012, "are"}, {2013, "set"}, {2014, "ifo"}, {2015, "bic"}, {2016, "wok"}, {2017, "2da"},
    {2018, "tlk"}, {2022, "txi"}, {2023, "git"}, {2024, "bti"}, {2025, "uti"}, {2026, "btc"}, {2027, "utc"},
    {2029, "dlg"}, {2030, "itp"}, {2031, "btt"}, {2032, "utt"}, {2033, "dds"}, {2034, "bts"}, {2035, "uts"},
    {2036, "ltr"}, {2037, "gff"}, {2038, "fac"}, {2039, "bte"}, {2040, "ute"}, {2041, "btd"}, {2042, "utd"},
    {2043, "btp"}, {2044, "utp"}, {2045, "dft"}, {2046, "gic"}, {2047, "gui"}, {2048, "css"}, {2049, "ccs"},
    {2050, "btm"}, {2051, "utm"}, {2052, "dwk"}, {2053, "pwk"}, {2054, "btg"}, {2055, "utg"}, {2056, "jrl"},
    {2057, "sav"}, {2058, "utw"}, {2059, "4pc"}, {2060, "ssf"}, {2061, "hak"}, {2062, "nwm"}, {2063, "bik"},
    {2064, "ndb"}, {2065, "ptm"}, {2066, "ptt"}, {2067, "bak"}, {2068, "dat"}, {2069, "shd"}, {2070, "xbc"},
    {2071, "wbm"}, {2072, "mtr"}, {2073, "ktx"}, {2074, "ttf"}, {2075, "sql"}, {2076, "tml"}, {2077, "sq3"},
    {2078, "lod"}, {2079, "gif"}, {2080, "png"}, {2081, "jpg"}, {2082, "caf"}, {3000, "osc"}, {3001, "usc"},
    {3002, "trn"}, {3003, "utr"}, {3004, "uen"}, {3005, "ult"}, {3006, "sef"}, {3007, "pfx"}, {3008, "cam"},
    {3009, "lfx"}, {3010, "bfx"}, {3011, "upe"}, {3012, "ros"}, {3013, "rst"}, {3014, "ifx"}, {3015, "pfb"},
    {3016, "zip"}, {3017, "wmp"}, {3018, "bbx"}, {3019, "tfx"}, {3020, "wlk"}, {3021, "xml"}, {3022, "scc"},
    {3033, "ptx"}, {3034, "ltx"}, {3035, "trx"}, {4000, "mdb"}, {4001, "mda"}, {4002, "spt"}, {4003, "gr2"},
    {4004, "fxa"}, {4005, "fxe"}, {4007, "jpg"}, {4008, "pwc"}, {9996, "ids"}, {9997, "erf"}, {9998, "bif"},
    {9999, "key"},
};

struct Tables {
    QHash<qint32, QString> byType;
    QHash<QString, qint32> byExtension;
    Tables()
    {
        for (const TypeRow& row : kTypes) {
            const QString ext = QString::fromLatin1(row.extension);
            byType.insert(row.type, ext);
            byExtension.insert(ext, row.type);
        }
    }
};

const Tables& tables()
{
    static const Tables t;
    return t;
}

QMutex& folderLock()
{
    static QMutex m;
    return m;
}
QString& appOverride()
{
    static QString s;
    return s;
}
QString& overrideOverride()
{
    static QString s;
    return s;
}

} // namespace

qint32 resourceTypeForExtension(const QString& extension)
{
    return tables().byExtension.value(extension.toLower(), -1);
}

QString extensionForResourceType(qint32 type)
{
    return tables().byType.value(type, QStringLiteral("???"));
}

FolderItem nwn1AppFolder()
{
    QMutexLocker lock(&folderLock());
    if (!appOverride().isEmpty())
        return FolderItem(appOverride());
    return {};
}

FolderItem nwn1OverrideFolder()
{
    QMutexLocker lock(&folderLock());
    if (!overrideOverride().isEmpty())
        return FolderItem(overrideOverride());
    const FolderItem app = appOverride().isEmpty() ? FolderItem() : FolderItem(appOverride());
    return app.isNull() ? FolderItem() : app.Child(QStringLiteral("override"));
}

void setNWN1Folders(const QString& appFolder, const QString& overrideFolder)
{
    QMutexLocker lock(&folderLock());
    appOverride() = appFolder;
    overrideOverride() = overrideFolder;
}

} // namespace wg::ArchiveGameLink
