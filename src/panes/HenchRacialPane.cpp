/*
 * Creates the widgets, then binds them by name; 5 is the last "FeatSpell" number, making six
 * fields with "Flags".
 */
#include "panes/HenchRacialPane.h"

#include "panes/HenchFeatList.h"
#include "ui_HenchRacialPane.h"

namespace wg {

HenchRacialPane::HenchRacialPane(QWidget* parent)
    : RowFormPane(parent)
    , ui(std::make_unique<Ui::HenchRacialPane>())
{
    ui->setupUi(this);
    bind(henchFeatListTable(5));
}

HenchRacialPane::~HenchRacialPane() = default;

} // namespace wg
