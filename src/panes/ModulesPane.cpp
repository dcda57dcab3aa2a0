/*
 * Builds the module form and describes its controls to the row form base as a list of bindings.
 * Only the row label and the name field get a kind that loads from the table; the two helpers
 * produce Unbound rows, which PaneBinder neither fills nor stores. The widgets have to exist
 * before bind(), because bindings refer to them by object name.
 */
#include "panes/ModulesPane.h"

#include "foundation_gui/KestinUIFunctions.h"
#include "platform/gui/SpellCheckHighlighter.h"
#include "ui_ModulesPane.h"

namespace wg {

using namespace Qt::Literals::StringLiterals;

namespace {

// A field of no column: its change is guarded and stores nothing; leaving it does nothing.
PaneBinding unboundField(const char* control)
{
    // The handler names derive from the control: "NameField1" gives "NameField1_TextChange" and
    // "NameField1_LostFocus".
    const QString name = QString::fromLatin1(control);
    return {BindKind::Unbound, {}, name, name + u"_TextChange"_s, nullptr, {}, {}, {},
            {{name, u"LostFocus"_s, name + u"_LostFocus"_s, [] {}}}};
}

PaneBinding unboundPopup(const char* control)
{
    const QString name = QString::fromLatin1(control);
    return {BindKind::Unbound, {}, name, name + u"_Change"_s};
}

} // namespace

ModulesPane::ModulesPane(QWidget* parent)
    : RowFormPane(parent)
    , ui(std::make_unique<Ui::ModulesPane>())
{
    ui->setupUi(this);
    // PaneBinder turns "-" rows into separators for CodePopup rows only. These two popups are
    // bound as Unbound, so their lists are prepared here.
    KestinUIFunctions::MakeSeparatorRows(ui->KeyAbilityPopup1);
    KestinUIFunctions::MakeSeparatorRows(ui->KeyAbilityPopup);
    ui->ListBoxWPaste1->setColumnCount(4);
    ui->ListBoxWPaste1->setHasHeading(true);
    // One heading per column: the list's length has to agree with the column count set above.
    const QStringList headings{u"Filename"_s, u"Filetype"_s, u"Date"_s, u"Description"_s};
    for (int column = 0; column < headings.size(); ++column)
        ui->ListBoxWPaste1->setHeading(column, headings.at(column));
    enableSpellChecking(ui->NameField1121);

    // In the order the controls are created; the row load fills only the first two.
    PaneBinding name{BindKind::Text, u"Name"_s, u"NameField"_s, u"NameField_TextChange"_s, nullptr, {}, {}, {},
                     {{u"NameField"_s, u"LostFocus"_s, u"NameField_LostFocus"_s, [] {}}}};
    // Every string here must equal an object name in the .ui form; PaneBinder throws on a name it
    // can't find.
    bind({
        {BindKind::RowLabel, {}, u"RowField"_s, {}},
        name,
        unboundField("NameField1121"),
        unboundField("NameField1132"),
        unboundField("NameField113"),
        unboundField("NameField1131"),
        unboundField("NameField114121"),
        unboundPopup("KeyAbilityPopup21212"),
        unboundField("NameField114122"),
        unboundField("NameField1141221"),
        unboundPopup("KeyAbilityPopup"),
        unboundField("NameField1"),
        unboundPopup("KeyAbilityPopup1"),
        unboundField("NameField11"),
        unboundField("NameField111"),
        unboundField("NameField112"),
        unboundField("NameField1111"),
        unboundField("NameField1122"),
        unboundPopup("KeyAbilityPopup2"),
        unboundPopup("KeyAbilityPopup21"),
        unboundPopup("KeyAbilityPopup211"),
        unboundField("NameField1141"),
        unboundField("NameField11411"),
        unboundPopup("KeyAbilityPopup212"),
        unboundPopup("KeyAbilityPopup2121"),
        unboundPopup("KeyAbilityPopup21211"),
        unboundPopup("KeyAbilityPopup212111"),
        unboundPopup("KeyAbilityPopup2121111"),
        unboundPopup("KeyAbilityPopup21211111"),
        unboundPopup("KeyAbilityPopup212121"),
        unboundField("NameField11412"),
        unboundField("NameField11112"),
        unboundPopup("KeyAbilityPopup2121211"),
        unboundPopup("KeyAbilityPopup21212111"),
        unboundField("NameField11111"),
        unboundField("NameField111111"),
        unboundField("NameField1141211"),
    });
}

// Defined here, where the generated Ui class is complete; unique_ptr can't delete the
// forward-declared type the header knows.
ModulesPane::~ModulesPane() = default;

} // namespace wg
