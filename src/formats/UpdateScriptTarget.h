#pragma once

#include "formats/TwoDayer.h"

#include <QString>

namespace wg {

// What an update script edits in mode "Document": the table of an open 2DA
// document window. Each operation changes the window's table, redraws what
// changed and marks the document edited. Row and column texts name a label or
// column name first, else a plain decimal index; a text that names nothing
// makes the operation do nothing.
class UpdateScriptTarget {
public:
    virtual ~UpdateScriptTarget() = default;

    virtual void setValue(const QString& row, const QString& column, const QString& value) = 0;
    // Pads with "Padding" rows up to the row when it is a whole number past the last row.
    virtual void PadToRow(const QString& row) = 0;
    virtual void PadToRow(qint32 row) = 0;
    // The cell as shown; empty when the row or column names nothing.
    [[nodiscard]] virtual QString getValue(const QString& row, const QString& column) = 0;
    virtual void VoidRows(qint32 first, qint32 last) = 0;
    // Appends a row and returns its index.
    virtual qint32 AppendRow() = 0;
    virtual void addColumn(const QString& name) = 0;
    virtual void fillColumn(const QString& column, const QString& value) = 0;
    // Sets column 0 of every row to the row's index.
    virtual void fixLineNumbers() = 0;
    // The columns the table shows, and whether one of them has that name
    // (letter case ignored); the interpreter refuses column numbers past them.
    [[nodiscard]] virtual qint32 columnCount() = 0;
    [[nodiscard]] virtual bool hasColumnName(const QString& name) = 0;
    // The rows the table holds, and whether a row has that label (letter case
    // ignored); the interpreter counts the rows a line would add from them.
    [[nodiscard]] virtual qint32 rowCount() = 0;
    [[nodiscard]] virtual bool hasRowLabel(const QString& label) = 0;
    // The table's cell store after that growth (TwoDayer::storeShapeAfter of
    // the window's table): the interpreter counts the cells a line adds from
    // it, as it does for a batch table.
    [[nodiscard]] virtual TwoDayer::StoreShape storeShapeAfter(qint64 rows, qint64 columns) = 0;
    // Empty when the table's file can store the value as a cell; otherwise
    // why not (the interpreter refuses such a line before it changes anything).
    [[nodiscard]] virtual QString cellRefusal(const QString& value) = 0;
};

// The document side of mode "Document": opening reference tables and finding
// open 2DA windows. The host owns every target it hands out and keeps it valid
// (doing nothing once its window has closed) for the interpreter's whole run.
class UpdateScriptHost {
public:
    virtual ~UpdateScriptHost() = default;

    // Opens the file as a document; a window already open for that very file
    // comes to the front instead.
    virtual void openDocument(const QString& path) = 0;
    // The open document window registered under that file name (letter case
    // ignored): detached from its file first when `detach` is true. Returns
    // its table when the window is a 2DA window, else nullptr; `found` tells
    // whether any window had that name.
    virtual UpdateScriptTarget* documentByName(const QString& name, bool detach, bool& found) = 0;
};

} // namespace wg
