#include "panes/Nwn2DeitiesPane.h"

#include "panes/PaneBinder.h"

#include "ui_Nwn2DeitiesPane.h"

namespace wg {

using namespace Qt::Literals::StringLiterals;

namespace {

PaneBinding text(const QString& column, BindOptions options = {})
{
    return {BindKind::Text, column, column + u"Field"_s, column + u"Field_TextChange"_s, nullptr, options};
}

PaneBinding box(const QString& column)
{
    return {BindKind::TickBox, column, u"CB"_s + column, u"CB"_s + column + u"_Action"_s};
}

} // namespace

Nwn2DeitiesPane::Nwn2DeitiesPane(QWidget* parent)
    : RowFormPane(parent)
    , ui(std::make_unique<Ui::Nwn2DeitiesPane>())
{
    ui->setupUi(this);
    // In load order: the row label, the text fields, then the boxes.
    QList<PaneBinding> table{
        {BindKind::RowLabel, {}, u"RowField"_s, {}},
        text(u"FirstName"_s, BindOption::RefreshGridRow),
        text(u"LastName"_s, BindOption::RefreshGridRow),
        text(u"NameStringref"_s),
        text(u"DescID"_s),
        text(u"IconID"_s),
    };
    for (int index = 1; index <= 9; ++index)
        table << text(u"SubraceID%1"_s.arg(index));
    for (const char* alignment : {"LG", "NG", "CG", "LN", "TN", "CN", "LE", "NE", "CE"})
        table << text(QString::fromLatin1(alignment));
    table << text(u"Male"_s) << text(u"Female"_s);
    for (int index = 1; index <= 9; ++index)
        table << text(u"DomainID%1"_s.arg(index));
    table << text(u"FavoredWeaponProficiency"_s) << text(u"FavoredWeaponFocus"_s)
          << text(u"FavoredWeaponSpecialization"_s);
    for (const char* flag : {"Removed", "AllRaces", "Paladin", "Cleric", "Druid", "Doomguide", "Ranger"})
        table << box(QString::fromLatin1(flag));
    bind(table);
}

Nwn2DeitiesPane::~Nwn2DeitiesPane() = default;

} // namespace wg
