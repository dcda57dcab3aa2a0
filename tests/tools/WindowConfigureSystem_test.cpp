// The system configuration window driven headless on a temporary root: the
// hosts redirection box against hosts files under that root, the controls
// that follow the selected game, the links, and the system report on a fake
// machine with a local "?service=ip" server.
#include "tools/WindowConfigureSystem.h"

#include "documents/DocumentController.h"
#include "editors/DocumentWindowClasses.h"
#include "editors/WindDocTXT.h"
#include "filesystem/Hosts.h"
#include "games/NeverwinterFunctions.h"
#include "platform/Services.h"
#include "platform/ServiceAddresses.h"
#include "platform/SpecialFolders.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "support/FakeClock.h"
#include "support/FakePrivilegedRunner.h"
#include "support/FakeUrlOpener.h"
#include "support/LocalHttpServer.h"
#include "support/ScriptedDialogService.h"
#include "support/TempRoot.h"
#include "TestPaths.h"
#include "tools/SystemQueries.h"
#include "tools/SystemReport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QScopeGuard>
#include <QPushButton>
#include <QTest>


namespace wg {
namespace {

using Response = LocalHttpServer::Response;

// A machine of the test's own; the public address still goes to the local server.
class FakeMachine : public SystemQueries {
public:
    qint32 numberProcessors() override { return 4; }
    QString cpuType() override { return QStringLiteral("x86_64"); }
    QString osVersion() override { return QStringLiteral("Linux 6.1.0-18-amd64"); }
    bool is64Bit() override { return true; }
    QString localIP() override { return QStringLiteral("192.168.1.5"); }
    quint64 nonKernelMemory() override { return memory; }
    // One field steers both memory answers: with memory at 0 the total is 0 as well, which gives
    // the line "System Memory: 0 / Total: 0"; any other value leaves the total at 16000000000.
    quint64 physicalRamSize() override { return memory ? 16000000000ull : 0; }
    QList<Volume> volumes() override { return drives; }
    quint64 memory = 8123456789ull;
    QList<Volume> drives;
};

// Opens the window against files, clock, links and dialogs that belong to the test. SetUp has to
// run before open(), because the hosts path, the selected game and the service address are all set
// there. The tests then press buttons by object name or call the action methods directly, and read
// the outcome from the hosts file, the labels and the recorders.
class WindowConfigureSystemTest : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        hostsPath = SpecialFolders::HostsFile();
        // CI runs as root: a path outside the root would be the real file.
        ASSERT_TRUE(hostsPath.startsWith(root())) << hostsPath.toStdString();
        // The scripted dialog service is shared by all tests of the program, so it is emptied at
        // both ends: a queued answer or a recorded question left by one test would otherwise be
        // counted in the next.
        ScriptedDialogService::installed().reset();
        NeverwinterFunctions::SetSelectedNWNGameVersion(QStringLiteral("NWN2"));
        ServiceAddresses::setOverride(ServiceAddress::VaultApi, server.url(QStringLiteral("/api/")).toString());
    }
    void TearDown() override
    {
        // The window goes first, while the fakes, the address override and the temporary root it
        // works with still exist. If the test has already deleted it, or it closed itself, the
        // QPointer is null and the delete does nothing.
        delete m_window.data();
        ServiceAddresses::clearOverrides();
        NeverwinterFunctions::SetSelectedNWNGameVersion(QStringLiteral("NWN2"));
        ScriptedDialogService::installed().reset();
        TempRootTest::TearDown();
    }
    void writeHosts(const QByteArray& bytes)
    {
        // WriteOnly empties an existing file, so the bytes given are the whole content afterwards.
        // The file is flushed and closed when the QFile goes out of scope, before any window reads
        // it. A failing ASSERT leaves just this helper, not the test that called it.
        QFile file(hostsPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    WindowConfigureSystem* open()
    {
        // The pointer to an earlier window is overwritten without deleting that window, so a test
        // that opens several must delete each one before the next call. The show() matters as
        // well: isVisible() is false for every control of a window that is not shown.
        m_window = new WindowConfigureSystem();
        m_window->show();
        return m_window.data();
    }
    template <class T>
    T* control(const char* name)
    {
        // The search goes by object name and type through all levels of children and gives null
        // when nothing fits. The callers use the result unchecked, so renaming a control in the
        // window makes these tests crash rather than fail with a message.
        return m_window->findChild<T*>(QString::fromLatin1(name));
    }
    // Which of the two hosts buttons shows (and is enabled): "Block", "UnBlock" or "".
    QString shownHostsButton()
    {
        // The text is returned only if one button is visible and enabled while the other is
        // hidden. Both visible, both hidden or the right one disabled all give an empty string, so
        // one comparison with "Block" checks the whole state of the pair.
        auto* block = control<QPushButton>("Bevel_BlockHosts");
        auto* unblock = control<QPushButton>("Bevel_UnBlockHosts");
        if (block->isVisible() && block->isEnabled() && !unblock->isVisible())
            return block->text();
        if (unblock->isVisible() && unblock->isEnabled() && !block->isVisible())
            return unblock->text();
        return {};
    }
    // Every write of the store rewrites its whole file: with the file removed,
    // its reappearance tells that something was stored.
    static QString prefsFile() { return SpecialFolders::Preferences() + QStringLiteral("WyrmgatePrefs.dat"); }

    LocalHttpServer server;
    // Each guard is declared after the fake whose address it takes. Members are destroyed in
    // reverse order, so the guard goes before its fake, and the installed pointer is not left to a
    // destroyed object while the guard is still at work.
    FakeUrlOpener m_opener;
    ScopedService<UrlOpener> m_openerGuard{&m_opener, Services::setUrlOpener, Services::installedUrlOpener};
    FakeClock m_clock;
    ScopedService<Clock> m_clockGuard{&m_clock, Services::setClock, Services::installedClock};
    QString hostsPath;
    QPointer<WindowConfigureSystem> m_window;
};

TEST_F(WindowConfigureSystemTest, ShownButtonFollowsTheHostsFile)
{
    // A null byte array in the file field means that no hosts file is written; the last field is
    // the text of the button that must show.
    struct Case {
        const char* name;
        QByteArray file;
        const char* shown;
    };
    // UnBlock needs both names, each as the first name after its address. In the fourth row the
    // second name stands behind "other", as an alias, and does not count, so Block stays. The last
    // row shows what does not matter: the address itself, capitals in the name, a tab as separator
    // and a comment at the end.
    const Case cases[] = {
        {"no file", QByteArray(), "Block"},
        {"neither name", "127.0.0.1 localhost\n", "Block"},
        {"only the first", "0.0.0.0 nwn.master.gamespy.com\n", "Block"},
        {"only the second, as an alias of the first", "1.1.1.1 other nwn2.master.gamespy.com\n0.0.0.0 nwn.master.gamespy.com",
         "Block"},
        {"both, any addresses", "9.9.9.9 NWN.master.gamespy.com\n8.8.8.8\tnwn2.master.gamespy.com # x\n", "UnBlock"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(hostsPath);
        // The test is for null, not for empty: an empty but non-null array would create a hosts
        // file of zero bytes, which is a different case from no file.
        if (!c.file.isNull())
            writeHosts(c.file);
        open();
        EXPECT_EQ(shownHostsButton(), QString::fromLatin1(c.shown));
        EXPECT_EQ(m_window->bHostsBlocked, QString::fromLatin1(c.shown) == u"UnBlock");
        delete m_window.data();
    }
}

TEST_F(WindowConfigureSystemTest, BlockAndUnBlockEditTheFileAndSwapTheButtons)
{
    // This start makes one click cover both ways of editing: the first name is there with another
    // address, so its line is changed, and the second is missing, so a line is added.
    writeHosts("127.0.0.1 localhost\n5.5.5.5 nwn.master.gamespy.com # mine\n");
    App::kestinPreferences().KestinSetGameSpyIP(QStringLiteral("0.0.0.0"));
    open();
    EXPECT_EQ(control<QLineEdit>("EditGameSpyIP")->text(), QStringLiteral("0.0.0.0"));
    ASSERT_EQ(shownHostsButton(), QStringLiteral("Block"));
    control<QPushButton>("Bevel_BlockHosts")->click();
    // The changed line keeps its comment and gets tabs between its parts. The added line is put
    // behind a line break of its own; as the file already ended in one, an empty line appears
    // between the two. No line break follows the last line.
    EXPECT_EQ(readFile(hostsPath),
              QByteArray("127.0.0.1 localhost\n0.0.0.0\tnwn.master.gamespy.com\t# mine\n\n"
                         "0.0.0.0\tnwn2.master.gamespy.com\t# Appended by Wyrmgate"));
    EXPECT_EQ(readFile(SpecialFolders::UserData() + QStringLiteral("backup/hosts")),
              QByteArray("127.0.0.1 localhost\n5.5.5.5 nwn.master.gamespy.com # mine\n"));
    EXPECT_EQ(m_clock.sleeps().size() > 0, true);  // the one-second wait
    EXPECT_EQ(shownHostsButton(), QStringLiteral("UnBlock"));

    // Block again with the same address: nothing written, no wait.
    const qint64 before = m_clock.milliseconds();
    // The action is called directly because the button on show is now UnBlock. The fake clock
    // stands still unless something sleeps on it, so an unchanged time shows that the one-second
    // wait was skipped.
    m_window->Bevel_BlockHosts_Action();
    EXPECT_EQ(m_clock.milliseconds(), before);

    control<QPushButton>("Bevel_UnBlockHosts")->click();
    EXPECT_EQ(readFile(hostsPath), QByteArray("127.0.0.1 localhost\n"));
    EXPECT_EQ(shownHostsButton(), QStringLiteral("Block"));

    // UnBlock with neither name present: nothing written, no wait.
    const qint64 after = m_clock.milliseconds();
    m_window->Bevel_UnBlockHosts_Action();
    EXPECT_EQ(m_clock.milliseconds(), after);
    EXPECT_EQ(readFile(hostsPath), QByteArray("127.0.0.1 localhost\n"));
    EXPECT_EQ(shownHostsButton(), QStringLiteral("Block"));
}

TEST_F(WindowConfigureSystemTest, AddressThatWouldSplitTheLineIsRefused)
{
    writeHosts("127.0.0.1 localhost\n");
    open();
    // Each text fails for its own reason: a blank before a comment sign, a tab between two
    // addresses, a comment sign alone, a vertical tab, another control character, and last a host
    // name that has no forbidden character but is no IP address.
    for (const char* typed : {"0.0.0.0 #x", "1.2.3.4\t5.6.7.8", "#", "0.0.0.0\vwww.bank.example", "0.0.0.0\x1f",
                              "nwn.example"}) {
        SCOPED_TRACE(typed);
        // Emptied in each round, so that the count of 1 and first() below speak of this text
        // alone.
        ScriptedDialogService::installed().reset();
        control<QLineEdit>("EditGameSpyIP")->setText(QString::fromUtf8(typed));
        control<QPushButton>("Bevel_BlockHosts")->click();
        ASSERT_EQ(ScriptedDialogService::installed().asked.size(), 1);
        EXPECT_EQ(ScriptedDialogService::installed().asked.first().kind, QStringLiteral("message"));
        EXPECT_EQ(ScriptedDialogService::installed().asked.first().text,
                  QStringLiteral("The address must be an IP address such as 0.0.0.0, without blanks, tabs, line "
                                 "breaks or other control characters."));
        EXPECT_EQ(ScriptedDialogService::installed().asked.first().icon, DialogIcon::Caution);
        EXPECT_EQ(readFile(hostsPath), QByteArray("127.0.0.1 localhost\n"));
        EXPECT_EQ(shownHostsButton(), QStringLiteral("Block"));
    }
    // The backup is made on the way to writing, so its absence after all rounds shows that the
    // refusal comes before any file is touched.
    EXPECT_FALSE(QFileInfo::exists(SpecialFolders::UserData() + QStringLiteral("backup/hosts")));
}

TEST_F(WindowConfigureSystemTest, CancelledOrFailedPrivilegedCopyLeavesFileAndState)
{
    writeHosts("127.0.0.1 localhost\n");
    // The hosts file under the temporary root belongs to the test, so the privileged route has to
    // be forced to be exercised at all. The flag is static and outlives the window; the scope
    // guard clears it even when an ASSERT leaves the test early.
    Hosts::setForcePrivileged(true);
    const auto restore = qScopeGuard([] { Hosts::setForcePrivileged(false); });
    FakePrivilegedRunner runner;
    const ScopedService<PrivilegedRunner> guard(&runner, Services::setPrivileged, Services::installedPrivileged);
    // Three outcomes are prepared. Exit code 126 is what pkexec returns when the user dismisses
    // its dialog. The result left at its defaults stands for a program that did not start, and the
    // last one ran but ended with code 1 and an error text. They are queued in the order of the
    // messages expected in the loop, one for each click.
    ProcessResult dismissed;
    dismissed.started = true;
    dismissed.exitCode = 126;
    ProcessResult notStarted;
    ProcessResult failed;
    failed.started = true;
    failed.exitCode = 1;
    failed.standardError = "No space left on device\n";
    runner.enqueue(dismissed);
    runner.enqueue(notStarted);
    runner.enqueue(failed);
    open();
    // Without pkexec the user learns what the privileged route needs.
    for (const char* expected : {"User Cancelled it!", "Administrator rights are asked for through pkexec (polkit), "
                                 "and pkexec could not be started. Install it (the package \"pkexec\"), then try "
                                 "again.", "The file "}) {
        SCOPED_TRACE(expected);
        ScriptedDialogService::installed().reset();
        control<QPushButton>("Bevel_BlockHosts")->click();
        ASSERT_EQ(ScriptedDialogService::installed().asked.size(), 1);
        // Only the beginning is compared, because the third message goes on with the path of the
        // temporary root. Its full text is checked after the loop, on the dialog recorded in the
        // last round.
        EXPECT_TRUE(ScriptedDialogService::installed().asked.first().text.startsWith(QString::fromLatin1(expected)));
        EXPECT_EQ(readFile(hostsPath), QByteArray("127.0.0.1 localhost\n"));
        EXPECT_EQ(shownHostsButton(), QStringLiteral("Block"));
        EXPECT_FALSE(m_window->bHostsBlocked);
    }
    ASSERT_EQ(runner.requests().size(), 3);
    EXPECT_EQ(runner.requests().first().program, SpecialFolders::ApplicationFolder() + QStringLiteral("Tools/ReplaceFile"));
    // The error text was queued with a line break at its end; the message shows it without that
    // and puts it on a line of its own after "\r\n".
    EXPECT_EQ(ScriptedDialogService::installed().asked.first().text,
              QStringLiteral("The file ") + hostsPath + QStringLiteral(" was not replaced.\r\nNo space left on device"));
}

TEST_F(WindowConfigureSystemTest, EmptyFieldWritesTheLoopbackAddress)
{
    open();
    control<QLineEdit>("EditGameSpyIP")->clear();
    control<QPushButton>("Bevel_BlockHosts")->click();
    EXPECT_EQ(readFile(hostsPath), QByteArray("127.0.0.1\tnwn.master.gamespy.com\t# Appended by Wyrmgate\n"
                                              "127.0.0.1\tnwn2.master.gamespy.com\t# Appended by Wyrmgate"));
}

TEST_F(WindowConfigureSystemTest, OpeningStoresNothingAndTypingStoresEachText)
{
    App::kestinPreferences().KestinSetGameSpyIP(QStringLiteral("10.1.1.1"));
    // The setter above has just written the store, so the removal must succeed; without it the
    // later check for a missing file would prove nothing about opening the window.
    ASSERT_TRUE(QFile::remove(prefsFile()));
    open();
    EXPECT_EQ(control<QLineEdit>("EditGameSpyIP")->text(), QStringLiteral("10.1.1.1"));
    EXPECT_FALSE(QFileInfo::exists(prefsFile()));
    auto* field = control<QLineEdit>("EditGameSpyIP");
    field->clear();
    QTest::keyClicks(field, QStringLiteral("0.0"));
    EXPECT_EQ(App::kestinPreferences().KestinGetGameSpyIP(), QStringLiteral("0.0"));
    EXPECT_TRUE(QFileInfo::exists(prefsFile()));
}

TEST_F(WindowConfigureSystemTest, MissingSettingShowsTheBlockingAddress)
{
    open();
    EXPECT_EQ(control<QLineEdit>("EditGameSpyIP")->text(), QStringLiteral("0.0.0.0"));
}

TEST_F(WindowConfigureSystemTest, HintShowsWhileThePointerIsOverTheField)
{
    open();
    auto* message = control<QLabel>("sMessage");
    EXPECT_FALSE(message->isVisible());
    m_window->EditGameSpyIP_MouseEnter();
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->text(), QStringLiteral("Enter the IP to force gamespy to use, 0.0.0.0 should block it\r"));
    m_window->EditGameSpyIP_MouseExit();
    EXPECT_FALSE(message->isVisible());
}

TEST_F(WindowConfigureSystemTest, ControlsFollowTheGameAlsoAfterAnActivation)
{
    // The game is chosen before open(), since the window sets up its controls while opening. After
    // the later change to NWN2 the test calls Event_Activate itself to make the window look at the
    // selection again.
    NeverwinterFunctions::SetSelectedNWNGameVersion(QStringLiteral("NWN1"));
    open();
    EXPECT_EQ(control<QPushButton>("Bevel_BuyGame")->text(), QStringLiteral("Buy NWN 1"));
    EXPECT_FALSE(control<QPushButton>("Bevel_ClientExtension")->isVisible());
    EXPECT_FALSE(control<QLabel>("Label_NWN2ClientExtension")->isVisible());
    control<QPushButton>("Bevel_BuyGame")->click();

    NeverwinterFunctions::SetSelectedNWNGameVersion(QStringLiteral("NWN2"));
    m_window->Event_Activate();
    EXPECT_EQ(control<QPushButton>("Bevel_BuyGame")->text(), QStringLiteral("Buy NWN 2"));
    EXPECT_TRUE(control<QPushButton>("Bevel_ClientExtension")->isVisible());
    EXPECT_TRUE(control<QLabel>("Label_NWN2ClientExtension")->isVisible());
    control<QPushButton>("Bevel_BuyGame")->click();

    const QString base = server.url(QStringLiteral("/api/")).toString();
    ASSERT_EQ(m_opener.urls().size(), 2);
    EXPECT_EQ(m_opener.urls()[0].toString(), base + QStringLiteral("?service=buynwn1"));
    EXPECT_EQ(m_opener.urls()[1].toString(), base + QStringLiteral("?service=buynwn2"));

    // Being visible and being enabled are separate: Bevel_ClientExtension was just found visible
    // for NWN2 and is still disabled here.
    for (const char* name : {"Bevel_NET35", "Bevel_NET4", "Bevel_DirectX", "Bevel_ClientExtension", "Bevel_Updater",
                             "Bevel_C2005SP1", "Bevel_C2010SP1", "Bevel_UNINSTALLNWNX", "Bevel_INSTALLNWNX",
                             "Bevel_NWNXServices", "Bevel_COPYHOOKTOAPP"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(control<QPushButton>(name)->isEnabled());
    }
    for (const char* name : {"Bevel_Community111312", "Bevel_Community11131", "Bevel_DirectX113"})
        EXPECT_TRUE(control<QPushButton>(name)->isEnabled()) << name;
}

TEST_F(WindowConfigureSystemTest, PurchaseIsOfferedOnlyForAGameThatIsNotInstalled)
{
    // The Enhanced Edition of Debian's Steam, reached through ~/.steam/steam,
    // as the main window finds it.
    const QString steam = root() + QStringLiteral("Home/.steam/debian-installation");
    writeFile(QStringLiteral("Home/.steam/debian-installation/steamapps/common/Neverwinter Nights/data/nwn_base.key"),
              "x");
    // The game files lie in debian-installation and the link gives them the second path
    // .steam/steam. The next line checks the detection by itself, so that a failure there is not
    // mistaken for one of the window.
    ASSERT_TRUE(QFile::link(steam, root() + QStringLiteral("Home/.steam/steam")));
    ASSERT_TRUE(NeverwinterFunctions::GetNWN1Installed());

    NeverwinterFunctions::SetSelectedNWNGameVersion(QStringLiteral("NWN1"));
    open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.data()));
    EXPECT_FALSE(control<QPushButton>("Bevel_BuyGame")->isVisible());

    // No second game exists under this root, so choosing it must bring the hidden button back,
    // with the text of that game.
    NeverwinterFunctions::SetSelectedNWNGameVersion(QStringLiteral("NWN2"));
    m_window->Event_Activate();
    EXPECT_TRUE(control<QPushButton>("Bevel_BuyGame")->isVisible());
    EXPECT_EQ(control<QPushButton>("Bevel_BuyGame")->text(), QStringLiteral("Buy NWN 2"));
}

TEST_F(WindowConfigureSystemTest, WindowsOnlyButtonsOnlyWriteTheirMessage)
{
    open();
    // Called directly, because the button is disabled and click() does nothing on a disabled
    // button. The text is written to the label, but the label stays hidden.
    m_window->Bevel_NET35_Action();
    EXPECT_EQ(control<QLabel>("sMessage")->text(), QStringLiteral("Feature only works in Windows at this moment in time"));
    EXPECT_FALSE(control<QLabel>("sMessage")->isVisible());
}

TEST_F(WindowConfigureSystemTest, LayoutAndScreenshot)
{
    open();
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Configure System"));
    EXPECT_EQ(m_window->size(), QSize(781, 477));
    EXPECT_FALSE(control<QProgressBar>("ProgressWorking")->isVisible());
    // Two labels lie outside the first area and show only in a larger window.
    EXPECT_GE(control<QLabel>("Label9")->x(), 781);
    EXPECT_GE(control<QLabel>("Label12")->y(), 477);
    const QString file = QFileInfo(QStringLiteral(WG_FAKE_PROGRAM)).absolutePath() + QStringLiteral("/WindowConfigureSystem.png");
    const QPixmap shot = m_window->grab();
    EXPECT_EQ(shot.size(), QSize(781, 477));
    EXPECT_TRUE(shot.save(file)) << file.toStdString();
}

TEST_F(WindowConfigureSystemTest, FileCloseClosesTheWindow)
{
    open();
    const QPointer<WindowConfigureSystem> window = m_window;
    // The window is not gone when the action returns. It is deleted later from the event loop,
    // which qWaitFor keeps running for up to two seconds, so testing the pointer straight away
    // would be too early.
    EXPECT_FALSE(m_window->_FileClose_Action());
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 2000));
    EXPECT_EQ(WindowConfigureSystem::instance(), nullptr);
}

// ---- System report ------------------------------------------------------------

class SystemReportTest : public WindowConfigureSystemTest {
protected:
    // Builds just enough of the second game for the report. Without a version no Info.plist is
    // written. The expansion files are easy to swap by mistake: 2DA_X2.zip stands for SOZ and
    // 2DA_X1.zip for MOTB.
    void makeSecondGame(const char* version, bool soz, bool motb)
    {
        const QString app = root() + QStringLiteral("Applications/Neverwinter Nights 2/");
        QDir().mkpath(app + QStringLiteral("Data/Data"));
        if (version)
            writeFile(QStringLiteral("Applications/Neverwinter Nights 2/Neverwinter Nights 2.app/Contents/Info.plist"),
                      QByteArray("<dict>\n<key>CFBundleShortVersionString</key>\n<string>") + version +
                          "</string>\n</dict>\n");
        if (soz)
            writeFile(QStringLiteral("Applications/Neverwinter Nights 2/Data/Data/2DA_X2.zip"), "z");
        if (motb)
            writeFile(QStringLiteral("Applications/Neverwinter Nights 2/Data/Data/2DA_X1.zip"), "z");
        // The file is 12 bytes long, the eight of the signature and four zero bytes, and that is
        // enough for the report to name the language as English.
        QByteArray tlk("TLK V3.0");
        tlk.append(4, '\0');
        writeFile(QStringLiteral("Applications/Neverwinter Nights 2/Data/dialog.tlk"), tlk);
    }
    FakeMachine machine;
    ScopedSystemQueries m_machineGuard{&machine};
};

TEST_F(SystemReportTest, GameVersionLine)
{
    // With no version the expansions are dropped, and the prompt to enter one takes the whole
    // place. Otherwise the text is the version, "(", the expansions and " )". The expansions bring
    // their own leading blank, so "1.69" and " SOU HOTU" give "1.69( SOU HOTU )".
    EXPECT_EQ(SystemReport::gameVersionText(QString(), QStringLiteral(" SOZ")),
              QStringLiteral(" Please Enter Game Version ( And Note Registry Key Not Found )"));
    EXPECT_EQ(SystemReport::gameVersionText(QStringLiteral("1.23"), QString()),
              QStringLiteral("1.23( no expansions installed )"));
    EXPECT_EQ(SystemReport::gameVersionText(QStringLiteral("1.69"), QStringLiteral(" SOU HOTU")),
              QStringLiteral("1.69( SOU HOTU )"));
}

TEST_F(SystemReportTest, SecondGameReportOpensAsADocument)
{
    registerDocumentWindowClasses();
    makeSecondGame("1.23.1765", true, true);
    // The second volume has false as its third value and is missing from the report. Sizes count
    // in thousands and are rounded to two places: 500107862016 becomes 500.11 GB, 1500 becomes 1.5
    // KB and 1000 becomes 1 KB, without closing zeros.
    machine.drives = {{QStringLiteral("Macintosh HD"), QStringLiteral("/"), true, 500107862016.0, 1500.0},
                      {QStringLiteral("socket"), QStringLiteral("/run/x"), false, 1.0, 1.0},
                      {QStringLiteral("Backup"), QStringLiteral("/mnt/b"), true, 1000.0, 0.0}};
    // The answer has to be queued before the button is pressed, because the report asks the server
    // for the public address while it is being built.
    server.enqueue(Response().withBody("203.0.113.9"));
    open();
    m_window->Bevel_Community111311_Action();
    auto* document = qobject_cast<WindDocTXT*>(DocumentController::CurrentDocument());
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->title(), QStringLiteral("SystemInfo.txt"));
    EXPECT_TRUE(document->IsDocumentEdited());
    const QString expected = QStringLiteral(
        "Game Version: 1.23.1765( SOZ MOTB )\r"
        "Game Language: English\r"
        "Retail or Digital: ( Such as Retail CD / Retail DVD / Direct 2 Drive )\r"
        "Type: x86_64\r"
        "Number of Processors: 4\r"
        "Processor Manufacturer: \r"
        "Processor Type: \r"
        "Processor Speed: \r"
        "Operating System / Service Pack:Linux 6.1.0-18-amd64 64bit\r"
        "IP:  Public 203.0.113.9 Lan 192.168.1.5\r"
        "System Memory: 8123456789 / Total: 16000000000\r"
        "Drives:\r"
        "     Macintosh HD   Size: 500.11 GB  Free: 1.5 KB\r"
        "     Backup   Size: 1 KB  Free: 0 bytes\r"
        "\r"
        "Description: Describe your technical problem as best as you can");
    // The text field holds its lines apart with LF.
    EXPECT_EQ(document->getContents().toStdString(), QString(expected).replace(u'\r', u'\n').toStdString());
    EXPECT_FALSE(control<QProgressBar>("ProgressWorking")->isVisible());
    EXPECT_EQ(control<QLabel>("sMessage")->text(), QStringLiteral("Complete"));
    // TearDown knows only the configuration window, so the document has to be deleted here.
    delete document;
}

TEST_F(SystemReportTest, FirstGameMissingVersionFailedAddressNoMemoryNoDrives)
{
    NeverwinterFunctions::SetSelectedNWNGameVersion(QStringLiteral("NWN1"));
    machine.memory = 0;
    // The body of a failed answer must not pass for an address: "oops" is nowhere in the report,
    // and "Public" is followed by two blanks with nothing between them.
    server.enqueue(Response().withStatus(500, "Server Error").withBody("oops"));
    const QString report = SystemReport::Build([](int) {});
    EXPECT_EQ(report.toStdString(),
              QStringLiteral("Game Version:  Please Enter Game Version ( And Note Registry Key Not Found )\r"
                             "Game Language: \r"
                             "Retail or Digital: ( Such as Retail CD / Retail DVD / Direct 2 Drive )\r"
                             "Type: x86_64\r"
                             "Number of Processors: 4\r"
                             "Processor Manufacturer: \r"
                             "Processor Type: \r"
                             "Processor Speed: \r"
                             "Operating System / Service Pack:Linux 6.1.0-18-amd64 64bit\r"
                             "IP:  Public  Lan 192.168.1.5\r"
                             "System Memory: 0 / Total: 0\r"
                             "Drives:\r"
                             "\r"
                             "Description: Describe your technical problem as best as you can")
                  .toStdString());
}

TEST_F(SystemReportTest, VersionWithoutExpansionsAndProgressSteps)
{
    makeSecondGame("1.10", false, false);
    server.enqueue(Response().withBody("1.2.3.4"));
    QList<int> steps;
    const QString report = SystemReport::Build([&steps](int value) { steps << value; });
    EXPECT_TRUE(report.startsWith(QStringLiteral("Game Version: 1.10( no expansions installed )\r")))
        << report.toStdString();
    EXPECT_FALSE(report.endsWith(u'\r'));
    // The exact list is compared, so a step added, left out or moved in the build shows up here.
    // The values rise and stop at 90; Build itself does not report 100.
    EXPECT_EQ(steps, (QList<int>{55, 60, 75, 80, 85, 90}));
}

} // namespace
} // namespace wg
