// A gzip round trip of a 100 MiB block through Zlib. The block is 2DA-like
// text, so it compresses about as much as the HTTP bodies the client inflates.

#include "foundation/Zlib.h"

#include <benchmark/benchmark.h>

using namespace wg;

namespace {

// 104,857,600 bytes. The casts to qint32 for the length hint and to uInt for zlib's counters rely
// on the block staying below 2 GiB.
constexpr qint64 kBlockBytes = qint64(100) << 20;

const QByteArray& textBlock()
{
    static const QByteArray block = [] {
        QByteArray bytes;
        // The last row may run past the block size before the loop notices. A row is far shorter
        // than 256 bytes, so the reserve covers it without another allocation, and truncate then
        // cuts the text to the exact length.
        bytes.reserve(kBlockBytes + 256);
        quint32 x = 12345;
        for (int row = 0; bytes.size() < kBlockBytes; ++row) {
            // A linear congruential step that wraps at 32 bits. With its fixed start the text is
            // the same in every run, so ratios and times can be compared between runs.
            x = x * 1103515245u + 12345u;
            bytes += QByteArray::number(row) + "\tSpell_" + QByteArray::number((x >> 16) % 4000) + "\t" +
                     QByteArray::number((x >> 8) % 97) + "\t****\t0x" + QByteArray::number(x, 16) + "\r\n";
        }
        bytes.truncate(kBlockBytes);
        return bytes;
    }();
    return block;
}

} // namespace

static void BM_ZlibCompressGzip(benchmark::State& state)
{
    const MemoryBlock input(textBlock());
    qint64 compressed = 0;
    for (auto _ : state) {
        Zlib zlib;
        compressed = zlib.CompressGzip(input).Size();
        benchmark::DoNotOptimize(compressed);
    }
    state.SetBytesProcessed(state.iterations() * kBlockBytes);
    // Uses the size from the last pass; a result of 25 MiB would give 4.
    state.counters["ratio"] = double(kBlockBytes) / double(compressed);
}

static void BM_ZlibDecompressGZip(benchmark::State& state)
{
    Zlib packer;
    const MemoryBlock gz = packer.CompressGzip(MemoryBlock(textBlock()));
    for (auto _ : state) {
        Zlib zlib;
        const MemoryBlock out = zlib.DecompressGZip(gz);
        // The check reads the length alone, so it adds next to nothing to the timed pass.
        if (out.Size() != kBlockBytes)
            state.SkipWithError("round trip lost bytes");
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * kBlockBytes);
}

// The HTTP client's road: the sender's length as the hint.
static void BM_ZlibDecompressBothWithHint(benchmark::State& state)
{
    Zlib packer;
    const MemoryBlock gz = packer.CompressGzip(MemoryBlock(textBlock()));
    for (auto _ : state) {
        Zlib zlib;
        const MemoryBlock out = zlib.DecompressBoth(gz, static_cast<qint32>(kBlockBytes));
        if (out.Size() != kBlockBytes)
            state.SkipWithError("round trip lost bytes");
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * kBlockBytes);
}

// zlib's own inflate into a new buffer of the known size: the floor to compare with.
static void BM_RawInflateKnownSize(benchmark::State& state)
{
    Zlib packer;
    const MemoryBlock gz = packer.CompressGzip(MemoryBlock(textBlock()));
    for (auto _ : state) {
        QByteArray out(kBlockBytes, Qt::Uninitialized);
        z_stream s{};
        // The zeroed stream selects zlib's default allocators. 31 is 15 + 16: the largest window,
        // plus the flag that makes inflate expect a gzip wrapper.
        inflateInit2(&s, 31);
        s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.bytes().constData()));
        s.avail_in = static_cast<uInt>(gz.Size());
        s.next_out = reinterpret_cast<Bytef*>(out.data());
        s.avail_out = static_cast<uInt>(out.size());
        // All input and the full output space are there from the start, so one call with Z_FINISH
        // must reach the end of the stream; any other result is an error.
        if (inflate(&s, Z_FINISH) != Z_STREAM_END)
            state.SkipWithError("raw inflate failed");
        inflateEnd(&s);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * kBlockBytes);
}

BENCHMARK(BM_ZlibCompressGzip)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_RawInflateKnownSize)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ZlibDecompressGZip)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ZlibDecompressBothWithHint)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
