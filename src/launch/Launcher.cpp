#include "launch/Launcher.h"

#include "foundation/BugReporterModule.h"
#include "platform/EventYield.h"
#include "platform/PrivilegedStart.h"
#include "platform/RuntimeException.h"
#include "foundation/KestinUtilities.h"
#include "platform/DialogService.h"
#include "platform/ProcessRunner.h"
#include "platform/Services.h"

namespace wg {

void Launcher::setApplication(const FolderItem& application)
{
    if (!application.isNull())
        m_application = application;
}

void Launcher::setStart(const GameInstallLayout::Start& start)
{
    setApplication(FolderItem(start.program));
    if (!start.workingFolder.isEmpty())
        setStartingDirectory(FolderItem(start.workingFolder));
    setParameters(start.arguments);
    setEnvironment(start.environment);
}

void Launcher::setStartingDirectory(const FolderItem& folder)
{
    if (!folder.isNull())
        m_startingDirectory = folder;
}

void Launcher::setStartingDirectory(const QString& path)
{
    cascading(QStringLiteral("Launcher.setStartingDirectory"),
              [&] { setStartingDirectory(KestinUtilities::StringToFolderItem(path, true)); });
}

void Launcher::setCoreAffinity(qint32 mask, const QString& executableName)
{
    cascading(QStringLiteral("Launcher.setCoreAffinity"), [&] {
        m_coreAffinity = QString::number(mask);
        m_affinityExecutableName = executableName;
    });
}

void Launcher::setCoreAffinity(const QString& mask, const QString& executableName)
{
    cascading(QStringLiteral("Launcher.setCoreAffinity"), [&] {
        m_coreAffinity = mask;
        m_affinityExecutableName = executableName;
    });
}

void Launcher::appendParameters(const QStringList& parameters, bool escaped)
{
    for (const QString& item : parameters) {
        if (!item.isEmpty()) {
            QString shown = item;
            if (escaped && item.contains(u' ')) {
                shown = KestinUtilities::QuotateIfSpacedPath(item);
                m_parametersWereEscaped = true;
            }
            if (!m_parameters.isEmpty())
                m_parameters += u' ';
            m_parameters += shown;
        }
        EventYield::yieldNow();
    }
}

void Launcher::setParameters(const QStringList& parameters)
{
    cascading(QStringLiteral("Launcher.setParameters"), [&] {
        m_parametersArray = parameters;
        m_parameters.clear();
        m_parametersWereEscaped = false;
        appendParameters(parameters, false);
    });
}

void Launcher::addParameters(const QStringList& parameters)
{
    cascading(QStringLiteral("Launcher.addParameters"), [&] {
        appendParameters(parameters, false);
        for (const QString& item : parameters)
            if (!item.isEmpty())
                m_parametersArray.append(item);
    });
}

void Launcher::setParametersEscaped(const QStringList& parameters)
{
    cascading(QStringLiteral("Launcher.setParametersEscaped"), [&] {
        m_parametersArray = parameters;
        m_parameters.clear();
        m_parametersWereEscaped = false;
        appendParameters(parameters, true);
    });
}

void Launcher::addParametersEscaped(const QStringList& parameters)
{
    cascading(QStringLiteral("Launcher.addParametersEscaped"), [&] {
        appendParameters(parameters, true);
        // The list keeps the items as given: it is what the program receives.
        for (const QString& item : parameters)
            if (!item.isEmpty())
                m_parametersArray.append(item);
    });
}

QStringList Launcher::startArguments() const
{
    QStringList arguments;
    for (const QString& item : m_parametersArray)
        if (!item.isEmpty())
            arguments.append(item);
    return arguments;
}

Launcher::DocumentOpener Launcher::s_debugDocumentOpener;

void Launcher::setDebugDocumentOpener(DocumentOpener opener)
{
    s_debugDocumentOpener = std::move(opener);
}

QString Launcher::debugDocumentText() const
{
    return commandLine() + QStringLiteral("\r\n") + sResult;
}

QString Launcher::commandLine() const
{
    return describeCommandLine(m_application.path(), startArguments());
}

void Launcher::Start()
{
    cascading(QStringLiteral("Launcher.Start"), [&] {
        if (m_application.isNull() || !m_application.Exists() || m_application.Directory()) {
            Services::dialogs().failureBox(QStringLiteral("Start app does not exist") +
                                           (m_application.isNull() ? QString() : QStringLiteral(": ") + m_application.path()));
            return;
        }
        ProcessRequest request;
        request.program = m_application.path();
        request.arguments = startArguments();
        if (!m_startingDirectory.isNull() && m_startingDirectory.Directory())
            request.workingDirectory = m_startingDirectory.path();
        request.environment = m_environment;
        // Detached: the caller's window keeps answering while the program runs.
        request.detach = true;
        const ProcessResult result = Services::processes().run(request);
        m_processId = result.started ? result.processId : 0;
        sResult = result.started ? QString() : QStringLiteral("Could not start ") + m_application.path();
        if (m_doDebugging && s_debugDocumentOpener)
            s_debugDocumentOpener(QStringLiteral("document/txt"), debugDocumentText(),
                                  QStringLiteral("startcommand.txt"));
    });
}

bool Launcher::authorizationExecuteWithPrivileges()
{
    if (m_application.isNull())
        throw NilObjectException(QStringLiteral("No program to start."));
    ProcessRequest request;
    request.program = m_application.path();
    request.arguments = m_parametersArray;
    const PrivilegedStart::Outcome outcome = PrivilegedStart::run(request);
    m_authErrNum = outcome.cancelled ? 0 : outcome.status;
    m_authRefusal = outcome.pkexecSaid;
    return outcome.succeeded;
}

void Launcher::StartAuthenticated()
{
    cascading(QStringLiteral("Launcher.StartAuthenticated"), [&] {
        if (authorizationExecuteWithPrivileges())
            return;
        PrivilegedStart::Outcome failed;
        failed.status = m_authErrNum;
        failed.cancelled = m_authErrNum == 0;
        failed.pkexecSaid = m_authRefusal;
        PrivilegedStart::reportFailure(failed);
    });
}

QString Launcher::authErrorDescription() const { return PrivilegedStart::errorDescription(m_authErrNum); }

} // namespace wg
