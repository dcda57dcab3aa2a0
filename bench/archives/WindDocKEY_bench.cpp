// The KEY window on the real nwn_base.key (path as the first argument, or the
// shared real-data folder): listing it and sorting it by size.

#include "archives/KEY.h"
#include "archives/gui/WindDocKEY.h"
#include "foundation_gui/ListBoxWPaste.h"
#include "platform/SpecialFolders.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace wg;

namespace {

QString s_key;

// The index read alone, for comparison with the listing.
void ReadKeyOnly(benchmark::State& state)
{
    for (auto _ : state) {
        KEY key;
        benchmark::DoNotOptimize(key.Read(FolderItem(s_key)));
    }
}
BENCHMARK(ReadKeyOnly)->Unit(benchmark::kMillisecond);

void ListKey(benchmark::State& state)
{
    for (auto _ : state) {
        WindDocKEY window;
        benchmark::DoNotOptimize(window.OpenKEY(s_key));
    }
}
BENCHMARK(ListKey)->Unit(benchmark::kMillisecond);

void SortKeyBySize(benchmark::State& state)
{
    WindDocKEY window;
    (void)window.OpenKEY(s_key);
    int direction = 1;
    for (auto _ : state) {
        window.resourceList()->setColumnSortDirection(2, direction);
        window.resourceList()->setSortedColumn(2);
        window.resourceList()->Sort();
        direction = -direction;
    }
}
BENCHMARK(SortKeyBySize)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir root;
    SpecialFolders::setRoot(root.path());
    s_key = argc > 1 && argv[1][0] != '-' ? QString::fromLocal8Bit(argv[1])
                                          : QStringLiteral(WG_REALDATA_DIR "/keybif/nwn_base.key");
    if (!QFileInfo::exists(s_key)) {
        std::fprintf(stderr, "no KEY file at %s\n", qPrintable(s_key));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
