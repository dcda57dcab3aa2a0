/*
 * Runs a table of literal paths through the mapping from an executable's folder to the
 * application's folder, which ends in one slash in each expected result.
 */
#include "platform/SpecialFolders.h"

#include <gtest/gtest.h>

using namespace wg;

TEST(ApplicationFolder, BundleExecutableGivesTheFolderHoldingTheBundle)
{
    struct Case {
        const char* executableFolder;
        const char* applicationFolder;
    };
    // The path must end in a named .app, Contents and MacOS; those three parts are cut, so /opt/My
    // Games/Other.app/Contents/MacOS gives /opt/My Games/. Otherwise the path itself comes back,
    // slash added.
    const Case cases[] = {
        {"/opt/Wyrmgate/Wyrmgate.app/Contents/MacOS", "/opt/Wyrmgate/"},
        {"/opt/Wyrmgate/Wyrmgate.app/Contents/MacOS/", "/opt/Wyrmgate/"},
        {"/opt/My Games/Other.app/Contents/MacOS", "/opt/My Games/"},
        {"/Wyrmgate.app/Contents/MacOS", "/"},
        {"/work/build/src/app", "/work/build/src/app/"},            // a build tree
        {"/opt/x/.app/Contents/MacOS", "/opt/x/.app/Contents/MacOS/"},  // no bundle name
        {"/opt/Wyrmgate.app/Contents/Linux", "/opt/Wyrmgate.app/Contents/Linux/"},
        {"/opt/Wyrmgate.app/MacOS", "/opt/Wyrmgate.app/MacOS/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.executableFolder);
        EXPECT_EQ(SpecialFolders::applicationFolderOf(QString::fromLatin1(c.executableFolder)),
                  QString::fromLatin1(c.applicationFolder));
    }
}
