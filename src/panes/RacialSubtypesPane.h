#pragma once

#include "panes/RowFormPane.h"

#include <memory>

namespace Ui {
class RacialSubtypesPane;
}

namespace wg {

// The row form of the racial subtype table (racialsubtypes.2da): the label,
// 29 columns as plain text and two flags. A label edit shows the row again in
// the window's grid at once.
class RacialSubtypesPane : public RowFormPane {
    Q_OBJECT
public:
    explicit RacialSubtypesPane(QWidget* parent = nullptr);
    ~RacialSubtypesPane() override;

    // The text columns in load order.
    [[nodiscard]] static const QStringList& textColumns();

private:
    std::unique_ptr<Ui::RacialSubtypesPane> ui;
};

} // namespace wg
