/*
 * Starts an Xvfb server with openbox on a free display number, reads window state by running xprop
 * and xwininfo and parsing their text, and runs single tests again in a child process. The
 * constructor brings up the server before the manager, which connects to it, and each failure
 * there fills `m_whyNot`, the text `ready()` looks at. The static queries start their tools with
 * this process's own environment, so they see `$DISPLAY` and not the display of some object. A
 * child given `onDisplay()` is therefore where they see a VirtualDisplay.
 */
#include "support/VirtualDisplay.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <unistd.h>

namespace wg {

namespace {
// Set by `runChildTest` and looked up by `inChildRun`; only its presence counts, not its value.
constexpr char kChildVariable[] = "WG_TEST_CHILD";

// Looks at `done` every 50 ms until it holds or `program` has ended, so no
// wait depends on how fast a busy machine starts a program; the test's own
// time limit is the backstop. Waiting on the program itself is what lets its
// end be seen: without an event loop its state changes only in a wait.
template <typename Done>
void waitUntil(QProcess& program, Done done)
{
    // The result does not tell which condition ended the loop, so a caller looks at the program's
    // state afterwards.
    while (program.state() != QProcess::NotRunning && !done())
        (void)program.waitForFinished(50);
}

// The display's lock names this server: another test that took the same
// number first owns the socket, and this server then ends.
bool holdsLock(int number, qint64 pid)
{
    QFile lock(QStringLiteral("/tmp/.X%1-lock").arg(number));
    // The lock holds the pid as padded text with a newline, hence the trimming. Text that is no
    // number converts to 0, and the `pid > 0` test keeps that from matching a process that has no
    // pid.
    return pid > 0 && lock.open(QIODevice::ReadOnly) && lock.readAll().trimmed().toLongLong() == pid;
}

// Returns an empty string when xprop fails, which the callers parse into an empty list.
QString rootProperty(const QString& property)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), property});
    if (!xprop.waitForFinished(-1) || xprop.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(xprop.readAllStandardOutput());
}

// Takes every 0x number in the text, so callers first cut away what precedes the "#": "window id #
// 0x1400003, 0x1600007" leaves two ids, in xprop's order.
QList<quint64> windowIds(const QString& text)
{
    QList<quint64> ids;
    static const QRegularExpression hex(QStringLiteral("0x[0-9a-fA-F]+"));
    for (auto it = hex.globalMatch(text); it.hasNext();)
        ids << it.next().captured().toULongLong(nullptr, 16);
    return ids;
}

// Asks first and kills after five seconds. A null pointer is accepted because the constructor may
// return before it creates either process.
void stop(std::unique_ptr<QProcess>& process)
{
    if (!process || process->state() == QProcess::NotRunning)
        return;
    process->terminate();
    if (!process->waitForFinished(5000)) {
        process->kill();
        process->waitForFinished(5000);
    }
}
} // namespace

VirtualDisplay::VirtualDisplay(QSize size)
{
    // xprop and xwininfo are required as well: the wait for openbox below and the window queries
    // depend on them.
    for (const char* program : {"Xvfb", "openbox", "xprop", "xwininfo"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) {
            m_whyNot = QString::fromLatin1(program) + QStringLiteral(" is not installed (scripts/install-deps)");
            return;
        }
    }
    // A display number no other server holds; tests running side by side try the next.
    const int first = 200 + int(getpid() % 500);
    // With pid 12345 the first number is 200 + 345 = 545, and 545 to 584 are tried. Setting
    // `m_server` ends the loop.
    for (int number = first; number < first + 40 && !m_server; ++number) {
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
        // Only a first filter: another server can still take the number between this look and the
        // start, which the lock check after the start settles.
        if (QFile::exists(socket) || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            continue;
        auto server = std::make_unique<QProcess>();
        server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server->setStandardOutputFile(QProcess::nullDevice());
        server->start(QStringLiteral("Xvfb"), {QStringLiteral(":%1").arg(number), QStringLiteral("-screen"),
                                               QStringLiteral("0"),
                                               QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()),
                                               QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!server->waitForStarted(-1))
            continue;
        const qint64 pid = server->processId();
        // The socket alone proves nothing, as it may belong to a server that won the same number;
        // the lock must carry this server's pid too.
        waitUntil(*server, [&] { return QFile::exists(socket) && holdsLock(number, pid); });
        // The wait also ends when the server does, for instance because the number was taken
        // meanwhile; the next number is tried then.
        if (server->state() == QProcess::NotRunning) {
            stop(server);
            continue;
        }
        m_server = std::move(server);
        m_name = QStringLiteral(":%1").arg(number);
    }
    if (!m_server) {
        m_whyNot = QStringLiteral("no Xvfb display could be started");
        return;
    }
    // DISPLAY is changed in a copy handed to openbox and xprop; this process keeps its own.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_name);
    m_manager = std::make_unique<QProcess>();
    m_manager->setProcessEnvironment(environment);
    m_manager->setStandardOutputFile(QProcess::nullDevice());
    m_manager->setStandardErrorFile(QProcess::nullDevice());
    m_manager->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    // Managing once it names its check window on the root and has published
    // the work area: it sets the area after the check window, so a test that
    // reads the area at once would otherwise meet none on a busy machine.
    const auto managing = [&] {
        QProcess xprop;
        xprop.setProcessEnvironment(environment);
        xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK"),
                                              QStringLiteral("_NET_WORKAREA")});
        if (!xprop.waitForFinished(-1))
            return false;
        // A property that is not set yet is printed without a value, so the check needs both the
        // window id and four numbers for the area.
        const QString text = QString::fromLocal8Bit(xprop.readAllStandardOutput());
        static const QRegularExpression area(QStringLiteral("_NET_WORKAREA\\(CARDINAL\\) = \\d+, \\d+, \\d+, \\d+"));
        return text.contains(QStringLiteral("window id")) && area.match(text).hasMatch();
    };
    if (m_manager->waitForStarted(-1))
        waitUntil(*m_manager, managing);
    // Covers both an openbox that could not be started and one that ended before it managed the
    // display.
    if (m_manager->state() == QProcess::NotRunning)
        m_whyNot = QStringLiteral("openbox did not start on ") + m_name;
}

VirtualDisplay::~VirtualDisplay()
{
    // The manager goes first because it is a client of the server and would otherwise lose its
    // display while running.
    stop(m_manager);
    stop(m_server);
}

QList<quint64> VirtualDisplay::stackingOrder()
{
    const QString text = rootProperty(QStringLiteral("_NET_CLIENT_LIST_STACKING"));
    return windowIds(text.section(u'#', 1));
}

quint64 VirtualDisplay::activeWindow()
{
    const QList<quint64> ids = windowIds(rootProperty(QStringLiteral("_NET_ACTIVE_WINDOW")).section(u'#', 1));
    // A property that holds 0x0 and one that is missing both give 0.
    return ids.isEmpty() ? 0 : ids.constFirst();
}

QString VirtualDisplay::windowName(quint64 window)
{
    QProcess xprop;
    // The format prints the property as UTF-8 text after a "=", and `-notype` leaves the type out,
    // so the line has one known shape.
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-notype"), QStringLiteral("-id"), QString::number(window),
                                          QStringLiteral("-f"), QStringLiteral("_NET_WM_NAME"), QStringLiteral("8u"),
                                          QStringLiteral("=$0\n"), QStringLiteral("_NET_WM_NAME")});
    if (!xprop.waitForFinished(5000) || xprop.exitCode() != 0)
        return {};
    // _NET_WM_NAME="text", with xprop's backslash before a quote or a backslash.
    const QString line = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    const qsizetype open = line.indexOf(u'"');
    // The length test rejects a line whose only quote would count as both the opening and the
    // closing one.
    if (open < 0 || !line.endsWith(u'"') || line.size() - open < 2)
        return {};
    QString name;
    const QString quoted = line.mid(open + 1, line.size() - open - 2);
    // A backslash is dropped and the character after it is taken as it stands: a\"b becomes a"b,
    // and two backslashes become one without escaping what follows.
    for (qsizetype i = 0; i < quoted.size(); ++i) {
        if (quoted[i] == u'\\' && i + 1 < quoted.size())
            ++i;
        name += quoted[i];
    }
    return name;
}

long VirtualDisplay::normalHintsFlags(quint64 window)
{
    // The property's first 32-bit field, the flags, printed as a number.
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-notype"), QStringLiteral("-id"), QString::number(window), QStringLiteral("-f"),
                                          QStringLiteral("WM_NORMAL_HINTS"), QStringLiteral("32c"),
                                          QStringLiteral("=$0\n"), QStringLiteral("WM_NORMAL_HINTS")});
    if (!xprop.waitForFinished(-1) || xprop.exitCode() != 0)
        return -1;
    // "WM_NORMAL_HINTS=5" gives 5, that is 1 + 4, both position flags. A window without the
    // property prints no "=" line and so yields -1.
    static const QRegularExpression flags(QStringLiteral("^WM_NORMAL_HINTS=(\\d+)"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = flags.match(QString::fromLocal8Bit(xprop.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toLong() : -1;
}

namespace {
// The numbers after the "=" of xprop's answer for one property.
QList<int> propertyNumbers(const QStringList& arguments)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), arguments);
    if (!xprop.waitForFinished(-1) || xprop.exitCode() != 0)
        return {};
    const QString text = QString::fromLocal8Bit(xprop.readAllStandardOutput());
    // xprop's message for a missing property has no "=".
    if (!text.contains(u'='))
        return {};
    QList<int> numbers;
    for (const QString& part : text.section(u'=', 1).split(u',')) {
        bool ok = false;
        const int number = part.trimmed().toInt(&ok);
        // One part that is no number discards the whole list, so callers that check the size never
        // work with a partial answer.
        if (!ok)
            return {};
        numbers.append(number);
    }
    return numbers;
}
} // namespace

// A client at 101,120 of 300x200 with extents 1, 1, 20, 5 gives a frame at 100,100 of 302x225.
QRect VirtualDisplay::managedFrame(quint64 window)
{
    const QList<int> extents = propertyNumbers(
        {QStringLiteral("-id"), QString::number(window), QStringLiteral("_NET_FRAME_EXTENTS")});
    if (extents.size() != 4)
        return {};
    QProcess info;
    info.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
    if (!info.waitForFinished(-1) || info.exitCode() != 0)
        return {};
    const QString text = QString::fromLocal8Bit(info.readAllStandardOutput());
    const auto field = [&](const QString& name) {
        const QRegularExpression line(QRegularExpression::escape(name) + QStringLiteral(":\\s+(-?\\d+)"));
        const QRegularExpressionMatch match = line.match(text);
        // Coordinates can be negative for a window partly off the screen, so the mark for a
        // missing field lies far outside any plausible position.
        return match.hasMatch() ? match.captured(1).toInt() : -100000;
    };
    const QRect client(field(QStringLiteral("Absolute upper-left X")), field(QStringLiteral("Absolute upper-left Y")),
                       field(QStringLiteral("Width")), field(QStringLiteral("Height")));
    if (client.x() == -100000 || client.y() == -100000 || client.width() <= 0)
        return {};
    // _NET_FRAME_EXTENTS: left, right, top, bottom.
    return client.adjusted(-extents.at(0), -extents.at(2), extents.at(1), extents.at(3));
}

QRect VirtualDisplay::workArea()
{
    const QList<int> area = propertyNumbers({QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")});
    // The property holds four numbers for each desktop; with two desktops there are eight, and the
    // first four are used.
    return area.size() >= 4 ? QRect(area.at(0), area.at(1), area.at(2), area.at(3)) : QRect();
}

bool VirtualDisplay::setWindowProperty(quint64 window, const QString& name, const QString& format,
                                       const QString& value)
{
    QProcess xprop;
    // `-f` tells xprop the type and size in which `-set` writes the value.
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), QStringLiteral("-f"), name,
                                          format, QStringLiteral("-set"), name, value});
    return xprop.waitForFinished(-1) && xprop.exitCode() == 0;
}

QProcessEnvironment VirtualDisplay::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_name);
    // Qt itself reads this variable, which suits any Qt program; `onDisplay()` sets
    // WG_TEST_PLATFORM instead, for a child of this test executable.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return environment;
}

// The exit code alone is not enough: GoogleTest also returns 0 when the filter matches nothing or
// the test skips itself. The filter must select exactly one test, since "12 tests" does not match
// "1 test".
bool ChildRun::passed() const
{
    return exitCode == 0 && output.contains(QStringLiteral("[  PASSED  ] 1 test"))
           && !output.contains(QStringLiteral("[  SKIPPED ]"));
}

ChildRun runChildTest(const QString& gtestFilter, const QProcessEnvironment& environment)
{
    QProcessEnvironment all = QProcessEnvironment::systemEnvironment();
    all.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    // Inserted last, so the caller's values win over inherited ones of the same name.
    all.insert(environment);
    QProcess child;
    child.setProcessEnvironment(all);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + gtestFilter});
    ChildRun run;
    // Until it ends, however busy the machine: the test's own time limit ends a child that hangs.
    if (!child.waitForFinished(-1))
        run.output = QStringLiteral("the child test could not be run: %1\n").arg(child.errorString());
    run.output += QString::fromLocal8Bit(child.readAll());
    // An exit code means something only after a normal exit, so a crash is reported as -1.
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    return run;
}

bool inChildRun() { return qEnvironmentVariableIsSet(kChildVariable); }

QProcessEnvironment onDisplay(const VirtualDisplay& display)
{
    // Starts empty and holds just the additions, which `runChildTest` lays over the system
    // environment.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("DISPLAY"), display.name());
    environment.insert(QStringLiteral("WG_TEST_PLATFORM"), QStringLiteral("xcb"));
    return environment;
}

QProcessEnvironment onOffscreenScreen(QSize size, const QString& configFolder)
{
    // The name is fixed, so a second call with the same folder replaces the first screen. The file
    // must stay in place until the child has read it.
    const QString config = configFolder + QStringLiteral("/screen.json");
    QFile file(config);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QStringLiteral(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": %1, "height": %2,)"
                                  R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                       .arg(size.width())
                       .arg(size.height())
                       .toUtf8());
    }
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("WG_TEST_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    return environment;
}

} // namespace wg
