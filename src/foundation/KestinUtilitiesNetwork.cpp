#include "foundation/KestinUtilitiesNetwork.h"

#include "foundation/BugReporterModule.h"
#include "foundation/LeadingNumber.h"

#include <QHostAddress>
#include <QStringList>
#include <QUdpSocket>

namespace wg {

namespace {
// The decimal number at the text's start, after an optional sign; 0 without one.
// The decimal number at the text's start, after an optional sign; 0 without one.
qint64 leadingNumber(const QString& text)
{
    return LeadingNumber::wholeOr0(text, {.blanks = LeadingNumber::Blanks::None});
}

QString field(const QStringList& fields, qsizetype number)
{
    return fields.value(number - 1);
}

// A field written exactly as a number from `low` to 255.
bool exactOctet(const QString& text, int low)
{
    if (text.isEmpty() || text.size() > 3)
        return false;
    for (const QChar c : text) {
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return false;
    }
    const qint64 value = leadingNumber(text);
    return value >= low && value <= 255 && QString::number(value) == text;
}
} // namespace

namespace KestinUtilities {

bool IsIP(const QString& host)
{
    const QStringList fields = host.split(u'.');
    if (fields.size() != 4)
        return false;
    for (const QString& f : fields) {
        if (leadingNumber(f) == 0 && f != u"0")
            return false;
    }
    return true;
}

bool getIsValidIPAddress(const QString& address)
{
    if (address.isEmpty())
        return false;
    const QStringList fields = address.split(u'.');
    for (qsizetype n = 4; n >= 2; --n) {
        if (!exactOctet(field(fields, n), 0))
            return false;
    }
    return exactOctet(field(fields, 1), 1);
}

bool getIsPrivateIPAddress(const QString& address)
{
    const QStringList fields = address.split(u'.');
    if (field(fields, 4).isEmpty())
        return false;
    const qint64 first = leadingNumber(field(fields, 1));
    const qint64 second = leadingNumber(field(fields, 2));
    return first == 10 || (first == 172 && second >= 16 && second <= 31) || (first == 192 && second == 168);
}

QString getLocalIP()
{
    return cascading(QStringLiteral("KestinUtilities.getLocalIP"), [] {
        // Connecting a datagram socket sends nothing; it only makes the system
        // choose the local address for that destination.
        QUdpSocket socket;
        socket.connectToHost(QHostAddress(QHostAddress::LocalHost), 9);
        QString address = socket.localAddress().toString();
        if (address.isEmpty() || address == u"0.0.0.0")
            address = QStringLiteral("127.0.0.1");
        return address;
    });
}

} // namespace KestinUtilities
} // namespace wg
