#pragma once

#include "documents/ContainerPane.h"

#include <memory>

class QCheckBox;
class QLineEdit;

namespace Ui {
class AnimModesPane;
}

namespace wg {

// The row form of the animation-modes table (anim_modes.2da): five text
// columns and the "REMOVED" flag of one row.
class AnimModesPane : public ContainerPane {
    Q_OBJECT
public:
    explicit AnimModesPane(QWidget* parent = nullptr);
    ~AnimModesPane() override;

    void LoadDataRows(qint32 row) override;

    [[nodiscard]] QLineEdit* field(const QString& objectName) const;
    [[nodiscard]] QCheckBox* removedBox() const;

private:
    void connectHandlers();
    void LABELField_TextChange();
    void RangeStartField_TextChange();
    void ActionModeField_TextChange();
    void StartScriptField_TextChange();
    void StopScriptField_TextChange();
    void CBRemoved_Action();

    std::unique_ptr<Ui::AnimModesPane> ui;
};

} // namespace wg
