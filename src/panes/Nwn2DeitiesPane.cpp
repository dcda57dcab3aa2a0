/*
 * Builds the deity form and assembles its binding list in code, using loops where column names are
 * numbered or form a fixed set. The finished list goes to bind() in one piece, after setupUi() has
 * created the widgets the bindings name. List order matters because PaneBinder fills controls in
 * that order.
 */
#include "panes/Nwn2DeitiesPane.h"

#include "panes/PaneBinder.h"

#include "ui_Nwn2DeitiesPane.h"

namespace wg {

using namespace Qt::Literals::StringLiterals;

Nwn2DeitiesPane::Nwn2DeitiesPane(QWidget* parent)
    : RowFormPane(parent)
    , ui(std::make_unique<Ui::Nwn2DeitiesPane>())
{
    ui->setupUi(this);
    // In load order: the row label, the text fields, then the boxes.
    QList<PaneBinding> table{
        {BindKind::RowLabel, {}, u"RowField"_s, {}},
        textFieldBinding(u"FirstName"_s, BindOption::RefreshGridRow),
        textFieldBinding(u"LastName"_s, BindOption::RefreshGridRow),
        textFieldBinding(u"NameStringref"_s),
        textFieldBinding(u"DescID"_s),
        textFieldBinding(u"IconID"_s),
    };
    // Numbering starts at 1, so this yields "SubraceID1" to "SubraceID9"; the domain loop below
    // counts the same way.
    for (int index = 1; index <= 9; ++index)
        table << textFieldBinding(u"SubraceID%1"_s.arg(index));
    for (const char* alignment : {"LG", "NG", "CG", "LN", "TN", "CN", "LE", "NE", "CE"})
        table << textFieldBinding(QString::fromLatin1(alignment));
    table << textFieldBinding(u"Male"_s) << textFieldBinding(u"Female"_s);
    for (int index = 1; index <= 9; ++index)
        table << textFieldBinding(u"DomainID%1"_s.arg(index));
    table << textFieldBinding(u"FavoredWeaponProficiency"_s) << textFieldBinding(u"FavoredWeaponFocus"_s)
          << textFieldBinding(u"FavoredWeaponSpecialization"_s);
    for (const char* flag : {"Removed", "AllRaces", "Paladin", "Cleric", "Druid", "Doomguide", "Ranger"})
        table << tickBoxBinding(QString::fromLatin1(flag));
    bind(table);
}

// Kept out of the header because deleting `ui` needs the complete generated class.
Nwn2DeitiesPane::~Nwn2DeitiesPane() = default;

} // namespace wg
