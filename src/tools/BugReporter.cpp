#include "tools/BugReporter.h"

#include "ui_BugReporter.h"

#include "foundation/BugReporterModule.h"
#include "foundation/KestinUtilitiesVersion.h"
#include "platform/HandlerGuard.h"
#include "platform/RuntimeException.h"
#include "platform/gui/ControlAnchor.h"
#include "vault/VaultAPI.h"

#include <QStyle>

namespace wg {

namespace {
const QString kCR = QString(QChar(13));
}

BugReporter::BugReporter(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::BugReporter>())
{
    ui->setupUi(this);
    ui->iconCanvas->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    ControlAnchor::anchor(ui->ST_ErrorMessage, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);
    connectHandlers();
}

BugReporter::~BugReporter() = default;

void BugReporter::connectHandlers()
{
    connectHandler(ui->ok, &QPushButton::clicked, this, &BugReporter::ok_Action);
    connectHandler(ui->cancel, &QPushButton::clicked, this, &BugReporter::cancel_Action);
}

void BugReporter::ok_Action()
{
    okayToSend = true;
    hide();
}

void BugReporter::cancel_Action()
{
    okayToSend = false;
    hide();
}

bool BugReporter::waitForAnswer()
{
    // Escape and the close box end the wait through reject(); okayToSend stays false.
    exec();
    return okayToSend;
}

QString BugReporter::systemSpecifications()
{
    return BugReporterModule::GetErrorGameDescription() + kCR + kCR + BugReporterModule::GetErrorSystemDescription();
}

void BugReporter::askToSend(const RuntimeException& error, const QString& location, const QString& explanation)
{
    if (!explanation.isEmpty())
        ui->LabelDescription->setText(explanation);
    const QString kind = (location + u' ' + BugReporterModule::Type(error)).trimmed();
    ui->ST_ErrorMessage->setText(kind + QStringLiteral(" Error"));
    if (waitForAnswer()) {
        // Built before the post, so an error while building them posts nothing.
        const QString title = BugReporterModule::GetErrorDescriptionLine(error, location);
        const QString specs = systemSpecifications();
        VaultAPI api;
        (void)api.PostBugReport(title, KestinUtilities::GetApplicationName(), -1, ui->userName->text(),
                                ui->userEmail->text(), specs, kind, ui->userDescription->text(),
                                error.Stack.join(kCR));
    }
    close();
}

void BugReporter::askToSend(const QString& /*title*/, const QString& logText, const QString& explanation)
{
    ui->ST_ErrorMessage->setText(QString());
    if (!explanation.isEmpty())
        ui->LabelDescription->setText(explanation);
    if (waitForAnswer()) {
        const QString specs = systemSpecifications();
        VaultAPI api;
        (void)api.PostBugReport(QStringLiteral("NWN2 Crash Reports"), QStringLiteral("NWN2 Crash Reports"), -1,
                                ui->userName->text(), ui->userEmail->text(), specs,
                                QStringLiteral("Application Crashlog"), ui->userDescription->text(), logText);
    }
    close();
}

} // namespace wg
