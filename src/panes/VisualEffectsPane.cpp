/*
 * Ties each field of the visual effects form to its column by building one table of bindings and
 * passing it to bind() after setupUi() has created the widgets. The first two entries are written
 * out because they differ from the rest.
 */
#include "panes/VisualEffectsPane.h"

#include "ui_VisualEffectsPane.h"

namespace wg {

using namespace Qt::Literals::StringLiterals;

VisualEffectsPane::VisualEffectsPane(QWidget* parent)
    : RowFormPane(parent)
    , ui(std::make_unique<Ui::VisualEffectsPane>())
{
    ui->setupUi(this);
    QList<PaneBinding> table{{BindKind::RowLabel, {}, u"RowField"_s, {}},
                             {BindKind::Text, u"Label"_s, u"LabelField"_s, u"LabelField_TextChange"_s, nullptr,
                              BindOption::RefreshGridRow}};
    // Each field is its column's name and "Field", in the order rows are loaded.
    for (const char* column :
         {"Type_FD", "OrientWithGround", "DelayDurationFX", "Imp_HeadCon_Node", "Imp_Impact_Node", "Imp_Root_S_Node",
          "Imp_Root_M_Node", "Imp_Root_L_Node", "Imp_Root_H_Node", "ProgFX_Impact", "SoundImpact", "Dur_HeadCon_Node",
          "Dur_Impact_Node", "Dur_Root_S_Node", "Dur_Root_M_Node", "Dur_Root_L_Node", "Dur_Root_H_Node",
          "ProgFX_Duration", "SoundDuration", "ProgFX_Cessation", "SoundCessastion", "Ces_HeadCon_Node",
          "Ces_Impact_Node", "Ces_Root_S_Node", "Ces_Root_M_Node", "Ces_Root_L_Node", "Ces_Root_H_Node", "ShakeType",
          "ShakeDelay", "ShakeDuration", "LowViolence", "LowQuality"}) {
        // One string yields all three names: "ShakeType" gives column ShakeType, field
        // ShakeTypeField and handler name ShakeTypeField_TextChange. Respelling an entry therefore
        // changes all three.
        const QString name = QString::fromLatin1(column);
        table.append({BindKind::Text, name, name + u"Field"_s, name + u"Field_TextChange"_s});
    }
    bind(table);
}

// Defined here because deleting ui needs the complete type from ui_VisualEffectsPane.h.
VisualEffectsPane::~VisualEffectsPane() = default;

} // namespace wg
