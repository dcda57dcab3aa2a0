// The hosts file editor on a 200,000-line hosts file (a common block-list
// size), as the system configuration window uses it: "Block" (load, two sets,
// save), "UnBlock" (load, two removals, save) and the check (load, two
// lookups). Target: 100 ms or less for each.
#include "filesystem/Hosts.h"

#include "platform/SpecialFolders.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace wg;

namespace {

// Times Hosts loading, changing and saving a generated hosts file that lives under a temporary
// root. Each benchmark holds a Root, which redirects SpecialFolders before HostsFile() is asked
// for a path. The two benchmarks that save put the original file back with timing paused, because
// the previous iteration changed it; the check only reads, so it writes the file once.
constexpr int kLines = 200000;
const QString kFirst = QStringLiteral("nwn.master.gamespy.com");
const QString kSecond = QStringLiteral("nwn2.master.gamespy.com");

QByteArray blockList(bool withMasterServers)
{
    QByteArray text = "127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback\n";
    // The longest plain line, with ads199999, takes 38 bytes and every seventh line gains 11, so
    // 40 a line holds the whole text without growing again.
    text.reserve(kLines * 40);
    for (int i = 0; i < kLines; ++i) {
        text += "0.0.0.0 ads";
        text += QByteArray::number(i);
        text += ".tracker-example.com";
        if (i % 7 == 0)
            text += "  # blocked";
        text += '\n';
        if (withMasterServers && i == kLines / 2)
            text += "0.0.0.0\tnwn.master.gamespy.com\n0.0.0.0\tnwn2.master.gamespy.com\t# Appended by Wyrmgate\n";
    }
    return text;
}

struct Root {
    QTemporaryDir dir;
    // dir is built before this body runs and removed after the destructor's body, so the root
    // never points at a deleted folder.
    Root() { SpecialFolders::setRoot(dir.path()); }
    ~Root() { SpecialFolders::setRoot(QString()); }
    void write(const QByteArray& bytes)
    {
        QFile file(SpecialFolders::HostsFile());
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            std::abort();
    }
};

void BM_HostsBlock(benchmark::State& state)
{
    Root root;
    const QByteArray original = blockList(false);
    for (auto _ : state) {
        state.PauseTiming();
        root.write(original);
        state.ResumeTiming();
        Hosts hosts;
        hosts.Load();
        hosts.Set(QStringLiteral("0.0.0.0"), kFirst, QStringLiteral("# Appended by Wyrmgate"));
        hosts.Set(QStringLiteral("0.0.0.0"), kSecond, QStringLiteral("# Appended by Wyrmgate"));
        if (hosts.GetModified())
            hosts.Save();
        benchmark::DoNotOptimize(hosts.lines().size());
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_HostsBlock)->Unit(benchmark::kMillisecond);

void BM_HostsUnBlock(benchmark::State& state)
{
    Root root;
    const QByteArray original = blockList(true);
    for (auto _ : state) {
        state.PauseTiming();
        root.write(original);
        state.ResumeTiming();
        Hosts hosts;
        hosts.Load();
        hosts.Remove(kFirst);
        hosts.Remove(kSecond);
        if (hosts.GetModified())
            hosts.Save();
        benchmark::DoNotOptimize(hosts.lines().size());
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_HostsUnBlock)->Unit(benchmark::kMillisecond);

void BM_HostsCheck(benchmark::State& state)
{
    Root root;
    root.write(blockList(true));
    for (auto _ : state) {
        Hosts hosts;
        hosts.Load();
        // The second lookup runs only when the first finds an address, so both are timed only with
        // the list that contains them.
        const bool blocked = !hosts.FindIPForHost(kFirst).isEmpty() && !hosts.FindIPForHost(kSecond).isEmpty();
        benchmark::DoNotOptimize(blocked);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_HostsCheck)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
