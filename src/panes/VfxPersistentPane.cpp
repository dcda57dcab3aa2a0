#include "panes/VfxPersistentPane.h"

#include "ui_VfxPersistentPane.h"

namespace wg {

using namespace Qt::Literals::StringLiterals;

VfxPersistentPane::VfxPersistentPane(QWidget* parent)
    : RowFormPane(parent)
    , ui(std::make_unique<Ui::VfxPersistentPane>())
{
    ui->setupUi(this);
    QList<PaneBinding> table;
    // Each field is its column's name and "Field", top to bottom; even the
    // label's edit leaves the grid row until the window shows it again.
    for (const char* column : {"LABEL", "SHAPE", "RADIUS", "WIDTH", "LENGTH", "ONENTER", "ONEXIT", "HEARTBEAT",
                               "OrientWithGround", "DropToGround", "VisualFX"}) {
        const QString name = QString::fromLatin1(column);
        table.append({BindKind::Text, name, name + u"Field"_s, name + u"Field_TextChange"_s});
    }
    bind(table);
}

VfxPersistentPane::~VfxPersistentPane() = default;

} // namespace wg
