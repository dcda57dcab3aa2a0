// The update script that brings another version of a table to this one.
#include "formats/TwoDayer.h"

#include <QStringList>

namespace wg {

namespace {

bool is(const QString& text, QStringView word)
{
    return text.compare(word, Qt::CaseInsensitive) == 0;
}

bool isVoidName(const QString& name) { return is(name, u"Void") || is(name, u"Voided"); }

} // namespace

// The script is exact: run against `other` (after its own "addColumn:" and
// "pad:" lines) it leaves every cell under this table's column names as this
// table has it, letter case included. Each cell is compared with what the
// other table will hold there when the line is reached: its own cell, or the
// cells "pad:" and "void:" put into rows they make or void.
QString TwoDayer::Diff(const TwoDayer* other, const QString& name) const
{
    if (!other)
        return QStringLiteral("#No differences in ");

    QStringList lines;
    lines << QStringLiteral("#Difference Summary:") + name;
    lines << QStringLiteral("use: ") + m_filenameStr;

    for (qint32 c = 0; c <= m_totalColumns; ++c) {
        const QString column = getColumnName(c);
        if (!column.isEmpty() && other->getColumnId(column) == -1)
            lines << QStringLiteral("addColumn: ") + column;
    }

    const qint32 theirRows = other->getTotalRows();
    const qint32 rows = std::max(getTotalRows(), theirRows);
    // Cells past the named columns (all of them in a table read without
    // column names) are compared too.
    const qint32 columns = std::max(getTotalColumns(), storeColumnCount());
    // Rows this table has past the other's end: padding rows first, so that
    // rows equal to padding exist too.
    if (getTotalRows() > theirRows && other->getTotalColumns() > 0)
        lines << QStringLiteral("pad: %1").arg(getTotalRows() - 1);

    // The other table's column under each of this table's names, found once.
    // A nameless column is addressed by its number, and compared with the
    // other table's column of that number when that one is nameless too.
    std::vector<qint32> otherColumn(static_cast<size_t>(std::max(columns, 0)), -1);
    std::vector<QString> address(static_cast<size_t>(std::max(columns, 0)));
    for (qint32 c = 0; c < columns; ++c) {
        const QString column = getColumnName(c);
        if (!column.isEmpty()) {
            otherColumn[static_cast<size_t>(c)] = other->getColumnId(column);
            address[static_cast<size_t>(c)] = column;
        } else if (other->getColumnName(c).isEmpty()) {
            otherColumn[static_cast<size_t>(c)] = c;
            address[static_cast<size_t>(c)] = QString::number(c);
        }
    }
    // A cell with blanks at either end goes in quotes, which keep them.
    const auto valueOf = [](QByteArrayView cell) {
        const QString text = QString::fromUtf8(cell);
        if (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()))
            return u'"' + text + u'"';
        return text;
    };
    // The text voidRow gives a column of a voided or padding row.
    const auto filler = [&](qint32 r, qint32 c, bool padding) -> QByteArray {
        const qint32 at = otherColumn[static_cast<size_t>(c)];
        const QString column = at >= 0 ? other->getColumnName(at) : getColumnName(c);
        if (at == 0)
            return QByteArray::number(r);
        if (is(column, u"Removed"))
            return QByteArrayLiteral("1");
        if (padding && column.contains(u"Label", Qt::CaseInsensitive))
            return QByteArrayLiteral("padding");
        return QByteArrayLiteral("****");
    };

    qint32 voidedUpTo = -1;  ///< last row of the "void:" line written last
    for (qint32 r = 0; r < rows; ++r) {
        const QString mine = getRowName(r);
        const bool theirsExists = r < theirRows;
        const QString theirs = theirsExists ? other->getRowName(r) : QStringLiteral("padding");
        // A run of rows voided here and not there: one "void:" line.
        if (r > voidedUpTo && r < getTotalRows() && isVoidName(mine) && !is(mine, theirs)) {
            qint32 last = r;
            while (last + 1 < getTotalRows() && isVoidName(getRowName(last + 1))
                   && !is(getRowName(last + 1),
                          last + 1 < theirRows ? other->getRowName(last + 1) : QStringLiteral("padding")))
                ++last;
            lines << QString();
            lines << (last == r ? QStringLiteral("void: %1").arg(r) : QStringLiteral("void: %1 to %2").arg(r).arg(last));
            voidedUpTo = last;
        }
        const bool voided = r <= voidedUpTo;

        bool blockOpen = false;
        for (qint32 c = 0; c < columns; ++c) {
            const QString& column = address[static_cast<size_t>(c)];
            if (column.isEmpty())
                continue;
            const QByteArrayView here = cellBytes(r, c);
            const qint32 at = otherColumn[static_cast<size_t>(c)];
            // A cell of the other table is compared where it lies, not copied.
            QByteArray filled;
            QByteArrayView there;
            if (voided || !theirsExists)
                there = filled = filler(r, c, !voided);
            else if (at >= 0)
                there = other->cellBytes(r, at);
            else
                there = "****";  // "addColumn:" fills the column with stars
            if (here == there)
                continue;
            if (!blockOpen) {
                lines << QString();
                lines << QStringLiteral("# Row %1 ").arg(r) + mine;
                lines << QStringLiteral("SetRow: %1").arg(r);
                blockOpen = true;
            }
            lines << QStringLiteral("set: currow, ") + column + QStringLiteral(" to ") + valueOf(here);
        }
    }
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace wg
