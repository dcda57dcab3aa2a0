// Parsing speed of hostile pages: tags that never close, "<" without ">",
// a megabyte of "&amp;" and an attribute value of a million escaped quotes,
// each at one size and ten times that size.
//
// Target: linear in the page; ten times the page takes about ten times as long.
#include "web/HTMLParser.h"

#include <benchmark/benchmark.h>

using namespace wg;

namespace {

QString hostilePage(int kind, int copies)
{
    switch (kind) {
    case 0:
        return QStringLiteral("<a href=x").repeated(100000 * copies);
    case 1:
        return QString(1000000 * copies, QLatin1Char('<'));
    case 2:
        return QStringLiteral("<title>") + QStringLiteral("&amp;").repeated(200000 * copies);
    default:
        return QStringLiteral("<a href=\"") + QStringLiteral("\\\"").repeated(500000 * copies);
        return QStringLiteral("<title>") + QStringLiteral("&amp;").repeated(200000 * copies);
    }
}

void BM_HTMLParserParseHostile(benchmark::State& state)
{
    const QString page = hostilePage(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        HTMLParser parser;
        parser.Parse(page, QStringLiteral("http://h/"));
        benchmark::DoNotOptimize(parser);
    }
    state.SetBytesProcessed(state.iterations() * page.size());
}
BENCHMARK(BM_HTMLParserParseHostile)
    ->ArgNames({"kind", "copies"})
    ->Args({0, 1})->Args({0, 10})->Args({1, 1})->Args({1, 10})->Args({2, 1})->Args({2, 10})->Args({3, 1})->Args({3, 10})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
