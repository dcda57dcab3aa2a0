// Archive speed: 100,000 generated resources of mixed types (about 310 MB),
// once as a KEY with 10 BIFs and once as one ERF V1.1 archive, in /tmp.
// Steps: open each (header, tables, names), export every resource, write the
// ERF anew (peak memory counted from the write's start) and read it back.
//
// Given paths instead, it works on each file by its extension:
//  - ERF family (.erf .mod .hak .pwc .sav .nwm, any case): read, list, extract
//    all, write to a temporary file of the same extension, read back and
//    compare type word, version, description, localized strings and entries;
//  - .key: read, list and extract every resource whose BIF lies where the KEY
//    names it, checking each size against its BIF; resources whose BIF is
//    missing are counted and reported.
// Each archive and BIF is opened once for all its extractions (size checks
// included). A file that is refused is named with the reason; the program
// exits non-zero when a file does not read, a comparison fails, or a path is
// of no kind it handles, and leaves no temporary folder behind. --keep-data generates the set, leaves it in /tmp
// and prints its KEY and ERF paths.
#include "archives/BIF.h"
#include "archives/ERF.h"
#include "archives/KEY.h"
#include "support/PathMode.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <optional>

using namespace wg;

namespace {

// Measures how fast archives open, export and write, on a generated set or on files named on the
// command line. The set is built once, on the first call of data(), from a list with a fixed seed;
// the KEY, its BIFs and the ERF all describe that same list, so both formats carry equal work. In
// path mode each file goes through its steps in order, with a timer read between them, and the
// outcome feeds the exit code. Memory peaks come from the kernel's high-water mark, which covers
// everything since its last reset, so the order of resetting, working and sampling matters.
constexpr qint32 kResources = 100000;
// Must divide kResources without remainder: every BIF gets kResources / kBifs items (10,000 here),
// and a remainder would be named in the KEY but written to no BIF.
constexpr qint32 kBifs = 10;

// One kind of resource. Sizes run from minSize to minSize + spread - 1, so the 2da row gives 200
// to 4199 bytes; spread must not be 0, as it is used as a divisor.
struct TypeMix {
    quint16 type;
    const char* ext;
    qint32 minSize;
    qint32 spread;
};
// Sizes chosen so the mean is about 3.1 KB, as in the games' own data.
constexpr TypeMix kMix[] = {
    {2017, "2da", 200, 4000}, {2009, "nss", 300, 5000}, {2027, "utc", 600, 1200}, {2029, "dlg", 400, 6400},
    {3, "tga", 1000, 11000},   {2002, "mdl", 500, 5000}, {4, "wav", 2400, 4800},   {2025, "uti", 300, 600},
};

// Linear congruential step that leaves its new state in seed; the unsigned product wraps modulo
// 2^32 by definition. The low 8 bits are dropped because they repeat after short periods, which
// would show once a caller takes a small remainder. Results lie in 0 to 16,777,215.
quint32 nextRandom(quint32& seed)
{
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFFFF;
}

struct Resource {
    QByteArray resref;
    quint16 type;
    qint32 size;
};

// The seed is fixed, so each run gets the same types and sizes. Every resource takes two draws,
// type first and size second; changing that order or adding a draw changes the whole set. Names
// such as res_000034 have 10 characters and fit the 16-byte name field of a KEY.
QList<Resource> resourceList()
{
    QList<Resource> list;
    list.reserve(kResources);
    quint32 seed = 4242;
    for (qint32 i = 0; i < kResources; ++i) {
        const TypeMix& t = kMix[nextRandom(seed) % (sizeof(kMix) / sizeof(kMix[0]))];
        list.append({"res_" + QByteArray::number(i).rightJustified(6, '0'), t.type,
                     t.minSize + qint32(nextRandom(seed) % quint32(t.spread))});
    }
    return list;
}

// Bytes count upwards from index * 31, modulo 256: resource 2 starts 62, 63, 64. Neighbouring
// resources therefore start differently, and the content can be made again from index and size
// without being stored.
QByteArray content(qint32 index, qint32 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint32 i = 0; i < size; ++i)
        bytes[i] = char((index * 31 + i) & 0xFF);
    return bytes;
}

// Overwrites four bytes in place and does not grow the array, so at + 4 must not exceed its size.
void le32(QByteArray& b, qint64 at, qint32 v) { qToLittleEndian<qint32>(v, b.data() + at); }

// The data set on disk, complete once the constructor returns. The folder goes with the object
// unless its auto-removal is switched off; bytes and largest describe the payload alone, without
// headers and tables.
struct Generated {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/wg-archive-bench-XXXXXX")};
    QString key;
    QString erf;
    qint64 bytes = 0;
    qint32 largest = 0;

    Generated()
    {
        const QList<Resource> list = resourceList();
        QDir(dir.path()).mkpath(QStringLiteral("data"));
        // BIFs: resources i with i % 10 == b, each BIF's items in order.
        QList<QByteArray> names;
        QList<qint64> bifSizes;
        for (qint32 b = 0; b < kBifs; ++b) {
            const QByteArray name = "data\\bench" + QByteArray::number(b) + ".bif";
            names.append(name);
            QFile f(dir.path() + QStringLiteral("/data/bench%1.bif").arg(b));
            f.open(QIODevice::WriteOnly);
            const qint32 n = kResources / kBifs;
            // A 20-byte header and 16 bytes per item. With 10,000 items the head takes 160,020
            // bytes, which is also the offset of the first item's data.
            QByteArray head(20 + 16LL * n, '\0');
            memcpy(head.data(), "BIFFV1  ", 8);
            le32(head, 8, n);
            le32(head, 16, 20);
            qint64 at = head.size();
            for (qint32 j = 0; j < n; ++j) {
                // Item j of BIF b is resource j * 10 + b, so item 3 of BIF 4 is resource 34. The
                // KEY's ids below undo the same split.
                const Resource& r = list.at(j * kBifs + b);
                le32(head, 20 + 16LL * j, j);
                le32(head, 24 + 16LL * j, qint32(at));
                le32(head, 28 + 16LL * j, r.size);
                le32(head, 32 + 16LL * j, r.type);
                at += r.size;
            }
            f.write(head);
            // The data must follow in the order of the table, since the offsets there were summed
            // up in that order without looking at the file.
            for (qint32 j = 0; j < n; ++j) {
                const Resource& r = list.at(j * kBifs + b);
                f.write(content(j * kBifs + b, r.size));
            }
            bifSizes.append(f.size());
        }
        // The KEY.
        QByteArray table(12LL * kBifs, '\0');
        QByteArray nameBytes;
        // The names follow the 64-byte header and ten 12-byte BIF entries, so they start at 184.
        // Ten names of 15 characters then put the key table at 334.
        const qint64 namesAt = 64 + table.size();
        for (qint32 b = 0; b < kBifs; ++b) {
            le32(table, 12 * b, qint32(bifSizes.at(b)));
            le32(table, 12 * b + 4, qint32(namesAt + nameBytes.size()));
            // The length is stored because the names stand back to back without a terminator.
            qToLittleEndian<quint16>(quint16(names.at(b).size()), table.data() + 12 * b + 8);
            nameBytes += names.at(b);
        }
        const qint64 keysAt = namesAt + nameBytes.size();
        QByteArray keys(22LL * kResources, '\0');
        for (qint32 i = 0; i < kResources; ++i) {
            const Resource& r = list.at(i);
            memcpy(keys.data() + 22LL * i, r.resref.constData(), size_t(r.resref.size()));
            qToLittleEndian<quint16>(r.type, keys.data() + 22LL * i + 16);
            // The id holds the BIF number above the low 20 bits and the item number in them:
            // resource 34 gives 4 * 1048576 + 3 = 4194307. An item number must stay below 1048576,
            // or it would run into the BIF number.
            le32(keys, 22LL * i + 18, (i % kBifs) * 1048576 + i / kBifs);
        }
        QByteArray header(64, '\0');
        memcpy(header.data(), "KEY V1  ", 8);
        le32(header, 8, kBifs);
        le32(header, 12, kResources);
        le32(header, 16, 64);
        le32(header, 20, qint32(keysAt));
        key = dir.path() + QStringLiteral("/chitin.key");
        QFile k(key);
        k.open(QIODevice::WriteOnly);
        k.write(header + table + nameBytes + keys);
        k.close();

        // The ERF V1.1.
        erf = dir.path() + QStringLiteral("/bench.mod");
        QFile e(erf);
        e.open(QIODevice::WriteOnly);
        const qint64 keyAt = 160;
        // Header, 40-byte keys, 8-byte resource entries and data lie end to end: keys at 160,
        // resource entries at 4,000,160, data from 4,800,160.
        const qint64 resAt = keyAt + 40LL * kResources;
        qint64 dataAt = resAt + 8LL * kResources;
        QByteArray ehead(160, '\0');
        memcpy(ehead.data(), "MOD V1.1", 8);
        le32(ehead, 16, kResources);
        // The localized string list has no entries, its count staying zero, so it shares the
        // offset of the key list.
        le32(ehead, 20, 160);
        le32(ehead, 24, qint32(keyAt));
        le32(ehead, 28, qint32(resAt));
        QByteArray ekeys(40LL * kResources, '\0');
        QByteArray eres(8LL * kResources, '\0');
        for (qint32 i = 0; i < kResources; ++i) {
            const Resource& r = list.at(i);
            // V1.1 keys reserve 32 bytes for the name, which puts the id at 32 and the type at 36;
            // the rest of the 40 bytes stays zero.
            memcpy(ekeys.data() + 40LL * i, r.resref.constData(), size_t(r.resref.size()));
            le32(ekeys, 40LL * i + 32, i);
            qToLittleEndian<quint16>(r.type, ekeys.data() + 40LL * i + 36);
            le32(eres, 8LL * i, qint32(dataAt));
            le32(eres, 8LL * i + 4, r.size);
            dataAt += r.size;
            bytes += r.size;
            largest = std::max(largest, r.size);
        }
        e.write(ehead + ekeys + eres);
        for (qint32 i = 0; i < kResources; ++i)
            e.write(content(i, list.at(i).size));
    }
};

// Built on the first call and removed at normal program exit. That first call writes hundreds of
// megabytes, so it belongs outside timed code.
Generated& data()
{
    static Generated g;
    return g;
}

// Peak resident memory since the last reset, in bytes.
qint64 peakMemory()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        // The kernel gives the figure in kB: "VmHWM: 2048 kB" yields 2097152. A result of 0 means
        // that the file or the line could not be found.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}
// Resident memory at this moment, in bytes, or 0 when it cannot be read. Unlike the peak it can
// fall again.
qint64 currentMemory()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}
// Writing 5 to clear_refs makes Linux set the peak back to the present resident size, not to zero.
// If the file does not open, the older peak stays in force.
void resetPeakMemory()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// --- Generated data ------------------------------------------------------------------

void BM_ErfOpen(benchmark::State& state)
{
    // Fetched before the loop, so that generating the set is not timed.
    const QString path = data().erf;
    for (auto _ : state) {
        ERF erf;
        if (!erf.Read(FolderItem(path)) || erf.getTotalRows() != kResources)
            state.SkipWithError("ERF did not read");
    }
    state.counters["resources"] = kResources;
}
BENCHMARK(BM_ErfOpen)->Unit(benchmark::kMillisecond);

void BM_KeyOpen(benchmark::State& state)
{
    const QString path = data().key;
    for (auto _ : state) {
        KEY key;
        if (!key.Read(FolderItem(path)) || key.getTotalRows() != kResources)
            state.SkipWithError("KEY did not read");
    }
    state.counters["resources"] = kResources;
}
BENCHMARK(BM_KeyOpen)->Unit(benchmark::kMillisecond);

// Times the Export calls for all rows of an ERF or a KEY. Reading the archive, counting the files
// and removing the folder happen while the clock is paused.
template <class Archive>
void exportAll(benchmark::State& state, const QString& path)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir out(QDir::tempPath() + QStringLiteral("/wg-archive-export-XXXXXX"));
        Archive archive;
        if (!archive.Read(FolderItem(path)))
            state.SkipWithError("did not read");
        state.ResumeTiming();
        const FolderItem folder(out.path());
        // Needs a name although nothing reads it: a temporary would be destroyed at the end of
        // this statement, before the first export.
        const ArchiveNames::HeldReaders open = archive.keepFilesOpen();
        for (qint32 i = 0; i < archive.getTotalRows(); ++i)
            archive.Export(i, folder);
        state.PauseTiming();
        // Resource names are all different, so one file per resource is expected; a lower count
        // means that an export failed or overwrote another.
        const qint64 files = QDir(out.path()).entryList(QDir::Files).size();
        if (files != kResources)
            state.SkipWithError("not every resource was exported");
        state.counters["files"] = double(files);
        out.remove();
        // The clock has to run again before the loop takes its next step, as the pass began with
        // it running.
        state.ResumeTiming();
    }
}

void BM_ErfExportAll(benchmark::State& state) { exportAll<ERF>(state, data().erf); }
BENCHMARK(BM_ErfExportAll)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_KeyExportAll(benchmark::State& state) { exportAll<KEY>(state, data().key); }
BENCHMARK(BM_KeyExportAll)->Unit(benchmark::kMillisecond)->Iterations(1);

bool sameErf(ERF& a, ERF& b, QString& why);

void BM_ErfWrite(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        ERF erf;
        if (!erf.Read(FolderItem(data().erf)))
            state.SkipWithError("did not read");
        // Same extension as the source, because the type word written follows the target's
        // extension and sameErf compares that word.
        const QString target = data().dir.path() + QStringLiteral("/written.mod");
        // Taken before the write, so that peak_over_start_MB shows what the write adds to the
        // archive already in memory.
        const qint64 before = currentMemory();
        resetPeakMemory();
        state.ResumeTiming();
        const bool ok = erf.Write(FolderItem(target));
        state.PauseTiming();
        // Sampled before the read-back, which would otherwise raise the mark with its own memory.
        const qint64 peak = peakMemory();
        state.counters["peak_MB"] = double(peak) / 1048576.0;
        state.counters["peak_over_start_MB"] = double(peak - before) / 1048576.0;
        state.counters["largest_entry_KB"] = double(data().largest) / 1024.0;
        ERF back;
        QString why;
        if (!ok || !back.Read(FolderItem(target)) || !sameErf(erf, back, why))
            state.SkipWithError(qPrintable(QStringLiteral("written archive differs: ") + why));
        QFile::remove(target);
        state.ResumeTiming();
    }
    state.counters["MB"] = double(data().bytes) / 1048576.0;
}
BENCHMARK(BM_ErfWrite)->Unit(benchmark::kMillisecond)->Iterations(1);

// --- Comparison and the command-line path mode -----------------------------------------

bool sameErf(ERF& a, ERF& b, QString& why)
{
    // Stops at the first difference and names it in why; on success why is left untouched.
    if (a.FileType() != b.FileType() || a.Version() != b.Version()) {
        why = QStringLiteral("type word or version");
        return false;
    }
    if (a.DescriptionStrRef() != b.DescriptionStrRef()) {
        why = QStringLiteral("description reference");
        return false;
    }
    // Empty texts are not written, so only the texts count.
    auto texts = [](const ERF& erf) {
        // An archive without a string map counts as one with an empty map.
        QMap<qint32, QString> all = erf.myLocalizedStrings.value_or(QMap<qint32, QString>());
        all.removeIf([](const auto& it) { return it.value().isEmpty(); });
        return all;
    };
    if (texts(a) != texts(b)) {
        why = QStringLiteral("localized strings");
        return false;
    }
    // Has to come before the loop, which uses the row numbers of a to index b as well.
    if (a.getTotalRows() != b.getTotalRows()) {
        why = QStringLiteral("entry count");
        return false;
    }
    for (qint32 i = 0; i < a.getTotalRows(); ++i) {
        // Entries are compared by position, so the same entries in another order count as
        // different.
        if (a.getResKeyforIndex(i) != b.getResKeyforIndex(i)
            || a.getResTypeIntegerForIndex(i) != b.getResTypeIntegerForIndex(i)
            || a.getResDataForIndex(i) != b.getResDataForIndex(i)) {
            why = QStringLiteral("entry ") + a.getResKeyforIndex(i);
            return false;
        }
    }
    return true;
}

// A path-mode step's times, with the peak memory so far.
struct Step {
    wg::bench::StepTimer timer;
    // Returns the step's time with the peak appended. The peak is not reset between steps, so a
    // later step shows at least the figure of an earlier one.
    QByteArray next()
    {
        return timer.next(", peak " + QByteArray::number(double(peakMemory()) / 1048576.0, 'f', 1) + " MB");
    }
};

// Takes one archive through read, list, extract, write and read back, and prints one line. The
// result is false when the file is refused, cannot be written, or comes back different.
bool runErfPath(const QString& path)
{
    resetPeakMemory();
    Step t;
    ERF first;
    if (!first.Read(FolderItem(path))) {
        std::printf("%s: refused: not an archive of the ERF family, or its header does not fit in the file\n",
                    qPrintable(path));
        return false;
    }
    const QByteArray readMs = t.next();
    // Summing the lengths makes sure that each name is really produced; the sum is not reported.
    qint64 listed = 0;
    for (qint32 i = 0; i < first.getTotalRows(); ++i)
        listed += first.getResFullNameForIndex(i).size();
    const QByteArray listMs = t.next();
    QTemporaryDir out;
    {
        // The block ends the hold on the archive's file before the write step begins.
        const ArchiveNames::HeldReaders open = first.keepFilesOpen();
        const FolderItem folder(out.path());
        for (qint32 i = 0; i < first.getTotalRows(); ++i)
            first.Export(i, folder);
    }
    const QByteArray extractMs = t.next();
    qint64 extracted = 0;
    // Hidden files are included, since on Unix an entry whose name starts with a dot would
    // otherwise be missed.
    for (QDirIterator it(out.path(), QDir::Files | QDir::Hidden); it.hasNext(); it.next())
        ++extracted;
    t.next();  // counting is not part of a step
    QTemporaryDir written;
    const FolderItem target(written.path() + QStringLiteral("/copy.") + QFileInfo(path).suffix());
    if (!first.Write(target)) {
        std::printf("%s: refused: does not write: %s\n", qPrintable(path), qPrintable(first.writeError()));
        return false;
    }
    const QByteArray writeMs = t.next();
    // Must be read here: the read-back and the comparison below can push the mark higher.
    const qint64 peakThroughWrite = peakMemory();  // read, extract and write in one process
    ERF back;
    const bool readBack = back.Read(target);
    const QByteArray backMs = t.next();
    // Written back, the first read's type word follows the target's extension.
    ERF original;
    (void)original.Read(FolderItem(path));
    // Writing may have changed the type word of first, so a fresh read of the source is compared
    // instead and given the written word; a change of that word alone is then no difference.
    original.FileType(first.FileType());
    QString why;
    const bool same = readBack && sameErf(original, back, why);
    std::printf("%s: %s %s, %d entries, %lld extracted, %lld localized strings; read %s, list %s, "
                "extract %s, write %s, read back %s, peak memory %.1f MB through the write, %.1f MB in all: %s%s\n",
                qPrintable(QFileInfo(path).fileName()), qPrintable(first.FileType()), qPrintable(first.Version()),
                first.getTotalRows(), extracted,
                qlonglong(first.myLocalizedStrings ? first.myLocalizedStrings->size() : 0), readMs.constData(),
                listMs.constData(), extractMs.constData(), writeMs.constData(), backMs.constData(),
                double(peakThroughWrite) / 1048576.0, double(peakMemory()) / 1048576.0, same ? "identical" : "DIFFERS in ", qPrintable(why));
    Q_UNUSED(listed);
    // Fewer files than entries are accepted, more are not: with 10 entries, 9 files pass and 11
    // fail.
    return same && extracted <= first.getTotalRows();
}

// Only a refused KEY or a wrong size makes this false; resources without their BIF are counted and
// printed but do not fail the run.
bool runKeyPath(const QString& path)
{
    resetPeakMemory();
    Step t;
    KEY key;
    if (!key.Read(FolderItem(path))) {
        std::printf("%s: refused: not a KEY index, or its header does not fit in the file\n", qPrintable(path));
        return false;
    }
    const QByteArray readMs = t.next();
    qint64 listed = 0;
    for (qint32 i = 0; i < key.getTotalRows(); ++i)
        listed += key.getResFullNameForIndex(i).size();
    const QByteArray listMs = t.next();
    QTemporaryDir out;
    const FolderItem folder(out.path());
    qint64 extracted = 0;
    qint64 withoutBif = 0;
    qint64 wrongSize = 0;
    // Whether each BIF lies where the KEY names it, asked once per BIF.
    QHash<const BIF*, bool> present;
    const ArchiveNames::HeldReaders open = key.keepFilesOpen();
    for (qint32 i = 0; i < key.getTotalRows(); ++i) {
        const KEYItem* e = key.itemAt(i);
        BIF* bif = e ? e->BifParent() : nullptr;
        // A null BIF gets the end iterator, which must not be dereferenced; the test for !bif
        // below comes first and prevents that.
        auto known = bif ? present.constFind(bif) : present.constEnd();
        if (bif && known == present.constEnd())
            known = present.insert(bif, !bif->File().isNull() && QFileInfo(bif->File().path()).isFile());
        if (!bif || !*known) {
            ++withoutBif;
            continue;
        }
        const qint32 listedSize = e->DataSize();
        const QByteArray bytes = e->Data();
        // Compares the length really read with the one listed. A negative listed size counts as
        // wrong too, and the resource is still exported.
        if (listedSize < 0 || bytes.size() != listedSize)
            ++wrongSize;
        key.Export(i, folder);
        ++extracted;
    }
    const QByteArray extractMs = t.next();
    std::printf("%s: %d keys, %d BIFs, %lld extracted, %lld without BIF, %lld of a wrong size; read %s, "
                "list %s, extract %s, peak memory %.1f MB\n",
                qPrintable(QFileInfo(path).fileName()), key.getTotalRows(), key.BifCount(), extracted, withoutBif,
                wrongSize, readMs.constData(), listMs.constData(), extractMs.constData(),
                double(peakMemory()) / 1048576.0);
    Q_UNUSED(listed);
    return wrongSize == 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList paths;
    // Whatever starts with a dash is left out of the paths, so options for the benchmark library
    // do not switch on path mode.
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (!arg.startsWith(u'-'))
            paths.append(arg);
    }
    // --keep-data: generate the set, leave it in /tmp and print where (for the
    // path mode's fresh-process figures on it).
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--keep-data") {
            // Set before returning, because the static set is destroyed at exit and would take its
            // folder along. This option wins over any paths given with it.
            data().dir.setAutoRemove(false);
            std::printf("%s\n%s\n", qPrintable(data().key), qPrintable(data().erf));
            return 0;
        }
    }
    if (!paths.isEmpty()) {
        static const QStringList erfFamily{QStringLiteral("erf"), QStringLiteral("mod"), QStringLiteral("hak"),
                                           QStringLiteral("pwc"), QStringLiteral("sav"), QStringLiteral("nwm")};
        bool ok = true;
        for (const QString& path : paths) {
            const QString ext = QFileInfo(path).suffix().toLower();
            if (erfFamily.contains(ext)) {
                // The call stands left of &&, so a file that failed earlier does not keep the
                // later ones from being run.
                ok = wg::bench::runReportingRefusal(path, runErfPath) && ok;
            } else if (ext == u"key") {
                ok = wg::bench::runReportingRefusal(path, runKeyPath) && ok;
            } else {
                std::printf("%s: not an archive or KEY file\n", qPrintable(path));
                ok = false;
            }
        }
        return ok ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    (void)data();
    // The call to data() above builds the set before any benchmark starts, whichever of them a
    // filter selects.
    std::printf("generated %d resources, %.1f MB, largest %d bytes\n", kResources, double(data().bytes) / 1048576.0,
                data().largest);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
