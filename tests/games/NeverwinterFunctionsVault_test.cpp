// Older vault site addresses and vault date texts.
#include "games/NeverwinterFunctions.h"

#include "platform/ServiceAddresses.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace wg {
namespace {

namespace NF = NeverwinterFunctions;

TEST(VaultAddresses, EntryPage)
{
    ServiceAddresses::setOverride(ServiceAddress::OldVaultSite, u"http://127.0.0.1:9/vault/"_s);
    EXPECT_EQ(NF::SourceURLgenerate(u"NWN2 Modules English"_s, 123),
              u"http://127.0.0.1:9/vault/View.php?view=NWN2ModulesEnglish.Detail&id=123"_s);
    EXPECT_EQ(NF::SourceURLgenerate(u"module"_s, -7), u"http://127.0.0.1:9/vault/View.php?view=Modules.Detail&id=-7"_s);
    EXPECT_EQ(NF::SourceURLgenerate(u"NWN2 Modules English"_s, 0), QString());
    EXPECT_EQ(NF::SourceURLgenerate(u"Select..."_s, 5), QString());
    EXPECT_EQ(NF::SourceURLgenerate(QString(), 5), QString());
    ServiceAddresses::setOverride(ServiceAddress::OldVaultSite, QString());
}

TEST(VaultDates, ReadingDateTexts)
{
    struct Case {
        QString text;
        std::optional<QDateTime> date;
    };
    const auto at = [](int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
        return std::optional<QDateTime>(QDateTime(QDate(y, mo, d), QTime(h, mi, s)));
    };
    const Case cases[] = {
        {u"2009-03-14 15:09:26"_s, at(2009, 3, 14, 15, 9, 26)},
        {u"2009-03-14 15:09"_s, at(2009, 3, 14, 15, 9, 0)},
        {u"2009-03-14"_s, at(2009, 3, 14)},
        {u"03-14-2009"_s, at(2009, 3, 14)},
        {u"  2009-03-14 15:09:26\n"_s, at(2009, 3, 14, 15, 9, 26)},
        {u"2009-03-14  15:09:26"_s, at(2009, 3, 14)},
        {u"2009-03-14 03:09:26 PM"_s, at(2009, 3, 14, 3, 9, 26)},
        {u"2009-03-14T15:09:26"_s, at(2009, 3, 14)},
        {u"1971-01-01"_s, at(1971, 1, 1)},
        {u"03-14-2009 15:09:26"_s, std::nullopt},
        {u"2009-03-14 15"_s, std::nullopt},
        {u"2009-03-14 :09"_s, std::nullopt},
        {u"1970-01-01"_s, std::nullopt},
        {u"1970-01-01 10:00:00"_s, std::nullopt},
        {u"2009-03"_s, std::nullopt},
        {u"March 14 2009"_s, std::nullopt},
        {QString(), std::nullopt},
        {u"   "_s, std::nullopt},
        {u"99999999999999999999-01-01"_s, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const std::optional<QDateTime> date = NF::vaultDateStringToDate(c.text);
        ASSERT_EQ(date.has_value(), c.date.has_value());
        if (date) {
            EXPECT_EQ(*date, *c.date);
        }
    }
    // Out-of-range parts roll over into the next.
    EXPECT_EQ(NF::vaultDateStringToDate(u"2009-13-01"_s), at(2010, 1, 1));
    EXPECT_EQ(NF::vaultDateStringToDate(u"2009-04-31 24:00:00"_s), at(2009, 5, 2));
}

} // namespace
} // namespace wg
