#include "web/KestinCookie.h"

#include "foundation/KestinUtilities.h"
#include "foundation/KestinUtilitiesNetwork.h"
#include "platform/Clock.h"
#include "platform/Services.h"
#include "foundation/LeadingNumber.h"

#include <QStringList>

namespace wg {

namespace {
// The decimal number at the text's start, after an optional sign; 0 without one.
// The decimal number at the text's start, after an optional sign; 0 without one.
qint64 leadingNumber(const QString& text) { return LeadingNumber::wholeOr0(text); }

int monthNumber(const QString& name)
{
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int i = 0; i < 12; ++i) {
        if (name.trimmed().compare(QLatin1String(kMonths[i]), Qt::CaseInsensitive) == 0)
            return i + 1;
    }
    return 0;
}

QDateTime nowUtc()
{
    return Services::clock().now().toUTC();
}

// Components set one after the other; a part out of range rolls over into the
// next, and a missing year, month or day gives a date in the distant past.
QDateTime composeDate(qint64 day, qint64 month, qint64 year, qint64 hour, qint64 minute, qint64 second)
{
    const QDateTime past(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    if (year <= 0 || year > 9999 || month <= 0 || day <= 0)
        return past;
    QDate date = QDate(static_cast<int>(year), 1, 1).addMonths(month - 1).addDays(day - 1);
    if (!date.isValid())
        return past;
    return QDateTime(date, QTime(0, 0), Qt::UTC).addSecs(hour * 3600 + minute * 60 + second);
}
} // namespace

QString KestinCookie::CleanPath(const QString& path)
{
    QString clean = path.trimmed();
    if (clean.endsWith(u'/') && clean.size() > 1)
        clean.chop(1);
    if (!clean.startsWith(u'/'))
        clean.prepend(u'/');
    return clean;
}

QString KestinCookie::Data() const
{
    return myName + u'=' + myValue;
}

bool KestinCookie::Match(const QString& host, const QString& path) const
{
    if (Expired())
        return false;
    const QString cleaned = CleanPath(path);
    if (cleaned.left(myPath.size()).compare(myPath, Qt::CaseInsensitive) != 0)
        return false;
    if (!myDomain.startsWith(u'.') && !KestinUtilities::IsIP(myDomain))
        return false;
    if (myDomain.split(u'.').size() <= 2)
        return false;
    // An address is no domain with subdomains: "1.2.3.4" is not inside "2.3.4",
    // so an address matches only itself.
    if (KestinUtilities::IsIP(myDomain) || KestinUtilities::IsIP(host))
        return host.compare(myDomain, Qt::CaseInsensitive) == 0;
    return host.size() >= myDomain.size() && host.endsWith(myDomain, Qt::CaseInsensitive);
}

bool KestinCookie::Parse(const QString& header, const QString& defaultDomain, const QString& defaultPath,
                         const QString& requestPath)
{
    *this = KestinCookie();
    QString text = header.trimmed();
    text.remove(u'"');
    const QStringList fields = text.split(u';');
    const auto split = [](const QString& field, QString& name, QString& value) {
        const qsizetype eq = field.indexOf(u'=');
        name = eq < 0 ? field : field.left(eq);
        value = eq < 0 ? QString() : field.mid(eq + 1);
    };
    const auto trimmedStart = [](const QString& s) {
        qsizetype i = 0;
        while (i < s.size() && s.at(i).isSpace())
            ++i;
        return s.mid(i);
    };
    split(trimmedStart(fields.value(0)), myName, myValue);
    bool pathGiven = false;
    for (qsizetype i = 1; i < fields.size(); ++i) {
        QString name;
        QString value;
        split(trimmedStart(fields.at(i)), name, value);
        if (name.compare(u"expires", Qt::CaseInsensitive) == 0) {
            SetDate(value, false);
        } else if (name.compare(u"path", Qt::CaseInsensitive) == 0) {
            myPath = CleanPath(value);
            pathGiven = true;
        } else if (name.compare(u"domain", Qt::CaseInsensitive) == 0) {
            myDomain = value;
        } else if (name.compare(u"max-age", Qt::CaseInsensitive) == 0) {
            SetDate(value, true);
        } else if (name.compare(u"secure", Qt::CaseInsensitive) == 0) {
            mySecure = true;
        }
    }
    if (myDomain.isEmpty())
        myDomain = defaultDomain;
    if (!pathGiven)
        setPath(defaultPath);
    return Match(defaultDomain, requestPath);
}

void KestinCookie::SetDate(const QString& value, bool isMaxAge)
{
    if (isMaxAge) {
        myExpires = nowUtc().addSecs(leadingNumber(value));
        return;
    }
    const qsizetype comma = value.indexOf(u',');
    const QString rest = comma < 0 ? QString() : value.mid(comma + 1).trimmed();
    const QString datePart = rest.section(u' ', 0, 0);
    qint64 day = 0;
    qint64 month = 0;
    qint64 year = 0;
    QString clock;
    if (datePart.contains(u'-')) {
        // "09-Jun-2021 10:18:14 GMT"
        day = leadingNumber(datePart.section(u'-', 0, 0));
        month = monthNumber(datePart.section(u'-', 1, 1));
        year = leadingNumber(datePart.section(u'-', 2));
        clock = rest.section(u' ', 1, 1);
    } else {
        // The standard form, "09 Jun 2021 10:18:14 GMT".
        const QStringList words = rest.split(u' ', Qt::SkipEmptyParts);
        day = leadingNumber(words.value(0));
        month = monthNumber(words.value(1));
        year = leadingNumber(words.value(2));
        clock = words.value(3);
    }
    const qint64 hour = leadingNumber(clock.section(u':', 0, 0));
    const qint64 minute = leadingNumber(clock.section(u':', 1, 1));
    const qint64 second = leadingNumber(clock.section(u':', 2, 2));
    myExpires = composeDate(day, month, year, hour, minute, second);
}

void KestinCookie::SetDate(qint32 seconds, bool isMaxAge)
{
    SetDate(QString::number(seconds), isMaxAge);
}

bool KestinCookie::Expired() const
{
    return myExpires && nowUtc() >= *myExpires;
}

bool KestinCookie::Compare(const KestinCookie& other) const
{
    return myName.compare(other.myName, Qt::CaseInsensitive) == 0 &&
           myDomain.compare(other.myDomain, Qt::CaseInsensitive) == 0 &&
           myPath.compare(other.myPath, Qt::CaseInsensitive) == 0;
}

} // namespace wg
