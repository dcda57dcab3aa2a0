#pragma once

#include "panes/RowFormPane.h"

#include <memory>

namespace Ui {
class HenchRacialPane;
}

namespace wg {

// The row form of "henchracial.2da": the henchman racial feat list, "Flags" and
// "FeatSpell1" to "FeatSpell5", each a plain text field written as typed.
class HenchRacialPane : public RowFormPane {
    Q_OBJECT
public:
    explicit HenchRacialPane(QWidget* parent = nullptr);
    ~HenchRacialPane() override;

    // Kept for the pane's interface; the feat list has no packed fields.
    void UpdateMetaMagicBitFields() {}

private:
    std::unique_ptr<Ui::HenchRacialPane> ui;
};

} // namespace wg
