/*
 * Reads the number at the start of a text by walking an index over blanks, an optional sign and
 * then digits, stopping at the first character that does not fit. The 32-bit form narrows the
 * 64-bit result, while the decimal form marks out the accepted stretch and leaves the conversion
 * to Qt.
 */
#include "foundation/LeadingNumber.h"

#include <cmath>

namespace wg::LeadingNumber {

namespace {

bool isBlank(QChar c, Blanks blanks)
{
    switch (blanks) {
    case Blanks::None:
        return false;
    case Blanks::Spaces:
        return c == u' ';
    case Blanks::SpacesAndTabs:
        return c == u' ' || c == u'\t';
    case Blanks::Any:
        return c.isSpace();
    }
    return false;
}

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

} // namespace

std::optional<qint64> whole(QStringView text, const Rules& rules)
{
    qsizetype at = 0;
    while (at < text.size() && isBlank(text.at(at), rules.blanks))
        ++at;
    bool negative = false;
    if (rules.sign && at < text.size() && (text.at(at) == u'-' || text.at(at) == u'+'))
        negative = text.at(at++) == u'-';
    if (at >= text.size() || !isDigit(text.at(at)))
        return std::nullopt;
    // A limit of zero or less is replaced by the default.
    const qint64 held = rules.held > 0 ? rules.held : kHeld;
    qint64 value = 0;
    for (; at < text.size() && isDigit(text.at(at)); ++at) {
        const int digit = text.at(at).unicode() - u'0';
        // The test comes before the multiplication, so the product cannot overflow. With held =
        // 100 and "105", value is 10 at the last digit; (100 - 5) / 10 is 9, so value becomes 100
        // and stays there.
        value = value > (held - digit) / 10 ? held : value * 10 + digit;
    }
    return negative ? -value : value;
}

qint32 whole32(QStringView text, const Rules& rules) { return clamped(wholeOr0(text, rules)); }

double decimal(QStringView text)
{
    qsizetype at = 0;
    while (at < text.size() && text.at(at).isSpace())
        ++at;
    const qsizetype start = at;
    if (at < text.size() && (text.at(at) == u'-' || text.at(at) == u'+'))
        ++at;
    bool point = false;
    bool digits = false;
    for (; at < text.size(); ++at) {
        const QChar c = text.at(at);
        if (isDigit(c)) {
            digits = true;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!digits)
        return 0.0;
    bool ok = false;
    // Only the accepted stretch is converted, so an exponent is not read: "1e5" gives 1.
    const double value = text.sliced(start, at - start).toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

} // namespace wg::LeadingNumber
