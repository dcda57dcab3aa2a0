#include "app/shell/AppErrorLog.h"

#include "games/NeverwinterFunctions.h"
#include "platform/Services.h"
#include "platform/gui/DialogOwner.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "tools/BugReporter.h"

#include <QGuiApplication>
#include <QScreen>

namespace wg {

AppErrorLog::AppErrorLog()
    : m_previousSink(Services::installedErrorSink()), m_previousHooks(BugReporterModule::errorReportHooks())
{
    BugReporterModule::setErrorReportHooks(programHooks());
    Services::setErrorSink(&m_sink);
}

AppErrorLog::~AppErrorLog()
{
    if (Services::installedErrorSink() == &m_sink)
        Services::setErrorSink(m_previousSink);
    BugReporterModule::setErrorReportHooks(m_previousHooks);
}

BugReporterModule::ErrorReportHooks AppErrorLog::programHooks()
{
    BugReporterModule::ErrorReportHooks hooks;
    hooks.screenSizes = [] {
        QList<QSize> sizes;
        for (const QScreen* screen : QGuiApplication::screens())
            sizes << (QSizeF(screen->size()) * screen->devicePixelRatio()).toSize();
        return sizes;
    };
    hooks.secondGame = [] {
        BugReporterModule::SecondGameFacts facts;
        facts.version = NeverwinterFunctions::GetNWN2Version();
        if (!facts.version.isEmpty()) {
            facts.soz = NeverwinterFunctions::GetNWN2InstalledSOZ();
            facts.motb = NeverwinterFunctions::GetNWN2InstalledMOTB();
        }
        return facts;
    };
    hooks.prefEmailBugs = [] { return App::kestinPreferences().PrefEmailBugs(); };
    hooks.showBugReporter = [](const RuntimeException& error) {
        // On the window whose handler failed, which the window manager keeps
        // it on; else on the window in front.
        BugReporter window(DialogOwner::shownWindow());
        window.askToSend(error, QString(), QString());
    };
    return hooks;
}

} // namespace wg
