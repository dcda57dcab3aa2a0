// Unescaping speed: a text of about 1 MB holding 50,000 references (named,
// decimal, and "&amp;" chains that form new references), and the same text
// ten times over. Escaping the unescaped text is measured beside it.
//
// Target: linear in the text; ten times the text takes about ten times as long.
#include "web/HTMLEntities.h"

#include <benchmark/benchmark.h>

using namespace wg;

namespace {

QString text(int copies)
{
    static const QString kReferences[] = {QStringLiteral("&amp;"), QStringLiteral("&eacute;"),
                                          QStringLiteral("&#065;"), QStringLiteral("&amp;lt;"),
                                          QStringLiteral("&unknown;"), QStringLiteral("&euro;"),
                                          QStringLiteral("&quot;"), QStringLiteral("&#8212;")};
    QString base;
    quint32 seed = 99;
    for (int i = 0; i < 50000; ++i) {
        seed = seed * 1103515245u + 12345u;
        base += kReferences[(seed >> 16) % 8];
        // Plain text between references brings the whole to about 1 MB.
        base += QString(12 + int((seed >> 8) % 16), QLatin1Char('x'));
    }
    return base.repeated(copies);
}

void BM_UnescapeHTML(benchmark::State& state)
{
    const QString input = text(int(state.range(0)));
    (void)HTMLEntities::UnescapeHTML(input);
    for (auto _ : state) {
        QString out = HTMLEntities::UnescapeHTML(input);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * input.toUtf8().size());
    state.counters["chars"] = double(input.size());
}
BENCHMARK(BM_UnescapeHTML)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_EscapeHTML(benchmark::State& state)
{
    const QString input = HTMLEntities::UnescapeHTML(text(int(state.range(0))));
    for (auto _ : state) {
        QString out = HTMLEntities::EscapeHTML(input);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * input.toUtf8().size());
}
BENCHMARK(BM_EscapeHTML)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
