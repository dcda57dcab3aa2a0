// What knowing a file by its bytes costs: the digest an archive or talk table
// takes when it is read (a 20 MB archive, a 1.7 MB talk table), the look every
// checked read makes while nothing changed, and the one confirmation a change
// of metadata alone costs.
// Targets: the digest at least 1 GB/s from the page cache (20 MB under 20 ms,
// SHA-256 with the processor's SHA instructions); a look of one stat, under
// 2 us; a confirmation no dearer than the digest.

#include "foundation/FileContent.h"

#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdlib>

#include <sys/stat.h>

using namespace wg;

namespace {

const QString& fileOf(qint64 bytes)
{
    static QString paths[2];
    QString& path = paths[bytes > (qint64(4) << 20) ? 1 : 0];
    if (path.isEmpty()) {
        path = QDir::tempPath() + QStringLiteral("/wg-filecontent-bench-%1.bin").arg(bytes);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        QByteArray block(1 << 20, Qt::Uninitialized);
        quint32 x = 2463534242u;
        for (qint64 written = 0; written < bytes; written += block.size()) {
            for (char& c : block) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                c = char(x);
            }
            out.write(block.constData(), std::min<qint64>(block.size(), bytes - written));
        }
    }
    return path;
}

void BM_FileContentDigestOnRead(benchmark::State& state)
{
    const QString& path = fileOf(state.range(0));
    const FileIdentity identity = *identityOf(path);
    for (auto _ : state) {
        const FileContent known(path, identity, FileContent::Digest::Now);
        benchmark::DoNotOptimize(known.isSettled());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FileContentDigestOnRead)->Arg(1700 * 1024)->Arg(20 << 20)->Unit(benchmark::kMillisecond);

void BM_FileContentLookWhileUnchanged(benchmark::State& state)
{
    const QString& path = fileOf(20 << 20);
    const FileContent known(path, *identityOf(path), FileContent::Digest::Now);
    for (auto _ : state)
        benchmark::DoNotOptimize(known.differs(path, identityOf(path)));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FileContentLookWhileUnchanged);

void BM_FileContentConfirmAChangeOfMetadata(benchmark::State& state)
{
    const QString& path = fileOf(20 << 20);
    const QByteArray name = QFile::encodeName(path);
    for (auto _ : state) {
        state.PauseTiming();
        const FileContent known(path, *identityOf(path), FileContent::Digest::Now);
        struct stat info {};
        ::stat(name.constData(), &info);
        // The change time moves with the clock's tick; try until it did.
        std::optional<FileIdentity> now;
        do {
            ::chmod(name.constData(), info.st_mode & 07777);
            now = identityOf(path);
        } while (now == known.identity());
        state.ResumeTiming();
        benchmark::DoNotOptimize(known.differs(path, now));
    }
    state.SetBytesProcessed(state.iterations() * (qint64(20) << 20));
}
BENCHMARK(BM_FileContentConfirmAChangeOfMetadata)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
