/*
 * Ties a form's widgets to the cells of a table row, as a list of PaneBinding rows describes.
 * Construction looks up the controls and connects their handlers; load() then copies cells into
 * controls, and a change travels back through writePlain() to PaneCells. Bit boxes take a detour:
 * they rewrite the text of a raw field, whose own change handler stores the column. Both
 * directions share the loading flag of PaneCells, which is on while controls are filled so that
 * the signals this raises store nothing.
 */
#include "panes/PaneBinder.h"

#include "foundation_gui/KestinUIFunctions.h"
#include "foundation/KestinUtilities.h"
#include "panes/CodeTable.h"
#include "panes/PackedNumber.h"
#include "panes/PaneCells.h"
#include "platform/HandlerGuard.h"
#include "platform/RuntimeException.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QWidget>

#include <limits>
#include <utility>

namespace wg {

namespace {
// Bindings name events by these exact texts. connectRow() compares against them and throws on any
// other spelling.
const QString kTextChange = QStringLiteral("TextChange");
const QString kLostFocus = QStringLiteral("LostFocus");
const QString kGotFocus = QStringLiteral("GotFocus");
const QString kAction = QStringLiteral("Action");
const QString kChange = QStringLiteral("Change");

// Looks the name up as a plain QWidget first, so that a missing control and one of the wrong class
// give different errors. The search goes through all nested children of the form.
template <class T>
T* controlOf(QWidget& form, const QString& name)
{
    QWidget* found = form.findChild<QWidget*>(name);
    if (!found)
        throw NilObjectException(QStringLiteral("The form has no control %1").arg(name));
    T* typed = qobject_cast<T*>(found);
    if (!typed)
        throw RuntimeException(QStringLiteral("The control %1 is a %2, not a %3")
                                   .arg(name, QString::fromLatin1(found->metaObject()->className()),
                                        QString::fromLatin1(T::staticMetaObject.className())));
    return typed;
}
} // namespace

PaneBinder::PaneBinder(QWidget& form, PaneCells& cells, QList<PaneBinding> table)
    : QObject(&form)
    , m_form(form)
    , m_cells(cells)
    , m_table(std::move(table))
{
    // All rows are resolved before any is connected, since a row's members may name controls that
    // belong to a later row. It also means that rebuilding popup separators in resolve() happens
    // before a change handler is attached and can't cause a write.
    for (const PaneBinding& row : std::as_const(m_table))
        resolve(row);
    for (const PaneBinding& row : std::as_const(m_table))
        connectRow(row);
}

PaneBinder::~PaneBinder() = default;

// Checks one row and records its controls under their names. A faulty table therefore throws while
// the pane is being built, and the later static_casts can rely on the classes checked here.
void PaneBinder::resolve(const PaneBinding& row)
{
    switch (row.kind) {
    case BindKind::RowLabel:
    case BindKind::Text:
        m_controls.insert(row.control, controlOf<QLineEdit>(m_form, row.control));
        break;
    case BindKind::RowReference:
        m_controls.insert(row.control, controlOf<QLineEdit>(m_form, row.control));
        m_controls.insert(row.preview, controlOf<QLabel>(m_form, row.preview));
        m_controls.insert(row.goButton, controlOf<QPushButton>(m_form, row.goButton));
        break;
    case BindKind::ListReference:
        if (!row.names)
            throw NilObjectException(QStringLiteral("The reference %1 has no list").arg(row.control));
        m_controls.insert(row.control, controlOf<QLineEdit>(m_form, row.control));
        m_controls.insert(row.preview, controlOf<QLabel>(m_form, row.preview));
        break;
    case BindKind::BitBox:
        // The bit is used as a shift count on a 32-bit value, so only 0 to 31 are allowed.
        if (row.bit < 0 || row.bit > 31)
            throw OutOfBoundsException(QStringLiteral("The box %1 names bit %2").arg(row.control).arg(row.bit));
        m_controls.insert(row.control, controlOf<QCheckBox>(m_form, row.control));
        // Several boxes may share one raw field, and that field may have a row of its own; it is
        // looked up only if still unknown.
        if (!m_controls.contains(row.source))
            m_controls.insert(row.source, controlOf<QLineEdit>(m_form, row.source));
        break;
    case BindKind::LetterBox:
        if (row.value.size() != 1)
            throw RuntimeException(QStringLiteral("The box %1 has no single letter").arg(row.control));
        [[fallthrough]];
    case BindKind::TickBox:
    case BindKind::ValueBox:
        m_controls.insert(row.control, controlOf<QCheckBox>(m_form, row.control));
        break;
    case BindKind::CodePopup: {
        if (!row.codes)
            throw NilObjectException(QStringLiteral("The popup %1 has no code table").arg(row.control));
        auto* popup = controlOf<QComboBox>(m_form, row.control);
        m_controls.insert(row.control, popup);
        // The list's own "-" rows are separators no click or key can choose.
        for (int index = 0; index < popup->count(); ++index)
            if (popup->itemText(index) == u"-" &&
                popup->itemData(index, Qt::AccessibleDescriptionRole).toString() != u"separator") {
                // Removing and inserting at the same index keeps the count and the positions of
                // the other rows. insertSeparator leaves the new row without text, so "-" is put
                // back.
                popup->removeItem(index);
                popup->insertSeparator(index);
                popup->setItemText(index, QStringLiteral("-"));
            }
        break;
    }
    case BindKind::TalkTableTriple:
        m_controls.insert(row.control, controlOf<QLineEdit>(m_form, row.control));
        m_controls.insert(row.customBox, controlOf<QCheckBox>(m_form, row.customBox));
        m_controls.insert(row.preview, controlOf<QLabel>(m_form, row.preview));
        break;
    case BindKind::Unbound: {
        QWidget* control = controlOf<QWidget>(m_form, row.control);
        if (!qobject_cast<QLineEdit*>(control) && !qobject_cast<QCheckBox*>(control)
            && !qobject_cast<QComboBox*>(control))
            throw RuntimeException(QStringLiteral("The control %1 is a %2, not a field, box or popup")
                                       .arg(row.control, QString::fromLatin1(control->metaObject()->className())));
        m_controls.insert(row.control, control);
        break;
    }
    }
    // A mask belongs only on a row whose control is a QLineEdit, as field() gives null for other
    // classes. The validator limits typing, not setText(), so a loaded cell such as "****" still
    // shows.
    if (!row.mask.isEmpty())
        field(row.control)->setValidator(digitMask(row.mask, field(row.control)));
    // Members may listen to controls that no binding row names; any widget class is accepted at
    // this point.
    for (const PaneHandler& handler : row.members)
        if (!m_controls.contains(handler.control))
            m_controls.insert(handler.control, controlOf<QWidget>(m_form, handler.control));
}

// Accepts masks made of nines only, and their count is the greatest length: "999" becomes
// [0-9]{0,3}. Zero digits are allowed, so the user can clear the field. The validator belongs to
// `parent`.
QValidator* PaneBinder::digitMask(const QString& mask, QObject* parent)
{
    if (mask.isEmpty() || mask.count(u'9') != mask.size())
        throw RuntimeException(QStringLiteral("No such digit mask: %1").arg(mask));
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(mask.size())),
                                           parent);
}

// Gives the row a reference text points to, or -1 for empty, non-integer, negative or too large
// text. "12" gives 12, while "2147483648" is one past the limit and gives -1.
qint32 PaneBinder::referencedRow(const QString& text)
{
    if (text.isEmpty() || !KestinUtilities::IsStringAnInteger(text))
        return -1;
    bool ok = false;
    const qlonglong row = text.toLongLong(&ok);
    // A number past 32 bits names no row rather than a wrapped one.
    return ok && row >= 0 && row <= std::numeric_limits<qint32>::max() ? static_cast<qint32>(row) : -1;
}

// Compares the trimmed text with each index written in decimal, so " 3 " finds the fourth name but
// "03" finds none. An index past the end gives an empty text.
QString PaneBinder::listedName(const QStringList& names, const QString& text)
{
    const QString wanted = text.trimmed();
    for (qsizetype index = 0; index < names.size(); ++index)
        if (wanted == QString::number(index))
            return names.at(index);
    return {};
}

// Returns the first match, or null. The pointer leads into `row.members` and is valid only as long
// as that row is.
const PaneHandler* PaneBinder::member(const PaneBinding& row, const QString& control, const QString& event) const
{
    for (const PaneHandler& handler : row.members)
        if (handler.control == control && handler.event == event)
            return &handler;
    return nullptr;
}

// Connects one row in a fixed order: the plain write or bit rewrite, the reference preview, the go
// button, then the members. Qt calls slots in the order they were connected, so for signals such
// as textChanged this is also the order in which they run.
void PaneBinder::connectRow(const PaneBinding& row)
{
    // A member of the pane's own takes the place of the plain write on its event.
    auto connectEvent = [this](QWidget* control, const QString& event, std::function<void()> run) {
        auto handler = [run = std::move(run)](PaneBinder*) { run(); };
        // QWidget has no signal for gaining or losing focus, so these two events are caught in
        // eventFilter() and looked up by control.
        if (event == kLostFocus) {
            control->installEventFilter(this);
            m_lostFocus.insert(control, [this, handler] { runGuarded([&] { handler(this); }); });
        } else if (event == kGotFocus) {
            control->installEventFilter(this);
            m_gotFocus.insert(control, [this, handler] { runGuarded([&] { handler(this); }); });
        } else if (event == kTextChange) {
            // textChanged, toggled and currentIndexChanged also fire when code sets the value. Bit
            // boxes depend on this to get their raw field stored, and it is why the writing
            // methods must test the loading flag.
            connectHandler(qobject_cast<QLineEdit*>(control), &QLineEdit::textChanged, this, handler);
        } else if (event == kAction && !qobject_cast<QCheckBox*>(control) && qobject_cast<QPushButton*>(control)) {
            // A push button's action is its press.
            connectHandler(qobject_cast<QPushButton*>(control), &QPushButton::clicked, this, handler);
        } else if (event == kAction) {
            connectHandler(qobject_cast<QCheckBox*>(control), &QCheckBox::toggled, this, handler);
        } else if (event == kChange) {
            connectHandler(qobject_cast<QComboBox*>(control), &QComboBox::currentIndexChanged, this, handler);
        } else {
            throw RuntimeException(QStringLiteral("No such control event: %1").arg(event));
        }
    };
    // Works out the event on which this kind of row stores its value. An empty result means that
    // nothing is stored; for Unbound the event follows from the widget's class.
    auto plainEvent = [&]() -> QString {
        switch (row.kind) {
        case BindKind::RowLabel:
            return {};
        case BindKind::Text:
        case BindKind::TalkTableTriple:
        case BindKind::RowReference:
        case BindKind::ListReference:
            return kTextChange;
        case BindKind::TickBox:
        case BindKind::BitBox:
        case BindKind::ValueBox:
        case BindKind::LetterBox:
            return kAction;
        case BindKind::CodePopup:
            return kChange;
        case BindKind::Unbound: {
            QWidget* control = m_controls.value(row.control);
            if (qobject_cast<QLineEdit*>(control))
                return kTextChange;
            return qobject_cast<QCheckBox*>(control) ? kAction : kChange;
        }
        }
        return {};
    }();
    if (row.kind == BindKind::BitBox) {
        // The bit is rewritten first; a member on the box is the follow-up.
        connectEvent(m_controls.value(row.control), kAction, [this, row] { rewriteBit(row); });
    } else if (!plainEvent.isEmpty() && !member(row, row.control, plainEvent)) {
        // The closures capture `row` by copy, so they don't depend on a reference into the table.
        connectEvent(m_controls.value(row.control), plainEvent, [this, row] { writePlain(row); });
    }
    if (row.kind == BindKind::RowReference || row.kind == BindKind::ListReference)
        // The preview follows every text, loads included.
        connectEvent(m_controls.value(row.control), kTextChange, [this, row] { showReference(row); });
    if (row.kind == BindKind::RowReference)
        connectHandler(static_cast<QPushButton*>(m_controls.value(row.goButton).data()), &QPushButton::clicked, this,
                       [row](PaneBinder* self) {
                           // The text is read at the moment of the press, so the jump follows the
                           // field's present content; -1 does nothing.
                           const qint32 target = referencedRow(self->field(row.control)->text());
                           if (target >= 0)
                               self->m_cells.showRow(target);
                       });
    const bool writeOnLostFocus = row.options.testFlag(BindOption::WriteOnLostFocus);
    const bool writeAfterBox = row.options.testFlag(BindOption::WriteAfterBoxAction);
    const bool writeBeforeMember = row.options.testFlag(BindOption::WriteBeforeMember);
    // At most one of the branches below wraps a member. They differ in whether the plain write
    // comes before the member or after it.
    for (const PaneHandler& handler : row.members) {
        std::function<void()> run = handler.run;
        if (writeOnLostFocus && handler.control == row.control && handler.event == kLostFocus)
            run = [this, row, inner = handler.run] {
                writePlain(row);
                inner();
            };
        else if (row.kind == BindKind::BitBox && handler.control == row.control && handler.event == kAction)
            // A box set while loading rewrites nothing, so nothing follows.
            run = [this, inner = handler.run] {
                if (!m_cells.loadingFlag())
                    inner();
            };
        else if (writeBeforeMember && handler.control == row.control && handler.event == plainEvent)
            // The write skips itself while loading; the member runs either way.
            run = [this, row, inner = handler.run] {
                writePlain(row);
                inner();
            };
        else if (writeAfterBox && handler.control == row.customBox && handler.event == kAction)
            run = [this, row, inner = handler.run] {
                inner();
                writePlain(row);
            };
        connectEvent(m_controls.value(handler.control), handler.event, run);
    }
    // The loop above adds the write only around an existing LostFocus member; without one it needs
    // a connection of its own.
    if (writeOnLostFocus && !member(row, row.control, kLostFocus))
        connectEvent(m_controls.value(row.control), kLostFocus, [this, row] { writePlain(row); });
}

// Lists names in table order. A member named like the row's own handler is left out, so it appears
// once: an unbound "NameField1" with a focus member gives "NameField1_TextChange", then
// "NameField1_LostFocus".
QStringList PaneBinder::handlerNames() const
{
    QStringList names;
    for (const PaneBinding& row : m_table) {
        if (!row.handler.isEmpty())
            names << row.handler;
        if (row.kind == BindKind::RowReference)
            names << row.goButton + QStringLiteral("_Action");
        for (const PaneHandler& handler : row.members)
            if (handler.name != row.handler)
                names << handler.name;
    }
    return names;
}

// Stores one control's value in its column. It returns at once while loading; otherwise filling
// the form would write the cells just read straight back and mark the row as edited.
void PaneBinder::writePlain(const PaneBinding& row)
{
    if (m_cells.loadingFlag())
        return;
    QWidget* control = m_controls.value(row.control);
    // A row may load from one column and store in another; without a separate write column both
    // are the same.
    const QString& column = row.writeColumn.isEmpty() ? row.column : row.writeColumn;
    switch (row.kind) {
    case BindKind::RowLabel:
    case BindKind::BitBox:   // writes through its raw field's own row
    case BindKind::Unbound:  // no column: nothing to store, so nothing is marked edited
        return;
    case BindKind::Text:
    case BindKind::TalkTableTriple:
    case BindKind::RowReference:
    case BindKind::ListReference:
        m_cells.writeText(column, static_cast<QLineEdit*>(control)->text());
        break;
    case BindKind::TickBox:
        m_cells.writeFlag(column, static_cast<QCheckBox*>(control)->isChecked());
        break;
    case BindKind::ValueBox: {
        // A box with value "4" stores "4" when ticked and "0" when not.
        const QString value = static_cast<QCheckBox*>(control)->isChecked() ? row.value : QStringLiteral("0");
        // An unchanged cell is neither written nor marked.
        if (m_cells.cell(row.column) != value)
            m_cells.writeText(column, value);
        break;
    }
    case BindKind::CodePopup: {
        auto* popup = static_cast<QComboBox*>(control);
        // With no row chosen, the code table is given an empty text, even if the popup has an edit
        // field with something typed in it.
        m_cells.writeText(column, row.codes->onSave(popup->currentIndex() < 0 ? QString() : popup->currentText()));
        break;
    }
    case BindKind::LetterBox: {
        // Whichever box changed, the column gets every ticked letter, in table order.
        QString letters;
        // With boxes A, B and C of which A and C are ticked, the cell becomes "AC". It is rebuilt
        // from the boxes alone, so characters that no box stands for are not kept.
        for (const PaneBinding& other : std::as_const(m_table))
            if (other.kind == BindKind::LetterBox && other.column == row.column &&
                static_cast<QCheckBox*>(m_controls.value(other.control).data())->isChecked())
                letters += other.value;
        m_cells.writeText(column, letters);
        break;
    }
    }
    if (row.options.testFlag(BindOption::RefreshGridRow))
        m_cells.refreshGridRow();
}

// Redraws the preview from the field's text, not from the stored cell, so it also works while
// loading, when nothing is written. List references take the name from their own list; row
// references read `lookupColumn` in the target row.
void PaneBinder::showReference(const PaneBinding& row)
{
    const QString text = field(row.control)->text();
    auto* preview = static_cast<QLabel*>(m_controls.value(row.preview).data());
    if (row.kind == BindKind::ListReference) {
        preview->setText(listedName(*row.names, text));
        return;
    }
    const qint32 target = referencedRow(text);
    preview->setText(target < 0 ? QString()
                                : m_cells.cellOfRow(target, row.lookupColumn,
                                                    row.options.testFlag(BindOption::PreviewStarsAsEmpty)));
    // The go button shows only beside a preview with text, so it is hidden for an invalid
    // reference and also for a row whose looked-up cell is blank.
    m_controls.value(row.goButton)->setVisible(!preview->text().isEmpty());
}

// Shifts the wanted bit down to position 0 and tests it. Raw "5" is binary 101, so bit 2 is set
// and bit 1 is not; "-5" is 0xFFFFFFFB, where bit 2 is clear. HexNotation selects the reader that
// suits the cell's notation.
bool PaneBinder::bitOf(const PaneBinding& row, const QString& raw)
{
    const quint32 value = row.options.testFlag(BindOption::HexNotation)
                              ? static_cast<quint32>(KestinUtilities::GetRawInteger(raw))
                              : PackedNumber::read(raw);
    return (value >> row.bit) & 1u;
}

// Changes one bit in the raw field's text and leaves storing to that field's handler. It starts
// from the text on screen, so an edit in the raw field is kept even if it has not reached the
// table.
void PaneBinder::rewriteBit(const PaneBinding& row)
{
    if (m_cells.loadingFlag())
        return;
    QLineEdit* raw = field(row.source);
    const quint32 mask = 1u << row.bit;
    const bool on = static_cast<QCheckBox*>(m_controls.value(row.control).data())->isChecked();
    if (row.options.testFlag(BindOption::HexNotation)) {
        // Bits are counted from 1 there; the other bits stay as the whole text reads.
        raw->setText(KestinUtilities::SwapBitValueInString(row.bit + 1, on, raw->text(), QStringLiteral("Hex")));
        return;
    }
    // With raw "5", ticking bit 1 gives mask 2 and 5 | 2 = 7, written as "7". Ticking bit 31 of an
    // empty field gives "-2147483648", and clearing the last set bit leaves the field empty.
    const quint32 value = PackedNumber::insert(PackedNumber::read(raw->text()), on ? mask : 0u, mask);
    // The raw field's own change handler writes the column.
    raw->setText(PackedNumber::write(value));
}

// Refreshes run at the end of each load(), in the order they were added.
void PaneBinder::addRefresh(std::function<void()> refresh)
{
    m_refreshes << std::move(refresh);
}

// Sets one control from its cell. The setters raise the same signals as a user's edit, so this
// must run inside whileLoading(). Row labels and unbound controls return early and keep their
// enabled state.
void PaneBinder::fill(const PaneBinding& row)
{
    QWidget* control = m_controls.value(row.control);
    switch (row.kind) {
    case BindKind::RowLabel:
        static_cast<QLineEdit*>(control)->setText(m_cells.rowLabel());
        return;
    case BindKind::Unbound:
        return;
    case BindKind::Text:
    case BindKind::TalkTableTriple:
    case BindKind::RowReference:
    case BindKind::ListReference:
        static_cast<QLineEdit*>(control)->setText(m_cells.cell(row.column));
        break;
    case BindKind::TickBox:
        // Only the exact text "1" ticks the box; "****", an empty cell and "01" leave it clear.
        static_cast<QCheckBox*>(control)->setChecked(m_cells.cell(row.column) == u"1");
        break;
    case BindKind::ValueBox:
        static_cast<QCheckBox*>(control)->setChecked(m_cells.cell(row.column) == row.value);
        break;
    case BindKind::BitBox:
        static_cast<QCheckBox*>(control)->setChecked(bitOf(row, m_cells.cell(row.column)));
        break;
    case BindKind::LetterBox:
        // Case is ignored here, so a cell holding "l" ticks the box for "L"; saving writes the
        // letter as the binding spells it.
        static_cast<QCheckBox*>(control)->setChecked(m_cells.cell(row.column).contains(row.value, Qt::CaseInsensitive));
        break;
    case BindKind::CodePopup: {
        auto* popup = static_cast<QComboBox*>(control);
        const QString cell = m_cells.cell(row.column);
        // With KeepAppendedCase, a text that is to be appended is taken as the cell spells it, in
        // place of the text the code table chose.
        CodeTable::LoadChoice choice = row.codes->onLoad(cell);
        if (choice.append && row.options.testFlag(BindOption::KeepAppendedCase))
            choice.text = cell;
        popup->setCurrentIndex(KestinUIFunctions::IndexOfPopupRow(popup, choice.text, choice.append, choice.append));
        break;
    }
    }
    // An edit the table would drop is not offered.
    const bool known = m_cells.hasColumn(row.column);
    control->setEnabled(known);
    if (row.kind == BindKind::TalkTableTriple)
        m_controls.value(row.customBox)->setEnabled(known);
}

// Fills the form in table order. The loading flag is off again before the added refreshes run, so
// a control they change is stored like a user's edit.
void PaneBinder::load()
{
    whileLoading([this] {
        for (const PaneBinding& row : std::as_const(m_table))
            fill(row);
    });
    // An unchanged text raises no change; every preview follows the load all the same.
    refreshReferences();
    for (const auto& refresh : std::as_const(m_refreshes))
        refresh();
}

void PaneBinder::whileLoading(const std::function<void()>& fill)
{
    // The guard clears the flag even if `fill` throws; if it stayed on, no later edit would be
    // stored. The flag is not a count: when calls are nested, the inner one ends loading for both.
    bool& loading = m_cells.loadingFlag();
    loading = true;
    const auto clear = qScopeGuard([&loading] { loading = false; });
    fill();
}

// Hands the three controls of each talk-table row to PaneCells. load() does not call this itself.
void PaneBinder::updateTalkTables()
{
    for (const PaneBinding& row : std::as_const(m_table))
        if (row.kind == BindKind::TalkTableTriple)
            m_cells.updateTalkTable(static_cast<QLineEdit*>(m_controls.value(row.control).data()),
                                    static_cast<QCheckBox*>(m_controls.value(row.customBox).data()),
                                    static_cast<QLabel*>(m_controls.value(row.preview).data()));
}

// Brings the boxes into line with the raw field's text, without waiting for the cell. The loading
// flag stops the toggles from running rewriteBit(), which would replace the text being typed:
// "4294967295" would turn into "-1".
void PaneBinder::updateBitBoxes(const QString& source)
{
    const QString raw = field(source) ? field(source)->text() : QString();
    whileLoading([&] {
        for (const PaneBinding& row : std::as_const(m_table))
            if (row.kind == BindKind::BitBox && row.source == source)
                static_cast<QCheckBox*>(m_controls.value(row.control).data())->setChecked(bitOf(row, raw));
    });
}

// Stores a control's value on request, using the first row that names it. While loading this still
// does nothing; an unknown name throws.
void PaneBinder::writeControl(const QString& control)
{
    for (const PaneBinding& row : std::as_const(m_table))
        if (row.control == control) {
            writePlain(row);
            return;
        }
    throw NilObjectException(QStringLiteral("No binding row has the control %1").arg(control));
}

// Also serves when the names being looked up have changed but the reference texts have not, since
// no textChanged comes then.
void PaneBinder::refreshReferences()
{
    for (const PaneBinding& row : std::as_const(m_table))
        if (row.kind == BindKind::RowReference || row.kind == BindKind::ListReference)
            showReference(row);
}

// Gives null for a name that resolve() did not record.
QWidget* PaneBinder::control(const QString& name) const
{
    return m_controls.value(name);
}

// Gives null both for an unknown name and for a control that is not a QLineEdit.
QLineEdit* PaneBinder::field(const QString& name) const
{
    return qobject_cast<QLineEdit*>(m_controls.value(name));
}

// Runs the stored focus handler before the widget itself sees the event, then passes the event on
// as usual. Focus is also lost when the window is deactivated, so a LostFocus handler may run
// without the user moving to another field.
bool PaneBinder::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        const auto found = m_lostFocus.constFind(watched);
        if (found != m_lostFocus.constEnd())
            (*found)();
    } else if (event->type() == QEvent::FocusIn) {
        const auto found = m_gotFocus.constFind(watched);
        if (found != m_gotFocus.constEnd())
            (*found)();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace wg
