// The archive window on generated archives: listing 20,000 entries, importing
// 5,000 files into them, removing 10,000 selected rows, and extracting every
// entry of a 100,000-entry archive through the window's export (select all,
// Export), the files written then checked against the archive's bytes.
//
// "--export <archive>" runs one such export in this fresh process and prints
// its CPU time and peak memory.

#include "../../tests/archives/ArchiveBytes.h"
#include "archives/ArchiveGameLink.h"
#include "archives/ERF.h"
#include "archives/gui/WindDocERF.h"
#include "foundation_gui/ListBoxWPaste.h"
#include "platform/DialogService.h"
#include "platform/Services.h"
#include "platform/SpecialFolders.h"
#include "support/ProcessMemory.h"
#include "support/QuietDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>

using namespace wg;
using namespace wg::test;

namespace {

// Drives a real archive window, off screen, through opening, importing, removing and exporting,
// with its dialogs replaced by a quiet service. Test archives and import files are made on first
// use under one temporary root and reused by name, so later benchmarks do not pay for them again.
// Each pass works on a fresh window, as importing and removing change its list. This pointer must
// be set before any helper runs; main points it at a local folder object that outlives all the
// benchmarks.
QTemporaryDir* s_root = nullptr;

// The entry count is part of the file name, so each size is built once. Entry 12 is named entry12
// and holds the text 12.
QString archiveOf(int entries)
{
    const QString path = s_root->path() + QStringLiteral("/a%1.mod").arg(entries);
    if (QFile::exists(path))
        return path;
    QList<ErfEntry> list;
    const quint16 type = quint16(ArchiveGameLink::resourceTypeForExtension(QStringLiteral("txt")));
    for (int i = 0; i < entries; ++i)
        list.append({QByteArray("entry") + QByteArray::number(i), type, QByteArray::number(i)});
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write(buildErf("MOD ", "V1.1", {}, list));
    return path;
}

// The names new0, new1 and so on differ from the archive's entry0, entry1, so no imported file
// shares a name with an entry already listed.
QList<FolderItem> filesToImport(int count)
{
    const QString folder = s_root->path() + QStringLiteral("/import%1").arg(count);
    QList<FolderItem> files;
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        const QString path = folder + QStringLiteral("/new%1.txt").arg(i);
        if (!QFile::exists(path)) {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write("x");
        }
        files.append(FolderItem(path));
    }
    return files;
}

void ListArchive(benchmark::State& state)
{
    const QString file = archiveOf(20000);
    for (auto _ : state) {
        // Building and destroying the window belong to the measured time here, unlike in the
        // export benchmark.
        WindDocERF window;
        benchmark::DoNotOptimize(window.OpenERF(file));
    }
}
BENCHMARK(ListArchive)->Unit(benchmark::kMillisecond);

void Import5000Into20000(benchmark::State& state)
{
    const QString file = archiveOf(20000);
    const QList<FolderItem> files = filesToImport(5000);
    for (auto _ : state) {
        state.PauseTiming();
        // A new window for each pass, so that every import starts from 20,000 rows and not from
        // the result of the last one.
        WindDocERF window;
        (void)window.OpenERF(file);
        state.ResumeTiming();
        window.ImportFile(files);
        benchmark::DoNotOptimize(window.resourceModel()->count());
    }
}
BENCHMARK(Import5000Into20000)->Unit(benchmark::kMillisecond);

void Remove10000Selected(benchmark::State& state)
{
    const QString file = archiveOf(20000);
    for (auto _ : state) {
        state.PauseTiming();
        WindDocERF window;
        (void)window.OpenERF(file);
        QItemSelection selection;
        // Takes rows 0, 2, 4 up to 19998. No two are adjacent, so the selection consists of 10,000
        // separate ranges, each covering columns 0 to 3.
        for (int row = 0; row < 20000; row += 2)
            selection.select(window.resourceModel()->index(row, 0), window.resourceModel()->index(row, 3));
        // Handed over in one call, so the selection model reports one change instead of 10,000.
        window.resourceList()->selectionModel()->select(selection, QItemSelectionModel::Select);
        state.ResumeTiming();
        window.RemoveSelected();
        benchmark::DoNotOptimize(window.resourceModel()->count());
    }
}
BENCHMARK(Remove10000Selected)->Unit(benchmark::kMillisecond);

using bench::dialogs;

// The result leaves out the state's low 8 bits, which repeat after short periods; largeArchive
// takes it modulo 6 and 800.
quint32 nextRandom(quint32& seed)
{
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFFFF;
}

// 100,000 entries of six types, about 600 bytes each (the export then
// measures the per-file work more than the disk), as a V1.0 module.
QString largeArchive()
{
    const QString path = s_root->path() + QStringLiteral("/large.mod");
    if (QFile::exists(path))
        return path;
    constexpr quint16 kTypes[] = {2017, 2009, 2027, 2029, 3, 2002};
    QList<ErfEntry> list;
    list.reserve(100000);
    quint32 seed = 777;
    for (int i = 0; i < 100000; ++i) {
        const quint16 type = kTypes[nextRandom(seed) % 6];
        // Gives 200 to 999 bytes.
        QByteArray bytes(200 + qint32(nextRandom(seed) % 800), Qt::Uninitialized);
        for (qsizetype b = 0; b < bytes.size(); ++b)
            bytes[b] = char((i * 31 + b) & 0xFF);
        // Seven digits make names like res_0000042, 11 characters long, within the 16 that a V1.0
        // key holds.
        list.append({"res_" + QByteArray::number(i).rightJustified(7, '0'), type, bytes});
    }
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write(buildErf("MOD ", "V1.0", {}, list));
    return path;
}

// Every file of the folder holds the bytes of the archive's entry of its name.
bool sameAsArchive(const QString& folder, const QString& archive, qsizetype& files)
{
    ERF erf;
    if (!erf.Read(FolderItem(archive)))
        return false;
    // Stored before the comparison, so the caller can report the count even when the check fails.
    // If the archive does not read, files is left as it was.
    files = QDir(folder).entryList(QDir::Files).size();
    if (files != erf.getTotalRows())
        return false;
    // With the counts equal and the entry names distinct, finding each entry's file also proves
    // that the folder holds no extra ones.
    for (qint32 i = 0; i < erf.getTotalRows(); ++i) {
        QFile f(folder + u'/' + erf.getResFullNameForIndex(i));
        if (!f.open(QIODevice::ReadOnly) || f.readAll() != erf.getResDataForIndex(i))
            return false;
    }
    return true;
}

double peakMiB() { return double(bench::statusKiB("VmHWM:")) / 1024.0; }

// Target: at least 1.5 times faster in CPU time than the per-entry export it
// replaced (3 iterations; each into a fresh folder).
void BM_ErfWindowExport100k(benchmark::State& state)
{
    const QString file = largeArchive();
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir out(QDir::tempPath() + QStringLiteral("/wg-erf-export-XXXXXX"));
        // On the heap so that it can be deleted while the clock is paused; a local object would be
        // destroyed after timing resumes.
        auto* window = new WindDocERF;
        if (!window->OpenERF(file))
            state.SkipWithError("did not read");
        window->resourceList()->selectAll();
        // Emptied so that any message found after the export comes from this export.
        dialogs().messages.clear();
        // Reset after opening and selecting: the peak then covers the export on top of what the
        // window already holds.
        bench::resetPeak();
        state.ResumeTiming();
        window->ExportSelected(FolderItem(out.path()));
        state.PauseTiming();
        // Read before sameAsArchive, which loads the archive a second time. The largest value of
        // all passes is kept.
        peak = std::max(peak, peakMiB());
        qsizetype files = 0;
        if (!dialogs().messages.isEmpty() || !sameAsArchive(out.path(), file, files))
            state.SkipWithError(qPrintable(QStringLiteral("the export differs from the archive (%1 files): %2")
                                               .arg(files)
                                               .arg(dialogs().messages.join(u' '))));
        state.counters["files"] = double(files);
        delete window;
        out.remove();
        state.ResumeTiming();
    }
    state.counters["peak_MiB"] = peak;
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_ErfWindowExport100k)->Unit(benchmark::kMillisecond)->Iterations(3);

// One export in this fresh process, with its CPU time and the process's peak.
int exportOnce(const QString& path)
{
    // Starts before the window is built, so the printed CPU time includes opening the archive and
    // selecting its rows.
    const std::clock_t start = std::clock();
    WindDocERF window;
    if (!window.OpenERF(path)) {
        std::printf("%s: not an archive\n", qPrintable(path));
        return 1;
    }
    QTemporaryDir out(QDir::tempPath() + QStringLiteral("/wg-erf-export-XXXXXX"));
    window.resourceList()->selectAll();
    window.ExportSelected(FolderItem(out.path()));
    const double cpuMs = double(std::clock() - start) * 1000.0 / CLOCKS_PER_SEC;
    // Taken before the files are counted: the count's own list is not the export's.
    const double peak = peakMiB();
    std::printf("%s: exported %lld files in %.1f ms of CPU, peak %.1f MiB%s%s\n", qPrintable(path),
                qlonglong(QDir(out.path()).entryList(QDir::Files).size()), cpuMs, peak,
                dialogs().messages.isEmpty() ? "" : "; report:\n",
                qPrintable(dialogs().messages.join(u'\n').replace(u'\r', u'\n')));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before the application object is made, since Qt picks its platform plugin
    // there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir root;
    s_root = &root;
    SpecialFolders::setRoot(root.path());
    // Stays in scope until main returns, so messages from every window reach the list that the
    // export code inspects.
    const ScopedService<DialogService> quiet(&dialogs(), Services::setDialogs, Services::installedDialogs);
    // Requires a path after the option; without one, the program goes on to the benchmarks.
    if (argc > 2 && QByteArray(argv[1]) == "--export")
        return exportOnce(QString::fromLocal8Bit(argv[2]));
    if (argc > 1 && QByteArray(argv[1]) == "--keep-data") {
        // Without this the root folder would be deleted on return, together with the archive whose
        // path is printed.
        root.setAutoRemove(false);
        std::printf("%s\n", qPrintable(largeArchive()));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
