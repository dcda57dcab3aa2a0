#pragma once

#include "panes/RowFormPane.h"

#include <memory>

namespace Ui {
class ModulesPane;
}

namespace wg {

// The row form of the module tables ("CompleteModulesNWN1.2da",
// "CompleteModulesNWN2.2da"): a module entry's header fields and six pages
// (Description, Tags, Categories, Categories2, Files, Dependencies). Only the
// row label and "Name" are tied to the table; every other field, popup, box
// and the setting keep what the user enters across rows and store nothing.
// The description field checks spelling as the user types.
class ModulesPane : public RowFormPane {
    Q_OBJECT
public:
    explicit ModulesPane(QWidget* parent = nullptr);
    ~ModulesPane() override;

protected:
    // Both do nothing: the form has no bit-field boxes and no talk-table fields.
    void UpdateMetaMagicBitFields() {}
    void UpdateCustomTLKCheckBoxes() {}

private:
    std::unique_ptr<Ui::ModulesPane> ui;
};

} // namespace wg
