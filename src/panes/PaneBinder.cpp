#include "panes/PaneBinder.h"

#include "foundation_gui/KestinUIFunctions.h"
#include "panes/CodeTable.h"
#include "panes/PaneCells.h"
#include "platform/HandlerGuard.h"
#include "platform/RuntimeException.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QWidget>

#include <utility>

namespace wg {

namespace {
const QString kTextChange = QStringLiteral("TextChange");
const QString kLostFocus = QStringLiteral("LostFocus");
const QString kGotFocus = QStringLiteral("GotFocus");
const QString kAction = QStringLiteral("Action");
const QString kChange = QStringLiteral("Change");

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
    for (const PaneBinding& row : std::as_const(m_table))
        resolve(row);
    for (const PaneBinding& row : std::as_const(m_table))
        connectRow(row);
}

PaneBinder::~PaneBinder() = default;

void PaneBinder::resolve(const PaneBinding& row)
{
    switch (row.kind) {
    case BindKind::RowLabel:
    case BindKind::Text:
        m_controls.insert(row.control, controlOf<QLineEdit>(m_form, row.control));
        break;
    case BindKind::TickBox:
        m_controls.insert(row.control, controlOf<QCheckBox>(m_form, row.control));
        break;
    case BindKind::CodePopup:
        if (!row.codes)
            throw NilObjectException(QStringLiteral("The popup %1 has no code table").arg(row.control));
        m_controls.insert(row.control, controlOf<QComboBox>(m_form, row.control));
        break;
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
    for (const PaneHandler& handler : row.members)
        if (!m_controls.contains(handler.control))
            m_controls.insert(handler.control, controlOf<QWidget>(m_form, handler.control));
}

const PaneHandler* PaneBinder::member(const PaneBinding& row, const QString& control, const QString& event) const
{
    for (const PaneHandler& handler : row.members)
        if (handler.control == control && handler.event == event)
            return &handler;
    return nullptr;
}

void PaneBinder::connectRow(const PaneBinding& row)
{
    // A member of the pane's own takes the place of the plain write on its event.
    auto connectEvent = [this](QWidget* control, const QString& event, std::function<void()> run) {
        auto handler = [run = std::move(run)](PaneBinder*) { run(); };
        if (event == kLostFocus) {
            control->installEventFilter(this);
            m_lostFocus.insert(control, [this, handler] { runGuarded([&] { handler(this); }); });
        } else if (event == kGotFocus) {
            control->installEventFilter(this);
            m_gotFocus.insert(control, [this, handler] { runGuarded([&] { handler(this); }); });
        } else if (event == kTextChange) {
            connectHandler(qobject_cast<QLineEdit*>(control), &QLineEdit::textChanged, this, handler);
        } else if (event == kAction) {
            connectHandler(qobject_cast<QCheckBox*>(control), &QCheckBox::toggled, this, handler);
        } else if (event == kChange) {
            connectHandler(qobject_cast<QComboBox*>(control), &QComboBox::currentIndexChanged, this, handler);
        } else {
            throw RuntimeException(QStringLiteral("No such control event: %1").arg(event));
        }
    };
    auto plainEvent = [&]() -> QString {
        switch (row.kind) {
        case BindKind::RowLabel:
            return {};
        case BindKind::Text:
        case BindKind::TalkTableTriple:
            return kTextChange;
        case BindKind::TickBox:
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
    if (!plainEvent.isEmpty() && !member(row, row.control, plainEvent))
        connectEvent(m_controls.value(row.control), plainEvent, [this, row] { writePlain(row); });
    const bool writeOnLostFocus = row.options.testFlag(BindOption::WriteOnLostFocus);
    const bool writeAfterBox = row.options.testFlag(BindOption::WriteAfterBoxAction);
    for (const PaneHandler& handler : row.members) {
        std::function<void()> run = handler.run;
        if (writeOnLostFocus && handler.control == row.control && handler.event == kLostFocus)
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
    if (writeOnLostFocus && !member(row, row.control, kLostFocus))
        connectEvent(m_controls.value(row.control), kLostFocus, [this, row] { writePlain(row); });
}

QStringList PaneBinder::handlerNames() const
{
    QStringList names;
    for (const PaneBinding& row : m_table) {
        if (!row.handler.isEmpty())
            names << row.handler;
        for (const PaneHandler& handler : row.members)
            if (handler.name != row.handler)
                names << handler.name;
    }
    return names;
}

void PaneBinder::writePlain(const PaneBinding& row)
{
    if (m_cells.loadingFlag())
        return;
    QWidget* control = m_controls.value(row.control);
    switch (row.kind) {
    case BindKind::RowLabel:
    case BindKind::Unbound:
        // no column: nothing to store, so nothing is marked edited
        return;
    case BindKind::Text:
    case BindKind::TalkTableTriple:
        m_cells.writeText(row.column, static_cast<QLineEdit*>(control)->text());
        break;
    case BindKind::TickBox:
        m_cells.writeFlag(row.column, static_cast<QCheckBox*>(control)->isChecked());
        break;
    case BindKind::CodePopup: {
        auto* popup = static_cast<QComboBox*>(control);
        m_cells.writeText(row.column, row.codes->onSave(popup->currentIndex() < 0 ? QString() : popup->currentText()));
        break;
    }
    }
    if (row.options.testFlag(BindOption::RefreshGridRow))
        m_cells.refreshGridRow();
}

void PaneBinder::addRefresh(std::function<void()> refresh)
{
    m_refreshes << std::move(refresh);
}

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
        static_cast<QLineEdit*>(control)->setText(m_cells.cell(row.column));
        break;
    case BindKind::TickBox:
        static_cast<QCheckBox*>(control)->setChecked(m_cells.cell(row.column) == u"1");
        break;
    case BindKind::CodePopup: {
        auto* popup = static_cast<QComboBox*>(control);
        const QString cell = m_cells.cell(row.column);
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

void PaneBinder::load()
{
    {
        bool& loading = m_cells.loadingFlag();
        loading = true;
        const auto clear = qScopeGuard([&loading] { loading = false; });
        for (const PaneBinding& row : std::as_const(m_table))
            fill(row);
    }
    for (const auto& refresh : std::as_const(m_refreshes))
        refresh();
}

void PaneBinder::updateTalkTables()
{
    for (const PaneBinding& row : std::as_const(m_table))
        if (row.kind == BindKind::TalkTableTriple)
            m_cells.updateTalkTable(static_cast<QLineEdit*>(m_controls.value(row.control).data()),
                                    static_cast<QCheckBox*>(m_controls.value(row.customBox).data()),
                                    static_cast<QLabel*>(m_controls.value(row.preview).data()));
}

QWidget* PaneBinder::control(const QString& name) const
{
    return m_controls.value(name);
}

QLineEdit* PaneBinder::field(const QString& name) const
{
    return qobject_cast<QLineEdit*>(m_controls.value(name));
}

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
