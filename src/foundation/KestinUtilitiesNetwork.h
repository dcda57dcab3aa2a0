#pragma once

#include <QString>

namespace wg {

// Checks of dotted IPv4 addresses held as text, and the machine's local
// address. The address fields are the pieces between the "." characters,
// numbered from 1; a missing field reads as the empty text. A field's number is
// the decimal number at its start (after an optional sign), 0 when there is none.
// (The public address is asked of the vault web API over HTTP, so it lives with
// the web client: web/KestinUtilitiesWeb.h.)
namespace KestinUtilities {

// True when the text has exactly four fields, each either starting with a
// number other than 0 or being exactly "0". No range check: "300.1.1.1" passes,
// "1.00.2.3" does not.
[[nodiscard]] bool IsIP(const QString& host);
// True when fields 2 to 4 are written exactly as a number from 0 to 255 and
// field 1 as one from 1 to 255 (no sign, no leading zero, nothing after the
// digits). Fields after the fourth are not looked at.
[[nodiscard]] bool getIsValidIPAddress(const QString& address);
// True for the private blocks 10/8, 172.16/12 and 192.168/16, judged by the
// numbers of fields 1 and 2; false when there is no fourth field.
[[nodiscard]] bool getIsPrivateIPAddress(const QString& address);
// The local address the system would use to reach 127.0.0.1 (so "127.0.0.1"
// on any machine with a loopback interface), as text.
[[nodiscard]] QString getLocalIP();

} // namespace KestinUtilities
} // namespace wg
