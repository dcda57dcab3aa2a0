// The server list of the main window filled from a master-server answer of
// 5,000 servers, served by a canned HTTP peer on 127.0.0.1 (a thread of this
// program that answers every request with the same bytes).
//
//   BM_WyrmgateBrowserListServers: request, reading (goal 500 ms or less) and
//     listing (goal 300 ms more): 800 ms or less for the whole load.
#include "app/shell/Wyrmgate.h"

#include "games/NeverwinterFunctions.h"
#include "platform/ServiceAddresses.h"
#include "platform/SpecialFolders.h"
#include "platform/gui/Application.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Times a window that loads its server list over a real local connection. The XML answer is built
// once here and wrapped in an HTTP response; a peer object living in its own thread sends it, so
// that the window's thread can wait for the reply without stalling the sender. The benchmark
// starts that thread, obtains the peer's port, points the master-server address at it and only
// then builds the window. Tear-down runs the other way: window, peer, thread, and last the address
// and folder overrides.
QByteArray generatedAnswer(int servers)
{
    const char* fields[] = {"ActivePlayerCount", "BuildNumber", "ELCEnforced", "ExpansionsMask", "GameType",
                            "ILREnforced", "LastHeartbeat", "LocalVault", "MaximumLevel", "MaximumPlayerCount",
                            "MinimumLevel", "ModuleDescription", "ModuleName", "ModuleUrl", "OnePartyOnly", "Online",
                            "PVPLevel", "PWCUrl", "PlayerPause", "PrivateServer", "Product", "ServerAddress",
                            "ServerDescription", "ServerName"};
    QByteArray out = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                     "<LookupServerByGameTypeResponse xmlns=\"http://127.0.0.1/NWNMasterServerAPI\">"
                     "<LookupServerByGameTypeResult xmlns:a=\"http://schemas.datacontract.org/2004/07/NWN\" "
                     "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\">";
    for (int i = 0; i < servers; ++i) {
        out += "<a:NWGameServer>";
        for (const char* field : fields) {
            const QByteArray name(field);
            QByteArray value;
            if (name == "ServerAddress")
                value = QString(u"10.%1.%2.%3:5121"_s).arg(i / 65536).arg((i / 256) % 256).arg(i % 256).toUtf8();
            else if (name == "ServerName")
                value = "Server number " + QByteArray::number(i);
            else if (name == "ModuleName")
                value = "Module " + QByteArray::number(i % 300);
            else if (name == "ModuleDescription" || name == "ServerDescription")
                value = "A persistent world with a long description of its rules and its web site";
            else if (name != "ModuleUrl" && name != "PWCUrl")
                value = QByteArray::number(i % 97);
            // ModuleUrl and PWCUrl keep an empty value and go out as self-closing elements, so the
            // answer holds both forms.
            out += value.isEmpty() ? "<a:" + name + "/>" : "<a:" + name + ">" + value + "</a:" + name + ">";
        }
        out += "</a:NWGameServer>";
    }
    out += "</LookupServerByGameTypeResult></LookupServerByGameTypeResponse></s:Body></s:Envelope>";
    return out;
}

// Answers every request, once its envelope has arrived, with one fixed answer.
class CannedPeer : public QObject {
public:
    explicit CannedPeer(QByteArray response) : m_response(std::move(response)) {}
    // Must run in the peer's own thread: the server becomes a child of the peer, and Qt requires
    // parent and child to share a thread. Port 0 lets the system pick a free one; the result is
    // that port, or 0 when listening fails.
    quint16 listen()
    {
        m_server = new QTcpServer(this);
        connect(m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server->nextPendingConnection()) {
                // One buffer per connection, kept alive by the lambda that holds it, because a
                // request may arrive in several pieces.
                auto buffer = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    // Sought in all bytes so far, as the tag may be split between two reads. The
                    // match includes the soapenv prefix; a request under another prefix would get
                    // no answer.
                    if (buffer->contains("</soapenv:Envelope>")) {
                        socket->write(m_response);
                        socket->disconnectFromHost();
                    }
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        return m_server->listen(QHostAddress::LocalHost, 0) ? m_server->serverPort() : 0;
    }

private:
    QByteArray m_response;
    QTcpServer* m_server = nullptr;
};

void BM_WyrmgateBrowserListServers(benchmark::State& state)
{
    QTemporaryDir root;
    wg::SpecialFolders::setRoot(root.path());
    const QByteArray body = generatedAnswer(5000);
    const QByteArray response = "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
                                QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    QThread thread;
    auto* peer = new CannedPeer(response);
    peer->moveToThread(&thread);
    thread.start();
    quint16 port = 0;
    // Waits until listen has run in the peer's thread, so that port is set before the next line
    // uses it. The thread must have been started by now, or this call would not return.
    QMetaObject::invokeMethod(peer, [&] { port = peer->listen(); }, Qt::BlockingQueuedConnection);
    wg::ServiceAddresses::setOverride(wg::ServiceAddress::MasterServer, u"127.0.0.1:%1"_s.arg(port));
    wg::App::kestinPreferences().NetworkGlobalTimeout(10);
    wg::NeverwinterFunctions::SetSelectedNWNGameVersion(u"NWN2"_s);
    {
        wg::Wyrmgate window;
        window.Timer1()->stop();
        for (auto _ : state) {
            // Cleared before every pass, so that the check after the call speaks of this load and
            // not of the one before.
            window.bMP_NWN1_ListLoaded = false;
            window.bMP_NWN2_ListLoaded = false;
            window.DisplayPWList();
            if (!window.bMP_NWN2_ListLoaded)
                state.SkipWithError("the list did not load");
        }
        state.SetItemsProcessed(state.iterations() * 5000);
    }
    // Deleted in its own thread, where its server and sockets live, and before quit, since the
    // blocking call needs the event loop still running.
    QMetaObject::invokeMethod(peer, [peer] { delete peer; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    wg::ServiceAddresses::clearOverrides();
    wg::SpecialFolders::setRoot(QString());
}
BENCHMARK(BM_WyrmgateBrowserListServers)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    wg::Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
