// Talk-table speed: opening, looking up every entry and writing a table of
// 300,000 entries, generated deterministically.
//
// Given paths ending in ".tlk" on its command line instead, it round-trips each
// file (read, write to a temporary file, read back), prints the times (wall
// and processor) and the peak memory, and whether every entry survived. A file
// that is refused (cannot be opened, read or written) is named with the reason;
// the program exits non-zero when any file was refused or did not survive.
// --keep-data writes the generated table into the folder given after it and
// prints its path (for the path mode's fresh-process figures on it).
// --lookup-each reads back with every lookup an operation of its own (as the
// talk-table window's single lookups are), checking the file before each.
#include "formats/Dialogger.h"
#include "support/PathMode.h"
#include "support/ProcessMemory.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <vector>

using namespace wg;

namespace {

constexpr qint32 kEntries = 300000;

// A table shaped like the second game's dialog table: most entries hold a
// sentence or two, some non-ASCII UTF-8, every fourth a voice resref and
// length, every tenth nothing at all.
QByteArray generatedTable()
{
    QByteArray records(20 + 40LL * kEntries, '\0');
    QByteArray strings;
    strings.reserve(kEntries * 60LL);
    quint32 seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    static const char* const kWords[] = {"the", "dragon", "waits", "beyond", "gate", "of", "Neverwinter",
                                         "and", "you", "must", "choose", "wisely", "\xC3\xA9p\xC3\xA9" "e",
                                         "caf\xC3\xA9", "\xE2\x80\x94", "gold"};
    for (qint32 i = 0; i < kEntries; ++i) {
        char* r = records.data() + 20 + 40LL * i;
        if (i % 10 == 9)
            continue;
        quint32 flags = 1;
        const qsizetype start = strings.size();
        const int words = 4 + next() % 16;
        for (int w = 0; w < words; ++w) {
            if (w)
                strings += (w % 7 == 6) ? "\r\n" : " ";
            strings += kWords[next() % (sizeof(kWords) / sizeof(kWords[0]))];
        }
        strings += '.';
        if (i % 4 == 0) {
            flags |= 6;
            const QByteArray resref = "vo_" + QByteArray::number(i);
            memcpy(r + 4, resref.constData(), size_t(resref.size()));
            qToLittleEndian<float>(1.0f + float(next() % 100) / 10.0f, r + 36);
        }
        qToLittleEndian<quint32>(flags, r);
        qToLittleEndian<quint32>(quint32(start), r + 28);
        qToLittleEndian<quint32>(quint32(strings.size() - start), r + 32);
    }
    memcpy(records.data(), "TLK V3.0", 8);
    qToLittleEndian<quint32>(0, records.data() + 8);
    qToLittleEndian<quint32>(kEntries, records.data() + 12);
    qToLittleEndian<quint32>(quint32(20 + 40LL * kEntries), records.data() + 16);
    return records + strings;
}

struct Fixture {
    QTemporaryDir dir;
    QString path;
    qint64 size = 0;
    Fixture()
    {
        path = dir.filePath(QStringLiteral("dialog.tlk"));
        QFile f(path);
        const QByteArray bytes = generatedTable();
        size = bytes.size();
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            std::fprintf(stderr, "cannot write the generated table\n");
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Goal: 20 ms or less: the header and its counts; texts wait for the first
// lookup, and the digest of a table this large (which tells a change of its
// metadata alone from one of its bytes) is taken on a worker.
void BM_DialoggerOpen(benchmark::State& state)
{
    const FolderItem file(fixture().path);
    for (auto _ : state) {
        Dialogger d;
        benchmark::DoNotOptimize(d.openTLKFile(file));
    }
    state.SetBytesProcessed(state.iterations() * fixture().size);
}
BENCHMARK(BM_DialoggerOpen)->Unit(benchmark::kMillisecond);

// Goal: 300 ms or less for every entry.
void BM_DialoggerLookupAll(benchmark::State& state)
{
    const FolderItem file(fixture().path);
    for (auto _ : state) {
        state.PauseTiming();
        auto d = std::make_unique<Dialogger>();
        if (!d->openTLKFile(file))
            state.SkipWithError("open failed");
        state.ResumeTiming();
        qsizetype total = 0;
        {
            const DialoggerLookups run(*d);
            for (qint32 i = 0; i < kEntries; ++i)
                total += d->GetStringForIndex(i).size();
        }
        benchmark::DoNotOptimize(total);
        state.PauseTiming();
        d.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_DialoggerLookupAll)->Unit(benchmark::kMillisecond);

// Goal: 500 ms or less, every entry already looked up.
void BM_DialoggerWrite(benchmark::State& state)
{
    const FolderItem file(fixture().path);
    const FolderItem out(fixture().dir.filePath(QStringLiteral("written.tlk")));
    Dialogger d;
    if (!d.openTLKFile(file))
        state.SkipWithError("open failed");
    d.ReadAllIntoDictionary();
    for (auto _ : state)
        benchmark::DoNotOptimize(d.WriteTLKFile(out));
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_DialoggerWrite)->Unit(benchmark::kMillisecond);

// Reads, writes and reads back one table; true when every entry survived.
// Raises what the table raises (a damaged table is refused with an error).
bool g_lookupEach = false;  ///< --lookup-each

bool roundTrip(const QString& path)
{
    QTemporaryDir dir;
    const FolderItem copyFile(dir.filePath(QStringLiteral("copy.tlk")));
    wg::bench::resetPeak();
    wg::bench::StepTimer step;

    Dialogger original;
    if (!original.openTLKFile(FolderItem(path))) {
        std::printf("%s: refused: not a talk table whose header and entry table fit in the file\n", qPrintable(path));
        return false;
    }
    const QByteArray openMs = step.next();
    original.ReadAllIntoDictionary();
    const QByteArray readMs = step.next();
    if (!original.WriteTLKFile(copyFile)) {
        std::printf("%s: refused: the copy could not be written\n", qPrintable(path));
        return false;
    }
    const QByteArray writeMs = step.next();

    Dialogger copy;
    if (!copy.openTLKFile(copyFile)) {
        std::printf("%s: the written copy does not open\n", qPrintable(path));
        return false;
    }
    // One operation of many lookups on each table: the files are checked
    // when it begins and per block read, not per entry (goal: the read back
    // within 1.2 times the read all, under 2,000 identity checks).
    const quint64 checksBefore = identityReadCount();
    std::optional<DialoggerLookups> originalRun;
    std::optional<DialoggerLookups> copyRun;
    if (g_lookupEach) {
        original.bstreamkeepopen = true;
        copy.bstreamkeepopen = true;
    } else {
        originalRun.emplace(original);
        copyRun.emplace(copy);
    }
    qint64 mismatches = 0;
    qint64 withText = 0;
    const qint32 count = std::max(original.Count(), copy.Count());
    for (qint32 i = 0; i < count; ++i) {
        const QString a = original.GetStringForIndex(i);
        const QString b = copy.GetStringForIndex(i);
        withText += a.isEmpty() ? 0 : 1;
        if (a != b || original.GetResRefForIndex(i) != copy.GetResRefForIndex(i)
            || original.GetSoundLengthForIndex(i) != copy.GetSoundLengthForIndex(i)) {
            if (mismatches < 5)
                std::printf("  entry %d differs\n", i);
            ++mismatches;
        }
        // The copy's entries are dropped once compared, a block at a time: the
        // check itself should not double the memory the round trip needs.
        if (i % 4096 == 4095) {
            copy.dictData->clear();
            copy.dictSoundRef->clear();
            copy.dictSoundLength->clear();
        }
    }
    originalRun.reset();
    copyRun.reset();
    const QByteArray backMs = step.next();
    const quint64 checks = identityReadCount() - checksBefore;
    const double peakMiB = double(wg::bench::statusKiB("VmHWM:")) / 1024.0;
    const double fileMiB = double(QFileInfo(path).size()) / 1048576.0;
    std::printf("%s: %d entries (%lld with text), %s; open %s, read all %s, write %s, read back %s "
                "(%llu file checks); peak %.1f MiB (%.2fx the file); %s\n",
                qPrintable(path), original.Count(), static_cast<long long>(withText),
                original.textIsUtf8() ? "UTF-8" : "Windows-1252", openMs.constData(), readMs.constData(),
                writeMs.constData(), backMs.constData(), static_cast<unsigned long long>(checks), peakMiB,
                fileMiB > 0 ? peakMiB / fileMiB : 0.0, mismatches == 0 ? "every entry survived" : "MISMATCH");
    return mismatches == 0;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--keep-data") {
            const QString path = QDir(QString::fromLocal8Bit(argv[i + 1])).filePath(QStringLiteral("dialog.tlk"));
            QFile f(path);
            const QByteArray bytes = generatedTable();
            if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
                std::printf("%s: cannot be written\n", qPrintable(path));
                return 1;
            }
            std::printf("%s\n", qPrintable(path));
            return 0;
        }
    }
    std::vector<QString> tables;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == u"--lookup-each")
            g_lookupEach = true;
        if (arg.endsWith(QStringLiteral(".tlk"), Qt::CaseInsensitive))
            tables.push_back(arg);
    }
    if (!tables.empty()) {
        bool allSurvived = true;
        for (const QString& path : tables)
            allSurvived = wg::bench::runReportingRefusal(path, roundTrip) && allSurvived;
        return allSurvived ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
