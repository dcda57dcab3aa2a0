#pragma once

// A raw HTTP peer on 127.0.0.1 with a thread of its own, for the transfer
// benchmarks: the client under test has the event loop to itself, and the
// peer costs no Qt machinery. One request per connection.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace wg::bench {

class LoopbackServer {
public:
    // Called for each connection with the request's head (up to and with the
    // blank line) and the body bytes that came along with it. The connection
    // is closed after the handler returns.
    using Handler = std::function<void(int connection, const std::string& head, std::string_view bodyStart)>;

    explicit LoopbackServer(Handler handler) : m_handler(std::move(handler))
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
    ~LoopbackServer()
    {
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        ::close(m_listen);
        m_thread.join();
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    [[nodiscard]] int port() const { return m_port; }

    // The head's "Content-Length" value in any letter case; 0 when absent.
    static long long contentLength(const std::string& head)
    {
        std::string lower(head);
        for (char& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        const size_t mark = lower.find("content-length: ");
        return mark == std::string::npos ? 0 : std::stoll(head.substr(mark + 16));
    }

    // Reads the rest of the announced body, handing every block (the one that
    // came with the head first) to `sink`; the body bytes read in all.
    static long long readBody(int connection, const std::string& head, std::string_view bodyStart,
                              const std::function<void(const char*, size_t)>& sink)
    {
        const long long length = contentLength(head);
        if (sink && !bodyStart.empty())
            sink(bodyStart.data(), bodyStart.size());
        long long got = static_cast<long long>(bodyStart.size());
        char buffer[65536];
        while (got < length) {
            const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            if (sink)
                sink(buffer, size_t(n));
            got += n;
        }
        return got;
    }

    static void send(int connection, std::string_view bytes)
    {
        ::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }

private:
    void run()
    {
        while (!m_stop) {
            const int connection = ::accept(m_listen, nullptr, nullptr);
            if (connection < 0)
                return;
            std::string request;
            char buffer[65536];
            size_t headEnd = std::string::npos;
            while ((headEnd = request.find("\r\n\r\n")) == std::string::npos) {
                const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<size_t>(n));
            }
            if (headEnd != std::string::npos)
                m_handler(connection, request.substr(0, headEnd + 4), std::string_view(request).substr(headEnd + 4));
            ::close(connection);
        }
    }

    Handler m_handler;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace wg::bench
