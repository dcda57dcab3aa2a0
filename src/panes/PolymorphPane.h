#pragma once

#include "panes/RowFormPane.h"

#include <memory>

namespace Ui {
class PolymorphPane;
}

namespace wg {

// The row form of the polymorph table (polymorph.2da): appearance, items,
// masked stats and bonuses, the sound set, three spells and three merge flags.
// Labels name what a column means ("Bite Slot" edits "CreatureWeapon1").
class PolymorphPane : public RowFormPane {
    Q_OBJECT
public:
    explicit PolymorphPane(QWidget* parent = nullptr);
    ~PolymorphPane() override;

private:
    std::unique_ptr<Ui::PolymorphPane> ui;
};

} // namespace wg
