// Checksums of a 1 GiB file through CryptoTesting, against the raw library
// loops over the same bytes in memory and against sha1sum/md5sum as processes.
// Target: at least 80% of the raw library throughput (SHA-1 near 1.6 GB/s,
// CRC-32 near 3.7 GB/s per core here), with memory use independent of the
// file's size.

#include "foundation/CryptoTesting.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstdio>
#include <unistd.h>

using namespace wg;

namespace {

// Must stay a multiple of kBufferBytes. The file is written in whole blocks, here four of 256 MiB,
// and the rates are worked out from this constant, not from the file's real length.
constexpr qint64 kFileBytes = qint64(1) << 30;
constexpr qint64 kBufferBytes = qint64(256) << 20;

// Deterministic content that no checksum can shortcut: a 32-bit xorshift run.
QByteArray patternBlock(qint64 size, quint32 seed)
{
    // The bytes start out unset and the loop fills whole 32-bit words, so size has to be a
    // multiple of 4 for every byte to be defined. The seed must not be zero either, because
    // xorshift turns zero into zero for ever.
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 x = seed;
    auto* words = reinterpret_cast<quint32*>(bytes.data());
    for (qint64 i = 0; i < size / 4; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        words[i] = x;
    }
    return bytes;
}

// Creates the file on the first call and hands back the same path afterwards. main makes that
// first call before it starts the benchmarks, so writing 1 GiB never falls into a timed run. A
// file that can't be opened ends the program, since the file benchmarks have nothing to read
// without it.
const QString& bigFile()
{
    static const QString path = [] {
        const QString file = QDir::tempPath() + QStringLiteral("/wg-crypto-bench-1GiB.bin");
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        // Blocks start at 0, 256, 512 and 768 MiB with seeds derived from 1 to 4. The multiplier
        // is odd, so after the cut to 32 bits these four seeds are still different and none is
        // zero.
        for (qint64 written = 0, seed = 1; written < kFileBytes; written += kBufferBytes, ++seed)
            out.write(patternBlock(kBufferBytes, static_cast<quint32>(seed * 2654435761u)));
        // Hands QFile's own buffer to the kernel first; fdatasync works on the descriptor and
        // knows nothing of bytes still held in the process.
        out.flush();
        // Written back before any timing starts, so no run shares the disk with it.
        ::fdatasync(out.handle());
        out.close();
        return file;
    }();
    return path;
}

// Built on the first call and kept until the program ends. The benchmarks fetch it ahead of their
// timed loops, so the cost of filling 256 MiB is not measured.
const QByteArray& memoryBuffer()
{
    static const QByteArray buffer = patternBlock(kBufferBytes, 0x9E3779B9u);
    return buffer;
}

void rawDigest(benchmark::State& state, const EVP_MD* md)
{
    const QByteArray& data = memoryBuffer();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        // The one-shot call sets up, feeds and finishes the digest in one go. The output array has
        // OpenSSL's maximum digest size, so it fits whichever md the caller passes.
        EVP_Digest(data.constData(), static_cast<size_t>(data.size()), digest, &length, md, nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}

// Takes the checksum command as a plain function pointer, so SHA-1, MD5 and CRC-32 share one loop
// and one way of counting bytes. An empty answer marks the benchmark as failed, so a file that
// gave no checksum can't pass for a very fast one.
void fileBench(benchmark::State& state, QString (*command)(const FolderItem&))
{
    const FolderItem file(bigFile());
    for (auto _ : state) {
        QString answer = command(file);
        benchmark::DoNotOptimize(answer);
        if (answer.isEmpty())
            state.SkipWithError("no answer");
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}

void toolBench(benchmark::State& state, const char* tool)
{
    // Looks the tool up in PATH. A machine without it gets an error entry for this benchmark, and
    // the others still run.
    const QString program = QStandardPaths::findExecutable(QString::fromLatin1(tool));
    if (program.isEmpty()) {
        state.SkipWithError("tool not installed");
        return;
    }
    const QString file = bigFile();
    for (auto _ : state) {
        QProcess process;
        process.start(program, {file});
        // The -1 switches off the default limit of 30 seconds, so a slow disk can't cut the
        // measurement short. Starting the process and collecting its output count as part of the
        // time.
        process.waitForFinished(-1);
        benchmark::DoNotOptimize(process.readAllStandardOutput());
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}

} // namespace

// --- The raw library loops over 256 MiB in memory -------------------------------
static void BM_RawSha1Memory(benchmark::State& state)
{
    rawDigest(state, EVP_sha1());
}
static void BM_RawMd5Memory(benchmark::State& state)
{
    rawDigest(state, EVP_md5());
}
// A CRC-32 starts from 0 and an Adler-32 from 1, the initial values zlib defines. The _z variants
// take a size_t length, so the whole buffer goes through in one call.
static void BM_RawCrc32Memory(benchmark::State& state)
{
    const QByteArray& data = memoryBuffer();
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32_z(0, reinterpret_cast<const Bytef*>(data.constData()), data.size()));
    state.SetBytesProcessed(state.iterations() * data.size());
}
static void BM_RawAdler32Memory(benchmark::State& state)
{
    const QByteArray& data = memoryBuffer();
    for (auto _ : state)
        benchmark::DoNotOptimize(adler32_z(1, reinterpret_cast<const Bytef*>(data.constData()), data.size()));
    state.SetBytesProcessed(state.iterations() * data.size());
}

// --- CryptoTesting over the same 256 MiB in memory ------------------------------------
static void BM_CryptoTestingSha1Memory(benchmark::State& state)
{
    // Made outside the loop, so only the checksum is timed and not the making of the block.
    const MemoryBlock block(memoryBuffer());
    for (auto _ : state)
        benchmark::DoNotOptimize(CryptoTesting::SHAone(block));
    state.SetBytesProcessed(state.iterations() * block.Size());
}
static void BM_CryptoTestingCrc32Memory(benchmark::State& state)
{
    const MemoryBlock block(memoryBuffer());
    for (auto _ : state)
        benchmark::DoNotOptimize(CryptoTesting::CRC32(block));
    state.SetBytesProcessed(state.iterations() * block.Size());
}
static void BM_CryptoTestingAdler32Memory(benchmark::State& state)
{
    const MemoryBlock block(memoryBuffer());
    for (auto _ : state)
        benchmark::DoNotOptimize(CryptoTesting::Adler32(block));
    state.SetBytesProcessed(state.iterations() * block.Size());
}

// --- CryptoTesting over the 1 GiB file ----------------------------------------------------
static void BM_CryptoTestingSha1File(benchmark::State& state)
{
    fileBench(state, CryptoTesting::sha1command);
}
static void BM_CryptoTestingMd5File(benchmark::State& state)
{
    fileBench(state, CryptoTesting::md5command);
}
static void BM_CryptoTestingCrc32File(benchmark::State& state)
{
    fileBench(state, CryptoTesting::crc32command);
}
// Times the SHAone overload that takes a file, next to sha1command on the same file. It has its
// own loop and does not look for an empty answer as fileBench does.
static void BM_CryptoTestingShaOneFile(benchmark::State& state)
{
    const FolderItem file(bigFile());
    for (auto _ : state)
        benchmark::DoNotOptimize(CryptoTesting::SHAone(file));
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}
// SHA-1, MD5 and CRC-32 in one pass, as ChecksumsCombined gives them for a large file.
static void BM_CryptoTestingCombinedFile(benchmark::State& state)
{
    const FolderItem file(bigFile());
    for (auto _ : state) {
        QString sha1, md5, crc, adler;
        // The four strings are new in every pass and are filled through references. The file's
        // bytes are counted once per pass, however many checksums come out, so the rate compares
        // directly with that of a single checksum.
        CryptoTesting::ChecksumsCombined(file, sha1, md5, crc, adler);
        benchmark::DoNotOptimize(sha1);
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}

// --- The system's tools as processes -------------------------------------------------------
static void BM_Sha1sumProcess(benchmark::State& state)
{
    toolBench(state, "sha1sum");
}
static void BM_Md5sumProcess(benchmark::State& state)
{
    toolBench(state, "md5sum");
}

// UseRealTime bases the rates on elapsed time. The tool benchmarks depend on it, because their
// work happens in a child process whose processor time is not part of this one's. The fixed
// iteration counts bound the total work: four passes over 256 MiB read as much as one pass over
// the file.
BENCHMARK(BM_RawSha1Memory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_CryptoTestingSha1Memory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_CryptoTestingSha1File)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_CryptoTestingShaOneFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_Sha1sumProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_RawMd5Memory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_CryptoTestingMd5File)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_Md5sumProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_RawCrc32Memory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_CryptoTestingCrc32Memory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_CryptoTestingCrc32File)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RawAdler32Memory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_CryptoTestingAdler32Memory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_CryptoTestingCombinedFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Checked before the file is made, so a mistyped option ends the program without writing 1 GiB
    // first.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    (void)bigFile();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Repeats the path built in bigFile(). The two must change together, or the file stays behind
    // in the temporary directory.
    QFile::remove(QDir::tempPath() + QStringLiteral("/wg-crypto-bench-1GiB.bin"));
    return 0;
}
