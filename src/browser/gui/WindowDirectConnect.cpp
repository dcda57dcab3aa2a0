#include "browser/gui/WindowDirectConnect.h"

#include "ui_WindowDirectConnect.h"

#include "browser/CorvaneShell.h"
#include "browser/DirectConnect.h"
#include "browser/UdpQuery.h"
#include "foundation/BugReporterModule.h"
#include "foundation/KestinUtilitiesNetwork.h"
#include "games/NeverwinterFunctions.h"
#include "platform/gui/PlainText.h"
#include "platform/DialogService.h"
#include "platform/EventYield.h"
#include "platform/HandlerGuard.h"
#include "platform/Services.h"
#include "platform/gui/EscapeCloses.h"
#include "platform/gui/SelectFilledText.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "web/DNSModule.h"
#include "web/KestinUtilitiesWeb.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSet>

#include <memory>

namespace wg {

namespace {
WindowDirectConnect::MainWindowLink& mainWindowLink()
{
    static WindowDirectConnect::MainWindowLink link;
    return link;
}

KestinPreferences& prefs()
{
    return App::kestinPreferences();
}
} // namespace

QPointer<WindowDirectConnect> WindowDirectConnect::s_instance;

WindowDirectConnect* WindowDirectConnect::instance()
{
    return s_instance.data();
}

WindowDirectConnect* WindowDirectConnect::showSingle()
{
    // A window closed a moment ago waits only for its deletion.
    if (s_instance.isNull() || s_instance->m_closed)
        s_instance = new WindowDirectConnect();
    s_instance->show();
    s_instance->raise();
    s_instance->activateWindow();
    return s_instance.data();
}

void WindowDirectConnect::setMainWindowLink(MainWindowLink link)
{
    mainWindowLink() = std::move(link);
}

WindowDirectConnect::WindowDirectConnect(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint),
      ui(std::make_unique<Ui::WindowDirectConnect>())
{
    ui->setupUi(this);
    EscapeCloses::install(this);
    setAttribute(Qt::WA_DeleteOnClose);
    // Fixed size: the ping alone switches between the two heights.
    setFixedSize(kWidth, kCompactHeight);
    ui->TextField_IP->installEventFilter(this);
    ui->TextField_Port->installEventFilter(this);
    // The fields are filled from the settings and by the buttons: typing into
    // such a field replaces its text rather than adding to it.
    SelectFilledText::install(ui->TextField_IP);
    SelectFilledText::install(ui->TextField_Port);
    connectHandlers();
}

WindowDirectConnect::~WindowDirectConnect() = default;

void WindowDirectConnect::connectHandlers()
{
    using W = WindowDirectConnect;
    connectHandler(ui->AppNamePopupMenu, &QComboBox::currentIndexChanged, this, &W::AppNamePopupMenu_Change);
    // textChanged: text that code writes counts as a change, as typed text does.
    connectHandler(ui->TextField_IP, &QLineEdit::textChanged, this, &W::TextField_IP_TextChange);
    connectHandler(ui->TextField_Port, &QLineEdit::textChanged, this, &W::TextField_Port_TextChange);
    connectHandler(ui->Bevel_StartDMSelectedGame, &QPushButton::clicked, this, &W::Bevel_StartDMSelectedGame_Action);
    connectHandler(ui->Bevel_StartSelectedGame, &QPushButton::clicked, this, &W::Bevel_StartSelectedGame_Action);
    connectHandler(ui->Bevel_UsePublicIP, &QPushButton::clicked, this, &W::Bevel_UsePublicIP_Action);
    connectHandler(ui->CheckBox_AddGamesToCentralTracker, &QCheckBox::clicked, this,
                   &W::CheckBox_AddGamesToCentralTracker_Action);
    connectHandler(ui->Bevel_PingCurrentServer, &QPushButton::clicked, this, &W::Bevel_PingCurrentServer_Action);
    connectHandler(ui->Bevel_Close, &QPushButton::clicked, this, &W::Bevel_Close_Action);
    connectHandler(ui->Bevel_UseLocalIP, &QPushButton::clicked, this, &W::Bevel_UseLocalIP_Action);
    connectHandler(ui->Bevel_AddToTracker, &QPushButton::clicked, this, &W::Bevel_AddToTracker_Action);
    connectHandler(ui->Bevel_AddClipboard, &QPushButton::clicked, this, &W::Bevel_AddClipboard_Action);
}

// ---- Window events --------------------------------------------------------------------

void WindowDirectConnect::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_opened) {
        m_opened = true;
        runAfterEvent(&WindowDirectConnect::Event_Open);
    }
}

void WindowDirectConnect::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The open event checks the address itself; activations after it re-check.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_opened)
        runAfterEvent(&WindowDirectConnect::Event_Activate);
}

void WindowDirectConnect::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (!event->isAccepted())
        return;
    // Nothing waits for a window the user closed.
    m_closed = true;
    m_held.clear();
    if (const std::shared_ptr<CorvaneShell> shell = m_pingShell.lock())
        shell->abort();
}

bool WindowDirectConnect::eventFilter(QObject* watched, QEvent* event)
{
    // The focus has not reached the next control yet: the check runs after.
    if (event->type() == QEvent::FocusOut) {
        if (watched == ui->TextField_IP)
            runAfterEvent(&WindowDirectConnect::TextField_IP_LostFocus, true);
        else if (watched == ui->TextField_Port)
            runAfterEvent(&WindowDirectConnect::TextField_Port_LostFocus, true);
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Handlers run after their event ---------------------------------------------------

void WindowDirectConnect::runAfterEvent(Handler handler, bool supersedes)
{
    if (m_closed)
        return;
    if (!m_held.contains(handler))
        m_held.append(handler);
    // A plain ping of an address the user has since changed answers nothing
    // the user still asks: it ends, and the check that follows pings anew.
    if (supersedes && !m_clipboardRun) {
        const std::shared_ptr<CorvaneShell> shell = m_pingShell.lock();
        const QString current = ui->TextField_IP->text() + u':' + ui->TextField_Port->text();
        if (shell && current.compare(Checked_AddressAndPort, Qt::CaseInsensitive) != 0)
            shell->abort();
    }
    postHeldHandlers();
}

void WindowDirectConnect::postHeldHandlers()
{
    if (m_heldPosted || m_held.isEmpty() || m_busy > 0 || m_closed)
        return;
    m_heldPosted = true;
    QMetaObject::invokeMethod(this, &WindowDirectConnect::runHeldHandlers, Qt::QueuedConnection);
}

void WindowDirectConnect::runHeldHandlers()
{
    m_heldPosted = false;
    if (m_busy > 0 || m_closed)
        return;  // posted again when the wait ends
    if (EventYield::isYielding()) {
        // Another operation's yield runs events: a ping started here would
        // wait without letting any run. Try again once that yield is over.
        m_heldPosted = true;
        QTimer::singleShot(50, this, &WindowDirectConnect::runHeldHandlers);
        return;
    }
    const QPointer<WindowDirectConnect> self(this);
    while (self && !m_held.isEmpty() && m_busy == 0 && !m_closed) {
        const Handler handler = m_held.takeFirst();
        runGuarded([this, handler] { (this->*handler)(); });
    }
}

std::shared_ptr<void> WindowDirectConnect::markBusy()
{
    ++m_busy;
    const QPointer<WindowDirectConnect> self(this);
    return std::shared_ptr<void>(nullptr, [self](void*) {
        if (self && --self->m_busy == 0)
            self->postHeldHandlers();
    });
}

void WindowDirectConnect::Event_Activate()
{
    UpdateWindow(-1);
}

void WindowDirectConnect::Event_Open()
{
    UpdateWindow(1);
}

// ---- Filling and checking -----------------------------------------------------------

void WindowDirectConnect::UpdateWindow(qint32 timeout)
{
    cascading(QStringLiteral("WindowDirectConnect.UpdateWindow"), [&] {
        {
            // Restored also when a step fails, so the handlers work again.
            const QScopedValueRollback loading(bLoading, true);
            const QString game = NeverwinterFunctions::GetLaunchGame();
            if (game.compare(QLatin1String("NWN1"), Qt::CaseInsensitive) == 0)
                ui->AppNamePopupMenu->setCurrentIndex(0);
            else if (game.compare(QLatin1String("NWN2"), Qt::CaseInsensitive) == 0)
                ui->AppNamePopupMenu->setCurrentIndex(1);
            ui->CheckBox_AddGamesToCentralTracker->setChecked(prefs().AddGamesToCentralTracker());
            // Each activation refills them: an unchanged text keeps the user's selection and cursor.
            SelectFilledText::fill(ui->TextField_IP, prefs().DirectConnectIP());
            SelectFilledText::fill(ui->TextField_Port, prefs().DirectConnectPort());
        }
        CheckCurrentAddress(timeout);
    });
}

void WindowDirectConnect::CheckCurrentAddress(qint32 timeout)
{
    cascading(QStringLiteral("WindowDirectConnect.CheckCurrentAddress"), [&] {
        const QString current = ui->TextField_IP->text() + u':' + ui->TextField_Port->text();
        if (current.compare(Checked_AddressAndPort, Qt::CaseInsensitive) == 0)
            return;
        if (ui->TextField_IP->text().isEmpty())
            return;
        PingServer(Selected_Shown, timeout);
    });
}

// ---- The ping --------------------------------------------------------------------------

void WindowDirectConnect::collapse()
{
    setFixedSize(kWidth, kCompactHeight);
    ui->ServerInfoShowBox->hide();
    Selected_Shown = false;
}

void WindowDirectConnect::expand()
{
    setFixedSize(kWidth, kExpandedHeight);
    ui->ServerInfoShowBox->show();
    // Recorded, so that a re-check of a changed address keeps the box open.
    Selected_Shown = true;
}

void WindowDirectConnect::setStartButtonsEnabled(bool enabled)
{
    ui->Bevel_StartDMSelectedGame->setEnabled(enabled);
    ui->Bevel_StartSelectedGame->setEnabled(enabled);
}

void WindowDirectConnect::clearInformation()
{
    for (QLabel* label : {ui->Label_SelectedAddress, ui->Label_SelectedModuleServer, ui->Label_SelectedMapName,
                          ui->Label_SelectedDescription, ui->Label_Language, ui->Label_Category, ui->Label_Players,
                          ui->Label_Expansion, ui->Label_InTracker})
        label->clear();
    setStartButtonsEnabled(false);
}

void WindowDirectConnect::showPingFailure(const QString& text)
{
    // One line: a long host name is cut in the middle, the whole text in the tooltip.
    QLabel* label = ui->Label_PingFailure;
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideMiddle, label->width()));
    label->setToolTip(PlainText::toolTip(text));
}

void WindowDirectConnect::PingServer(bool showDetails, qint32 timeout)
{
    const QPointer<WindowDirectConnect> self(this);
    const auto finished = qScopeGuard([&] {
        if (self)
            emit self->pingFinished();
    });
    if (m_closed)
        return;
    // Window events that arrive while the ping waits are handled after it.
    const std::shared_ptr<void> busy = markBusy();
    // Kept alive across the waits, whatever runs while they yield; closing
    // the window or a newer check ends its wait.
    const auto shell = std::make_shared<CorvaneShell>();
    const std::shared_ptr<CorvaneShell> outer = m_pingShell.lock();
    m_pingShell = shell;
    const auto forget = qScopeGuard([&] {
        if (self)
            self->m_pingShell = outer;
    });
    // The window is gone or closed, or the user asked for something else.
    const auto ended = [&] { return !self || self->m_closed || shell->aborted(); };
    cascading(QStringLiteral("WindowDirectConnect.PingServer"), [&] {
        ui->ServerInfoShowBox->hide();
        if (timeout == -1)
            timeout = prefs().NetworkGlobalTimeout();
        clearInformation();
        showPingFailure(QString());
        Selected_Address.clear();
        Selected_PublicAddress.clear();
        Selected_Description.clear();
        Selected_GameType.clear();
        Selected_MapName.clear();
        Selected_ServerName.clear();
        Selected_URL.clear();
        Selected_Shown = false;
        Selected_InTracker = false;
        Checked_AddressAndPort = ui->TextField_IP->text() + u':' + ui->TextField_Port->text();

        const auto wheelOff = qScopeGuard([&] {
            if (self)
                ui->ProgressWheel_PingCurrentServer->hide();
        });
        if (ui->TextField_IP->text().isEmpty()) {
            collapse();
            return;
        }
        ui->ProgressWheel_PingCurrentServer->show();
        ui->ProgressWheel_PingCurrentServer->repaint();

        // The fields' change handlers store what the split writes.
        const DirectConnect::AddressFields fields =
            DirectConnect::settleAddress(ui->TextField_IP->text(), ui->TextField_Port->text());
        // Told with the typed text kept, rather than cut at its colons.
        if (!fields.refusal.isEmpty()) {
            showPingFailure(fields.refusal);
            collapse();
            return;
        }
        if (ui->TextField_IP->text().contains(u':')) {
            ui->TextField_Port->setText(fields.port);
            ui->TextField_IP->setText(fields.host);
        }
        if (ui->TextField_Port->text().isEmpty())
            ui->TextField_Port->setText(QStringLiteral("5121"));
        // No datagram can go to such a port: said now, not after the wait.
        if (const QString refused = DirectConnect::portRefusal(ui->TextField_Port->text()); !refused.isEmpty()) {
            showPingFailure(refused);
            collapse();
            return;
        }
        ui->ProgressWheel_PingCurrentServer->repaint();

        // The lookup waits in an event loop, in which the window may close.
        const QString host = ui->TextField_IP->text();
        const DNSModule::Lookup found = DNSModule::ResolveHost(host, DNSModule::kLookupDeadlineMs, ended);
        if (ended())
            return;
        const QString resolved = found.address;
        // Why the name gave no address is the lookup's to say, in the words every request uses.
        if (!KestinUtilities::getIsValidIPAddress(resolved)) {
            QString why = DNSModule::failureText(host, found, DNSModule::kLookupDeadlineMs / 1000);
            if (why.isEmpty())
                why = QStringLiteral("the host name %1 gave no address").arg(host);
            showPingFailure(DirectConnect::lookupFailureMessage(host, why));
            collapse();
            return;
        }
        const QString port = ui->TextField_Port->text();
        const QString local = resolved + u':' + port;
        const QString tracker =
            DirectConnect::trackerAddress(resolved, port, [] { return KestinUtilities::getPublicIP(); });
        if (ended())
            return;
        ui->Label_SelectedAddress->setText(QStringLiteral("Address: ") + tracker);
        ui->ProgressWheel_PingCurrentServer->repaint();

        for (QLabel* label :
             {ui->Label_SelectedModuleServer, ui->Label_SelectedMapName, ui->Label_SelectedDescription,
              ui->Label_Language, ui->Label_Category, ui->Label_Players, ui->Label_Expansion, ui->Label_InTracker})
            label->clear();
        setStartButtonsEnabled(false);
        Selected_Address.clear();
        Selected_Description.clear();
        Selected_GameType.clear();
        Selected_MapName.clear();
        Selected_ServerName.clear();
        Selected_URL.clear();
        Selected_Shown = false;
        Selected_PublicAddress = tracker;

        QPointer<QWidget> wheel(ui->ProgressWheel_PingCurrentServer);
        shell->setProgessWheel([wheel] {
            if (wheel)
                wheel->update();
        });
        shell->GamespyDirectQuery(resolved, port, timeout);
        if (ended())
            return;
        const std::optional<ServerRecord> record = shell->GetServerInfoLastAdded();
        if (!record || record->value(QStringLiteral("ServerName")).isEmpty()) {
            // No answer at the address the name gave: the name is asked again
            // at the next ping (the server may have moved), as after a request
            // that could not connect.
            if (!record)
                DNSModule::ForgetFailedAddresses(host, {resolved});
            // Play stays grey; the line says why, so silence is not taken for a hang.
            const qint64 seconds = qint64(timeout) * UdpQuery::kTicksPerTimeoutUnit / 60;
            showPingFailure(DirectConnect::pingFailureMessage(
                record ? DirectConnect::PingFailure::NoServerName : DirectConnect::PingFailure::NoAnswer, local,
                seconds));
            collapse();
            return;
        }

        const QString serverName = record->value(QStringLiteral("ServerName"));
        ui->Label_SelectedModuleServer->setText(QStringLiteral("Server: ") + serverName);
        Selected_ServerName = serverName;

        QString game;
        const QString product = record->value(QStringLiteral("GameProduct"));
        if (product == QLatin1String("NWN1")) {
            game = QStringLiteral("NWN1");
            if (ui->AppNamePopupMenu->currentIndex() != 0)
                ui->AppNamePopupMenu->setCurrentIndex(0);
        } else if (product == QLatin1String("NWN2")) {
            game = QStringLiteral("NWN2");
            if (ui->AppNamePopupMenu->currentIndex() != 1)
                ui->AppNamePopupMenu->setCurrentIndex(1);
        }
        // The popup may show the installed game without a stored choice; the
        // listing's game is stored all the same.
        if (!game.isEmpty() && !prefs().KestinHasNWNLaunchAppName())
            AppNamePopupMenu_Change();
        if (const QString* module = record->find(QStringLiteral("ModuleName"))) {
            ui->Label_SelectedMapName->setText(QStringLiteral("Module: ") + *module);
            Selected_MapName = *module;
        }
        if (const QString* description = record->find(QStringLiteral("ServerDescription"))) {
            ui->Label_SelectedDescription->setText(*description);
            Selected_Description = *description;
        }
        if (const QString* language = record->find(QStringLiteral("language")))
            ui->Label_Language->setText(QStringLiteral("Language: ") +
                                        NeverwinterFunctions::GetNWN2LanguageString(*language));
        if (const QString* category = record->find(QStringLiteral("gametype")))
            ui->Label_Category->setText(QStringLiteral("Category: ") + *category);
        const QString* players = record->find(QStringLiteral("numplayers"));
        const QString* maximum = record->find(QStringLiteral("maxplayers"));
        if (players && maximum)
            ui->Label_Players->setText(QStringLiteral("Players: ") + *players + QStringLiteral(" out of ") + *maximum);
        if (const QString* mask = record->find(QStringLiteral("ExpansionsMask")))
            ui->Label_Expansion->setText(QStringLiteral("Expansions: ") +
                                         NeverwinterFunctions::GetNWNExpansionDescription(game, mask->toInt()));
        Selected_GameType = game;
        Selected_Address = QStringLiteral("PW:") + game + u':' + local;

        if (showDetails)
            expand();
        else
            collapse();
        setStartButtonsEnabled(true);
        // Listed only when the answer held the server: an error page that
        // reads as an answer with nothing in it is no listing.
        const bool answered = shell->LookupServerByAddress(game, tracker);
        if (ended())
            return;
        const std::optional<ServerRecord> master = answered ? shell->GetServerInfoLastAdded() : std::nullopt;
        if (master) {
            ui->Bevel_AddToTracker->setEnabled(false);
            ui->Label_InTracker->setText(QStringLiteral("In Tracker: Yes"));
            Selected_InTracker = true;
            if (const QString* description = master->find(QStringLiteral("ServerDescription"))) {
                if (DirectConnect::masterDescriptionReplaces(ui->Label_SelectedDescription->text(), *description))
                    ui->Label_SelectedDescription->setText(*description);
            }
        } else {
            ui->Bevel_AddToTracker->setEnabled(true);
            ui->Label_InTracker->setText(QStringLiteral("In Tracker: No"));
            Selected_InTracker = false;
        }
    });
}

// ---- Hand-over, starts and registration -------------------------------------------

bool WindowDirectConnect::SetSelectedGameToDirectConnect()
{
    return cascading(QStringLiteral("WindowDirectConnect.SetSelectedGameToDirectConnect"), [&] {
        if (Selected_Address.isEmpty())
            return false;
        if (mainWindowLink().takeSelection)
            mainWindowLink().takeSelection({Selected_Address, Selected_Description, Selected_GameType, Selected_MapName,
                                            Selected_ServerName, Selected_Shown, Selected_URL});
        return true;
    });
}

bool WindowDirectConnect::AddToTracker(bool showMessages)
{
    return cascading(QStringLiteral("WindowDirectConnect.AddToTracker"), [&] {
        if (Selected_InTracker)
            return false;
        if (Selected_PublicAddress.isEmpty() || Selected_GameType.isEmpty())
            return false;
        const std::shared_ptr<void> busy = markBusy();
        const auto shell = std::make_shared<CorvaneShell>();
        bool accepted = false;
        QString refusal;
        try {
            accepted = shell->RegisterPendingServers(Selected_GameType, Selected_PublicAddress);
            if (!accepted)
                refusal = shell->lastFailure();
        } catch (const RuntimeException& e) {
            // A failed exchange or an unreadable answer is a refusal, not a
            // fault of the program; no answer at all is the first reason.
            refusal = shell->lastFailure().isEmpty() ? e.Message : shell->lastFailure();
        }
        if (accepted) {
            if (showMessages)
                Services::dialogs().messageBox(QStringLiteral(
                    "This server has been added, Please allow up to an hour for it to start showing up in the Tracker "
                    "before adding it again."));
            return true;
        }
        if (showMessages)
            Services::dialogs().failureBox(DirectConnect::registrationFailure(Selected_PublicAddress, refusal));
        return false;
    });
}

void WindowDirectConnect::startSelected(bool dungeonMaster)
{
    const QPointer<WindowDirectConnect> self(this);
    const std::shared_ptr<void> busy = markBusy();
    if (ui->CheckBox_AddGamesToCentralTracker->isChecked() && !Selected_InTracker) {
        // A registration that fails in any way counts as refused: the start goes on.
        try {
            (void)AddToTracker(false);
        } catch (const RuntimeException&) {
        }
        if (!self)
            return;
    }
    setStartButtonsEnabled(false);
    const auto enableAgain = qScopeGuard([&] {
        if (self)
            setStartButtonsEnabled(true);
    });
    if (!SetSelectedGameToDirectConnect())
        return;
    const MainWindowLink& link = mainWindowLink();
    // The main window starts its own game choice: bring it in line with the
    // game this window chose for the pinged server first.
    if (link.takeStoredGameChoice)
        link.takeStoredGameChoice();
    const auto& start = dungeonMaster ? link.StartGameDM : link.StartGame;
    if (start)
        start(true);
}

// ---- Handlers ------------------------------------------------------------------------

void WindowDirectConnect::AppNamePopupMenu_Change()
{
    if (bLoading)
        return;
    const QString game = ui->AppNamePopupMenu->currentIndex() == 0 ? QStringLiteral("NWN1") : QStringLiteral("NWN2");
    prefs().KestinSetNWNLaunchAppName(game);
    NeverwinterFunctions::SetSelectedNWNGameVersion(game);
}

void WindowDirectConnect::TextField_IP_TextChange()
{
    if (!bLoading)
        prefs().DirectConnectIP(ui->TextField_IP->text());
}

void WindowDirectConnect::TextField_IP_LostFocus()
{
    if (!bLoading)
        CheckCurrentAddress(-1);
}

void WindowDirectConnect::TextField_Port_TextChange()
{
    if (!bLoading)
        prefs().DirectConnectPort(ui->TextField_Port->text());
}

void WindowDirectConnect::TextField_Port_LostFocus()
{
    if (!bLoading)
        CheckCurrentAddress(-1);
}

void WindowDirectConnect::Bevel_StartDMSelectedGame_Action()
{
    startSelected(true);
}

void WindowDirectConnect::Bevel_StartSelectedGame_Action()
{
    startSelected(false);
}

void WindowDirectConnect::Bevel_UsePublicIP_Action()
{
    const QPointer<WindowDirectConnect> self(this);
    const std::shared_ptr<void> busy = markBusy();
    // Only an address goes into the field; an error page is no answer.
    const QString address = DirectConnect::publicAddressOf(KestinUtilities::getPublicIP());
    if (!self)
        return;
    SelectFilledText::fill(ui->TextField_IP, address);
    if (ui->TextField_Port->text().isEmpty())
        ui->TextField_Port->setText(QStringLiteral("5121"));
}

void WindowDirectConnect::CheckBox_AddGamesToCentralTracker_Action()
{
    if (!bLoading)
        prefs().AddGamesToCentralTracker(ui->CheckBox_AddGamesToCentralTracker->isChecked());
}

bool WindowDirectConnect::heldWhileAWaitRuns(Handler handler)
{
    // A click delivered inside a wait (this window's, or another operation's
    // yield) would start a ping there, and the yield does not nest: that ping
    // would wait without letting any event run, Close and Escape included.
    if (m_busy == 0 && !EventYield::isYielding())
        return false;
    runAfterEvent(handler);
    return true;
}

void WindowDirectConnect::Bevel_PingCurrentServer_Action()
{
    if (m_busy > 0 && !m_clipboardRun) {
        // The user asks afresh: a plain ping under way answers nothing more.
        if (const std::shared_ptr<CorvaneShell> shell = m_pingShell.lock())
            shell->abort();
    }
    if (heldWhileAWaitRuns(&WindowDirectConnect::Bevel_PingCurrentServer_Action))
        return;
    PingServer(true, -1);
}

void WindowDirectConnect::Bevel_Close_Action()
{
    close();
}

void WindowDirectConnect::Bevel_UseLocalIP_Action()
{
    SelectFilledText::fill(ui->TextField_IP, QStringLiteral("127.0.0.1"));
    if (ui->TextField_Port->text().isEmpty())
        ui->TextField_Port->setText(QStringLiteral("5121"));
}

void WindowDirectConnect::Bevel_AddToTracker_Action()
{
    (void)AddToTracker(true);
}

void WindowDirectConnect::Bevel_AddClipboard_Action()
{
    if (heldWhileAWaitRuns(&WindowDirectConnect::Bevel_AddClipboard_Action))
        return;
    const QPointer<WindowDirectConnect> self(this);
    QPushButton* button = ui->Bevel_AddClipboard;
    button->setEnabled(false);
    const std::shared_ptr<void> busy = markBusy();
    m_clipboardRun = true;
    const auto runOver = qScopeGuard([&] {
        if (self)
            m_clipboardRun = false;
    });
    QStringList added;
    QStringList known;
    QStringList other;
    QStringList nwn1;
    QStringList nwn2;
    QSet<QString> handled;
    QSet<QString> listed;
    qint32 addedCount = 0;
    qint32 answeredCount = 0;
    qint32 knownCount = 0;
    const auto enableAgain = qScopeGuard([&] {
        if (self) {
            ui->ProgressBar_Tracker->hide();
            button->setEnabled(true);
        }
    });
    if (!Services::dialogs().askYesNo(DirectConnect::clipboardQuestion()))
        return;

    QClipboard* clipboard = QGuiApplication::clipboard();
    const QStringList lines = DirectConnect::clipboardLines(clipboard->text());
    // Why an error ended the run early; empty when none did.
    QString cutShort;
    // The registrations that failed, each with why.
    QStringList unregistered;
    try {
        const auto shell = std::make_shared<CorvaneShell>();
        for (const QString& product : {QStringLiteral("NWN1"), QStringLiteral("NWN2")}) {
            // An empty listing is none; one refused says why, and its lines are pinged.
            if (!shell->GetGameList(product, QString()) && !shell->lastFailure().isEmpty()) {
                Services::dialogs().failureBox(DirectConnect::listingFailure(product, shell->lastFailure()));
                if (!self || m_closed)
                    return;
            }
            if (shell->totalRows() <= 0)
                continue;
            const qint32 rows = shell->totalRows();
            for (qint32 index = 0; index < rows; ++index) {
                try {
                    if (const std::optional<ServerRecord> record = shell->GetServerInfo(index))
                        listed.insert(record->value(QStringLiteral("IP")) + u':' +
                                      record->value(QStringLiteral("Port")));
                } catch (const RuntimeException&) {
                    // One unreadable record does not end the walk.
                }
                EventYield::yieldNow();
                if (!self || m_closed)
                    return;
            }
        }
        ui->ProgressBar_Tracker->setMaximum(static_cast<int>(qMax<qsizetype>(0, lines.size() - 1)));
        ui->ProgressBar_Tracker->setValue(0);
        ui->ProgressBar_Tracker->show();
        for (qsizetype index = 0; index < lines.size(); ++index) {
            const QString& line = lines.at(index);
            if (!handled.contains(line)) {
                handled.insert(line);
                if (listed.contains(line)) {
                    known.append(line);
                    ++knownCount;
                } else {
                    // Each line stands alone: one without a port is pinged on 5121.
                    ui->TextField_IP->setText(line);
                    ui->TextField_Port->clear();
                    PingServer(false, -1);
                    if (!self || m_closed)
                        return;
                    if (Selected_Address.isEmpty()) {
                        other.append(line);
                    } else {
                        ++answeredCount;
                        if (Selected_InTracker) {
                            ++knownCount;
                            known.append(line);
                        } else if (Selected_GameType == QLatin1String("NWN1")) {
                            nwn1.append(Selected_PublicAddress);
                            ++addedCount;
                            added.append(Selected_PublicAddress);
                        } else if (Selected_GameType == QLatin1String("NWN2")) {
                            nwn2.append(Selected_PublicAddress);
                            ++addedCount;
                            added.append(Selected_PublicAddress);
                        }
                    }
                }
            }
            ui->ProgressBar_Tracker->setValue(static_cast<int>(index));
            EventYield::yieldNow();
            if (!self || m_closed)
                return;
        }
        for (const auto& [product, servers] : {std::pair{QStringLiteral("NWN1"), nwn1}, std::pair{QStringLiteral("NWN2"), nwn2}}) {
            if (servers.isEmpty() || shell->RegisterPendingServers(product, servers))
                continue;
            // The service's count for several servers proves nothing either
            // way; a registration that got no good answer at all did fail.
            const int status = shell->lastStatus();
            if (!shell->lastRequestReachedServer() || status < 200 || status > 299)
                unregistered << DirectConnect::bulkRegistrationFailure(product, servers.size(), shell->lastFailure());
        }
    } catch (const RuntimeException& e) {
        // The run ends here; the report and the counts show what was collected.
        cutShort = e.Message.isEmpty() ? e.className() : e.Message;
    } catch (const std::exception& e) {
        cutShort = QString::fromLocal8Bit(e.what());
    } catch (...) {
        cutShort = QStringLiteral("an unknown error");
    }
    if (!self || m_closed)
        return;
    ui->ProgressBar_Tracker->hide();
    clipboard->setText(DirectConnect::clipboardReport(added, known, other));
    if (!cutShort.isEmpty())
        unregistered << DirectConnect::clipboardRunFailure(cutShort);
    if (!unregistered.isEmpty()) {
        Services::dialogs().failureBox(unregistered.join(u'\n'));
        if (!self || m_closed)
            return;
    }
    Services::dialogs().messageBox(DirectConnect::clipboardCountMessage(addedCount, answeredCount, knownCount));
}

} // namespace wg
