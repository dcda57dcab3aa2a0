#include "panes/PackedNumber.h"

#include "foundation/KestinUtilities.h"

namespace wg::PackedNumber {

namespace {
// A run of decimal digits without a leading zero, or -1 past `limit`.
qint64 plainDecimal(QStringView digits, qint64 limit)
{
    if (digits.isEmpty() || digits.size() > 10 || digits.front() == u'0')
        return -1;
    qint64 value = 0;
    for (QChar digit : digits) {
        if (digit < u'0' || digit > u'9')
            return -1;
        value = value * 10 + (digit.unicode() - u'0');
    }
    return value <= limit ? value : -1;
}
} // namespace

quint32 read(const QString& cell)
{
    if (cell.isEmpty() || cell == u"****")
        return 0;
    if (cell.front() == u'-') {
        const qint64 magnitude = plainDecimal(QStringView(cell).mid(1), 2147483648LL);
        return magnitude < 0 ? 0u : static_cast<quint32>(-magnitude);
    }
    const qint64 value = plainDecimal(cell, 4294967295LL);
    if (value >= 0)
        return static_cast<quint32>(value);
    // "&b", "&h" and "0x" as every other packed cell reads them; a longer
    // decimal is no pattern.
    if (cell.startsWith(u"&b", Qt::CaseInsensitive) || cell.startsWith(u"&h", Qt::CaseInsensitive) ||
        cell.startsWith(u"0x", Qt::CaseInsensitive))
        return static_cast<quint32>(KestinUtilities::GetRawInteger(cell));
    return 0;
}

QString write(quint32 pattern)
{
    if (pattern == 0)
        return {};
    return QString::number(static_cast<qint32>(pattern));
}

} // namespace wg::PackedNumber
