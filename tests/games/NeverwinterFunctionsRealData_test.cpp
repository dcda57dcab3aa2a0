// The language of a real talk table, read in place.
#include "games/NeverwinterFunctions.h"

#include "GameTreeTest.h"
#include "TestPaths.h"

using namespace Qt::StringLiterals;

namespace wg {
namespace {

namespace NF = NeverwinterFunctions;

class GameRealDataTest : public GameTreeTest {};

TEST_F(GameRealDataTest, LanguageOfARealTalkTable)
{
    const QString tlk = QStringLiteral(WG_REALDATA_DIR) + u"/tlk/nwn2_custom_kaedrin.tlk"_s;
    if (!QFileInfo::exists(tlk))
        GTEST_SKIP() << "no real talk table at " << tlk.toStdString();
    EXPECT_EQ(NF::ReadLanguageIntFromTlkFile(FolderItem(tlk)), 0);
    // As the second game's talk-table setting, with no second game installed.
    chooseGameFolder(u"NWN2"_s, root() + u"nowhere/"_s);
    prefs().KestinSetPathDialogTLK(tlk);
    EXPECT_EQ(NF::GetNWN2TlkFile().path(), QDir::cleanPath(tlk));
    EXPECT_EQ(NF::GetNWN2Language(), u"English"_s);
}

} // namespace
} // namespace wg
