// The hand-over to a new release: a local update host serves a real signed
// package, the real 7za unpacks it, and the Updater's start is recorded.
#include "app/shell/VersionUpdate.h"

#include "foundation_gui/SelfUpdaterInterface.h"
#include "foundation/UpdateSignature.h"
#include "platform/ProcessRunner.h"
#include "platform/ServiceAddresses.h"
#include "platform/Services.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "support/LocalHttpServer.h"
#include "support/PartWay.h"
#include "support/ScriptedDialogService.h"
#include "support/SignedUpdatePackage.h"
#include "support/TempRoot.h"
#include "web/WebTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace wg;
using Response = LocalHttpServer::Response;

namespace {

test::SignedUpdatePackage& release() { return test::SignedUpdatePackage::shared(); }

// Runs the archive tool for real and records every other start without
// running it, answering from `updaterStarts`.
class UpdaterRecorder final : public ProcessRunner {
public:
    ProcessResult run(const ProcessRequest& request) override
    {
        if (QFileInfo(request.program).fileName() == QLatin1String("7za"))
            return m_real.run(request);
        started << request;
        ProcessResult result;
        result.started = updaterStarts;
        return result;
    }
    QList<ProcessRequest> started;
    bool updaterStarts = true;

private:
    RealProcessRunner m_real;
};

class HandOver : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        if (!release().valid())
            GTEST_SKIP() << "7za or the openssl command is missing";
        UpdateSignature::setPublicKeyForTesting(release().publicKey);
        ServiceAddresses::setOverride(ServiceAddress::UpdateHost, m_server.url(QStringLiteral("/")).toString());
        QDir().mkpath(app(QStringLiteral("Tools")));
        ASSERT_TRUE(QFile::link(QStringLiteral("/usr/bin/7za"), app(QStringLiteral("Tools/7za"))));
        m_updater = writeFile(QStringLiteral("Application/Tools/Updater.app/Contents/MacOS/Updater"), "#!/bin/sh\n");
        QFile::setPermissions(m_updater, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Services::setProcesses(&m_runner);
        m_dialogs.reset();
    }
    void TearDown() override
    {
        Services::setProcesses(nullptr);
        UpdateSignature::setPublicKeyForTesting({});
        ServiceAddresses::clearOverrides();
        m_dialogs.reset();
        TempRootTest::TearDown();
    }

    [[nodiscard]] QString app(const QString& relative) const { return root() + QStringLiteral("Application/") + relative; }
    void serveRelease(const QByteArray& signature)
    {
        m_server.enqueue(Response());
        m_server.enqueue(Response().withBody(release().package));
        m_server.enqueue(Response().withBody(signature));
    }
    [[nodiscard]] QStringList messages() const
    {
        QStringList texts;
        for (const ScriptedDialogService::Question& q : m_dialogs.asked)
            texts << q.kind + u':' + q.text;
        return texts;
    }

    LocalHttpServer m_server;
    UpdaterRecorder m_runner;
    ScriptedDialogService& m_dialogs = ScriptedDialogService::installed();
    QString m_updater;
    int m_quits = 0;
    std::function<void()> m_quit = [this] { ++m_quits; };
};

} // namespace

TEST_F(HandOver, SignedReleaseStartsTheUpdaterAndQuits)
{
    App::kestinPreferences().ActualAppFolder(QStringLiteral("/somewhere/else/"));
    serveRelease(release().signature);

    KestinUtilities::VersionUpdate(m_quit);

    EXPECT_TRUE(QFileInfo(app(QStringLiteral("newversion/Wyrmgate.app/Contents/MacOS/Wyrmgate"))).isFile());
    EXPECT_EQ(QDir::cleanPath(App::kestinPreferences().ActualAppFolder()), QDir::cleanPath(app(QString())));
    ASSERT_EQ(m_runner.started.size(), 1);
    EXPECT_EQ(m_runner.started.first().program, m_updater);
    EXPECT_EQ(m_runner.started.first().arguments, QStringList{QString()});
    EXPECT_TRUE(m_runner.started.first().detach);
    EXPECT_EQ(m_quits, 1);
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
}

TEST_F(HandOver, FailuresShowDownloadFailedAndStartNothing)
{
    QByteArray wrong = release().signature;
    wrong[10] = static_cast<char>(wrong[10] ^ 0x04);
    // "Download failed" as a failure (warning icon), followed by what failed and why.
    const QString address = m_server.url(QStringLiteral("/LatestUpdate.zip")).toString();
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString shown;  ///< the message's start
    };
    const Case cases[] = {
        {"bad signature", [&] { serveRelease(wrong); },
         QStringLiteral("Download failed: the package from ") + address +
             QStringLiteral(" does not carry the program maker's signature (") + address + QStringLiteral(".sig)")},
        {"truncated download",
         [&] {
             m_server.enqueue(Response());
             m_server.enqueue(Response().withBody(release().package).cutAfter(300));
         },
         QStringLiteral("Download failed: ") + address + QStringLiteral(" could not be downloaded: ")},
        {"failed unpack",
         [&] {
             QFile::remove(app(QStringLiteral("Tools/7za")));
             const QString tool = writeFile(QStringLiteral("Application/Tools/7za"), "#!/bin/sh\nexit 2\n");
             QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
             serveRelease(release().signature);
         },
         QStringLiteral("Download failed: ") + app(QStringLiteral("PackageContents/LatestUpdate.zip")) +
             QStringLiteral(" could not be unpacked into ") + app(QStringLiteral("newversion")) +
             QStringLiteral(": the archive tool ended with error 2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_dialogs.reset();
        c.arrange();
        KestinUtilities::VersionUpdate(m_quit);
        ASSERT_EQ(m_dialogs.asked.size(), 1);
        EXPECT_EQ(m_dialogs.asked.first().icon, DialogIcon::Caution);
        EXPECT_TRUE(m_dialogs.asked.first().text.startsWith(c.shown))
            << m_dialogs.asked.first().text.toStdString() << "\nexpected to start with: " << c.shown.toStdString();
        EXPECT_TRUE(m_runner.started.isEmpty());
        EXPECT_EQ(m_quits, 0);
        EXPECT_TRUE(QDir(app(QStringLiteral("newversion"))).isEmpty());
    }
}

// The user who closes the progress window while the package trickles in
// stops the download at once: it is told as stopped, nothing of the package
// stays and nothing is started.
TEST_F(HandOver, ClosingTheProgressWindowStopsTheDownload)
{
    m_server.enqueue(Response());
    m_server.enqueue(Response().withBody(QByteArray(1024 * 1024, 'z')).paced(64, 50));  // some 14 minutes
    QObject context;
    test::actPartWay(context, [&] { return m_server.requestCount() >= 2; }, 300, [] {
        if (QWidget* window = SelfUpdaterInterface::existing())
            window->close();
    });
    QElapsedTimer clock;
    clock.start();
    KestinUtilities::VersionUpdate(m_quit);
    EXPECT_LT(clock.elapsed(), 10000);
    const QString address = m_server.url(QStringLiteral("/LatestUpdate.zip")).toString();
    ASSERT_EQ(m_dialogs.asked.size(), 1);
    EXPECT_EQ(m_dialogs.asked.first().text,
              QStringLiteral("Download failed: ") + address + QStringLiteral(" could not be downloaded: the transfer was stopped"));
    EXPECT_EQ(m_server.requestCount(), 2);
    EXPECT_TRUE(QDir(app(QStringLiteral("PackageContents"))).entryList({QStringLiteral("LatestUpdate*")}, QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(m_runner.started.isEmpty());
    EXPECT_EQ(m_quits, 0);
}

// Closing the progress window while the update host's name is still looked
// up ends the lookup at once: told as stopped, not later as a host not
// found, and nothing is asked of the server.
TEST_F(HandOver, ClosingTheProgressWindowEndsASlowNameLookup)
{
    SilentResolver names;
    const QString host = QStringLiteral("http://updates.example.test:%1/").arg(m_server.port());
    ServiceAddresses::setOverride(ServiceAddress::UpdateHost, host);
    QObject context;
    test::actPartWay(context, [&] { return names.questions.load() >= 1; }, 0, [] {
        if (QWidget* window = SelfUpdaterInterface::existing())
            window->close();
    });
    KestinUtilities::VersionUpdate(m_quit);
    EXPECT_EQ(names.questions.load(), 1);
    ASSERT_EQ(m_dialogs.asked.size(), 1);
    EXPECT_EQ(m_dialogs.asked.first().text, QStringLiteral("Download failed: ") + host +
                                                QStringLiteral("LatestUpdate.zip could not be downloaded: the transfer was stopped"));
    EXPECT_EQ(m_server.requestCount(), 0);
    EXPECT_TRUE(m_runner.started.isEmpty());
    EXPECT_EQ(m_quits, 0);
}

// An install the user may not write (root's) cannot take the download:
// the user is told so before anything is fetched, and nothing is started.
TEST_F(HandOver, AnInstallTheUserMayNotWriteSaysItCannotBeUpdated)
{
    const QString folder = app(QString());
    const auto setWritable = [&](bool writable) {
        if (::geteuid() == 0)
            QProcess::execute(QStringLiteral("chattr"), {writable ? QStringLiteral("-i") : QStringLiteral("+i"), folder});
        else
            QFile::setPermissions(folder, writable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                   : QFile::ReadOwner | QFile::ExeOwner);
    };
    serveRelease(release().signature);
    setWritable(false);
    KestinUtilities::VersionUpdate(m_quit);
    setWritable(true);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("message:Wyrmgate cannot be updated in \"") +
                                      QDir::cleanPath(folder) +
                                      QStringLiteral("\": you may not write that folder. Ask whoever administers it to "
                                                     "install the new version, or install Wyrmgate in a folder of "
                                                     "your own.")});
    EXPECT_TRUE(m_runner.started.isEmpty());
    EXPECT_EQ(m_quits, 0);
    EXPECT_FALSE(QFileInfo::exists(app(QStringLiteral("newversion"))));
}

TEST_F(HandOver, WithoutTheUpdaterTheProgramKeepsRunning)
{
    QFile::remove(m_updater);
    serveRelease(release().signature);
    KestinUtilities::VersionUpdate(m_quit);
    EXPECT_TRUE(m_runner.started.isEmpty());
    EXPECT_EQ(m_quits, 0);
    EXPECT_TRUE(messages().isEmpty());
    // The release waits in "newversion" for a later hand-over.
    EXPECT_TRUE(QFileInfo(app(QStringLiteral("newversion/Wyrmgate.app"))).isDir());
}

TEST_F(HandOver, UpdaterThatCannotStartDoesNotQuit)
{
    m_runner.updaterStarts = false;
    serveRelease(release().signature);
    KestinUtilities::VersionUpdate(m_quit);
    EXPECT_EQ(m_runner.started.size(), 1);
    EXPECT_EQ(m_quits, 0);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("message:The Updater could not be started: the system did not run ") +
                                      m_updater + u'.'});
    EXPECT_EQ(m_dialogs.asked.first().icon, DialogIcon::Caution);
}

TEST_F(HandOver, OpenWindowsCloseOnlyWhenMoreThanOne)
{
    serveRelease(release().signature);
    QWidget only;
    only.show();
    KestinUtilities::VersionUpdate(m_quit);
    EXPECT_TRUE(only.isVisible());

    serveRelease(release().signature);
    QWidget second;
    second.show();
    KestinUtilities::VersionUpdate(m_quit);
    EXPECT_FALSE(only.isVisible());
    EXPECT_FALSE(second.isVisible());
}
