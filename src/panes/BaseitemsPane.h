#pragma once

#include "panes/RowFormPane.h"

#include <memory>

namespace Ui {
class BaseitemsPane;
}

namespace wg {

// The row form of "baseitems.2da": 73 text fields on a tab panel of three tabs
// and a header strip, each writing its cell as typed, with no check of the value.
class BaseitemsPane : public RowFormPane {
    Q_OBJECT
public:
    explicit BaseitemsPane(QWidget* parent = nullptr);
    ~BaseitemsPane() override;

private:
    std::unique_ptr<Ui::BaseitemsPane> ui;
};

} // namespace wg
