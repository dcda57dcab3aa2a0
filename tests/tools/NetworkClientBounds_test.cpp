// Every place in src/ that makes a web client, each against servers that
// trickle (one byte every 2 s, from the first byte or after the headers) and
// one whose body never ends. Every call comes back bounded: within its
// deadline, or at its cap, and the bare clients and the windows say why.
//
// The production bounds run scaled down through HTTPSocket::ScaledBounds
// (time 1/120; sizes 1/256 against the endless body), so a minute's deadline lasts half a second and
// the suite does not wait minutes; the trickle keeps its pace relative to them.
#include "browser/CorvaneShell.h"
#include "installers/Installers.h"
#include "installers/KestinUtilitiesUpdate.h"
#include "games/NeverwinterFunctions.h"
#include "platform/ServiceAddresses.h"
#include "platform/Services.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "support/FakeClock.h"
#include "support/LocalHttpServer.h"
#include "support/ScriptedDialogService.h"
#include "support/TempRoot.h"
#include "TestPaths.h"
#include "tools/BrowserWin.h"
#include "vault/ContactScraperPages.h"
#include "vault/ProjectDownload.h"
#include "vault/ProjectItem.h"
#include "vault/VaultAPI.h"
#include "vault/VaultStorageAPI.h"
#include "web/HTMLParser.h"
#include "web/HTTPSocket.h"
#include "web/KestinHTTP.h"
#include "web/KestinUtilitiesWeb.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace wg {
namespace {

using Response = LocalHttpServer::Response;

constexpr double kTimeScale = 1.0 / 120;
constexpr double kSizeScale = 1.0 / 256;
// One byte every 2 s, scaled as the bounds are.
constexpr int kTrickleMs = 17;
// A trickled answer lasts about 18 s (1,000 bytes of body); every bounded
// call ends long before, an unbounded one only when the server does.
constexpr qint64 kTrickleBody = 1000;
constexpr qint64 kReturnedWithinMs = 12000;
// The largest cap any caller states (4 GiB unsized storage files), scaled.
constexpr qint64 kLargestScaledCap = (qint64(4) << 30) / 256;

enum class Server { TrickleFromFirstByte, TrickleAfterHeaders, EndlessBody };

const char* serverName(Server server)
{
    switch (server) {
    case Server::TrickleFromFirstByte: return "one byte every 2 s, headers included";
    case Server::TrickleAfterHeaders: return "headers at once, then one byte every 2 s";
    case Server::EndlessBody: return "a body that never ends";
    }
    return "";
}

Response hostile(Server server)
{
    switch (server) {
    case Server::TrickleFromFirstByte: return Response().withBody(QByteArray(kTrickleBody, 't')).trickled(kTrickleMs);
    case Server::TrickleAfterHeaders:
        return Response().withBody(QByteArray(kTrickleBody, 't')).trickledAfterHeaders(kTrickleMs);
    case Server::EndlessBody:
        return Response().withRaw("HTTP/1.1 200 OK\r\n\r\n").followedForeverBy(QByteArray(16 * 1024, 'x'));
    }
    return {};
}

// What a call left: the reason it gives (an error text, a status line, a
// message), and the most bytes it holds or wrote.
struct Outcome {
    QString why;
    qint64 held = 0;
    int lastErrorCode = -1; ///< the bare clients' LastErrorCode; -1 for callers that keep none
};

qint64 fileSize(const QString& path) { return QFileInfo(path).size(); }

// The largest file under a folder, where a download may have left one.
qint64 largestFileUnder(const QString& folder)
{
    qint64 largest = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        largest = std::max(largest, fileSize(it.next()));
    return largest;
}

class NetworkClientBoundsTest : public TempRootTest {
public:
    [[nodiscard]] QString at(const QString& path) const { return m_server.url(path).toString(); }
    [[nodiscard]] QString folder(const QString& relative) const { return root() + relative; }
    [[nodiscard]] QString lastMessage() const
    {
        return m_dialogs.asked.isEmpty() ? QString() : m_dialogs.asked.constLast().text;
    }

protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        for (ServiceAddress service :
             {ServiceAddress::VaultApi, ServiceAddress::FileStorage, ServiceAddress::FileStorageSecond,
              ServiceAddress::UpdateHost, ServiceAddress::OldVaultSite, ServiceAddress::PatchServer,
              ServiceAddress::ClientExtenderSite, ServiceAddress::ContentPackSite, ServiceAddress::OldVaultAdmin})
            ServiceAddresses::setOverride(service, at(u"/"_s));
        ServiceAddresses::setOverride(ServiceAddress::MasterServer, u"127.0.0.1:%1"_s.arg(m_server.port()));
        App::kestinPreferences().AuthenticationFieldLoginVault(u"kestin"_s);
        App::kestinPreferences().AuthenticationFieldPasswordVault(u"s3cret"_s);
        QDir().mkpath(folder(u"Application/PackageContents"_s));
        QDir().mkpath(folder(u"Application/VaultContents"_s));
    }
    void TearDown() override
    {
        ServiceAddresses::clearOverrides();
        App::kestinPreferences().AuthenticationFieldPasswordVault(QString());
        TempRootTest::TearDown();
    }

    LocalHttpServer m_server;
    ScriptedDialogService m_dialogs;
    ScopedService<DialogService> m_dialogGuard{&m_dialogs, Services::setDialogs, Services::installedDialogs};
    FakeClock m_clock;
    ScopedService<Clock> m_clockGuard{&m_clock, Services::setClock, Services::installedClock};
};

struct Caller {
    const char* name;
    QStringList sources; ///< the files of src/ whose clients the row runs
    bool tellsWhy;       ///< a time bound's stop is told: an error text, a status line or a message
    std::function<Outcome(NetworkClientBoundsTest&, const QString& url)> run;
};

// The HTTP test window as the user meets it: the address typed, the action
// chosen, "Go!" clicked; `done` says when to look at the status line.
Outcome throughTheWindow(const QString& url, const QString& actionName,
                         const std::function<bool(const QPushButton&, const QLabel&)>& done)
{
    BrowserWin window;
    window.show();
    auto* field = window.findChild<QLineEdit*>(u"URLField"_s);
    auto* action = window.findChild<QComboBox*>(u"ActionMenu"_s);
    auto* go = window.findChild<QPushButton*>(u"GoButton"_s);
    auto* status = window.findChild<QLabel*>(u"Status"_s);
    field->setText(url);
    action->setCurrentIndex(action->findText(actionName));
    QTest::mouseClick(go, Qt::LeftButton);
    (void)QTest::qWaitFor([&] { return done(*go, *status); }, 60000);
    const Outcome outcome{status->text(), window.HTTPSock().pageResultBytes().size()};
    if (window.HTTPSock().isBusy())
        QTest::mouseClick(go, Qt::LeftButton);  // "Stop"
    return outcome;
}

const QList<Caller>& callers()
{
    static const QList<Caller> rows = {
        {"bare HTTPSocket, synchronous", {}, true,
         [](NetworkClientBoundsTest&, const QString& url) {
             HTTPSocket socket;
             const QByteArray body = socket.Get(url, 0);
             return Outcome{socket.lastErrorText(), body.size(), socket.LastErrorCode()};
         }},
        {"bare HTTPSocket, asynchronous", {}, true,
         [](NetworkClientBoundsTest&, const QString& url) {
             HTTPSocket socket;
             qint64 held = 0;
             QObject::connect(&socket, &HTTPSocket::PageReceived,
                              [&](const QString&, int, const InternetHeaders&, const QByteArray& content) {
                                  held = content.size();
                              });
             socket.Get(url, QString());
             (void)QTest::qWaitFor([&] { return !socket.isBusy(); }, 60000);
             return Outcome{socket.lastErrorText(), held, socket.LastErrorCode()};
         }},
        {"bare KestinHTTP, Get", {}, true,
         [](NetworkClientBoundsTest&, const QString& url) {
             KestinHTTP http;
             const QByteArray body = http.Get(url, 3);
             return Outcome{http.lastErrorText(), body.size(), http.LastErrorCode()};
         }},
        {"bare KestinHTTP, Download with no cap stated", {}, true,
         [](NetworkClientBoundsTest& test, const QString& url) {
             KestinHTTP http;
             (void)http.Download(url, FolderItem(test.folder(u"bare.bin"_s)));
             return Outcome{http.lastErrorText(), largestFileUnder(test.folder(QString())), http.LastErrorCode()};
         }},
        {"vault API", {u"src/vault/VaultAPI.cpp"_s}, true,
         [](NetworkClientBoundsTest&, const QString&) {
             VaultAPI api;
             (void)api.GetProject(1);
             return Outcome{api.lastFailure()};
         }},
        {"file storage, REST and download", {u"src/vault/VaultStorageAPI.cpp"_s}, false,
         [](NetworkClientBoundsTest& test, const QString&) {
             VaultStorageAPI storage;
             (void)storage.FileExists(u"AB"_s);
             (void)storage.Version();
             (void)storage.Download(u"AB"_s, FolderItem(test.folder(u"Application/PackageContents/"_s)), u"x.bin"_s, 0);
             return Outcome{{}, largestFileUnder(test.folder(u"Application/PackageContents"_s))};
         }},
        {"project download", {u"src/vault/ProjectDownload.cpp"_s}, false,
         [](NetworkClientBoundsTest& test, const QString& url) {
             ProjectDownload download;
             download.setName(u"castle.hak"_s);
             download.setOtherURL(url);
             (void)download.DownloadFile(true);
             return Outcome{{}, largestFileUnder(test.folder(u"Application/PackageContents"_s))};
         }},
        {"vault and comment pages", {u"src/vault/ProjectItemVaultPage.cpp"_s}, false,
         [](NetworkClientBoundsTest&, const QString&) {
             ProjectItem item;
             item.VaultLoadData(u"NWN2ModulesEnglish"_s, 1234);
             item.processVaultComments(u"<font face=\"Arial\" size=\"2\"><b>Comments (31)</b></font>\n"_s,
                                       u"NWN2ModulesEnglish"_s, 1234);
             return Outcome{};
         }},
        {"contact scraper, login and member page", {u"src/vault/ContactScraperPages.cpp"_s}, true,
         [](NetworkClientBoundsTest&, const QString&) {
             ContactScraperPages pages;
             QStringList statuses;
             pages.showStatus = [&](const QString& text) { statuses.append(text); };
             pages.Login();
             pages.myLoggedIn = true;  // the member page is read even after a login that did not come back
             const QString page = pages.GetContactPage(1, u"all"_s);
             return Outcome{statuses.join(u" | "_s), page.size()};
         }},
        {"master server SOAP", {u"src/browser/CorvaneShell.cpp"_s}, false,
         [](NetworkClientBoundsTest&, const QString&) {
             CorvaneShell shell;
             (void)shell.GetGameList(u"NWN2"_s, QString());
             return Outcome{};
         }},
        {"update check and public address", {u"src/web/KestinUtilitiesWeb.cpp"_s}, false,
         [](NetworkClientBoundsTest&, const QString&) {
             (void)KestinUtilities::VersionCheck();
             const QString address = KestinUtilities::getPublicIP();
             return Outcome{{}, address.size()};
         }},
        {"update package and signature", {u"src/installers/KestinUtilitiesUpdate.cpp"_s}, false,
         [](NetworkClientBoundsTest& test, const QString&) {
             (void)KestinUtilities::DownloadAndUnpackUpdate();
             return Outcome{{}, largestFileUnder(test.folder(u"Application"_s))};
         }},
        {"installers", {u"src/installers/Installers.cpp"_s}, true,
         [](NetworkClientBoundsTest& test, const QString&) {
             NeverwinterFunctions::MacInstallNWNCXUpdateFiles();
             return Outcome{test.lastMessage(), largestFileUnder(test.folder(QString()))};
         }},
        {"older vault pages: crawl and latest entry",
         {u"src/web/HTMLParserSuck.cpp"_s, u"src/games/NeverwinterFunctionsVaultLastEntry.cpp"_s}, false,
         [](NetworkClientBoundsTest&, const QString& url) {
             HTMLParser parser;
             parser.Suck(url, 3, QString(), QString());
             (void)NeverwinterFunctions::VaultLastEntry(u"nwn2 modules english"_s);
             return Outcome{};
         }},
        {"HTTP test window, Get", {u"src/tools/BrowserWin.h"_s}, true,
         [](NetworkClientBoundsTest&, const QString& url) {
             return throughTheWindow(url, u"Get"_s,
                                     [](const QPushButton& go, const QLabel&) { return go.text() == u"Go!"; });
         }},
        {"HTTP test window, Download", {u"src/tools/BrowserWin.h"_s}, true,
         [](NetworkClientBoundsTest& test, const QString& url) {
             Outcome outcome = throughTheWindow(url, u"Download"_s, [](const QPushButton&, const QLabel& status) {
                 return status.text().startsWith(u"Download stopped: "_s);
             });
             outcome.held = largestFileUnder(test.folder(QString()));
             return outcome;
         }},
    };
    return rows;
}

bool stoppedByTime(int code)
{
    return code == HTTPSocket::kDeadlinePassed || code == HTTPSocket::kTooSlow || code == HTTPSocket::kHeadTooSlow;
}

} // namespace

TEST_F(NetworkClientBoundsTest, EveryCallerComesBackBoundedFromEveryHostileServer)
{
    for (Server server : {Server::TrickleFromFirstByte, Server::TrickleAfterHeaders, Server::EndlessBody}) {
        SCOPED_TRACE(serverName(server));
        // Sizes scale only for the endless body: a trickle's announced length stays whole.
        const HTTPSocket::ScaledBounds scaled(kTimeScale, server == Server::EndlessBody ? kSizeScale : 1.0);
        m_server.setDefaultResponse(hostile(server));
        for (const Caller& caller : callers()) {
            SCOPED_TRACE(caller.name);
            m_dialogs.reset();
            QElapsedTimer clock;
            clock.start();
            const Outcome outcome = caller.run(*this, at(u"/resource"_s));
            const qint64 elapsed = clock.elapsed();
            EXPECT_LE(outcome.held, kLargestScaledCap);
            if (server == Server::EndlessBody) {
                if (outcome.lastErrorCode >= 0) {
                    EXPECT_EQ(outcome.lastErrorCode, HTTPSocket::kBodyTooLarge);
                }
                continue;
            }
            // A trickle that no bound ended would still be sending.
            EXPECT_LT(elapsed, kReturnedWithinMs);
            if (outcome.lastErrorCode >= 0) {
                EXPECT_TRUE(stoppedByTime(outcome.lastErrorCode)) << outcome.lastErrorCode;
            }
            if (caller.tellsWhy) {
                EXPECT_FALSE(outcome.why.isEmpty());
            }
        }
    }
}

// The head has a bound of its own: after a probe that announced a large file
// (64 MiB for the installers' archive, 32 MiB for the update), a head trickled
// one byte every 2 s ends in about a minute, and the user is told why.
TEST_F(NetworkClientBoundsTest, ATrickledHeadEndsInAboutAMinuteWhateverSizeWasAnnounced)
{
    // Scaled 1/60 here, so that the probe's 15 s are not too short for a busy machine.
    const HTTPSocket::ScaledBounds scaled(1.0 / 60);
    m_server.setHandler([](const LocalHttpServer::Request& request) {
        if (request.method == "HEAD")
            return Response().withHeader("Content-Length",
                                         request.target.endsWith("LatestUpdate.zip") ? "33554432" : "67108864");
        return Response().withBody(QByteArray(kTrickleBody, 't')).trickled(33);
    });
    const QString why = u"the answer's headers were not complete after 60 s"_s;
    // A minute and the probe, scaled; the trickle itself would last some 36 s.
    constexpr qint64 kAboutAMinuteMs = 4000;
    {
        SCOPED_TRACE("installers");
        m_dialogs.reset();
        QElapsedTimer clock;
        clock.start();
        NeverwinterFunctions::MacInstallNWNCXUpdateFiles();
        EXPECT_LT(clock.elapsed(), kAboutAMinuteMs);
        EXPECT_TRUE(lastMessage().contains(why)) << lastMessage().toStdString();
    }
    {
        SCOPED_TRACE("update");
        QElapsedTimer clock;
        clock.start();
        QString reason;
        EXPECT_FALSE(KestinUtilities::DownloadAndUnpackUpdate(&reason));
        EXPECT_LT(clock.elapsed(), kAboutAMinuteMs);
        EXPECT_TRUE(reason.endsWith(why)) << reason.toStdString();
    }
}

// A caller added anywhere in src/ has no row yet: this finds it, so that it
// joins the table above. Bare clients need none: their row is the defaults.
TEST(NetworkClientBoundsCensus, EveryPlaceThatMakesAClientHasARow)
{
    QStringList covered;
    for (const Caller& caller : callers())
        covered += caller.sources;
    const QRegularExpression makesAClient(
        uR"(\b(?:KestinHTTP|HTTPSocket)\s+[A-Za-z_]\w*\s*[;({]|make_unique<\s*(?:KestinHTTP|HTTPSocket)\s*>|\bnew\s+(?:KestinHTTP|HTTPSocket)\b)"_s);
    const QRegularExpression lineComment(u"//[^\n]*"_s);
    const QString source = QStringLiteral(WG_SOURCE_DIR) + u"/src"_s;
    QStringList found;
    QDirIterator it(source, {u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = u"src/"_s + QDir(source).relativeFilePath(path);
        // The clients' own files define them.
        if (relative.startsWith(u"src/web/HTTPSocket"_s) || relative.startsWith(u"src/web/KestinHTTP"_s))
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(file.readAll());
        text.remove(lineComment);
        if (text.contains(makesAClient))
            found.append(relative);
    }
    ASSERT_FALSE(found.isEmpty());
    for (const QString& file : found)
        EXPECT_TRUE(covered.contains(file)) << file.toStdString() << " makes a web client and has no row in the table";
}

} // namespace wg
