#pragma once

#include <QString>
#include <QStringView>

#include <limits>
#include <optional>

namespace wg {

// The number a text begins with, read the one way the program reads typed,
// stored and received numbers: blanks before it as the caller says, an optional
// "+" or "-", then ASCII digits; whatever follows is ignored ("269x" is 269).
// Digits of other scripts end the number, as any other character does.
//
// Long digit runs never overflow: the magnitude is held at `held`, which by
// default leaves every caller room to multiply (a cookie's seconds into
// milliseconds, a year into days). Callers narrow the value to their own width
// with `clamped`.
namespace LeadingNumber {

enum class Blanks {
    None,          ///< the number must start the text
    Spaces,        ///< " " only
    SpacesAndTabs, ///< " " and tab, as table cells and script lines are blanked
    Any,           ///< every blank `QChar::isSpace` knows, line breaks included
};

inline constexpr qint64 kHeld = qint64(1) << 40;

struct Rules {
    Blanks blanks = Blanks::Any;
    bool sign = true;     ///< a "+" or "-" may stand before the digits
    qint64 held = kHeld;  ///< the largest magnitude given; longer runs stay there
};

// The whole number the text begins with; nullopt when no digit comes where it
// must (an empty text, a lone sign, a letter first).
[[nodiscard]] std::optional<qint64> whole(QStringView text, const Rules& rules = {});
// The same, 0 when there is none.
[[nodiscard]] inline qint64 wholeOr0(QStringView text, const Rules& rules = {})
{
    return whole(text, rules).value_or(0);
}
// A 32-bit field: the number held within qint32's range, 0 when there is none.
[[nodiscard]] qint32 whole32(QStringView text, const Rules& rules = {});
// `value` narrowed to qint32's range.
[[nodiscard]] constexpr qint32 clamped(qint64 value)
{
    return value < std::numeric_limits<qint32>::min()   ? std::numeric_limits<qint32>::min()
           : value > std::numeric_limits<qint32>::max() ? std::numeric_limits<qint32>::max()
                                                        : qint32(value);
}

// The decimal number the text begins with after any blanks: an optional sign,
// ASCII digits and at most one "." ("2.5 cores" is 2.5, "1.2.3" is 1.2);
// 0 when there is none or it does not fit a finite double.
[[nodiscard]] double decimal(QStringView text);

} // namespace LeadingNumber

} // namespace wg
