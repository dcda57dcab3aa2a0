// A language table's live preview and its file: a 20 KB sample translated
// through a table of 2,000 word rows (target 2 ms or less), and a table of
// 20,000 word rows read from its bytes into the model (target 200 ms or less)
// and built and written back to bytes (target 100 ms or less).
#include "formats/LanguageTable.h"

#include "formats/TwoDayer.h"
#include "platform/MemoryBlock.h"
#include "platform/SpecialFolders.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace wg;

namespace {

QString wordOf(int i)
{
    // Words of letters only, so the sample's words are found in the table.
    QString word;
    for (int n = i + 1; n > 0; n /= 26)
        word += QChar(u'a' + n % 26);
    return word;
}

LanguageTable tableOf(int words)
{
    LanguageTable table;
    table.version = QStringLiteral("1");
    for (char16_t c = u'a'; c <= u'z'; ++c)
        table.setCipher(QString(QChar(c)), QString(QChar(u'a' + (c - u'a' + 3) % 26)));
    for (int i = 0; i < words; ++i) {
        const qsizetype row = table.insertRow(i, wordOf(i * 7));
        table.setRowCells(row, wordOf(i * 7), wordOf(i * 11));
        table.storeRow(row);
    }
    return table;
}

QByteArray bytesOf(const LanguageTable& table)
{
    return table.toTwoDayer()->WriteMemBlock().bytes();
}

void BM_LanguageTableTranslate(benchmark::State& state)
{
    const LanguageTable table = tableOf(2000);
    QString sample;
    for (int i = 0; sample.size() < 20 * 1024; ++i)
        sample += wordOf(i * 3) + (i % 9 == 0 ? QStringLiteral(". <kept> ") : QStringLiteral(" "));
    for (auto _ : state)
        benchmark::DoNotOptimize(table.translate(sample));
    state.SetBytesProcessed(state.iterations() * sample.size());
}
BENCHMARK(BM_LanguageTableTranslate)->Unit(benchmark::kMillisecond);

void BM_LanguageTableLoad(benchmark::State& state)
{
    const QByteArray bytes = bytesOf(tableOf(20000));
    for (auto _ : state) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        TwoDayer read;
        if (!read.Read(buffer, QStringLiteral("kvr_lang_bench.2da"))) {
            state.SkipWithError("the table did not read back");
            return;
        }
        LanguageTable table;
        table.load(read);
        benchmark::DoNotOptimize(table.rows().size());
    }
    state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_LanguageTableLoad)->Unit(benchmark::kMillisecond);

void BM_LanguageTableSave(benchmark::State& state)
{
    const LanguageTable table = tableOf(20000);
    for (auto _ : state)
        benchmark::DoNotOptimize(bytesOf(table));
    state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_LanguageTableSave)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    if (!root.isValid())
        return 2;
    SpecialFolders::setRoot(root.path());
    App::kestinPreferences().Assembler2daSeparator(QStringLiteral("Tab"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SpecialFolders::setRoot(QString());
    return 0;
}
