/*
 * Turns what a user types or pastes for a direct connection into host, port and address texts, and
 * words the messages shown when a step fails. settleAddress comes first: it splits the address
 * field and fills in a missing port, so portRefusal can then judge a port that is no longer empty.
 * Once a host is resolved, trackerAddress chooses between that address and the machine's public
 * one. The clipboard functions split a pasted list and word its report. Apart from one constant
 * pattern, nothing is kept between calls.
 */
#include "browser/DirectConnect.h"

#include "foundation/KestinUtilitiesNetwork.h"

#include <QHostAddress>
#include <QRegularExpression>

#include <optional>

namespace wg::DirectConnect {

namespace {
// The IPv4 address an IPv4-mapped IPv6 address (::ffff:a.b.c.d) names; none
// for any other address.
std::optional<QHostAddress> mappedIPv4(const QHostAddress& address)
{
    // An IPv4 address yields nothing here, since the byte test below reads the 16 bytes of the
    // IPv6 form.
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return std::nullopt;
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    for (int i = 0; i < 10; ++i) {
        if (bytes[i] != 0)
            return std::nullopt;
    }
    if (bytes[10] != 0xFF || bytes[11] != 0xFF)
        return std::nullopt;
    return QHostAddress((quint32(bytes[12]) << 24) | (quint32(bytes[13]) << 16) | (quint32(bytes[14]) << 8) |
                        quint32(bytes[15]));
}
} // namespace

AddressFields settleAddress(const QString& ipField, const QString& portField)
{
    // Both fields start as typed, so a plain host with no ':' passes through untouched, blanks
    // included; `typed` serves the tests and the messages.
    AddressFields fields{ipField, portField};
    const QString typed = ipField.trimmed();
    // Refused: the fields stay as typed, and nothing is looked up.
    const auto refused = [&](const QString& why) {
        fields.refusal = why;
        return fields;
    };
    const QString unreadable = QStringLiteral("%1 is not an address this window can read: ").arg(typed);
    const QString forms = QStringLiteral(" (write HOST or HOST:PORT)");
    // An IPv6 address is bracketed when a port follows ("[::1]:5121"), or
    // bare; every other text with two ':' or more is no address at all, never
    // cut at its colons.
    const bool bracketed = typed.startsWith(u'[');
    // One ':' without brackets is left to the HOST:PORT branch below; this branch either finds an
    // IPv4-mapped address or refuses.
    if (bracketed || typed.count(u':') >= 2) {
        QString inside = typed;
        QString portText;
        bool portGiven = false;
        if (bracketed) {
            // For "[::1]:5121" `close` is 4, `inside` becomes "::1" and `after` is ":5121". A
            // `close` of -1 means no closing bracket and 1 means "[]"; both are refused, as is
            // text after the bracket that does not begin with ':'.
            const qsizetype close = typed.indexOf(u']');
            const QString after = close < 0 ? QString() : typed.mid(close + 1);
            if (close <= 1 || (!after.isEmpty() && !after.startsWith(u':')))
                return refused(unreadable + QStringLiteral("brackets are written around an IPv6 address, as in "
                                                           "[ADDRESS] or [ADDRESS]:PORT"));
            inside = typed.mid(1, close - 1);
            portGiven = !after.isEmpty();
            portText = after.mid(1);
        }
        QHostAddress address;
        if (!address.setAddress(inside) || address.protocol() != QAbstractSocket::IPv6Protocol) {
            if (bracketed)
                return refused(unreadable + QStringLiteral("brackets are written around an IPv6 address, and "
                                                           "%1 is none")
                                                .arg(inside) +
                               forms);
            return refused(unreadable + QStringLiteral("it holds more than one \":\" and is no IPv6 address") +
                           forms);
        }
        // An IPv4-mapped address names an IPv4 server, which the window reaches.
        const std::optional<QHostAddress> ipv4 = mappedIPv4(address);
        if (!ipv4) {
            // The client connects to IPv4 only: an IPv6 address is told, not cut at its colons.
            return refused(QStringLiteral("%1 is an IPv6 address: this window reaches IPv4 only").arg(typed));
        }
        fields.host = ipv4->toString();
        // A port after the brackets wins over the port field. With a bare ':' after them
        // `portText` is empty, and the default below applies instead of the port field.
        fields.port = portGiven ? portText : portField;
    } else if (ipField.contains(u':')) {
        const qsizetype colon = ipField.indexOf(u':');
        // A lookup of no name at all would be told as a name not found.
        if (ipField.left(colon).trimmed().isEmpty())
            return refused(QStringLiteral("%1 names no host").arg(typed) + forms);
        fields.host = ipField.left(colon);
        // The port field is dropped even when nothing follows the ':': "example.org:" with "5133"
        // in the port field ends up on 5121.
        fields.port = ipField.mid(colon + 1);
    }
    // Blanks do not count as empty: a port of " " stays as it is, and portRefusal then turns it
    // down.
    if (fields.port.isEmpty())
        fields.port = QStringLiteral("5121");
    return fields;
}

QString pingFailureMessage(PingFailure failure, const QString& target, qint64 seconds)
{
    switch (failure) {
    case PingFailure::NoAnswer:
        return QStringLiteral("Could not reach %1: no answer within %2 seconds").arg(target).arg(seconds);
    case PingFailure::NoServerName:
        return QStringLiteral("%1 answered, but not as a game server").arg(target);
    }
    // Reached only by a value outside the two enumerators.
    return {};
}

QString lookupFailureMessage(const QString& host, const QString& why)
{
    // Both markers are filled in one pass, so a "%2" inside the host text stays as typed.
    return QStringLiteral("Could not reach %1: %2").arg(host, why);
}

QString portRefusal(const QString& port)
{
    // Blanks around the number are the query's to ignore, as it reads the port.
    const QString trimmed = port.trimmed();
    // The limit of five characters keeps toInt far from overflow (99999 at most). It also counts
    // leading zeros: "00080" passes as 80, "000080" is refused.
    bool digits = !trimmed.isEmpty() && trimmed.size() <= 5;
    for (const QChar c : trimmed)
        digits = digits && c >= u'0' && c <= u'9';
    // 0 stands for text that is not all digits and fails the range test just as a typed "0" does.
    const int number = digits ? trimmed.toInt() : 0;
    if (number >= 1 && number <= 65535)
        return {};
    return QStringLiteral("Port %1 cannot be used: a port is a whole number from 1 to 65535").arg(port);
}

QString publicAddressOf(const QString& answer)
{
    const QString trimmed = answer.trimmed();
    return KestinUtilities::getIsValidIPAddress(trimmed) ? trimmed : QString();
}

QString trackerAddress(const QString& resolved, const QString& port, const std::function<QString()>& publicAddress)
{
    const QString local = resolved + u':' + port;
    if (!KestinUtilities::getIsPrivateIPAddress(resolved))
        return local;
    const QString machine = publicAddressOf(publicAddress());
    return machine.isEmpty() ? local : machine + u':' + port;
}

bool masterDescriptionReplaces(const QString& shown, const QString& master)
{
    // Equal lengths keep the server's own text. Bytes are compared, not characters, so a two-byte
    // "é" does not replace "ab".
    return shown.toUtf8().size() < master.toUtf8().size() && !master.contains(QChar(0xFFFD));
}

QStringList clipboardLines(const QString& text)
{
    // CR LF stands first in the pattern; with CR tried before it, each Windows line end would
    // split twice and add an empty line. Text that ends in a line end still gives one empty last
    // entry.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    return text.split(lineEnd);
}

QString clipboardReport(const QStringList& added, const QStringList& known, const QStringList& other)
{
    // An empty list keeps its heading: with nothing added, "Added" is followed by two empty lines
    // and then "Known".
    const QString eol = QStringLiteral("\n");
    return QStringLiteral("Added") + eol + added.join(eol) + eol + eol + QStringLiteral("Known") + eol +
           known.join(eol) + eol + eol + QStringLiteral("Other") + eol + other.join(eol);
}

QString clipboardCountMessage(qint32 added, qint32 answered, qint32 known)
{
    return QStringLiteral("Processing Complete: Added ") + QString::number(added) +
           QStringLiteral(" servers to tracking, out of ") + QString::number(answered) + QStringLiteral(" servers. ") +
           QString::number(known) + QStringLiteral(" Servers were already being tracked.");
}

QString clipboardQuestion()
{
    return QStringLiteral(
        "This allows you to copy a large list of ip addresses, each one on a single line in the format of "
        "99.99.99.99:5121  This can take a while to process, as it checks each one before inserting it, do you have "
        "actual NWN2 server ip's in the clipboad now? ( you can still copy the list before you hit yes )");
}

namespace {
// Keeps the failure messages below from breaking off after their colon. A reason made of blanks is
// not empty and is passed on.
QString orUnknown(const QString& reason)
{
    return reason.isEmpty() ? QStringLiteral("no reason was given") : reason;
}
} // namespace

QString registrationFailure(const QString& address, const QString& reason)
{
    return QStringLiteral("This server failed to add due to an error, please try again later\n"
                          "The master server did not add %1: %2")
        .arg(address, orUnknown(reason));
}

QString bulkRegistrationFailure(const QString& product, qsizetype count, const QString& reason)
{
    // The count fills %1 first; the two-argument call then fills the lowest markers left, %2 with
    // the product and %3 with the reason.
    return QStringLiteral("The %1 new %2 servers of the clipboard list were not registered with the master server: "
                          "%3.")
        .arg(count)
        .arg(product, orUnknown(reason));
}

QString listingFailure(const QString& product, const QString& reason)
{
    return QStringLiteral("The master server's %1 server list could not be loaded: %2. The lines of its servers are "
                          "pinged like the others.")
        .arg(product, orUnknown(reason));
}

QString clipboardRunFailure(const QString& reason)
{
    return QStringLiteral("The clipboard list was not processed to its end: %1. The report in the clipboard and the "
                          "counts give what was done before that.")
        .arg(orUnknown(reason));
}

} // namespace wg::DirectConnect
