/*
 * Converts between text and double without regard to the user's locale. Val scans for the number
 * at the start of the text and has the C locale convert just that piece; Str and Format go the
 * other way, and Format uses Val to spot a negative zero.
 */
#include "editors/NumberText.h"

#include <QLocale>

#include <cmath>

namespace wg::NumberText {

double Val(const QString& text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    const qsizetype start = i;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    bool digits = false;
    // isDigit also accepts the digits of other scripts; the test against 128 keeps ASCII ones
    // only.
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
        ++i;
        digits = true;
    }
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
            ++i;
            digits = true;
        }
    }
    if (!digits)
        return 0;
    // The end moves past an exponent only when it has digits: "2e+" stops after the 2 and gives 2,
    // "2e+3x" gives 2000.
    qsizetype end = i;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        if (j < n && (text[j] == u'+' || text[j] == u'-'))
            ++j;
        const qsizetype expStart = j;
        while (j < n && text[j].isDigit() && text[j].unicode() < 128)
            ++j;
        if (j > expStart)
            end = j;
    }
    QString number = text.mid(start, end - start);
    if (number.startsWith(u'+'))
        number.remove(0, 1);
    bool ok = false;
    const double value = QLocale::c().toDouble(number, &ok);
    return ok && std::isfinite(value) ? value : 0;
}

QString Str(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    if (value == 0)
        return QStringLiteral("0"); // also for -0
    // Below 1e15 a whole value fits qint64 exactly and is written without an exponent.
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString Format(double value, const QString& mask)
{
    const qsizetype point = mask.indexOf(u'.');
    // For "####.00" the size is 7 and the point is at 4, so 7 - 4 - 1 gives 2 decimals.
    const int decimals = point < 0 ? 0 : int(mask.size() - point - 1);
    QString text = QString::number(value, 'f', decimals);
    // "-0.000000" would read back as a different text for the same number.
    if (text.startsWith(u'-') && Val(text) == 0)
        text.remove(0, 1);
    return text;
}

} // namespace wg::NumberText
