// The bug-report window headless: controls found by name, clicked and typed
// into; the report recorded by a local vault API and read by Python's json.
#include "tools/BugReporter.h"

#include "foundation/BugReporterModule.h"
#include "foundation/KestinUtilitiesVersion.h"
#include "platform/ServiceAddresses.h"
#include "support/LocalHttpServer.h"
#include "support/TempRoot.h"
#include "web/PythonPeer.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <functional>

#include <gtest/gtest.h>

using namespace wg;
using Response = LocalHttpServer::Response;

namespace {

// The fixture fixes the facts that flow into a report (program version, screens, system and second
// game) and points the vault address at a local server. Each sending test queues its answer with
// whenShown, then calls askToSend, which runs the modal window until that answer dismisses it.
// Afterwards postedMembers turns the one recorded request into lines that can be compared. The
// overrides are global to the process, so TearDown has to undo each of them.
class BugReporterTest : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        KestinUtilities::setRunningVersionForTesting(KestinUtilities::ApplicationVersion{1, 2, 0, 5});
        BugReporterModule::ErrorReportHooks hooks;
        hooks.screenSizes = [] { return QList<QSize>{QSize(1024, 768)}; };
        hooks.is64BitOperatingSystem = [] { return true; };
        // These facts come out as "NWN2 1.23 ( SOZ )" in the system specs. Without the hook the
        // text would depend on what is installed on the machine running the test.
        hooks.secondGame = [] { return BugReporterModule::SecondGameFacts{QStringLiteral("1.23"), true, false}; };
        BugReporterModule::setErrorReportHooks(hooks);
        // The override is the base address only. The report is expected at /api/bugreport/, so the
        // trailing slash here matters.
        ServiceAddresses::setOverride(ServiceAddress::VaultApi, m_server.url(QStringLiteral("/api/")).toString());
        m_server.setDefaultResponse(Response().withBody("{}"));
    }
    void TearDown() override
    {
        // Left in place, the override would send later tests to a server that no longer exists.
        ServiceAddresses::clearOverrides();
        BugReporterModule::setErrorReportHooks({});
        KestinUtilities::setRunningVersionForTesting(std::nullopt);
        TempRootTest::TearDown();
    }

    template <class T>
    static T* control(QWidget& window, const char* name)
    {
        T* found = window.findChild<T*>(QString::fromLatin1(name));
        // EXPECT is used because the fatal ASSERT forms work only in functions returning void. A
        // missing control is reported by name and the null pointer is still returned.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Runs `answer` once the modal window is up.
    static void whenShown(BugReporter& window, std::function<void()> answer)
    {
        // The timer is queued before askToSend is called and fires once the window's own event
        // loop runs. The answer is copied because whenShown returns before then. The window is the
        // timer's context, so nothing fires after its destruction. Every answer has to end by
        // dismissing the window, or askToSend would not return.
        QTimer::singleShot(0, &window, [&window, answer] {
            EXPECT_TRUE(window.isVisible());
            EXPECT_TRUE(window.isModal());
            answer();
        });
    }
    [[nodiscard]] QByteArray postedMembers() const
    {
        // A wrong number of requests is returned as text, such as "requests: 0", so the failed
        // comparison in the test shows the reason.
        if (m_server.requestCount() != 1)
            return "requests: " + QByteArray::number(m_server.requestCount());
        // The pairs hook keeps the members in the order they were sent, and keeps repeated names,
        // which a parsed dictionary would not. A body with a set to x and b set to y gives the
        // lines a=x and b=y. Bytes are read and written directly, so neither the locale nor
        // newline translation alters a value. Values must be strings, since they are joined with
        // +.
        return test::runPython(QStringLiteral("import json,sys\n"
                                              "pairs=json.loads(sys.stdin.buffer.read().decode('utf-8'),"
                                              "object_pairs_hook=lambda p:p)\n"
                                              "sys.stdout.buffer.write(''.join(k+'='+v+'\\n' for k,v in pairs)"
                                              ".encode('utf-8'))\n"),
                               m_server.requests().first().body)
            .value_or("python failed");
    }

    LocalHttpServer m_server;
};

NilObjectException anError()
{
    NilObjectException error(QStringLiteral("nil"), 3);
    // This supplies the function name expected in the title. Stack is assigned afterwards, so the
    // trace in the report is exactly the two frames below, and the angle brackets in the first one
    // show whether it is escaped.
    BugReporterModule::setStackTrace(error, QStringLiteral("Wyrmgate.Open"));
    error.Stack = QStringList{QStringLiteral("frame <one>"), QStringLiteral("frame two")};
    return error;
}

} // namespace

TEST_F(BugReporterTest, FormAsBuilt)
{
    BugReporter window;
    EXPECT_EQ(window.size(), QSize(505, 332));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Report Errors"));
    EXPECT_EQ(control<QPushButton>(window, "ok")->text(), QStringLiteral("Send Bug Report"));
    EXPECT_TRUE(control<QPushButton>(window, "ok")->isDefault());
    EXPECT_EQ(control<QPushButton>(window, "cancel")->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(control<QLabel>(window, "LabelDescription")->text(),
              QStringLiteral("The program has encountered a serious error, and could be about to crash. Please email "
                             "me this information so i can correct it. (You'll probably also want to save any work "
                             "you have in progress....)"));
    for (const char* name : {"iconCanvas", "label2", "Label3", "ST_ErrorMessage", "Label1", "Label4"})
        EXPECT_NE(window.findChild<QLabel*>(QString::fromLatin1(name)), nullptr) << name;
    // The description is a single-line field as well, which is why Return typed into it can press
    // the default button.
    for (const char* name : {"userDescription", "userName", "userEmail"})
        EXPECT_NE(window.findChild<QLineEdit*>(QString::fromLatin1(name)), nullptr) << name;
    // The heading alone stretches with the window.
    QLabel* heading = control<QLabel>(window, "ST_ErrorMessage");
    // The window is shown first so that the resize is laid out at once. At a width of 605 the
    // heading should measure 565, 40 less than the window.
    window.show();
    window.resize(605, 332);
    EXPECT_EQ(heading->width(), 565);
}

TEST_F(BugReporterTest, SendPostsTheReportInOrder)
{
    if (!test::havePython())
        GTEST_SKIP() << "python3 is missing";
    BugReporter window;
    QString heading;
    // The answer writes to locals by reference. They are still alive when it runs, because
    // askToSend does not return before the window is answered.
    whenShown(window, [&] {
        heading = control<QLabel>(window, "ST_ErrorMessage")->text();
        // The brackets here and the ampersand in the name are typed raw, and must arrive escaped
        // in the posted report.
        QTest::keyClicks(control<QLineEdit>(window, "userDescription"), QStringLiteral("Opening a <2da>"));
        QTest::keyClicks(control<QLineEdit>(window, "userName"), QStringLiteral("Tom & Jerry"));
        QTest::keyClicks(control<QLineEdit>(window, "userEmail"), QStringLiteral("tom@example.org"));
        QTest::mouseClick(control<QPushButton>(window, "ok"), Qt::LeftButton);
    });
    // With no location given, the heading is just the exception type followed by "Error".
    window.askToSend(anError(), QString(), QString());

    EXPECT_EQ(heading, QStringLiteral("NilObjectException Error"));
    EXPECT_FALSE(window.isVisible());
    const QList<LocalHttpServer::Request> requests = m_server.requests();
    // ASSERT keeps first() below from being called on an empty list.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().method, "PUT");
    EXPECT_EQ(requests.first().target, "/api/bugreport/");
    // The whole text is compared, so order, names and empty members all count. The system
    // description is taken from the same function the program uses, so this fixes its place in the
    // report and not its wording. Lines inside a value are parted by carriage returns, so each
    // line feed ends a member.
    EXPECT_EQ(postedMembers(),
              ("bugforproject=Wyrmgate\n"
               "bugtitle= Version: 1.2.0.5 RuntimeException: NilObjectException Error Number: 3 In Function: "
               "Wyrmgate.Open Message: nil\n"
               "bugtype=NilObjectException\n"
               "reportername=Tom &amp; Jerry\n"
               "reporteremail=tom@example.org\n"
               "reportersystemspecs=\rNWN2 1.23 ( SOZ )\r\r" +
               BugReporterModule::GetErrorSystemDescription().toUtf8() +
               "\n"
               "bugdescription=Opening a &lt;2da&gt;\n"
               "bugerrortrace=frame &lt;one&gt;\rframe two\n"));
}

TEST_F(BugReporterTest, LocationComesFirstAndEmptyFieldsStillPost)
{
    if (!test::havePython())
        GTEST_SKIP() << "python3 is missing";
    BugReporter window;
    QString heading;
    QString explanation;
    whenShown(window, [&] {
        heading = control<QLabel>(window, "ST_ErrorMessage")->text();
        explanation = control<QLabel>(window, "LabelDescription")->text();
        // Return chooses Send Bug Report.
        QTest::keyClick(control<QLineEdit>(window, "userDescription"), Qt::Key_Return);
    });
    // The location must turn up in three places: before the type in the heading, before it in
    // bugtype, and as a part of its own in the title.
    window.askToSend(anError(), QStringLiteral("WindDoc2DA.Grid.CellClick"), QStringLiteral("Something broke."));

    EXPECT_EQ(heading, QStringLiteral("WindDoc2DA.Grid.CellClick NilObjectException Error"));
    EXPECT_EQ(explanation, QStringLiteral("Something broke."));
    const QByteArray members = postedMembers();
    // The line feeds at both ends make the match cover a whole member and not a piece of a longer
    // value.
    EXPECT_TRUE(members.contains("\nbugtype=WindDoc2DA.Grid.CellClick NilObjectException\n")) << members.constData();
    // One search spans three members, which shows that the name and e-mail are sent empty, and in
    // their usual order, instead of being left out.
    EXPECT_TRUE(members.contains("\nreportername=\nreporteremail=\nreportersystemspecs=")) << members.constData();
    EXPECT_TRUE(members.contains("\nbugdescription=\n")) << members.constData();
    EXPECT_TRUE(members.contains(" Location: WindDoc2DA.Grid.CellClick ")) << members.constData();
}

TEST_F(BugReporterTest, CrashLogForm)
{
    if (!test::havePython())
        GTEST_SKIP() << "python3 is missing";
    BugReporter window;
    // The starting text differs from the expected empty heading, so the check cannot pass if the
    // answer never ran.
    QString heading = QStringLiteral("unset");
    QString explanation;
    whenShown(window, [&] {
        heading = control<QLabel>(window, "ST_ErrorMessage")->text();
        explanation = control<QLabel>(window, "LabelDescription")->text();
        QTest::keyClicks(control<QLineEdit>(window, "userName"), QStringLiteral("Ann"));
        QTest::mouseClick(control<QPushButton>(window, "ok"), Qt::LeftButton);
    });
    // This overload takes texts instead of an exception. The first one is expected neither in the
    // heading nor in the posted members, while the second becomes the error trace with its
    // carriage return kept.
    window.askToSend(QStringLiteral("NWN2 Error Log"), QStringLiteral("Exception at 0x1234\rthread 1"),
                     QStringLiteral("The NWN2 program has previously crashed."));

    EXPECT_EQ(heading, QString());
    EXPECT_EQ(explanation, QStringLiteral("The NWN2 program has previously crashed."));
    EXPECT_EQ(postedMembers(), ("bugforproject=NWN2 Crash Reports\n"
                                "bugtitle=NWN2 Crash Reports\n"
                                "bugtype=Application Crashlog\n"
                                "reportername=Ann\n"
                                "reporteremail=\n"
                                "reportersystemspecs=\rNWN2 1.23 ( SOZ )\r\r" +
                                BugReporterModule::GetErrorSystemDescription().toUtf8() +
                                "\n"
                                "bugdescription=\n"
                                "bugerrortrace=Exception at 0x1234\rthread 1\n"));
}

TEST_F(BugReporterTest, CancelEscapeAndTheCloseBoxPostNothing)
{
    struct Case {
        const char* name;
        std::function<void(BugReporter&)> answer;
    };
    const Case cases[] = {
        {"Cancel", [](BugReporter& w) { QTest::mouseClick(control<QPushButton>(w, "cancel"), Qt::LeftButton); }},
        {"Escape", [](BugReporter& w) { QTest::keyClick(control<QLineEdit>(w, "userName"), Qt::Key_Escape); }},
        {"close box", [](BugReporter& w) { w.close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own window, so nothing typed or chosen in one carries over to the
        // next.
        BugReporter window;
        whenShown(window, [&] {
            // Something is typed first, so the case covers dismissing a form that is already
            // partly filled in.
            QTest::keyClicks(control<QLineEdit>(window, "userDescription"), QStringLiteral("typed"));
            c.answer(window);
        });
        window.askToSend(anError(), QString(), QString());
        EXPECT_FALSE(window.isVisible());
        // The server's count runs on across the cases, so zero after the last one covers all
        // three.
        EXPECT_EQ(m_server.requestCount(), 0);
        // Dismissing the window must not leave a report behind in the log folder either.
        EXPECT_TRUE(QDir(root() + QStringLiteral("Application/logs")).isEmpty());
    }
}
