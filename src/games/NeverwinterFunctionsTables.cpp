// Fixed tables: resource types, game types, languages and their encodings,
// expansion labels, and the vault categories.
#include "games/NeverwinterFunctions.h"

#include "foundation/BugReporterModule.h"
#include "foundation/FileUtilities.h"

#include <QHash>

#include <array>

using namespace Qt::StringLiterals;

namespace wg::NeverwinterFunctions {

namespace {

// ---- Resource types ---------------------------------------------------------------
// Every KEY and ERF entry goes through these maps, so both directions are hashed.

struct ResourcePair {
    qint32 type;
    const char* extension;
};

// clang-format off
constexpr std::array<ResourcePair, 65> kResourceTypes{{
    {1, "bmp"}, {3, "tga"}, {4, "wav"}, {6, "plt"}, {7, "ini"},
    {8, "bmu"}, {10, "txt"}, {2002, "mdl"}, {2009, "nss"}, {2010, "ncs"},
    {2012, "are"}, {2013, "set"}, {2014, "ifo"}, {2015, "bic"}, {2016, "wok"},
    {2017, "2da"}, {2022, "txi"}, {2023, "git"}, {2025, "uti"}, {2027, "utc"},
    {2029, "dlg"}, {2030, "itp"}, {2032, "utt"}, {2033, "dds"}, {2035, "uts"},
    {2036, "ltr"}, {2037, "gff"}, {2038, "fac"}, {2040, "ute"}, {2042, "utd"},
    {2044, "utp"}, {2045, "dft"}, {2046, "gic"}, {2047, "gui"}, {2051, "utm"},
    {2052, "dwk"}, {2053, "pwk"}, {2056, "jrl"}, {2058, "utw"}, {2060, "ssf"},
    {2064, "ndb"}, {2065, "ptm"}, {2066, "ptt"}, {3001, "usc"}, {3002, "trn"},
    {3003, "utr"}, {3004, "uen"}, {3005, "ult"}, {3006, "sef"}, {3007, "pfx"},
    {3008, "cam"}, {3011, "upe"}, {3015, "pfb"}, {3018, "bbx"}, {3020, "wlk"},
    {3021, "xml"}, {3035, "trx"}, {3036, "tro"}, {3037, "try"}, {4000, "mdb"},
    {4002, "spt"}, {4003, "gr2"}, {4004, "fxa"}, {4007, "jpg"}, {4008, "pwc"},
}};
// clang-format on

struct ResourceMaps {
    QHash<QString, qint32> byExtension; ///< lower-case extension
    QHash<qint32, QString> byType;
};

const ResourceMaps& resourceMaps()
{
    static const ResourceMaps maps = [] {
        ResourceMaps m;
        m.byExtension.reserve(kResourceTypes.size());
        m.byType.reserve(kResourceTypes.size());
        for (const ResourcePair& pair : kResourceTypes) {
            const QString extension = QString::fromLatin1(pair.extension);
            m.byExtension.insert(extension, pair.type);
            m.byType.insert(pair.type, extension);
        }
        return m;
    }();
    return maps;
}

// ---- Game vocabulary ---------------------------------------------------------------------

struct GameType {
    const char16_t* name;
    qint32 number;
};

constexpr std::array<GameType, 13> kGameTypes{{
    {u"Action", 0},
    {u"Story", 1},
    {u"Story Lite", 2},
    {u"Role Play", 3},
    {u"Team", 4},
    {u"Melee", 5},
    {u"Arena", 6},
    {u"Social", 7},
    {u"Alternative", 8},
    {u"PW Action", 9},
    {u"PW Story", 10},
    {u"Solo", 11},
    {u"Tech Support", 12},
}};

struct Language {
    qint32 number;
    const char16_t* name;
    const char* encoding; ///< the C library's character-set name
};

constexpr std::array<Language, 10> kLanguages{{
    {0, u"English", "ISO-8859-1"},
    {1, u"French", "ISO-8859-1"},
    {2, u"German", "ISO-8859-1"},
    {3, u"Italian", "ISO-8859-1"},
    {4, u"Spanish", "ISO-8859-1"},
    {5, u"Polish", "ISO-8859-1"},
    {128, u"Korean", "JOHAB"},
    {129, u"Chinese Traditional", "CP950"},
    {130, u"Chinese Simplified", "CP936"},
    {131, u"Japanese", "SHIFT_JIS"},
}};

const Language* findLanguage(qint32 number)
{
    for (const Language& language : kLanguages) {
        if (language.number == number)
            return &language;
    }
    return nullptr;
}

// ---- Vault categories ------------------------------------------------------------------------

struct VaultCategory {
    const char16_t* words[2]; ///< besides the caption and the vault category; unused ones null
    const char16_t* game;
    const char16_t* api;
    const char16_t* caption;
    const char16_t* vault;
};

// In the order the vault windows' popups list their captions.
// clang-format off
const VaultCategory kVaultCategories[] = {
    {{u"Module"}, u"nwn1", u"module", u"NWN1 Modules", u"Modules"},
    {{u"Gameworlds"}, u"nwn1", u"gameworld", u"NWN1 Gameworlds", u"Gameworld"},
    {{u"Hakpak"}, u"nwn1", u"hakpak", u"NWN1 Hakpaks", u"Hakpaks"},
    {{u"Model"}, u"nwn1", u"model", u"NWN1 Models", u"Models"},
    {{u"Creature"}, u"nwn1", u"model", u"NWN1 Creatures", u"Creatures"},
    {{u"Script"}, u"nwn1", u"script", u"NWN1 Scripts", u"Scripts"},
    {{u"Character"}, u"nwn1", u"blueprint", u"NWN1 Characters", u"Characters"},
    {{u"Portrait"}, u"nwn1", u"portrait", u"NWN1 Portraits", u"Portraits"},
    {{u"Prefab"}, u"nwn1", u"prefab", u"NWN1 Prefabs", u"Prefabs"},
    {{u"Sound"}, u"nwn1", u"sound", u"NWN1 Sounds", u"Sounds"},
    {{u"Texture"}, u"nwn1", u"texture", u"NWN1 Textures", u"Textures"},
    {{u"Idea"}, u"nwn1", u"other", u"NWN1 Ideas", u"Ideas"},
    {{u"Screenshot"}, u"nwn1", u"other", u"NWN1 Screenshots", u"Screenshots"},
    {{u"Movie"}, u"nwn1", u"other", u"NWN1 Movies", u"Movies"},
    {{u"Link"}, u"nwn1", u"Links", u"NWN1 Links", u"Links"},
    {{u"CommunityNews", u"News"}, u"nwn1", u"other", u"NWN1 Community News", u"Community_News"},
    {{}, u"nwn1", u"other", u"NWN1 Other", u"Other"},
    {{u"modulesenglish", u"NWN2 Modules"}, u"nwn2", u"module", u"NWN2 Modules English", u"NWN2ModulesEnglish"},
    {{u"modulesinternational", u"modules international"}, u"nwn2", u"module", u"NWN2 Modules International", u"NWN2ModulesInternational"},
    {{}, u"nwn2", u"gameworld", u"NWN2 Gameworlds", u"NWN2Gameworlds"},
    {{}, u"nwn2", u"hakpak", u"NWN2 Hakpaks Original", u"NWN2HakpaksOriginal"},
    {{}, u"nwn2", u"hakpak", u"NWN2 Hakpaks Combined", u"NWN2HakpaksCombined"},
    {{u"NWN2 Hakpaks Module"}, u"nwn2", u"hakpak", u"NWN2 Hakpaks Module Specific", u"NWN2HakpaksModuleSpecific"},
    {{}, u"nwn2", u"gameworld", u"NWN2 PWC", u"NWN2PWC"},
    {{}, u"nwn2", u"model", u"NWN2 Models", u"NWN2Models"},
    {{}, u"nwn2", u"tool", u"NWN2 Tools", u"NWN2Tools"},
    {{}, u"nwn2", u"plugin", u"NWN2 Plugins", u"NWN2Plugins"},
    {{}, u"nwn2", u"blueprint", u"NWN2 Characters", u"NWN2Characters"},
    {{}, u"nwn2", u"portrait", u"NWN2 Portraits", u"NWN2Portraits"},
    {{}, u"nwn2", u"prefab", u"NWN2 Prefab Areas", u"NWN2PrefabAreas"},
    {{}, u"nwn2", u"prefab", u"NWN2 Prefab Placeables", u"NWN2PrefabPlaceables"},
    {{}, u"nwn2", u"script", u"NWN2 Scripts", u"NWN2Scripts"},
    {{}, u"nwn2", u"ui", u"NWN2 UI", u"NWN2UI"},
    {{}, u"nwn2", u"visualeffect", u"NWN2 Visual Effects", u"NWN2VisualEffects"},
    {{}, u"nwn2", u"texture", u"NWN2 Textures", u"NWN2Textures"},
    {{}, u"other", u"other", u"NWN2 Tutorials", u"NWN2Tutorials"},
    {{}, u"other", u"other", u"NWN2 Strategies", u"NWN2Strategies"},
    {{}, u"other", u"other", u"NWN2 Ideas", u"NWN2Ideas"},
    {{}, u"other", u"other", u"NWN2 User Screen Shots", u"NWN2UserScreenShots"},
    {{}, u"other", u"other", u"NWN2 Movies", u"NWN2Movies"},
    {{}, u"other", u"other", u"NWN2 Articles", u"NWN2Articles"},
    {{}, u"other", u"other", u"NWN2 Reviews", u"NWN2Reviews"},
    {{u"NWN2 News"}, u"other", u"other", u"NWN2 Community News", u"NWN2CommunityNews"},
    {{u"NWN2 Gameinfo"}, u"other", u"other", u"NWN2 Game Info", u"NWN2GameInfo"},
    {{}, u"nwn2", u"other", u"NWN2 Links", u"NWN2Links"},
    {{}, u"nwn2", u"other", u"NWN2 Other", u"NWN2Other"},
    {{}, u"", u"other", u"Fan Fiction", u"FanFiction"},
    {{u"Portfolio"}, u"", u"other", u"Portfolios", u"Portfolios"},
    {{}, u"", u"other", u"Artwork", u"Artwork"},
};
// clang-format on

// Every accepted word, case-folded, to its row.
const QHash<QString, const VaultCategory*>& vaultWords()
{
    static const QHash<QString, const VaultCategory*> words = [] {
        QHash<QString, const VaultCategory*> map;
        for (const VaultCategory& row : kVaultCategories) {
            map.insert(QString::fromUtf16(row.caption).toCaseFolded(), &row);
            map.insert(QString::fromUtf16(row.vault).toCaseFolded(), &row);
            for (const char16_t* word : row.words) {
                if (word)
                    map.insert(QString::fromUtf16(word).toCaseFolded(), &row);
            }
        }
        return map;
    }();
    return words;
}

const VaultCategory* findVaultCategory(const QString& word)
{
    return word.isEmpty() ? nullptr : vaultWords().value(word.toCaseFolded(), nullptr);
}

} // namespace

// ---- Resource types ---------------------------------------------------------------

qint32 GetNWNResourceTypeForFileExtension(const QString& extension)
{
    return resourceMaps().byExtension.value(extension.toLower(), -1);
}

qint32 GetNWNResourceTypeForFileExtension(const FolderItem& file)
{
    if (file.isNull() || file.Directory())
        return -1;
    return GetNWNResourceTypeForFileExtension(FileUtilities::Extension(file));
}

QString GetNWNResourceFileExtensionForType(qint32 type)
{
    return resourceMaps().byType.value(type, u"???"_s);
}

// ---- Game vocabulary ------------------------------------------------------------------

qint32 GetGameTypeAsInteger(const QString& name)
{
    for (const GameType& type : kGameTypes) {
        if (name.compare(QStringView(type.name), Qt::CaseInsensitive) == 0)
            return type.number;
    }
    return -1;
}

QString GetNWN2LanguageString(qint32 language)
{
    const Language* found = findLanguage(language);
    return found ? QString::fromUtf16(found->name) : QString();
}

QString GetNWN2LanguageString(const QString& language)
{
    // Plain decimal digits only: "0" is English, the empty text no language.
    if (language.isEmpty())
        return {};
    for (const QChar c : language) {
        if (c < u'0' || c > u'9')
            return {};
    }
    bool ok = false;
    const qint32 number = language.toInt(&ok);
    return ok ? GetNWN2LanguageString(number) : QString();
}

GameTextEncoding GetNWN2LanguageEncoding(qint32 language)
{
    const Language* found = findLanguage(language);
    return found ? GameTextEncoding(found->encoding) : GameTextEncoding::Latin1();
}

QString GetNWNExpansionDescription(const QString& game, qint32 mask)
{
    const bool first = game.compare(u"NWN1"_s, Qt::CaseInsensitive) == 0;
    const bool second = !first && game.compare(u"NWN2"_s, Qt::CaseInsensitive) == 0;
    if (!first && !second)
        return QString::number(mask);
    switch (mask) {
    case 3:
        return first ? u"SOU HOTU"_s : u"MOTB SOZ"_s;
    case 2:
        return first ? u"HOTU"_s : u"SOZ"_s;
    case 1:
        return first ? u"SOU"_s : u"MOTB"_s;
    default:
        return u"OC"_s;
    }
}

qint32 GetNWNExpansionSortInteger(const QString& label)
{
    const auto is = [&](const QString& text) { return label.compare(text, Qt::CaseInsensitive) == 0; };
    if (is(u"SOU HOTU"_s) || is(u"MOTB SOZ"_s))
        return 3;
    if (is(u"HOTU"_s) || is(u"SOZ"_s))
        return 2;
    if (is(u"SOU"_s) || is(u"MOTB"_s))
        return 1;
    return 0;
}

// ---- Vault categories -------------------------------------------------------------------

QString StringCategoryToGamversion(const QString& category)
{
    const VaultCategory* row = findVaultCategory(category);
    return row ? QString::fromUtf16(row->game) : QString();
}

QString StringToAPICategory(const QString& category)
{
    const VaultCategory* row = findVaultCategory(category);
    return row ? QString::fromUtf16(row->api) : QString();
}

QString StringToVaultMenuCategory(const QString& category)
{
    const VaultCategory* row = findVaultCategory(category);
    return row ? QString::fromUtf16(row->caption) : QString();
}

QString StringToVaultCategory(const QString& category)
{
    const VaultCategory* row = findVaultCategory(category);
    return row ? QString::fromUtf16(row->vault) : QString();
}

} // namespace wg::NeverwinterFunctions
