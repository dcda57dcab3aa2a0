#pragma once

#include "launch/CrashLogHandOff.h"
#include "launch/StartWatch.h"
#include "platform/FolderItem.h"
#include "web/TransferStop.h"
#include "web/TransferWait.h"

#include <QImage>
#include <QMainWindow>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;
class QTimer;

namespace Ui {
class Wyrmgate;
}

namespace wg {

class CorvaneShell;
class Dialogger;
class DocumentWindow;
class INI;
class ListBox;
class ProjectItem;
class VaultAPI;

// The main window: the game-browser tab panel with its lists of local modules,
// servers and vault modules on the left, the play panel (game choice, play
// buttons, play options, the selected listing and the message panel) on the
// right, and a strip of module and server-configuration controls below the
// window's bottom edge, which the open event fills but nobody sees.
//
// The layout is the form Wyrmgate.ui; the form's positions are counted from
// the control's group box or tab page. The five rounded group boxes hold
// their controls, so showing, hiding or moving a box takes its controls along;
// Label_SelectedDescription and Messages_LabelText also stretch with their box.
// Control arrays (RadioAppName 0 and 1, Checkbox_Core 1 to 4) share their
// objectName and carry their index in the property "controlIndex".
//
// Handlers keep the program's names and are connected in connectHandlers();
// each emits handlerRan(name) before it runs. The window's size is fixed:
// 900 x 476 for its content area, below the shared menu bar.
class Wyrmgate : public QMainWindow {
    Q_OBJECT
public:
    explicit Wyrmgate(QWidget* parent = nullptr);
    ~Wyrmgate() override;

    // Set while Event_Open fills the controls from the settings: handlers that
    // store settings store nothing meanwhile.
    bool bLoading = false;

    // The window's open event: runs once, after the application's Open event.
    void Event_Open();
    // Each time the window is activated: the stored game chosen again and the
    // chosen player set re-read.
    void Event_Activate();
    // The picture behind the window from "Background.bmp" beside the
    // application; null when there is none.
    [[nodiscard]] QImage backdrop() const { return m_backdrop; }

    // An element of a control array by its index, or nullptr (no element 0 of
    // Checkbox_Core exists).
    [[nodiscard]] QRadioButton* RadioAppName(int index) const;
    [[nodiscard]] QCheckBox* Checkbox_Core(int index) const;
    [[nodiscard]] QTimer* Timer1() const { return m_timer1; }

    // ---- The selected listing (filled by the browser half) ----------------------
    // "PW:<game>:<host>:<port>", "MOD:<game>:<module>" or "SP:<game>:<id>".
    QString Selected_Address;
    QString Selected_URL;
    QString Selected_GameType;
    QString Selected_ServerName;
    QString Selected_MapName;
    QString Selected_Description;
    bool Selected_Shown = false;

    // ---- Game browser ------------------------------------------------------------------
    // The server list's master-server client, replaced by every load; its
    // re-query queue is served by the timer. Shared so that a status query
    // still waiting keeps its client alive when Reload List drops it.
    std::shared_ptr<CorvaneShell> oGameSpyShell;
    // The download list's vault client, created by the first load, kept for the window's life.
    std::unique_ptr<VaultAPI> oVaultApi;
    bool bMP_NWN1_ListLoaded = false;
    bool bMP_NWN2_ListLoaded = false;
    bool bMod_NWN1_ListLoaded = false;
    bool bMod_NWN2_ListLoaded = false;
    bool bSP_NWN1_ListLoaded = false;
    bool bSP_NWN2_ListLoaded = false;
    bool bLoadingSPList = false;
    QString TarqIPAddress;  ///< nothing writes it; GetTarqIPAddress looks the server up while it is empty

    // The three lists, each loaded only when it does not hold the chosen game's entries yet.
    void DisplayPWList();
    void DisplayModList();
    void DisplaySPList();
    void SelectMPRow(int row);
    void SelectModRow(int row);
    // False when another row, selected while this one's entry loaded, took
    // its place: only the latest selection's answer is shown.
    bool SelectSPRow(int row);
    // Brings the selected-game panel in line with the selected listing, the chosen game and the message panel.
    void UpdateShownGame();
    // Opens the selected vault entry in a new vault project window.
    void EditSelectedListing();
    [[nodiscard]] QString GetTarqIPAddress();
    // One step of the server list's re-query queue (the timer's third task).
    void GamespyQueryNextServer();
    // The web address in a server's description: an "http(s)://" address as
    // found, else a "www." one with "http://" in front, cut before its ")".
    [[nodiscard]] static QString webAddressInDescription(const QString& description);

    // How the window reaches tool windows and operations of other areas by
    // name ("WindowDirectConnect", "UPnPTest", "TestNWNPing"); the program's
    // defaults go through AppSubsystems, tests record the calls.
    void setShowWindow(std::function<void(const QString&)> showWindow) { m_showWindow = std::move(showWindow); }
    void setRunOperation(std::function<void(const QString&, const TransferStop&)> run)
    {
        m_runOperation = std::move(run);
    }
    // Hands a vault project to the vault project window that EditSelectedListing
    // opened; the vault windows install it. False: the window was not one of theirs.
    using ProjectHandOff = std::function<bool(DocumentWindow* window, const std::shared_ptr<ProjectItem>& project)>;
    static void setProjectHandOff(ProjectHandOff handOff);
    // The build constant that shows the developer test buttons (CMake option
    // WG_DEVELOPER_BUTTONS); tests may override it before creating the window.
    [[nodiscard]] static bool developmentBuild();
    static void setDevelopmentBuildForTesting(std::optional<bool> on);

    // ---- Message panel --------------------------------------------------------------
    bool Message_Shown = false;
    QString Message_Text;
    void ShowMessageBox(const QString& text, bool show);
    void ShowMessageBox(bool show);
    // Redraws the panel. The text wraps, a path also after each "/", and a
    // text of more lines than the panel holds raises its top edge (never
    // above the browser tabs) so that all of it shows.
    void ShowMessageBox();

    // ---- Game start -----------------------------------------------------------------
    // The chosen configuration sets' files; null until a set of the kind is loaded.
    FolderItem fPlayerConfigFile;
    FolderItem fCameraConfigFile;
    FolderItem fGraphicsConfigFile;
    FolderItem fServerConfigFile;
    // The chosen sets as last loaded.
    std::unique_ptr<INI> oPlayerCfg;
    std::unique_ptr<INI> oCameraCfg;
    std::unique_ptr<INI> oGraphicsCfg;
    std::unique_ptr<INI> oServerCfg;
    // Load the set of that name into its file and INI properties and show
    // its Edit button when sets may be edited. A missing folder or file keeps
    // the set loaded before. With takeFolder and "Play Options" ticked, the
    // player set's folder goes into the player-folder field.
    void LoadSelectionFromPlayerConfigMenu(const QString& name, bool takeFolder);
    void LoadSelectionFromGraphicsConfigMenu(const QString& name);
    void LoadSelectionFromCameraConfigMenu(const QString& name);
    void LoadSelectionFromServerConfigMenu(const QString& name);
    void StartGame(bool withSelection);
    void StartGameDM(bool withSelection);
    void SetNWN2IniOptions(const FolderItem& playerFolder, bool fullScreen);
    // Moves the selected game's crash log into the user's error-log folder
    // (SpecialFolders::ErrorLogs) and, for a new copy with bug reports allowed, offers it through
    // the crash-report offer (none installed: nothing is offered).
    void ErrorLogProcess();
    void setCrashReportOffer(CrashLogHandOff::ReportOffer offer) { m_crashReportOffer = std::move(offer); }

    // ---- The chosen game's folders and talk table ----------------------------------
    [[nodiscard]] FolderItem GetFolderPlayer() const;
    [[nodiscard]] FolderItem GetOverrideFolder() const;
    [[nodiscard]] FolderItem GetManagedFolder() const;
    void OpenTlkFile(std::unique_ptr<Dialogger>& table, bool flag, const QString& name);
    void SaveTlkFile(const FolderItem&, bool, const QString&) {}
    void UpdateFileLister(const FolderItem&) {}
    void AssembleContentStart() {}

    // ---- Core choice and the timer's tasks ----------------------------------------
    void SetTaskToCore(const QString& processName, qint32 mask, qint32 tries);
    void SetTaskToWaiting(const QString& processName, const QString& label, qint32 tries);
    void SetTaskToWaiting(const QString& processName, qint32 tries);
    // The activity log shows nothing; activityLogged lets observers see it.
    void AppendToActivityLog(const QString& text, bool line);
    [[nodiscard]] int GetSelectedCore();
    void SetSelectedCore(int core);
    [[nodiscard]] qint32 GetSelectedCoreMask();
    [[nodiscard]] StartWatch& startWatch() { return m_startWatch; }

    // ---- The window's own methods that the layout's handlers reach -----------
    void MyTimerEvents();
    void HideOrShowNWN1Options();
    void HideOrShowCameraOptions();
    void HideOrShowPlayerOptions();
    void HideOrShowGraphicsOptions();
    // The version line of the chosen game, or its purchase button, and the
    // play buttons enabled only for an installed game.
    void UpdateVersion();
    // A game's folder or its alternate-folder tick was stored (Preferences):
    // for the chosen game, the version line, play buttons, extender box and
    // expansions notice follow at once.
    void followGameFolder(const QString& game);

signals:
    // Emitted with the handler's name just before a wired handler runs.
    void handlerRan(const QString& handler);
    // Each text given to the activity log.
    void activityLogged(const QString& text, bool line);

protected:
    void changeEvent(QEvent* event) override;
    // Ends the transfers the window waits on: its listing, the installers it runs.
    void closeEvent(QCloseEvent* event) override;
    // Shown again after a close, the window waits anew: its clients transfer again.
    void showEvent(QShowEvent* event) override;

private:
    void placeBackdrop();
    void connectHandlers();
    void setStartButtonsEnabled(bool enabled);
    // The notice for an installed game without every expansion, or none.
    void showExpansionsNotice(bool secondGame);
    void startAGame(bool withSelection, bool dungeonMaster);
    struct ConfigKindControls {
        QComboBox* popup;
        QPushButton* edit;
        std::unique_ptr<INI>* ini;
        FolderItem* file;
    };
    ConfigKindControls configControls(int kind);
    void loadConfigSelection(int kind, const QString& name, bool takeFolder);
    static void editConfigSet(const FolderItem& file);
    void addConfigSet(int kind, const QString& title, const QString& message);
    [[nodiscard]] QList<QWidget*> configurationControls() const;
    [[nodiscard]] QList<QWidget*> playButtons() const;
    // Shows an existing folder in the file browser; false when there is none.
    static bool showFolder(const FolderItem& folder);
    void CheckServiceRunning();
    static void setConfigRowEnabled(QCheckBox* box, const QList<QWidget*>& controls);
    [[nodiscard]] bool secondGameChosen() const;
    void openControls();
    template <class Sender, class Signal>
    void wire(Sender* sender, Signal signal, const char* name, void (Wyrmgate::*handler)());
    template <class Sender, class Signal>
    void wireIndexed(Sender* sender, Signal signal, const char* name, void (Wyrmgate::*handler)(int));
    struct ListHandlers;
    void wireList(ListBox* list, const QString& name, const ListHandlers& handlers);

    // ---- Handlers: frame and game browser --------------------------------------
    void Bevel_BuyGame_Action();
    void Timer1_Action();
    void TabPanelGameBrowser_Change();
    // The lists' events. CellClick, CompareRows and KeyDown answer whether they
    // handled the event (CompareRows sets `result` to -1 or 1 when it does).
    bool ListboxSPList_CompareRows(int row1, int row2, int column, int& result);
    void ListboxSPList_CellAction(int row, int column);
    bool ListboxSPList_CellClick(int row, int column, int x, int y);
    void ListboxSPList_MouseEnter();
    void ListboxSPList_MouseExit();
    bool ListboxSPList_KeyDown(const QString& key);
    bool ListboxMPList_CellClick(int row, int column, int x, int y);
    bool ListboxMPList_CompareRows(int row1, int row2, int column, int& result);
    void ListboxMPList_MouseEnter();
    void ListboxMPList_Change();
    bool ListboxMPList_KeyDown(const QString& key);
    bool ListboxModList_CellClick(int row, int column, int x, int y);
    bool ListboxModList_CompareRows(int row1, int row2, int column, int& result);
    void ListboxModList_MouseEnter();
    void ListboxModList_Change();
    bool ListboxModList_KeyDown(const QString& key);
    void BevelButton_ReloadList_Action();
    void BevelButton16_Action();
    void BevelButton17_Action();
    void BevelButton18_Action();
    void BevelButton19_Action();
    void BevelButton20_Action();
    void ButtonClose_Action();
    void BevelButton_DirectConnect_Action();
    void BevelButton_DirectConnect1_Action();
    // Developer buttons: Open keeps them hidden; Action is a developer test.
    void BevelButton_TestNWN1Update_Open();
    void BevelButton_TestNWN1Update_Action();
    void BevelButton_pingServer_Open();
    void BevelButton_pingServer_Action();
    void BevelButton_UPNPTest_Open();
    void BevelButton_UPNPTest_Action();
    void BevelButton_TestNWN1Update1_Open();
    void BevelButton_TestNWN1Update1_Action();
    void BevelButton_TestNWN2CE_Open();
    void BevelButton_TestNWN2CE_Action();
    void BevelButton_TestNWNCX_Open();
    void BevelButton_TestNWNCX_Action();
    void BevelButton_TestNWN2CE1_Open();
    void BevelButton_TestNWN2CE1_Action();
    void Bevel_testingpackageloading_Open();
    void Bevel_testingpackageloading_Action();
    void BevelButton_TestNWNCX1_Open();
    void BevelButton_TestNWNCX1_Action();
    void BevelButton_TestStorage_Open();
    void BevelButton_TestStorage_Action();
    void BevelButton_TestStorage1_Open();
    void BevelButton_TestStorage1_Action();
    void BevelButton_gzip_Open();
    void BevelButton_gzip_Action();
    void BevelButton_TestStorage2_Open();
    void BevelButton_TestStorage2_Action();

    // ---- Handlers: play panel ------------------------------------------------------
    void Popup_filterselect_Change();
    void Popup_filterselect_Open();
    void Popup_filtercategory_Change();
    void Popup_downloadselect_Change();
    void RadioAppName_Action(int index);
    void Bevel_StartGame_Action();
    void Bevel_StartDMClient_Action();
    void Bevel_CreateShortCut_Action();
    void Bevel_CreateDMCShortCut_Action();
    void Bevel_ShowPlayerFolder_Action();
    void Bevel_ShowAppFolder_Action();
    void Checkbox_ClientExtender_Action();
    void Checkbox_FullScreen_Action();
    void Checkbox_Core_Action(int index);
    void Bevel_SelectPlayerFolder_Action();
    void FieldPlayerFolder_TextChange();
    void Checkbox_PlayOptions_Action();
    void Bevel_AddPlayerConfig_Action();
    void PlayerConfigPopupMenu_Change();
    void Bevel_EditPlayerConfig_Action();
    void Checkbox_Camera_Action();
    void Bevel_AddCameraConfig_Action();
    void CameraConfigPopupMenu_Change();
    void Bevel_EditCameraConfig_Action();
    void Checkbox_Graphics_Action();
    void Bevel_AddGraphicsConfig_Action();
    void GraphicsConfigPopupMenu_Change();
    void Bevel_EditGraphicsConfig_Action();
    void Checkbox_LocalServer_Action();
    void Bevel_StartSelectedGame_Action();
    void Bevel_StartDMSelectedGame_Action();
    void Button_SelectedShowWebsite_Action();
    void Button_SelectedEdit_Action();
    void ModulePopupMenu_Change();
    void Bevel_AddServerConfig_Action();
    void ServerConfigPopupMenu_Change();
    void Bevel_EditServerConfig_Action();
    void Bevel_StartServer_Action();
    void Bevel_StopServer_Action();
    void NilObject_Action();

    // Browser helpers.
    [[nodiscard]] QString chosenGame() const;
    // The whole record of a listed vault entry, fetched when only its row is
    // loaded; none with `failure` set when the fetch failed (empty when the
    // listing does not hold the entry, so nothing was asked).
    std::shared_ptr<ProjectItem> wholeVaultEntry(qint32 id, QString& failure);
    bool arrowKey(ListBox* list, const QString& key, void (Wyrmgate::*select)(int));
    void selectSPRowByKey(int row);
    // Loads the shown page's list when it is not loaded: shown again after a
    // close that stopped its listing, the page asks anew.
    void loadShownPage();
    // The closing stopped `token`, and the window is shown again: the page is
    // asked anew rather than told as stopped.
    bool reloadIfShownAgain(const TransferStop& token);
    std::function<void(const QString&)> m_showWindow;
    std::function<void(const QString&, const TransferStop&)> m_runOperation;
    TransferWait m_transfers;  ///< ended when the window closes, begun anew when it is shown
    bool m_requeryRunning = false;  ///< a status query of the timer is waiting for its answer
    bool m_listLoading = false;  ///< a listing request runs; the page and Reload List wait for it
    quint64 m_spSelection = 0;  ///< counts the vault list's selections and listings; only the latest one is shown
    bool m_spKeySuperseded = false;  ///< an arrow key's selection was taken over by a later one

    std::unique_ptr<Ui::Wyrmgate> ui;
    QTimer* m_timer1;
    bool m_opened = false;
    StartWatch m_startWatch;
    QImage m_backdrop;
    QRect m_messagesForm;  ///< the message panel as the form places it; its bottom edge stays
    QSize m_messagesLabelSlack;  ///< the panel's size less its label's, as laid out
    CrashLogHandOff::ReportOffer m_crashReportOffer;
};

} // namespace wg
