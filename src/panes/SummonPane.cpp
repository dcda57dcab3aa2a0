#include "panes/SummonPane.h"

#include "panes/CodeTable.h"
#include "panes/PaneBinder.h"

#include "ui_SummonPane.h"

namespace wg {

using namespace Qt::Literals::StringLiterals;

namespace {

// Each item is its own code; cells no item matches are appended lower-cased.
CodeTable itemsAsCodes(std::initializer_list<QString> items)
{
    QList<CodeTable::Entry> entries;
    for (const QString& item : items)
        entries << CodeTable::Entry{item, item};
    return CodeTable(entries);
}

const CodeTable kMethod = itemsAsCodes({u"None"_s, u"Single"_s, u"Radial"_s, u"Random"_s, u"Chain"_s, u"Leveled"_s});
const CodeTable kControl = itemsAsCodes(
    {u"Free"_s, u"Timed"_s, u"Willed"_s, u"Concentrate"_s, u"Paid"_s, u"Protected"_s, u"Slave"_s, u"Servant"_s});
const CodeTable kProtection =
    itemsAsCodes({u"FromEvil"_s, u"FromGood"_s, u"FromChaos"_s, u"FromLaw"_s, u"Pentagram"_s, u"Sanctuary"_s});
const CodeTable kFormation = itemsAsCodes({u"Circle"_s, u"Column"_s});

PaneBinding text(const QString& column, const QString& mask = {})
{
    PaneBinding row{BindKind::Text, column, column + u"Field"_s, column + u"Field_TextChange"_s};
    row.mask = mask;
    return row;
}

PaneBinding popup(const CodeTable& codes, const QString& column)
{
    return {BindKind::CodePopup, column, column + u"PopupMenu"_s, column + u"PopupMenu_Change"_s, &codes};
}

} // namespace

SummonPane::MethodEffect SummonPane::methodEffect(const QString& shown)
{
    MethodEffect effect;
    effect.resRefEnabled.fill(true);
    if (shown.compare(u"Single"_s, Qt::CaseInsensitive) == 0)
        effect.resRefEnabled = {true, false, false, false, false, false};
    else if (shown.compare(u"Radial"_s, Qt::CaseInsensitive) == 0)
        effect.resRefEnabled[0] = false;
    else if (shown.compare(u"Leveled"_s, Qt::CaseInsensitive) == 0)
        effect.leveledShown = true;
    return effect;
}

SummonPane::SummonPane(QWidget* parent)
    : RowFormPane(parent)
    , ui(std::make_unique<Ui::SummonPane>())
{
    ui->setupUi(this);
    // The Method popup stores its code by the popup rule, then applies the
    // Method rule, also while loading.
    PaneBinding method = popup(kMethod, u"Method"_s);
    method.options = BindOption::WriteBeforeMember;
    method.members = {{u"MethodPopupMenu"_s, u"Change"_s, u"MethodPopupMenu_Change"_s,
                       [this] { MethodPopupMenu_Change(); }}};
    // In load order.
    QList<PaneBinding> table{text(u"Label"_s), method, popup(kControl, u"Control"_s)};
    for (int index = 1; index <= 6; ++index)
        table << text(u"ResRef_%1"_s.arg(index));
    table << text(u"OnSummonScript"_s) << text(u"OnUnSummonScript"_s) << text(u"OnSummonEffect"_s)
          << text(u"OnUnSummonEffect"_s) << text(u"DurationEffect"_s) << text(u"LeveledStart"_s, u"99"_s)
          << text(u"LeveledSteps"_s, u"99"_s) << popup(kProtection, u"Protection"_s)
          << popup(kFormation, u"Formation"_s);
    bind(table);
    // Loading may leave the Method selection as it was, which raises no change;
    // the fields follow the loaded Method all the same.
    binder().addRefresh([this] { applyMethodRule(); });
}

SummonPane::~SummonPane() = default;

void SummonPane::MethodPopupMenu_Change()
{
    applyMethodRule();
}

void SummonPane::applyMethodRule()
{
    const MethodEffect effect = methodEffect(ui->MethodPopupMenu->currentText());
    QLineEdit* const fields[] = {ui->ResRef_1Field, ui->ResRef_2Field, ui->ResRef_3Field,
                                 ui->ResRef_4Field, ui->ResRef_5Field, ui->ResRef_6Field};
    for (std::size_t index = 0; index < effect.resRefEnabled.size(); ++index)
        // A column the table lacks stays closed to edits whatever the Method.
        fields[index]->setEnabled(effect.resRefEnabled[index] &&
                                  (!Base2DA || hasColumn(u"ResRef_%1"_s.arg(index + 1))));
    ui->GroupLeveled->setVisible(effect.leveledShown);
}

} // namespace wg
