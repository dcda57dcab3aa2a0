#include "editors/ContainerPane.h"

#include "editors/WindDoc2DA.h"
#include "formats/TwoDayer.h"
#include "foundation/KestinUtilities.h"
#include "platform/RuntimeException.h"
#include "foundation/LeadingNumber.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <limits>

namespace wg {

namespace {

// The column `column` names in `table`: its name first, else a column number
// written plainly ("5"); -1 when neither.
qint32 columnIndex(const TwoDayer& table, const QString& column)
{
    const qint32 id = table.getColumnId(column);
    if (id >= 0)
        return id;
    const QString t = column.trimmed();
    if (t.isEmpty() || (t.size() > 1 && t.at(0) == u'0'))
        return -1;
    bool ok = false;
    const qint32 value = t.toInt(&ok);
    return ok && value >= 0 && QString::number(value) == t ? value : -1;
}

// The number a reference field starts with (0 when it starts with none),
// clamped to the 32-bit range.
qint32 leadingNumber(const QString& text) { return LeadingNumber::whole32(text); }

} // namespace

ContainerPane::ContainerPane(QWidget* parent) : QWidget(parent) {}

ContainerPane::~ContainerPane() = default;

void ContainerPane::LoadDataRows(qint32) {}

void ContainerPane::SaveDataRows()
{
    if (iCurentRow == -1)
        return;
    parentWindow("SaveDataRows").reloadRow(iCurentRow);
}

void ContainerPane::SetBase2da(TwoDayer* table, WindDoc2DA* window)
{
    Base2DA = table;
    dParentWindow = window;
}

void ContainerPane::FlagDocumentDirty() { parentWindow("FlagDocumentDirty").SetDocumentEdited(true); }

WindDoc2DA& ContainerPane::parentWindow(const char* operation) const
{
    if (!dParentWindow)
        throw NilObjectException(QStringLiteral("%1: the pane has no window").arg(QLatin1String(operation)));
    return *dParentWindow;
}

bool ContainerPane::writableColumn(const TwoDayer& table, const QString& column)
{
    return columnIndex(table, column) >= 0;
}

void ContainerPane::Save2daValue(const QString& column, const QString& value)
{
    if (!Base2DA)
        throw NilObjectException(QStringLiteral("Save2daValue: the pane has no table"));
    WindDoc2DA& window = parentWindow("Save2daValue");
    // no row loaded yet: there is no cell to write
    if (iCurentRow < 0)
        return;
    // a column the table lacks is written nowhere, so nothing changed
    const qint32 c = columnIndex(*Base2DA, column);
    if (c < 0)
        return;
    const QString old = Base2DA->getValue(iCurentRow, c, true);
    // letter case counts: "fireball" -> "Fireball" is an edit
    if (old != value)
        FlagDocumentDirty();
    TwoDayer* current = window.Base2DA.get();
    if (!current)
        throw NilObjectException(QStringLiteral("Save2daValue: the window has no table"));
    const qint32 windowColumn = columnIndex(*current, column);
    if (windowColumn >= 0)
        current->setValue(iCurentRow, windowColumn, value, true);
    if (current != Base2DA)
        Base2DA->setValue(iCurentRow, c, value, true);
}

void ContainerPane::Save2daValue(const QString& column, bool value)
{
    if (!Base2DA)
        throw NilObjectException(QStringLiteral("Save2daValue: the pane has no table"));
    (void)parentWindow("Save2daValue");  // fails without a window, as the text form does
    if (iCurentRow < 0)
        return;
    const qint32 c = columnIndex(*Base2DA, column);
    if (c < 0)
        return;
    const QString old = Base2DA->getValue(iCurentRow, c, true);
    QString text;
    if (value)
        text = QStringLiteral("1");
    else if (!old.isEmpty() && old != QStringLiteral("****"))
        text = QStringLiteral("0");
    Save2daValue(column, text);
}

void ContainerPane::ToggleTLKCheckBox(QLineEdit* field, bool custom)
{
    if (!dParentWindow || !field || bLoading)
        return;
    const QString text = field->text();
    if (text.isEmpty() || !KestinUtilities::IsStringAnInteger(text))
        return;
    bool ok = false;
    const qint32 n = text.toInt(&ok);
    if (!ok)
        return;
    bSwappingTLK = true;
    field->setText(QString::number(dParentWindow->ConvertOffset(n, custom ? QStringLiteral("Custom") : QString())));
    bSwappingTLK = false;
}

void ContainerPane::UpdateCustomTLKFields(QLineEdit* field, QCheckBox* box, QLabel* label)
{
    if (!field || !box)
        throw NilObjectException(QStringLiteral("UpdateCustomTLKFields: a control is missing"));
    bLoading = true;
    const qint32 n = leadingNumber(field->text());
    if (!bSwappingTLK)
        box->setChecked(n > WindDoc2DA::kCustomTlkOffset);
    if (label) {
        if (field->text().isEmpty()) {
            label->clear();
        } else {
            WindDoc2DA& window = parentWindow("UpdateCustomTLKFields");
            if (!window.DialogObject)
                window.OpenTLK();
            // Talk-table texts end their lines with CR, which a label does not break on; shown as
            // plain text, so that tags in a text neither hide its line breaks nor format it.
            // A read the talk table refuses is told where its text would show.
            QString refusal;
            QString text = window.viewOffset(n, &refusal);
            if (!refusal.isEmpty())
                text = refusal;
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            text.replace(u'\r', u'\n');
            label->setTextFormat(Qt::PlainText);
            label->setText(text);
        }
    }
    bLoading = false;
}

} // namespace wg
