// The error reports and the error log of BugReporterModule.
#include "foundation/BugReporterModule.h"

#include "foundation/KestinUtilities.h"
#include "foundation/KestinUtilitiesSystem.h"
#include "foundation/KestinUtilitiesVersion.h"
#include "foundation/SystemMemory.h"
#include "platform/Clock.h"
#include "platform/NewFileName.h"
#include "platform/Services.h"
#include "platform/SpecialFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QThread>

#include <exception>

namespace wg {

namespace {

QMutex g_hooksMutex;
BugReporterModule::ErrorReportHooks g_hooks;

const QString& cr()
{
    static const QString kCR = QString(QChar(13));
    return kCR;
}

// Writes the report as a new file in `errors` ("logs/errors/" of a folder
// that exists; "logs" and "errors" are made when missing, nothing above
// them); the file written, or the empty text when that cannot be.
QString saveErrorLogInto(const QString& errors, const QString& stem, const QByteArray& bytes)
{
    const QString logs = QFileInfo(QDir::cleanPath(errors)).path();
    if (!QFileInfo(QFileInfo(logs).path()).isDir())
        return {};
    for (const QString& folder : {logs, errors}) {
        if (!QFileInfo::exists(folder))
            QDir().mkdir(folder);
        if (!QFileInfo(folder).isDir())
            return {};
    }
    // A second report in the same second takes the next free name instead of being lost.
    QFile file;
    if (!NewFileName::createFirstFree(file, errors, stem, QStringLiteral("_error.txt")))
        return {};
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (!written) {
        QFile::remove(file.fileName());  // our own half-written file, not someone else's
        return {};
    }
    return file.fileName();
}

} // namespace

namespace BugReporterModule {

void setErrorReportHooks(ErrorReportHooks hooks)
{
    const QMutexLocker lock(&g_hooksMutex);
    g_hooks = std::move(hooks);
}

ErrorReportHooks errorReportHooks()
{
    const QMutexLocker lock(&g_hooksMutex);
    return g_hooks;
}

QString GetErrorDescription(const RuntimeException& error, const QString& location)
{
    QString text = QStringLiteral("Application: ") + KestinUtilities::GetApplicationName();
    text += cr() + QStringLiteral("Version: ") + KestinUtilities::GetApplicationVersion();
    text += cr() + QStringLiteral("RuntimeException: ") + Type(error);
    text += cr() + QStringLiteral("Error Number: ") + QString::number(error.ErrorNumber);
    if (!location.isEmpty())
        text += cr() + QStringLiteral("Location: ") + location;
    const QString chain = stackTrace(error);
    if (!chain.isEmpty())
        text += cr() + QStringLiteral("In Function: ") + chain;
    if (!error.Message.isEmpty())
        text += cr() + QStringLiteral("Message: ") + error.Message;
    return text;
}

QString GetErrorDescriptionLine(const RuntimeException& error, const QString& location)
{
    QString text = QStringLiteral(" Version: ") + KestinUtilities::GetApplicationVersion();
    text += QStringLiteral(" RuntimeException: ") + Type(error);
    text += QStringLiteral(" Error Number: ") + QString::number(error.ErrorNumber);
    if (!location.isEmpty())
        text += QStringLiteral(" Location: ") + location;
    const QString chain = stackTrace(error);
    if (!chain.isEmpty())
        text += QStringLiteral(" In Function: ") + chain;
    if (!error.Message.isEmpty())
        text += QStringLiteral(" Message: ") + error.Message;
    return text;
}

QString GetErrorSystemDescription()
{
    const ErrorReportHooks hooks = errorReportHooks();
    QString text = cr() + QStringLiteral("Type: ") + KestinUtilities::GetCPUType();
    text += cr() + QStringLiteral("Number of Processors: ") + QString::number(SystemMemory::SystemHW_getNumberOfCPUs());
    text += cr() + QStringLiteral("Processor Manufacturer: ") + KestinUtilities::GetCPUVendor(0);
    text += cr() + QStringLiteral("Processor Speed: ") +
            KestinUtilities::HertsToHumanReadable(SystemMemory::SystemHW_getCPUFrequency(0));
    text += cr() + QStringLiteral("Operating System / Service Pack:") + KestinUtilities::getOSVersionString();

    const QList<QSize> screens = hooks.screenSizes ? hooks.screenSizes() : QList<QSize>();
    // Height before width, as the report has always printed them.
    const auto size = [](const QSize& s) { return QStringLiteral("(%1x%2)").arg(s.height()).arg(s.width()); };
    if (screens.size() == 1) {
        text += cr() + QStringLiteral("Screen: ") + size(screens.first());
    } else {
        text += cr() + QStringLiteral("Screens:");
        for (const QSize& screen : screens)
            text += QStringLiteral(" ") + size(screen);
    }
    const bool is64 =
        hooks.is64BitOperatingSystem ? hooks.is64BitOperatingSystem() : KestinUtilities::GetIs64BitOperatingSystem();
    text += is64 ? QStringLiteral(" 64bit") : QStringLiteral(" 32bit");
    return text;
}

QString GetErrorGameDescription()
{
    const ErrorReportHooks hooks = errorReportHooks();
    const SecondGameFacts game = hooks.secondGame ? hooks.secondGame() : SecondGameFacts();
    if (game.version.isEmpty())
        return {};
    QString words;
    if (game.soz)
        words += QStringLiteral(" SOZ");
    if (game.motb)
        words += QStringLiteral(" MOTB");
    if (words.isEmpty())
        return cr() + QStringLiteral("NWN2 ") + game.version + QStringLiteral(" ( no expansions installed )");
    return cr() + QStringLiteral("NWN2 ") + game.version + QStringLiteral(" ( ") + words.mid(1) +
           QStringLiteral(" )");
}

QString GetErrorLogText(const RuntimeException& error)
{
    return GetErrorDescription(error, QString()) + GetErrorSystemDescription() + GetErrorGameDescription() + cr() +
           cr() + QStringLiteral("Full Call Stack: ") + error.Stack.join(cr());
}

void ErrorLogProcess(const RuntimeException& error, const QString& /*unused1*/, const QString& /*unused2*/)
{
    const ErrorReportHooks hooks = errorReportHooks();
    if (hooks.prefEmailBugs && hooks.prefEmailBugs()) {
        if (hooks.showBugReporter)
            hooks.showBugReporter(error);
        return;
    }
    (void)SaveErrorLogText(GetErrorLogText(error));
}

QString SaveErrorLogText(const QString& text)
{
    try {
        const QDateTime now = Services::clock().now().toLocalTime();
        const QString stem = QStringLiteral("WG") + QString::number(now.date().year()) +
                             now.toString(QStringLiteral("MMddHHmmss"));
        const QByteArray bytes = text.toUtf8();
        // The user's own error-log folder: beside a copy of the program the
        // user owns, else in the user's data folder; should the former take
        // no file, the latter.
        const QString written = saveErrorLogInto(SpecialFolders::ErrorLogs(), stem, bytes);
        if (!written.isEmpty())
            return written;
        const QString userData = SpecialFolders::UserData();
        if (userData.isEmpty() || !QDir().mkpath(userData))
            return {};
        return saveErrorLogInto(userData + QStringLiteral("logs/errors/"), stem, bytes);
    } catch (...) {
        // The error log must not raise errors of its own.
    }
    return {};
}

} // namespace BugReporterModule

void ErrorLogSink::report(const RuntimeException& error)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() == application->thread()) {
        BugReporterModule::ErrorLogProcess(error, QString(), QString());
        return;
    }
    // A copy of the most derived class, with the same identity and so the same chain.
    std::exception_ptr copy;
    try {
        error.raise();
    } catch (...) {
        copy = std::current_exception();
    }
    QMetaObject::invokeMethod(
        application,
        [copy] {
            try {
                std::rethrow_exception(copy);
            } catch (const RuntimeException& e) {
                try {
                    BugReporterModule::ErrorLogProcess(e, QString(), QString());
                } catch (...) {
                    // Nowhere left to report a failing error log.
                }
            }
        },
        Qt::QueuedConnection);
}

} // namespace wg
