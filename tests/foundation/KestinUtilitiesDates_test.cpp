#include "foundation/KestinUtilities.h"

#include "platform/Clock.h"
#include "platform/Services.h"

#include <gtest/gtest.h>

using namespace wg;
namespace KU = wg::KestinUtilities;

namespace {

QString q(const char* utf8) { return QString::fromUtf8(utf8); }

// "Now" fixed, so that the parts a text does not give can be checked.
class FixedClock final : public Clock {
public:
    explicit FixedClock(QDateTime now) : m_now(std::move(now)) {}
    [[nodiscard]] QDateTime now() const override { return m_now; }
    [[nodiscard]] qint64 ticks() const override { return 0; }
    [[nodiscard]] qint64 milliseconds() const override { return 0; }
    void sleep(std::chrono::milliseconds) override {}

private:
    QDateTime m_now;
};

class KestinDates : public testing::Test {
protected:
    void useNow(const QDateTime& now)
    {
        m_guard.reset();
        m_clock = std::make_unique<FixedClock>(now);
        m_guard = std::make_unique<ScopedService<Clock>>(m_clock.get(), Services::setClock, Services::installedClock);
    }
    void SetUp() override { useNow(QDateTime(QDate(2026, 6, 17), QTime(10, 20, 30))); }
    void TearDown() override
    {
        m_guard.reset();
        m_clock.reset();
    }

private:
    std::unique_ptr<FixedClock> m_clock;
    std::unique_ptr<ScopedService<Clock>> m_guard;
};

std::string show(const QDateTime& d) { return d.toString(Qt::ISODate).toStdString(); }

} // namespace

TEST(KestinMonthNames, GuessMonthFromStringTable)
{
    struct Case { const char* text; qint32 month; };
    const Case cases[] = {
        {"may", 5}, {"Jan", 1}, {"JANUARY", 1}, {"dec", 12}, {"September", 9}, {"jun", 6}, {"June", 6},
        {"Sept", 0}, {"Ma", 0}, {"", 0}, {"Sep.", 0}, {"Janu", 0}, {"12", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(KU::GuessMonthFromString(q(c.text)), c.month);
    }
}

TEST_F(KestinDates, GuessDateFromStringWorkedReadings)
{
    // The time of day is always the current one: 10:20:30.
    struct Case { const char* text; QDate date; };
    const Case cases[] = {
        {"2009-03-05", QDate(2009, 3, 5)},
        {"2009-03-15", QDate(2009, 3, 15)},
        {"15/03/2009", QDate(2009, 3, 15)},
        {"3/15/10", QDate(2010, 3, 15)},
        {"15-Mar-2009", QDate(2009, 3, 15)},
        {"12/11/85", QDate(1985, 11, 12)},
        {"3/15/09", QDate(2009, 3, 15)},
        {"5-Mar-2009", QDate(2009, 3, 5)},       // the month name, then field 1 as the day
        {"2009", QDate(2009, 6, 17)},           // only the year: today's day and month
        {"1/2/3", QDate(2003, 2, 1)},
        {"15/03", QDate(2026, 3, 15)},          // no year given: this year, not 2000
        {"March-2009", QDate(2009, 3, 17)},
        {"Mar/2009/16", QDate(2009, 3, 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<QDateTime> date = KU::GuessDateFromString(q(c.text));
        ASSERT_TRUE(date.has_value());
        EXPECT_EQ(show(*date), show(QDateTime(c.date, QTime(10, 20, 30))));
    }
}

TEST_F(KestinDates, GuessDateFromStringEdgeReadings)
{
    EXPECT_FALSE(KU::GuessDateFromString(QString()).has_value());

    // A four-letter month name is taken as the year (its number is 0) and the
    // day becomes the month. Year 0 is the year before 1, Qt's year -1.
    const std::optional<QDateTime> june = KU::GuessDateFromString(QStringLiteral("5-June-2009"));
    ASSERT_TRUE(june.has_value());
    EXPECT_EQ(june->date().year(), -1);
    EXPECT_EQ(june->date().month(), 5);
    EXPECT_EQ(june->date().day(), 17);

    // Not a date at all: still a date object.
    const std::optional<QDateTime> words = KU::GuessDateFromString(QStringLiteral("hello"));
    ASSERT_TRUE(words.has_value());
    EXPECT_TRUE(words->isValid());
}

TEST_F(KestinDates, DateFromDosDateStringTable)
{
    struct Case { const char* date; const char* time; QDateTime expected; };
    const Case cases[] = {
        {"24-12-09", "13:45", QDateTime(QDate(2009, 12, 24), QTime(13, 45, 30))},   // seconds stay current
        {"24-12-71 13:45", "", QDateTime(QDate(2071, 12, 24), QTime(13, 45, 30))},  // split at the blank
        {"24-12-72", "", QDateTime(QDate(1972, 12, 24), QTime(10, 20, 30))},
        {"24-12-00", "", QDateTime(QDate(2000, 12, 24), QTime(10, 20, 30))},
        {"01-02-2003", "07:05", QDateTime(QDate(2003, 2, 1), QTime(7, 5, 30))},
        {"", "13:45", QDateTime(QDate(2026, 6, 17), QTime(10, 20, 30))},           // nothing read
        {"31-04-2009", "", QDateTime(QDate(2009, 5, 1), QTime(10, 20, 30))},       // 31 April rolls over
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.date) + " | " + c.time);
        EXPECT_EQ(show(KU::DateFromDosDateString(q(c.date), q(c.time))), show(c.expected));
    }
}

TEST_F(KestinDates, PartsAreSetOneAfterTheOther)
{
    // From 31 January, setting February first gives 3 March; the year comes last.
    useNow(QDateTime(QDate(2026, 1, 31), QTime(8, 0, 0)));
    const std::optional<QDateTime> date = KU::GuessDateFromString(QStringLiteral("Feb-2009"));
    ASSERT_TRUE(date.has_value());
    EXPECT_EQ(show(*date), show(QDateTime(QDate(2009, 3, 3), QTime(8, 0, 0))));
}
