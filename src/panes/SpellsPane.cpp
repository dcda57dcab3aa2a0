#include "panes/SpellsPane.h"

#include "panes/PaneBinder.h"
#include "ui_SpellsPane.h"

namespace wg {

SpellsPane::SpellsPane(QWidget* parent)
    : RowFormPane(parent)
    , ui(std::make_unique<Ui::SpellsPane>())
{
    ui->setupUi(this);
    bind(bindings());
}

SpellsPane::~SpellsPane() = default;

QList<PaneBinding> SpellsPane::bindings()
{
    // The binding table of the 68 columns and the row label comes here.
    return {};
}

} // namespace wg
