// JSON reading speed on a vault-style listing of about 5 MB: a "results" array
// of project objects as the vault API sends them, generated deterministically.
// Both readers parse the same bytes; before the benchmarks run, Python's
// json.loads is timed on the same file (best of 10) and its figure printed,
// so the ratio can be read off. Each benchmark parses once before timing: the
// first parse of a run pays for growing the heap, which no later one does.
//
// Target: each reader within 2x of Python's json.loads on this file.
#include "web/FastJSON.h"
#include "web/JSONItem.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace wg;

namespace {

// Makes text fit inside a JSON string literal. Quotes and backslashes get a backslash and then
// fall through to the final append, while a newline and a slash are replaced whole. Other control
// characters pass unchanged, so input must not hold them. UTF-8 sequences survive because their
// bytes are all above 0x7F.
QByteArray escaped(const QByteArray& text)
{
    QByteArray out;
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        if (c == '/') {
            out += "\\/";
            continue;
        }
        out += c;
    }
    return out;
}

// Appends whole objects until the text reaches the target, so the result overshoots by at most one
// object and the closing brackets. The fixed seed makes each run of a build parse the same bytes.
QByteArray listing(qsizetype targetBytes)
{
    quint32 seed = 4242;
    // A linear congruential step that relies on unsigned wrap-around. The result is bits 16 to 30,
    // 0 to 32767, because the low bits of such a generator repeat after short periods.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    // The slashes and multi-byte characters here make readers handle escapes and non-ASCII text.
    // The HTML entities are plain characters to JSON.
    static const char* const kWords[] = {"the", "keep", "of", "Neverwinter", "&amp;", "dragon", "quest",
                                         "caf\xC3\xA9", "\xE2\x80\x94", "module", "for", "levels", "&eacute;pique",
                                         "http://vault.example/x/y", "persistent", "world"};
    auto sentence = [&](int words) {
        QByteArray s;
        for (int w = 0; w < words; ++w) {
            // Words 10, 21, 32 and so on follow a newline instead of a space. A project name of 3
            // to 7 words therefore has none, while a description of 40 to 239 words has at least
            // three, each becoming an escape.
            if (w)
                s += (w % 11 == 10) ? "\n" : " ";
            s += kWords[next() % (sizeof(kWords) / sizeof(kWords[0]))];
        }
        return escaped(s);
    };
    QByteArray out = "{\"count\":0,\"next\":null,\"results\":[";
    for (int id = 1; out.size() < targetBytes; ++id) {
        if (id > 1)
            out += ',';
        // Numbers appear both bare and quoted, so both value forms are read. The rating runs from
        // 0 to 9.99, and the 40 hash characters repeat one letter from a to f, for example b for
        // id 1.
        out += "{\"id\":\"" + QByteArray::number(id) + "\",\"projectname\":\"" + sentence(3 + next() % 5)
            + "\",\"author\":\"" + sentence(1 + next() % 2) + "\",\"authorid\":" + QByteArray::number(next())
            + ",\"category\":\"modules\",\"vaultid\":" + QByteArray::number(100000 + id)
            + ",\"vaultcategory\":\"nwn2modules\",\"description\":\"" + sentence(40 + next() % 200)
            + "\",\"submitted\":\"2009-03-14 12:00:00\",\"updated\":\"2011-07-02 08:30:15\",\"commentscount\":"
            + QByteArray::number(next() % 50) + ",\"vaultrating\":" + QByteArray::number(next() % 1000 / 100.0)
            + ",\"language\":{\"english\":\"true\",\"french\":\"false\",\"german\":\"false\"},"
              "\"flag\":{\"nwn2\":\"true\",\"sp\":\"true\",\"mp\":\"false\",\"roleplay\":\"true\"},"
              "\"properties\":{\"levelmin\":\"" + QByteArray::number(1 + next() % 10) + "\",\"levelmax\":\""
            + QByteArray::number(10 + next() % 20) + "\"},\"downloads\":[{\"name\":\"module" + QByteArray::number(id)
            + ".zip\",\"size\":\"" + QByteArray::number(next() * 1000) + "\",\"type\":\"zip\",\"sha1\":\""
            + QByteArray(40, 'a' + char(id % 6)) + "\"}]}";
    }
    out += "]}";
    return out;
}

// Built on the first call and shared afterwards. Each caller reaches it before its timed loop, so
// generation is never measured.
const QByteArray& file()
{
    static const QByteArray bytes = listing(5 * 1024 * 1024);
    return bytes;
}

void BM_FastJSONParse(benchmark::State& state)
{
    const QByteArray& bytes = file();
    (void)FastJSON::parse(bytes);
    for (auto _ : state) {
        // The result dies at the end of each iteration, so freeing the tree is timed too.
        auto result = FastJSON::parse(bytes);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_FastJSONParse)->Unit(benchmark::kMillisecond);

// The text is decoded once outside the loop: the item takes text, as the
// HTTP client's reader hands it over.
void BM_JSONItemParse(benchmark::State& state)
{
    const QString text = QString::fromUtf8(file());
    (void)JSONItem(text);
    for (auto _ : state) {
        JSONItem item(text);
        benchmark::DoNotOptimize(item);
    }
    // Counted in UTF-8 bytes, not in the QString's UTF-16 size, so the rates of these benchmarks
    // compare directly.
    state.SetBytesProcessed(state.iterations() * file().size());
}
BENCHMARK(BM_JSONItemParse)->Unit(benchmark::kMillisecond);

// Decodes inside the loop; the gap to BM_JSONItemParse is the cost of UTF-8 decoding.
void BM_JSONItemParseWithDecode(benchmark::State& state)
{
    (void)JSONItem(QString::fromUtf8(file()));
    for (auto _ : state) {
        JSONItem item(QString::fromUtf8(file()));
        benchmark::DoNotOptimize(item);
    }
    state.SetBytesProcessed(state.iterations() * file().size());
}
BENCHMARK(BM_JSONItemParseWithDecode)->Unit(benchmark::kMillisecond);

// The item is built once beforehand, so only writing is timed.
void BM_JSONItemToString(benchmark::State& state)
{
    const JSONItem item(QString::fromUtf8(file()));
    for (auto _ : state) {
        QString text = item.ToString();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(state.iterations() * file().size());
}
BENCHMARK(BM_JSONItemToString)->Unit(benchmark::kMillisecond);

void timePython()
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    QTemporaryDir dir;
    if (python.isEmpty() || !dir.isValid()) {
        std::printf("python3 not found: no reference figure\n");
        return;
    }
    const QString path = dir.filePath(QStringLiteral("listing.json"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(file()) != file().size())
        return;
    // Closing flushes the buffered tail, which Python needs to see before it starts.
    f.close();
    QProcess process;
    // The file is read once, outside the clock. Wall and CPU minimums come from separate sets of
    // ten parses.
    process.start(python, {QStringLiteral("-c"),
                           QStringLiteral("import json, sys, time\n"
                                          "data = open(sys.argv[1], 'rb').read()\n"
                                          "def once(clock):\n"
                                          "    t = clock(); json.loads(data); return clock() - t\n"
                                          "wall = min(once(time.perf_counter) for _ in range(10))\n"
                                          "cpu = min(once(time.process_time) for _ in range(10))\n"
                                          "print('%.1f ms wall, %.1f ms CPU' % (wall * 1000, cpu * 1000))"),
                           path});
    // Blocks for up to two minutes without an event loop. If Python fails or runs longer, the
    // printed figure is empty.
    process.waitForFinished(120000);
    std::printf("file: %lld bytes; Python json.loads, best of 10: %s\n", static_cast<long long>(file().size()),
                process.readAllStandardOutput().trimmed().constData());
}

} // namespace

// Python is timed before the benchmarks, so the two never compete for the processor.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    timePython();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
