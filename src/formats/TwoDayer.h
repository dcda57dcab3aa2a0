#pragma once

#include "platform/CiMap.h"
#include "platform/FolderItem.h"
#include "platform/MemoryBlock.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QIODevice;

namespace wg {

class Dialogger;
class ProgressBar;

// One 2DA table in memory: a grid of text cells indexed [column, row], a name
// and a default per column, the widest text of each column, and the keyed maps
// the rest of the program reads back (column name to index, label text to row,
// row index to row name).
//
// A 2DA file is text: a header line ("2DA V2.0", "2DA<TAB>V2.0" or the same
// with 3DA), a line of column defaults (usually empty), a line of column names
// (a leading blank means column 0, the row label, is named "id"), then one line
// per row whose cells are separated by runs of blanks and tabs; a cell in
// double quotes may hold blanks. "****" marks an empty value.
//
// Cells are kept as UTF-8 in one byte pool with an offset/length pair per cell,
// so a loaded table costs a few times its file size rather than one heap text
// per cell. The file's encoding (UTF-8, or Windows-1252 when its bytes are not
// valid UTF-8) is remembered and used again when the table is written.
//
// Lookups by column name and label text ignore letter case. The three keyed
// maps exist only after Reset, which Read calls; a table built by hand has none.
//
// Not thread-safe; one owner uses a table at a time. Format code only: nothing
// here touches widgets or the event loop; progress goes to a ProgressBar.
class TwoDayer {
public:
    enum class TextEncoding { Utf8, Windows1252 };

    TwoDayer();
    ~TwoDayer();
    TwoDayer(const TwoDayer&) = delete;
    TwoDayer& operator=(const TwoDayer&) = delete;

    // --- Reading ---------------------------------------------------------------

    // Resets the table, takes the file's name and reads it. False when the file
    // is null or missing, its header is not a 2DA/3DA V2.0 header, or it is
    // absurdly large for a table: more cells, names or defaults than its size
    // allows (see kSparseCells, kMinNamedColumns); then the whole rows read so
    // far stay.
    // A file that is there but cannot be read raises IOException with the
    // reason: "2DA file PATH cannot be opened: REASON" for a folder, a pipe or
    // device, or an open the system refused ("Permission denied", also for a
    // folder on its way the user may not enter); "2DA file PATH cannot be
    // read: the file holds more than 1073741824 bytes"; the read's own failure.
    [[nodiscard]] bool Read(const FolderItem& file);
    // Read(file) as a window reads a table for the user (the document, the
    // reference version of a comparison): the reason the user is told when it
    // gives no table ("2DA file PATH cannot be read: it is not a 2DA table",
    // or the system's reason for a file that is missing, cannot be opened or
    // fails part-way); empty when the table was read.
    [[nodiscard]] QString ReadForUser(const FolderItem& file);
    // As Read(file), from the rest of a device; `fileName` becomes the table's
    // file name when not empty. More than kMaxFileBytes raises IOException,
    // as it does for a file (and for a memory block below).
    [[nodiscard]] bool Read(QIODevice& device, const QString& fileName = QString());
    // Reads 2DA text held in memory into whatever the table holds already,
    // without Reset or a file name.
    [[nodiscard]] bool ReadMemBlock(const MemoryBlock& block);
    // The retired reader: defaults only from a line beginning "DEFAULT: ", every
    // row through the quoted-cell rules. Kept for callers of the old name.
    [[nodiscard]] bool _Read_delete_open2DAFileOld(const FolderItem& file);

    // --- Writing ---------------------------------------------------------------

    // Writes the table to the file, replacing it only once the new text is
    // complete. False for a null item; a file that cannot be written raises
    // IOException. A cell, default or column name the format cannot hold so
    // that it reads back the same (a line break; a double quote at a cell's
    // start or beside a blank or tab; a blank or tab in a name; in a
    // Windows-1252 table, a character the code page lacks) raises
    // UnsupportedFormatException naming its row and column, and nothing is
    // written.
    [[nodiscard]] bool Write(const FolderItem& file);
    // Asks for a file (suggesting the table's file name, "somename.2da" when it
    // has none) and writes to it; false when the user cancels.
    [[nodiscard]] bool Write();
    [[nodiscard]] bool _delete_save2DAFile() { return Write(); }
    [[nodiscard]] bool _delete_save2DAFile(const FolderItem& file) { return Write(file); }
    // The table as 2DA text bytes, in the table's encoding; refuses what Write
    // refuses, the same way.
    [[nodiscard]] MemoryBlock WriteMemBlock();
    // The retired writer: blank header, empty defaults line, names padded to
    // width + 3 in Space mode, rows always tab-separated, CR LF after every line.
    void backuponlysave2DAFile(const FolderItem& file);

    // The encoding the table was read in, used again when it is written (a new
    // table: UTF-8). A Windows-1252 table holding a character the code page
    // lacks is refused (UnsupportedFormatException naming the cell, nothing
    // written), so untouched cells keep their bytes. One whose written bytes
    // would pass for UTF-8 (its non-ASCII bytes lay only in parts the writer
    // leaves out) is written as UTF-8, so it reads back with the same cells.
    [[nodiscard]] TextEncoding textEncoding() const { return m_encoding; }
    void setTextEncoding(TextEncoding encoding) { m_encoding = encoding; }

    // --- Cells ---------------------------------------------------------------------
    // With `emptyForStars` true a cell holding "****" reads as the empty text;
    // with `starsForEmpty` true an empty text is stored as "****".

    [[nodiscard]] QString getValue(qint32 row, qint32 column, bool emptyForStars) const;
    [[nodiscard]] QString getValue(qint32 row, const QString& column, bool emptyForStars) const;
    [[nodiscard]] QString getValue(const QString& label, const QString& column, bool emptyForStars) const;
    [[nodiscard]] QString getValue(const QString& label, qint32 column, bool emptyForStars) const;

    // Stores a cell, growing the table when the row or column lies past its end.
    // Raises OutOfBoundsException for a negative index or a table that would
    // pass kMaxCells cells.
    void setValue(qint32 row, qint32 column, const QString& text, bool starsForEmpty);
    // Forms naming the row and/or column as text: a label text or column name
    // first, else the plain decimal number ("12", blanks around allowed). Does
    // nothing when either cannot be resolved.
    void setValue(const QString& row, qint32 column, const QString& text, bool starsForEmpty);
    void setValue(const QString& row, const QString& column, const QString& text, bool starsForEmpty);
    void setValue(qint32 row, const QString& column, const QString& text, bool starsForEmpty);

    // Empty when Write can store the text as a cell of this table (the rule
    // it applies to every cell, the table's encoding included); otherwise why
    // it cannot.
    [[nodiscard]] QString cellRefusal(const QString& text) const;

    // Whether this table's cell holds the same text as a cell of `other`,
    // letter case not counted (cells outside a table read as the empty text).
    // Plain ASCII cells are compared in place, without making a text.
    [[nodiscard]] bool sameCellText(qint32 row, qint32 column, const TwoDayer& other, qint32 otherRow,
                                    qint32 otherColumn) const;

    // --- Columns -----------------------------------------------------------------

    [[nodiscard]] QString getColumnName(qint32 column) const;
    void setColumnName(qint32 column, const QString& name);
    [[nodiscard]] QString getDefaultValue(qint32 column) const;
    void setDefaultValue(qint32 column, const QString& text);
    // The longest text (in characters) stored in the column as kept by the
    // setters; 0 past the end.
    [[nodiscard]] qint32 getColumnWidth(qint32 column) const;
    [[nodiscard]] qint32 getColumnId(const QString& name) const;  ///< -1 when unknown
    [[nodiscard]] qint32 getTotalColumns() const;                 ///< number of column names
    // The column's kind for the SQL export: "resref", "resreflarge",
    // "MetaMagic", "TargetType" or empty.
    [[nodiscard]] QString getColumnType(qint32 column) const;
    // Adds a column of that name after the last named one, "****" in every row;
    // nothing when the name is already a column.
    void addColumn(const QString& name);
    void fixColumns();

    // --- Rows ----------------------------------------------------------------------

    [[nodiscard]] qint32 getTotalRows() const;  ///< rows of the cell store
    [[nodiscard]] qint32 getRowId(const QString& label) const;  ///< -1 when unknown
    // The label text, "Void", "Voided", "padding" or empty.
    [[nodiscard]] QString getRowName(qint32 row) const;
    [[nodiscard]] qint32 AppendRow();
    // Fills the row with its index, "1" under "Removed", "padding" under label
    // columns for the kind "Padding", and "****" elsewhere.
    void voidRow(qint32 row, const QString& kind);
    // Adds padding rows until row `row` exists. Returns at once on a table
    // without column names, where no row could be added.
    void PadRows(qint32 row);
    void PadRows(const QString& row);

    // The row clipboard text: "row:" + the label, then a tab and each cell.
    [[nodiscard]] QString serializeRow(qint32 row) const;
    [[nodiscard]] QString serializeColumnNames() const;
    void UnSerializeRow(qint32 row, const QString& rowText, const QString& columnNames);

    // --- Difference script and SQL export ----------------------------------------

    // The update script that turns `other` into this table; "#No differences in "
    // when `other` is null.
    [[nodiscard]] QString Diff(const TwoDayer* other, const QString& name) const;
    // Writes the table as a MySQL script (replacing the file once complete).
    // False for a null item or a file that cannot be written (sqlError() says
    // why; the old file stays).
    [[nodiscard]] bool saveSQLFile(const FolderItem& file);
    [[nodiscard]] QString sqlError() const { return m_sqlError; }

    // --- Game talk table ------------------------------------------------------------

    // (Re)opens the game's dialog talk table named by the preferences.
    void OpenTLK();
    // The talk-table text of a string reference; empty when it has none. A
    // lookup the table refuses (its file changed on disk or cannot be opened
    // again) gives the empty text and, in `refusal` when given, what to tell.
    [[nodiscard]] QString viewOffset(qint32 reference, QString* refusal = nullptr);
    [[nodiscard]] Dialogger* DialogObject() const { return m_dialogObject.get(); }
    [[nodiscard]] qint32 intMaxTLKValue() const { return m_intMaxTLKValue; }

    // --- Small settings ------------------------------------------------------------

    [[nodiscard]] QString getColumnSeparator() const;  ///< "Space" or "Tab", from the preferences
    void setColumnSeparator(const QString&) {}         ///< kept for callers; the writer reads the preference
    void openDataDefinition(const QString&) {}         ///< kept for callers; does nothing
    void setType(const QString& type);
    void setFileName(const QString& name);  ///< the empty text keeps the old name
    [[nodiscard]] QString getFileName() const { return m_filenameStr; }
    // Not owned; must outlive every read made while it is set.
    void setProgessBar(ProgressBar* bar) { m_progressBarDisplay = bar; }

    // --- Read-only views of the table's state ------------------------------------

    [[nodiscard]] const QString& filenameStr() const { return m_filenameStr; }
    [[nodiscard]] const QString& StrType() const { return m_strType; }
    [[nodiscard]] qint32 totalLines() const { return m_totalLines; }      ///< highest row index recorded
    [[nodiscard]] qint32 totalColumns() const { return m_totalColumns; }  ///< highest column index recorded
    [[nodiscard]] const QStringList& arrayColumnNames() const { return m_columnNames; }
    [[nodiscard]] const QStringList& arrayDefaults() const { return m_defaults; }
    [[nodiscard]] const QList<qint32>& ColumnWidth() const { return m_columnWidth; }
    [[nodiscard]] qint32 storeColumnCount() const { return m_columnCount; }
    // The cell store's rows and columns: every stored row is as wide as the
    // widest row read or written, named columns or not.
    struct StoreShape {
        qint64 rows = 0;
        qint64 columns = 0;
        [[nodiscard]] qint64 cells() const { return rows * columns; }
    };
    // The store as it would be after `rows` rows are appended (AppendRow,
    // PadRows) and `columns` columns are added after the last named one
    // (addColumn), as those setters grow it: a row added to a table with one
    // wide row costs that whole width, and a column named inside the width
    // costs nothing. With no growth asked for, the store as it is. The update
    // scripts count what a line adds from this, in both of their modes.
    [[nodiscard]] StoreShape storeShapeAfter(qint64 rows, qint64 columns) const;
    [[nodiscard]] bool hasKeyedMaps() const { return m_mapsExist; }

    // The most cells a table may hold; a store past it would take gigabytes.
    static constexpr qint64 kMaxCells = qint64(1) << 26;
    // The most bytes a 2DA file may have to be read.
    static constexpr qint64 kMaxFileBytes = qint64(1) << 30;
    // Cells (rows times columns) any file may fill, however small: room for
    // every real sparse table (hundreds of columns, tens of thousands of rows).
    static constexpr qint64 kSparseCells = qint64(1) << 24;
    // Column names or defaults any file may have, however small; past it a
    // file pays for them with its size (kNameBytes of memory each, at most
    // ten times the file's size in all).
    static constexpr qint64 kMinNamedColumns = qint64(1) << 16;
    static constexpr qint64 kNameBytes = 128;

protected:
    void Reset();
    void ReadLabelValues(QByteArrayView line);
    void ReadDefaultValues(QByteArrayView line);
    [[nodiscard]] bool load2DAData(QByteArrayView text, bool oldReader = false);

private:
    struct Cell {
        quint32 offset = 0;  ///< into m_pool
        quint32 length = 0;  ///< bytes of UTF-8
    };
    struct RowName {
        bool named = false;
        QString name;
    };
    enum ColumnFlag : quint8 { kLabel = 1, kRemoved = 2 };

    [[nodiscard]] bool readBytes(const QByteArray& bytes);
    // The file's bytes for the readers of a path; none when nothing is there.
    // Raises IOException as Read(file) says.
    [[nodiscard]] static std::optional<QByteArray> readFileBytes(const FolderItem& file);
    [[nodiscard]] bool ReadLine(QByteArrayView line, qint32 n);
    [[nodiscard]] bool ReadValues(QByteArrayView line, qint32 n);
    [[nodiscard]] bool rowFits(qint32 row, qint64 fieldCount) const;
    void storeFileCell(qint32 row, qint32 column, QByteArrayView raw);
    void storeUtf8(qint32 row, qint32 column, QByteArrayView utf8, qint32 chars);
    void growStore(qint32 row, qint32 column);
    void updateRowName(qint32 row, qint32 column, QByteArrayView utf8);
    void refreshColumnFlags(qint32 column);
    // Makes room for `column` in a per-column list (names or defaults) and in
    // the widths, and widens the column to hold `text`.
    void storeColumnText(QStringList& list, qint32 column, const QString& text);
    [[nodiscard]] QByteArrayView cellBytes(qint32 row, qint32 column) const;
    [[nodiscard]] QByteArrayView cellBytes(qint32 row, const QString& column) const;
    [[nodiscard]] quint32 poolAppend(QByteArrayView utf8);
    void poolReserve(qint64 bytes);
    void compactPool();
    [[nodiscard]] qint32 resolveRow(const QString& row) const;
    [[nodiscard]] qint32 resolveColumn(const QString& column) const;
    // The table as text; written onto `device` in chunks when one is given
    // (then the result is empty). `lossless` turns false when the text would
    // not read back the same in that encoding (a character it lacks, or
    // Windows-1252 bytes that pass for UTF-8).
    [[nodiscard]] QByteArray WriteData(TextEncoding encoding, bool& lossless, QIODevice* device);
    [[nodiscard]] QByteArray encodedText();
    [[nodiscard]] bool writeFile(const QString& path, TextEncoding encoding);  ///< false: not lossless, nothing written
    static void saveBytes(const QString& path, const QByteArray& bytes);

    // The cell store, row after row: cell [c, r] is m_cells[r * m_stride + c].
    // Rows and the stride grow geometrically, so rows read one at a time and
    // columns added one at a time cost amortised constant work per cell.
    std::vector<Cell> m_cells;
    qint32 m_stride = 0;       ///< cells reserved per row, at least m_columnCount
    qint32 m_columnCount = 0;  ///< columns of the store
    qint32 m_rowCount = 0;
    QByteArray m_pool;          ///< UTF-8 bytes of every cell; starts with "****"; only m_poolUsed bytes count
    qint64 m_poolUsed = 0;
    qint64 m_poolGarbage = 0;   ///< bytes no cell points at any more
    qint32 m_rowCapacity = 0;   ///< rows m_cells has room for, at least m_rowCount

    QStringList m_columnNames;
    QStringList m_defaults;
    QList<qint32> m_columnWidth;
    std::vector<quint8> m_columnFlags;  ///< ColumnFlag bits by column name

    bool m_mapsExist = false;
    CiMap<qint32> m_columnIndexDict;
    CiMap<qint32> m_rowIndexDict;
    std::vector<RowName> m_rowNameDict;  ///< by row index

    qint32 m_totalLines = 0;
    qint32 m_totalColumns = 0;
    QString m_filenameStr;
    QString m_strType = QStringLiteral("2DA");
    TextEncoding m_encoding = TextEncoding::Utf8;
    qint64 m_readCellBudget = kMaxCells;  ///< lowered while a file is read
    qint32 m_rowReserve = 0;              ///< rows expected while a file is read
    qint64 m_reserveCells = 0;            ///< cells those rows may take up front
    bool m_asciiInput = false;            ///< the text being read is plain ASCII

    std::unique_ptr<Dialogger> m_dialogObject;
    QString m_sqlError;  ///< why the last SQL export failed
    qint32 m_intMaxTLKValue = 0;
    ProgressBar* m_progressBarDisplay = nullptr;
};

} // namespace wg
