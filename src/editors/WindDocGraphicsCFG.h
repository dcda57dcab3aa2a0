#pragma once

#include "editors/WindDocCFG.h"

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace Ui {
class WindDocGraphicsCFG;
}

namespace wg {

// The window of a graphics configuration set ("<name>.graphics.cfg" in
// "Configs_Graphics"): 17 on/off keys, the display mode as three text fields
// and six popups (sound provider, violence, antialiasing, three shadow-map
// sizes). Controls store into BaseCFG as they change; the popups store nothing
// while the document loads, so a stored code outside a popup's list is shown
// as the popup's fallback row and kept.
class WindDocGraphicsCFG : public WindDocCFG {
    Q_OBJECT
public:
    explicit WindDocGraphicsCFG(QWidget* parent = nullptr);
    ~WindDocGraphicsCFG() override;

    // Fills every control from ImportCFG when present, else from BaseCFG,
    // then drops ImportCFG.
    void LoadConfigToFields() override;

    void PopupMenuSoundProvider_Change();
    void BevelImportSettings_Action();
    void BevelSave_Action();
    void BevelClose_Action();
    void BevelCancel_Action();

protected:
    bool Event_LoadDocument(const QString& file) override;
    bool Event_SaveDocument(const QString& file) override;

private:
    struct BoxBinding {
        QCheckBox* box;
        QString section;
        QString key;
        QString defaultValue;
    };
    struct FieldBinding {
        QLineEdit* field;
        QString section;
        QString key;
        QString defaultValue;
    };
    // A popup whose rows stand for stored codes; an empty code list stores
    // the row's own text.
    struct CodePopup {
        QComboBox* popup;
        QString section;
        QString key;
        QList<std::pair<QString, QString>> rowsAndCodes;
        QString fallbackRow; ///< shown for any other stored value
    };

    void connectHandlers();
    void storeCodePopup(const CodePopup& binding);

    std::unique_ptr<Ui::WindDocGraphicsCFG> ui;
    std::vector<BoxBinding> m_boxes;
    std::vector<FieldBinding> m_fields;
    std::vector<CodePopup> m_popups;
};

} // namespace wg
