#pragma once

#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace wg {

class CodeTable;

// How a bound control shows and writes its column.
enum class BindKind {
    RowLabel,        ///< column 0 in a read-only field; never written
    Text,            ///< a text field; every change writes the whole text
    TickBox,         ///< a check box; ticked only by "1"; writes "1"/"0", blank kept blank
    CodePopup,       ///< a popup of a `CodeTable`; writes the chosen row's code
    TalkTableTriple, ///< a reference field with its custom box and preview label
    RowReference,    ///< a field naming a row of the same table, its preview of that row and its Go button
    ListReference,   ///< a field naming an entry of a fixed list (0, 1, 2...) and its preview of the name
    BitBox,          ///< a check box bound to one bit of a raw field's packed number
    Unbound,         ///< a field, box or popup of no column: its handler is connected and guarded, writes
                     ///< nothing and marks nothing; a load leaves the control as the user set it
    ValueBox,        ///< a check box ticked exactly by `value`; writes it or "0", only when the cell changes
    LetterBox,       ///< one of the check boxes over one column, ticked when its letter (`value`) occurs in
                     ///< the lower-cased cell; a change writes the ticked boxes' letters in table order
};

enum class BindOption {
    None = 0,
    RefreshGridRow = 1,  ///< after the write, the window's grid shows the row again
    WriteOnLostFocus = 2,  ///< a field's focus-out writes its column, before its LostFocus member
    WriteAfterBoxAction = 4,  ///< a triple's box click writes the field again, after the box's member
    KeepAppendedCase = 8,  ///< a popup cell the code table lacks is appended as spelt, not lower-cased
    PreviewStarsAsEmpty = 16,  ///< a row reference's preview reads a "****" cell as empty
    WriteBeforeMember = 32,  ///< the control's own change writes its column, then runs the member on that change
    HexNotation = 64,  ///< a bit box reads the whole raw text as a raw integer and writes "0x" and upper-case
                       ///< hex digits, an even count of at least two
};
Q_DECLARE_FLAGS(BindOptions, BindOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(BindOptions)

// A handler of the pane's own, named as the program names it
// ("STRING_REFField_LostFocus"), on one event of one control.
struct PaneHandler {
    QString control;
    QString event;  ///< "TextChange", "LostFocus", "GotFocus", "Action" or "Change"
    QString name;
    std::function<void()> run;
};

// One row of a pane's binding table: the one place where a control's column,
// kind and handlers are named. Rows are listed in the order the pane loads
// them. A row's plain handler (`handler`) only writes its column; handlers that
// do more are listed in `members` and run in place of, or beside, it.
struct PaneBinding {
    BindKind kind = BindKind::Text;
    QString column;   ///< empty for the row label and an unbound control
    QString control;  ///< objectName of the control in the form
    QString handler;  ///< the change handler's name ("WALKDISTField_TextChange")
    const CodeTable* codes = nullptr;  ///< CodePopup: its captions and codes; outlives the binding
    BindOptions options{};
    QString customBox{};  ///< TalkTableTriple: the custom-talk-table check box
    QString preview{};    ///< TalkTableTriple: the preview label
    QList<PaneHandler> members{};
    // The kinds and options added later; rows that need none leave them out.
    QString writeColumn{};  ///< when set, edits write this spelling of the column; the load reads `column`
    QString mask{};         ///< Text and references: a digit mask, one "9" per digit place ("99")
    QString goButton{};     ///< RowReference: the button that shows the referenced row
    QString lookupColumn{}; ///< RowReference: the cell of the referenced row that the preview shows
    const QStringList* names = nullptr;  ///< ListReference: the names of entries 0, 1, 2...; outlives the binding
    QString source{};       ///< BitBox: the raw field whose text holds the packed number
    int bit = 0;            ///< BitBox: the bit, 0 the least significant
    QString value{};        ///< ValueBox: the cell that ticks the box and that ticking writes; LetterBox: its letter
};

// Rows of the usual naming: the field "<column>Field" with its "_TextChange"
// handler, the box "CB<column>" with its "_Action" handler.
inline PaneBinding textFieldBinding(const QString& column, BindOptions options = {})
{
    return {BindKind::Text, column, column + QStringLiteral("Field"), column + QStringLiteral("Field_TextChange"),
            nullptr, options};
}

inline PaneBinding tickBoxBinding(const QString& column)
{
    return {BindKind::TickBox, column, QStringLiteral("CB") + column,
            QStringLiteral("CB") + column + QStringLiteral("_Action")};
}

// The same rows for a control of another name, its handler named after it.
inline PaneBinding textFieldBinding(const QString& column, const QString& control, BindOptions options = {})
{
    return {BindKind::Text, column, control, control + QStringLiteral("_TextChange"), nullptr, options};
}

inline PaneBinding tickBoxBinding(const QString& column, const QString& control)
{
    return {BindKind::TickBox, column, control, control + QStringLiteral("_Action")};
}

} // namespace wg
