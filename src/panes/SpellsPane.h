#pragma once

#include "panes/RowFormPane.h"

#include <memory>

namespace Ui {
class SpellsPane;
}

namespace wg {

// The row form of "spells.2da": the row label, the spell's "Label" and its
// removed flag in a header strip, and the other columns on three tabs:
// "SpellData" (talk-table references, components, school, levels, the packed
// targeting and metamagic masks with their bit boxes), "Visuals" (conjuration,
// casting, projectile and impact effects, each group with its "Auto Fill"
// button but the impact's) and "OtherStuff" (the master, sub-radial and
// counterspell rows with their previews and "Go" buttons, the immunity type
// and the alternative message).
class SpellsPane : public RowFormPane {
    Q_OBJECT
public:
    explicit SpellsPane(QWidget* parent = nullptr);
    ~SpellsPane() override;

private:
    // The controls' binding rows in load order.
    [[nodiscard]] QList<PaneBinding> bindings();

    std::unique_ptr<Ui::SpellsPane> ui;
};

} // namespace wg
