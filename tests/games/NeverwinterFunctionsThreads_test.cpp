// The resource loader reads the first game's folders on its own thread while
// the main thread may change the setting that names them.
#include "games/NeverwinterFunctions.h"

#include "GameTreeTest.h"

#include <QTest>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

namespace wg {
namespace {

namespace NF = NeverwinterFunctions;

class LoaderThreadTest : public GameTreeTest {};

TEST_F(LoaderThreadTest, FirstGameFoldersReadWhileTheSettingChanges)
{
    const QString a = makeDir(u"GamesA/NWN"_s);
    const QString b = makeDir(u"GamesB/NWN"_s);
    makeFile(u"GamesA/NWN/chitin.key"_s);
    makeFile(u"GamesB/NWN/chitin.key"_s);
    chooseGameFolder(u"NWN1"_s, a + u'/');
    constexpr int kRounds = 60;
    std::atomic<bool> done{false};
    std::atomic<int> odd{0};
    std::atomic<int> reads{0};

    std::thread loader([&] {
        while (!done) {
            const QString folder = NF::GetNWN1AppFolder().path();
            const QString overrideFolder = NF::GetNWN1OverrideFolder().path();
            if ((folder != a && folder != b) ||
                (overrideFolder != a + u"/Override"_s && overrideFolder != b + u"/Override"_s))
                ++odd;
            ++reads;
        }
    });
    for (int i = 0; i < kRounds; ++i)
        chooseGameFolder(u"NWN1"_s, (i % 2 ? a : b) + u'/');
    ASSERT_TRUE(QTest::qWaitFor([&] { return reads > 0; }, 10000));
    done = true;
    loader.join();

    EXPECT_EQ(odd, 0);
    // Reading creates nothing.
    EXPECT_FALSE(exists(u"GamesA/NWN/Override"_s));
    EXPECT_FALSE(exists(u"GamesB/NWN/Override"_s));
}

} // namespace
} // namespace wg
