#include "support/VirtualDisplay.h"

#include <QStandardPaths>
#include <QStringList>

namespace wg {

namespace {
constexpr int kStartLimitMs = 15000;

void end(QProcess* process)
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
    const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString manager = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (server.isEmpty() || manager.isEmpty()) {
        m_skipReason = QStringLiteral("Xvfb or openbox is not installed");
        return;
    }
    // Xvfb picks a free display number and writes it once it accepts clients.
    m_server = std::make_unique<QProcess>();
    m_server->setProcessChannelMode(QProcess::SeparateChannels);
    m_server->setStandardErrorFile(QProcess::nullDevice());
    m_server->start(server, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                             QStringLiteral("0"),
                             QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()),
                             QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!m_server->waitForStarted(kStartLimitMs)) {
        m_skipReason = QStringLiteral("Xvfb did not start: ") + m_server->errorString();
        return;
    }
    QByteArray number;
    while (!number.contains('\n') && m_server->waitForReadyRead(kStartLimitMs))
        number += m_server->readAllStandardOutput();
    number = number.trimmed();
    if (number.isEmpty()) {
        m_skipReason = QStringLiteral("Xvfb gave no display number");
        return;
    }
    m_display = u':' + QString::fromLatin1(number);

    m_windowManager = std::make_unique<QProcess>();
    m_windowManager->setProcessEnvironment(environment());
    m_windowManager->setStandardOutputFile(QProcess::nullDevice());
    m_windowManager->setStandardErrorFile(QProcess::nullDevice());
    m_windowManager->start(manager, {QStringLiteral("--sm-disable")});
    if (!m_windowManager->waitForStarted(kStartLimitMs))
        m_skipReason = QStringLiteral("openbox did not start: ") + m_windowManager->errorString();
    // A program started on the display waits for the manager's
    // _NET_SUPPORTING_WM_CHECK itself before it opens windows.
}

VirtualDisplay::~VirtualDisplay()
{
    end(m_windowManager.get());
    end(m_server.get());
}

QProcessEnvironment VirtualDisplay::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return environment;
}

QString runOnDisplay(const VirtualDisplay& display, const QString& program, const QStringList& arguments, int limitMs)
{
    QProcess child;
    child.setProcessEnvironment(display.environment());
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start(program, arguments);
    if (!child.waitForStarted(kStartLimitMs))
        return QStringLiteral("not started: ") + child.errorString();
    if (!child.waitForFinished(limitMs)) {
        child.kill();
        child.waitForFinished(5000);
        return QString::fromUtf8(child.readAllStandardOutput()) + QStringLiteral("\nkilled after the limit\n");
    }
    QString out = QString::fromUtf8(child.readAllStandardOutput());
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        out += QStringLiteral("\nended with %1\n").arg(child.exitCode());
    return out;
}

} // namespace wg
