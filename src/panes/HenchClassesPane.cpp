#include "panes/HenchClassesPane.h"

#include "panes/PaneBinder.h"
#include "ui_HenchClassesPane.h"

namespace wg {

HenchClassesPane::HenchClassesPane(QWidget* parent)
    : RowFormPane(parent)
    , ui(std::make_unique<Ui::HenchClassesPane>())
{
    ui->setupUi(this);
    QList<PaneBinding> table;
    for (int index = 0; index <= 11; ++index) {
        const QString column = index == 0 ? QStringLiteral("Flags") : QStringLiteral("FeatSpell%1").arg(index);
        table.append({BindKind::Text, column, column + QStringLiteral("Field"), column + QStringLiteral("Field_TextChange")});
    }
    bind(table);
}

HenchClassesPane::~HenchClassesPane() = default;

} // namespace wg
