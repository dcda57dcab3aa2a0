// The HTTP test browser against a local server: "Get" through the client's
// events, "Grab" and "Open" on a refused address, "Stop", and the idle state.
#include "tools/BrowserWin.h"

#include "support/LocalHttpServer.h"
#include "support/ScriptedDialogService.h"
#include "support/TempRoot.h"
#include "web/WebTestSupport.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace wg {
namespace {

// The fixture opens a fresh window for each test and drives it as a user would, finding controls
// by object name, filling them in and clicking. Requests go to a server inside the test process,
// so a test can check both what the window shows and what the server was asked for. Refusals,
// redirects and errors are checked straight after the click, while page bodies and saved files are
// waited for with a time limit, because they arrive only as the event loop runs.
class BrowserWinTest : public TempRootTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the window exists only while the
        // temporary root does.
        TempRootTest::SetUp();
        // The dialog service is shared by all tests. A question left in it by an earlier test
        // would end the wait for a dialog too early, or break the checks that nothing was asked.
        ScriptedDialogService::installed().reset();
        // The dotless name does resolve here, and to the address the test server listens on. A
        // refusal of it therefore cannot be a failed lookup, and a request that slipped through
        // would be counted.
        resolver.add(u"intranet"_s, u"127.0.0.1"_s);
        window = new BrowserWin();
        window->show();
    }
    void TearDown() override
    {
        // The window goes before the server and resolver, which are members and outlive TearDown.
        // The QPointer turns null if the window was already destroyed, and deleting null does
        // nothing.
        delete window.data();
        ScriptedDialogService::installed().reset();
        TempRootTest::TearDown();
    }
    template <class T>
    T* control(const char* name)
    {
        // The result is null when no child of type T has that name. The callers dereference it at
        // once, so a renamed control has to be renamed here too.
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    QPushButton* go() { return control<QPushButton>("GoButton"); }
    QString status() { return control<QLabel>("Status")->text(); }
    void choose(const QString& action) { control<QComboBox>("ActionMenu")->setCurrentText(action); }
    // Idle needs all three signs together. A child of a hidden window also counts as not visible,
    // so the progress bar check means something only because SetUp shows the window.
    bool idle()
    {
        return go()->text() == u"Go!" && !control<QLineEdit>("URLField")->isReadOnly()
               && !control<QProgressBar>("Progress")->isVisible();
    }

    FakeResolver resolver;
    LocalHttpServer server;
    QPointer<BrowserWin> window;
};

TEST_F(BrowserWinTest, OpensIdleWithTheFirstSample)
{
    EXPECT_EQ(status(), u"Idle"_s);
    EXPECT_TRUE(idle());
    EXPECT_FALSE(control<QLineEdit>("URLField")->text().isEmpty());
    EXPECT_TRUE(go()->isEnabled());
    control<QLineEdit>("URLField")->clear();
    EXPECT_FALSE(go()->isEnabled());
    // A real key event is sent instead of setText, so the button is seen to follow typing as well
    // as changes made by code.
    QTest::keyClick(control<QLineEdit>("URLField"), Qt::Key_A);
    EXPECT_TRUE(go()->isEnabled());
    auto* actions = control<QComboBox>("ActionMenu");
    EXPECT_EQ(actions->currentText(), u"Grab"_s);
    // Indexes count from zero, so this is the fifth entry of the menu.
    EXPECT_EQ(actions->findText(u"Get Headers"_s), 4);
    EXPECT_EQ(window->minimumSize(), window->size());
}

TEST_F(BrowserWinTest, GetShowsTheMessageThenTheBody)
{
    // The body mixes a bare line feed with a carriage return and line feed pair. The text field is
    // expected to show both as one plain line break.
    server.enqueue(LocalHttpServer::Response().withBody("line one\nline two\r\nline three"));
    control<QLineEdit>("URLField")->setText(server.url(u"/page"_s).toString());
    choose(u"Get"_s);
    go()->click();
    // No events have been processed since the click, so the window must turn busy inside the click
    // itself and not when the answer comes.
    EXPECT_EQ(go()->text(), u"Stop"_s);
    EXPECT_TRUE(control<QLineEdit>("URLField")->isReadOnly());
    // The message box marks the end of the request. ASSERT stops the test on a timeout, so at(0)
    // below is not reached with an empty list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ScriptedDialogService::installed().asked.isEmpty(); }, 5000));
    EXPECT_EQ(ScriptedDialogService::installed().asked.at(0).text, u"got page2"_s);
    EXPECT_EQ(control<QPlainTextEdit>("TextField")->toPlainText(), u"line one\nline two\nline three"_s);
    EXPECT_TRUE(control<QTextBrowser>("HTMLViewerMBS1")->toPlainText().isEmpty());
    EXPECT_TRUE(idle());
}

TEST_F(BrowserWinTest, RefusedAddressIsReportedAndIdleAtOnce)
{
    const QString dotless = u"http://intranet:"_s + QString::number(server.port()) + u"/file"_s;
    control<QLineEdit>("URLField")->setText(dotless);
    for (const QString& action : {u"Grab"_s, u"Download"_s}) {
        choose(action);
        // The label is put back before each round. Otherwise the second action could pass on the
        // message the first one left.
        control<QLabel>("Status")->setText(u"Idle"_s);
        go()->click();
        // The refused address is told with why, as every download that gave no file is.
        EXPECT_EQ(status(), u"Download stopped: the address "_s + dotless + u" names no host with a domain"_s)
            << action.toStdString();
        EXPECT_TRUE(idle());
    }
    control<QLabel>("Status")->setText(u"Idle"_s);
    control<QPushButton>("OpenURLbutton")->click();
    EXPECT_EQ(status(), u"Operation Error: Bad URL!"_s);
    EXPECT_EQ(control<QPlainTextEdit>("TextField")->toPlainText(), u"Bad URL"_s);
    EXPECT_EQ(control<QPushButton>("OpenURLbutton")->text(), u"Open"_s);
    EXPECT_TRUE(control<QPushButton>("OpenURLbutton")->isEnabled());
    // Three attempts were made, Grab, Download and Open, and none of them reached the server
    // although the name resolves to it.
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(BrowserWinTest, GrabStaysBusyUntilStop)
{
    server.setDefaultResponse(LocalHttpServer::Response().withBody("file body"));
    control<QLineEdit>("URLField")->setText(server.url(u"/file"_s).toString());
    // No action is chosen first, because Grab is the entry the menu opens with.
    go()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(BrowserWin::downloadTarget()); }, 5000));
    EXPECT_EQ(TempRootTest::readFile(BrowserWin::downloadTarget()), QByteArray("file body"));
    // The file is complete, yet the window still counts as busy after a Grab. Only the second
    // click ends it, and the status then reads as cancelled while the grabbed content has already
    // been checked.
    EXPECT_EQ(go()->text(), u"Stop"_s);
    go()->click();
    EXPECT_EQ(status(), u"Download Cancelled"_s);
    EXPECT_TRUE(idle());
}

// "Stop" ends a download under way: the connection closes, nothing of the
// half-written file is left, and the next "Go!" starts cleanly.
TEST_F(BrowserWinTest, StopEndsARunningDownloadAndTheNextGoStartsCleanly)
{
    // 1,000,000 bytes in pieces of 1024 make about 977 pieces, and at 20 ms each the transfer
    // lasts about 19.5 s, far longer than the steps before the Stop click.
    const QByteArray big(1000 * 1000, 'b');
    server.setHandler([&](const LocalHttpServer::Request& request) {
        if (request.target == "/file")
            return LocalHttpServer::Response().withBody("file body");
        // HEAD is answered at once with the full length, so only the transfer that follows is
        // slow.
        if (request.method == "HEAD")
            return LocalHttpServer::Response().withHeader("Content-Length", QByteArray::number(big.size()));
        return LocalHttpServer::Response().withBody(big).paced(1024, 20);  // some 20 s
    });
    KestinHTTP& http = window->HTTPSock();
    // The spy is attached before the click. Its wait() counts only signals that arrive after the
    // call, so the headers awaited below have to come once the click has returned.
    QSignalSpy headers(&http, &HTTPSocket::HeadersReceived);
    control<QLineEdit>("URLField")->setText(server.url(u"/big"_s).toString());
    choose(u"Download"_s);
    QTest::mouseClick(go(), Qt::LeftButton);
    ASSERT_TRUE(headers.wait(10000));
    // At 20 ms a piece, 200 ms lets roughly ten of the 977 pieces through, so the stop falls in
    // the middle of the body.
    QTest::qWait(200);
    // The same button starts and stops. If nothing were running, the next click would begin a new
    // download instead of ending one.
    ASSERT_TRUE(http.isBusy());
    QTest::mouseClick(go(), Qt::LeftButton);  // "Stop"
    EXPECT_FALSE(http.isBusy());
    EXPECT_EQ(http.LastErrorCode(), HTTPSocket::kCancelled);
    EXPECT_EQ(status(), u"Download Cancelled"_s);
    EXPECT_TRUE(idle());
    EXPECT_FALSE(QFile::exists(BrowserWin::downloadTarget()));

    // The action is still Download from above. Only the address changes, to the small file the
    // handler serves unpaced.
    control<QLineEdit>("URLField")->setText(server.url(u"/file"_s).toString());
    QTest::mouseClick(go(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(BrowserWin::downloadTarget()); }, 5000));
    EXPECT_EQ(TempRootTest::readFile(BrowserWin::downloadTarget()), QByteArray("file body"));
    EXPECT_TRUE(ScriptedDialogService::installed().asked.isEmpty());
}

// A download redirected where the client does not go says why on the status line.
TEST_F(BrowserWinTest, ADownloadRedirectedToAnIPv6AddressSaysWhy)
{
    server.setDefaultResponse(
        LocalHttpServer::Response().withStatus(302, "Found").withHeader("Location", "http://[::1]:8080/file"));
    control<QLineEdit>("URLField")->setText(server.url(u"/file"_s).toString());
    choose(u"Download"_s);
    QTest::mouseClick(go(), Qt::LeftButton);
    EXPECT_EQ(status(), u"Download stopped: the redirect to http://[::1]:8080/file was not followed: it names an "
                        "IPv6 address, which this client does not connect to"_s);
    // The one request is the one answered with the redirect. The message is already there when the
    // click returns, so no waiting is needed.
    EXPECT_EQ(server.requestCount(), 1);
    EXPECT_FALSE(QFile::exists(BrowserWin::downloadTarget()));
}

// A probe answered 404 starts no transfer, and the status line says so with the status.
TEST_F(BrowserWinTest, ADownloadOfAMissingFileSaysTheStatus)
{
    server.setDefaultResponse(LocalHttpServer::Response().withStatus(404, "Not Found"));
    control<QLineEdit>("URLField")->setText(server.url(u"/missing.zip"_s).toString());
    for (const QString& action : {u"Grab"_s, u"Download"_s}) {
        SCOPED_TRACE(action.toStdString());
        choose(action);
        control<QLabel>("Status")->setText(u"Idle"_s);
        QTest::mouseClick(go(), Qt::LeftButton);
        EXPECT_EQ(status(), u"Download stopped: the server answered with status 404"_s);
        EXPECT_FALSE(QFile::exists(BrowserWin::downloadTarget()));
        EXPECT_TRUE(idle());
    }
    // One request for each of the two actions. A transfer after the 404 would raise the count.
    EXPECT_EQ(server.requestCount(), 2);
}

TEST_F(BrowserWinTest, OpenFetchesSynchronously)
{
    // Queued answers are used up in order: the redirect goes to the request for /a and the body to
    // the one for /b.
    server.enqueue(LocalHttpServer::Response().withStatus(302, "Found").withHeader("Location", "/b"));
    server.enqueue(LocalHttpServer::Response().withBody("after\nredirect"));
    control<QLineEdit>("URLField")->setText(server.url(u"/a"_s).toString());
    control<QPushButton>("OpenURLbutton")->click();
    // The text is read with no wait, so the click has to return only after the redirect was
    // followed and the body stored.
    EXPECT_EQ(control<QPlainTextEdit>("TextField")->toPlainText(), u"after\nredirect"_s);
    EXPECT_TRUE(ScriptedDialogService::installed().asked.isEmpty());
    EXPECT_TRUE(idle());
}

} // namespace
} // namespace wg
