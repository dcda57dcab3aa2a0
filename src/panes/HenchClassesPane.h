#pragma once

#include "panes/RowFormPane.h"

#include <memory>

namespace Ui {
class HenchClassesPane;
}

namespace wg {

// The row form of "henchclasses.2da": the henchman class feat list, "Flags" and
// "FeatSpell1" to "FeatSpell11", each a plain text field written as typed.
class HenchClassesPane : public RowFormPane {
    Q_OBJECT
public:
    explicit HenchClassesPane(QWidget* parent = nullptr);
    ~HenchClassesPane() override;

    // Kept for the pane's interface; the feat list has no packed fields.
    void UpdateMetaMagicBitFields() {}

private:
    std::unique_ptr<Ui::HenchClassesPane> ui;
};

} // namespace wg
