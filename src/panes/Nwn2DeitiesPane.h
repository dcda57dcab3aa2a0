#pragma once

#include "panes/RowFormPane.h"

#include <memory>

namespace Ui {
class Nwn2DeitiesPane;
}

namespace wg {

// The row form of the second game's deity table (nwn2_deities.2da) on two
// tabs: names, references, domains, alignments, races and classes as plain
// text, and seven flags. Name edits show the row again in the grid at once.
class Nwn2DeitiesPane : public RowFormPane {
    Q_OBJECT
public:
    explicit Nwn2DeitiesPane(QWidget* parent = nullptr);
    ~Nwn2DeitiesPane() override;

private:
    std::unique_ptr<Ui::Nwn2DeitiesPane> ui;
};

} // namespace wg
