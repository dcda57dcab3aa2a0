// Reading and writing speed of TwoDayer on a generated 2DA of 50,000 rows by
// 60 columns (about 20 MB). Target: 50 MB/s or better for both, and a loaded
// table under 10 times its file size in memory.
//
//   TwoDayer_bench                      Google Benchmark runs
//   TwoDayer_bench --memory             peak memory of reading the generated table and
//                                       tables with wide rows
//   TwoDayer_bench a.2da b.2da ...      read, write, read back each file; non-zero
//                                       exit when a cell does not survive
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "formats/TwoDayer.h"
#include "platform/SpecialFolders.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

using namespace wg;

namespace {

// Generates one table and times TwoDayer reading, writing and comparing it; command-line arguments
// switch to measuring memory or round-tripping given files instead. The benchmarks share one text
// through sharedText() and mostly parse it through readFrom(), outside the timed loop unless
// reading is what they time. main sets a temporary root and the Tab separator before any mode
// runs, and both are state that the whole process shares. The memory and round-trip modes report
// failure through the exit code, the benchmarks through SkipWithError.
constexpr int kRows = 50000;
constexpr int kColumns = 60;

// A deterministic table: labels, numbers, "****", words and a few quoted
// cells, in roughly the mix of the games' large tables.
QByteArray generatedTable()
{
    // The fixed seed gives the same table on every run, so that timings can be compared.
    quint64 state = 0x2DA2DA2DAull;
    const auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // Keeps the top 31 bits, because the low bits of such a generator repeat after short
        // cycles and the picks below use % 16.
        return static_cast<quint32>(state >> 33);
    };
    static const char* const kWords[] = {"Longsword", "Shield", "fireball", "ICE_STORM", "bolt", "Arrow", "magic", "x",
                                         "Resistance", "Cold", "acid", "Blessing", "Curse", "Heal", "Aura", "Ray"};
    // The names line holds 59 names, Label and Column2 to Column59; the unnamed row number in
    // front of each row makes up the 60 columns.
    QByteArray text = "2DA V2.0\n\n   Label";
    for (int c = 2; c < kColumns; ++c)
        text += " Column" + QByteArray::number(c);
    text += '\n';
    text.reserve(22 * 1024 * 1024);
    for (int r = 0; r < kRows; ++r) {
        text += QByteArray::number(r);
        text += " Label_" + QByteArray::number(r);
        for (int c = 2; c < kColumns; ++c) {
            text += ' ';
            // Picks 0 to 4 give an empty marker, 5 to 9 a number, 10 to 14 a bare word and 15 two
            // words. The pair needs its quotes because a space otherwise separates cells.
            const quint32 pick = next() % 16;
            if (pick < 5)
                text += "****";
            else if (pick < 10)
                text += QByteArray::number(next() % 1000000);
            else if (pick < 15)
                text += kWords[next() % 16];
            else
                text += QByteArray("\"") + kWords[next() % 16] + ' ' + kWords[next() % 16] + '"';
        }
        text += '\n';
    }
    return text;
}

const QByteArray& sharedText()
{
    // Built on the first call and kept until exit; callers fetch it before their timing loop, so
    // generating it is not measured.
    static const QByteArray text = generatedTable();
    return text;
}

bool readFrom(TwoDayer& table, const QByteArray& bytes)
{
    QBuffer buffer;
    // The data has to be set before the buffer is opened, since QBuffer does not accept new data
    // while open.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return table.Read(buffer, QStringLiteral("bench.2da"));
}

void BM_TwoDayerRead(benchmark::State& state)
{
    const QByteArray& text = sharedText();
    for (auto _ : state) {
        // A new table for each iteration, so freeing the previous one is part of the measured
        // time.
        TwoDayer table;
        const bool ok = readFrom(table, text);
        benchmark::DoNotOptimize(ok);
        if (!ok || table.getTotalRows() != kRows)
            state.SkipWithError("read failed");
    }
    state.SetBytesProcessed(state.iterations() * text.size());
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_TwoDayerRead)->Unit(benchmark::kMillisecond);

void BM_TwoDayerReadFile(benchmark::State& state)
{
    const QByteArray& text = sharedText();
    const QString path = SpecialFolders::Temporary() + QStringLiteral("bench-read.2da");
    {
        // The inner scope closes the file, and so flushes it, before the first timed read opens
        // the same path.
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size()) {
            state.SkipWithError("cannot write the table file");
            return;
        }
    }
    for (auto _ : state) {
        TwoDayer table;
        const bool ok = table.Read(FolderItem(path));
        benchmark::DoNotOptimize(ok);
        if (!ok || table.getTotalRows() != kRows)
            state.SkipWithError("read failed");
    }
    state.SetBytesProcessed(state.iterations() * text.size());
    QFile::remove(path);
}
BENCHMARK(BM_TwoDayerReadFile)->Unit(benchmark::kMillisecond);

void BM_TwoDayerWriteFile(benchmark::State& state)
{
    TwoDayer table;
    if (!readFrom(table, sharedText())) {
        state.SkipWithError("read failed");
        return;
    }
    const QString path = SpecialFolders::Temporary() + QStringLiteral("bench-write.2da");
    for (auto _ : state) {
        const bool ok = table.Write(FolderItem(path));
        benchmark::DoNotOptimize(ok);
    }
    // The size can be taken only after the loop has written the file and before it is removed.
    // Each iteration writes the same table, so the last file stands for them all.
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
    QFile::remove(path);
}
BENCHMARK(BM_TwoDayerWriteFile)->Unit(benchmark::kMillisecond);

void BM_TwoDayerWrite(benchmark::State& state)
{
    TwoDayer table;
    if (!readFrom(table, sharedText())) {
        state.SkipWithError("read failed");
        return;
    }
    qint64 bytes = 0;
    for (auto _ : state) {
        const MemoryBlock block = table.WriteMemBlock();
        // Summed from the written blocks, because the output need not be as long as the text that
        // was read.
        bytes += block.Size();
        benchmark::DoNotOptimize(block.bytes().constData());
    }
    state.SetBytesProcessed(bytes);
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_TwoDayerWrite)->Unit(benchmark::kMillisecond);

void BM_TwoDayerWriteSpaceMode(benchmark::State& state)
{
    App::kestinPreferences().Assembler2daSeparator(QStringLiteral("Space"));
    TwoDayer table;
    if (!readFrom(table, sharedText())) {
        state.SkipWithError("read failed");
        return;
    }
    qint64 bytes = 0;
    for (auto _ : state) {
        const MemoryBlock block = table.WriteMemBlock();
        bytes += block.Size();
        benchmark::DoNotOptimize(block.bytes().constData());
    }
    state.SetBytesProcessed(bytes);
    // The preference outlives this benchmark, so without this line later writes in the same
    // process would still use Space.
    App::kestinPreferences().Assembler2daSeparator(QStringLiteral("Tab"));
}
BENCHMARK(BM_TwoDayerWriteSpaceMode)->Unit(benchmark::kMillisecond);

void BM_TwoDayerDiffEqualTables(benchmark::State& state)
{
    TwoDayer a;
    TwoDayer b;
    // Two separate parses of the same bytes give equal contents in distinct objects, so the loop
    // times a comparison that has no differences to report.
    if (!readFrom(a, sharedText()) || !readFrom(b, sharedText())) {
        state.SkipWithError("read failed");
        return;
    }
    for (auto _ : state) {
        const QString script = a.Diff(&b, QString());
        benchmark::DoNotOptimize(script.constData());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_TwoDayerDiffEqualTables)->Unit(benchmark::kMillisecond);

// Returns the number on the field's line of /proc/self/status, or -1 when there is no such line.
// For "VmRSS:    5120 kB" it gives 5120, as stoll skips the blanks and stops at the unit.
qint64 statusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // The colon keeps a field from matching a longer name that begins with the same letters.
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::stoll(line.substr(key.size()));
    }
    return -1;
}

// Peak memory of reading one file, against the file's size.
bool measureRead(const QString& path, const char* what, qint64 fileSize)
{
    // Taken before the read, so that memory already in use, the caller's text included, is
    // subtracted from both figures below.
    const qint64 baseline = statusKb("VmRSS");
    {
        // The stream must be closed before the read starts, because the 5 may sit in its buffer
        // until then. Without the reset, VmHWM would still hold the peak of an earlier table.
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";  // peak RSS back to the current RSS
    }
    TwoDayer table;
    const auto start = std::chrono::steady_clock::now();
    const bool ok = table.Read(FolderItem(path));
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const qint64 peak = statusKb("VmHWM");
    // Read while the table is still alive, so this includes what it keeps after loading.
    const qint64 held = statusKb("VmRSS");
    const double mb = double(fileSize) / (1024.0 * 1024.0);
    std::printf("%s: file %.1f MB (%d rows x %d columns), read %s in %.0f ms\n", what, mb, table.getTotalRows(),
                table.storeColumnCount(), ok ? "ok" : "refused", ms);
    // The status figures are in units of 1024 bytes: dividing by 1024 gives MB, multiplying gives
    // bytes to set against fileSize. A rise of 20480 over a file of 10485760 bytes prints 20.0 MB
    // and 2.00 x.
    std::printf("  peak while reading: %.1f MB above baseline = %.2f x file size\n", double(peak - baseline) / 1024.0,
                double(peak - baseline) * 1024.0 / double(fileSize));
    std::printf("  held by the loaded table: %.1f MB = %.2f x file size\n", double(held - baseline) / 1024.0,
                double(held - baseline) * 1024.0 / double(fileSize));
    return ok;
}

bool writeBytes(const QString& path, const QByteArray& text)
{
    QFile out(path);
    // Nothing is written if the open fails. The file is closed on return, before the caller reads
    // it.
    return out.open(QIODevice::WriteOnly) && out.write(text) == text.size();
}

// Peak memory of reading the generated table from a file, then of tables with
// wide rows (a few rows of a million cells; a names line of 65,536 columns
// over a few rows), against the file's size.
int memoryMode(const QString& folder)
{
    const QString path = folder + QStringLiteral("/memory.2da");
    bool ok = true;
    {
        const QByteArray text = generatedTable();
        if (!writeBytes(path, text))
            return 2;
        // measureRead stands left of && so that it runs even after an earlier case has failed.
        ok = measureRead(path, "generated table", text.size()) && ok;
    }
    {
        QByteArray text = "2DA V2.0\n\n   A\n";
        // Each pair of letters becomes a letter and a space, "xxxx" turning into "x x ", so a row
        // holds 1,000,000 one-letter cells under a single name.
        const QByteArray row = QByteArray(2 * 1000 * 1000, 'x').replace("xx", "x ");
        for (int r = 0; r < 4; ++r)
            text += QByteArray::number(r) + ' ' + row + '\n';
        if (!writeBytes(path, text))
            return 2;
        ok = measureRead(path, "wide rows", text.size()) && ok;
    }
    {
        QByteArray text = "2DA V2.0\n\n ";
        // Names c1 to c65535, with the row number as the remaining column; the rows below fill
        // just three of them.
        for (int c = 1; c < 65536; ++c)
            text += "c" + QByteArray::number(c) + ' ';
        text += '\n';
        for (int r = 0; r < 4; ++r)
            text += QByteArray::number(r) + " a b c\n";
        if (!writeBytes(path, text))
            return 2;
        ok = measureRead(path, "wide names line", text.size()) && ok;
    }
    return ok ? 0 : 1;
}

// Every cell and name of two tables, "****" and the empty text alike.
bool sameTables(const TwoDayer& a, const TwoDayer& b, QString& why)
{
    // Checked first, so the loop below never asks b for a row it does not have.
    if (a.getTotalRows() != b.getTotalRows()) {
        why = QStringLiteral("rows %1 vs %2").arg(a.getTotalRows()).arg(b.getTotalRows());
        return false;
    }
    // The wider table sets the limit, so extra cells in either one are compared rather than cut
    // off.
    const qint32 columns = std::max(a.storeColumnCount(), b.storeColumnCount());
    for (qint32 r = 0; r < a.getTotalRows(); ++r) {
        for (qint32 c = 0; c < columns; ++c) {
            if (a.getValue(r, c, true) != b.getValue(r, c, true)) {
                // The message names the column before the row, the reverse of getValue. Both
                // values go into one arg call, so a %4 inside the first cell's text is not taken
                // for a place marker.
                why = QStringLiteral("cell [%1, %2]: '%3' vs '%4'").arg(c).arg(r).arg(a.getValue(r, c, false), b.getValue(r, c, false));
                return false;
            }
        }
    }
    for (qint32 c = 1; c < std::max(a.getTotalColumns(), b.getTotalColumns()); ++c) {
        if (a.getColumnName(c) != b.getColumnName(c)) {
            why = QStringLiteral("name of column %1").arg(c);
            return false;
        }
    }
    return true;
}

int roundTrip(const QStringList& paths, const QString& folder)
{
    int failures = 0;
    // Every input overwrites this one copy, so it must be read back before the next file is
    // written.
    const QString copy = folder + QStringLiteral("/roundtrip.2da");
    for (const QString& path : paths) {
        using Clock = std::chrono::steady_clock;
        const double mb = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
        TwoDayer first;
        auto t0 = Clock::now();
        const bool read = first.Read(FolderItem(path));
        const double readMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (!read) {
            std::printf("%s: READ FAILED\n", qPrintable(path));
            ++failures;
            continue;
        }
        t0 = Clock::now();
        // Stays false when Write throws. The check below then skips reading back, which could
        // otherwise load the copy left by the previous file.
        bool written = false;
        try {
            written = first.Write(FolderItem(copy));
        } catch (const std::exception& e) {
            std::printf("%s: WRITE FAILED (%s)\n", qPrintable(path), e.what());
        }
        const double writeMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        TwoDayer again;
        QString why;
        // why is filled only when sameTables finds a difference, so a failed write or reread
        // prints MISMATCH with no cell named.
        const bool same = written && again.Read(FolderItem(copy)) && sameTables(first, again, why);
        std::printf("%s: %d rows x %d columns, %.3f MB; read %.2f ms (%.0f MB/s), write %.2f ms (%.0f MB/s); cells %s%s\n",
                    qPrintable(path), first.getTotalRows(), first.storeColumnCount(), mb, readMs,
                    readMs > 0 ? mb / (readMs / 1000.0) : 0.0, writeMs, writeMs > 0 ? mb / (writeMs / 1000.0) : 0.0,
                    same ? "all survived" : "MISMATCH ", qPrintable(why));
        if (!same)
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Preferences and temporary files live in a throwaway root, never the user's.
    QTemporaryDir root;
    if (!root.isValid())
        return 2;
    SpecialFolders::setRoot(root.path());
    App::kestinPreferences().Assembler2daSeparator(QStringLiteral("Tab"));

    QStringList paths;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.endsWith(QStringLiteral(".2da"), Qt::CaseInsensitive))
            paths << arg;
    }
    int result = 0;
    // Paths win: one .2da argument is enough for --memory to be ignored, and --memory itself
    // counts only as the first argument.
    if (!paths.isEmpty()) {
        result = roundTrip(paths, root.path());
    } else if (argc > 1 && QByteArrayView(argv[1]) == "--memory") {
        result = memoryMode(root.path());
    } else {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    // Reset here because root deletes its folder when main returns.
    SpecialFolders::setRoot(QString());
    return result;
}
