#include "launch/Launcher.h"

#include "foundation/BugReporterModule.h"
#include "platform/EventYield.h"
#include "platform/PrivilegedStart.h"
#include "platform/RuntimeException.h"

namespace wg {

void Launcher::setApplication(const FolderItem& application)
{
    if (!application.isNull())
        m_application = application;
}

void Launcher::setParameters(const QStringList& parameters)
{
    cascading(QStringLiteral("Launcher.setParameters"), [&] {
        m_parametersArray = parameters;
        m_parameters.clear();
        m_parametersWereEscaped = false;
        for (const QString& item : parameters) {
            if (!item.isEmpty()) {
                if (!m_parameters.isEmpty())
                    m_parameters += u' ';
                m_parameters += item;
            }
            EventYield::yieldNow();
        }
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
        PrivilegedStart::reportFailure(failed);
    });
}

QString Launcher::authErrorDescription() const { return PrivilegedStart::errorDescription(m_authErrNum); }

} // namespace wg
