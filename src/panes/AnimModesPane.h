#pragma once

#include "panes/RowFormPane.h"

#include <memory>

class QCheckBox;
class QLineEdit;

namespace Ui {
class AnimModesPane;
}

namespace wg {

// The row form of the animation-modes table (anim_modes.2da): five text
// columns and the "REMOVED" flag of one row.
class AnimModesPane : public RowFormPane {
    Q_OBJECT
public:
    explicit AnimModesPane(QWidget* parent = nullptr);
    ~AnimModesPane() override;

    [[nodiscard]] QLineEdit* field(const QString& objectName) const;
    [[nodiscard]] QCheckBox* removedBox() const;

private:
    std::unique_ptr<Ui::AnimModesPane> ui;
};

} // namespace wg
