#pragma once

#include "panes/PaneBinding.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QValidator;
class QWidget;

namespace wg {

class PaneCells;

// The engine of a row form: finds the controls a binding table names in the
// pane's form, connects every row's handlers through connectHandler, fills the
// controls from the row on display under the loading flag, and then runs the
// pane's refreshes in order. A control whose column the table lacks is
// disabled, so no edit is typed in that the table would drop.
//
// The binder belongs to its pane and lives no longer than the form and the
// cells it was given.
class PaneBinder : public QObject {
    Q_OBJECT
public:
    // Throws RuntimeException when the form lacks a control the table names or
    // a control is not of its row's kind.
    PaneBinder(QWidget& form, PaneCells& cells, QList<PaneBinding> table);
    ~PaneBinder() override;

    [[nodiscard]] const QList<PaneBinding>& table() const { return m_table; }
    // The handler names the table connects, in table order.
    [[nodiscard]] QStringList handlerNames() const;

    // Run after every load once the loading flag is clear, in this order.
    void addRefresh(std::function<void()> refresh);

    // Fills every bound control from the row on display under the loading flag
    // (cleared on every exit, also by an error), brings every reference's
    // preview in line with its text, then runs the refreshes.
    void load();
    // Runs `fill` with the loading flag set, so the controls it sets write
    // nothing, and leaves the flag clear on every exit, also by an error.
    void whileLoading(const std::function<void()>& fill);
    // Hands each talk-table triple, in table order, to the pane's update.
    void updateTalkTables();
    // Sets the bit boxes of the raw field `source` from its current text, with
    // the loading flag set so that no box rewrites the field.
    void updateBitBoxes(const QString& source);
    // Writes the column of the control's row as a change of the control would
    // (nothing while loading): code that sets a control to the value it
    // already shows raises no change, yet may rely on the write.
    void writeControl(const QString& control);
    // Brings every reference's preview (and a row reference's Go button) in
    // line with its field's text.
    void refreshReferences();

    [[nodiscard]] QWidget* control(const QString& name) const;
    [[nodiscard]] QLineEdit* field(const QString& name) const;

    // The validator of a digit mask: one "9" per optional digit place ("99"
    // takes "", "7" and "42", never a sign, a letter or a third digit). Throws
    // RuntimeException for a mask of anything else.
    [[nodiscard]] static QValidator* digitMask(const QString& mask, QObject* parent);
    // The row a row reference's text names: a whole number as the foundation
    // writes it ("0", "07", " 7" and "-1" are none) within 32 bits; -1 otherwise.
    [[nodiscard]] static qint32 referencedRow(const QString& text);
    // The name a list reference's text names, trimmed and matched exactly
    // against "0", "1"...; "" otherwise.
    [[nodiscard]] static QString listedName(const QStringList& names, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void resolve(const PaneBinding& row);
    void connectRow(const PaneBinding& row);
    void fill(const PaneBinding& row);
    void writePlain(const PaneBinding& row);
    void showReference(const PaneBinding& row);
    void rewriteBit(const PaneBinding& row);
    [[nodiscard]] static bool bitOf(const PaneBinding& row, const QString& raw);
    [[nodiscard]] const PaneHandler* member(const PaneBinding& row, const QString& control, const QString& event) const;

    QWidget& m_form;
    PaneCells& m_cells;
    QList<PaneBinding> m_table;
    QHash<QString, QPointer<QWidget>> m_controls;
    QHash<QObject*, std::function<void()>> m_lostFocus;  ///< focus-out handlers by field
    QHash<QObject*, std::function<void()>> m_gotFocus;   ///< focus-in handlers by field
    QList<std::function<void()>> m_refreshes;
};

} // namespace wg
