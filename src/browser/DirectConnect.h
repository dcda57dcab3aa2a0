#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace wg {

// The rules of the direct-connect window that need no window: how the address
// field splits, which address the master server is told, which description
// wins, and how a clipboard list is read and reported.
namespace DirectConnect {

// The address field and the port field as the ping settles them: a field
// holding "host:port" gives the part after its ':' to the port and the part
// before it to the host; then an empty port becomes "5121". An IPv4-mapped
// IPv6 address ("::ffff:192.0.2.9", "[::ffff:192.0.2.9]:5122") gives the
// IPv4 address it names to the host (and the port after the brackets, when
// one follows). Anything else is not split and `refusal` says why, the
// fields staying as typed: another IPv6 address ("[::1]:5121",
// "2001:db8::1", "fe80::1%eth0", bracketed or bare) because the window
// reaches IPv4 only (the client does not connect to IPv6); other text with
// two ':' or more, brackets around what is no IPv6 address, and a ':' with
// no host before it, because they name no address the window can read.
struct AddressFields {
    QString host;
    QString port;
    QString refusal{}; ///< empty unless the address field cannot be pinged as typed
};
[[nodiscard]] AddressFields settleAddress(const QString& ipField, const QString& portField);

// Why a port field's text cannot be queried: empty for a port from 1 to
// 65535 written in decimal digits (blanks around them allowed), else "Port TEXT cannot be used: a port is
// a whole number from 1 to 65535" (a port outside that range would send no
// datagram and leave the user waiting for an answer that cannot come).
[[nodiscard]] QString portRefusal(const QString& port);

// The answer of the public-address query as an address: trimmed of blanks and
// line ends, and kept only when it is a valid dotted IPv4 address; anything
// else (an error page, a message) is no answer, the empty text.
[[nodiscard]] QString publicAddressOf(const QString& answer);

// The address and port under which the master server knows a server on the
// resolved address: resolved + ":" + port, or, for a private address, the
// machine's public address (asked of `publicAddress` only then) with the port
// when there is one.
[[nodiscard]] QString trackerAddress(const QString& resolved, const QString& port,
                                     const std::function<QString()>& publicAddress);

// Why a ping found no server to play on, once its address was looked up.
enum class PingFailure {
    NoAnswer,      ///< nothing came back from the address and port in time
    NoServerName,  ///< something answered, but named no server
};
// The line the window shows for a failed ping: "Could not reach ADDRESS:PORT:
// no answer within N seconds", "ADDRESS:PORT answered, but not as a game
// server". `target` is the resolved address and port; `seconds` counts only
// for NoAnswer.
[[nodiscard]] QString pingFailureMessage(PingFailure failure, const QString& target, qint64 seconds);
// The line for an address field whose lookup gave no address: "Could not
// reach HOST: " and why, in the lookup's own words (DNSModule::failureText:
// not found, failing for now, IPv6 addresses only, no name server in time).
[[nodiscard]] QString lookupFailureMessage(const QString& host, const QString& why);

// True when the master server's description should replace the one the
// server sent: it is longer in UTF-8 bytes and holds no U+FFFD.
[[nodiscard]] bool masterDescriptionReplaces(const QString& shown, const QString& master);

// The clipboard's lines: CR LF, CR and LF all end a line; lines are not trimmed.
[[nodiscard]] QStringList clipboardLines(const QString& text);

// The report that replaces the clipboard: "Added", its entries, an empty line,
// "Known", its entries, an empty line, "Other", its entries; joined by LF,
// with no line end after the last entry.
[[nodiscard]] QString clipboardReport(const QStringList& added, const QStringList& known, const QStringList& other);

// "Processing Complete: Added A servers to tracking, out of B servers. K Servers were already being tracked."
[[nodiscard]] QString clipboardCountMessage(qint32 added, qint32 answered, qint32 known);

// The question asked before a clipboard run.
[[nodiscard]] QString clipboardQuestion();

// A registration the master server did not confirm: "This server failed to
// add due to an error, please try again later", then on a line of its own
// the address that was not added and why.
[[nodiscard]] QString registrationFailure(const QString& address, const QString& reason);
// The servers of one game that a clipboard run found and could not register
// because no good answer came: how many, for which game, and why.
[[nodiscard]] QString bulkRegistrationFailure(const QString& product, qsizetype count, const QString& reason);
// A game's listing that a clipboard run could not load: which one and why;
// its servers are then pinged like any other line.
[[nodiscard]] QString listingFailure(const QString& product, const QString& reason);
// A clipboard run that an error ended early: why, and that the report holds
// what was done before it.
[[nodiscard]] QString clipboardRunFailure(const QString& reason);

} // namespace DirectConnect
} // namespace wg
