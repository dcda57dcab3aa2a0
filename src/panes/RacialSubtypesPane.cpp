/*
 * Builds most of its binding table from a list of column names instead of writing out each row.
 * The label comes first, then the listed columns, then the two flags, and bind() takes the
 * finished table.
 */
#include "panes/RacialSubtypesPane.h"

#include "panes/PaneBinder.h"

#include "ui_RacialSubtypesPane.h"

namespace wg {

using namespace Qt::Literals::StringLiterals;

// Each name serves as the column and as the stem of its control, so a new entry also needs a
// matching field in the form, or the binder throws. The list is built on the first call and shared
// by later ones.
const QStringList& RacialSubtypesPane::textColumns()
{
    static const QStringList columns{
        u"BaseRace"_s,   u"ECL"_s,         u"Abrev"_s,           u"Name"_s,           u"NamePlural"_s,
        u"NameLower"_s,  u"NameLowerPlural"_s, u"ConverName"_s,  u"ConverNameLower"_s, u"Description"_s,
        u"StrAdjust"_s,  u"DexAdjust"_s,   u"IntAdjust"_s,       u"ChaAdjust"_s,      u"WisAdjust"_s,
        u"ConAdjust"_s,  u"Endurance"_s,   u"Favored"_s,         u"FeatsTable"_s,     u"Biography"_s,
        u"Constant"_s,   u"AGE"_s,         u"CRModifier"_s,      u"Color2DA"_s,       u"AppearanceIndex"_s,
        u"female_race_icon"_s, u"male_race_icon"_s, u"racial_banner"_s, u"ECLCap"_s};
    return columns;
}

RacialSubtypesPane::RacialSubtypesPane(QWidget* parent)
    : RowFormPane(parent)
    , ui(std::make_unique<Ui::RacialSubtypesPane>())
{
    ui->setupUi(this);
    QList<PaneBinding> table{
        {BindKind::RowLabel, {}, u"RowField"_s, {}},
        {BindKind::Text, u"Label"_s, u"LabelField"_s, u"LabelField_TextChange"_s, nullptr, BindOption::RefreshGridRow},
    };
    // "AGE" becomes the control "AGEField" with the handler "AGEField_TextChange". "Label" is kept
    // out of the list because its row needs RefreshGridRow.
    for (const QString& column : textColumns())
        table << PaneBinding{BindKind::Text, column, column + u"Field"_s, column + u"Field_TextChange"_s};
    table << PaneBinding{BindKind::TickBox, u"PlayerRace"_s, u"CBPlayerRace"_s, u"CBPlayerRace_Action"_s}
          << PaneBinding{BindKind::TickBox, u"HasFavoredClass"_s, u"CBHasFavoredClass"_s,
                         u"CBHasFavoredClass_Action"_s};
    bind(table);
}

RacialSubtypesPane::~RacialSubtypesPane() = default;

} // namespace wg
