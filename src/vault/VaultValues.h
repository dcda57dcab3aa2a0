#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

namespace wg {

// Conversions shared by the vault records: how a text or a JSON value turns
// into an id, a text or a flag, the dates' SQL text and the HTML normal form
// that every text sent to the vault takes.
namespace VaultValues {

// The user agent of every request to the vault API and the file storage.
[[nodiscard]] QString userAgent();
// The time-out setting "NetworkGlobalTimeout" in seconds (1 to 30).
[[nodiscard]] qint32 networkTimeout();

// The number a text begins with (after blanks, an optional sign), held to the
// 32-bit range; 0 when the text does not begin with one.
[[nodiscard]] qint32 leadingInt(const QString& text);
// True for a JSON or dictionary number (whole or not), whatever type holds it.
[[nodiscard]] bool isNumber(const QVariant& value);
// A JSON or dictionary value as an integer: a number's value (a fraction cut
// off), a text's leading number, 0 for anything else.
[[nodiscard]] qint32 intOf(const QVariant& value);
// A JSON or dictionary value as text: a text as it is, a number in decimal,
// null, objects and arrays as the empty text.
[[nodiscard]] QString textOf(const QVariant& value);
// JSON true, or a text equal to "true" ignoring case.
[[nodiscard]] bool isTrue(const QVariant& value);
// Unescaped then escaped again: one form whether the text came with entities or not.
[[nodiscard]] QString normalised(const QString& text);
// "2011-04-05 13:45:00", or the empty text for no date.
[[nodiscard]] QString sqlDateTime(const std::optional<QDateTime>& date);

} // namespace VaultValues
} // namespace wg
