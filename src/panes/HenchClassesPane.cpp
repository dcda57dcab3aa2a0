/*
 * Creates the widgets, then binds them by name; 11 is the last "FeatSpell" number, making twelve
 * fields with "Flags".
 */
#include "panes/HenchClassesPane.h"

#include "panes/HenchFeatList.h"
#include "ui_HenchClassesPane.h"

namespace wg {

HenchClassesPane::HenchClassesPane(QWidget* parent)
    : RowFormPane(parent)
    , ui(std::make_unique<Ui::HenchClassesPane>())
{
    ui->setupUi(this);
    bind(henchFeatListTable(11));
}

HenchClassesPane::~HenchClassesPane() = default;

} // namespace wg
