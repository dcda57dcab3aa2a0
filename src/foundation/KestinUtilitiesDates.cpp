#include "foundation/KestinUtilities.h"

#include "platform/Clock.h"
#include "platform/Services.h"
#include "foundation/LeadingNumber.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <limits>

namespace wg {

namespace {

// The program's date object: it starts at the current date and time, and
// each part is set on its own. A part out of range rolls over into the larger
// ones, as the date scripts and settings expect. Years count astronomically
// (year 0 is the year before 1); Qt has no year 0, so years up to 0 are shifted
// by one on the way in and out.
class DateObject {
public:
    DateObject() : m_value(Services::clock().now()) {}

    void setYear(qint64 year) { rebuild(year, month(), day()); }
    void setMonth(qint64 month) { rebuild(year(), month, day()); }
    void setDay(qint64 day) { rebuild(year(), month(), day); }
    void setHour(qint64 hour) { rebuildTime(hour, m_value.time().minute()); }
    void setMinute(qint64 minute) { rebuildTime(m_value.time().hour(), minute); }

    [[nodiscard]] QDateTime value() const { return m_value; }

private:
    [[nodiscard]] qint64 year() const
    {
        const int y = m_value.date().year();
        return y < 0 ? y + 1 : y;
    }
    [[nodiscard]] qint64 month() const { return m_value.date().month(); }
    [[nodiscard]] qint64 day() const { return m_value.date().day(); }

    void rebuild(qint64 year, qint64 month, qint64 day)
    {
        // Months beyond 12 or below 1 move the year; days beyond the month's
        // end or below 1 move the month.
        const qint64 months = year * 12 + (month - 1);
        const qint64 y = months >= 0 ? months / 12 : -((-months + 11) / 12);
        const qint64 m = months - y * 12 + 1;
        const qint64 qtYear = y <= 0 ? y - 1 : y;
        if (qtYear < std::numeric_limits<int>::min() || qtYear > std::numeric_limits<int>::max())
            return;
        const QDate first(static_cast<int>(qtYear), static_cast<int>(m), 1);
        if (!first.isValid())
            return;
        const QDate date = first.addDays(day - 1);
        QDateTime next = m_value;
        next.setDate(date);
        // A year far outside what a date and time can hold leaves the date as it was.
        if (next.isValid() && next.date() == date)
            m_value = next;
    }

    void rebuildTime(qint64 hour, qint64 minute)
    {
        const QTime now = m_value.time();
        QDateTime next = m_value;
        next.setTime(QTime(0, 0));
        next = next.addSecs(hour * 3600 + minute * 60 + now.second()).addMSecs(now.msec());
        if (next.isValid())
            m_value = next;
    }

    QDateTime m_value;
};

// The 1-based field of a text split at the separator; a missing field is empty.
QString field(const QString& text, const QString& separator, int number)
{
    const QStringList fields = text.split(separator);
    return number >= 1 && number <= fields.size() ? fields.at(number - 1) : QString();
}

// The decimal number at the start of the text (after an optional sign), held
// to the 32-bit range; 0 when the text does not begin with one.
qint32 leadingNumber(const QString& text)
{
    return LeadingNumber::whole32(text, {.blanks = LeadingNumber::Blanks::None});
}

enum class Role { None, Day, Month, Year };

} // namespace

namespace KestinUtilities {

qint32 GuessMonthFromString(const QString& text)
{
    static const std::array<std::pair<const char16_t*, const char16_t*>, 12> names = {{
        {u"JAN", u"JANUARY"},
        {u"FEB", u"FEBRUARY"},
        {u"MAR", u"MARCH"},
        {u"APR", u"APRIL"},
        {u"MAY", u"MAY"},
        {u"JUN", u"JUNE"},
        {u"JUL", u"JULY"},
        {u"AUG", u"AUGUST"},
        {u"SEP", u"SEPTEMBER"},
        {u"OCT", u"OCTOBER"},
        {u"NOV", u"NOVEMBER"},
        {u"DEC", u"DECEMBER"},
    }};
    const QString upper = text.toUpper();
    if (upper.size() < 3)
        return 0;
    for (qint32 i = 0; i < 12; ++i) {
        if (upper == QStringView(names[i].first) || upper == QStringView(names[i].second))
            return i + 1;
    }
    return 0;
}

QDateTime DateFromDosDateString(const QString& dateText, const QString& timeText)
{
    DateObject date;
    if (dateText.isEmpty())
        return date.value();

    QString datepart = dateText;
    QString timePart = timeText;
    if (timePart.isEmpty() && dateText.contains(u' ')) {
        datepart = field(dateText, QStringLiteral(" "), 1);
        timePart = field(dateText, QStringLiteral(" "), 2);
    }

    QString year = field(datepart, QStringLiteral("-"), 3);
    // Archive listings write two-digit years: 72 to 99 are 1972 to 1999.
    if (year.size() == 2)
        year.prepend(leadingNumber(year) > 71 ? QStringLiteral("19") : QStringLiteral("20"));
    date.setYear(leadingNumber(year));
    date.setMonth(leadingNumber(field(datepart, QStringLiteral("-"), 2)));
    date.setDay(leadingNumber(field(datepart, QStringLiteral("-"), 1)));

    if (!timePart.isEmpty()) {
        date.setHour(leadingNumber(field(timePart, QStringLiteral(":"), 1)));
        date.setMinute(leadingNumber(field(timePart, QStringLiteral(":"), 2)));
    }
    return date.value();
}

std::optional<QDateTime> GuessDateFromString(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;

    const QString separator = text.contains(u'/')   ? QStringLiteral("/")
                              : text.contains(u'-') ? QStringLiteral("-")
                                                    : QStringLiteral("/");
    std::array<QString, 3> texts;
    std::array<qint32, 3> numbers{};
    std::array<Role, 3> roles{Role::None, Role::None, Role::None};
    for (int i = 0; i < 3; ++i) {
        texts[i] = field(text, separator, i + 1);
        numbers[i] = leadingNumber(texts[i]);
    }

    const auto has = [&](Role role) { return std::find(roles.begin(), roles.end(), role) != roles.end(); };
    // The first free field, in the given order, whose number passes the test.
    // A field the text does not give takes no role, so its part keeps the
    // current date's value instead of turning into a year 2000.
    const auto firstFree = [&](std::initializer_list<int> order, auto test) -> int {
        for (const int i : order) {
            if (roles[i] == Role::None && !texts[i].isEmpty() && test(numbers[i]))
                return i;
        }
        return -1;
    };

    // A month name: only the first field of 3 or more than 4 characters is tried.
    for (int i = 0; i < 3; ++i) {
        const qsizetype length = texts[i].size();
        if (length == 3 || length > 4) {
            const qint32 month = GuessMonthFromString(texts[i]);
            if (month != 0) {
                numbers[i] = month;
                roles[i] = Role::Month;
            }
            break;
        }
    }
    for (int i = 0; i < 3; ++i) {
        if (texts[i].size() == 4) {
            roles[i] = Role::Year;
            break;
        }
    }
    if (const int i = firstFree({0, 1, 2}, [](qint32 n) { return n >= 14 && n <= 31; }); i >= 0)
        roles[i] = Role::Day;
    if (!has(Role::Month)) {
        if (const int i = firstFree({1, 0, 2}, [](qint32 n) { return n >= 1 && n <= 12; }); i >= 0)
            roles[i] = Role::Month;
    }
    if (!has(Role::Day) && has(Role::Month)) {
        if (const int i = firstFree({0, 2, 1}, [](qint32 n) { return n >= 1 && n <= 31; }); i >= 0)
            roles[i] = Role::Day;
    }
    if (!has(Role::Year)) {
        if (const int i = firstFree({2, 0, 1}, [](qint32 n) { return n >= 70 || n <= 14; }); i >= 0) {
            roles[i] = Role::Year;
            const qint32 n = numbers[i];
            if (n <= 9)
                numbers[i] = 2000 + n;
            else if (n <= 14)
                numbers[i] = leadingNumber(QStringLiteral("20") + texts[i]);
            else
                numbers[i] = leadingNumber(QStringLiteral("19") + texts[i]);
        }
    }
    if (!has(Role::Day)) {
        if (const int i = firstFree({0, 2, 1}, [](qint32 n) { return n >= 1 && n <= 31; }); i >= 0)
            roles[i] = Role::Day;
    }

    DateObject date;
    const auto numberOf = [&](Role role) -> std::optional<qint32> {
        for (int i = 0; i < 3; ++i) {
            if (roles[i] == role)
                return numbers[i];
        }
        return std::nullopt;
    };
    if (const auto day = numberOf(Role::Day))
        date.setDay(*day);
    if (const auto month = numberOf(Role::Month))
        date.setMonth(*month);
    if (const auto year = numberOf(Role::Year))
        date.setYear(*year);
    return date.value();
}

} // namespace KestinUtilities
} // namespace wg
