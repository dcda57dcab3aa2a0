// The fixed tables: resource types, game types, languages and encodings,
// expansion labels and vault categories.
#include "games/NeverwinterFunctions.h"

#include "GameTreeTest.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace wg {
namespace {

namespace NF = NeverwinterFunctions;

// ---- Resource types ----------------------------------------------------------------

const char* const kResourcePairs =
    "1 bmp 3 tga 4 wav 6 plt 7 ini 8 bmu 10 txt 2002 mdl 2009 nss 2010 ncs "
    "2012 are 2013 set 2014 ifo 2015 bic 2016 wok 2017 2da 2022 txi 2023 git 2025 uti 2027 utc "
    "2029 dlg 2030 itp 2032 utt 2033 dds 2035 uts 2036 ltr 2037 gff 2038 fac 2040 ute 2042 utd "
    "2044 utp 2045 dft 2046 gic 2047 gui 2051 utm 2052 dwk 2053 pwk 2056 jrl 2058 utw 2060 ssf "
    "2064 ndb 2065 ptm 2066 ptt 3001 usc 3002 trn 3003 utr 3004 uen 3005 ult 3006 sef 3007 pfx "
    "3008 cam 3011 upe 3015 pfb 3018 bbx 3020 wlk 3021 xml 3035 trx 3036 tro 3037 try 4000 mdb "
    "4002 spt 4003 gr2 4004 fxa 4007 jpg 4008 pwc";

// Walks the pair list in both directions. Each extension is looked up in small letters and in
// capitals, while the way back has to give small letters.
TEST(ResourceTypes, EveryPairBothWaysWithTheCaseRules)
{
    const QStringList words = QString::fromLatin1(kResourcePairs).split(u' ');
    // 130 words are 65 pairs. The check stops the test at once, because a lost word would shift
    // every later pair and an odd count would send the read at i + 1 past the end.
    ASSERT_EQ(words.size(), 130);
    for (qsizetype i = 0; i < words.size(); i += 2) {
        // toInt gives 0 for a word that is no number, and 0 is a type the table lacks, so a
        // damaged pair fails the lookups below.
        const qint32 type = words.at(i).toInt();
        const QString extension = words.at(i + 1);
        SCOPED_TRACE(extension.toStdString());
        EXPECT_EQ(NF::GetNWNResourceTypeForFileExtension(extension), type);
        EXPECT_EQ(NF::GetNWNResourceTypeForFileExtension(extension.toUpper()), type);
        EXPECT_EQ(NF::GetNWNResourceFileExtensionForType(type), extension);
    }
    EXPECT_EQ(NF::GetNWNResourceTypeForFileExtension(u"Bmp"_s), 1);
    // Going through the number normalises the spelling: "TGA" gives 3, and 3 gives "tga".
    EXPECT_EQ(NF::GetNWNResourceFileExtensionForType(NF::GetNWNResourceTypeForFileExtension(u"TGA"_s)), u"tga"_s);
}

TEST(ResourceTypes, WhatTheTableLacks)
{
    for (const QString& extension : {u"tlk"_s, u"hak"_s, u"mod"_s, u"erf"_s, u"key"_s, u"bif"_s, QString(), u".bmp"_s,
                                     u" bmp"_s, u"bmp "_s, u"???"_s})
        EXPECT_EQ(NF::GetNWNResourceTypeForFileExtension(extension), -1) << extension.toStdString();
    // 2, 5, 9, 2011 and 2018 are gaps between numbers in use, so a lookup that picked the nearest
    // entry would be caught.
    for (const qint32 type : {0, 2, 5, 9, 2011, 2018, -1, 65535})
        EXPECT_EQ(NF::GetNWNResourceFileExtensionForType(type), u"???"_s) << type;
}

class ResourceTypeFiles : public GameTreeTest {};

// This overload takes a file and finds the extension itself; the one tested above takes the bare
// extension.
TEST_F(ResourceTypeFiles, TypeOfAFile)
{
    EXPECT_EQ(NF::GetNWNResourceTypeForFileExtension(FolderItem()), -1);
    EXPECT_EQ(NF::GetNWNResourceTypeForFileExtension(FolderItem(makeFile(u"noextension"_s))), -1);
    EXPECT_EQ(NF::GetNWNResourceTypeForFileExtension(FolderItem(makeFile(u"PORTRAIT.TGA"_s))), 3);
    // Only the last extension counts. The name ends in "bak", which has no type, although "txt"
    // would be 10.
    EXPECT_EQ(NF::GetNWNResourceTypeForFileExtension(FolderItem(makeFile(u"notes.txt.bak"_s))), -1);
    // A folder has no resource type, even when its name ends in an extension the table knows as
    // 2017.
    EXPECT_EQ(NF::GetNWNResourceTypeForFileExtension(FolderItem(makeDir(u"looks.2da"_s))), -1);
}

// ---- Game vocabulary ---------------------------------------------------------------------

TEST(GameVocabulary, GameTypes)
{
    // 0 is a real answer, "Action", so an unknown name has to give -1 and callers cannot test for
    // zero. Letter case is ignored, but spacing is not: "Roleplay" and " Action" both fail.
    const std::pair<QString, qint32> types[] = {
        {u"Action"_s, 0},    {u"Story"_s, 1}, {u"Story Lite"_s, 2},    {u"Role Play"_s, 3},   {u"Team"_s, 4},
        {u"Melee"_s, 5},     {u"Arena"_s, 6}, {u"Social"_s, 7},        {u"Alternative"_s, 8}, {u"PW Action"_s, 9},
        {u"PW Story"_s, 10}, {u"Solo"_s, 11}, {u"Tech Support"_s, 12}, {u"ACTION"_s, 0},      {u"role play"_s, 3},
        {u"Roleplay"_s, -1}, {u"PW"_s, -1},   {QString(), -1},         {u" Action"_s, -1},
    };
    for (const auto& [name, number] : types)
        EXPECT_EQ(NF::GetGameTypeAsInteger(name), number) << name.toStdString();
}

TEST(GameVocabulary, LanguagesAndEncodings)
{
    struct Case {
        qint32 number;
        QString name;
        QByteArray encoding;
    };
    // The numbers have a gap from 6 to 127. A number without a language gets an empty name but
    // still the ISO-8859-1 encoding, so only the name tells whether the language is known.
    const Case cases[] = {
        {0, u"English"_s, "ISO-8859-1"},
        {1, u"French"_s, "ISO-8859-1"},
        {2, u"German"_s, "ISO-8859-1"},
        {3, u"Italian"_s, "ISO-8859-1"},
        {4, u"Spanish"_s, "ISO-8859-1"},
        {5, u"Polish"_s, "ISO-8859-1"},
        {128, u"Korean"_s, "JOHAB"},
        {129, u"Chinese Traditional"_s, "CP950"},
        {130, u"Chinese Simplified"_s, "CP936"},
        {131, u"Japanese"_s, "SHIFT_JIS"},
        {6, QString(), "ISO-8859-1"},
        {127, QString(), "ISO-8859-1"},
        {132, QString(), "ISO-8859-1"},
        {-1, QString(), "ISO-8859-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(NF::GetNWN2LanguageString(c.number), c.name);
        // The overload for text has to agree with the one for numbers. "-1" is refused because of
        // its sign, which gives the same empty name.
        EXPECT_EQ(NF::GetNWN2LanguageString(QString::number(c.number)), c.number >= 0 ? c.name : QString());
        EXPECT_EQ(NF::GetNWN2LanguageEncoding(c.number).name(), c.encoding);
    }
    // "0" names the most common language; the empty text names none.
    EXPECT_EQ(NF::GetNWN2LanguageString(u"0"_s), u"English"_s);
    EXPECT_EQ(NF::GetNWN2LanguageString(QString()), QString());
    // Only digits are accepted. A lenient parser would read " 1" or "+1" as French, and the last
    // text is too large even for 64 bits.
    for (const QString& text : {u"abc"_s, u" 1"_s, u"1 "_s, u"+1"_s, u"1.0"_s, u"99999999999999999999"_s})
        EXPECT_EQ(NF::GetNWN2LanguageString(text), QString()) << text.toStdString();
    // Leading zeros do no harm: "00131" is read as 131.
    EXPECT_EQ(NF::GetNWN2LanguageString(u"00131"_s), u"Japanese"_s);
}

TEST(GameVocabulary, EncodingsConvertTheirTexts)
{
    struct Case {
        qint32 language;
        QByteArray bytes;
        QString text;
    };
    // The four Asian rows hold two characters in four bytes each. A second byte may look like
    // ASCII, such as 0x65 in the Johab row or 0x7B in the Shift JIS row, so bytes have to be taken
    // in pairs. Rows 129 and 130 spell the same text with different bytes, which shows up a mix-up
    // of the two code pages. In new rows, mind that a C++ hex escape swallows every hex digit that
    // follows it.
    const Case cases[] = {
        {0, "Caf\xE9", u"Caf\u00E9"_s},
        {128, "\xD0\x65\x8A\x82", u"\uD55C\uAD6D"_s}, // Korean, Johab
        {129, "\xA4\xA4\xA4\xE5", u"\u4E2D\u6587"_s}, // code page 950
        {130, "\xD6\xD0\xCE\xC4", u"\u4E2D\u6587"_s}, // code page 936
        {131, "\x93\xFA\x96\x7B", u"\u65E5\u672C"_s}, // Shift JIS
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        const GameTextEncoding encoding = NF::GetNWN2LanguageEncoding(c.language);
        EXPECT_EQ(encoding.decode(c.bytes), c.text);
        // Encoding has to give back the very same bytes, so a text survives being read and written
        // again.
        EXPECT_EQ(encoding.encode(c.text), c.bytes);
    }
    // A sequence the set lacks becomes U+FFFD, and reading goes on.
    EXPECT_EQ(NF::GetNWN2LanguageEncoding(131).decode("A\x81"), u"A\uFFFD"_s);
    // Writing replaces a character the set lacks with "?" and goes on, so the "x" survives.
    // Reading uses U+FFFD instead, which ISO-8859-1 could not hold.
    EXPECT_EQ(NF::GetNWN2LanguageEncoding(0).encode(u"\u65E5x"_s), QByteArray("?x"));
    // MacRoman is asked for by name, as no language number above leads to it. It stores the same e
    // with acute as 0x8E, where ISO-8859-1 has 0xE9.
    EXPECT_EQ(GameTextEncoding::MacRoman().decode("\x8E\xA5"), u"\u00E9\u2022"_s);
}

TEST(GameVocabulary, ExpansionLabelsAndSortKeys)
{
    struct Case {
        QString game;
        qint32 mask;
        QString label;
    };
    // 1 stands for the first expansion, 2 for the second and 3 for both. The whole value is
    // compared, not its bits: 7 contains both low bits and still gives "OC", as do 4 and -1. For a
    // game the function does not know, the number itself comes back as text.
    const Case cases[] = {
        {u"NWN1"_s, 3, u"SOU HOTU"_s}, {u"NWN1"_s, 2, u"HOTU"_s}, {u"NWN1"_s, 1, u"SOU"_s},  {u"NWN1"_s, 0, u"OC"_s},
        {u"NWN2"_s, 3, u"MOTB SOZ"_s}, {u"NWN2"_s, 2, u"SOZ"_s},  {u"NWN2"_s, 1, u"MOTB"_s}, {u"nwn2"_s, 7, u"OC"_s},
        {u"NWN2"_s, 4, u"OC"_s},       {u"NWN1"_s, -1, u"OC"_s},  {u"NWN3"_s, 2, u"2"_s},    {QString(), -1, u"-1"_s},
        {u"NWN3"_s, 3, u"3"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NF::GetNWNExpansionDescription(c.game, c.mask), c.label) << c.game.toStdString() << ' ' << c.mask;

    // The way back gives both games the same keys, so "HOTU" and "SOZ" sort alike. The label has
    // to match as a whole: "HOTU SOU", with its words swapped, gives 0. So does "3", the label of
    // an unknown game, which means that its mask cannot be recovered from the label.
    const std::pair<QString, qint32> keys[] = {
        {u"SOU HOTU"_s, 3}, {u"MOTB SOZ"_s, 3}, {u"HOTU"_s, 2}, {u"SOZ"_s, 2},  {u"SOU"_s, 1}, {u"motb"_s, 1},
        {u"sou"_s, 1},      {u"HOTU SOU"_s, 0}, {u"OC"_s, 0},   {QString(), 0}, {u"3"_s, 0},
    };
    for (const auto& [label, key] : keys)
        EXPECT_EQ(NF::GetNWNExpansionSortInteger(label), key) << label.toStdString();
}

// ---- Vault categories -------------------------------------------------------------------

// Row: accepted words ("|"), game word, API category, caption, vault category.
const char* const kVaultRows[] = {
    "Modules|Module|NWN1 Modules;nwn1;module;NWN1 Modules;Modules",
    "Gameworld|Gameworlds|NWN1 Gameworlds;nwn1;gameworld;NWN1 Gameworlds;Gameworld",
    "Hakpaks|Hakpak|NWN1 Hakpaks;nwn1;hakpak;NWN1 Hakpaks;Hakpaks",
    "Models|Model|NWN1 Models;nwn1;model;NWN1 Models;Models",
    "Creatures|Creature|NWN1 Creatures;nwn1;model;NWN1 Creatures;Creatures",
    "Scripts|Script|NWN1 Scripts;nwn1;script;NWN1 Scripts;Scripts",
    "Characters|Character|NWN1 Characters;nwn1;blueprint;NWN1 Characters;Characters",
    "Portraits|Portrait|NWN1 Portraits;nwn1;portrait;NWN1 Portraits;Portraits",
    "Prefabs|Prefab|NWN1 Prefabs;nwn1;prefab;NWN1 Prefabs;Prefabs",
    "Sounds|Sound|NWN1 Sounds;nwn1;sound;NWN1 Sounds;Sounds",
    "Textures|Texture|NWN1 Textures;nwn1;texture;NWN1 Textures;Textures",
    "Ideas|Idea|NWN1 Ideas;nwn1;other;NWN1 Ideas;Ideas",
    "Screenshots|Screenshot|NWN1 Screenshots;nwn1;other;NWN1 Screenshots;Screenshots",
    "Movies|Movie|NWN1 Movies;nwn1;other;NWN1 Movies;Movies",
    "Links|Link|NWN1 Links;nwn1;Links;NWN1 Links;Links",
    "Community_News|CommunityNews|News|NWN1 Community News;nwn1;other;NWN1 Community News;Community_News",
    "Other|NWN1 Other;nwn1;other;NWN1 Other;Other",
    "NWN2ModulesEnglish|modulesenglish|NWN2 Modules|NWN2 Modules English;nwn2;module;NWN2 Modules "
    "English;NWN2ModulesEnglish",
    "NWN2ModulesInternational|modulesinternational|modules international|NWN2 Modules International;nwn2;module;"
    "NWN2 Modules International;NWN2ModulesInternational",
    "NWN2Gameworlds|NWN2 Gameworlds;nwn2;gameworld;NWN2 Gameworlds;NWN2Gameworlds",
    "NWN2HakpaksOriginal|NWN2 Hakpaks Original;nwn2;hakpak;NWN2 Hakpaks Original;NWN2HakpaksOriginal",
    "NWN2HakpaksCombined|NWN2 Hakpaks Combined;nwn2;hakpak;NWN2 Hakpaks Combined;NWN2HakpaksCombined",
    "NWN2HakpaksModuleSpecific|NWN2 Hakpaks Module|NWN2 Hakpaks Module Specific;nwn2;hakpak;"
    "NWN2 Hakpaks Module Specific;NWN2HakpaksModuleSpecific",
    "NWN2PWC|NWN2 PWC;nwn2;gameworld;NWN2 PWC;NWN2PWC",
    "NWN2Models|NWN2 Models;nwn2;model;NWN2 Models;NWN2Models",
    "NWN2Tools|NWN2 Tools;nwn2;tool;NWN2 Tools;NWN2Tools",
    "NWN2Plugins|NWN2 Plugins;nwn2;plugin;NWN2 Plugins;NWN2Plugins",
    "NWN2Characters|NWN2 Characters;nwn2;blueprint;NWN2 Characters;NWN2Characters",
    "NWN2Portraits|NWN2 Portraits;nwn2;portrait;NWN2 Portraits;NWN2Portraits",
    "NWN2PrefabAreas|NWN2 Prefab Areas;nwn2;prefab;NWN2 Prefab Areas;NWN2PrefabAreas",
    "NWN2PrefabPlaceables|NWN2 Prefab Placeables;nwn2;prefab;NWN2 Prefab Placeables;NWN2PrefabPlaceables",
    "NWN2Scripts|NWN2 Scripts;nwn2;script;NWN2 Scripts;NWN2Scripts",
    "NWN2UI|NWN2 UI;nwn2;ui;NWN2 UI;NWN2UI",
    "NWN2VisualEffects|NWN2 Visual Effects;nwn2;visualeffect;NWN2 Visual Effects;NWN2VisualEffects",
    "NWN2Textures|NWN2 Textures;nwn2;texture;NWN2 Textures;NWN2Textures",
    "NWN2Tutorials|NWN2 Tutorials;other;other;NWN2 Tutorials;NWN2Tutorials",
    "NWN2Strategies|NWN2 Strategies;other;other;NWN2 Strategies;NWN2Strategies",
    "NWN2Ideas|NWN2 Ideas;other;other;NWN2 Ideas;NWN2Ideas",
    "NWN2UserScreenShots|NWN2 User Screen Shots;other;other;NWN2 User Screen Shots;NWN2UserScreenShots",
    "NWN2Movies|NWN2 Movies;other;other;NWN2 Movies;NWN2Movies",
    "NWN2Articles|NWN2 Articles;other;other;NWN2 Articles;NWN2Articles",
    "NWN2Reviews|NWN2 Reviews;other;other;NWN2 Reviews;NWN2Reviews",
    "NWN2CommunityNews|NWN2 Community News|NWN2 News;other;other;NWN2 Community News;NWN2CommunityNews",
    "NWN2GameInfo|NWN2 Game Info|NWN2 Gameinfo;other;other;NWN2 Game Info;NWN2GameInfo",
    "NWN2Links|NWN2 Links;nwn2;other;NWN2 Links;NWN2Links",
    "NWN2Other|NWN2 Other;nwn2;other;NWN2 Other;NWN2Other",
    "FanFiction|Fan Fiction;;other;Fan Fiction;FanFiction",
    "Portfolios|Portfolio;;other;Portfolios;Portfolios",
    "Artwork;;other;Artwork;Artwork",
};

TEST(VaultCategories, EveryRowThroughAllFourLookups)
{
    // Some rows are split over two string literals, which C++ joins when no comma stands between
    // them. A comma forgotten between two rows would join those as well, giving 48 rows here and
    // nine fields in the joined one.
    ASSERT_EQ(std::size(kVaultRows), 49u);
    for (const char* row : kVaultRows) {
        // split keeps empty parts by default. "FanFiction|Fan Fiction;;other;..." therefore still
        // has five fields, with an empty game word as the second.
        const QStringList fields = QString::fromLatin1(row).split(u';');
        ASSERT_EQ(fields.size(), 5) << row;
        QStringList words = fields.at(0).split(u'|');
        QStringList variants;
        // Each word is tried as written, in small letters and in capitals: "Modules" adds
        // "Modules", "modules" and "MODULES".
        for (const QString& word : std::as_const(words))
            variants << word << word.toLower() << word.toUpper();
        for (const QString& word : std::as_const(variants)) {
            SCOPED_TRACE(word.toStdString());
            // The results are compared exactly, letter case included, so "LINKS" has to give the
            // API category "Links" with its capital. None of the four can be worked out from the
            // word alone: "NWN2Tutorials" belongs to the game word "other" despite its prefix, and
            // "Creatures" shares the API category "model" with "Models".
            EXPECT_EQ(NF::StringCategoryToGamversion(word), fields.at(1));
            EXPECT_EQ(NF::StringToAPICategory(word), fields.at(2));
            EXPECT_EQ(NF::StringToVaultMenuCategory(word), fields.at(3));
            EXPECT_EQ(NF::StringToVaultCategory(word), fields.at(4));
        }
    }
}

TEST(VaultCategories, WordsThatFindNothingOrAnotherRow)
{
    // The spaces show that words are not trimmed, and "NWN2Module" that the start of an accepted
    // word is not enough. "blueprint" is an API category in two rows, but no row accepts it as a
    // word.
    for (const QString& word : {QString(), u" NWN2 Modules English"_s, u"NWN2 Modules English "_s, u"Select..."_s,
                                u"blueprint"_s, u"NWN2Module"_s}) {
        SCOPED_TRACE(word.toStdString());
        EXPECT_EQ(NF::StringCategoryToGamversion(word), QString());
        EXPECT_EQ(NF::StringToAPICategory(word), QString());
        EXPECT_EQ(NF::StringToVaultMenuCategory(word), QString());
        EXPECT_EQ(NF::StringToVaultCategory(word), QString());
    }
    // An API category finds a row only where it is also an accepted word.
    EXPECT_EQ(NF::StringToVaultCategory(u"module"_s), u"Modules"_s);
    EXPECT_EQ(NF::StringToVaultCategory(u"other"_s), u"Other"_s);
}

} // namespace
} // namespace wg
