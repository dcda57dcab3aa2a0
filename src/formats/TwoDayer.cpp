/*
 * Holds a 2DA or 3DA table in memory: reads it from a file, device or memory block, answers cells
 * by index or by name, and takes edits. Reading runs from the bytes through readBytes, which
 * settles the encoding, to load2DAData, which walks the lines; each row is split into views and
 * passes through storeFileCell to storeUtf8, where edits arrive too. A cell is an offset and
 * length into one shared UTF-8 pool, and the cells lie in one flat array addressed by row times
 * stride plus column. Look-ups by name answer only while m_mapsExist is set, which Reset does.
 */
#include "formats/TwoDayer.h"

#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "formats/Dialogger.h"
#include "foundation/Windows1252.h"
#include "platform/FileRead.h"
#include "platform/ProgressBar.h"
#include "platform/RuntimeException.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <cstring>
#include <limits>

namespace wg {

namespace {

// The marker of a cell without a value. The pool starts with these four bytes, so cells holding
// the marker share offset 0 instead of storing copies.
const QByteArrayView kStars("****");

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isStars(QByteArrayView v)
{
    return v.size() == 4 && std::memcmp(v.data(), "****", 4) == 0;
}

// Lets updateRowName pass over plain 0/1 cells, which it does not count as a sign that a row is in
// use.
bool isZeroOrOne(QByteArrayView v)
{
    return v.size() == 1 && (v[0] == '0' || v[0] == '1');
}

// Returns a view into the same bytes, empty when the line is all blanks. Row lines need this
// before splitQuoted, which makes an empty first cell out of a leading blank.
QByteArrayView trimBlanks(QByteArrayView line)
{
    qsizetype a = 0;
    qsizetype b = line.size();
    while (a < b && isBlank(line[a]))
        ++a;
    while (b > a && isBlank(line[b - 1]))
        --b;
    return line.sliced(a, b - a);
}

// The row number a text names when it is written exactly as the program
// writes a row number: digits, no sign, no leading zero, within int32. -1
// otherwise.
qint32 canonicalIndex(const QString& text)
{
    const QString t = text.trimmed();
    // Ten digits are enough for int32 and keep the sum below far from overflowing 64 bits.
    // "2147483647" passes, "2147483648" ends as -1 at the last line.
    if (t.isEmpty() || t.size() > 10)
        return -1;
    // "0" alone is a row number, "007" is not.
    if (t.size() > 1 && t.at(0) == u'0')
        return -1;
    qint64 value = 0;
    for (const QChar ch : t) {
        if (ch < u'0' || ch > u'9')
            return -1;
        value = value * 10 + (ch.unicode() - u'0');
    }
    return value > std::numeric_limits<qint32>::max() ? -1 : static_cast<qint32>(value);
}

// Lines split at CR LF, CR or LF alike.
class LineCursor {
public:
    explicit LineCursor(QByteArrayView text) : m_text(text) {}
    // A text that ends in a line end still has one empty line to give: after "a" of "a\n" the
    // position equals the size but m_done is not set yet. An empty text likewise gives one empty
    // line.
    [[nodiscard]] bool atEnd() const { return m_pos > m_text.size() || (m_pos == m_text.size() && m_done); }
    QByteArrayView next()
    {
        const char* base = m_text.data();
        const qsizetype n = m_text.size();
        // The next LF by memchr, then any lone CR before it.
        const void* lf = std::memchr(base + m_pos, '\n', static_cast<size_t>(n - m_pos));
        qsizetype i = lf ? static_cast<const char*>(lf) - base : n;
        // The search for CR stops at the LF just found, so whichever line end comes first closes
        // the line.
        if (const void* cr = std::memchr(base + m_pos, '\r', static_cast<size_t>(i - m_pos)))
            i = static_cast<const char*>(cr) - base;
        const QByteArrayView line = m_text.sliced(m_pos, i - m_pos);
        if (i >= n) {
            m_pos = n;
            m_done = true;
        } else {
            // CR LF is stepped over as one line end; stepping one byte would give an extra empty
            // line between the two.
            m_pos = (base[i] == '\r' && i + 1 < n && base[i + 1] == '\n') ? i + 2 : i + 1;
        }
        return line;
    }

private:
    QByteArrayView m_text;
    qsizetype m_pos = 0;
    bool m_done = false;
};

// Index of the last line as a split of the text at its line ends would give:
// -1 for an empty text, else the number of line ends.
qint64 lastLineIndex(QByteArrayView text)
{
    if (text.isEmpty())
        return -1;
    qint64 ends = 0;
    const char* p = text.data();
    const qsizetype n = text.size();
    // A CR directly before an LF is not counted, because the LF then counts for the pair:
    // "a\r\nb\n" has 2 line ends, so its last line has index 2. This must agree with the lines
    // LineCursor gives, since the row reserve and the progress maximum come from it.
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] == '\n')
            ++ends;
        else if (p[i] == '\r' && (i + 1 >= n || p[i + 1] != '\n'))
            ++ends;
    }
    return ends;
}

// How many lines pass between two updates of the progress bar, by the index of the last line: 100
// gives 10, 5000 gives 25, 200000 gives 40. The result is a divisor in load2DAData, so it must not
// be 0.
qint64 progressStep(qint64 last)
{
    qint64 step;
    if (last <= 100)
        step = 10;
    else if (last <= 1000)
        step = last / 10;
    else if (last <= 10000)
        step = last / 200;
    else if (last <= 50000)
        step = last / 2000;
    else
        step = last / 5000;
    return std::max<qint64>(step, 1);
}

// Compares just the first eight bytes, with ASCII letters folded to lower case, so whatever
// follows the version on the line is ignored. `type` is written only when the header is accepted.
bool headerAccepted(QByteArrayView line, QString& type)
{
    if (line.size() < 8)
        return false;
    char h[8];
    for (int i = 0; i < 8; ++i) {
        const char c = line[i];
        h[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    const QByteArrayView head(h, 8);
    if (head == "2da v2.0" || head == "2da\tv2.0") {
        type = QStringLiteral("2DA");
        return true;
    }
    if (head == "3da v2.0" || head == "3da\tv2.0") {
        type = QStringLiteral("3DA");
        return true;
    }
    return false;
}

// Cells of a line by the quoted-cell rules: a cell in double quotes runs to
// the next quote, blanks included; a closing quote with no blank after it
// opens the next cell.
void splitQuoted(QByteArrayView line, std::vector<QByteArrayView>& fields)
{
    // The fields are views into `line` and last no longer than its bytes. A quote inside an
    // unquoted cell is an ordinary character: a"b is one cell.
    fields.clear();
    const qsizetype n = line.size();
    qsizetype pos = 0;
    while (pos < n) {
        if (line[pos] != '"') {
            const qsizetype start = pos;
            while (pos < n && !isBlank(line[pos]))
                ++pos;
            fields.push_back(line.sliced(start, pos - start));
        } else {
            const qsizetype start = pos + 1;
            // A quote as the last character of the line leaves nothing to search; it counts as
            // unclosed and gives an empty cell.
            const qsizetype close = start < n ? line.sliced(start).indexOf('"') : -1;
            // An unclosed quote takes the rest of the line, blanks included.
            if (close < 0) {
                fields.push_back(line.sliced(start));
                pos = n;
            } else {
                fields.push_back(line.sliced(start, close));
                pos = start + close + 1;
                // For "a"b c the first cell is a; the quote after it is followed by b, so it opens
                // a second cell, which finds no further quote and becomes b c. The position still
                // moves forward, as the closing quote lies after the opening one, so the loop
                // ends.
                if (pos < n && !isBlank(line[pos]))
                    pos = start + close;  // that quote opens the next cell
            }
        }
        while (pos < n && isBlank(line[pos]))
            ++pos;
    }
}

// How many cells splitQuoted would find, without keeping them: a names or
// defaults line is measured before anything of it is stored.
qint64 countQuoted(QByteArrayView line)
{
    // The steps through quotes repeat those of splitQuoted; a change to the cell rules has to be
    // made in both.
    qint64 count = 0;
    const qsizetype n = line.size();
    qsizetype pos = 0;
    while (pos < n && isBlank(line[pos]))
        ++pos;
    while (pos < n) {
        ++count;
        if (line[pos] != '"') {
            while (pos < n && !isBlank(line[pos]))
                ++pos;
        } else {
            const qsizetype start = pos + 1;
            const qsizetype close = start < n ? line.sliced(start).indexOf('"') : -1;
            // An unclosed quote swallows the rest of the line, so its cell, already counted, is
            // the last.
            if (close < 0)
                break;
            pos = start + close + 1;
            if (pos < n && !isBlank(line[pos]))
                pos = start + close;
        }
        while (pos < n && isBlank(line[pos]))
            ++pos;
    }
    return count;
}

// Names on a names line (a leading blank names column 0 "id" as well).
qint64 countNames(QByteArrayView line)
{
    // Counts as ReadLabelValues stores: a tab followed by "A B" gives 3, for "id", A and B. Quotes
    // have no meaning on a names line.
    qint64 count = !line.isEmpty() && isBlank(line[0]) ? 1 : 0;
    bool inName = false;
    for (const char c : line) {
        const bool blank = isBlank(c);
        if (!blank && !inName)
            ++count;
        inName = !blank;
    }
    return count;
}

// Splits at runs of blanks and treats quotes as plain characters, so callers send lines with
// quotes to splitQuoted instead. Clearing the vector keeps its capacity, which lets one vector
// serve row after row.
void splitBlanks(QByteArrayView line, std::vector<QByteArrayView>& fields)
{
    fields.clear();
    const qsizetype n = line.size();
    qsizetype pos = 0;
    while (pos < n) {
        while (pos < n && isBlank(line[pos]))
            ++pos;
        if (pos >= n)
            break;
        const qsizetype start = pos;
        while (pos < n && !isBlank(line[pos]))
            ++pos;
        fields.push_back(line.sliced(start, pos - start));
    }
}

// The rest of a device, or nothing with `tooBig` set when it holds more than
// `limit` bytes; never asks for the whole limit up front. A read that fails,
// or a file that ends before its size, raises IOException with the message
// every window gives for a file that could not be read.
QByteArray readLimited(QIODevice& device, qint64 limit, bool& tooBig, const QString& path)
{
    QByteArray bytes;
    // An empty reason means the read succeeded or hit the limit; the caller tells these apart by
    // `tooBig` and words that refusal itself.
    if (const QString why = FileRead::readRest(device, bytes, limit, &tooBig); !why.isEmpty())
        throw IOException(FileRead::unreadableMessage(path, why));
    return bytes;
}

// The refusal of a table's text past the reader's limit, as the file reader
// gives it, so every reader says the same.
QString tooBigMessage(const QString& name)
{
    return QStringLiteral("2DA file %1 cannot be read: the file holds more than %2 bytes")
        .arg(name)
        .arg(TwoDayer::kMaxFileBytes);
}

} // namespace

// Puts the star marker at the start of the pool. Later texts are appended behind it, so offset 0
// with a length means the shared marker and any other offset means bytes of the cell's own;
// storeUtf8 and compactPool rely on this.
TwoDayer::TwoDayer()
{
    m_pool = QByteArray(kStars.data(), kStars.size());
    m_poolUsed = m_pool.size();
}

TwoDayer::~TwoDayer() = default;

// ---------------------------------------------------------------------------
// Cell store

QByteArrayView TwoDayer::cellBytes(qint32 row, qint32 column) const
{
    // An index outside the table gives the same empty view as an empty cell. The view points into
    // the pool and holds only until the next store, which may move or compact the pool.
    if (row < 0 || column < 0 || column >= storeColumnCount() || row >= m_rowCount)
        return {};
    // Rows lie m_stride cells apart, which can be more than the columns in use: with a stride of
    // 8, row 3 column 2 is cell 26.
    const Cell& cell = m_cells[static_cast<size_t>(row) * static_cast<size_t>(m_stride) + static_cast<size_t>(column)];
    return QByteArrayView(m_pool.constData() + cell.offset, cell.length);
}

QByteArrayView TwoDayer::cellBytes(qint32 row, const QString& column) const
{
    return cellBytes(row, getColumnId(column));
}

// Makes the cell [column, row] exist, and with it the whole rectangle up to it. The new size is
// checked against kMaxCells before anything changes, so a refusal leaves the table as it was.
// Stride and row capacity are then chosen with room to spare, and the cells are moved if the
// stride changed. References into m_cells do not survive this call.
void TwoDayer::growStore(qint32 row, qint32 column)
{
    const qint32 lastColumn = storeColumnCount() - 1;
    const qint32 lastRow = m_rowCount - 1;
    if (column <= lastColumn && row <= lastRow)
        return;
    // The widest column recorded counts too, so a growing store is made wide enough for it at
    // once.
    const qint32 newLastColumn = std::max({lastColumn, column, m_totalColumns});
    const qint32 newLastRow = std::max(lastRow, row);
    const qint64 columns = qint64(newLastColumn) + 1;
    // Computed in 64 bits, as the product of two int32 sizes can pass 32 bits.
    const qint64 cells = columns * (qint64(newLastRow) + 1);
    if (cells > kMaxCells) {
        throw OutOfBoundsException(QStringLiteral("2DA table of %1 columns by %2 rows would pass the limit of %3 cells")
                                       .arg(columns)
                                       .arg(qint64(newLastRow) + 1)
                                       .arg(kMaxCells));
    }
    const qint64 rows = qint64(newLastRow) + 1;
    qint64 stride = m_stride;
    if (columns > stride) {
        // The named columns are known before the first cell; past them, double.
        const qint64 named = std::max<qint64>(columns, m_columnNames.size());
        // With a stride of 10, 12 columns needed and 12 names, the stride becomes 20. The cap by
        // kMaxCells / rows keeps the doubling inside the cell limit, and the outer maximum keeps
        // it from falling below what is needed.
        stride = stride == 0 ? named : std::max<qint64>(named, std::min<qint64>(stride * 2, kMaxCells / rows));
    }
    qint64 rowCapacity = m_rowCapacity;
    // The row figures below divide by the new stride, so the stride has to be settled first.
    if (rows > rowCapacity) {
        // Straight to the rows a file announces when that fits its budget.
        const qint64 announced = std::min<qint64>(m_rowReserve, m_reserveCells / stride);
        const qint64 geometric = std::min<qint64>(rowCapacity * 2, kMaxCells / stride);
        // A few spare rows, but never more spare cells than the table holds
        // already: one wide row must not cost several.
        const qint64 few = std::max<qint64>(1, std::min<qint64>(4, (qint64(1) << 16) / stride));
        rowCapacity = std::max({rows, announced, geometric, few});
    }
    // Spare rows never take more cells than the read's budget: a wide row must
    // not multiply a generous row reserve.
    rowCapacity = std::max(rows, std::min(rowCapacity, m_readCellBudget / stride));
    // A new stride changes the place of each row after the first, so the rows are copied one by
    // one into a fresh array. Just the columns in use are copied; the others start as empty cells.
    if (stride != m_stride) {
        std::vector<Cell> wider(static_cast<size_t>(rowCapacity * stride));
        for (qint64 r = 0; r < m_rowCount; ++r) {
            std::copy_n(m_cells.begin() + r * m_stride, m_columnCount, wider.begin() + r * stride);
        }
        m_cells = std::move(wider);
    } else if (rowCapacity != m_rowCapacity) {
        // With the same stride the rows keep their places and spare rows are simply added or
        // dropped at the end.
        m_cells.resize(static_cast<size_t>(rowCapacity * stride));
    }
    m_stride = static_cast<qint32>(stride);
    m_rowCapacity = static_cast<qint32>(rowCapacity);
    m_columnCount = std::max(m_columnCount, newLastColumn + 1);
    m_rowCount = newLastRow + 1;
    m_totalLines = std::max(m_totalLines, newLastRow);
    m_totalColumns = std::max(m_totalColumns, newLastColumn);
    // Widths only ever grow: a column keeps the length of its name and default
    // when the store first reaches it.
    if (column > lastColumn && m_columnWidth.size() < newLastColumn + 1)
        m_columnWidth.resize(newLastColumn + 1);
}

// Grows the pool ahead of many appends. m_poolUsed, not the pool's size, marks where the next text
// goes. The size is capped at what a cell's 32-bit offset can reach.
void TwoDayer::poolReserve(qint64 bytes)
{
    const qint64 want = std::min<qint64>(m_poolUsed + bytes, std::numeric_limits<quint32>::max());
    if (want > m_pool.size())
        m_pool.resize(static_cast<qsizetype>(want));  // new bytes stay untouched until used
}

// Copies a text behind the used part of the pool and returns its offset. `utf8` must not point
// into the pool itself: compacting or growing may release those bytes before they are copied.
quint32 TwoDayer::poolAppend(QByteArrayView utf8)
{
    constexpr qint64 kLimit = std::numeric_limits<quint32>::max();
    // Compacting waits until more than 1 MiB is garbage and that is over half of what is used, so
    // its cost is spread over many edits: 3 MiB used with 1.6 MiB garbage compacts, 10 MiB used
    // with the same garbage does not.
    if (m_poolGarbage > (qint64(1) << 20) && m_poolGarbage > m_poolUsed / 2)
        compactPool();
    // Near the offset limit even a little garbage is worth reclaiming; the table is refused only
    // if the text still does not fit afterwards.
    if (m_poolUsed + utf8.size() > kLimit) {
        compactPool();
        if (m_poolUsed + utf8.size() > kLimit)
            throw OutOfBoundsException(QStringLiteral("2DA table text passes 4 GiB"));
    }
    // Doubling keeps a long run of appends from copying the pool each time. The cap cannot leave
    // too little room, as the check above has shown the text fits below it.
    if (m_poolUsed + utf8.size() > m_pool.size())
        m_pool.resize(static_cast<qsizetype>(std::min<qint64>(std::max<qint64>(m_poolUsed + utf8.size(), m_pool.size() * 2), kLimit)));
    const auto offset = static_cast<quint32>(m_poolUsed);
    std::memcpy(m_pool.data() + m_poolUsed, utf8.data(), static_cast<size_t>(utf8.size()));
    m_poolUsed += utf8.size();
    return offset;
}

// Builds a new pool from the texts that cells still refer to and points the cells at their new
// places. Offsets and pool views taken before the call are no longer valid after it.
void TwoDayer::compactPool()
{
    QByteArray fresh;
    fresh.reserve(std::max<qsizetype>(m_poolUsed - m_poolGarbage, kStars.size()));
    fresh.append(kStars.data(), kStars.size());
    for (Cell& cell : m_cells) {
        // Empty cells own no bytes, and marker cells at offset 0 stay right because the new pool
        // starts with the marker as well.
        if (cell.length == 0 || cell.offset == 0)
            continue;
        const auto offset = static_cast<quint32>(fresh.size());
        fresh.append(m_pool.constData() + cell.offset, cell.length);
        cell.offset = offset;
    }
    m_pool = std::move(fresh);
    m_poolUsed = m_pool.size();
    m_poolGarbage = 0;
}

// Writes one cell; edits and file cells alike end here. It grows the store if needed, keeps the
// count of garbage bytes, widens the column and updates the row's name. `chars` is the text's
// length in UTF-16 units, which can differ from its byte count.
void TwoDayer::storeUtf8(qint32 row, qint32 column, QByteArrayView utf8, qint32 chars)
{
    if (row < 0 || column < 0)
        throw OutOfBoundsException(QStringLiteral("2DA cell [%1, %2] has a negative index").arg(column).arg(row));
    if (column >= m_columnCount || row >= m_rowCount)
        growStore(row, column);
    // Worked out after growStore, which may change the stride and move the cells.
    const size_t index = static_cast<size_t>(row) * static_cast<size_t>(m_stride) + static_cast<size_t>(column);
    Cell& slot = m_cells[index];
    // The old text stays in the pool as garbage. The shared marker at offset 0 is left out, since
    // other cells still use it.
    if (slot.length != 0 && slot.offset != 0)
        m_poolGarbage += slot.length;
    if (utf8.isEmpty()) {
        slot = Cell{};
    } else if (isStars(utf8)) {
        slot = Cell{0, 4};  // the pool's first bytes
    } else {
        // poolAppend may compact the pool, which rewrites offsets but never moves cells.
        const quint32 offset = poolAppend(utf8);
        m_cells[index] = Cell{offset, static_cast<quint32>(utf8.size())};
    }
    if (column >= m_columnWidth.size())
        m_columnWidth.resize(column + 1);
    qint32& width = m_columnWidth[column];
    width = std::max(width, chars);
    // Column 0 holds the row's number and says nothing about its name.
    if (m_mapsExist && column != 0)
        updateRowName(row, column, utf8);
}

// Derives a row's name from the cells as they arrive, one at a time. "Void" means just blanks so
// far, "Voided" a blank label, and an empty name a row with content but no label yet. If column 1
// is **** the row becomes "Void"; a text in an unflagged column 2 then clears that to an empty
// name, and a later label replaces it.
void TwoDayer::updateRowName(qint32 row, qint32 column, QByteArrayView utf8)
{
    const quint8 flags = static_cast<size_t>(column) < m_columnFlags.size() ? m_columnFlags[static_cast<size_t>(column)] : 0;
    // storeUtf8 has grown the store already, so m_rowCount is past `row`.
    if (m_rowNameDict.size() <= static_cast<size_t>(row))
        m_rowNameDict.resize(static_cast<size_t>(m_rowCount));
    RowName& entry = m_rowNameDict[static_cast<size_t>(row)];
    const bool blank = utf8.isEmpty() || isStars(utf8);
    if (!blank) {
        if (flags & kLabel) {
            const QString text = QString::fromUtf8(utf8);
            // When two rows carry the same label, the look-up gives the row stored last.
            m_rowIndexDict.insert(text, row);
            entry = RowName{true, text};
        } else if (flags & kRemoved) {
            // a "Removed" flag says nothing about the row's name
        } else if (isZeroOrOne(utf8) || column > 2) {
        } else if (!entry.named || entry.name.compare(u"Void", Qt::CaseInsensitive) == 0) {
            entry = RowName{true, QString()};
        }
    } else if (flags & kLabel) {
        // A blank label outweighs whatever the earlier columns said about the row.
        entry = RowName{true, QStringLiteral("Voided")};
    } else if (!entry.named) {
        entry = RowName{true, QStringLiteral("Void")};
    }
}

// Works out once per column whether its name contains "label" or "Removed", in any case, so that
// storing a cell needs no text search. Cells stored before the name was set are not looked at
// again.
void TwoDayer::refreshColumnFlags(qint32 column)
{
    if (m_columnFlags.size() < static_cast<size_t>(m_columnNames.size()))
        m_columnFlags.resize(static_cast<size_t>(m_columnNames.size()), 0);
    const QString& name = m_columnNames.at(column);
    quint8 flags = 0;
    if (name.contains(u"label", Qt::CaseInsensitive))
        flags |= kLabel;
    if (name.contains(u"Removed", Qt::CaseInsensitive))
        flags |= kRemoved;
    m_columnFlags[static_cast<size_t>(column)] = flags;
}

// ---------------------------------------------------------------------------
// Cells

QString TwoDayer::getValue(qint32 row, qint32 column, bool emptyForStars) const
{
    const QByteArrayView bytes = cellBytes(row, column);
    if (emptyForStars && isStars(bytes))
        return QString();
    return QString::fromUtf8(bytes);
}

// An unknown column gives the same empty text as an empty cell; callers who must tell them apart
// ask getColumnId first.
QString TwoDayer::getValue(qint32 row, const QString& column, bool emptyForStars) const
{
    if (!m_mapsExist)
        return QString();
    const qint32 c = getColumnId(column);
    return c < 0 ? QString() : getValue(row, c, emptyForStars);
}

QString TwoDayer::getValue(const QString& label, const QString& column, bool emptyForStars) const
{
    if (!m_mapsExist)
        return QString();
    const qint32 c = getColumnId(column);
    const qint32 r = getRowId(label);
    return c < 0 || r < 0 ? QString() : getValue(r, c, emptyForStars);
}

QString TwoDayer::getValue(const QString& label, qint32 column, bool emptyForStars) const
{
    const qint32 r = getRowId(label);
    return r < 0 ? QString() : getValue(r, column, emptyForStars);
}

// Compares two cells without regard to case, trying the cheap ways first: equal bytes, then ASCII
// letters folded in place, and decoding only when a cell goes beyond ASCII. An empty cell and a
// **** cell count as different.
bool TwoDayer::sameCellText(qint32 row, qint32 column, const TwoDayer& other, qint32 otherRow,
                            qint32 otherColumn) const
{
    const QByteArrayView a = cellBytes(row, column);
    const QByteArrayView b = other.cellBytes(otherRow, otherColumn);
    if (a.size() == b.size() && std::memcmp(a.data(), b.data(), size_t(a.size())) == 0)
        return true;
    const auto ascii = [](QByteArrayView v) {
        for (const char ch : v)
            if (static_cast<unsigned char>(ch) >= 0x80)
                return false;
        return true;
    };
    if (ascii(a) && ascii(b)) {
        const auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? char(ch - 'A' + 'a') : ch; };
        // Different lengths settle the matter only for ASCII; elsewhere the two cases of a letter
        // can take different numbers of UTF-8 bytes.
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            const char x = a[i];
            const char y = b[i];
            if (x != y && lower(x) != lower(y))
                return false;
        }
        return true;
    }
    return QString::fromUtf8(a).compare(QString::fromUtf8(b), Qt::CaseInsensitive) == 0;
}

void TwoDayer::setValue(qint32 row, qint32 column, const QString& text, bool starsForEmpty)
{
    // Without `starsForEmpty` an empty text is stored as a truly empty cell, which getValue
    // returns as empty whatever its flag.
    if (starsForEmpty && text.isEmpty()) {
        storeUtf8(row, column, kStars, 4);
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    storeUtf8(row, column, utf8, static_cast<qint32>(text.size()));
}

// A row that resolves to nothing is passed over without an error, and so is an unknown column in
// the overloads below.
void TwoDayer::setValue(const QString& row, qint32 column, const QString& text, bool starsForEmpty)
{
    const qint32 r = resolveRow(row);
    if (r >= 0)
        setValue(r, column, text, starsForEmpty);
}

void TwoDayer::setValue(const QString& row, const QString& column, const QString& text, bool starsForEmpty)
{
    const qint32 r = resolveRow(row);
    const qint32 c = resolveColumn(column);
    if (r >= 0 && c >= 0)
        setValue(r, c, text, starsForEmpty);
}

void TwoDayer::setValue(qint32 row, const QString& column, const QString& text, bool starsForEmpty)
{
    const qint32 c = resolveColumn(column);
    if (c >= 0)
        setValue(row, c, text, starsForEmpty);
}

// A label wins over a number: if some row is labelled "12", that row is meant and not row 12. The
// number is not checked against the table's size, so setValue with "500" on a table of 20 rows
// grows it to 501.
qint32 TwoDayer::resolveRow(const QString& row) const
{
    const qint32 id = getRowId(row);
    return id >= 0 ? id : canonicalIndex(row);
}

qint32 TwoDayer::resolveColumn(const QString& column) const
{
    const qint32 id = getColumnId(column);
    return id >= 0 ? id : canonicalIndex(column);
}

// ---------------------------------------------------------------------------
// Columns

QString TwoDayer::getColumnName(qint32 column) const
{
    return column >= 0 && column < m_columnNames.size() ? m_columnNames.at(column) : QString();
}

// Shared by names and defaults. The list grows to the widest column recorded, not just to
// `column`: with m_totalColumns at 5, setting column 0 of an empty list makes 6 entries. The width
// of the column is raised to the length of the text and not lowered again.
void TwoDayer::storeColumnText(QStringList& list, qint32 column, const QString& text)
{
    if (column < 0)
        throw OutOfBoundsException(QStringLiteral("2DA column index %1 is negative").arg(column));
    const qint32 last = static_cast<qint32>(list.size()) - 1;
    m_totalColumns = std::max(m_totalColumns, last);
    if (column > last) {
        const qint32 grown = std::max({last, column, m_totalColumns});
        if (qint64(grown) + 1 > kMaxCells)
            throw OutOfBoundsException(QStringLiteral("2DA column index %1 is out of range").arg(column));
        list.resize(grown + 1);
        if (m_columnWidth.size() < grown + 1)
            m_columnWidth.resize(grown + 1);
    }
    list[column] = text;
    // The list can be long enough already while the widths are still shorter.
    if (column >= m_columnWidth.size())
        m_columnWidth.resize(column + 1);
    m_columnWidth[column] = std::max(m_columnWidth[column], static_cast<qint32>(text.size()));
}

void TwoDayer::setColumnName(qint32 column, const QString& name)
{
    storeColumnText(m_columnNames, column, name);
    // If a name occurs twice, the look-up gives the column set last.
    if (m_mapsExist)
        m_columnIndexDict.insert(name, column);
    refreshColumnFlags(column);
}

QString TwoDayer::getDefaultValue(qint32 column) const
{
    return column >= 0 && column < m_defaults.size() ? m_defaults.at(column) : QString();
}

void TwoDayer::setDefaultValue(qint32 column, const QString& text)
{
    storeColumnText(m_defaults, column, text);
}

qint32 TwoDayer::getColumnWidth(qint32 column) const
{
    return column >= 0 && column < m_columnWidth.size() ? m_columnWidth.at(column) : 0;
}

qint32 TwoDayer::getColumnId(const QString& name) const
{
    if (!m_mapsExist)
        return -1;
    return m_columnIndexDict.value(name, -1);
}

qint32 TwoDayer::getTotalColumns() const
{
    // Counts the named columns; the cell store may be wider when rows hold more cells than there
    // are names.
    return static_cast<qint32>(m_columnNames.size());
}

void TwoDayer::addColumn(const QString& name)
{
    if (m_mapsExist && m_columnIndexDict.contains(name))
        return;
    const auto column = static_cast<qint32>(m_columnNames.size());
    // The name goes first, because storing the cells below reads the column's flags: in a label
    // column the stars mark each row as "Voided".
    setColumnName(column, name);
    // m_totalLines is the index of the last row, so the loop includes it; just after Reset it is 0
    // and row 0 is filled.
    for (qint32 i = 0; i <= m_totalLines; ++i)
        storeUtf8(i, column, kStars, 4);
}

// Foretells the size of the store after adding `rows` rows and `columns` columns, without changing
// anything. From 10 rows by 5 named columns, adding 2 rows and 1 column gives 12 by 6. It has to
// follow any change to addColumn or growStore.
TwoDayer::StoreShape TwoDayer::storeShapeAfter(qint64 rows, qint64 columns) const
{
    rows = std::max<qint64>(rows, 0);
    columns = std::max<qint64>(columns, 0);
    StoreShape after{qint64(m_rowCount) + rows, m_columnCount};
    // addColumn fills every row up to the last one recorded.
    if (columns > 0)
        after.rows = std::max<qint64>(after.rows, qint64(m_totalLines) + 1);
    const qint64 widest = std::max<qint64>(m_columnCount, qint64(m_columnNames.size()) + columns);
    // Whatever grows the store widens every row to the widest column recorded (growStore).
    if (after.rows > m_rowCount || widest > m_columnCount)
        after.columns = std::max<qint64>(widest, qint64(m_totalColumns) + 1);
    return after;
}

// Sets the recorded last indexes back to what the store really holds, which may lower them; an
// empty store gives -1 for both.
void TwoDayer::fixColumns()
{
    m_totalColumns = storeColumnCount() - 1;
    m_totalLines = m_rowCount - 1;
}

// ---------------------------------------------------------------------------
// Rows

qint32 TwoDayer::getTotalRows() const
{
    return m_rowCount;
}

qint32 TwoDayer::getRowId(const QString& label) const
{
    if (!m_mapsExist)
        return -1;
    return m_rowIndexDict.value(label, -1);
}

QString TwoDayer::getRowName(qint32 row) const
{
    if (!m_mapsExist || row < 0 || static_cast<size_t>(row) >= m_rowNameDict.size())
        return QString();
    return m_rowNameDict[static_cast<size_t>(row)].name;
}

// The new row gets its number in column 0 and empty cells, not stars, elsewhere. The row comes
// into being through these stores, so with no named columns the row count stays the same.
qint32 TwoDayer::AppendRow()
{
    const qint32 row = getTotalRows();
    const qint32 columns = getTotalColumns();
    for (qint32 c = 0; c < columns; ++c)
        setValue(row, c, c == 0 ? QString::number(row) : QString(), false);
    return row;
}

// Blanks a row but keeps its number. "Removed" has to be the whole column name to receive 1, while
// "Label" may be any part of it and is filled only for the kind "Padding"; in other cases the
// label gets stars too.
void TwoDayer::voidRow(qint32 row, const QString& kind)
{
    const bool padding = kind.compare(u"Padding", Qt::CaseInsensitive) == 0;
    const qint32 columns = getTotalColumns();
    for (qint32 c = 0; c < columns; ++c) {
        const QString& name = m_columnNames.at(c);
        if (c == 0)
            setValue(row, c, QString::number(row), false);
        else if (name.compare(u"Removed", Qt::CaseInsensitive) == 0)
            setValue(row, c, QStringLiteral("1"), false);
        else if (padding && name.contains(u"Label", Qt::CaseInsensitive))
            setValue(row, c, QStringLiteral("padding"), false);
        else
            storeUtf8(row, c, kStars, 4);
    }
}

void TwoDayer::PadRows(qint32 row)
{
    // Without column names AppendRow adds nothing, so the loop would never end.
    if (getTotalColumns() == 0)
        return;
    if (row <= m_rowCount - 1)
        return;
    // `row` is an index that must exist afterwards: with 10 rows, PadRows(12) appends rows 10, 11
    // and 12.
    while (getTotalRows() <= row) {
        const qint32 appended = AppendRow();
        voidRow(appended, QStringLiteral("Padding"));
    }
}

void TwoDayer::PadRows(const QString& row)
{
    const qint32 r = resolveRow(row);
    if (r >= 0)
        PadRows(r);
}

// Gives the row as tab-separated text such as "row:7", a label, "****", with stars kept as they
// are. The fields stand in the same order as those of serializeColumnNames, and UnSerializeRow
// takes the two texts together.
QString TwoDayer::serializeRow(qint32 row) const
{
    QString text = QStringLiteral("row:") + getValue(row, 0, false);
    const qint32 columns = getTotalColumns();
    for (qint32 c = 1; c < columns; ++c) {
        text += u'\t';
        text += getValue(row, c, false);
    }
    return text;
}

QString TwoDayer::serializeColumnNames() const
{
    // Column 0 is written as "id" whatever its name in the table.
    QString text = QStringLiteral("id");
    const qint32 columns = getTotalColumns();
    for (qint32 c = 1; c < columns; ++c) {
        text += u'\t';
        text += getColumnName(c);
    }
    return text;
}

// Stores the fields by column name, so a row can go into a table whose columns stand in another
// order. A name this table does not know is passed over; a field with no name goes by its
// position.
void TwoDayer::UnSerializeRow(qint32 row, const QString& rowText, const QString& columnNames)
{
    const QStringList fields = rowText.split(u'\t');
    const QStringList names = columnNames.split(u'\t');
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QString name = i < names.size() ? names.at(i) : QString();
        if (!name.isEmpty())
            setValue(row, name, fields.at(i), false);
        else
            setValue(row, static_cast<qint32>(i), fields.at(i), false);
    }
    // Has to come last: the first field carries the "row:" prefix and the old number, which may
    // have landed in column 0 above.
    setValue(row, 0, QString::number(row), false);
}

// ---------------------------------------------------------------------------
// Settings

QString TwoDayer::getColumnSeparator() const
{
    // Any setting other than "Space" counts as "Tab".
    const QString setting = App::kestinPreferences().Assembler2daSeparator();
    return setting.compare(u"Space", Qt::CaseInsensitive) == 0 ? QStringLiteral("Space") : QStringLiteral("Tab");
}

void TwoDayer::setType(const QString& type)
{
    m_strType = type == u"3DA" ? QStringLiteral("3DA") : QStringLiteral("2DA");
}

void TwoDayer::setFileName(const QString& name)
{
    if (!name.isEmpty())
        m_filenameStr = name;
}

void TwoDayer::Reset()
{
    m_columnIndexDict.clear();
    m_rowIndexDict.clear();
    m_rowNameDict.clear();
    m_mapsExist = true;
    m_totalLines = 0;
    // The last column index of a table without columns; growStore and storeColumnText take the
    // maximum with it, so it adds no width.
    m_totalColumns = -1;
}

// ---------------------------------------------------------------------------
// Reading

std::optional<QByteArray> TwoDayer::readFileBytes(const FolderItem& file)
{
    // Opened without waiting and kept only when a regular file (a pipe would
    // wait for a writer, a device never end), read whole and checked: each
    // refusal names the system's reason, also for a folder the user may not
    // enter and a file too big for a table.
    const QString path = file.path();
    const FileRead::Whole in = FileRead::readWhole(path, kMaxFileBytes);
    // A missing file is an answer and not an error, so it comes back as no value while the other
    // failures throw. The specific failures are tested before the general one to give each its own
    // message.
    if (in.missing)
        return std::nullopt;
    if (!in.opened)
        throw IOException(QStringLiteral("2DA file %1 cannot be opened: %2").arg(path, in.error));
    if (in.tooBig)
        throw IOException(QStringLiteral("2DA file %1 cannot be read: %2").arg(path, in.error));
    if (!in)
        throw IOException(FileRead::unreadableMessage(path, in.error));
    return in.bytes;
}

// Returns false for a null item, a missing file or bytes that are not an acceptable table; a file
// that exists but cannot be read raises IOException instead.
bool TwoDayer::Read(const FolderItem& file)
{
    Reset();
    if (file.isNull())
        return false;
    const std::optional<QByteArray> bytes = readFileBytes(file);
    if (!bytes)
        return false;
    setFileName(file.Name());
    return readBytes(*bytes);
}

// Returns an empty text on success and otherwise the reason to show. IOException is turned into
// its message here; exceptions of other kinds pass on to the caller.
QString TwoDayer::ReadForUser(const FolderItem& file)
{
    Reset();
    const QString path = file.path();
    if (file.isNull())
        return QStringLiteral("No 2DA file was named");
    try {
        const std::optional<QByteArray> bytes = readFileBytes(file);
        if (!bytes)
            return QStringLiteral("2DA file %1 cannot be read: there is no such file").arg(path);
        setFileName(file.Name());
        if (readBytes(*bytes))
            return {};
    } catch (const IOException& e) {
        return e.Message;
    }
    return QStringLiteral("2DA file %1 cannot be read: it is not a 2DA table").arg(path);
}

bool TwoDayer::Read(QIODevice& device, const QString& fileName)
{
    Reset();
    setFileName(fileName);
    // Text already in memory is shared, not copied.
    if (auto* buffer = qobject_cast<QBuffer*>(&device); buffer && buffer->pos() == 0 && buffer->isReadable()) {
        const QByteArray bytes = buffer->data();
        // Leaves the buffer at its end, as reading it through would.
        buffer->seek(bytes.size());
        if (bytes.size() > kMaxFileBytes)
            throw IOException(tooBigMessage(fileName));
        return readBytes(bytes);
    }
    bool tooBig = false;
    const auto* named = qobject_cast<const QFileDevice*>(&device);
    // A file device is named in messages by its own file name, other devices by the name passed
    // in.
    const QString name = named ? named->fileName() : fileName;
    const QByteArray bytes = readLimited(device, kMaxFileBytes, tooBig, name);
    if (tooBig)
        throw IOException(tooBigMessage(name));
    return readBytes(bytes);
}

bool TwoDayer::ReadMemBlock(const MemoryBlock& block)
{
    if (block.Size() > kMaxFileBytes)
        throw IOException(tooBigMessage(QStringLiteral("text")));
    return readBytes(block.bytes());
}

bool TwoDayer::_Read_delete_open2DAFileOld(const FolderItem& file)
{
    Reset();
    if (file.isNull())
        return false;
    const std::optional<QByteArray> bytes = readFileBytes(file);
    if (!bytes)
        return false;
    setFileName(file.Name());
    m_encoding = isValidUtf8(*bytes) ? TextEncoding::Utf8 : TextEncoding::Windows1252;
    // The old reader splits each row by the quoted-cell rules and takes the defaults line only
    // when it begins with "DEFAULT: ".
    return load2DAData(*bytes, true);
}

// Chooses one encoding for the whole text: UTF-8 if all of it is valid, else Windows-1252. Pure
// ASCII is noted separately because a cell's byte count is then its character count, and the guard
// drops that note even when loading throws.
bool TwoDayer::readBytes(const QByteArray& bytes)
{
    m_asciiInput = isAscii(bytes);
    const auto clear = qScopeGuard([this] { m_asciiInput = false; });
    m_encoding = m_asciiInput || isValidUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Windows1252;
    return load2DAData(bytes);
}

bool TwoDayer::load2DAData(QByteArrayView text, bool oldReader)
{
    // The cell store is rows times columns, so a short row in a wide table
    // costs one cell per column: a sparse table of a few hundred named columns
    // and rows holding only their label gets kSparseCells whatever its size,
    // a larger file a generous multiple of its size; a few bytes naming a
    // million columns or rows must not cost gigabytes.
    const qint64 budget = std::min(kMaxCells, std::max<qint64>(kSparseCells, 32 * qint64(text.size())));
    const qint64 last = lastLineIndex(text);
    // The budget and reserves belong to this read alone. Edits made later are measured against
    // kMaxCells, also after a read that was refused or threw.
    const auto restore = qScopeGuard([this] {
        m_readCellBudget = kMaxCells;
        m_rowReserve = 0;
        m_reserveCells = 0;
    });
    m_readCellBudget = budget;
    m_rowReserve = static_cast<qint32>(std::clamp<qint64>(last - 2, 0, budget));
    // Rows are reserved ahead only within a multiple of the file's size: a
    // small file that announces many lines under many names must not fill
    // its whole budget before a row has shown it needs that much.
    m_reserveCells = std::min(budget, std::max<qint64>(qint64(1) << 18, 32 * qint64(text.size())));
    // For UTF-8 input the cells are slices of the text, so this is enough for all of them;
    // Windows-1252 cells can get longer when converted and may make the pool grow again.
    poolReserve(text.size());

    ProgressBar* const bar = m_progressBarDisplay;
    const qint64 step = progressStep(last);
    const auto hide = qScopeGuard([bar] {
        if (bar)
            bar->setVisible(false);
    });
    if (bar) {
        bar->setVisible(true);
        bar->setMaximum(last);
    }

    LineCursor lines(text);
    const QByteArrayView header = lines.atEnd() ? QByteArrayView() : lines.next();
    QString type;
    if (!headerAccepted(header, type))
        return false;
    m_strType = type;

    const QByteArrayView defaults = lines.atEnd() ? QByteArrayView() : lines.next();
    const QByteArrayView names = lines.atEnd() ? QByteArrayView() : lines.next();
    // Names and defaults count against the same budget, before any is kept;
    // each costs far more than a cell (its text, its key, its width), so a
    // line of more of them than the file's size can pay for is refused too.
    const qint64 maxNamed = std::min(budget, std::max<qint64>(kMinNamedColumns, 10 * qint64(text.size()) / kNameBytes));
    // `last` tells whether the file has these lines at all: 1 for the defaults line, 2 for the
    // names line.
    if ((last >= 2 && countNames(names) > maxNamed) || (last >= 1 && countQuoted(defaults) > maxNamed))
        return false;
    if (last >= 2 && !names.isEmpty())
        ReadLabelValues(names);
    if (last >= 1 && !defaults.isEmpty()) {
        if (!oldReader || defaults.startsWith("DEFAULT: "))
            ReadDefaultValues(defaults);
    }

    qint64 i = 3;
    while (!lines.atEnd()) {
        const QByteArrayView line = trimBlanks(lines.next());
        const qint32 n = static_cast<qint32>(i - 2);
        const bool whole = (oldReader || line.contains('"')) ? ReadValues(line, n) : ReadLine(line, n);
        if (!whole)
            return false;
        if (bar && i % step == 0)
            bar->setValue(i);
        ++i;
    }
    return true;
}

// Computes the size growStore would reach and refuses it against the read's budget: 100 columns
// and row index 50 need 100 * 51 = 5100 cells. The budget is at most kMaxCells, so a row accepted
// here does not make growStore throw during a read.
bool TwoDayer::rowFits(qint32 row, qint64 fieldCount) const
{
    const qint64 lastColumn = std::max<qint64>({storeColumnCount() - 1, fieldCount - 1, m_totalColumns});
    const qint64 lastRow = std::max<qint64>(m_rowCount - 1, row);
    return (lastColumn + 1) * (lastRow + 1) <= m_readCellBudget;
}

bool TwoDayer::ReadLine(QByteArrayView line, qint32 n)
{
    // A caller may hand over any line, so one with quotes is passed on to the reader that knows
    // them.
    if (line.contains('"'))
        return ReadValues(line, n);
    // Kept between calls to save an allocation per row. The views left in it are stale afterwards,
    // but splitting clears them before use.
    thread_local std::vector<QByteArrayView> fields;
    splitBlanks(line, fields);
    if (fields.empty())
        return true;
    if (!rowFits(n - 1, static_cast<qint64>(fields.size())))
        return false;
    // The row's whole width at once: a wide row widens the store once, not
    // by doubling cell after cell.
    growStore(n - 1, static_cast<qint32>(fields.size()) - 1);
    for (size_t c = 0; c < fields.size(); ++c)
        storeFileCell(n - 1, static_cast<qint32>(c), fields[c]);
    return true;
}

bool TwoDayer::ReadValues(QByteArrayView line, qint32 n)
{
    thread_local std::vector<QByteArrayView> fields;
    splitQuoted(line, fields);
    // A blank line is no failure; it stores nothing.
    if (fields.empty())
        return true;
    if (!rowFits(n - 1, static_cast<qint64>(fields.size())))
        return false;
    // The row's whole width at once: a wide row widens the store once, not
    // by doubling cell after cell.
    growStore(n - 1, static_cast<qint32>(fields.size()) - 1);
    for (size_t c = 0; c < fields.size(); ++c)
        storeFileCell(n - 1, static_cast<qint32>(c), fields[c]);
    return true;
}

// Brings a cell to UTF-8, the only encoding the pool holds, and finds its length in UTF-16 units
// by the cheapest way the input allows. The Windows-1252 byte E9 becomes two bytes in the pool but
// counts as one character of width.
void TwoDayer::storeFileCell(qint32 row, qint32 column, QByteArrayView raw)
{
    if (m_asciiInput) {
        storeUtf8(row, column, raw, static_cast<qint32>(raw.size()));
    } else if (m_encoding == TextEncoding::Utf8) {
        storeUtf8(row, column, raw, utf16LengthOfUtf8(raw));
    } else if (isAscii(raw)) {
        storeUtf8(row, column, raw, static_cast<qint32>(raw.size()));
    } else {
        const QString text = Windows1252::decode(raw);
        storeUtf8(row, column, text.toUtf8(), static_cast<qint32>(text.size()));
    }
}

void TwoDayer::ReadLabelValues(QByteArrayView line)
{
    const auto decode = [this](QByteArrayView bytes) {
        return m_encoding == TextEncoding::Utf8 ? QString::fromUtf8(bytes) : Windows1252::decode(bytes);
    };
    const qsizetype n = line.size();
    qsizetype pos = 0;
    qint32 column = 0;
    // A leading blank means column 0 has no name in the file, so it is called "id" and the names
    // start at column 1. Without the blank the first name belongs to column 0.
    if (n > 0 && isBlank(line[0])) {
        setColumnName(0, QStringLiteral("id"));
        while (pos < n && isBlank(line[pos]))
            ++pos;
        column = 1;
    }
    while (pos < n) {
        const qsizetype start = pos;
        while (pos < n && !isBlank(line[pos]))
            ++pos;
        setColumnName(column++, decode(line.sliced(start, pos - start)));
        while (pos < n && isBlank(line[pos]))
            ++pos;
    }
}

void TwoDayer::ReadDefaultValues(QByteArrayView line)
{
    std::vector<QByteArrayView> fields;
    // Quotes count here, unlike on the names line, so a default may contain blanks. The line
    // "DEFAULT: ****" puts "DEFAULT:" in column 0 and the stars in column 1.
    splitQuoted(line, fields);
    for (size_t c = 0; c < fields.size(); ++c) {
        const QString text = m_encoding == TextEncoding::Utf8 ? QString::fromUtf8(fields[c]) : Windows1252::decode(fields[c]);
        setDefaultValue(static_cast<qint32>(c), text);
    }
}

} // namespace wg
