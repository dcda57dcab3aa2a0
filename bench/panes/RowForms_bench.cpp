// Row forms, path mode: every .2da path given is opened as the program opens
// it (its row form chosen by its file name through the pane registry) and
// each of its rows shown in turn; per file it prints the pane, the row count
// and the slowest row load, and it exits 1 when a file has no row form, a load
// raises an error, writes a cell or marks the document edited.
//
// Without paths it runs the Google Benchmark cases: each built pane created,
// and a row of a generated 3,000-row table loaded, over every row.
// Targets: creation 150 ms or less; a row load 5 ms or less.
#include "editors/ContainerPane.h"
#include "editors/PaneRegistry.h"
#include "editors/WindDoc2DA.h"
#include "formats/TwoDayer.h"
#include "foundation/KestinUtilities.h"
#include "panes/PaneClasses.h"
#include "platform/ErrorSink.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "platform/RuntimeException.h"
#include "platform/Services.h"
#include "platform/SpecialFolders.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace wg;

// Counts the errors that handlers raised and no one caught.
class CountingSink final : public ErrorSink {
public:
    // Keeps a running count and the newest message. An error that arrives here doesn't stop the
    // rows in runPath, which looks at the count once all of them have been shown.
    void report(const RuntimeException& error) override
    {
        ++count;
        last = error.Message;
    }
    int count = 0;
    QString last;
};

// The 2DA window, loading its document as the program does.
class BenchWindow : public WindDoc2DA {
public:
    // Turns the answer round: false from Event_LoadDocument counts as loaded, so callers can test
    // load() for success.
    bool load(const QString& file) { return !Event_LoadDocument(file); }
};

// Copies the cells into plain string lists, so that two snapshots can be compared with != after
// the table has been used. The columns run up to and including getTotalColumns(): a table that
// reports 8 yields 9 strings per row.
QList<QStringList> cellsOf(const TwoDayer& table)
{
    QList<QStringList> cells;
    for (qint32 row = 0; row < table.getTotalRows(); ++row) {
        QStringList line;
        for (qint32 column = 0; column <= table.getTotalColumns(); ++column)
            line << table.getValue(row, column, false);
        cells << line;
    }
    return cells;
}

// Opens one table and shows every row; false when the file fails a check.
bool runPath(const QString& path, QTextStream& out)
{
    // The file name alone decides the pane type, so a file without a row form is turned down
    // before a window is made.
    const QString type = PaneRegistry::registeredType(WindDoc2DA::paneTypeFor(path));
    if (type.isEmpty()) {
        out << path << ": no row form\n";
        return false;
    }
    CountingSink sink;
    // The order of sink, guard and window matters. They are destroyed in reverse, so the window
    // goes while the sink still exists, and the guard goes before the sink it points to.
    const ScopedService<ErrorSink> guard(&sink, Services::setErrorSink, Services::installedErrorSink);
    BenchWindow window;
    // Both tests are needed, because Base2DA is dereferenced from here on.
    if (!window.load(path) || !window.Base2DA) {
        out << path << ": did not open\n";
        return false;
    }
    // Taken before the first row is shown; the comparison after the loop needs the cells as they
    // were loaded.
    const QList<QStringList> before = cellsOf(*window.Base2DA);
    const qint32 rows = window.Base2DA->getTotalRows();
    qint64 slowest = 0;
    qint64 total = 0;
    // Stays -1 for a table without rows, and the report then prints "row -1".
    qint32 slowestRow = -1;
    try {
        for (qint32 row = 0; row < rows; ++row) {
            QElapsedTimer timer;
            timer.start();
            window.ToggleDataShowRow(row);
            const qint64 took = timer.nsecsElapsed();
            total += took;
            // The comparison is strict, so of several equally slow rows the first is named.
            if (took > slowest) {
                slowest = took;
                slowestRow = row;
            }
        }
    } catch (const RuntimeException& error) {
        // An exception that gets this far ends the file at once, without a timing line. Errors
        // that went to the sink instead are reported further down.
        out << path << ": a load raised " << error.Message << "\n";
        return false;
    }
    // From here each check only clears the flag and the next one still runs, so one file can print
    // several complaints.
    bool good = true;
    // Times are kept in nanoseconds and divided by 1e6 for milliseconds: 2,500,000 prints as
    // 2.500. The test on rows avoids a division by zero for an empty table.
    out << path << ": " << type << ", " << rows << " rows, slowest load " << QString::number(slowest / 1e6, 'f', 3)
        << " ms (row " << slowestRow << "), mean " << QString::number(rows ? total / 1e6 / rows : 0.0, 'f', 3)
        << " ms\n";
    if (!window.pane(type)) {
        out << path << ": the window made no " << type << "\n";
        good = false;
    }
    if (sink.count > 0) {
        out << path << ": " << sink.count << " errors raised, the last: " << sink.last << "\n";
        good = false;
    }
    // Compares every cell by its text with the snapshot, so a changed value is found even when the
    // document was not marked as edited.
    if (cellsOf(*window.Base2DA) != before) {
        out << path << ": a load wrote a cell\n";
        good = false;
    }
    if (window.IsDocumentEdited()) {
        out << path << ": a load marked the document edited\n";
        good = false;
    }
    // Comes after the test of the edited mark; clearing it any earlier would hide the very thing
    // that test looks for.
    window.SetDocumentEdited(false);
    return good;
}

// A table of `rows` rows of the given columns, every cell varied a little;
// a column with `choices` cycles through them.
QByteArray generatedTable(const QStringList& columns, int rows, const QHash<QString, QStringList>& choices = {})
{
    // The names are joined with spaces, which also separate the fields, so a column name must not
    // contain one.
    QByteArray text = "2DA V2.0\n\n   " + columns.join(u' ').toUtf8() + '\n';
    for (int row = 0; row < rows; ++row) {
        QByteArray line = QByteArray::number(row);
        for (qsizetype column = 0; column < columns.size(); ++column) {
            // A repeatable number from 0 to 96 that depends on row and column. Row 2, column 3
            // gives 14 + 39 = 53, which is no multiple of 11, so a plain column gets (53 * 104729
            // + 2) % 3000 = 639. Row 1, column 2 gives 33, a multiple of 11, and becomes "****".
            const int value = (row * 7 + static_cast<int>(column) * 13) % 97;
            line += ' ';
            // The order of the tests decides: a label column gets its row name first, then a
            // column with choices takes one of them, and only the rest follow the rule for "****"
            // and numbers. A list of choices must not be empty, since its size is the divisor.
            // School in row 0 is column 3 with value 39, and 39 % 9 = 3 picks "E".
            if (columns.at(column).compare(u"LABEL", Qt::CaseInsensitive) == 0 ||
                columns.at(column).compare(u"Label", Qt::CaseInsensitive) == 0)
                line += "Row_" + QByteArray::number(row);
            else if (choices.contains(columns.at(column)))
                line += choices.value(columns.at(column)).at((row + value) % choices.value(columns.at(column)).size())
                            .toUtf8();
            else if (value % 11 == 0)
                line += "****";
            else
                line += QByteArray::number((value * 104729 + row) % 3000);
        }
        text += line + '\n';
    }
    return text;
}

// The position of a name matters as well as its spelling, because the column index goes into the
// generated value. Moving a name changes the cells of every column that shifts with it.
const QStringList kFeatColumns{
    "LABEL", "FEAT", "DESCRIPTION", "ICON", "MINATTACKBONUS", "MINSTR", "MINDEX", "MININT", "MINWIS", "MINCON",
    "MINCHA", "MAXSTR", "MAXDEX", "MAXINT", "MAXWIS", "MAXCON", "MAXCHA", "MINSPELLLVL", "MINCASTERLVL",
    "PREREQFEAT1", "PREREQFEAT2", "MAXCR", "SPELLID", "SUCCESSOR", "CRValue", "USESPERDAY", "USESMAPFEAT",
    "MASTERFEAT", "OrReqFeat0", "OrReqFeat1", "OrReqFeat2", "OrReqFeat3", "OrReqFeat4", "OrReqFeat5", "REQSKILL",
    "ReqSkillMaxRanks", "ReqSkillMinRanks", "REQSKILL2", "ReqSkillMaxRanks2", "ReqSkillMinRanks2", "Constant",
    "MinLevel", "MinLevelClass", "MaxLevel", "MinFortSave", "Cooldown", "REMOVED", "GAINMULTIPLE", "EFFECTSSTACK",
    "ALLCLASSESCANUSE", "TARGETSELF", "HostileFeat", "PreReqEpic", "IsActive", "IsPersistent", "DMFeat", "Instant",
    "TOOLSCATEGORIES", "ImmunityType", "ToggleMode", "CATEGORY", "FeatCategory", "AlignRestrict"};
const QStringList kHenchSpellColumns{"Label", "SpellInfo", "TargetInfo", "EffectTypes", "DamageInfo",
                                     "SaveType", "SaveDCType", "EffectWeight"};

// Has no column called Label, so each cell of this table is either "****" or a number from 0 to
// 2999.
const QStringList kDeityColumns{
    "FirstName", "LastName", "Removed", "NameStringref", "DescID", "IconID", "AllRaces", "SubraceID1", "SubraceID2",
    "SubraceID3", "SubraceID4", "SubraceID5", "SubraceID6", "SubraceID7", "SubraceID8", "SubraceID9", "LG", "NG", "CG",
    "LN", "TN", "CN", "LE", "NE", "CE", "Male", "Female", "Paladin", "Cleric", "Druid", "Doomguide", "Ranger",
    "DomainID1", "DomainID2", "DomainID3", "DomainID4", "DomainID5", "DomainID6", "DomainID7", "DomainID8",
    "DomainID9", "FavoredWeaponProficiency", "FavoredWeaponFocus", "FavoredWeaponSpecialization"};
const QStringList kPlaceableColumns{
    "Label", "StrRef", "ModelName", "LightColor", "LightOffsetX", "LightOffsetY", "LightOffsetZ", "SoundAppType",
    "ShadowSize", "BodyBag", "LowGore", "Reflection", "DefaultAccessory", "IsAccessory", "PlaceableModelType",
    "InterfacePT", "NWN2_ModelName", "NWN2_LowGore", "NWN2_Skeleton", "AttachedModelName", "Fade", "BlockLOS",
    "SELECTION_SIZE", "NWN2_PartsCount", "DefaultDoor"};
const QStringList kPolymorphColumns{
    "Name", "AppearanceResRef", "RacialType", "PortraitId", "Portrait", "CreatureWeapon1", "CreatureWeapon2",
    "CreatureWeapon3", "HideItem", "EQUIPPED", "STR", "CON", "DEX", "NATURALACBONUS", "HPBONUS", "SoundSet",
    "SPELL1", "SPELL2", "SPELL3", "MergeW", "MergeI", "MergeA"};
const QStringList kRacialSubtypeColumns{
    "Label", "BaseRace", "ECL", "Abrev", "Name", "NamePlural", "NameLower", "NameLowerPlural", "ConverName",
    "ConverNameLower", "Description", "StrAdjust", "DexAdjust", "IntAdjust", "ChaAdjust", "WisAdjust", "ConAdjust",
    "Endurance", "Favored", "HasFavoredClass", "FeatsTable", "Biography", "PlayerRace", "Constant", "AGE",
    "CRModifier", "Color2DA", "AppearanceIndex", "female_race_icon", "male_race_icon", "racial_banner", "ECLCap"};
const QStringList kSummonColumns{
    "Label", "Method", "Control", "Protection", "Formation", "ResRef_1", "ResRef_2", "ResRef_3", "ResRef_4",
    "ResRef_5", "ResRef_6", "OnSummonScript", "OnUnSummonScript", "OnSummonEffect", "OnUnSummonEffect",
    "DurationEffect", "LeveledStart", "LeveledSteps"};

// The game's spell columns, in its order, and their coded cells.
const QStringList kSpellColumns{
    "Label", "Name", "IconResRef", "School", "Range", "VS", "MetaMagic", "TargetType", "ImpactScript", "Bard",
    "Cleric", "Druid", "Paladin", "Ranger", "Wiz_Sorc", "Warlock", "Innate", "ConjTime", "ConjAnim", "ConjVisual0",
    "LowConjVisual0", "ConjVisual1", "ConjVisual2", "ConjSoundVFX", "ConjSoundMale", "ConjSoundFemale",
    "ConjSoundOverride", "CastAnim", "CastTime", "CastVisual0", "LowCastVisual0", "CastVisual1", "CastVisual2",
    "CastSound", "Proj", "ProjModel", "ProjSEF", "LowProjSEF", "ProjType", "ProjSpwnPoint", "ProjSound",
    "ProjOrientation", "ImpactSEF", "LowImpactSEF", "ImmunityType", "ItemImmunity", "SubRadSpell1", "SubRadSpell2",
    "SubRadSpell3", "SubRadSpell4", "SubRadSpell5", "Category", "Master", "UserType", "SpellDesc",
    "UseConcentration", "SpontaneouslyCast", "SpontCastClassReq", "AltMessage", "HostileSetting", "FeatID",
    "Counter1", "Counter2", "HasProjectile", "AsMetaMagic", "TargetingUI", "CastableOnDead", "REMOVED"};
// Keys must match the names in kSpellColumns to the letter, since the lookup is case-sensitive. A
// column not found here silently falls back to generated numbers. Where blanks are wanted, "****"
// is listed as a choice, because the rule for multiples of 11 does not reach these columns.
const QHash<QString, QStringList> kSpellChoices{
    {"School", {"A", "C", "D", "E", "I", "N", "T", "V", "****"}},
    {"Range", {"P", "T", "S", "M", "L"}},
    {"VS", {"vs", "v", "s", "****"}},
    {"MetaMagic", {"0x3F", "0x01", "0x7F", "0x00", "****"}},
    {"TargetType", {"0x2A", "0x7F", "0x01", "0x09"}},
    {"ConjAnim", {"hand", "head", "defensive", "****"}},
    {"CastAnim", {"self", "touch", "out", "area"}},
    {"ProjType", {"homing", "accelerating", "****"}},
    {"ProjSpwnPoint", {"hand", "head", "****"}},
    {"ProjOrientation", {"path", "****"}},
    {"ImmunityType", {"Fire", "Cold", "Mind_Affecting", "****"}},
    {"Category", {"1", "7", "11", "23"}},
    {"UserType", {"1", "2", "3", "4"}},
    {"TargetingUI", {"0", "6", "42", "45", "23"}},
    {"Name", {"14001", "16791218", "****"}},  // entries with text in the real talk table
    {"SpellDesc", {"14002", "16791217", "****"}},
    {"AltMessage", {"****", "14001"}},
};

// One benchmark subject. The file name has to lead to the same pane as type, since the window
// picks the form by file name while the benchmark then asks for it by type. The pointers refer to
// the file-scope constants above and own nothing; a null choices means that no column has a fixed
// set of values.
struct Case {
    const char* type;
    const char* file;
    const QStringList* columns;
    const QHash<QString, QStringList>* choices = nullptr;
    bool talkTables = false;  ///< previews read the real custom talk table as both tables, when it is there
};
// The entries that stop after the columns get no choices and no talk tables through the defaults
// in Case; SpellsPane sets both.
const Case kCases[] = {
    {"FeatPane", "feat.2da", &kFeatColumns},
    {"HenchSpellsPane", "henchspells.2da", &kHenchSpellColumns},
    {"Nwn2DeitiesPane", "nwn2_deities.2da", &kDeityColumns},
    {"PlaceablesPane", "placeables.2da", &kPlaceableColumns},
    {"PolymorphPane", "polymorph.2da", &kPolymorphColumns},
    {"RacialSubtypesPane", "racialsubtypes.2da", &kRacialSubtypeColumns},
    {"SummonPane", "summon_bench.2da", &kSummonColumns},
    {"SpellsPane", "spells.2da", &kSpellColumns, &kSpellChoices, true},
};

// Each pass creates a pane without a window and deletes it again, so the time covers construction
// and destruction together. The registry is asked first, so an unknown type gives an error entry
// instead of a measurement.
void BM_RowFormCreate(benchmark::State& state, const Case& c)
{
    if (PaneRegistry::registeredType(QString::fromLatin1(c.type)).isEmpty()) {
        state.SkipWithError("no such pane registered");
        return;
    }
    for (auto _ : state) {
        ContainerPane* pane = PaneRegistry::createPane(QString::fromLatin1(c.type));
        benchmark::DoNotOptimize(pane);
        delete pane;
    }
}

void BM_RowFormLoadRow(benchmark::State& state, const Case& c)
{
    if (PaneRegistry::registeredType(QString::fromLatin1(c.type)).isEmpty()) {
        state.SkipWithError("no such pane registered");
        return;
    }
    QTemporaryDir dir;
    SpecialFolders::setRoot(dir.path());
    // WG_REALDATA_DIR must be defined by the build as a string literal, because it is joined to
    // the rest of the path at compile time.
    const QString tlk = QStringLiteral(WG_REALDATA_DIR "/tlk/nwn2_custom_kaedrin.tlk");
    // The file is optional. Without it the benchmark still runs, and the label at the end tells
    // the two kinds of result apart.
    const bool withTalkTables = c.talkTables && QFileInfo::exists(tlk);
    if (withTalkTables) {
        // Set before the window exists, so the tables are in place when the form first shows a
        // row. The preferences are given the stored form of the path, hence the conversion.
        App::kestinPreferences().KestinSetPathDialogTLK(KestinUtilities::ConvertRealPathToStoredPath(tlk));
        App::kestinPreferences().KestinSetPathCustomTLK(KestinUtilities::ConvertRealPathToStoredPath(tlk));
    }
    {
        // The inner block ends the window's life before the talk-table paths are cleared and the
        // root is reset, so the window never sees those settings change under it.
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(generatedTable(*c.columns, 3000, c.choices ? *c.choices : QHash<QString, QStringList>())) < 0) {
            state.SkipWithError("cannot write the table");
            return;
        }
        // Closing writes out what QFile still buffers; the window opens the same path next and
        // needs the complete table.
        file.close();
        BenchWindow window;
        if (!window.load(path)) {
            state.SkipWithError("the table did not open");
            return;
        }
        // Shows a row once before the timing starts. The pane can then be fetched from the window,
        // and the cost of its first appearance stays out of the row loads.
        window.ToggleDataShowRow(0);
        ContainerPane* pane = window.pane(QString::fromLatin1(c.type));
        const qint32 rows = window.Base2DA->getTotalRows();
        qint32 row = 0;
        for (auto _ : state) {
            // Calls the pane directly, whereas path mode goes through ToggleDataShowRow, so this
            // figure leaves out the window's share of the work.
            pane->LoadDataRows(row);
            // Wraps after the last row: with 3,000 rows, 2999 is followed by 0. Long runs thus
            // spread evenly over the table.
            row = (row + 1) % rows;
        }
        state.SetItemsProcessed(state.iterations());
        state.SetLabel(withTalkTables ? "real talk tables" : "no talk tables");
        window.SetDocumentEdited(false);
    }
    if (withTalkTables) {
        // Undoes the setup. Google Benchmark may call this function several times while it settles
        // on an iteration count, and the cases without talk tables must not inherit the paths.
        App::kestinPreferences().KestinSetPathDialogTLK(QString());
        App::kestinPreferences().KestinSetPathCustomTLK(QString());
    }
    SpecialFolders::setRoot(QString());
}

} // namespace

// Paths ending in .2da select path mode, which returns before the benchmark library is touched.
// Otherwise two benchmarks are registered for each entry of kCases and run.
int main(int argc, char** argv)
{
    // Has to come before the QApplication, which picks its platform plugin while it is being
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Both modes look up panes in the registry, so it must be filled before either starts.
    wg::registerPanes();
    QStringList paths;
    // Arguments with another ending are passed over here; without any path they go on to the
    // benchmark library as its options.
    for (int index = 1; index < argc; ++index)
        if (QString::fromLocal8Bit(argv[index]).endsWith(u".2da", Qt::CaseInsensitive))
            paths << QString::fromLocal8Bit(argv[index]);
    if (!paths.isEmpty()) {
        QTemporaryDir dir;
        wg::SpecialFolders::setRoot(dir.path());
        QTextStream out(stdout);
        // The loop calls runPath on the left of &&, so every file is checked even after one has
        // failed. The other way round, the first failure would skip the rest.
        bool good = true;
        for (const QString& path : paths)
            good = runPath(path, out) && good;
        out.flush();
        wg::SpecialFolders::setRoot(QString());
        return good ? 0 : 1;
    }
    for (const Case& c : kCases) {
        // The pane type becomes part of the name, as in "BM_RowFormCreate/FeatPane", so a
        // benchmark filter can pick out a single form. Registration has to be finished before
        // RunSpecifiedBenchmarks.
        benchmark::RegisterBenchmark((std::string("BM_RowFormCreate/") + c.type).c_str(), BM_RowFormCreate, c)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_RowFormLoadRow/") + c.type).c_str(), BM_RowFormLoadRow, c)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
