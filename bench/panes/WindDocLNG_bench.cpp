// The language table window with a table of 20,000 word rows: opening it
// (read, model, word list, letter fields; target 200 ms or less) and saving it
// (target 100 ms or less).
#include "panes/WindDocLNG.h"

#include "documents/FileTypes.h"
#include "platform/SpecialFolders.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Set by `main` before the benchmarks run; both of them open this path.
QString gTable;  // a kvr_lang_ file of 20,000 word rows in the temporary root

// Two rows precede the words, so word 0 is row 2 ("word0", "mot0") and the last, word 19999, is
// row 20001. Each row brings its line break in front, which leaves none at the end of the file.
void writeTable(const QString& path)
{
    QByteArray text = "2DA\tV2.0\r\n\r\n\tKey\tValue\r\n0\t<VERSION>\t1\r\n1\t^a\te";
    for (int i = 0; i < 20000; ++i)
        text += "\r\n" + QByteArray::number(i + 2) + "\tword" + QByteArray::number(i) + "\tmot" + QByteArray::number(i);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
}

void BM_WindDocLNGOpen(benchmark::State& state)
{
    for (auto _ : state) {
        auto* window = new wg::WindDocLNG;
        window->Constructor(gTable, &wg::FileTypes::Application2da());
        // The row check and the window's destruction stay out of the measured time, which covers
        // creating the window and `Constructor`.
        state.PauseTiming();
        // The model is expected to hold the 20,000 words alone, without the "<VERSION>" and "^a"
        // rows.
        if (window->model().rows().size() != 20000) {
            state.SkipWithError("the table did not load");
            delete window;
            return;
        }
        window->SetDocumentEdited(false);
        delete window;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_WindDocLNGOpen)->Unit(benchmark::kMillisecond);

// The window is opened once, outside the loop, so only `SaveDocument` is timed. Nothing is edited
// between iterations.
void BM_WindDocLNGSave(benchmark::State& state)
{
    auto* window = new wg::WindDocLNG;
    window->Constructor(gTable, &wg::FileTypes::Application2da());
    for (auto _ : state)
        window->SaveDocument();
    state.SetItemsProcessed(state.iterations() * 20000);
    window->SetDocumentEdited(false);
    delete window;
}
BENCHMARK(BM_WindDocLNGSave)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir root;
    if (!root.isValid())
        return 2;
    // The root is redirected before the preferences are touched and before the windows open.
    wg::SpecialFolders::setRoot(root.path());
    // Matches the tabs that `writeTable` puts between the cells.
    wg::App::kestinPreferences().Assembler2daSeparator(QStringLiteral("Tab"));
    gTable = root.path() + QStringLiteral("/kvr_lang_bench.2da");
    writeTable(gTable);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Resets the root while the temporary folder still exists; `root` removes it when `main`
    // returns.
    wg::SpecialFolders::setRoot(QString());
    return 0;
}
