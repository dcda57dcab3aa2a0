#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class WindowWyrmgatePrefs;
}

namespace wg {

// The preferences window: global settings and, one game at a time, the per-game
// settings of the preferences store. Every edit is stored at once; there is no
// OK or Cancel step, and closing stores nothing. At most one exists.
class WindowWyrmgatePrefs : public QWidget {
    Q_OBJECT
public:
    // The single instance, created (and opened) when none exists; shown and
    // brought to the front. Used by the Preferences menu command and the main
    // window's "Prefs" button.
    static WindowWyrmgatePrefs* showSingle();
    // The single instance, or nullptr when none is open.
    static WindowWyrmgatePrefs* instance();

    explicit WindowWyrmgatePrefs(QWidget* parent = nullptr);
    ~WindowWyrmgatePrefs() override;

    [[nodiscard]] bool loading() const { return bLoading; }
    [[nodiscard]] QString currentDisplayedGameVersion() const { return sCurrentDisplayedGameVersion; }

    // The package storage folder's line under the folder field, decided from
    // the folder item's answers alone.
    struct PackageFolderState {
        QString text;         ///< the problem text or the three disk lines
        bool problem = false; ///< shown in cyan when true
    };
    [[nodiscard]] static PackageFolderState packageFolderState(bool exists, bool directory, bool writeable,
                                                               double totalBytes, double freeBytes);
    // The installed-version line for "NWN1" or "NWN2".
    [[nodiscard]] static QString versionLine(const QString& game, bool installed, const QString& version,
                                             bool firstExpansion, bool secondExpansion);

    // ---- Handlers (connected in connectHandlers) ----------------------------
    void AppNamePopupMenu_Change();
    void ButtonClose_Action();
    void Event_Open();
    void Event_Activate();
    void Event_Close();
    bool _FileClose_Action();
    void UpdateWindowBasedOnGameVersion();
    void LoadPreferencesToWindow();

    void fieldGameApplicationPath_TextChange();
    void fieldGameApplicationPath_LostFocus();
    void Checkbox_UseAltGameFolder_Action();
    void Checkbox_UseWine_Action();
    void Checkbox_GameAutoLoadResources_Action();
    void FieldLoginAPI_TextChange();
    void FieldPasswordAPI_TextChange();
    void FieldLoginNexus_TextChange();
    void FieldPasswordNexus_TextChange();
    void FieldLoginVault_TextChange();
    void FieldPasswordVault_TextChange();
    void fieldPackageContentLimit_TextChange();
    void Checkbox_AlwaysCalcHashes_Action();
    void fieldPackageFolder_TextChange();
    void fieldNWNxPath_TextChange();
    void fieldNWNxPath_LostFocus();
    void fieldToolsPath_TextChange();
    void Checkbox_AllowTouchingApplicationFolder_Action();
    void Checkbox_AllowConfigModification_Action();
    void Checkbox_Debugging_Action();
    void Checkbox_EmailBugs_Action();
    void Checkbox_AllowVersionCheck_Action();
    void fieldPreferredMirror_TextChange();
    void FieldNetworkGlobalTimeout_TextChange();
    void ButtonBrowseApplication_Action();
    void ButtonBrowseNWNx_Action();
    void ButtonBrowseTools_Action();
    void ButtonBrowsePackageFolder_Action();
    void ButttonOpenApplication_Action();
    void ButttonOpenNWNx_Action();
    void ButttonOpenTools_Action();
    void ButtonOpenPackageFolder_Action();
    void BevelButton2_Action();
    void popup_2daSeparator_Change(int index);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void connectHandlers();
    void AddMenuHandlers();
    void refreshPackageFolder();
    void updateAltFolderVisibility();

    std::unique_ptr<Ui::WindowWyrmgatePrefs> ui;
    bool bLoading = false;
    QString sCurrentDisplayedGameVersion;
    bool m_opened = false;

    static QPointer<WindowWyrmgatePrefs> s_instance;
};

} // namespace wg
