#pragma once

#include "editors/WindDocCFG.h"

#include <memory>
#include <vector>

class QCheckBox;

namespace Ui {
class WindDocPlayerCFG;
}

namespace wg {

// The window of a player configuration set ("<name>.client.cfg" in
// "Configs"): the player folder, fifteen game options, the difficulty and the
// intro-movie switch. Every control stores its value into BaseCFG as it
// changes; the file is written by Save, Close and the File menu's saves.
class WindDocPlayerCFG : public WindDocCFG {
    Q_OBJECT
public:
    explicit WindDocPlayerCFG(QWidget* parent = nullptr);
    ~WindDocPlayerCFG() override;

    // Fills every control from ImportCFG when present, else from BaseCFG,
    // then drops ImportCFG.
    void LoadConfigToFields() override;

    void PlayerFolder_TextChange();
    void BtnDialogTLKPath_Action();
    void PopupMenuDifficulty_Change();
    void BevelImportSettings_Action();
    void BevelSave_Action();
    void BevelClose_Action();
    void BevelCancel_Action();

    // "Easy" "1", "Normal" "2", "Hardcore" "3", "Very Difficult" "4"
    // (letter case ignored); any other code shows "Normal".
    [[nodiscard]] static QString difficultyRow(const QString& code);
    [[nodiscard]] static QString difficultyCode(const QString& row);

protected:
    bool Event_LoadDocument(const QString& file) override;
    bool Event_SaveDocument(const QString& file) override;

private:
    // One check box's binding; its Action handler stores the box under the key.
    struct BoxBinding {
        QCheckBox* box;
        QString section;
        QString key;
        QString defaultValue;
        bool inverted;
    };

    void connectHandlers();

    std::unique_ptr<Ui::WindDocPlayerCFG> ui;
    std::vector<BoxBinding> m_boxes; ///< in fill order
};

} // namespace wg
