// Manifest file items: the four checksums of one file in one streamed pass,
// against the four checksum loops alone over the same bytes in memory.
// Target: the file pass at 90% or more of the loops' speed, in constant memory.
#include "formats/PKXFileItem.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <zlib.h>

using namespace wg;

namespace {

constexpr qint64 kFileSize = qint64(1) << 30;  // 1 GiB
constexpr qint64 kSlice = 1 << 20;

QByteArray sliceBytes()
{
    QByteArray bytes(kSlice, Qt::Uninitialized);
    quint32 seed = 7;
    for (char& c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 24);
    }
    return bytes;
}

// The checksum loops alone: the same 1 GiB, one slice in memory over and over.
void BM_FourChecksumLoops(benchmark::State& state)
{
    const QByteArray slice = sliceBytes();
    for (auto _ : state) {
        QCryptographicHash md5(QCryptographicHash::Md5);
        QCryptographicHash sha1(QCryptographicHash::Sha1);
        uLong crc = crc32_z(0, nullptr, 0);
        uLong adler = adler32_z(0, nullptr, 0);
        for (qint64 done = 0; done < kFileSize; done += kSlice) {
            md5.addData(slice);
            sha1.addData(slice);
            crc = crc32_z(crc, reinterpret_cast<const Bytef*>(slice.constData()), kSlice);
            adler = adler32_z(adler, reinterpret_cast<const Bytef*>(slice.constData()), kSlice);
        }
        benchmark::DoNotOptimize(md5.result());
        benchmark::DoNotOptimize(sha1.result());
        benchmark::DoNotOptimize(crc + adler);
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}
BENCHMARK(BM_FourChecksumLoops)->Unit(benchmark::kMillisecond)->Iterations(2);

// The item filled from a 1 GiB file on disk (read from the page cache after the first pass).
void BM_PKXFileItemOneGiB(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/big.bin");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("can't write the test file");
            return;
        }
        const QByteArray slice = sliceBytes();
        for (qint64 done = 0; done < kFileSize; done += kSlice)
            file.write(slice);
    }
    for (auto _ : state) {
        PKXFileItem item;
        item.File(FolderItem(path), QStringLiteral("/"), QStringLiteral("-"));
        benchmark::DoNotOptimize(item.Adler32());
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}
BENCHMARK(BM_PKXFileItemOneGiB)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
