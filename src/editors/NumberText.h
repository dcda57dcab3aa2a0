#pragma once

#include <QString>

namespace wg {

// Numbers as the settings windows read and write them, the same in every
// locale ("." is always the decimal point).
namespace NumberText {
// The number the text begins with, after leading blanks: an optional sign,
// digits with at most one ".", and an exponent ("e" or "E", optional sign,
// digits) only when digits follow it. A text that begins with no number ("",
// ".", "abc", "-") reads as 0; so does a number too large to hold.
[[nodiscard]] double Val(const QString& text);
// The plain text of a number: whole numbers without a decimal point, others
// in the shortest form that reads back as the same number ("0.1", "2.5",
// "1e-07"). Val(Str(x)) == x and Str(Val(Str(x))) == Str(x).
[[nodiscard]] QString Str(double value);
// The number written with a mask of "#" (a digit shown only when
// significant), "0" (a digit always shown) and "." (the decimal point): as
// many decimals as the mask has digits after its ".", and always at least one
// digit before the point ("####.000000": 1.5 gives "1.500000", 0.5 gives
// "0.500000"; "####.00": 2 gives "2.00").
[[nodiscard]] QString Format(double value, const QString& mask);
} // namespace NumberText

} // namespace wg
