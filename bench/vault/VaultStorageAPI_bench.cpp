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
#include "support/ProcessMemory.h"

#include "vault/VaultStorageAPI.h"

#include "platform/ServiceAddresses.h"
#include "platform/SpecialFolders.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

using namespace wg;

namespace {
constexpr qint64 kFileSize = qint64(1) << 30;

using wg::bench::resetPeak;
using wg::bench::statusKiB;

// Existence checks answer "FALSE", uploads are written to `spill`, the join is counted.
class StorageServer {
public:
    explicit StorageServer(std::string spill) : m_spill(std::move(spill))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listen, 8);
        socklen_t length = sizeof address;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~StorageServer()
    {
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        ::close(m_listen);
        m_thread.join();
    }
    [[nodiscard]] int port() const { return m_port; }
    std::atomic<qint64> received{0};
    std::atomic<int> joins{0};

private:
    void reply(int connection, const std::string& body)
    {
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                   std::to_string(body.size()) + "\r\n\r\n" + body;
        ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
    }

    void run()
    {
        std::ofstream out(m_spill, std::ios::binary);
        while (!m_stop) {
            const int connection = ::accept(m_listen, nullptr, nullptr);
            if (connection < 0)
                return;
            std::string request;
            char buffer[65536];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<size_t>(n));
            }
            const size_t headEnd = request.find("\r\n\r\n");
            const std::string line = request.substr(0, request.find("\r\n"));
            if (line.rfind("PUT ", 0) == 0 && headEnd != std::string::npos) {
                size_t mark = request.find("Content-length: ");
                if (mark == std::string::npos)
                    mark = request.find("Content-Length: ");
                const qint64 length = mark == std::string::npos ? 0 : std::stoll(request.substr(mark + 16));
                out.write(request.data() + headEnd + 4, static_cast<std::streamsize>(request.size() - headEnd - 4));
                qint64 got = static_cast<qint64>(request.size() - headEnd - 4);
                while (got < length) {
                    const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
                    if (n <= 0)
                        break;
                    out.write(buffer, n);
                    got += n;
                }
                received += got;
                reply(connection, "{}");
            } else if (line.find("/JOIN ") != std::string::npos) {
                ++joins;
                reply(connection, "{}");
            } else if (line.find("/Exists/") != std::string::npos) {
                reply(connection, R"({"results":{"Exists":"FALSE"}})");
            } else {
                reply(connection, "{}");
            }
            ::close(connection);
        }
    }

    std::string m_spill;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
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
