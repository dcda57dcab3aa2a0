#pragma once

#include "panes/RowFormPane.h"

#include <memory>

namespace Ui {
class VisualEffectsPane;
}

namespace wg {

// The row form of "visualeffects.2da": the row label, the label and 32 more
// columns in two columns of text fields. Editing the label shows the row again
// in the window's grid.
class VisualEffectsPane : public RowFormPane {
    Q_OBJECT
public:
    explicit VisualEffectsPane(QWidget* parent = nullptr);
    ~VisualEffectsPane() override;

private:
    std::unique_ptr<Ui::VisualEffectsPane> ui;
};

} // namespace wg
