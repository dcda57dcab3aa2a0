// The talk-table window stepping through a generated table of 300,000 entries.

#include "archives/gui/WindDocTLK.h"
#include "formats/Dialogger.h"
#include "platform/FolderItem.h"
#include "platform/SpecialFolders.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace wg;

namespace {

// Path of the generated table: main fills it in before the benchmarks run, and StepThroughTable
// opens it.
QString s_table;

void StepThroughTable(benchmark::State& state)
{
    // Opened before the timed loop, so loading the table is not part of the time per step.
    WindDocTLK window;
    (void)window.OpenTLK(s_table);
    qint64 steps = 0;
    for (auto _ : state) {
        window.UpDownArrows1_Up();
        ++steps;
    }
    state.SetItemsProcessed(steps);
}
BENCHMARK(StepThroughTable)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin when QApplication is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Deletes the folder, big.tlk included, when main returns.
    QTemporaryDir root;
    SpecialFolders::setRoot(root.path());
    Dialogger table;
    table.initTLKFile();
    // Saves ids 1 to 299,999; id 0 is left to initTLKFile.
    for (qint32 i = 1; i < 300000; ++i)
        table.saveStringValueToDictionary(i, QStringLiteral("Entry number %1 of the generated table.").arg(i), false);
    s_table = root.path() + QStringLiteral("/big.tlk");
    if (!table.WriteTLKFile(FolderItem(s_table)))
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
