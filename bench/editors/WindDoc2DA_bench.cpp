// The 2DA window's grid on a generated table of 50,000 rows by 60 columns:
// a full rebuild, a comparison against a copy with 1% of its cells changed,
// and showing one row again.

#include "editors/TwoDayerModel.h"
#include "editors/WindDoc2DA.h"
#include "formats/TwoDayer.h"
#include "platform/FolderItem.h"
#include "platform/SpecialFolders.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace wg;

namespace {

constexpr int kRows = 50000;
constexpr int kColumns = 60;

std::unique_ptr<TwoDayer> buildTable(bool changed)
{
    auto table = std::make_unique<TwoDayer>();
    for (int c = 0; c < kColumns; ++c)
        table->setColumnName(c, c == 0 ? QString() : QStringLiteral("Column%1").arg(c));
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            const bool differs = changed && (r * kColumns + c) % 100 == 0;
            table->setValue(r, c, c == 0 ? QString::number(r) : differs ? QStringLiteral("changed") : QStringLiteral("v%1").arg(c), false);
        }
    return table;
}

// The table as the window has it: read from a file, so its name maps exist
// (columns of the two versions are matched by name).
std::unique_ptr<TwoDayer> makeTable(bool changed)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(changed ? QStringLiteral("changed.2da") : QStringLiteral("plain.2da"));
    if (!QFileInfo::exists(path))
        (void)buildTable(changed)->Write(FolderItem(path));
    auto table = std::make_unique<TwoDayer>();
    (void)table->Read(FolderItem(path));
    return table;
}

void Display2DA(benchmark::State& state)
{
    WindDoc2DA window;
    window.Base2DA = makeTable(false);
    for (auto _ : state)
        window.Display2DA();
    benchmark::DoNotOptimize(window.gridModel()->rowCount());
}
BENCHMARK(Display2DA)->Unit(benchmark::kMillisecond);

void DisplayCompare2DA(benchmark::State& state)
{
    WindDoc2DA window;
    window.Base2DA = makeTable(true);
    window.Display2DA();
    for (auto _ : state) {
        state.PauseTiming();
        window.ComparedTo2DA = makeTable(false);
        state.ResumeTiming();
        window.DisplayCompare2DA();
    }
}
BENCHMARK(DisplayCompare2DA)->Unit(benchmark::kMillisecond)->Iterations(3);

void reloadRow(benchmark::State& state)
{
    WindDoc2DA window;
    window.Base2DA = makeTable(false);
    window.Display2DA();
    int row = 0;
    for (auto _ : state) {
        window.reloadRow(row);
        row = (row + 7919) % kRows;
    }
}
BENCHMARK(reloadRow)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir root;
    if (!root.isValid())
        return 2;
    SpecialFolders::setRoot(root.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
