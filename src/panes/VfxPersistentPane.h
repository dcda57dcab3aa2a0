#pragma once

#include "panes/RowFormPane.h"

#include <memory>

namespace Ui {
class VfxPersistentPane;
}

namespace wg {

// The row form of "vfx_persistent.2da": eleven columns in one column of text
// fields, without a row field. No edit shows the row again in the grid.
class VfxPersistentPane : public RowFormPane {
    Q_OBJECT
public:
    explicit VfxPersistentPane(QWidget* parent = nullptr);
    ~VfxPersistentPane() override;

private:
    std::unique_ptr<Ui::VfxPersistentPane> ui;
};

} // namespace wg
