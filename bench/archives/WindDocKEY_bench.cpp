// The KEY window's own paths on large indexes: open and list every name (the
// calls its list makes for each row), sort by size, and export every resource
// through the window's export loop.
//
// Inputs, generated with the archive tests' KEY and BIF writers in /tmp:
//  - "100k": 100,000 resources in 10 BIFs, every BIF present (about 60 MB);
//  - "nwnbase": shaped like the Enhanced Edition's nwn_base.key, 99,856
//    resources naming 20 BIFs of which only one (4,993 resources) is present,
//    as a user's install with moved data has it;
//  - "real": ../shared/realdata/keybif/nwn_base.key read in place when present
//    (only its pkg4.bif lies beside it).
// Each benchmark reports the peak resident memory of its run (counter
// peak_MiB; the process's start-up and Qt's share included) besides the CPU
// time, and the most any run read (counter read_MiB, the BIFs' checks
// included). Targets: listing at most half the CPU time of the fastest peer's and
// about 25 MiB at the peak; the mostly-missing export at least 1.5 times the
// fastest peer; the 100k export at least 1.5 times it.
//
// "--list <file.key>" and "--export <file.key>" run one listing or one export
// in this fresh process and print its CPU time and peak memory;
// "--key-only <file.key>" lists every key through the KEY class alone;
// "--rows <file.key>" lists every row's three texts as the window's list
// gives them, with no window.
#include "../../tests/archives/ArchiveBytes.h"
#include "archives/BIF.h"
#include "archives/KEY.h"
#include "archives/gui/KeyRowSource.h"
#include "archives/gui/ResourceListModel.h"
#include "archives/gui/WindDocKEY.h"
#include "foundation_gui/ListBoxWPaste.h"
#include "platform/DialogService.h"
#include "platform/Services.h"
#include "platform/SpecialFolders.h"
#include "support/ProcessMemory.h"
#include "support/QuietDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <ctime>

using namespace wg;

namespace {

constexpr qint32 kBif = 1048576;  // id = BIF index x 2^20 + item index

using bench::dialogs;

quint32 nextRandom(quint32& seed)
{
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFFFF;
}

struct TypeMix {
    const char* ext;
    quint16 type;
    qint32 minSize;
    qint32 spread;
};
// Mean about 600 bytes: the export then measures the loop more than the disk.
constexpr TypeMix kMix[] = {{"2da", 2017, 200, 800}, {"nss", 2009, 300, 900}, {"utc", 2027, 300, 600},
                            {"dlg", 2029, 200, 900}, {"tga", 3, 400, 1200},   {"mdl", 2002, 300, 900}};

// A KEY of `count` resources spread over `bifs` BIFs in turn; only the BIFs
// in `present` are written. Gives the KEY's path and the number of resources
// whose BIF is present.
struct GeneratedKey {
    QString path;
    qint32 count = 0;
    qint32 writable = 0;
};

GeneratedKey generate(const QString& folder, const QString& name, qint32 count, qint32 bifs, QList<qint32> present)
{
    QDir(folder).mkpath(QStringLiteral("data"));
    QList<QByteArray> bifNames;
    for (qint32 b = 0; b < bifs; ++b)
        bifNames.append("data\\pkg" + QByteArray::number(b) + ".bif");
    QList<test::KeyEntry> keys;
    keys.reserve(count);
    QList<QList<QByteArray>> contents(bifs);
    quint32 seed = 1234;
    GeneratedKey out;
    out.count = count;
    for (qint32 i = 0; i < count; ++i) {
        const TypeMix& t = kMix[nextRandom(seed) % (sizeof(kMix) / sizeof(kMix[0]))];
        const qint32 b = i % bifs;
        const qint32 item = i / bifs;
        keys.append({"res_" + QByteArray::number(i).rightJustified(7, '0'), t.type, b * kBif + item});
        if (present.contains(b)) {
            contents[b].append(QByteArray(t.minSize + qint32(nextRandom(seed) % quint32(t.spread)), char('a' + i % 26)));
            ++out.writable;
        }
    }
    for (const qint32 b : std::as_const(present)) {
        QFile f(folder + QStringLiteral("/data/pkg%1.bif").arg(b));
        (void)f.open(QIODevice::WriteOnly);
        f.write(test::buildBif(contents.at(b)));
    }
    out.path = folder + u'/' + name;
    QFile k(out.path);
    (void)k.open(QIODevice::WriteOnly);
    k.write(test::buildKey(bifNames, keys));
    return out;
}

struct Inputs {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/wg-key-bench-XXXXXX")};
    GeneratedKey full;     ///< 100,000 resources, 10 BIFs, all present
    GeneratedKey nwnBase;  ///< 99,856 resources, 20 BIFs, one present
    QString real;

    Inputs()
    {
        full = generate(dir.path() + QStringLiteral("/full"), QStringLiteral("chitin.key"), 100000, 10,
                        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
        nwnBase = generate(dir.path() + QStringLiteral("/nwnbase"), QStringLiteral("nwn_base.key"), 99856, 20, {4});
        const QString realKey = QStringLiteral(WG_REALDATA_DIR "/keybif/nwn_base.key");
        if (QFileInfo::exists(realKey))
            real = realKey;
    }
};

Inputs& inputs()
{
    static Inputs i;
    return i;
}

// Sets the peak back to what the process holds now, with freed heap given back.
void startPeak()
{
    malloc_trim(0);
    bench::resetPeak();
}
double peakMiB() { return double(bench::statusKiB("VmHWM:")) / 1024.0; }

// What the list shows of every row: the name, type and size columns and the
// row's key, as painting and a walk over the list ask for them.
qint64 listEveryRow(const ResourceListModel& model)
{
    qint64 chars = 0;
    const int rows = model.rowCount();
    for (int r = 0; r < rows; ++r) {
        chars += model.data(model.index(r, 0), Qt::DisplayRole).toString().size();
        chars += model.data(model.index(r, 1), Qt::DisplayRole).toString().size();
        chars += model.data(model.index(r, 2), Qt::DisplayRole).toString().size();
        chars += model.data(model.index(r, 0), Qt::UserRole).toString().size();
    }
    return chars;
}

void openAndList(benchmark::State& state, const QString& path, qint32 expected)
{
    double peak = 0;
    double read = 0;
    for (auto _ : state) {
        state.PauseTiming();
        startPeak();
        const long long readBefore = bench::bytesRead();
        state.ResumeTiming();
        {
            WindDocKEY window;
            if (!window.OpenKEY(path) || window.resourceModel()->rowCount() != expected)
                state.SkipWithError("the KEY did not list");
            benchmark::DoNotOptimize(listEveryRow(*window.resourceModel()));
            state.PauseTiming();
            peak = std::max(peak, peakMiB());
            // Whatever the listing set going behind the window's back too.
            for (qint32 b = 0; b < window.KeyObject()->BifCount(); ++b)
                if (BIF* bif = window.KeyObject()->BifFile(b))
                    benchmark::DoNotOptimize(bif->known().isSettled());
            read = std::max(read, double(bench::bytesRead() - readBefore) / (1 << 20));
            state.ResumeTiming();
        }
    }
    state.counters["peak_MiB"] = peak;
    state.counters["read_MiB"] = read;
    state.SetItemsProcessed(state.iterations() * expected);
}

void BM_KeyWindowList100k(benchmark::State& state) { openAndList(state, inputs().full.path, inputs().full.count); }
BENCHMARK(BM_KeyWindowList100k)->Unit(benchmark::kMillisecond);

void BM_KeyWindowListNwnBaseShaped(benchmark::State& state)
{
    openAndList(state, inputs().nwnBase.path, inputs().nwnBase.count);
}
BENCHMARK(BM_KeyWindowListNwnBaseShaped)->Unit(benchmark::kMillisecond);

void BM_KeyWindowListReal(benchmark::State& state)
{
    if (inputs().real.isEmpty()) {
        state.SkipWithError("no real nwn_base.key");
        return;
    }
    openAndList(state, inputs().real, 99856);
}
BENCHMARK(BM_KeyWindowListReal)->Unit(benchmark::kMillisecond);

// The KEY class alone: read and every name by position.
void BM_KeyReadAndNames(benchmark::State& state)
{
    for (auto _ : state) {
        KEY key;
        if (!key.Read(FolderItem(inputs().full.path)))
            state.SkipWithError("did not read");
        qint64 chars = 0;
        for (qint32 i = 0; i < key.getTotalRows(); ++i)
            chars += key.getResFullNameForIndex(i).size();
        benchmark::DoNotOptimize(chars);
    }
    state.SetItemsProcessed(state.iterations() * inputs().full.count);
}
BENCHMARK(BM_KeyReadAndNames)->Unit(benchmark::kMillisecond);

void BM_KeyWindowSortBySize(benchmark::State& state)
{
    WindDocKEY window;
    (void)window.OpenKEY(inputs().full.path);
    int direction = 1;
    for (auto _ : state) {
        window.resourceList()->setColumnSortDirection(2, direction);
        window.resourceList()->setSortedColumn(2);
        window.resourceList()->Sort();
        direction = -direction;
    }
}
BENCHMARK(BM_KeyWindowSortBySize)->Unit(benchmark::kMillisecond);

// Select every row and export through the window's loop, as "select all" and
// Export do; the files that could be written are counted afterwards.
void exportAll(benchmark::State& state, const QString& path, qint32 writable)
{
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir out(QDir::tempPath() + QStringLiteral("/wg-key-export-XXXXXX"));
        auto* window = new WindDocKEY;
        if (!window->OpenKEY(path))
            state.SkipWithError("did not read");
        window->resourceList()->selectAll();
        dialogs().messages.clear();
        startPeak();
        state.ResumeTiming();
        window->ExportSelected(FolderItem(out.path()));
        state.PauseTiming();
        peak = std::max(peak, peakMiB());
        const qint64 files = QDir(out.path()).entryList(QDir::Files).size();
        if (files != writable)
            state.SkipWithError(qPrintable(QStringLiteral("%1 files written, %2 expected").arg(files).arg(writable)));
        state.counters["files"] = double(files);
        state.counters["message_lines"] = dialogs().messages.isEmpty()
            ? 0.0
            : double(dialogs().messages.last().count(u'\r'));
        delete window;
        out.remove();
        state.ResumeTiming();
    }
    state.counters["peak_MiB"] = peak;
}

void BM_KeyWindowExportMostlyMissing(benchmark::State& state)
{
    exportAll(state, inputs().nwnBase.path, inputs().nwnBase.writable);
}
BENCHMARK(BM_KeyWindowExportMostlyMissing)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_KeyWindowExportReal(benchmark::State& state)
{
    if (inputs().real.isEmpty()) {
        state.SkipWithError("no real nwn_base.key");
        return;
    }
    KEY key;
    (void)key.Read(FolderItem(inputs().real));
    qint32 writable = 0;
    for (qint32 i = 0; i < key.getTotalRows(); ++i)
        writable += key.getResDataSizeForIndex(i) >= 0 && key.itemAt(i)->BifParent() ? 1 : 0;
    exportAll(state, inputs().real, writable);
}
BENCHMARK(BM_KeyWindowExportReal)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_KeyWindowExport100k(benchmark::State& state) { exportAll(state, inputs().full.path, inputs().full.count); }
BENCHMARK(BM_KeyWindowExport100k)->Unit(benchmark::kMillisecond)->Iterations(3);

// One step in this fresh process, with its CPU time and the process's peak.
int runOnce(const QString& mode, const QString& path)
{
    const std::clock_t start = std::clock();
    WindDocKEY window;
    if (!window.OpenKEY(path)) {
        std::printf("%s: not a KEY index\n", qPrintable(path));
        return 1;
    }
    if (mode == u"--list") {
        const qint64 chars = listEveryRow(*window.resourceModel());
        std::printf("%s: listed %d rows (%lld characters) in %.1f ms of CPU, peak %.1f MiB\n", qPrintable(path),
                    window.resourceModel()->rowCount(), chars,
                    double(std::clock() - start) * 1000.0 / CLOCKS_PER_SEC, peakMiB());
        return 0;
    }
    QTemporaryDir out(QDir::tempPath() + QStringLiteral("/wg-key-export-XXXXXX"));
    window.resourceList()->selectAll();
    window.ExportSelected(FolderItem(out.path()));
    const double cpuMs = double(std::clock() - start) * 1000.0 / CLOCKS_PER_SEC;
    // Taken before the files are counted: the count's own list is not the export's.
    const double peak = peakMiB();
    std::printf("%s: exported %lld files in %.1f ms of CPU, peak %.1f MiB; report:\n%s\n", qPrintable(path),
                qlonglong(QDir(out.path()).entryList(QDir::Files).size()), cpuMs, peak,
                qPrintable(dialogs().messages.join(u'\n').replace(u'\r', u'\n')));
    return 0;
}

// The KEY class alone, as a listing tool uses it: every row's key, with no
// window and no application object, so the peak shows what the index itself
// adds to a process that has loaded the program's libraries.
int listKeyOnly(const QString& path)
{
    const std::clock_t start = std::clock();
    KEY key;
    if (!key.Read(FolderItem(path))) {
        std::printf("%s: not a KEY index\n", qPrintable(path));
        return 1;
    }
    qint64 chars = 0;
    for (qint32 row = 0; row < key.listedCount(); ++row)
        chars += key.listedKey(row).size();
    std::printf("%s: the KEY alone listed %d keys (%lld characters) in %.1f ms of CPU, peak %.1f MiB\n",
                qPrintable(path), key.listedCount(), chars, double(std::clock() - start) * 1000.0 / CLOCKS_PER_SEC,
                peakMiB());
    return 0;
}

// The KEY window's listing without a window: the KEY read, its BIF popup's
// texts, the window's row source and the list model's three texts of every
// row (name, type, size), as the view asks for them. Target: at least 10 %
// less CPU than the build before it on the generated 100,000-key index and on
// the real nwn_base.key, in a fresh process (median of alternating runs).
// Measured on a shared 8-core machine under a load of 12 to 20, so single runs
// varied by half: the table read in pieces hashed while in the cache, the word
// path for 16-byte names and ASCII resref texts, and the list model's kept size
// texts and row count took the median of 15 alternating runs on one core from
// 69.9 to 59.7 ms (100,000 keys, -15 %) and from 57.2 to 53.4 ms (real
// nwn_base.key, -7 %); 21 unpinned runs: 51.3 to 47.1 ms and 43.0 to 40.2 ms.
// Instructions of the whole process (valgrind): 246.7 M to 195.8 M (-21 %) and
// 220.7 M to 190.3 M (-14 %), of which about 25 M are the dynamic loader's.
// Peak 21.5 to 21.7 MiB and 21.2 to 21.4 MiB.
// Next target: at least 10 % fewer instructions for the whole process on both
// indexes. The list model's own cell bounds, the second walk of the key table
// hashing only the entries whose filter places met, and one call for a row's
// BIF and item took them (valgrind, median of 5 runs on one core) from 190.7 M
// to 159.3 M (100,000 keys, -16.5 %) and from 185.2 M to 153.8 M (real
// nwn_base.key, -16.9 %) in a RelWithDebInfo build, and in a Release build from
// 185.9 M to 154.8 M (-16.7 %) and from 179.7 M to 148.6 M (-17.3 %); an empty
// KEY stays at 20.3 M, nine tenths of it the dynamic loader binding the Qt
// libraries. The other modes, Release: --key-only -10.6 %, --list -11.7 %,
// --export -0.9 % (100,000 keys) and -6.1 % (real), CPU time the same within
// the runs' spread; the peak of --key-only and --list grows by 0.4 MiB while
// the table is read (four bytes an entry of filter places).
int listRowsOnly(const QString& path)
{
    const std::clock_t start = std::clock();
    auto key = std::make_shared<KEY>();
    if (!key->Read(FolderItem(path))) {
        std::printf("%s: not a KEY index\n", qPrintable(path));
        return 1;
    }
    qint64 chars = 0;
    for (qint32 b = 0; b < key->BifCount(); ++b) {
        BIF* bif = key->BifFile(b);
        chars += bif ? bif->FilePath().size() : 0;
        if (bif)
            bif->recordIdentity();
    }
    ResourceListModel model;
    model.setSource(std::make_shared<KeyRowSource>(key));
    const int rows = model.rowCount();
    for (int r = 0; r < rows; ++r) {
        for (int column = 0; column < 3; ++column)
            chars += model.data(model.index(r, column), Qt::DisplayRole).toString().size();
    }
    std::printf("%s: the rows alone listed %d rows (%lld characters) in %.1f ms of CPU, peak %.1f MiB\n",
                qPrintable(path), rows, chars, double(std::clock() - start) * 1000.0 / CLOCKS_PER_SEC, peakMiB());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && QByteArray(argv[1]) == "--key-only")
        return listKeyOnly(QString::fromLocal8Bit(argv[2]));
    if (argc > 2 && QByteArray(argv[1]) == "--rows")
        return listRowsOnly(QString::fromLocal8Bit(argv[2]));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir root;
    SpecialFolders::setRoot(root.path());
    const ScopedService<DialogService> quiet(&dialogs(), Services::setDialogs, Services::installedDialogs);
    if (argc > 2 && (QByteArray(argv[1]) == "--list" || QByteArray(argv[1]) == "--export"))
        return runOnce(QString::fromLatin1(argv[1]), QString::fromLocal8Bit(argv[2]));
    if (argc > 1 && QByteArray(argv[1]) == "--keep-data") {
        inputs().dir.setAutoRemove(false);
        std::printf("%s\n%s\n", qPrintable(inputs().full.path), qPrintable(inputs().nwnBase.path));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    (void)inputs();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
