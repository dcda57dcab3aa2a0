#include "foundation/KestinUtilities.h"

#include "foundation/BugReporterModule.h"

#include <cmath>

namespace wg {

namespace {

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

int hexDigit(QChar c)
{
    if (isDigit(c))
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// The value of the longest run of digits in `base` from `from`, kept modulo
// 2^32: a 32-bit pattern is all a cell holds, and texts longer than that keep
// their lowest bits rather than overflowing.
quint32 digitRun(const QString& text, qsizetype from, int base)
{
    quint32 value = 0;
    for (qsizetype i = from; i < text.size(); ++i) {
        const int d = hexDigit(text.at(i));
        if (d < 0 || d >= base)
            break;
        value = value * static_cast<quint32>(base) + static_cast<quint32>(d);
    }
    return value;
}

bool hasPrefix(const QString& text, QStringView prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

// The numeric value of a text as a 32-bit pattern: "&h" hex, "&b" binary, or a
// leading decimal number (sign, digits, point, exponent); 0 when none.
quint32 numericPattern(const QString& text)
{
    if (hasPrefix(text, u"&h"))
        return digitRun(text, 2, 16);
    if (hasPrefix(text, u"&b"))
        return digitRun(text, 2, 2);

    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    const qsizetype digitsStart = i;
    while (i < text.size() && isDigit(text.at(i)))
        ++i;
    const qsizetype intDigits = i - digitsStart;
    qsizetype fracDigits = 0;
    if (i < text.size() && text.at(i) == u'.') {
        qsizetype j = i + 1;
        while (j < text.size() && isDigit(text.at(j)))
            ++j;
        fracDigits = j - i - 1;
        if (fracDigits > 0 || intDigits > 0)
            i = j;
    }
    if (intDigits == 0 && fracDigits == 0)
        return 0;
    qsizetype numberEnd = i;
    if (i < text.size() && (text.at(i) == u'e' || text.at(i) == u'E')) {
        qsizetype j = i + 1;
        if (j < text.size() && (text.at(j) == u'-' || text.at(j) == u'+'))
            ++j;
        const qsizetype expStart = j;
        while (j < text.size() && isDigit(text.at(j)))
            ++j;
        if (j > expStart)
            numberEnd = j;
    }

    quint32 value = 0;
    if (numberEnd == digitsStart + intDigits) {
        // Plain digits: exact, whatever their count.
        value = digitRun(text, digitsStart, 10);
    } else {
        // A fraction or an exponent: truncated towards zero, then taken modulo 2^32.
        const double v = std::trunc(text.mid(digitsStart, numberEnd - digitsStart).toDouble());
        if (!std::isfinite(v))
            return 0;
        double r = std::fmod(v, 4294967296.0);
        value = static_cast<quint32>(r);
    }
    return negative ? 0u - value : value;
}

// Decimal without leading zeros; zero is written as nothing.
QString wholeNumber(qint64 value) { return value == 0 ? QString() : QString::number(value); }

bool isNotation(const QString& notation, QStringView name)
{
    return notation.compare(name, Qt::CaseInsensitive) == 0;
}

} // namespace

namespace KestinUtilities {

qint32 GetRawInteger(const QString& cell)
{
    return cascading(QStringLiteral("KestinUtilities.GetRawInteger"), [&]() -> qint32 {
        if (cell.isEmpty() || cell == u"****")
            return 0;
        if (cell.front() == u'-') {
            // The program's own notation: "-" marks bit 32, it is no two's
            // complement. "0x" is not read after the "-".
            return static_cast<qint32>(numericPattern(cell.mid(1)) | 0x80000000u);
        }
        if (IsStringAnInteger(cell))
            return static_cast<qint32>(digitRun(cell, 0, 10));
        if (hasPrefix(cell, u"&b") || hasPrefix(cell, u"&h"))
            return static_cast<qint32>(numericPattern(cell));
        if (hasPrefix(cell, u"0x"))
            return static_cast<qint32>(digitRun(cell, 2, 16));
        return 0;
    });
}

QString SaveRawInteger(qint32 pattern)
{
    return cascading(QStringLiteral("KestinUtilities.SaveRawInteger"), [&]() -> QString {
        const quint32 bits = static_cast<quint32>(pattern);
        if (bits & 0x80000000u)
            return QChar(u'-') + wholeNumber(bits & 0x7FFFFFFFu);
        return wholeNumber(bits);
    });
}

QString GetRawBinaryString(const QString& cell)
{
    return QString::number(static_cast<quint32>(GetRawInteger(cell)), 2);
}

QString GetStringNumericType(const QString& cell)
{
    if (IsStringAnInteger(cell))
        return QStringLiteral("Int");
    if (hasPrefix(cell, u"&b"))
        return QStringLiteral("Bin");
    if (hasPrefix(cell, u"&h") || hasPrefix(cell, u"0x"))
        return QStringLiteral("Hex");
    return {};
}

QString getBinaryConverted(const QString& binaryDigits, const QString& notation)
{
    const quint32 pattern = digitRun(binaryDigits, 0, 2);
    if (isNotation(notation, u"Hex")) {
        QString hex = QString::number(pattern, 16).toUpper();
        if (hex.size() % 2 != 0)
            hex.prepend(u'0');
        return QStringLiteral("0x") + hex;
    }
    if (isNotation(notation, u"Int"))
        return SaveRawInteger(static_cast<qint32>(pattern));
    return {};
}

QString GetLastBits(const QString& cell, qint32 count, const QString& notation)
{
    const QString digits = QStringLiteral("00000000") + GetRawBinaryString(cell);
    const qsizetype keep = qBound(qsizetype(0), qsizetype(count), digits.size());
    return getBinaryConverted(digits.right(keep), notation);
}

QString SwapBitValueInString(qint32 bit, bool value, const QString& cell, const QString& notation)
{
    return cascading(QStringLiteral("KestinUtilities.SwapBitValueInString"), [&]() -> QString {
        QString digits = GetRawBinaryString(cell);
        const QString kind = notation.isEmpty() ? GetStringNumericType(cell) : notation;
        if (!isNotation(kind, u"Hex") && !isNotation(kind, u"Int"))
            return cell;
        // There is no bit 0 or below to change.
        if (bit < 1)
            return cell;
        if (digits.size() < bit) {
            // The program pads from a fixed run of 63 zeros.
            const qsizetype gap = bit - digits.size();
            if (gap > 63)
                return cell;
            digits.prepend(QString(gap, u'0'));
        }
        digits[digits.size() - bit] = value ? u'1' : u'0';
        return getBinaryConverted(digits, kind);
    });
}

qint32 insertUsingMask(qint32 value, qint32 bits, qint32 mask)
{
    return cascading(QStringLiteral("KestinUtilities.insertUsingMask"), [&] { return (value & ~mask) | bits; });
}

} // namespace KestinUtilities
} // namespace wg
