#include "panes/HenchRacialPane.h"

#include "panes/PaneBinder.h"
#include "ui_HenchRacialPane.h"

namespace wg {

HenchRacialPane::HenchRacialPane(QWidget* parent)
    : RowFormPane(parent)
    , ui(std::make_unique<Ui::HenchRacialPane>())
{
    ui->setupUi(this);
    QList<PaneBinding> table;
    for (int index = 0; index <= 5; ++index) {
        const QString column = index == 0 ? QStringLiteral("Flags") : QStringLiteral("FeatSpell%1").arg(index);
        table.append({BindKind::Text, column, column + QStringLiteral("Field"), column + QStringLiteral("Field_TextChange")});
    }
    bind(table);
}

HenchRacialPane::~HenchRacialPane() = default;

} // namespace wg
