#include "support/UdpResponder.h"

#include <QMutex>
#include <QNetworkDatagram>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <thread>

namespace wg {

struct UdpResponder::Shared {
    mutable QMutex mutex;
    std::deque<std::optional<QByteArray>> script;  ///< nullopt: leave that datagram unanswered
    Responder responder;
    QList<Datagram> datagrams;
    int replyDelayMs = 0;
    QByteArray strayFirst;
    std::optional<QByteArray> ownFirst;
    int ownFirstGapMs = 0;
    QByteArray flood;
    int floodMs = 0;
    std::atomic<bool> flooding = false;
    std::atomic<bool> stopFlood = false;
    std::thread floodThread;  ///< started once, on the first datagram; joined by the destructor

    // Plain socket calls in a thread of their own: a sender faster than any
    // client's receiving loop.
    void startFlood(quint16 toPort)
    {
        if (flood.isEmpty() || floodThread.joinable())
            return;
        flooding = true;
        floodThread = std::thread([this, toPort, bytes = flood, ms = floodMs] {
            const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(toPort);
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
            while (fd >= 0 && !stopFlood && std::chrono::steady_clock::now() < end) {
                for (int i = 0; i < 64; ++i)
                    (void)::sendto(fd, bytes.constData(), static_cast<size_t>(bytes.size()), 0,
                                   reinterpret_cast<const sockaddr*>(&to), sizeof to);
            }
            if (fd >= 0)
                ::close(fd);
            flooding = false;
        });
    }

    // Records the datagram and picks its reply under one lock, so a test that
    // sees the datagram recorded also sees its script entry consumed.
    std::optional<QByteArray> take(const Datagram& datagram)
    {
        Responder fallback;
        {
            const QMutexLocker lock(&mutex);
            datagrams.append(datagram);
            if (!script.empty()) {
                std::optional<QByteArray> reply;
                reply.swap(script.front());
                script.pop_front();
                return reply;
            }
            fallback = responder;
        }
        return fallback ? fallback(datagram.data) : std::nullopt;
    }
};

// Owns the socket; every member runs on the responder's thread.
class UdpResponder::Worker : public QObject {
public:
    explicit Worker(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}

    quint16 bind()
    {
        m_socket = new QUdpSocket(this);
        m_stranger = new QUdpSocket(this);
        m_stranger->bind(QHostAddress::LocalHost, 0);
        connect(m_socket, &QUdpSocket::readyRead, this, [this] { receive(); });
        if (!m_socket->bind(QHostAddress::LocalHost, 0))
            return 0;
        return m_socket->localPort();
    }

private:
    void receive()
    {
        while (m_socket->hasPendingDatagrams()) {
            const QNetworkDatagram in = m_socket->receiveDatagram();
            const std::optional<QByteArray> reply =
                m_shared->take({static_cast<quint16>(in.senderPort()), in.data(), in.hopLimit()});
            {
                const QMutexLocker lock(&m_shared->mutex);
                m_shared->startFlood(static_cast<quint16>(in.senderPort()));
            }
            if (!reply)
                continue;
            int delayMs = 0;
            QByteArray stray;
            std::optional<QByteArray> own;
            int gapMs = 0;
            {
                const QMutexLocker lock(&m_shared->mutex);
                delayMs = m_shared->replyDelayMs;
                stray = m_shared->strayFirst;
                own = m_shared->ownFirst;
                gapMs = m_shared->ownFirstGapMs;
            }
            const QHostAddress to = in.senderAddress();
            const auto toPort = static_cast<quint16>(in.senderPort());
            const QByteArray bytes = *reply;
            auto send = [this, to, toPort, bytes, stray, own, gapMs] {
                if (!stray.isEmpty())
                    m_stranger->writeDatagram(stray, to, toPort);
                if (own) {
                    m_socket->writeDatagram(*own, to, toPort);
                    QTimer::singleShot(gapMs, this,
                                       [this, to, toPort, bytes] { m_socket->writeDatagram(bytes, to, toPort); });
                    return;
                }
                m_socket->writeDatagram(bytes, to, toPort);
            };
            if (delayMs > 0)
                QTimer::singleShot(delayMs, this, send);
            else
                send();
        }
    }

    std::shared_ptr<Shared> m_shared;
    QUdpSocket* m_socket = nullptr;
    QUdpSocket* m_stranger = nullptr;
};

UdpResponder::UdpResponder() : m_shared(std::make_shared<Shared>()), m_thread(std::make_unique<QThread>())
{
    m_thread->setObjectName(QStringLiteral("UdpResponder"));
    m_worker = new Worker(m_shared);
    m_worker->moveToThread(m_thread.get());
    m_thread->start();
    Worker* worker = m_worker;
    quint16 port = 0;
    QMetaObject::invokeMethod(m_worker, [worker, &port] { port = worker->bind(); }, Qt::BlockingQueuedConnection);
    m_port = port;
    if (m_port == 0)
        ADD_FAILURE() << "UdpResponder could not bind 127.0.0.1";
}

UdpResponder::~UdpResponder()
{
    Worker* worker = m_worker;
    QMetaObject::invokeMethod(m_worker, [worker] { delete worker; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    m_shared->stopFlood = true;
    if (m_shared->floodThread.joinable())
        m_shared->floodThread.join();
}

void UdpResponder::setFloodAfterFirstRequest(const QByteArray& bytes, int forMs)
{
    const QMutexLocker lock(&m_shared->mutex);
    m_shared->flood = bytes;
    m_shared->floodMs = forMs;
}

bool UdpResponder::flooding() const
{
    return m_shared->flooding;
}

void UdpResponder::enqueueReply(const QByteArray& reply)
{
    const QMutexLocker lock(&m_shared->mutex);
    m_shared->script.emplace_back(reply);
}

void UdpResponder::enqueueNoAnswer()
{
    const QMutexLocker lock(&m_shared->mutex);
    m_shared->script.emplace_back(std::nullopt);
}

void UdpResponder::setResponder(Responder responder)
{
    const QMutexLocker lock(&m_shared->mutex);
    m_shared->responder = std::move(responder);
}

void UdpResponder::setReplyDelay(int ms)
{
    const QMutexLocker lock(&m_shared->mutex);
    m_shared->replyDelayMs = ms;
}

void UdpResponder::setStrayReplyFirst(const QByteArray& bytes)
{
    const QMutexLocker lock(&m_shared->mutex);
    m_shared->strayFirst = bytes;
}

void UdpResponder::setOwnDatagramFirst(const QByteArray& bytes, int gapMs)
{
    const QMutexLocker lock(&m_shared->mutex);
    m_shared->ownFirst = bytes;
    m_shared->ownFirstGapMs = gapMs;
}

UdpResponder::Responder UdpResponder::gameSpyStatus(const QList<std::pair<QByteArray, QByteArray>>& pairs)
{
    return [pairs](const QByteArray& request) -> std::optional<QByteArray> {
        QByteArray reply(1, '\0');
        reply += request.mid(3, 4).leftJustified(4, '\0');
        for (const auto& [key, value] : pairs)
            reply += key + '\0' + value + '\0';
        reply += '\0';
        return reply;
    };
}

QList<UdpResponder::Datagram> UdpResponder::datagrams() const
{
    const QMutexLocker lock(&m_shared->mutex);
    return m_shared->datagrams;
}

qsizetype UdpResponder::datagramCount() const
{
    const QMutexLocker lock(&m_shared->mutex);
    return m_shared->datagrams.size();
}

bool UdpResponder::waitForDatagrams(qsizetype count, int timeoutMs) const
{
    return QTest::qWaitFor([&] { return datagramCount() >= count; }, timeoutMs);
}

} // namespace wg
