/*
 * Stands between the binder and one row of Base2DA. The pane hands itself over twice, as the form
 * and as the cells, so the binder's load calls back into the readers here and its edits return
 * through the writers. iCurentRow is the shared state that picks the row for cell(), rowLabel()
 * and the grid refresh.
 */
#include "panes/RowFormPane.h"

#include "editors/WindDoc2DA.h"
#include "formats/TwoDayer.h"
#include "panes/CaptionFit.h"
#include "panes/PaneBinder.h"
#include "panes/TabPanel.h"

#include <QCheckBox>

#include <utility>

namespace wg {

RowFormPane::RowFormPane(QWidget* parent)
    : ContainerPane(parent)
{
}

RowFormPane::~RowFormPane() = default;

// The derived pane must have set up its form by now, since the tab panels and controls are
// searched for among its children. Until this has run, m_binder is null and binder() must not be
// called.
void RowFormPane::bind(QList<PaneBinding> table)
{
    for (TabPanel* panel : findChildren<TabPanel*>())
        panel->syncTabs();
    CaptionFit::apply(*this);
    m_binder = new PaneBinder(*this, *this, std::move(table));
}

void RowFormPane::LoadDataRows(qint32 row)
{
    if (!Base2DA)
        return;
    // Set before the load, because the binder reads the cells through this row number.
    iCurentRow = row;
    m_binder->load();
}

QString RowFormPane::cell(const QString& column) const
{
    return Base2DA ? Base2DA->getValue(iCurentRow, column, true) : QString();
}

QString RowFormPane::rowLabel() const
{
    return Base2DA ? Base2DA->getValue(iCurentRow, 0, true) : QString();
}

bool RowFormPane::hasColumn(const QString& column) const
{
    // Without a table the answer is false, as for a column that cannot be written.
    return Base2DA && writableColumn(*Base2DA, column);
}

void RowFormPane::writeText(const QString& column, const QString& value)
{
    Save2daValue(column, value);
}

void RowFormPane::writeFlag(const QString& column, bool value)
{
    Save2daValue(column, value);
}

void RowFormPane::refreshGridRow()
{
    parentWindow("RowFormPane.refreshGridRow").reloadRow(iCurentRow);
}

void RowFormPane::toggleTalkTable(QLineEdit* field, bool custom)
{
    ToggleTLKCheckBox(field, custom);
}

void RowFormPane::updateTalkTable(QLineEdit* field, QCheckBox* box, QLabel* preview)
{
    UpdateCustomTLKFields(field, box, preview);
}

QString RowFormPane::cellOfRow(qint32 row, const QString& column, bool starsAsEmpty) const
{
    return Base2DA ? Base2DA->getValue(row, column, starsAsEmpty) : QString();
}

void RowFormPane::showRow(qint32 row)
{
    parentWindow("RowFormPane.showRow").ToggleDataShowRow(row);
}

// From "NameField" come "NameField_TextChange", "NameField_LostFocus" and the preview
// "NameFieldPreview", so the form's label must bear that last name.
PaneBinding RowFormPane::talkTableTriple(const QString& column, const QString& field, const QString& box,
                                         std::function<void()> lostFocus, std::function<void()> boxAction)
{
    return {BindKind::TalkTableTriple,
            column,
            field,
            field + QStringLiteral("_TextChange"),
            nullptr,
            BindOption::WriteOnLostFocus | BindOption::WriteAfterBoxAction,
            box,
            field + QStringLiteral("Preview"),
            {{field, QStringLiteral("LostFocus"), field + QStringLiteral("_LostFocus"), std::move(lostFocus)},
             {box, QStringLiteral("Action"), box + QStringLiteral("_Action"), std::move(boxAction)}}};
}

void RowFormPane::toggleReference(const QString& field, const QString& box)
{
    // While a row is loading, a change of the box only shows what the cell holds and must not
    // convert it.
    if (bLoading)
        return;
    // `box` must name a QCheckBox, as the cast gives null for any other control.
    ToggleTLKCheckBox(binder().field(field), qobject_cast<QCheckBox*>(binder().control(box))->isChecked());
}

} // namespace wg
