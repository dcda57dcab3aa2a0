// Peak memory of a segmented upload of a large file to a stand-in of the file
// storage on 127.0.0.1 (a thread of this program that writes every received
// segment to disk and keeps nothing of it in memory).
//
//   BM_VaultStorageAPIUploadSegmented: a generated 1 GiB file, 103 segments of
//     10 MiB after the existence checks, then the join. Goal: peak memory below
//     100 MB above the start (keys hashed in slices, one segment read at a time).
//
// Peak memory is the process's VmHWM, reset before the run through
// /proc/self/clear_refs, and reported above the resident size at the start.
#include "support/LoopbackServer.h"
#include "support/ProcessMemory.h"

#include "vault/VaultStorageAPI.h"

#include "platform/ServiceAddresses.h"
#include "platform/SpecialFolders.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>


#include <atomic>
#include <cstring>
#include <fstream>
#include <string>

using namespace wg;

namespace {
constexpr qint64 kFileSize = qint64(1) << 30;

using wg::bench::LoopbackServer;
using wg::bench::resetPeak;
using wg::bench::statusKiB;

// Existence checks answer "FALSE", uploads are written to `spill`, the join is counted.
class StorageServer {
public:
    explicit StorageServer(const std::string& spill)
        : m_out(spill, std::ios::binary),
          m_server([this](int connection, const std::string& head, std::string_view bodyStart) {
              answer(connection, head, bodyStart);
          })
    {
    }
    [[nodiscard]] int port() const { return m_server.port(); }
    std::atomic<qint64> received{0};
    std::atomic<int> joins{0};

private:
    static void reply(int connection, const std::string& body)
    {
        LoopbackServer::send(connection, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                             std::to_string(body.size()) + "\r\n\r\n" + body);
    }

    void answer(int connection, const std::string& head, std::string_view bodyStart)
    {
        const std::string line = head.substr(0, head.find("\r\n"));
        if (line.rfind("PUT ", 0) == 0) {
            received += LoopbackServer::readBody(connection, head, bodyStart, [this](const char* data, size_t size) {
                m_out.write(data, static_cast<std::streamsize>(size));
            });
            reply(connection, "{}");
        } else if (line.find("/JOIN ") != std::string::npos) {
            ++joins;
            reply(connection, "{}");
        } else if (line.find("/Exists/") != std::string::npos) {
            reply(connection, R"({"results":{"Exists":"FALSE"}})");
        } else {
            reply(connection, "{}");
        }
    }

    std::ofstream m_out;
    LoopbackServer m_server;  // last: its thread starts once the rest is ready
};

void BM_VaultStorageAPIUploadSegmented(benchmark::State& state)
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/vaultstorage-bench-XXXXXX"));
    SpecialFolders::setRoot(dir.path());  // the preferences store lives there, not in the user's folder
    const QString source = dir.filePath(QStringLiteral("upload.bin"));
    {
        QFile file(source);
        file.open(QIODevice::WriteOnly);
        QByteArray block(1 << 20, Qt::Uninitialized);
        quint32 x = 2463534242u;
        for (qint64 i = 0; i < kFileSize / block.size(); ++i) {
            for (qsizetype j = 0; j < block.size(); ++j) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                block[j] = char(x);
            }
            file.write(block);
        }
    }
    StorageServer server(dir.filePath(QStringLiteral("received.bin")).toStdString());
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(server.port());
    ServiceAddresses::setOverride(ServiceAddress::FileStorage, base);
    ServiceAddresses::setOverride(ServiceAddress::FileStorageSecond, base);
    const qint64 startKiB = statusKiB("VmRSS:");
    resetPeak();
    for (auto _ : state) {
        VaultStorageAPI api;
        api.UploadSegmented(FolderItem(source));
    }
    if (server.received < kFileSize || server.joins != 1)
        state.SkipWithError("the stand-in did not receive every segment and the join");
    state.SetBytesProcessed(state.iterations() * kFileSize);
    state.counters["peak_MiB_above_start"] = double(statusKiB("VmHWM:") - startKiB) / 1024.0;
    ServiceAddresses::clearOverrides();
    SpecialFolders::setRoot(QString());
}
BENCHMARK(BM_VaultStorageAPIUploadSegmented)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
