// A failure inside a getter: some answer as if the thing were absent, the
// others report it through the error chain under their own name and raise it.
#include "games/NeverwinterFunctions.h"

#include "foundation/BugReporterModule.h"

#include "GameTreeTest.h"

using namespace Qt::StringLiterals;

namespace wg {
namespace {

namespace NF = NeverwinterFunctions;

class GetterFailureTest : public GameTreeTest {
protected:
    void SetUp() override
    {
        GameTreeTest::SetUp();
        // A folder where the preferences file should be: every settings read fails.
        makeDir(u"Preferences/WyrmgatePrefs.dat"_s);
    }

    template <class F> QString chainOf(F&& call)
    {
        try {
            call();
        } catch (const RuntimeException& e) {
            return BugReporterModule::stackTrace(e);
        }
        return u"(nothing raised)"_s;
    }
};

TEST_F(GetterFailureTest, AnsweredAsAbsent)
{
    EXPECT_TRUE(NF::GetNWN1AppFolder().isNull());
    EXPECT_TRUE(NF::GetNWN2AppFolder().isNull());
    EXPECT_FALSE(NF::GetNWN1Installed());
    EXPECT_FALSE(NF::GetNWN2InstalledSOZ());
    EXPECT_FALSE(NF::GetNWN2AllExpansions());
    EXPECT_EQ(NF::GetNWN2Version(), QString());
    EXPECT_EQ(NF::GetNWN2Language(), QString());
}

TEST_F(GetterFailureTest, ReportedUnderTheirOwnName)
{
    EXPECT_TRUE(
        chainOf([] { (void)NF::GetNWN2PlayerFolderStr(); }).endsWith(u"NeverwinterFunctions.GetNWN2PlayerFolderStr"_s));
    EXPECT_TRUE(chainOf([] { (void)NF::GetNWN2TlkFile(); }).endsWith(u"NeverwinterFunctions.GetNWN2TlkFile"_s));
    EXPECT_TRUE(
        chainOf([] { (void)NF::GetWyrmgateToolsDir(false); }).endsWith(u"NeverwinterFunctions.GetWyrmgateToolsDir"_s));
    // Failures of these three pass unchanged.
    const QString packageChain = chainOf([] { (void)NF::GetPackageStorageFolder(); });
    EXPECT_NE(packageChain, u"(nothing raised)"_s);
    EXPECT_FALSE(packageChain.contains(u"NeverwinterFunctions"_s)) << packageChain.toStdString();
    // The application folder's path text itself needs no setting.
    EXPECT_EQ(NF::GetWyrmgateDirStr(), appFolder());
    EXPECT_FALSE(exists(u"Application/PackageContents"_s));
}

} // namespace
} // namespace wg
