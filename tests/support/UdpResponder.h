#pragma once

#include <QByteArray>
#include <QList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QThread;

namespace wg {

// A UDP peer on 127.0.0.1 (port chosen by the system) for network tests, such
// as a game server answering status queries. It runs on a thread of its own,
// records every datagram it receives and answers each one from the script:
// the next queued reply, else the responder function, else nothing. Replies
// go back to the sender's address and port. All methods may be called from
// any thread.
class UdpResponder {
public:
    struct Datagram {
        quint16 senderPort = 0;
        QByteArray data;
        int hopLimit = -1;  ///< the time to live it arrived with; -1 when the system did not say
    };
    // Builds the reply to one request; nullopt sends no answer. It runs on the
    // responder's thread.
    using Responder = std::function<std::optional<QByteArray>(const QByteArray& request)>;

    UdpResponder();
    ~UdpResponder();
    UdpResponder(const UdpResponder&) = delete;
    UdpResponder& operator=(const UdpResponder&) = delete;

    [[nodiscard]] quint16 port() const { return m_port; }

    void enqueueReply(const QByteArray& reply);
    void enqueueNoAnswer();  ///< the next datagram goes unanswered
    // Answers datagrams that find the queue empty; without one they go unanswered.
    void setResponder(Responder responder);

    // Each answer is sent this long after its request.
    void setReplyDelay(int ms);
    // Before each answer, these bytes are sent from another port of
    // 127.0.0.1 (a stranger), so a client must keep waiting for the real one.
    void setStrayReplyFirst(const QByteArray& bytes);
    // Before each answer, these bytes (an empty datagram too) are sent from
    // the responder's own port, and the answer follows `gapMs` later: a
    // server whose first datagram is no reply.
    void setOwnDatagramFirst(const QByteArray& bytes, int gapMs);
    // After the first datagram, a stranger (another port of 127.0.0.1) sends
    // `bytes` to its sender as fast as it can, for `forMs` milliseconds or
    // until the responder is destroyed. `flooding()` tells whether it still runs.
    void setFloodAfterFirstRequest(const QByteArray& bytes, int forMs);
    [[nodiscard]] bool flooding() const;

    // A responder that answers like a game server's status query: 0x00, the
    // four request-id bytes of the query echoed, then each key NUL value NUL
    // as raw bytes, then one more NUL.
    [[nodiscard]] static Responder gameSpyStatus(const QList<std::pair<QByteArray, QByteArray>>& pairs);

    [[nodiscard]] QList<Datagram> datagrams() const;
    [[nodiscard]] qsizetype datagramCount() const;
    // Processes the calling thread's events until `count` datagrams have come
    // in, or the time is up; true when they have.
    [[nodiscard]] bool waitForDatagrams(qsizetype count, int timeoutMs = 5000) const;

private:
    struct Shared;
    class Worker;

    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<QThread> m_thread;
    Worker* m_worker = nullptr;  ///< lives on m_thread; deleted there by the destructor
    quint16 m_port = 0;
};

} // namespace wg
