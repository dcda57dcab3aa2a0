// The older vault site's addresses and the vault's date texts.
#include "games/NeverwinterFunctions.h"

#include "foundation/BugReporterModule.h"
#include "platform/ServiceAddresses.h"
#include "foundation/LeadingNumber.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace wg::NeverwinterFunctions {

namespace {

// The leading decimal number of a field, 0 when it has none. Long digit runs
// are held so that no field can overflow; such a year gives no valid date.
qint64 leadingNumber(const QString& field)
{
    return LeadingNumber::wholeOr0(field, {.blanks = LeadingNumber::Blanks::None});
}

QString fieldAt(const QStringList& fields, qsizetype index)
{
    return index < fields.size() ? fields.at(index) : QString();
}

// Out-of-range parts roll over into the next, as the other date readers do
// (month 13 is January of the next year).
std::optional<QDateTime> makeDate(qint64 year, qint64 month, qint64 day, qint64 hour, qint64 minute, qint64 second)
{
    if (year > 999'999 || month > 1'000'000 || day > 100'000'000 || hour > 100'000'000 || minute > 100'000'000 ||
        second > 100'000'000)
        return std::nullopt;
    const QDate date = QDate(static_cast<int>(year), 1, 1).addMonths(static_cast<int>(month - 1)).addDays(day - 1);
    if (!date.isValid())
        return std::nullopt;
    const QDateTime result = QDateTime(date, QTime(0, 0)).addSecs(hour * 3600 + minute * 60 + second);
    if (!result.isValid())
        return std::nullopt;
    return result;
}

} // namespace

QString SourceURLgenerate(const QString& category, qint32 entry)
{
    return cascading(u"NeverwinterFunctions.SourceURLgenerate"_s, [&]() -> QString {
        if (entry == 0 || category.isEmpty())
            return {};
        const QString vaultCategory = StringToVaultCategory(category);
        if (vaultCategory.isEmpty())
            return {};
        return ServiceAddresses::address(ServiceAddress::OldVaultSite) + u"View.php?view="_s + vaultCategory +
               u".Detail&id="_s + QString::number(entry);
    });
}

std::optional<QDateTime> vaultDateStringToDate(const QString& text)
{
    const QStringList fields = text.trimmed().split(u' ');
    const QString datePart = fieldAt(fields, 0);
    const QString timePart = fieldAt(fields, 1);
    const QStringList dateFields = datePart.split(u'-');

    if (!timePart.isEmpty()) {
        const QStringList timeFields = timePart.split(u':');
        const QString hour = fieldAt(timeFields, 0);
        const QString minute = fieldAt(timeFields, 1);
        if (hour.isEmpty() || minute.isEmpty())
            return std::nullopt;
        const QString year = fieldAt(dateFields, 0);
        if (year.isEmpty() || leadingNumber(year) <= 1970)
            return std::nullopt;
        return makeDate(leadingNumber(year), leadingNumber(fieldAt(dateFields, 1)),
                        leadingNumber(fieldAt(dateFields, 2)), leadingNumber(hour), leadingNumber(minute),
                        leadingNumber(fieldAt(timeFields, 2)));
    }

    if (datePart.isEmpty())
        return std::nullopt;
    const QString one = fieldAt(dateFields, 0);
    const QString two = fieldAt(dateFields, 1);
    const QString three = fieldAt(dateFields, 2);
    if (three.isEmpty())
        return std::nullopt;
    if (leadingNumber(three) > 1970)
        return makeDate(leadingNumber(three), leadingNumber(one), leadingNumber(two), 0, 0, 0);
    if (leadingNumber(one) > 1970)
        return makeDate(leadingNumber(one), leadingNumber(two), leadingNumber(three), 0, 0, 0);
    return std::nullopt;
}

} // namespace wg::NeverwinterFunctions
