// The skill, visual-effect, persistent-effect, class feat-list and modules
// panes: each created, and each row of a generated 3,000-row table of its kind
// loaded into it (with the slowest load as a counter).
// Targets: creation 150 ms or less; a row load 5 ms or less.
#include "panes/ClassClsFeatPane.h"
#include "panes/ModulesPane.h"
#include "panes/SkillsPane.h"
#include "panes/VfxPersistentPane.h"
#include "panes/VisualEffectsPane.h"

#include "editors/WindDoc2DA.h"
#include "formats/TwoDayer.h"
#include "platform/SpecialFolders.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Sets only how many rows are written. The load loop takes its row count from the opened table and
// reports it as the "rows" counter, so a table that was read short shows up there.
constexpr int kRows = 3000;

// A table of `kRows` rows over `columns`; cell values vary by row, with a
// "****" now and then.
QByteArray generated(const QStringList& columns)
{
    // The header is a version line, a blank line and the column names, in the order of `columns`.
    // That order also decides which cells are blank, because the column's position enters the test
    // below.
    QByteArray text = "2DA V2.0\n\n   " + columns.join(u' ').toLatin1() + '\n';
    for (int row = 0; row < kRows; ++row) {
        text += QByteArray::number(row);
        for (int c = 0; c < columns.size(); ++c) {
            text += ' ';
            const QString& column = columns.at(c);
            // The blanks run diagonally, so each column gets its share, and this test comes before
            // the ones by column name. With the skill columns, "KeyAbility" is at position 5: row
            // 2 gives 7 and a blank, row 1 gives 6 and "dex". "Name" at position 1 gets 3 in row 3
            // and 16777220 in row 4. Other columns get a shortened name and the row, so
            // "Untrained" in row 1 becomes "Untrai_1".
            if ((row + c) % 7 == 0)
                text += "****";
            else if (column == u"KeyAbility")
                text += QByteArrayList{"STR", "dex", "Wisdom", "Foo", "CHA"}.at(row % 5);
            else if (column == u"Name" || column == u"Description")
                text += QByteArray::number(row % 2 ? row : 16777216 + row);
            else if (column.startsWith(u"CB"))
                text += row % 2 ? "1" : "0";
            else
                text += column.toLatin1().left(6) + '_' + QByteArray::number(row);
        }
        text += '\n';
    }
    return text;
}

// Construction and deletion are both inside the timed loop, so the reported time is their sum. The
// pane is made without a window or table.
template <class Pane>
void create(benchmark::State& state)
{
    for (auto _ : state) {
        auto* pane = new Pane();
        benchmark::DoNotOptimize(pane);
        delete pane;
    }
}

// Writing the file, opening it and building the pane all happen before the timed loop, so the
// benchmark's time covers `LoadDataRows` and the little bookkeeping around it.
template <class Pane>
void loadRows(benchmark::State& state, const char* fileName, const QStringList& columns)
{
    // Declared outside the inner block so that the folder outlives the window that opened a file
    // in it. Its destructor removes the folder and the table.
    QTemporaryDir dir;
    wg::SpecialFolders::setRoot(dir.path());
    {
        const QString path = dir.filePath(QString::fromLatin1(fileName));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(generated(columns)) < 0) {
            state.SkipWithError("cannot write the table");
            return;
        }
        // Closing flushes what QFile still buffers. The window opens the same path next and could
        // otherwise read a truncated table.
        file.close();
        wg::WindDoc2DA window;
        if (!window.openBase2DA(path)) {
            state.SkipWithError("the table did not open");
            return;
        }
        auto* pane = new Pane(&window);
        pane->SetBase2da(window.Base2DA.get(), &window);
        const qint32 rows = window.Base2DA->getTotalRows();
        qint32 row = 0;
        qint64 slowest = 0;
        QElapsedTimer timer;
        // Rows are taken in order and wrap around: with 3,000 rows, row 2999 is followed by row 0.
        // A run of fewer iterations than rows leaves the later rows unmeasured, also for the
        // slowest figure.
        for (auto _ : state) {
            timer.start();
            pane->LoadDataRows(row);
            // Keeps the maximum of the single loads, since one slow row would vanish in the
            // average that the library reports.
            slowest = qMax(slowest, timer.nsecsElapsed());
            row = (row + 1) % rows;
        }
        state.SetItemsProcessed(state.iterations());
        // Nanoseconds to milliseconds: 5,000,000 becomes 5.0, which compares directly with the
        // target.
        state.counters["slowest_ms"] = double(slowest) / 1e6;
        state.counters["rows"] = rows;
    }
    // Runs after the inner block has destroyed the window, so the window's teardown still sees the
    // temporary root.
    wg::SpecialFolders::setRoot(QString());
}

// "Name", "Description" and "KeyAbility" are matched by their exact spelling in `generated`; a
// renamed column would silently fall back to the shortened-name text.
const QStringList kSkills{"Label",    "Name",     "Description",      "Icon",       "Untrained",
                          "KeyAbility", "ArmorCheckPenalty", "AllClassesCanUse", "Category", "MaxCR",
                          "Constant", "HostileSkill", "REMOVED", "IsAnActiveSkill", "CosmopolitanFeat",
                          "PlayerOnly", "ToggleMode"};
// With 33 columns, each row has four or five blank cells. Names are cut to six characters, so the
// four "Imp_Root" columns all hold "Imp_Ro_2" in row 2.
const QStringList kEffects{
    "Label",           "Type_FD",         "OrientWithGround", "DelayDurationFX",  "Imp_HeadCon_Node",
    "Imp_Impact_Node", "Imp_Root_S_Node", "Imp_Root_M_Node",  "Imp_Root_L_Node",  "Imp_Root_H_Node",
    "ProgFX_Impact",   "SoundImpact",     "Dur_HeadCon_Node", "Dur_Impact_Node",  "Dur_Root_S_Node",
    "Dur_Root_M_Node", "Dur_Root_L_Node", "Dur_Root_H_Node",  "ProgFX_Duration",  "SoundDuration",
    "ProgFX_Cessation", "SoundCessastion", "Ces_HeadCon_Node", "Ces_Impact_Node", "Ces_Root_S_Node",
    "Ces_Root_M_Node", "Ces_Root_L_Node", "Ces_Root_H_Node",  "ShakeType",        "ShakeDelay",
    "ShakeDuration",   "LowViolence",     "LowQuality"};
const QStringList kPersistent{"LABEL",  "SHAPE",     "RADIUS",           "WIDTH",        "LENGTH",  "ONENTER",
                              "ONEXIT", "HEARTBEAT", "OrientWithGround", "DropToGround", "VisualFX"};
// Five columns are fewer than the blank pattern's period of seven, so some rows, such as 1 and 2,
// have no blank at all. "FeatIndex" gets text such as "FeatIn_1", not a number.
const QStringList kFeats{"FeatLabel", "FeatIndex", "List", "GrantedOnLevel", "OnMenu"};
// "Name" gets plain numbers here too, while "ModuleName" is no exact match and gets text such as
// "Module_1".
const QStringList kModules{"Name",     "ModuleName", "MinLevel", "MaxLevel", "NumberPlayers",
                           "Language", "Rating",     "SP",       "MP",       "URL"};

void BM_SkillsPaneCreate(benchmark::State& state) { create<wg::SkillsPane>(state); }
void BM_SkillsPaneLoadRow(benchmark::State& state) { loadRows<wg::SkillsPane>(state, "skills.2da", kSkills); }
void BM_VisualEffectsPaneCreate(benchmark::State& state) { create<wg::VisualEffectsPane>(state); }
void BM_VisualEffectsPaneLoadRow(benchmark::State& state)
{
    loadRows<wg::VisualEffectsPane>(state, "visualeffects.2da", kEffects);
}
void BM_VfxPersistentPaneCreate(benchmark::State& state) { create<wg::VfxPersistentPane>(state); }
void BM_VfxPersistentPaneLoadRow(benchmark::State& state)
{
    loadRows<wg::VfxPersistentPane>(state, "vfx_persistent.2da", kPersistent);
}
void BM_ClassClsFeatPaneCreate(benchmark::State& state) { create<wg::ClassClsFeatPane>(state); }
void BM_ClassClsFeatPaneLoadRow(benchmark::State& state)
{
    loadRows<wg::ClassClsFeatPane>(state, "cls_feat_bench.2da", kFeats);
}
void BM_ModulesPaneCreate(benchmark::State& state) { create<wg::ModulesPane>(state); }
void BM_ModulesPaneLoadRow(benchmark::State& state)
{
    loadRows<wg::ModulesPane>(state, "CompleteModulesNWN2.2da", kModules);
}

BENCHMARK(BM_SkillsPaneCreate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkillsPaneLoadRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VisualEffectsPaneCreate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VisualEffectsPaneLoadRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VfxPersistentPaneCreate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VfxPersistentPaneLoadRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassClsFeatPaneCreate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassClsFeatPaneLoadRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModulesPaneCreate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModulesPaneLoadRow)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before the QApplication is constructed, which is when Qt chooses its platform
    // plugin. "offscreen" lets the panes be created without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
