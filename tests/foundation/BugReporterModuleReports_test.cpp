// The error report texts and the error-log files, with the report hooks filled
// by the test and the clock fixed.
#include "foundation/BugReporterModule.h"

#include "foundation/KestinUtilitiesSystem.h"
#include "foundation/KestinUtilitiesVersion.h"
#include "platform/Services.h"
#include "support/FakeClock.h"
#include "support/TempRoot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace wg;
using BugReporterModule::ErrorReportHooks;
using BugReporterModule::SecondGameFacts;

namespace {

class ErrorReports : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        KestinUtilities::setRunningVersionForTesting(KestinUtilities::ApplicationVersion{1, 2, 0, 5});
        // The screen line prints height before width, so this 1024 by 768 screen is expected as
        // (768x1024).
        m_hooks.screenSizes = [] { return QList<QSize>{QSize(1024, 768)}; };
        m_hooks.is64BitOperatingSystem = [] { return false; };
        install();
        Services::setClock(&m_clock);
        // Month, day, hour, minute and second are all single digits here, so the expected stamp
        // 20110101090503 also checks the padding to two digits.
        m_clock.setNow(QDateTime(QDate(2011, 1, 1), QTime(9, 5, 3)));
    }
    void TearDown() override
    {
        // The service holds a pointer to m_clock, a member of this fixture, so it is taken back
        // before the fixture is destroyed.
        Services::setClock(nullptr);
        // Hooks set by the tests may refer to locals of the test body, which are gone by now.
        // Empty hooks keep them from being called in a later test.
        BugReporterModule::setErrorReportHooks({});
        KestinUtilities::setRunningVersionForTesting(std::nullopt);
        TempRootTest::TearDown();
    }
    void install() { BugReporterModule::setErrorReportHooks(m_hooks); }
    [[nodiscard]] QString errorsFolder() const { return root() + QStringLiteral("Application/logs/errors/"); }
    // The names come sorted, which is the default of QDir, and a folder that does not exist gives
    // an empty list. Tests compare whole lists and rely on both.
    [[nodiscard]] QStringList errorFiles() const { return QDir(errorsFolder()).entryList(QDir::Files); }

    // The machine lines this system gives, up to the screen line.
    [[nodiscard]] static QString machineLines()
    {
        // Cuts at the first "\rScreen", which matches both the "Screen:" and the "Screens:" form.
        // The part before it depends on the machine running the test, so it is taken from the
        // module instead of being written out.
        return BugReporterModule::GetErrorSystemDescription().section(QStringLiteral("\rScreen"), 0, 0);
    }

    ErrorReportHooks m_hooks;
    FakeClock m_clock;
};

// An error with every optional part filled. The function chain and Stack are separate: the chain
// is printed after "In Function:", while Stack appears only in the log file, after "Full Call
// Stack:".
NilObjectException chainedError()
{
    NilObjectException error(QStringLiteral("the message"), -1);
    BugReporterModule::setStackTrace(error, QStringLiteral("Inner.A\rOuter.B"));
    error.Stack = QStringList{QStringLiteral("frame one"), QStringLiteral("frame two")};
    return error;
}

} // namespace

TEST_F(ErrorReports, DescriptionsOfAnError)
{
    // With no location, chain or message, those lines are left out altogether, but the error
    // number is printed even when it is 0.
    const NilObjectException bare;
    EXPECT_EQ(BugReporterModule::GetErrorDescription(bare, QString()),
              QStringLiteral("Application: Wyrmgate\rVersion: 1.2.0.5\rRuntimeException: NilObjectException\r"
                             "Error Number: 0"));
    // The one-line form starts with a space, leaves out the application and puts spaces where the
    // other form has carriage returns.
    EXPECT_EQ(BugReporterModule::GetErrorDescriptionLine(bare, QString()),
              QStringLiteral(" Version: 1.2.0.5 RuntimeException: NilObjectException Error Number: 0"));

    const NilObjectException full = chainedError();
    EXPECT_EQ(BugReporterModule::GetErrorDescription(full, QStringLiteral("Window1.Open")),
              QStringLiteral("Application: Wyrmgate\rVersion: 1.2.0.5\rRuntimeException: NilObjectException\r"
                             "Error Number: -1\rLocation: Window1.Open\rIn Function: Inner.A\rOuter.B\r"
                             "Message: the message"));
    // Only the separators between fields become spaces. The carriage return inside the chain,
    // between Inner.A and Outer.B, stays.
    EXPECT_EQ(BugReporterModule::GetErrorDescriptionLine(full, QStringLiteral("Window1.Open")),
              QStringLiteral(" Version: 1.2.0.5 RuntimeException: NilObjectException Error Number: -1 "
                             "Location: Window1.Open In Function: Inner.A\rOuter.B Message: the message"));
}

TEST_F(ErrorReports, MachineDescriptionScreensAndBits)
{
    const QString system = BugReporterModule::GetErrorSystemDescription();
    // The text begins with a carriage return, so it can be put straight after an error description
    // that ends without one.
    EXPECT_TRUE(system.startsWith(QStringLiteral("\rType: ") + KestinUtilities::GetCPUType() +
                                  QStringLiteral("\rNumber of Processors: ")));
    // The manufacturer has an empty value, yet its label stays in the text.
    EXPECT_TRUE(system.contains(QStringLiteral("\rProcessor Manufacturer: \rProcessor Speed: ")));
    EXPECT_TRUE(system.contains(QStringLiteral("\rOperating System / Service Pack:") +
                                KestinUtilities::getOSVersionString() + QStringLiteral("\r")));
    EXPECT_TRUE(system.endsWith(QStringLiteral("\rScreen: (768x1024) 32bit"))) << system.toStdString();

    struct Case {
        QList<QSize> screens;
        bool is64;
        QString line;
    };
    // Exactly one screen gives "Screen:", while two or none give "Screens:". With none, a single
    // space stands between the colon and the bits.
    const Case cases[] = {
        {{QSize(1024, 768), QSize(800, 600)}, false, QStringLiteral("\rScreens: (768x1024) (600x800) 32bit")},
        {{QSize(1920, 1080)}, true, QStringLiteral("\rScreen: (1080x1920) 64bit")},
        {{}, true, QStringLiteral("\rScreens: 64bit")},
    };
    for (const Case& c : cases) {
        // The hooks refer to an element of cases, which lives until the test body ends. Both are
        // replaced in each turn before the description is asked for.
        m_hooks.screenSizes = [&c] { return c.screens; };
        m_hooks.is64BitOperatingSystem = [&c] { return c.is64; };
        install();
        EXPECT_EQ(BugReporterModule::GetErrorSystemDescription(), machineLines() + c.line);
    }
}

TEST_F(ErrorReports, SecondGameLine)
{
    struct Case {
        SecondGameFacts game;
        QString line;
    };
    // The first flag stands for SOZ and the second for MOTB, as the two cases with a single flag
    // show. An empty version drops the whole line, even with both flags set.
    const Case cases[] = {
        {{QStringLiteral("1.23.1765"), true, true}, QStringLiteral("\rNWN2 1.23.1765 ( SOZ MOTB )")},
        {{QStringLiteral("1.23.1765"), false, true}, QStringLiteral("\rNWN2 1.23.1765 ( MOTB )")},
        {{QStringLiteral("1.23.1765"), true, false}, QStringLiteral("\rNWN2 1.23.1765 ( SOZ )")},
        {{QStringLiteral("1.06"), false, false}, QStringLiteral("\rNWN2 1.06 ( no expansions installed )")},
        {{QString(), true, true}, QString()},
    };
    for (const Case& c : cases) {
        m_hooks.secondGame = [&c] { return c.game; };
        install();
        EXPECT_EQ(BugReporterModule::GetErrorGameDescription(), c.line);
    }
}

TEST_F(ErrorReports, ErrorLogFileNameAndText)
{
    const NilObjectException error = chainedError();
    // Neither "ignored" text may reach the file: the expected text has no Location line, unlike
    // the result of GetErrorDescription when a location is given.
    BugReporterModule::ErrorLogProcess(error, QStringLiteral("ignored"), QStringLiteral("ignored"));

    ASSERT_EQ(errorFiles(), QStringList{QStringLiteral("WG20110101090503_error.txt")});
    // Without a second game the two CRs follow the screen line directly.
    const QByteArray expected =
        (QStringLiteral("Application: Wyrmgate\rVersion: 1.2.0.5\rRuntimeException: NilObjectException\r"
                        "Error Number: -1\rIn Function: Inner.A\rOuter.B\rMessage: the message") +
         machineLines() + QStringLiteral("\rScreen: (768x1024) 32bit\r\rFull Call Stack: frame one\rframe two"))
            .toUtf8();
    // The whole file is compared as UTF-8 bytes, so a changed line ending or a newline added at
    // the end would fail too.
    EXPECT_EQ(readFile(errorsFolder() + QStringLiteral("WG20110101090503_error.txt")), expected);

    // With the second game its line stands between the machine and the stack.
    m_hooks.secondGame = [] { return SecondGameFacts{QStringLiteral("1.23"), true, true}; };
    install();
    // An afternoon hour shows that the stamp uses the 24-hour clock: 7 March 2010, 14:03:09
    // becomes 20100307140309.
    m_clock.setNow(QDateTime(QDate(2010, 3, 7), QTime(14, 3, 9)));
    BugReporterModule::ErrorLogProcess(NilObjectException(), QString(), QString());
    const QByteArray second = readFile(errorsFolder() + QStringLiteral("WG20100307140309_error.txt"));
    // This error has no Stack, but the heading is still written, with nothing after its space.
    EXPECT_TRUE(second.endsWith("32bit\rNWN2 1.23 ( SOZ MOTB )\r\rFull Call Stack: ")) << second.constData();
}

TEST_F(ErrorReports, TwoErrorsInOneSecondGiveTwoFiles)
{
    // The clock is not moved between the three calls, so all of them ask for the same file name.
    BugReporterModule::ErrorLogProcess(NilObjectException(QStringLiteral("first")), QString(), QString());
    // Kept before the later errors are logged, to prove below that the first file was not
    // overwritten or extended.
    const QByteArray first = readFile(errorsFolder() + QStringLiteral("WG20110101090503_error.txt"));
    BugReporterModule::ErrorLogProcess(OutOfBoundsException(QStringLiteral("second")), QString(), QString());
    BugReporterModule::ErrorLogProcess(OutOfBoundsException(QStringLiteral("third")), QString(), QString());

    // Numbering of repeats starts at 2. The plain name comes last because '-' sorts before '_'.
    EXPECT_EQ(errorFiles(), (QStringList{QStringLiteral("WG20110101090503-2_error.txt"),
                                         QStringLiteral("WG20110101090503-3_error.txt"),
                                         QStringLiteral("WG20110101090503_error.txt")}));
    EXPECT_EQ(readFile(errorsFolder() + QStringLiteral("WG20110101090503_error.txt")), first);
    EXPECT_TRUE(readFile(errorsFolder() + QStringLiteral("WG20110101090503-2_error.txt")).contains("second"));
}

TEST_F(ErrorReports, WithPrefEmailBugsTheWindowShowsAndNoFileIsWritten)
{
    QStringList shown;
    m_hooks.prefEmailBugs = [] { return true; };
    m_hooks.showBugReporter = [&shown](const RuntimeException& e) { shown << BugReporterModule::Type(e); };
    install();
    // Called on the main thread, the window hook has already run when this returns, so the list
    // can be checked without waiting.
    BugReporterModule::ErrorLogProcess(NilObjectException(), QString(), QString());
    EXPECT_EQ(shown, QStringList{QStringLiteral("NilObjectException")});
    EXPECT_TRUE(errorFiles().isEmpty());
}

TEST_F(ErrorReports, AnUnwritableApplicationFolderSendsTheReportToTheUsersDataFolder)
{
    struct Case {
        const char* name;
        QString blocker;  ///< a plain file where a folder should be
    };
    const Case cases[] = {{"logs is a file", QStringLiteral("Application/logs")},
                          {"errors is a file", QStringLiteral("Application/logs/errors")}};
    // The fallback has the same logs/errors structure below the user's data folder.
    const QString userErrors = root() + QStringLiteral("UserData/logs/errors/");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The turn before may have left logs as a plain file, or as a folder holding the file
        // errors, so both kinds are removed. UserData is cleared as well: with the clock fixed, an
        // old report there would push the next one to the name ending in -2.
        QFile::remove(root() + QStringLiteral("Application/logs"));
        QDir(root() + QStringLiteral("Application/logs")).removeRecursively();
        QDir(root() + QStringLiteral("UserData")).removeRecursively();
        writeFile(c.blocker, "not a folder");
        EXPECT_NO_THROW(BugReporterModule::ErrorLogProcess(NilObjectException(QStringLiteral("lost?")), QString(), QString()));
        // The file in the way must survive unchanged; it may not be deleted to make room for the
        // folder.
        EXPECT_EQ(readFile(root() + c.blocker), "not a folder");
        const QStringList files = QDir(userErrors).entryList(QDir::Files);
        ASSERT_EQ(files, QStringList{QStringLiteral("WG20110101090503_error.txt")});
        EXPECT_TRUE(readFile(userErrors + files.first()).contains("lost?"));
    }
    // No application folder at all: the report still reaches the user's data folder.
    SpecialFolders::setApplicationFolder(root() + QStringLiteral("Gone"));
    QDir(root() + QStringLiteral("Gone")).removeRecursively();
    QDir(root() + QStringLiteral("UserData")).removeRecursively();
    // SaveErrorLogText returns the full path of the file it wrote, which tells the caller which of
    // the two folders was used.
    EXPECT_EQ(BugReporterModule::SaveErrorLogText(QStringLiteral("text")),
              userErrors + QStringLiteral("WG20110101090503_error.txt"));
    // A missing application folder is not created just to hold a report.
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("Gone")));
}

TEST_F(ErrorReports, AReadOnlyApplicationFolderSendsTheReportToTheUsersDataFolder)
{
    // Permission bits do not stop root, so the write would succeed and the fallback would not be
    // reached.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into a read-only folder";
    const QString application = root() + QStringLiteral("Application");
    ASSERT_TRUE(QDir().mkpath(application));
    // Set up before the rights are taken away, so that they come back even when an ASSERT leaves
    // the test early. Without write permission the folder's contents could not be removed
    // afterwards.
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(application, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });
    // The execute right stays, so the folder can still be entered and read; only making new
    // entries in it fails.
    ASSERT_TRUE(QFile::setPermissions(application, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    EXPECT_EQ(BugReporterModule::SaveErrorLogText(QStringLiteral("text")),
              root() + QStringLiteral("UserData/logs/errors/WG20110101090503_error.txt"));
    EXPECT_FALSE(QFileInfo::exists(application + QStringLiteral("/logs")));
}

// An installed program's folder, another account's and read-only (one root
// may still write): reports go to the user's data folder and nothing is made
// beside the program; a second one of the same second takes the next name.
TEST_F(ErrorReports, AnInstalledProgramsFolderTakesNoReport)
{
    lockApplicationFolder();
    // Taken after the folder is locked, so the comparison at the end shows only what saving the
    // reports changed.
    const QStringList before = applicationFolderListing();
    const QString errors = root() + QStringLiteral("UserData/logs/errors/");
    EXPECT_EQ(BugReporterModule::SaveErrorLogText(QStringLiteral("first")),
              errors + QStringLiteral("WG20110101090503_error.txt"));
    EXPECT_EQ(BugReporterModule::SaveErrorLogText(QStringLiteral("second")),
              errors + QStringLiteral("WG20110101090503-2_error.txt"));
    EXPECT_EQ(readFile(errors + QStringLiteral("WG20110101090503_error.txt")), QByteArray("first"));
    EXPECT_EQ(readFile(errors + QStringLiteral("WG20110101090503-2_error.txt")), QByteArray("second"));
    EXPECT_EQ(applicationFolderListing(), before);
}

TEST_F(ErrorReports, NeitherFolderWritableWritesNothingAndRaisesNothing)
{
    SpecialFolders::setApplicationFolder(root() + QStringLiteral("Gone"));
    QDir(root() + QStringLiteral("Gone")).removeRecursively();
    QDir(root() + QStringLiteral("UserData")).removeRecursively();
    // A plain file named logs blocks the user's folder, while the application folder is missing,
    // so both places fail.
    writeFile(QStringLiteral("UserData/logs"), "not a folder");
    EXPECT_NO_THROW(BugReporterModule::ErrorLogProcess(NilObjectException(), QString(), QString()));
    // An empty path is the only sign of failure; no exception comes out.
    EXPECT_EQ(BugReporterModule::SaveErrorLogText(QStringLiteral("text")), QString());
    EXPECT_EQ(readFile(root() + QStringLiteral("UserData/logs")), "not a folder");
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("Gone")));
}

// The worker catches its error and hands it to the sink, and the window hook runs later from the
// main thread's event loop. The hook notes its thread and the error's type, chain and message.
TEST_F(ErrorReports, ErrorFromAWorkerThreadIsHandledOnTheMainThread)
{
    QList<QThread*> threads;
    QStringList types;
    m_hooks.prefEmailBugs = [] { return true; };
    m_hooks.showBugReporter = [&](const RuntimeException& e) {
        threads << QThread::currentThread();
        types << BugReporterModule::Type(e) + u' ' + BugReporterModule::stackTrace(e) + u' ' + e.Message;
    };
    install();
    // Declared before the worker, so it is destroyed after it; the worker's function uses it by
    // reference.
    ErrorLogSink sink;
    std::unique_ptr<QThread> worker(QThread::create([&sink] {
        try {
            cascading(QStringLiteral("Loader.Run"), [] { throw KeyNotFoundException(QStringLiteral("no key")); });
        } catch (const RuntimeException& e) {
            sink.report(e);
        }
    }));
    worker->start();
    // Waiting for the thread blocks the main thread without running its event loop. A report
    // queued by the worker therefore cannot have been shown yet, and an entry in threads at this
    // point would mean the hook ran on the worker.
    ASSERT_TRUE(worker->wait(10000));
    EXPECT_TRUE(threads.isEmpty()) << "nothing runs on the worker";
    // This runs the event loop until the hook has been called, for at most 5 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !threads.isEmpty(); }, 5000));
    EXPECT_EQ(threads.first(), QCoreApplication::instance()->thread());
    // The worker and its catch block have ended by now, so the type, chain and message must have
    // been kept for the main thread.
    EXPECT_EQ(types, QStringList{QStringLiteral("KeyNotFoundException Loader.Run no key")});
}
