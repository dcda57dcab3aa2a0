// Speed of an update script in mode "Batch": 5,000 lines (cell edits, bit
// edits, current-row edits, talk-table values, a column fill and a
// renumbering) on a 16,000-row table, the table written back at the end of
// the run. Target: 200 ms or less per run.
#include "formats/TwoDayer.h"
#include "formats/UpdateInterpreter.h"
#include "platform/SpecialFolders.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace wg;

namespace {

// Shared by the table and the script: row numbers in the script are taken modulo this value, so an
// edit never addresses a row the table lacks.
constexpr int kRows = 16000;

QByteArray generatedTable()
{
    // The heading has seven names, while each data line has eight fields because it opens with its
    // row number. Row 4 becomes "4 Spell_4 1004 2004 0x04 M A 4"; a row divisible by 3 gets "****"
    // under School.
    QByteArray text = "2DA V2.0\n\n   Label Name Desc Flags Range School Innate\n";
    for (int r = 0; r < kRows; ++r) {
        text += QByteArray::number(r) + " Spell_" + QByteArray::number(r) + ' ' + QByteArray::number(1000 + r) + ' '
                + QByteArray::number(2000 + r) + " 0x0" + QByteArray::number(r % 8) + " M " + (r % 3 ? "A" : "****")
                + ' ' + QByteArray::number(r % 10) + '\n';
    }
    return text;
}

QString generatedScript()
{
    // Two opening lines, the loop up to 4998 and the two closing commands make 5,000 lines, the
    // number the benchmark reports as items.
    QStringList lines{QStringLiteral("#Difference Summary:"), QStringLiteral("use: spells.2da")};
    for (int i = 0; lines.size() < 4998; ++i) {
        // 37 shares no factor with 16,000, so no row number comes up twice within one script. The
        // cases run in a fixed cycle: i = 1 writes "SetRow: 37", and i = 2 follows it with an edit
        // of currow.
        const int row = (i * 37) % kRows;
        switch (i % 5) {
        case 0: lines << QStringLiteral("# Row %1").arg(row); break;
        case 1: lines << QStringLiteral("SetRow: %1").arg(row); break;
        case 2: lines << QStringLiteral("set: currow, Name to %1").arg(i); break;
        case 3: lines << QStringLiteral("SETBIT: %1,Flags with 3 to 1").arg(row); break;
        case 4: lines << QStringLiteral("SETCUSTOMVAL: %1,Desc to %2").arg(row).arg(i); break;
        }
    }
    lines << QStringLiteral("FILLCOLUMN: Range to S") << QStringLiteral("RENUMBER:");
    return lines.join(u'\r');
}

void BM_UpdateInterpreterBatchRun(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString out = dir.path() + QStringLiteral("/out/");
    QDir().mkpath(out);
    const QString ref = dir.path() + QStringLiteral("/ref/");
    QDir().mkpath(ref);
    QFile file(ref + QStringLiteral("spells.2da"));
    if (!file.open(QIODevice::WriteOnly) || file.write(generatedTable()) < 0) {
        state.SkipWithError("could not write the table");
        return;
    }
    // Closed before the interpreter runs, so that no bytes are still waiting in QFile's buffer
    // when the table is read.
    file.close();
    const QString script = generatedScript();
    UpdateInterpreter interpreter;
    interpreter.setTargetFolder(FolderItem(ref));
    interpreter.setAssemblyFolder(FolderItem(out));
    // The first run reads the table; the timed runs work on the cached one.
    interpreter.setRawScript(script);
    interpreter.Run(QStringLiteral("Batch"));
    for (auto _ : state) {
        interpreter.setRawScript(script);
        interpreter.Run(QStringLiteral("Batch"));
    }
    // The 5000 has to follow the line count of generatedScript(), or the items per second come out
    // wrong.
    state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(BM_UpdateInterpreterBatchRun)->Unit(benchmark::kMillisecond);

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
    // Cleared while the temporary directory still exists; root is removed when main returns.
    SpecialFolders::setRoot(QString());
    return 0;
}
