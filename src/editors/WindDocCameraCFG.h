#pragma once

#include "editors/WindDocCFG.h"

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace Ui {
class WindDocCameraCFG;
}

namespace wg {

class TextFieldFloat;

// The window of a camera configuration set ("<name>.camera.cfg" in
// "Configs_Camera"): three mode pages (Character, Strategy, Exploration) with
// a grid of speed ranges, per-mode boxes and the camera-mode, click-and-hold
// and highlight popups, and a general area of control, display and game
// options. It binds 107 keys in six sections.
//
// The speed fields are TextFieldFloat: each Default and Current field is held
// between the Min and Max fields of its quantity, every Min and Max field
// below 100. Numbers are stored in the mask "####.000000" (object fade:
// "####.00"). The camera-mode popups store and set the enabled state of their
// page's dependent controls also while the document loads; the other popups
// store nothing then, so a code they do not know stays in the set.
class WindDocCameraCFG : public WindDocCFG {
    Q_OBJECT
public:
    explicit WindDocCameraCFG(QWidget* parent = nullptr);
    ~WindDocCameraCFG() override;

    // Fills every control from ImportCFG when present, else from BaseCFG,
    // in the fixed order the limits need (Min and Max before Default and
    // Current), then drops ImportCFG.
    void LoadConfigToFields() override;

    void PopupMenuCMCameraMode_Change();
    void PopupMenuSMCameraMode_Change();
    void PopupMenuEMCameraMode_Change();
    void PopupMenuClientMode_Change();
    void BevelImportSettings_Action();
    void BevelSave_Action();
    void BevelClose_Action();
    void BevelCancel_Action();

protected:
    bool Event_LoadDocument(const QString& file) override;
    bool Event_SaveDocument(const QString& file) override;

private:
    // One control bound to one key: a box (stored "1"/"0"/"") or a numeric
    // field (stored in `format`). Its store handler is a row of this table.
    struct Binding {
        QCheckBox* box = nullptr;
        TextFieldFloat* field = nullptr;
        QString section;
        QString key;
        QString defaultValue;
        QString format;
    };
    // A popup whose rows stand for codes; the click-and-hold and highlight
    // popups store nothing while the document loads.
    struct CodePopup {
        QComboBox* popup;
        QString section;
        QString key;
        QList<std::pair<QString, QString>> rowsAndCodes;
        QString fallbackCode; ///< stored for a row matching none
        QString fallbackRow;  ///< shown for a stored code matching none; empty: the popup keeps its row
    };

    void buildBindings();
    void connectHandlers();
    void loadBinding(const Binding& binding);
    void loadCodePopup(const CodePopup& popup);
    void storeCodePopup(const CodePopup& popup);
    // Stores the page's camera-mode code and enables the controls that depend on it.
    void cameraModeChanged(int page);

    std::unique_ptr<Ui::WindDocCameraCFG> ui;
    std::vector<Binding> m_bindings;       ///< in fill order
    std::vector<CodePopup> m_cameraModes;  ///< Character, Strategy, Exploration
    std::vector<CodePopup> m_clickActions; ///< Character, Strategy, Exploration
    std::vector<CodePopup> m_highlights;   ///< Character, Strategy, Exploration
};

} // namespace wg
