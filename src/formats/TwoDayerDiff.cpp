// The update script that brings another version of a table to this one.
#include "formats/TwoDayer.h"

#include "foundation/Windows1252.h"

#include <QStringList>

namespace wg {

namespace {

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Two cells count as the same when they differ only in letter case.
bool sameText(QByteArrayView a, QByteArrayView b)
{
    if (a == b)
        return true;
    if (isAscii(a) && isAscii(b)) {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (lowerAscii(a[i]) != lowerAscii(b[i]))
                return false;
        }
        return true;
    }
    return QString::fromUtf8(a).compare(QString::fromUtf8(b), Qt::CaseInsensitive) == 0;
}

bool is(const QString& text, QStringView word)
{
    return text.compare(word, Qt::CaseInsensitive) == 0;
}

} // namespace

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

    const qint32 rows = std::max(getTotalRows(), other->getTotalRows());
    const qint32 columns = std::max(getTotalColumns(), other->getTotalColumns());
    // The other table's column under each of this table's names, found once.
    std::vector<qint32> otherColumn(static_cast<size_t>(std::max(columns, 0)), -1);
    for (qint32 c = 0; c < columns; ++c) {
        const QString column = getColumnName(c);
        if (!column.isEmpty())
            otherColumn[static_cast<size_t>(c)] = other->getColumnId(column);
    }

    bool paddingRun = false;
    bool voidedRun = false;
    for (qint32 r = 0; r < rows; ++r) {
        const QString mine = getRowName(r);
        const QString theirs = other->getRowName(r);

        const bool inPadding = is(mine, u"Padding") && !is(theirs, u"Padding");
        if (!inPadding && paddingRun) {
            lines << QString();
            paddingRun = false;
        }
        paddingRun = paddingRun || inPadding;

        const bool inVoided = (is(mine, u"Void") && !is(theirs, u"Void")) || (is(mine, u"Voided") && !is(theirs, u"Voided"));
        if (!inVoided && voidedRun) {
            lines << QString();
            voidedRun = false;
        }
        voidedRun = voidedRun || inVoided;

        if (is(mine, u"Void") || is(mine, u"Voided") || is(mine, u"Padding"))
            continue;

        bool blockOpen = false;
        for (qint32 c = 0; c < columns; ++c) {
            const QString column = getColumnName(c);
            if (column.isEmpty())
                continue;
            const QByteArrayView here = cellBytes(r, c);
            const QByteArrayView there = other->cellBytes(r, otherColumn[static_cast<size_t>(c)]);
            if (sameText(here, there))
                continue;
            if (!blockOpen) {
                lines << QString();
                lines << QStringLiteral("# Row %1 ").arg(r) + mine;
                lines << QStringLiteral("SetRow: %1").arg(r);
                blockOpen = true;
            }
            lines << QStringLiteral("set: currow, ") + column + QStringLiteral(" to ") + QString::fromUtf8(here);
        }
    }
    if (paddingRun)
        lines << QString();
    if (voidedRun)
        lines << QString();
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace wg
