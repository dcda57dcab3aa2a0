// The folder comparison's report parser on a 50,000-line report of the three
// kinds of line. Target: 200,000 lines/s or more.
#include "filesystem/FolderComparison.h"

#include <benchmark/benchmark.h>

using namespace wg;

namespace {

// Builds a synthetic comparison report and times how fast FolderComparison::parseReport turns it
// into rows. The text is generated once, ahead of the timing loop, so the loop pays for parsing
// only. Items processed counts lines, which makes the reported rate one of lines per second.
QString report(int lines)
{
    QString text;
    text.reserve(lines * 90);
    for (int i = 0; i < lines; ++i) {
        const QString name = QStringLiteral("file%1.2da").arg(i);
        switch (i % 3) {
        case 0:
            // arg replaces both copies of %1, so i = 3 gives sub3/file3.2da on both sides.
            text += QStringLiteral("Files /work/old/sub%1/%2 and /work/new/sub%1/%2 differ\n").arg(i % 50).arg(name);
            break;
        case 1: text += QStringLiteral("Only in /work/new/sub%1: %2\n").arg(i % 50).arg(name); break;
        default: text += QStringLiteral("Only in /work/old/sub%1: %2\n").arg(i % 50).arg(name); break;
        }
    }
    return text;
}

void BM_FolderComparisonParse(benchmark::State& state)
{
    const int lines = 50000;
    const QString text = report(lines);
    for (auto _ : state) {
        const auto rows =
            FolderComparison::parseReport(text, QStringLiteral("/work/old"), QStringLiteral("/work/new"));
        benchmark::DoNotOptimize(rows.size());
    }
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_FolderComparisonParse)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
