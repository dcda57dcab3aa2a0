#include "formats/UpdateInterpreter.h"

#include "formats/TwoDayer.h"
#include "formats/UpdateScriptTarget.h"
#include "foundation/KestinUtilities.h"
#include "platform/DialogService.h"
#include "platform/RuntimeException.h"
#include "platform/Services.h"
#include "foundation/LeadingNumber.h"

#include <QRegularExpression>

#include <limits>

namespace wg {

namespace {

const QString kTo = QStringLiteral(" to ");
const QString kWith = QStringLiteral(" with ");
const QString kComma = QStringLiteral(",");
const QString kColon = QStringLiteral(":");
constexpr qint64 kCustomBase = 16777216;

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

// Counts are held here so that none can overflow.
constexpr qint64 kHuge = LeadingNumber::kHeld;

// The decimal number the text begins with (leading blanks ignored, an optional
// sign), held at +-kHuge; nullopt when the text does not begin with one.
std::optional<qint64> leadingNumber(const QString& text)
{
    return LeadingNumber::whole(text, {.blanks = LeadingNumber::Blanks::SpacesAndTabs});
}

qint32 number(const QString& text) { return LeadingNumber::clamped(leadingNumber(text).value_or(0)); }

// A whole number in plain decimal form ("12", blanks around allowed), held at
// kHuge; -1 for any other text.
qint64 wholeNumber(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return -1;
    qint64 value = 0;
    for (const QChar c : trimmed) {
        if (c < u'0' || c > u'9')
            return -1;
        value = std::min(kHuge, value * 10 + (c.unicode() - u'0'));
    }
    return value;
}

// A value as a line gives it: trimmed, and one held in double quotes stands
// for the text between them, its blanks kept (a 2DA cell cannot begin with a
// quote, so no value is taken for another).
QString valueText(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.size() >= 2 && trimmed.startsWith(u'"') && trimmed.endsWith(u'"'))
        return trimmed.mid(1, trimmed.size() - 2);
    return trimmed;
}

// The first word of the trimmed text: up to its first blank.
QString firstWord(const QString& text)
{
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    while (end < trimmed.size() && !trimmed.at(end).isSpace())
        ++end;
    return trimmed.left(end);
}

QString before(const QString& text, const QString& marker) { return KestinUtilities::GetBefore(text, marker); }
QString after(const QString& text, const QString& marker) { return KestinUtilities::GetAfter(text, marker); }

bool sameWord(const QString& a, const char16_t* b) { return a.compare(QStringView(b), Qt::CaseInsensitive) == 0; }

// A plain decimal index ("12", blanks around allowed); -1 otherwise.
qint32 plainIndex(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > 9)
        return -1;
    for (const QChar c : trimmed) {
        if (c < u'0' || c > u'9')
            return -1;
    }
    return trimmed.toInt();
}

// The cell named by row and column texts: a label (the "Label" text) or
// column name first, else a plain index; empty when either names nothing.
QString readCell(const TwoDayer& table, const QString& row, const QString& column)
{
    qint32 r = table.getRowId(row);
    if (r < 0)
        r = plainIndex(row);
    qint32 c = table.getColumnId(column);
    if (c < 0)
        c = plainIndex(column);
    if (r < 0 || c < 0 || r >= table.getTotalRows() || c >= table.storeColumnCount())
        return QString();
    return table.getValue(r, c, false);
}

// A talk-table value: a number becomes the converted reference; other texts ("****") stay.
QString talkTableValue(const QString& value, const QString& kind)
{
    const qint32 n = number(value);
    if (value == QString::number(n) || n > 0)
        return QString::number(UpdateInterpreter::ConvertOffset(n, kind));
    return value;
}

} // namespace

struct UpdateInterpreter::RunState {
    qint64 lineNumber = 0;     ///< 1-based, of the line at work
    QString line;              ///< the line at work
    bool inText = false;       ///< a SETRESREF text block is open
    QString collected;         ///< the block's text, each line led by a CR
    QString row, column, value;  ///< of the pending SETRESREF
    bool resRefAllowed = true;   ///< the pending SETRESREF names a cell within the bounds
    qint64 resRefLine = 0;       ///< the line number of the pending SETRESREF
    QString currentRow;        ///< what "currow" stands for; empty when none is set
    bool passOver = false;     ///< between an IF on an unset flag and its FI
};

UpdateInterpreter::UpdateInterpreter() { Reset(); }

UpdateInterpreter::~UpdateInterpreter() = default;

void UpdateInterpreter::Reset()
{
    Flags.clear();
    m_rawScript.clear();
}

void UpdateInterpreter::setRawScript(const QString& script)
{
    Reset();
    m_rawScript = script;
}

void UpdateInterpreter::setFlag(const QString& name, bool value)
{
    if (name.isEmpty())
        return;
    Flags.insert(name, value);
}

bool UpdateInterpreter::getFlag(const QString& name) const { return Flags.value(name, false); }

qint64 UpdateInterpreter::ConvertOffset(qint64 value, const QString& kind)
{
    if (kind.compare(u"Custom", Qt::CaseInsensitive) == 0)
        return value < kCustomBase + 1 ? value + kCustomBase : value;
    return value > kCustomBase ? value - kCustomBase : value;
}

bool UpdateInterpreter::documentMode() const { return m_curMode.compare(u"Document", Qt::CaseInsensitive) == 0; }

void UpdateInterpreter::yieldNow() const
{
    if (m_yield)
        m_yield();
}

void UpdateInterpreter::Run(const QString& mode)
{
    m_curMode = mode;
    RunState state;
    // Callers hand over one line-end convention; any of CR, LF and CR LF splits here.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = m_rawScript.split(lineEnd);
    m_failures.clear();
    m_notes.clear();
    // A window's target lives for one run only; its address may come again.
    m_documentAddedCells.clear();
    for (const QString& line : lines) {
        ++state.lineNumber;
        state.line = line;
        try {
            runLine(state, line);
        } catch (RuntimeException& e) {
            // One bad line (a table operation that refuses) costs that line only.
            fail(state, e.Message);
        }
        yieldNow();
    }
    // A text block still open is dropped: no cell, no message.
    Batch2DACloseFile();
}

void UpdateInterpreter::runLine(RunState& state, const QString& line)
{
    const qsizetype colon = line.indexOf(u':');
    if (state.inText) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(u':')) {
            state.collected += u'\r';
            state.collected += line.mid(colon + 1);
            return;
        }
        if (colon < 0)
            return;  // the block stays open
        state.inText = false;
        applyResRef(state);
    }
    if (colon < 0)
        return;
    QString word = line.left(colon).trimmed().toUpper();
    const QString args = line.mid(colon + 1);
    if (state.passOver && word != u"FI")
        word.clear();
    dispatch(state, word, args, line);
}

void UpdateInterpreter::dispatch(RunState& state, const QString& word, const QString& args, const QString& line)
{
    if (word.isEmpty() || word == u"#")
        return;
    if (word == u"USE")
        Use(state, args);
    else if (word == u"SET" || word == u"SETCUSTOMVAL" || word == u"SETDIALOGVAL" || word == u"SETRESREF")
        cellCommand(state, word, args);
    else if (word == u"SETBIT")
        SetBit(state, args);
    else if (word == u"VOID" || word == u"PAD")
        VoidOrPad(state, word, args, line);
    else if (word == u"SETROW")
        state.currentRow = firstWord(args);
    else if (word == u"APPENDROW")
        AppendRow(state);
    else if (word == u"ADDCOLUMN")
        AddColumn(state, args);
    else if (word == u"FILLCOLUMN")
        FillColumn(state, args);
    else if (word == u"RENUMBER")
        Renumber();
    else if (word == u"FLAG")
        setFlag(firstWord(args), true);
    else if (word == u"IF") {
        if (!getFlag(firstWord(args)))
            state.passOver = true;
    } else if (word == u"FI")
        state.passOver = false;
}

void UpdateInterpreter::fail(const RunState& state, const QString& reason)
{
    // A script of nothing but bad lines must not cost more than a bounded list.
    constexpr qsizetype kKept = 1000;
    if (m_failures.size() > kKept)
        return;
    if (m_failures.size() == kKept) {
        m_failures << QStringLiteral("Line %1 and later lines: not listed").arg(state.lineNumber);
        return;
    }
    QString shown = state.line.trimmed();
    if (shown.size() > 80)
        shown = shown.left(77) + QStringLiteral("...");
    m_failures << QStringLiteral("Line %1 (%2): %3").arg(state.lineNumber).arg(shown, reason);
}

QString UpdateInterpreter::failureReport(const QString& heading, const QStringList& lines)
{
    constexpr qsizetype kShown = 40;
    QStringList shown = lines.mid(0, kShown);
    if (lines.size() > kShown)
        shown << QStringLiteral("... and %1 more").arg(lines.size() - kShown);
    return heading + u'\r' + shown.join(u'\r');
}

bool UpdateInterpreter::hasTarget() const { return documentMode() ? Target2DA != nullptr : Target2DABatch != nullptr; }

bool UpdateInterpreter::rowAllowed(const RunState& state, const QString& row)
{
    const qint64 n = wholeNumber(row);
    if (n >= kMaxRows) {
        fail(state,
             QStringLiteral("the row number %1 is not below the limit of %2 rows").arg(row.trimmed()).arg(kMaxRows));
        return false;
    }
    if (n >= 0 || !hasTarget())
        return true;
    const bool labelled =
        documentMode() ? Target2DA->hasRowLabel(row.trimmed()) : Target2DABatch->getRowId(row.trimmed()) >= 0;
    if (labelled)
        return true;
    fail(state, QStringLiteral("the table has no row labelled \"%1\"").arg(row.trimmed()));
    return false;
}

bool UpdateInterpreter::columnAllowed(const RunState& state, const QString& column)
{
    if (!hasTarget())
        return true;
    const qint64 n = wholeNumber(column);
    qint32 columns = 0;
    bool named = false;
    if (documentMode()) {
        columns = Target2DA->columnCount();
        named = Target2DA->hasColumnName(column.trimmed());
    } else {
        // A table read without column names holds its cells by number only.
        columns = std::max(Target2DABatch->getTotalColumns(), Target2DABatch->storeColumnCount());
        named = Target2DABatch->getColumnId(column.trimmed()) >= 0;
    }
    if (named || (n >= 0 && n < columns))
        return true;
    if (n < 0)
        fail(state, QStringLiteral("the table has no column named \"%1\"").arg(column.trimmed()));
    else
        fail(state, QStringLiteral("the table has no column %1 (it has %2)").arg(column.trimmed()).arg(columns));
    return false;
}

bool UpdateInterpreter::valueAllowed(const RunState& state, const QString& value)
{
    if (!hasTarget())
        return true;
    const QString refusal = documentMode() ? Target2DA->cellRefusal(value) : Target2DABatch->cellRefusal(value);
    if (refusal.isEmpty())
        return true;
    fail(state, refusal);
    return false;
}

bool UpdateInterpreter::growthAllowed(const RunState& state, qint64 rows, qint64 columns)
{
    if (!hasTarget() || (rows <= 0 && columns <= 0))
        return true;
    // One count for both modes: the table's own store, whose rows are as wide
    // as its widest, not the named columns alone.
    auto shapeAfter = [this](qint64 addRows, qint64 addColumns) {
        return documentMode() ? Target2DA->storeShapeAfter(addRows, addColumns)
                              : Target2DABatch->storeShapeAfter(addRows, addColumns);
    };
    const TwoDayer::StoreShape now = shapeAfter(0, 0);
    const TwoDayer::StoreShape after = shapeAfter(rows, columns);
    if (after.cells() > TwoDayer::kMaxCells) {
        fail(state, QStringLiteral("the table would pass the limit of %1 cells (%2 rows of %3 columns)")
                        .arg(TwoDayer::kMaxCells)
                        .arg(after.rows)
                        .arg(after.columns));
        return false;
    }
    const qint64 added = std::max<qint64>(0, after.cells() - now.cells());
    qint64& addedCells = documentMode() ? m_documentAddedCells[Target2DA] : m_batchAddedCells[Target2DABatch.get()];
    if (addedCells + added > kMaxAddedCells) {
        const QString name = documentMode() ? m_targetName : Target2DABatchName;
        fail(state, QStringLiteral("the scripts would add more than %1 cells to %2").arg(kMaxAddedCells).arg(name));
        return false;
    }
    addedCells += added;
    return true;
}

qint64 UpdateInterpreter::rowsToPad(const QString& row) const
{
    if (!hasTarget())
        return 0;
    const bool labelled = documentMode() ? Target2DA->hasRowLabel(row) : Target2DABatch->getRowId(row) >= 0;
    const qint64 n = wholeNumber(row);
    if (labelled || n < 0)
        return 0;
    const qint64 rows = documentMode() ? Target2DA->rowCount() : Target2DABatch->getTotalRows();
    // A table without column names takes no rows.
    const qint64 columns = documentMode() ? Target2DA->columnCount() : Target2DABatch->getTotalColumns();
    return columns > 0 ? std::max<qint64>(0, n + 1 - rows) : 0;
}

qint64 UpdateInterpreter::rowsCellWriteAdds(const QString& row) const
{
    return documentMode() ? rowsToPad(row) : 0;
}

// ---------------------------------------------------------------------------
// USE and the batch cache

void UpdateInterpreter::Use(RunState& state, const QString& args)
{
    const QString name = args.trimmed();
    state.currentRow.clear();
    const bool is2DA = KestinUtilities::GetAfterLast(name, QStringLiteral("."), false)
                           .compare(u"2da", Qt::CaseInsensitive) == 0;
    // A name is one plain file name; anything that could lead out of the
    // folders ("..", separators) selects no table.
    if (!isSafeChildName(name) || name.contains(u'\\')) {
        if (documentMode())
            Target2DA = nullptr;
        else
            Target2DABatch.reset();
        fail(state, QStringLiteral("a table is named by one plain file name"));
        return;
    }
    if (!documentMode()) {
        if (is2DA) {
            Batch2DADictOpen(name);
            if (!Target2DABatch)
                fail(state, name + QStringLiteral(" was not found or is not a 2DA table; the lines up to the next USE change nothing"));
        }
        return;
    }
    // A USE of a table that finds nothing leaves no target, as in mode
    // "Batch": the edits after it must not land in the table used before.
    // Another extension keeps the previous target, as in mode "Batch".
    if (is2DA)
        Target2DA = nullptr;
    if (!m_host)
        return;
    bool opened = false;
    if (TargetFolder && !TargetFolder->isNull()) {
        const FolderItem file = TargetFolder->Child(name);
        if (!file.isNull() && file.Exists() && !file.Directory()) {
            m_host->openDocument(file.path());
            opened = true;
        }
    }
    bool found = false;
    UpdateScriptTarget* target = m_host->documentByName(name, opened, found);
    if (!is2DA)
        return;
    if (found && target) {
        Target2DA = target;
        m_targetName = name;
    } else
        fail(state, QStringLiteral("no open 2DA table is named ") + name
                        + QStringLiteral("; the lines up to the next USE change nothing"));
}

void UpdateInterpreter::Batch2DADictOpen(const QString& name)
{
    if (!Target2DABatchDict)
        Target2DABatchDict = std::make_unique<CiMap<std::shared_ptr<TwoDayer>>>();
    if (const auto* cached = Target2DABatchDict->find(name)) {
        Target2DABatchName = name;
        Target2DABatch = *cached;
        return;
    }
    for (const std::optional<FolderItem>* folder : {&AssemblyFolder, &TargetFolder}) {
        if (!*folder || (*folder)->isNull())
            continue;
        const FolderItem file = (*folder)->Child(name);
        if (file.isNull() || !file.Exists() || file.Directory())
            continue;
        auto table = std::make_shared<TwoDayer>();
        Target2DABatch = table;
        if (table->Read(file)) {
            Target2DABatchName = name;
            Target2DABatchDict->insert(name, table);
            return;
        }
    }
    Target2DABatch.reset();
}

void UpdateInterpreter::writeBatchTable(TwoDayer& table, const QString& name)
{
    if (!AssemblyFolder || AssemblyFolder->isNull())
        throw IOException(QStringLiteral("There is no assembly folder to write ") + name + QStringLiteral(" into."));
    // Child finds a file of that name in any letter case, so a table used as
    // "Spells.2DA" and "spells.2da" stays one file.
    const FolderItem file = AssemblyFolder->Child(name);
    if (file.isNull() || !table.Write(file))
        throw IOException(QStringLiteral("The table ") + name + QStringLiteral(" could not be written."));
}

void UpdateInterpreter::Batch2DACloseFile()
{
    if (!Target2DABatch)
        return;
    writeBatchTable(*Target2DABatch, Target2DABatchName);
    Target2DABatch.reset();
}

QStringList UpdateInterpreter::Batch2DADictSave()
{
    QStringList unwritten;
    if (!Target2DABatchDict)
        return unwritten;
    for (const auto& [name, table] : *Target2DABatchDict) {
        Target2DABatch = table;
        Target2DABatchName = name;
        try {
            writeBatchTable(*table, name);
        } catch (RuntimeException& e) {
            unwritten << name + QStringLiteral(": ") + e.Message;
        }
        yieldNow();
    }
    Target2DABatch.reset();
    Target2DABatchDict.reset();
    m_batchAddedCells.clear();
    return unwritten;
}

TwoDayer* UpdateInterpreter::cachedTable(const QString& name) const
{
    if (!Target2DABatchDict)
        return nullptr;
    const auto* found = Target2DABatchDict->find(name);
    return found ? found->get() : nullptr;
}

// ---------------------------------------------------------------------------
// Editing commands

void UpdateInterpreter::setCell(const QString& row, const QString& column, const QString& value)
{
    if (documentMode()) {
        if (Target2DA)
            Target2DA->setValue(row, column, value);
    } else if (Target2DABatch) {
        // Rows past the end exist only once padded; a bare store there would
        // leave rows of empty cells behind.
        if (Target2DABatch->getRowId(row) < 0 && plainIndex(row) >= Target2DABatch->getTotalRows())
            return;
        Target2DABatch->setValue(row, column, value, false);
    }
}

void UpdateInterpreter::padTo(const QString& row)
{
    if (documentMode()) {
        if (Target2DA)
            Target2DA->PadToRow(row);
    } else if (Target2DABatch) {
        Target2DABatch->PadRows(row);
    }
}

void UpdateInterpreter::cellCommand(RunState& state, const QString& word, const QString& args)
{
    QString row = before(args, kComma).trimmed();
    const QString rest = after(args, kComma);
    const QString column = before(rest, kTo).trimmed();
    QString value = valueText(after(rest, kTo));

    if (word == u"SETDIALOGVAL") {
        const QString converted = talkTableValue(value, QString());
        if (rowAllowed(state, row) && columnAllowed(state, column) && valueAllowed(state, converted)
            && growthAllowed(state, rowsCellWriteAdds(row), 0))
            setCell(row, column, converted);
        return;
    }
    if (word == u"SETRESREF") {
        state.inText = true;
        state.resRefLine = state.lineNumber;
        state.collected.clear();
        // Checked and counted on its own line: no line that edits comes
        // between it and the write when its block ends.
        state.resRefAllowed = rowAllowed(state, row) && columnAllowed(state, column) && valueAllowed(state, value)
                              && growthAllowed(state, rowsCellWriteAdds(row), 0);
        state.row = row;
        state.column = column;
        state.value = value;
        return;
    }
    if (sameWord(row, u"currow") && !state.currentRow.isEmpty())
        row = state.currentRow;
    if (!rowAllowed(state, row) || !columnAllowed(state, column))
        return;
    if (word == u"SETCUSTOMVAL")
        value = talkTableValue(value, QStringLiteral("Custom"));
    if (!valueAllowed(state, value) || !growthAllowed(state, rowsToPad(row), 0))
        return;
    state.currentRow = row;
    padTo(row);
    setCell(row, column, value);
}

void UpdateInterpreter::applyResRef(RunState& state)
{
    if (state.resRefAllowed)
        setCell(state.row, state.column, state.value);
    if (documentMode()) {
        Services::dialogs().messageBox(QStringLiteral("SETRESREF") + u'\r' + state.collected);
    } else if (m_notes.size() < 1000) {
        // A batch run (an assembly) reports every block at once, not one box each.
        m_notes << QStringLiteral("Line %1: SETRESREF").arg(state.resRefLine) + u'\r' + state.collected;
    }
    state.row.clear();
    state.column.clear();
    state.value.clear();
    state.collected.clear();
}

void UpdateInterpreter::SetBit(RunState& state, const QString& args)
{
    QString row = before(args, kComma).trimmed();
    if (sameWord(row, u"currow") && !state.currentRow.isEmpty())
        row = state.currentRow;
    const QString rest = after(args, kComma);
    const QString column = before(rest, kWith).trimmed();
    const QString bitPart = after(rest, kWith);
    const qint32 bit = number(before(bitPart, kTo).trimmed());
    const QString digit = after(bitPart, kTo).trimmed();
    if (!rowAllowed(state, row) || !columnAllowed(state, column) || !growthAllowed(state, rowsToPad(row), 0))
        return;
    state.currentRow = row;
    padTo(row);

    QString cell;
    if (documentMode()) {
        if (!Target2DA)
            return;
        cell = Target2DA->getValue(row, column);
    } else {
        if (!Target2DABatch)
            return;
        cell = readCell(*Target2DABatch, row, column);
    }
    if (bit >= 1 && (digit == u"1" || digit == u"0"))
        cell = KestinUtilities::SwapBitValueInString(bit, digit == u"1", cell, QStringLiteral("Hex"));
    setCell(row, column, cell);
}

void UpdateInterpreter::VoidOrPad(RunState& state, const QString& word, const QString& args,
                                  const QString& line)
{
    std::optional<qint64> first;
    std::optional<qint64> last;
    if (line.contains(kTo, Qt::CaseInsensitive)) {
        first = leadingNumber(before(args, kTo));
        last = leadingNumber(after(args, kTo));
    } else {
        first = last = leadingNumber(firstWord(args));
    }
    const bool isVoid = word == u"VOID";
    if (!isVoid && !first)
        first = last = qint64(0);  // PAD without a number makes sure row 0 exists
    // A range without numbers names no rows (rather than row 0).
    if (!first || !last)
        return;
    if (*first < 0 || *last < 0) {
        fail(state, QStringLiteral("a negative row number names no row"));
        return;
    }
    if (*first >= kMaxRows || *last >= kMaxRows) {
        fail(state, QStringLiteral("the row number %1 is not below the limit of %2 rows")
                        .arg(std::max(*first, *last))
                        .arg(kMaxRows));
        return;
    }
    if (isVoid) {
        if (*last < *first)
            return;
        if (documentMode()) {
            if (Target2DA)
                Target2DA->VoidRows(static_cast<qint32>(*first), static_cast<qint32>(*last));
            return;
        }
        // Existing rows only: voiding past the end would grow the table.
        for (qint64 row = *first; Target2DABatch && row <= *last && row < Target2DABatch->getTotalRows(); ++row) {
            Target2DABatch->voidRow(static_cast<qint32>(row), QStringLiteral("Void"));
            yieldNow();
        }
        return;
    }
    const auto padRow = static_cast<qint32>(*last);
    if (!growthAllowed(state, rowsToPad(QString::number(padRow)), 0))
        return;
    if (documentMode()) {
        if (Target2DA)
            Target2DA->PadToRow(padRow);
        return;
    }
    while (Target2DABatch && Target2DABatch->getTotalRows() <= padRow) {
        const qint32 before = Target2DABatch->getTotalRows();
        const qint32 appended = Target2DABatch->AppendRow();
        if (Target2DABatch->getTotalRows() <= before)
            break;  // a table without column names takes no rows
        Target2DABatch->voidRow(appended, QStringLiteral("Padding"));
        yieldNow();
    }
}

void UpdateInterpreter::AppendRow(RunState& state)
{
    if (!growthAllowed(state, 1, 0))
        return;
    if (documentMode()) {
        if (Target2DA)
            state.currentRow = QString::number(Target2DA->AppendRow());
    } else if (Target2DABatch) {
        state.currentRow = QString::number(Target2DABatch->AppendRow());
    }
}

void UpdateInterpreter::AddColumn(RunState& state, const QString& args)
{
    const QString name = firstWord(args);
    if (hasTarget()) {
        const qint32 columns = documentMode() ? Target2DA->columnCount() : Target2DABatch->getTotalColumns();
        const bool exists = documentMode() ? Target2DA->hasColumnName(name) : Target2DABatch->getColumnId(name) >= 0;
        if (!exists && columns >= kMaxColumns) {
            fail(state, QStringLiteral("the table has %1 columns already, the most a table may have").arg(columns));
            return;
        }
        if (!exists && !growthAllowed(state, 0, 1))
            return;
    }
    if (documentMode()) {
        if (Target2DA)
            Target2DA->addColumn(name);
    } else if (Target2DABatch) {
        Target2DABatch->addColumn(name);
    }
}

void UpdateInterpreter::FillColumn(const RunState& state, const QString& args)
{
    const QString column = before(args, kTo).trimmed();
    const QString value = valueText(after(args, kTo));
    if (!columnAllowed(state, column) || !valueAllowed(state, value))
        return;
    if (documentMode()) {
        if (Target2DA)
            Target2DA->fillColumn(column, value);
        return;
    }
    for (qint32 row = 0; Target2DABatch && row < Target2DABatch->getTotalRows(); ++row) {
        if (Target2DABatch->getValue(row, column, false) != value)
            Target2DABatch->setValue(row, column, value, false);
        yieldNow();
    }
}

void UpdateInterpreter::Renumber()
{
    if (documentMode()) {
        if (Target2DA)
            Target2DA->fixLineNumbers();
        return;
    }
    for (qint32 row = 0; Target2DABatch && row < Target2DABatch->getTotalRows(); ++row) {
        const QString label = QString::number(row);
        if (Target2DABatch->getValue(row, 0, false) != label)
            Target2DABatch->setValue(row, 0, label, false);
        yieldNow();
    }
}

} // namespace wg
