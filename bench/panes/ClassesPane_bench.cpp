// The largest row form: the classes pane (221 controls) created, and each row
// of a real classes.2da (the first argument) loaded into it, talk-table previews included.
// Targets: creation 150 ms or less; a row load 5 ms or less.
#include "panes/ClassesPane.h"

#include "editors/WindDoc2DA.h"
#include "formats/TwoDayer.h"
#include "platform/SpecialFolders.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// The table, given as the program's first argument (../shared/realdata/nwn2/2da/classes.2da).
QString gClasses;

void BM_ClassesPaneCreate(benchmark::State& state)
{
    for (auto _ : state) {
        auto* pane = new wg::ClassesPane();
        benchmark::DoNotOptimize(pane);
        delete pane;
    }
}
BENCHMARK(BM_ClassesPaneCreate)->Unit(benchmark::kMillisecond);

void BM_ClassesPaneLoadRow(benchmark::State& state)
{
    if (!QFileInfo::exists(gClasses)) {
        state.SkipWithError("no real classes.2da");
        return;
    }
    QTemporaryDir dir;
    wg::SpecialFolders::setRoot(dir.path());
    {
        wg::WindDoc2DA window;
        if (!window.openBase2DA(gClasses)) {
            state.SkipWithError("classes.2da did not open");
            return;
        }
        auto* pane = new wg::ClassesPane(&window);
        pane->SetBase2da(window.Base2DA.get(), &window);
        const qint32 rows = window.Base2DA->getTotalRows();
        qint32 row = 0;
        for (auto _ : state) {
            pane->LoadDataRows(row);
            row = (row + 1) % rows;
        }
        state.SetItemsProcessed(state.iterations());
    }
    wg::SpecialFolders::setRoot(QString());
}
BENCHMARK(BM_ClassesPaneLoadRow)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (argc > 1)
        gClasses = QString::fromLocal8Bit(argv[1]);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
