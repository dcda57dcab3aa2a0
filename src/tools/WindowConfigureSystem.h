#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

namespace Ui {
class WindowConfigureSystem;
}

namespace wg {

// The "Configure System" window: the master-server host redirection through
// the hosts file ("Adjust Hosts File"), the system report, the purchase link
// of the selected game, help links, and installer and hosting buttons whose
// features exist only on another system and stay disabled. Its captions
// follow the selected game each time it becomes active. One at a time
// (`showSingle()`); closing releases it. Main thread only.
class WindowConfigureSystem : public QWidget {
    Q_OBJECT
public:
    static WindowConfigureSystem* showSingle();
    [[nodiscard]] static WindowConfigureSystem* instance();

    explicit WindowConfigureSystem(QWidget* parent = nullptr);
    ~WindowConfigureSystem() override;

    bool bHostsBlocked = false;  ///< both master-server names have a hosts line
    bool bLoading = false;       ///< true while Event_Open fills the address field

    // ---- Handlers (connected in connectHandlers) ----------------------------
    void Bevel_Updater_Action();
    void Bevel_DirectX_Action();
    void Bevel_NET35_Action();
    void Bevel_NET4_Action();
    void Bevel_ClientExtension_Action();
    void Bevel_C2005SP1_Action();
    void Bevel_C2010SP1_Action();
    void Bevel_INSTALLNWNX_Action();
    void Bevel_UNINSTALLNWNX_Action();
    void Bevel_NWNXServices_Action();
    void Bevel_COPYHOOKTOAPP_Action();
    void Bevel_DirectX113_Action();
    void Bevel_Community111311_Action();
    void Bevel_Community111312_Action();
    void EditGameSpyIP_TextChange();
    void EditGameSpyIP_MouseEnter();
    void EditGameSpyIP_MouseExit();
    void Bevel_BlockHosts_Action();
    void Bevel_UnBlockHosts_Action();
    void Bevel_Community11131_Action();
    void Bevel_BuyGame_Action();
    void ButtonClose_Action();

    void Event_Open();
    void Event_Activate();
    bool _FileClose_Action();
    void CheckServiceRunning() {}
    void AdjustInterfaceForCurrentVersion();
    void CheckAreHostsBlocked();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void connectHandlers();
    void AddMenuHandlers();
    void windowsOnly();

    std::unique_ptr<Ui::WindowConfigureSystem> ui;
    bool m_opened = false;
    static QPointer<WindowConfigureSystem> s_instance;
};

} // namespace wg
