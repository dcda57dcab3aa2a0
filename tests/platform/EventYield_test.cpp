#include "platform/EventYield.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

using namespace wg;

namespace {
// Calls yieldNow until it has run `done`'s event, for at most five seconds: a
// yield right after another one is skipped, so the first calls may do nothing.
bool yieldUntil(const bool& done)
{
    QElapsedTimer limit;
    limit.start();
    while (!done && limit.elapsed() < 5000)
        EventYield::yieldNow();
    return done;
}
} // namespace

TEST(EventYield, AYieldFromInsideAYieldReturnsAtOnce)
{
    bool outerRan = false;
    bool yieldingInside = false;
    bool laterRanInsideNestedYield = false;
    bool stillYieldingAfterNested = false;
    bool laterRan = false;

    QTimer::singleShot(0, [&] {
        outerRan = true;
        yieldingInside = EventYield::isYielding();
        // Were the nested call to process events, it would run this one.
        QTimer::singleShot(0, [&] { laterRan = true; });
        EventYield::yieldNow();
        laterRanInsideNestedYield = laterRan;
        stillYieldingAfterNested = EventYield::isYielding();
    });

    EXPECT_FALSE(EventYield::isYielding());
    ASSERT_TRUE(yieldUntil(outerRan));
    EXPECT_TRUE(yieldingInside);
    EXPECT_FALSE(laterRanInsideNestedYield);
    EXPECT_TRUE(stillYieldingAfterNested);
    EXPECT_FALSE(EventYield::isYielding());
    EXPECT_TRUE(yieldUntil(laterRan));
}
