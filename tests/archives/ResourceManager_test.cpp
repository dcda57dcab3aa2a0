// The first game's resource manager, its loader thread and the start-up step.
#include "archives/ResourceManager.h"

#include "ArchiveBytes.h"
#include "support/TempRoot.h"
#include "archives/ArchiveGameLink.h"
#include "archives/KEY.h"
#include "archives/NWNResourceManager.h"
#include "games/GameInstallLayout.h"
#include "games/NeverwinterFunctions.h"
#include "platform/ErrorSink.h"
#include "platform/RuntimeException.h"
#include "platform/Services.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

using namespace wg;
using namespace wg::test;
using namespace Qt::StringLiterals;

namespace {

class ResourceManagerTest : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        ArchiveGameLink::setNWN1Folders(root() + u"nwn"_s, QString());
    }
    void TearDown() override
    {
        NWNResourceManager::waitForLoaders();
        NWNResourceManager::setNWN1ResourceManager(nullptr);
        ArchiveGameLink::setNWN1Folders(QString(), QString());
        TempRootTest::TearDown();
    }
    // A KEY in the game folder whose resources lie in its own BIF, each
    // resource's bytes naming the KEY it came from.
    void installKey(const QString& keyName, const QList<QByteArray>& resrefs)
    {
        QList<QByteArray> data;
        QList<KeyEntry> keys;
        for (qint32 i = 0; i < resrefs.size(); ++i) {
            data.append(keyName.toLatin1() + ":" + resrefs.at(i));
            keys.append({resrefs.at(i), 2017, i});
        }
        const QString bif = keyName + u".bif"_s;
        writeFile(u"nwn/data/"_s + bif, buildBif(data));
        writeFile(u"nwn/"_s + keyName, buildKey({"data\\" + bif.toLatin1()}, keys));
    }
};

TEST_F(ResourceManagerTest, LookupsBeforeAnyLoadGiveNothing)
{
    ResourceManager manager(u"NWN1"_s);
    EXPECT_FALSE(manager.IsInited());
    EXPECT_FALSE(manager.IsLoading());
    EXPECT_FALSE(manager.getResData(u"abc.2da"_s).has_value());
    EXPECT_EQ(manager.getResDataSize(u"abc.2da"_s), 0);
}

TEST_F(ResourceManagerTest, OnlyChitinPresentLoads)
{
    installKey(u"chitin.key"_s, {"abc", "def"});
    ResourceManager manager(u"NWN1"_s);
    manager.LoadNWN1GameResources();
    EXPECT_TRUE(manager.IsInited());
    EXPECT_FALSE(manager.IsLoading());
    EXPECT_EQ(manager.getResData(u"ABC.2da"_s), QByteArray("chitin.key:abc"));
    EXPECT_EQ(manager.getResDataSize(u"def.2da"_s), 14);
    EXPECT_FALSE(manager.getResData(u"zzz.2da"_s).has_value());
}

TEST_F(ResourceManagerTest, ChitinMissingButXp1Present)
{
    installKey(u"xp1.key"_s, {"abc"});
    ResourceManager manager(u"NWN1"_s);
    manager.LoadNWN1GameResources();
    EXPECT_TRUE(manager.IsInited());
    EXPECT_EQ(manager.getResData(u"abc.2da"_s), QByteArray("xp1.key:abc"));
}

TEST_F(ResourceManagerTest, LaterKeyFilesWinInLoadOrder)
{
    installKey(u"chitin.key"_s, {"a", "b", "c", "d", "e"});
    installKey(u"xp1.key"_s, {"b", "c", "d", "e"});
    installKey(u"xp2.key"_s, {"c", "d", "e"});
    installKey(u"xp3.key"_s, {"d", "e"});
    installKey(u"XP2Patch.key"_s, {"e"});  // found ignoring letter case
    ResourceManager manager(u"NWN1"_s);
    manager.LoadNWN1GameResources();
    const std::pair<const char*, const char*> expected[] = {
        {"a.2da", "chitin.key:a"}, {"b.2da", "xp1.key:b"}, {"c.2da", "xp2.key:c"},
        {"d.2da", "xp3.key:d"},    {"e.2da", "XP2Patch.key:e"}};
    for (const auto& [key, bytes] : expected)
        EXPECT_EQ(manager.getResData(QString::fromLatin1(key)), QByteArray(bytes)) << key;
    EXPECT_EQ(manager.keyItemCount(), 5);
}

// The folders the application installs at start-up: the games layer's own.
class DetectedFolders final : public ArchiveGameLink::GameDataFolders {
public:
    FolderItem nwn1AppFolder() const override { return NeverwinterFunctions::GetNWN1AppFolder(); }
    FolderItem nwn1OverrideFolder() const override { return NeverwinterFunctions::GetNWN1OverrideFolder(); }
    QList<FolderItem> nwn1KeyFiles() const override
    {
        return GameInstallLayout::detect(u"NWN1"_s).keyFiles();
    }
};

TEST_F(ResourceManagerTest, EnhancedEditionFromItsDetectedInstall)
{
    // No replaced folders: the detected install under the temporary home.
    ArchiveGameLink::setNWN1Folders(QString(), QString());
    const DetectedFolders detected;
    ArchiveGameLink::setGameDataFolders(&detected);
    const auto uninstall = qScopeGuard([] { ArchiveGameLink::setGameDataFolders(nullptr); });
    const QString game = u"Home/.local/share/Steam/steamapps/common/Neverwinter Nights/"_s;
    writeFile(game + u"bin/linux-x86/nwmain-linux"_s, "x");
    // Its KEY lies in "data" and names its BIF from the installation folder.
    writeFile(game + u"data/base.bif"_s, buildBif({"base:abc", "base:def"}));
    writeFile(game + u"data/nwn_base.key"_s, buildKey({"data\\base.bif"}, {{"abc", 2017, 0}, {"def", 2017, 1}}));
    writeFile(u"Home/.local/share/Neverwinter Nights/override/def.2da"_s, "player's def");
    ResourceManager manager(u"NWN1"_s);
    manager.LoadNWN1GameResources();
    EXPECT_TRUE(manager.IsInited());
    EXPECT_EQ(manager.getResData(u"abc.2da"_s), QByteArray("base:abc"));
    EXPECT_EQ(manager.getResData(u"def.2da"_s), QByteArray("player's def"));
}

// Without the application's folders the archive classes know of no game.
TEST_F(ResourceManagerTest, NoInstalledFoldersMeansNoGame)
{
    ArchiveGameLink::setNWN1Folders(QString(), QString());
    const QString game = u"Home/.local/share/Steam/steamapps/common/Neverwinter Nights/"_s;
    writeFile(game + u"bin/linux-x86/nwmain-linux"_s, "x");
    writeFile(game + u"data/nwn_base.key"_s, buildKey({"data\\base.bif"}, {{"abc", 2017, 0}}));
    EXPECT_TRUE(ArchiveGameLink::nwn1AppFolder().isNull());
    EXPECT_TRUE(ArchiveGameLink::nwn1KeyFiles().isEmpty());
}

TEST_F(ResourceManagerTest, OverrideFilesComeFirst)
{
    installKey(u"chitin.key"_s, {"abc", "def", "ghi", "hid"});
    writeFile(u"nwn/override/ABC.2DA"_s, "override abc");
    writeFile(u"nwn/override/a/def.2da"_s, "def in a");
    writeFile(u"nwn/override/b/def.2da"_s, "def in b");
    writeFile(u"nwn/override/ghi.2da"_s, "soon gone");
    writeFile(u"nwn/override/.hid.2da"_s, "hidden");
    writeFile(u"nwn/override/new.nss"_s, "only here");
    ResourceManager manager(u"NWN1"_s);
    manager.LoadNWN1GameResources();
    EXPECT_EQ(manager.getResData(u"abc.2da"_s), QByteArray("override abc"));
    EXPECT_EQ(manager.getResDataSize(u"abc.2da"_s), 12);
    // The scan walks "b" before "a" (the last subfolder by name first), so "a"'s file comes later and wins.
    EXPECT_EQ(manager.getResData(u"def.2da"_s), QByteArray("def in a"));
    EXPECT_EQ(manager.getResData(u"new.nss"_s), QByteArray("only here"));
    EXPECT_FALSE(manager.getResData(u".hid.2da"_s).has_value());
    // A file deleted or replaced by a folder after the scan falls back to the KEY.
    ASSERT_TRUE(QFile::remove(root() + u"nwn/override/ghi.2da"_s));
    EXPECT_EQ(manager.getResData(u"ghi.2da"_s), QByteArray("chitin.key:ghi"));
    ASSERT_TRUE(QFile::remove(root() + u"nwn/override/ABC.2DA"_s));
    ASSERT_TRUE(QDir().mkpath(root() + u"nwn/override/ABC.2DA"_s));
    EXPECT_EQ(manager.getResData(u"abc.2da"_s), QByteArray("chitin.key:abc"));
    EXPECT_EQ(manager.getResDataSize(u"abc.2da"_s), 14);
}

TEST_F(ResourceManagerTest, NoGameFolderLoadsNothing)
{
    ArchiveGameLink::setNWN1Folders(root() + u"absent"_s, QString());
    ResourceManager manager(u"NWN1"_s);
    manager.LoadNWN1GameResources();
    EXPECT_FALSE(manager.IsInited());
    EXPECT_FALSE(manager.IsLoading());
    EXPECT_EQ(manager.keyItemCount(), 0);
}

// A second load on a manager that is loading does nothing.
class ReentrantManager final : public ResourceManager {
public:
    ReentrantManager() : ResourceManager(u"NWN1"_s) {}
    void KeyItem(const QString& key, std::shared_ptr<wg::KEYItem> entry) override
    {
        ResourceManager::KeyItem(key, std::move(entry));
        if (tried)
            return;
        tried = true;
        loadingSeen = IsLoading();
        LoadNWN1GameResources();  // must return at once, dictionaries untouched
        countAfterSecondLoad = keyItemCount();
    }
    bool tried = false;
    bool loadingSeen = false;
    qint32 countAfterSecondLoad = -1;
};

TEST_F(ResourceManagerTest, SecondLoadOnALoadingManagerDoesNothing)
{
    installKey(u"chitin.key"_s, {"abc", "def"});
    ReentrantManager manager;
    manager.LoadNWN1GameResources();
    EXPECT_TRUE(manager.loadingSeen);
    EXPECT_EQ(manager.countAfterSecondLoad, 1);
    EXPECT_EQ(manager.keyItemCount(), 2);
    EXPECT_TRUE(manager.IsInited());
}

// A second loader thread on a loading manager does nothing either.
class ThreadCheckingManager final : public ResourceManager {
public:
    ThreadCheckingManager() : ResourceManager(u"NWN1"_s) {}
    void _LoadNWN1OverrideResources() override
    {
        ++loads;
        StartThreadLoadNWN1();  // a loader thread finds this manager loading
        NWNResourceManager::waitForLoaders();
        ResourceManager::_LoadNWN1OverrideResources();
    }
    std::atomic<int> loads{0};
};

TEST_F(ResourceManagerTest, SecondLoaderThreadOnALoadingManagerDoesNothing)
{
    installKey(u"chitin.key"_s, {"abc"});
    auto manager = std::make_shared<ThreadCheckingManager>();
    NWNResourceManager::setNWN1ResourceManager(manager);
    manager->StartThreadLoadNWN1();
    NWNResourceManager::waitForLoaders();
    EXPECT_EQ(manager->loads.load(), 1);
    EXPECT_TRUE(manager->IsInited());
    EXPECT_FALSE(manager->IsLoading());
}

// A load that fails leaves the manager idle, not "loading" for good.
class FailingManager final : public ResourceManager {
public:
    FailingManager() : ResourceManager(u"NWN1"_s) {}
    void _LoadNWN1OverrideResources() override { throw IOException(u"The override folder cannot be read."_s); }
};

TEST_F(ResourceManagerTest, FailedLoadClearsTheLoadingFlag)
{
    installKey(u"chitin.key"_s, {"abc"});
    FailingManager manager;
    EXPECT_THROW(manager.LoadNWN1GameResources(), IOException);
    EXPECT_FALSE(manager.IsLoading());
    EXPECT_FALSE(manager.IsInited());
}

class RecordingSink final : public ErrorSink {
public:
    void report(const RuntimeException& error) override { messages.append(error.Message); }
    QStringList messages;
};

TEST_F(ResourceManagerTest, LoaderThreadHandsItsErrorToTheMainThread)
{
    installKey(u"chitin.key"_s, {"abc"});
    RecordingSink sink;
    Services::setErrorSink(&sink);
    auto manager = std::make_shared<FailingManager>();
    NWNResourceManager::setNWN1ResourceManager(manager);
    manager->StartThreadLoadNWN1();
    NWNResourceManager::waitForLoaders();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sink.messages.isEmpty(); }, 5000));
    Services::setErrorSink(nullptr);
    EXPECT_EQ(sink.messages.value(0), u"The override folder cannot be read."_s);
    EXPECT_FALSE(manager->IsLoading());
}

TEST_F(ResourceManagerTest, OnlyTheFirstGameHasALoader)
{
    installKey(u"chitin.key"_s, {"abc"});
    auto manager = std::make_shared<ResourceManager>(u"NWN2"_s);
    NWNResourceManager::setNWN1ResourceManager(manager);
    manager->StartThreadLoadNWN1();
    NWNResourceManager::waitForLoaders();
    EXPECT_FALSE(manager->IsInited());
    EXPECT_EQ(manager->keyItemCount(), 0);
}

TEST_F(ResourceManagerTest, StartUpStepFollowsThePerGameSettings)
{
    installKey(u"chitin.key"_s, {"abc"});
    KestinPreferences& prefs = App::kestinPreferences();
    prefs.GameAutoLoadResources(u"NWN1"_s, false);
    prefs.GameAutoLoadResources(u"NWN2"_s, false);
    NWNResourceManager::GameAutoLoadResources(prefs.GameAutoLoadResources(u"NWN1"_s),
                                              prefs.GameAutoLoadResources(u"NWN2"_s));
    EXPECT_EQ(NWNResourceManager::NWN1ResourceManager(), nullptr);

    prefs.GameAutoLoadResources(u"NWN1"_s, true);
    NWNResourceManager::GameAutoLoadResources(prefs.GameAutoLoadResources(u"NWN1"_s),
                                              prefs.GameAutoLoadResources(u"NWN2"_s));
    NWNResourceManager::waitForLoaders();
    auto first = NWNResourceManager::NWN1ResourceManager();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsInited());

    // Both on: the second manager replaces the first and is the one loaded.
    prefs.GameAutoLoadResources(u"NWN2"_s, true);
    NWNResourceManager::GameAutoLoadResources(prefs.GameAutoLoadResources(u"NWN1"_s),
                                              prefs.GameAutoLoadResources(u"NWN2"_s));
    auto last = NWNResourceManager::NWN1ResourceManager();
    NWNResourceManager::waitForLoaders();
    EXPECT_NE(last, first);
    EXPECT_EQ(last->gameType(), u"NWN1"_s);
    EXPECT_TRUE(last->IsInited());
    EXPECT_FALSE(last->IsLoading());
    EXPECT_EQ(last->getResData(u"abc.2da"_s), QByteArray("chitin.key:abc"));
}

} // namespace
