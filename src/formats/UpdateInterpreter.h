#pragma once

#include "platform/CiMap.h"
#include "platform/FolderItem.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace wg {

class TwoDayer;
class UpdateScriptHost;
class UpdateScriptTarget;

// Runs update scripts (".upd"), the program's line language for patching 2DA
// tables, in one of two modes:
//  - "Document": the script edits the tables of open 2DA document windows,
//    reached through an UpdateScriptHost; nothing is written to disk.
//  - "Batch" (any other mode text): the script edits tables held in memory,
//    read from the assembly folder or else the reference (target) folder and
//    written into the assembly folder. Tables stay cached across scripts, so
//    one interpreter may run every script of an assembly.
//
// A line holding a colon is a command: the word before the first colon
// (trimmed, letter case ignored) and the argument text after it. Other lines,
// and words naming no command ("#" included), do nothing. Commands: USE, SET,
// SETCUSTOMVAL, SETDIALOGVAL, SETBIT, SETRESREF (with its ":"-lines text
// block), VOID, PAD, SETROW, APPENDROW, ADDCOLUMN, FILLCOLUMN, RENUMBER, FLAG,
// IF, FI.
//
// Scripts come from content packages, so every line is hostile: a row number
// of kMaxRows or more, a column number past the table's columns, a column
// past kMaxColumns and a negative VOID or PAD bound are refused, and VOID
// acts on existing rows only. Every line that can add rows or columns (SET,
// SETCUSTOMVAL, SETBIT, PAD, APPENDROW, ADDCOLUMN, and in mode "Document",
// whose cell writes pad to their row, SETDIALOGVAL and SETRESREF too) is
// refused before it changes anything when the table would pass
// TwoDayer::kMaxCells cells or the table's added cells would pass
// kMaxAddedCells. Both modes count a line's cells from the table's store
// (TwoDayer::storeShapeAfter): a row added to a table with one wide stored
// row costs that whole width, whatever columns are named. A refused line, a USE that selects nothing and
// a line whose table operation fails are recorded in failures() and the run
// goes on with the next line.
//
// Main thread only. Format code: it never touches the event loop itself; the
// optional yield callback runs after each line and each row of the per-row
// loops. A value the table's file could not store as a cell (by the 2DA
// writer's rule) is refused with its line. Only a batch table that cannot be
// written at the end of a run passes its error out; Batch2DADictSave lists
// the tables it could not write.
class UpdateInterpreter {
public:
    // Far above any real table (the largest game tables have some thousands
    // of rows and a few hundred columns).
    static constexpr qint64 kMaxRows = 1000000;
    static constexpr qint32 kMaxColumns = 4096;
    // Cells the scripts may add to one table (rows padded or appended times
    // the width of its store, columns added past that width times its rows): some times what the
    // largest game tables hold, so a run stays within seconds. A batch table
    // counts over every run until Batch2DADictSave drops the cache, since an
    // assembly keeps its tables for all of its scripts; an open window's table
    // counts over one run.
    static constexpr qint64 kMaxAddedCells = qint64(1) << 21;

    UpdateInterpreter();
    ~UpdateInterpreter();
    UpdateInterpreter(const UpdateInterpreter&) = delete;
    UpdateInterpreter& operator=(const UpdateInterpreter&) = delete;

    // Reset, then keep the text; flags set before are lost.
    void setRawScript(const QString& script);
    void Run(const QString& mode);
    // New empty flags and an empty script; targets, folders and the batch cache stay.
    void Reset();
    void setTargetFolder(const std::optional<FolderItem>& folder) { TargetFolder = folder; }
    void setAssemblyFolder(const std::optional<FolderItem>& folder) { AssemblyFolder = folder; }
    // Writes the current batch table into the assembly folder and lets it go
    // (it stays cached).
    void Batch2DACloseFile();
    // A talk-table reference turned into the custom form (kind "Custom") or back (any other kind).
    [[nodiscard]] static qint64 ConvertOffset(qint64 value, const QString& kind);
    void setFlag(const QString& name, bool value);
    [[nodiscard]] bool getFlag(const QString& name) const;
    void Batch2DADictOpen(const QString& name);
    // Writes every cached table into the assembly folder, then drops the
    // cache. A table that cannot be written costs that table only: the
    // answer lists each as "<name>: <reason>".
    QStringList Batch2DADictSave();

    // Not owned; must outlive every run in mode "Document".
    void setHost(UpdateScriptHost* host) { m_host = host; }
    void setYield(std::function<void()> yield) { m_yield = std::move(yield); }

    [[nodiscard]] const QString& rawScript() const { return m_rawScript; }
    [[nodiscard]] const QString& curMode() const { return m_curMode; }
    [[nodiscard]] UpdateScriptTarget* target2DA() const { return Target2DA; }
    [[nodiscard]] TwoDayer* target2DABatch() const { return Target2DABatch.get(); }
    [[nodiscard]] const QString& target2DABatchName() const { return Target2DABatchName; }
    // The cached batch table of that name (letter case ignored), or nullptr.
    [[nodiscard]] TwoDayer* cachedTable(const QString& name) const;
    [[nodiscard]] qsizetype cachedTableCount() const { return Target2DABatchDict ? Target2DABatchDict->size() : 0; }
    // The lines the last run refused or could not carry out, each as
    // "Line <n> (<line>): <reason>" (the first 1,000, then one line saying
    // where the rest began); emptied when a run starts.
    [[nodiscard]] const QStringList& failures() const { return m_failures; }
    // In mode "Batch", the text blocks of the last run's SETRESREF lines, each
    // as "Line <n>: SETRESREF" and the block (the first 1,000); mode
    // "Document" shows each in a message box instead. Emptied when a run starts.
    [[nodiscard]] const QStringList& notes() const { return m_notes; }
    // A message of the heading and the first 40 of the lines, joined by CR,
    // with "... and <n> more" for the rest.
    [[nodiscard]] static QString failureReport(const QString& heading, const QStringList& lines);

private:
    struct RunState;

    void runLine(RunState& state, const QString& line);
    void dispatch(RunState& state, const QString& word, const QString& args, const QString& line);
    void fail(const RunState& state, const QString& reason);
    // False (and the line recorded) when the row is a number past kMaxRows,
    // or the column a number past the target's columns.
    [[nodiscard]] bool rowAllowed(const RunState& state, const QString& row);
    [[nodiscard]] bool columnAllowed(const RunState& state, const QString& column);
    // False (and the line recorded) when the target's file could not store
    // the value as a cell, by the writer's own rule.
    [[nodiscard]] bool valueAllowed(const RunState& state, const QString& value);
    // False (and the line recorded) when adding `rows` rows and `columns`
    // columns to the target would pass the table's cell limit or the cells
    // that may be added to it; checked before the line changes anything. True
    // counts the cells against the table.
    [[nodiscard]] bool growthAllowed(const RunState& state, qint64 rows, qint64 columns);
    // The rows a SET or SETBIT on that row text would pad.
    [[nodiscard]] qint64 rowsToPad(const QString& row) const;
    // The rows a bare cell write (SETDIALOGVAL, SETRESREF) on that row text
    // would add: a window's table grows to the row, a batch table does not.
    [[nodiscard]] qint64 rowsCellWriteAdds(const QString& row) const;
    [[nodiscard]] bool hasTarget() const;
    void Use(RunState& state, const QString& args);
    void cellCommand(RunState& state, const QString& word, const QString& args);
    void applyResRef(RunState& state);
    void SetBit(RunState& state, const QString& args);
    void VoidOrPad(RunState& state, const QString& word, const QString& args, const QString& line);
    void AppendRow(RunState& state);
    void AddColumn(RunState& state, const QString& args);
    void FillColumn(const RunState& state, const QString& args);
    void Renumber();
    // Cell writes and reads of the current mode's target.
    void setCell(const QString& row, const QString& column, const QString& value);
    void padTo(const QString& row);
    [[nodiscard]] bool documentMode() const;
    void yieldNow() const;
    void writeBatchTable(TwoDayer& table, const QString& name);

    QString m_rawScript;  ///< rawScript
    UpdateScriptTarget* Target2DA = nullptr;  ///< owned by the host; kept until a later USE replaces it
    std::optional<FolderItem> TargetFolder;
    std::optional<FolderItem> AssemblyFolder;
    std::shared_ptr<TwoDayer> Target2DABatch;  ///< shared with the cache
    QString Target2DABatchName;
    QString m_curMode = QStringLiteral("Batch");
    CiMap<bool> Flags;
    std::unique_ptr<CiMap<std::shared_ptr<TwoDayer>>> Target2DABatchDict;  ///< created on first use
    UpdateScriptHost* m_host = nullptr;
    std::function<void()> m_yield;
    // Cells added so far, by table: a batch table's until the cache is
    // dropped, an open window's (its target) within the run.
    QHash<const void*, qint64> m_batchAddedCells;
    QHash<const void*, qint64> m_documentAddedCells;
    QString m_targetName;  ///< the USE name of Target2DA, for messages
    QStringList m_failures;
    QStringList m_notes;
};

} // namespace wg
