#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QCloseEvent;

namespace Ui {
class WindowDirectConnect;
}

namespace wg {

class CorvaneShell;

// The direct-connect tool window: the user types one game server's address
// and port, pings it with a direct status query, sees what it answered and
// whether the master server lists it ("In Tracker"), registers it or a whole
// clipboard list of servers with the master server, and starts the chosen
// game connected to it through the main window.
//
// One instance at a time (showSingle); closing it deletes it, so the next
// request builds a fresh one whose open event runs again. The form is
// WindowDirectConnect.ui: 619 wide, 165 high (compact) or 400 (expanded,
// with the server-information box). Everything runs on the main thread; the
// public-address query, the ping and the registrations wait there, yielding
// through EventYield, so the window must be reached through a QPointer after
// any of them.
//
// The window events that may ping (its opening, its activation, a field
// losing the focus) are handled after the event, from the event loop: the
// focus change is complete before a ping waits, so a click and the keys after
// it reach the field the user entered. Such a handler never runs inside one
// of this window's waits; it is held until the wait ends. So are the buttons
// that ping (Ping Current Server, which ends a plain ping under way, and the
// clipboard run) when clicked during a wait. Closing the window (Close,
// Escape, the title bar) ends a running ping at once.
class WindowDirectConnect : public QWidget {
    Q_OBJECT
public:
    explicit WindowDirectConnect(QWidget* parent = nullptr);
    ~WindowDirectConnect() override;

    // The open window, or nullptr.
    [[nodiscard]] static WindowDirectConnect* instance();
    // The open window, or a new one; shown, raised and activated.
    static WindowDirectConnect* showSingle();

    // What the window needs of the main window; the application installs it
    // (nothing installed: the hand-over and the start do nothing).
    struct SelectedListing {
        QString Selected_Address;
        QString Selected_Description;
        QString Selected_GameType;
        QString Selected_MapName;
        QString Selected_ServerName;
        bool Selected_Shown = false;
        QString Selected_URL;
    };
    struct MainWindowLink {
        // Copies the listing into the main window's selection properties.
        std::function<void(const SelectedListing&)> takeSelection;
        // Takes the stored game choice "NWNLaunchAppName" into the main
        // window's own game choice, as its activation does.
        std::function<void()> takeStoredGameChoice;
        std::function<void(bool withSelection)> StartGame;
        std::function<void(bool withSelection)> StartGameDM;
    };
    static void setMainWindowLink(MainWindowLink link);

    // ---- Properties ---------------------------------------------------------------
    bool bLoading = false;
    QString Selected_Address;
    QString Selected_Description;
    QString Selected_GameType;
    QString Selected_MapName;
    QString Selected_ServerName;
    bool Selected_Shown = false;
    QString Selected_URL;
    QString Selected_PublicAddress;
    QString Checked_AddressAndPort;
    bool Selected_InTracker = false;

    // ---- Operations ---------------------------------------------------------------
    // Fills the controls from the settings, then checks the address.
    void UpdateWindow(qint32 timeout);
    // Pings the entered server when its address changed since the last ping.
    void CheckCurrentAddress(qint32 timeout);
    // Queries the entered server and shows what it answered; -1 stands for
    // the setting NetworkGlobalTimeout, in units of two seconds.
    void PingServer(bool showDetails, qint32 timeout);
    // Hands the last pinged server to the main window; false when there is none.
    bool SetSelectedGameToDirectConnect();
    // Registers the shown server with the master server; true when accepted.
    bool AddToTracker(bool showMessages);

    void Event_Activate();
    void Event_Open();

    static constexpr int kWidth = 619;
    static constexpr int kCompactHeight = 165;
    static constexpr int kExpandedHeight = 400;

signals:
    // After each ping, whatever its outcome (tests wait for it).
    void pingFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Handler = void (WindowDirectConnect::*)();
    // Runs `handler` from the event loop once the event being delivered is
    // done and no wait of this window runs; a handler already held runs once.
    // `supersedes`: the handler makes a running plain ping stale when the
    // fields no longer hold the address it pings, and that ping ends.
    void runAfterEvent(Handler handler, bool supersedes = false);
    void runHeldHandlers();
    // True when a wait runs, so a button's own wait must not start inside
    // it: `handler` is then held, to run once the wait is over.
    [[nodiscard]] bool heldWhileAWaitRuns(Handler handler);
    void postHeldHandlers();
    // Marks a wait of this window for as long as the result is held.
    [[nodiscard]] std::shared_ptr<void> markBusy();
    void connectHandlers();
    void collapse();
    void expand();
    void setStartButtonsEnabled(bool enabled);
    void clearInformation();
    void startSelected(bool dungeonMaster);
    // The line above the fields that says why the last ping found no server;
    // empty clears it.
    void showPingFailure(const QString& text);

    // ---- Handlers -----------------------------------------------------------------
    void AppNamePopupMenu_Change();
    void TextField_IP_TextChange();
    void TextField_IP_LostFocus();
    void TextField_Port_TextChange();
    void TextField_Port_LostFocus();
    void Bevel_StartDMSelectedGame_Action();
    void Bevel_StartSelectedGame_Action();
    void Bevel_UsePublicIP_Action();
    void CheckBox_AddGamesToCentralTracker_Action();
    void Bevel_PingCurrentServer_Action();
    void Bevel_Close_Action();
    void Bevel_UseLocalIP_Action();
    void Bevel_AddToTracker_Action();
    void Bevel_AddClipboard_Action();

    std::unique_ptr<Ui::WindowDirectConnect> ui;
    bool m_opened = false;
    bool m_closed = false;             ///< closed: no handler runs, no wait goes on
    int m_busy = 0;                    ///< waits of this window now running
    bool m_clipboardRun = false;       ///< the clipboard run pings line by line
    QList<Handler> m_held;             ///< window-event handlers waiting to run, in order
    bool m_heldPosted = false;         ///< a run of the held handlers is queued
    std::weak_ptr<CorvaneShell> m_pingShell;  ///< the running ping's client
    static QPointer<WindowDirectConnect> s_instance;
};

} // namespace wg
