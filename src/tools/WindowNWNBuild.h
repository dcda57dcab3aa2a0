#pragma once

#include "platform/FolderItem.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QCheckBox;

namespace Ui {
class WindowNWNBuild;
}

namespace wg {

// The "Building Tools" window: compiles a folder of scripts with the script
// compiler, opens the selected game's content folders, keeps the player
// folder shared with the main window ("NWNLaunchPlayerFolder"), opens the
// merge, compare and file-information tools and two open-file dialogs, and a
// core choice stored under "NWNTSCore". Messages go into `sMessage`, which is
// shown once written. One at a time (`showSingle()`); closing releases it and
// leaves the tool windows it opened. Main thread only.
class WindowNWNBuild : public QWidget {
    Q_OBJECT
public:
    static WindowNWNBuild* showSingle();
    [[nodiscard]] static WindowNWNBuild* instance();

    explicit WindowNWNBuild(QWidget* parent = nullptr);
    ~WindowNWNBuild() override;

    bool bLoading = false;  ///< true while Event_Open fills the field and the core boxes

    // ---- Handlers (connected in connectHandlers) ----------------------------
    void Bevel_toolset111_Action();
    void Bevel_toolset11_Action();
    void Bevel_compilefolder_Action();
    void Bevel_OpenFolderOverride_Action();
    void Bevel_OpenFolderHak_Action();
    void Bevel_OpenFolderUI_Action();
    void Bevel_OpenFolderTlkFolder_Action();
    void Bevel_OpenFolderToolsetPlugins_Action();
    void Bevel_OpenFolderInput_Action();
    void Bevel_Community1114_Action();
    void Bevel_Community11213_Action();
    void Bevel_toolset1_Action();
    void Bevel_Community112121_Action();
    void Bevel_toolset12_Action();
    void Checkbox_TSCore_Action(int index);
    void Bevel_toolset_Action();
    void Bevel_SelectPlayerFolder_Action();
    void FieldPlayerFolder_TextChange();
    void BevelButton1_Action();
    void ButtonClose_Action();
    void Bevel_Community11121_Action();
    void Bevel_Community11_Action();

    void Event_Open();
    bool _FileClose_Action();
    void SetSelectedTSCore(qint32 core);
    qint32 GetSelectedTSCore();
    [[nodiscard]] FolderItem GetOverrideFolder() const;

    // Element `index` (1 to 4) of the core box array.
    [[nodiscard]] QCheckBox* Checkbox_TSCore(int index) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void connectHandlers();
    void AddMenuHandlers();
    void showMessage(const QString& text);
    // The second game's player folder: the field's folder, or the default one
    // when the field is empty; a null item when that is no existing folder.
    [[nodiscard]] FolderItem playerFolder() const;
    // Launches `folder` when it is an existing folder, else writes `missing`.
    void openFolder(const FolderItem& folder, const QString& missing);
    // A subfolder of the first game's application folder or the second
    // game's player folder, with the messages for a missing parent or child.
    void openGameSubfolder(const QString& name, const QString& firstParentMissing, const QString& firstMissing,
                           const QString& secondParentMissing, const QString& secondMissing);
    void openFileDialog(const QString& prompt, const QString& filter);

    std::unique_ptr<Ui::WindowNWNBuild> ui;
    bool m_opened = false;
    static QPointer<WindowNWNBuild> s_instance;
};

} // namespace wg
