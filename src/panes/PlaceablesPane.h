#pragma once

#include "panes/RowFormPane.h"

#include <memory>

namespace Ui {
class PlaceablesPane;
}

namespace wg {

// The row form of the placeable table (placeables.2da) on two tabs: the
// string reference with its custom-talk-table box and preview, models,
// flags, the animated-model box ("2" or "0") and the fields the games no
// longer use, each with a help text. Label edits show the row again in the
// grid at once.
class PlaceablesPane : public RowFormPane {
    Q_OBJECT
public:
    explicit PlaceablesPane(QWidget* parent = nullptr);
    ~PlaceablesPane() override;

private:
    void StrRefField_LostFocus();
    void CBStringRefCustomTlk_Action();
    void UpdateCustomTLKCheckBoxes();

    std::unique_ptr<Ui::PlaceablesPane> ui;
};

} // namespace wg
