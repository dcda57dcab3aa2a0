#pragma once

#include "web/Dictionary.h"

#include <QByteArray>

#include <optional>

namespace wg {

// The program's own JSON reader for the vault listings: one forward pass over
// the bytes, building a tree of Dictionary values.
//
// - The top level is always read as an object; any other top level gives an
//   empty dictionary, and text after the top-level object is ignored.
// - Arrays become dictionaries keyed "0", "1", ...; null is an invalid QVariant.
// - Numbers: qint32 when integral and in range, else qint64 (converted through
//   a double, as the listings' peers expect), a double with a fraction or an
//   exponent; an integral value beyond the 64-bit range stays a double.
// - Strings are decoded from UTF-8; a "\u" surrogate pair gives its one
//   character, a lone surrogate U+FFFD.
// - Malformed input raises UnsupportedFormatException without a message, and
//   so does nesting deeper than kMaxDepth objects and arrays.
//
// Each call keeps its state to itself, so parses may run on several threads.
namespace FastJSON {

inline constexpr int kMaxDepth = 512;

// nullopt for an empty text.
[[nodiscard]] std::optional<Dictionary> parse(const QByteArray& text);

// What the tree cannot tell, since an array and an object both become a
// Dictionary: the kind of one top-level member's value, how many of its
// elements (or members) are not objects, and how many of those are null.
struct MemberShape {
    enum class Kind { Absent, Array, Object, Other };
    Kind kind = Kind::Absent;
    qsizetype nonObjects = 0;
    qsizetype nulls = 0;
};

// The same parse, telling the shape of the top-level member `member` (its
// last occurrence, as the tree keeps; its name compared without regard to case).
[[nodiscard]] std::optional<Dictionary> parse(const QByteArray& text, const QString& member, MemberShape& shape);

} // namespace FastJSON
} // namespace wg
