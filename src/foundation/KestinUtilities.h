#pragma once

#include "platform/FolderItem.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace wg {

// Stateless text, path, number-string and date helpers used all over the
// program. Callers rely on the exact edge behaviour of each function (what a
// missing marker, an empty text or a flag gives), so keep it when changing them.
// Every function may be called from any thread.
//
// Texts compare ignoring letter case, as the program does everywhere; only the
// byte-wise cutters (names ending in B) look at exact bytes.
namespace KestinUtilities {

// --- Cutting a text at a marker (letter case ignored) ----------------------
// An empty marker counts as not found.

// The text before the first marker; the whole text when there is none.
[[nodiscard]] QString GetBefore(const QString& text, const QString& marker);
// The text after the first marker; empty when there is none.
[[nodiscard]] QString GetAfter(const QString& text, const QString& marker);
// The text after the last (rightmost, overlaps counted) marker. Without one:
// the whole text when wholeIfAbsent, else empty. An empty text or marker gives
// the empty text whatever the flag.
[[nodiscard]] QString GetAfterLast(const QString& text, const QString& marker, bool wholeIfAbsent);
// The fields before the last of the non-overlapping markers, joined by the
// marker as the caller spelled it, followed by the marker when keepMarker.
// Without a marker: the whole text when wholeIfAbsent, else empty.
[[nodiscard]] QString GetBeforeLast(const QString& text, const QString& marker, bool keepMarker,
                                    bool wholeIfAbsent);
// The text between the first start marker and the first end marker after it;
// empty when either is missing.
[[nodiscard]] QString GetBetween(const QString& text, const QString& startMarker, const QString& endMarker);

// --- Byte-wise twins, for raw web and service answers ------------------------
// Same results counted in bytes. The marker is found by its exact bytes, except
// in GetAfterLastB, which ignores ASCII letter case.
[[nodiscard]] QByteArray GetBeforeB(const QByteArray& text, const QByteArray& marker);
[[nodiscard]] QByteArray GetAfterB(const QByteArray& text, const QByteArray& marker);
[[nodiscard]] QByteArray GetAfterLastB(const QByteArray& text, const QByteArray& marker, bool wholeIfAbsent);
[[nodiscard]] QByteArray GetBeforeLastB(const QByteArray& text, const QByteArray& marker, bool keepMarker,
                                        bool wholeIfAbsent);
[[nodiscard]] QByteArray GetBetweenB(const QByteArray& text, const QByteArray& startMarker,
                                     const QByteArray& endMarker);

// --- Small text helpers -------------------------------------------------------

// The text with padText appended (length - text length) times. `side` is not
// used: the fill always goes on the right. A longer padText overshoots.
[[nodiscard]] QString Pad(const QString& text, qint32 length, const QString& side, const QString& padText);
// Removes one pair of enclosing quotation marks (or apostrophes) and turns the
// escaped quote of that kind back into a plain one.
[[nodiscard]] QString Unquote(const QString& text);

[[nodiscard]] QString CR();           ///< character 13, the platform's line end
[[nodiscard]] QString CRLF();         ///< characters 13 and 10
[[nodiscard]] QString TAB();          ///< character 9
[[nodiscard]] QString QUOTE();        ///< character 34
[[nodiscard]] QString DOUBLEQUOTE();  ///< character 34 as well
[[nodiscard]] QString BACKSLASH();    ///< character 92

// The text escaped to stand between the apostrophes of a MySQL string literal;
// typographic quotes come out as escaped plain quotes.
[[nodiscard]] QString prepStringForMySQL(const QString& text);

// True when the text is exactly how a whole number is written: digits without
// leading zeros, optionally after "-", with no range limit. "0" is not (zero is
// written as the empty text) and the empty text is.
[[nodiscard]] bool IsStringAnInteger(const QString& text);
// True when the text ends with `ending`, letter case ignored; the empty ending
// always matches.
[[nodiscard]] bool GetIfEndsWith(const QString& ending, const QString& text);

// Decodes "&#xD;", "&lt;", "&gt;" and the line-break tags (to LF) of XML text.
[[nodiscard]] QString UnserializeXML(const QString& text);
// Line-break tags become CR, every other tag goes, then "&nbsp;", "&lt;" and
// "&gt;" are decoded (so an escaped tag stays visible).
[[nodiscard]] QString UnserializeHTML(const QString& text);
// Removes every "<...>" tag holding neither "<" nor ">", until none is left
// (a removal can make a new tag of what surrounds it), in one linear pass.
[[nodiscard]] QString StripHTMLTags(const QString& text);

// "1.5 KB": 1024 steps, one decimal, units " bytes" to " PB".
[[nodiscard]] QString BytesToHumanReadable(quint64 count);
// "1.5 KB": 1000 steps, two decimals.
[[nodiscard]] QString BytesToHumanReadableStraight(quint64 count);
// "2.4 GHz": 1000 steps, one decimal, units " Hz" to " PHz".
[[nodiscard]] QString HertsToHumanReadable(quint64 hertz);

// --- Stored paths -----------------------------------------------------------------
// A stored path (the form kept in settings) is the POSIX absolute path; a
// folder's ends in "/". The conversions are near-identities.

// Every ":" becomes "/", and a "/" is put in front when missing (so the empty
// text gives "/"). For colon-separated paths kept in older settings files.
[[nodiscard]] QString ConvertColonPathToSlashPath(const QString& path);
// Every "\ " becomes a blank, every "/" becomes ":", and one leading ":" is
// removed. The inverse of ConvertColonPathToSlashPath.
[[nodiscard]] QString ConvertSlashPathToColonPath(const QString& path);
// The stored form of an absolute path: the path, with a "/" in front when it
// lacks one. The empty text stays empty.
[[nodiscard]] QString ConvertRealPathToStoredPath(const QString& realPath);
// The absolute path of a stored path: every "\ " (a shell-escaped blank) becomes
// a blank; everything else, trailing "/" included, is kept.
[[nodiscard]] QString ConvertStoredPathToRealPath(const QString& storedPath);
// A relative part written with "/" in the platform's form; "/" is the platform's
// separator, so nothing changes.
[[nodiscard]] QString ConvertSlashesToPlatformSlashes(const QString& path);
// Resolves a path text of any form (stored path, absolute path, shell-escaped
// path, absolute path with names in another letter case, file URL) to an item;
// with mustExist only to an existing one. A null item when nothing fits; never
// raises for an unreadable path.
[[nodiscard]] FolderItem StringToFolderItem(const QString& path, bool mustExist);
// Deletes everything inside the folder, deepest first; the folder stays. Links
// are deleted, never followed. Failed deletes are not reported: the entry stays.
void EmptyFolder(const FolderItem& folder);
// The path in quotation marks when it holds a blank. For display texts only:
// never build a shell command with it.
[[nodiscard]] QString QuotateIfSpacedPath(const QString& path);

// --- Number cells and bit fields of 2DA tables -----------------------------------
// A cell holds a 32-bit pattern as "" or "****" (0), decimal, "-" + decimal
// (bit 32 set, not a two's-complement negative), "&b" binary, or "&h"/"0x" hex.
// Bits are numbered 1 (value 1) to 32 (the sign bit). Notation names are "Int",
// "Hex", "Bin" or "" (unknown), compared ignoring case.

[[nodiscard]] qint32 GetRawInteger(const QString& cell);
// Decimal, or "-" + the lower 31 bits when bit 32 is set; 0 gives "".
[[nodiscard]] QString SaveRawInteger(qint32 pattern);
// Binary digits of the cell's pattern without leading zeros; 0 gives "0".
[[nodiscard]] QString GetRawBinaryString(const QString& cell);
[[nodiscard]] QString GetStringNumericType(const QString& cell);
// Binary digits as a cell in the notation: "Hex" as "0x" + an even count of
// upper-case digits, "Int" as SaveRawInteger; anything else gives "".
[[nodiscard]] QString getBinaryConverted(const QString& binaryDigits, const QString& notation);
// The cell's lowest `count` bits as a cell in the notation.
[[nodiscard]] QString GetLastBits(const QString& cell, qint32 count, const QString& notation);
// The cell with bit `bit` set or cleared, written in `notation` (the cell's own
// when empty). A cell whose notation is neither "Int" nor "Hex", or a bit below
// 1, leaves the cell unchanged.
[[nodiscard]] QString SwapBitValueInString(qint32 bit, bool value, const QString& cell, const QString& notation);
// (value AND NOT mask) OR bits; bits outside the mask are set too.
[[nodiscard]] qint32 insertUsingMask(qint32 value, qint32 bits, qint32 mask);

// --- Dates read from text ------------------------------------------------------------
// Each reader starts from the current date and time (Services::clock()) and
// sets the parts it finds one after the other; a part out of range rolls over
// into the next (day 31 in a 30-day month gives the 1st of the next month).
// Parts the text does not give keep the current values. Year 0 is the year
// before 1 (Qt's year -1).

// An archive listing's "dd-mm-yy[yy]" date and "hh:mm" time. An empty time text
// with a blank in the date text takes the time from after the blank.
[[nodiscard]] QDateTime DateFromDosDateString(const QString& dateText, const QString& timeText);
// A date in unknown order with "/" or "-" between its parts, month names and
// two- or four-digit years allowed. Nothing for the empty text.
[[nodiscard]] std::optional<QDateTime> GuessDateFromString(const QString& text);
// 1 to 12 for an English month name or its three-letter short form, any case;
// 0 otherwise.
[[nodiscard]] qint32 GuessMonthFromString(const QString& text);

} // namespace KestinUtilities
} // namespace wg
