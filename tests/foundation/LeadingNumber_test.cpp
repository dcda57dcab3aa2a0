/*
 * Checks the readers that take a number from the start of a text and ignore what follows it. They
 * skip the blanks their rules allow, accept a sign where permitted and read digits up to the first
 * other character. whole reports a missing number as an empty optional, while wholeOr0, whole32
 * and decimal give 0 for it. Whole numbers beyond the limit are held at that limit.
 */
#include "foundation/LeadingNumber.h"

#include <gtest/gtest.h>

#include <optional>

namespace wg {

using LeadingNumber::Blanks;

// The sign must touch the first digit, so "- 5" holds no number. "0x1F" reads as 0 because the x
// ends it.
TEST(LeadingNumber, WholeNumbersReadAsEachCallerBlanksThem)
{
    struct Case {
        const char16_t* text;
        LeadingNumber::Rules rules;
        std::optional<qint64> value;
    };
    // The limit when the rules name none, 1099511627776, applied to both signs.
    const qint64 held = qint64(1) << 40;
    // With the limit at the top of the type, twenty nines must stop there without the sum
    // overflowing on the way.
    const qint64 most = std::numeric_limits<qint64>::max();
    const Case cases[] = {
        {u"269", {}, 269},
        {u"269x", {}, 269},
        {u"  -12 cores", {}, -12},
        {u"+7", {}, 7},
        {u"\t\n 5", {}, 5},
        {u"", {}, std::nullopt},
        {u"-", {}, std::nullopt},
        {u"- 5", {}, std::nullopt},
        {u"x5", {}, std::nullopt},
        {u"0x1F", {}, 0},
        {u"12.9", {}, 12},
        // Digits of other scripts end the number as letters do.
        {u"12\u0661", {}, 12},
        {u"\u0661\u0662", {}, std::nullopt},
        {u"99999999999999999999", {}, held},
        {u"-99999999999999999999", {}, -held},
        {u"99999999999999999999", {.held = most}, most},
        {u"9223372036854775807", {.held = most}, most},
        {u" 5", {.blanks = Blanks::None}, std::nullopt},
        {u" 5", {.blanks = Blanks::Spaces}, 5},
        {u"\t5", {.blanks = Blanks::Spaces}, std::nullopt},
        {u"\t5", {.blanks = Blanks::SpacesAndTabs}, 5},
        {u"\n5", {.blanks = Blanks::SpacesAndTabs}, std::nullopt},
        {u"-5", {.sign = false}, std::nullopt},
        {u"5-", {.sign = false}, 5},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(LeadingNumber::whole(text, c.rules), c.value);
        EXPECT_EQ(LeadingNumber::wholeOr0(text, c.rules), c.value.value_or(0));
    }
}

TEST(LeadingNumber, ThirtyTwoBitFieldsAreHeldAtTheirRange)
{
    struct Case {
        const char* text;
        qint32 value;
    };
    // The lowest value is written as a subtraction because 2147483648 alone does not fit an int.
    const Case cases[] = {
        {"2147483647", 2147483647},       {"2147483648", 2147483647},
        {"99999999999999999999", 2147483647}, {"-2147483648", -2147483647 - 1},
        {"-99999999999", -2147483647 - 1}, {"abc", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LeadingNumber::whole32(QString::fromLatin1(c.text)), c.value);
    }
}

TEST(LeadingNumber, DecimalsTakeOnePointAndNothingAfter)
{
    struct Case {
        const char* text;
        double value;
    };
    // Exponents are not read: "1e5" stops at the e and gives 1.
    const Case cases[] = {
        {"2.5 cores", 2.5}, {" -0.25", -0.25}, {"1.2.3", 1.2}, {".5", 0.5}, {"7.", 7.0},
        {"+3", 3.0},        {".", 0.0},        {"-", 0.0},     {"e5", 0.0}, {"1e5", 1.0},
        {"", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(LeadingNumber::decimal(QString::fromLatin1(c.text)), c.value);
    }
    // 400 nines exceed the range of a double; the result is 0, not infinity.
    EXPECT_EQ(LeadingNumber::decimal(QString(400, u'9')), 0.0);
}

} // namespace wg
