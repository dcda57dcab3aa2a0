#pragma once

#include "panes/RowFormPane.h"

#include <memory>

namespace Ui {
class ClassClsFeatPane;
}

namespace wg {

// The row form of the class feat-list tables ("cls_feat_*.2da"): the row
// label and five columns. Every change of the feat label shows the row again
// in the window's grid.
class ClassClsFeatPane : public RowFormPane {
    Q_OBJECT
public:
    explicit ClassClsFeatPane(QWidget* parent = nullptr);
    ~ClassClsFeatPane() override;

    // Nothing: the form has no bit-field boxes.
    void UpdateMetaMagicBitFields() {}

private:
    std::unique_ptr<Ui::ClassClsFeatPane> ui;
};

} // namespace wg
