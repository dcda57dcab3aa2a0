#include "tools/WindowConfigureSystem.h"

#include "ui_WindowConfigureSystem.h"

#include "documents/DocumentController.h"
#include "documents/DocumentWindow.h"
#include "filesystem/Hosts.h"
#include "foundation/BugReporterModule.h"
#include "foundation/KestinUtilities.h"
#include "foundation/KestinUtilitiesSystem.h"
#include "foundation/WindowsSystemInfoShellCommand.h"
#include "games/NeverwinterFunctions.h"
#include "platform/DialogService.h"
#include "platform/HandlerGuard.h"
#include "platform/RuntimeException.h"
#include "platform/ServiceAddresses.h"
#include "platform/Services.h"
#include "platform/UrlOpener.h"
#include "platform/gui/EscapeCloses.h"
#include "platform/gui/MenuDispatch.h"
#include "platform/gui/WindowMenuBar.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "tools/SystemReport.h"

#include <QEvent>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QUrl>

namespace wg {

namespace {
const QString kWindowsOnly = QStringLiteral("Feature only works in Windows at this moment in time");
const QString kAppendedComment = QStringLiteral("# Appended by Wyrmgate");

// Pages on other parties' sites that the help buttons open.
const char* const kTechSupportForum = "https://forums.beamdog.com/categories/neverwinter-nights-tech-support";
const char* const kPortForwardSite = "https://portforward.com/";
const char* const kMySqlDownload = "https://dev.mysql.com/downloads/mysql/";
const char* const kClientExtensionArchive = "https://www.nwn2cx.net/download/NWN2CX_latest.zip";

void openAddress(const QString& address) { (void)Services::urlOpener().openUrl(QUrl(address)); }
} // namespace

QPointer<WindowConfigureSystem> WindowConfigureSystem::s_instance;

WindowConfigureSystem* WindowConfigureSystem::instance() { return s_instance.data(); }

WindowConfigureSystem* WindowConfigureSystem::showSingle()
{
    if (s_instance.isNull())
        s_instance = new WindowConfigureSystem();
    s_instance->show();
    s_instance->raise();
    s_instance->activateWindow();
    return s_instance.data();
}

WindowConfigureSystem::WindowConfigureSystem(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
    , ui(std::make_unique<Ui::WindowConfigureSystem>())
{
    WindowMenuBar::attach(this);
    ui->setupUi(this);
    EscapeCloses::install(this);
    setAttribute(Qt::WA_DeleteOnClose);
    ui->EditGameSpyIP->installEventFilter(this);
    connectHandlers();
    AddMenuHandlers();
}

WindowConfigureSystem::~WindowConfigureSystem() = default;

void WindowConfigureSystem::connectHandlers()
{
    using W = WindowConfigureSystem;
    connectHandler(ui->Bevel_Updater, &QPushButton::clicked, this, &W::Bevel_Updater_Action);
    connectHandler(ui->Bevel_DirectX, &QPushButton::clicked, this, &W::Bevel_DirectX_Action);
    connectHandler(ui->Bevel_NET35, &QPushButton::clicked, this, &W::Bevel_NET35_Action);
    connectHandler(ui->Bevel_NET4, &QPushButton::clicked, this, &W::Bevel_NET4_Action);
    connectHandler(ui->Bevel_ClientExtension, &QPushButton::clicked, this, &W::Bevel_ClientExtension_Action);
    connectHandler(ui->Bevel_C2005SP1, &QPushButton::clicked, this, &W::Bevel_C2005SP1_Action);
    connectHandler(ui->Bevel_C2010SP1, &QPushButton::clicked, this, &W::Bevel_C2010SP1_Action);
    connectHandler(ui->Bevel_INSTALLNWNX, &QPushButton::clicked, this, &W::Bevel_INSTALLNWNX_Action);
    connectHandler(ui->Bevel_UNINSTALLNWNX, &QPushButton::clicked, this, &W::Bevel_UNINSTALLNWNX_Action);
    connectHandler(ui->Bevel_NWNXServices, &QPushButton::clicked, this, &W::Bevel_NWNXServices_Action);
    connectHandler(ui->Bevel_COPYHOOKTOAPP, &QPushButton::clicked, this, &W::Bevel_COPYHOOKTOAPP_Action);
    connectHandler(ui->Bevel_DirectX113, &QPushButton::clicked, this, &W::Bevel_DirectX113_Action);
    connectHandler(ui->Bevel_Community111311, &QPushButton::clicked, this, &W::Bevel_Community111311_Action);
    connectHandler(ui->Bevel_Community111312, &QPushButton::clicked, this, &W::Bevel_Community111312_Action);
    connectHandler(ui->EditGameSpyIP, &QLineEdit::textChanged, this, &W::EditGameSpyIP_TextChange);
    connectHandler(ui->Bevel_BlockHosts, &QPushButton::clicked, this, &W::Bevel_BlockHosts_Action);
    connectHandler(ui->Bevel_UnBlockHosts, &QPushButton::clicked, this, &W::Bevel_UnBlockHosts_Action);
    connectHandler(ui->Bevel_Community11131, &QPushButton::clicked, this, &W::Bevel_Community11131_Action);
    connectHandler(ui->Bevel_BuyGame, &QPushButton::clicked, this, &W::Bevel_BuyGame_Action);
    connectHandler(ui->ButtonClose, &QPushButton::clicked, this, &W::ButtonClose_Action);
}

void WindowConfigureSystem::AddMenuHandlers()
{
    MenuDispatch::bind(this, QStringLiteral("FileClose"), [this] { (void)_FileClose_Action(); });
}

// ---- Window events -----------------------------------------------------------

bool WindowConfigureSystem::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && m_opened)
        runGuarded([this] { Event_Activate(); });
    return QWidget::event(event);
}

bool WindowConfigureSystem::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->EditGameSpyIP) {
        if (event->type() == QEvent::Enter)
            runGuarded([this] { EditGameSpyIP_MouseEnter(); });
        else if (event->type() == QEvent::Leave)
            runGuarded([this] { EditGameSpyIP_MouseExit(); });
    }
    return QWidget::eventFilter(watched, event);
}

void WindowConfigureSystem::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_opened) {
        m_opened = true;
        runGuarded([this] { Event_Open(); });
        runGuarded([this] { Event_Activate(); });
    }
}

void WindowConfigureSystem::Event_Open()
{
    AdjustInterfaceForCurrentVersion();
    const QScopedValueRollback loading(bLoading, true);
    ui->EditGameSpyIP->setText(App::kestinPreferences().KestinGetGameSpyIP());
    CheckAreHostsBlocked();
}

void WindowConfigureSystem::Event_Activate() { AdjustInterfaceForCurrentVersion(); }

bool WindowConfigureSystem::_FileClose_Action()
{
    close();
    return false;
}

void WindowConfigureSystem::ButtonClose_Action() { close(); }

void WindowConfigureSystem::AdjustInterfaceForCurrentVersion()
{
    const bool secondGame = NeverwinterFunctions::GetSelectedNWNGameVersion() != QLatin1String("NWN1");
    ui->Bevel_BuyGame->setText(secondGame ? QStringLiteral("Buy NWN 2") : QStringLiteral("Buy NWN 1"));
    // Offered, as on the main window, only while the game is not installed.
    const bool installed =
        secondGame ? NeverwinterFunctions::GetNWN2Installed() : NeverwinterFunctions::GetNWN1Installed();
    ui->Bevel_BuyGame->setVisible(!installed);
    ui->Bevel_ClientExtension->setVisible(secondGame);
    ui->Label_NWN2ClientExtension->setVisible(secondGame);
    for (QPushButton* button : {ui->Bevel_NET35, ui->Bevel_NET4, ui->Bevel_DirectX, ui->Bevel_ClientExtension,
                                ui->Bevel_Updater, ui->Bevel_C2005SP1, ui->Bevel_C2010SP1, ui->Bevel_UNINSTALLNWNX,
                                ui->Bevel_INSTALLNWNX, ui->Bevel_NWNXServices, ui->Bevel_COPYHOOKTOAPP})
        button->setEnabled(false);
}

// ---- Windows-only buttons ----------------------------------------------------

void WindowConfigureSystem::windowsOnly() { ui->sMessage->setText(kWindowsOnly); }
void WindowConfigureSystem::Bevel_Updater_Action() { windowsOnly(); }
void WindowConfigureSystem::Bevel_DirectX_Action() { windowsOnly(); }
void WindowConfigureSystem::Bevel_NET35_Action() { windowsOnly(); }
void WindowConfigureSystem::Bevel_NET4_Action() { windowsOnly(); }
void WindowConfigureSystem::Bevel_C2005SP1_Action() { windowsOnly(); }
void WindowConfigureSystem::Bevel_C2010SP1_Action() { windowsOnly(); }
void WindowConfigureSystem::Bevel_INSTALLNWNX_Action() { windowsOnly(); }
void WindowConfigureSystem::Bevel_UNINSTALLNWNX_Action() { windowsOnly(); }
void WindowConfigureSystem::Bevel_NWNXServices_Action() { windowsOnly(); }
void WindowConfigureSystem::Bevel_COPYHOOKTOAPP_Action() { windowsOnly(); }

// ---- Links -------------------------------------------------------------------

void WindowConfigureSystem::Bevel_BuyGame_Action()
{
    const bool firstGame = NeverwinterFunctions::GetSelectedNWNGameVersion() == QLatin1String("NWN1");
    openAddress(ServiceAddresses::address(ServiceAddress::VaultApi) +
                (firstGame ? QStringLiteral("?service=buynwn1") : QStringLiteral("?service=buynwn2")));
}

void WindowConfigureSystem::Bevel_Community111312_Action() { openAddress(QString::fromLatin1(kTechSupportForum)); }
void WindowConfigureSystem::Bevel_Community11131_Action() { openAddress(QString::fromLatin1(kPortForwardSite)); }
void WindowConfigureSystem::Bevel_DirectX113_Action() { openAddress(QString::fromLatin1(kMySqlDownload)); }
void WindowConfigureSystem::Bevel_ClientExtension_Action() { openAddress(QString::fromLatin1(kClientExtensionArchive)); }

// ---- Hosts file --------------------------------------------------------------

void WindowConfigureSystem::EditGameSpyIP_TextChange()
{
    if (!bLoading)
        App::kestinPreferences().KestinSetGameSpyIP(ui->EditGameSpyIP->text());
}

void WindowConfigureSystem::EditGameSpyIP_MouseEnter()
{
    ui->sMessage->setText(QStringLiteral("Enter the IP to force gamespy to use, 0.0.0.0 should block it") +
                          KestinUtilities::CR());
    ui->sMessage->setVisible(true);
}

void WindowConfigureSystem::EditGameSpyIP_MouseExit() { ui->sMessage->setVisible(false); }

void WindowConfigureSystem::Bevel_BlockHosts_Action()
{
    const QPointer<WindowConfigureSystem> self(this);
    // Only an IP address goes into the system's hosts file: white space of
    // any kind would split the line and point other host names.
    if (!Hosts::IsValidAddress(ui->EditGameSpyIP->text())) {
        Services::dialogs().failureBox(QStringLiteral(
            "The address must be an IP address such as 0.0.0.0, without blanks, tabs, line breaks or other "
            "control characters."));
        return;
    }
    ui->Bevel_BlockHosts->setEnabled(false);
    Hosts hosts;
    hosts.Load();
    hosts.Set(ui->EditGameSpyIP->text(), ServiceAddresses::MasterServerHostNWN1(), kAppendedComment);
    hosts.Set(ui->EditGameSpyIP->text(), ServiceAddresses::MasterServerHostNWN2(), kAppendedComment);
    if (hosts.GetModified()) {
        hosts.Save();
        KestinUtilities::Pause(1);
    }
    if (self)
        CheckAreHostsBlocked();
}

void WindowConfigureSystem::Bevel_UnBlockHosts_Action()
{
    const QPointer<WindowConfigureSystem> self(this);
    ui->Bevel_UnBlockHosts->setEnabled(false);
    Hosts hosts;
    hosts.Load();
    hosts.Remove(ServiceAddresses::MasterServerHostNWN1());
    hosts.Remove(ServiceAddresses::MasterServerHostNWN2());
    if (hosts.GetModified()) {
        hosts.Save();
        KestinUtilities::Pause(1);
    }
    if (self)
        CheckAreHostsBlocked();
}

void WindowConfigureSystem::CheckAreHostsBlocked()
{
    for (QPushButton* button : {ui->Bevel_BlockHosts, ui->Bevel_UnBlockHosts}) {
        button->setVisible(false);
        button->setEnabled(false);
    }
    Hosts hosts;
    bHostsBlocked = false;
    hosts.Load();
    if (!hosts.FindIPForHost(ServiceAddresses::MasterServerHostNWN1()).isEmpty() &&
        !hosts.FindIPForHost(ServiceAddresses::MasterServerHostNWN2()).isEmpty())
        bHostsBlocked = true;
    QPushButton* shown = bHostsBlocked ? ui->Bevel_UnBlockHosts : ui->Bevel_BlockHosts;
    shown->setVisible(true);
    shown->setEnabled(true);
    update();
}

// ---- System report -----------------------------------------------------------

void WindowConfigureSystem::Bevel_Community111311_Action()
{
    try {
        const QPointer<WindowConfigureSystem> self(this);
        // The public-address request runs the event loop: the window may close meanwhile.
        const auto step = [self](int value) {
            if (!self)
                return;
            self->ui->ProgressWorking->setValue(value);
            self->ui->ProgressWorking->repaint();
        };
        ui->ProgressWorking->setVisible(true);
        ui->sMessage->setText(QStringLiteral("Gathering System Information, this takes a little bit..."));
        ui->ProgressWorking->setMaximum(100);
        step(0);
        step(25);
        WindowsSystemInfoShellCommand::AssembleSystemInfo(nullptr);
        const QString report = SystemReport::Build(step);
        if (!self)
            return;
        step(99);
        DocumentController::NewDocument(QStringLiteral("document/txt"), report, QStringLiteral("SystemInfo.txt"));
        ui->ProgressWorking->setVisible(false);
        ui->sMessage->setText(QStringLiteral("Complete"));
        if (DocumentWindow* document = DocumentController::CurrentDocument()) {
            document->show();
            document->raise();
            document->activateWindow();
            document->setFocus();
        }
    } catch (RuntimeException& error) {
        BugReporterModule::Cascade(error, QStringLiteral("WindowConfigureSystem.Bevel.Community111311.Action"));
    }
}

} // namespace wg
