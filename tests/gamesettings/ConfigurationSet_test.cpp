// Configuration set kinds, names and the making of new set files.
#include "gamesettings/ConfigurationSet.h"

#include "support/TempRoot.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace wg {
namespace {

using Kind = ConfigurationSet::Kind;
using Result = ConfigurationSet::CreateResult;

TEST(ConfigurationSetKinds, FoldersSuffixesAndNames)
{
    struct Case {
        Kind kind;
        const char* folder;
        const char* suffix;
    };
    const Case cases[] = {{Kind::Player, "Configs", ".client.cfg"},
                          {Kind::Camera, "Configs_Camera", ".camera.cfg"},
                          {Kind::Graphics, "Configs_Graphics", ".graphics.cfg"},
                          {Kind::Server, "Configs_Server", ".server.cfg"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(ConfigurationSet::folderName(c.kind), QString::fromLatin1(c.folder));
        EXPECT_EQ(ConfigurationSet::suffix(c.kind), QString::fromLatin1(c.suffix));
    }

    const std::tuple<const char*, std::optional<Kind>, const char*> names[] = {
        {"Mine.client.cfg", Kind::Player, "Mine"},
        {"LOUD.CLIENT.CFG", Kind::Player, "LOUD"},
        {"a.b.graphics.cfg", Kind::Graphics, "a.b"},
        {"x.Camera.cfg", Kind::Camera, "x"},
        {"host.server.cfg", Kind::Server, "host"},
        {"plain.cfg", std::nullopt, "plain.cfg"},
        {".client.cfg", Kind::Player, ""},
    };
    for (const auto& [file, kind, name] : names) {
        SCOPED_TRACE(file);
        EXPECT_EQ(ConfigurationSet::kindOfFile(QString::fromLatin1(file)), kind);
        EXPECT_EQ(ConfigurationSet::setName(QString::fromLatin1(file)), QString::fromLatin1(name));
    }
}

class ConfigurationSetCreate : public TempRootTest {};

TEST_F(ConfigurationSetCreate, NewSetsOfEachKind)
{
    const QString app = root() + QStringLiteral("Application/");
    QDir().mkpath(app + QStringLiteral("Configs"));
    QDir().mkpath(app + QStringLiteral("Configs_Server"));

    FolderItem made;
    EXPECT_EQ(ConfigurationSet::Create(Kind::Player, QStringLiteral("Solo"), &made), Result::Created);
    EXPECT_EQ(made.path(), app + QStringLiteral("Configs/Solo.client.cfg"));
    // A new player set names the seed folder, with a backslash, as the game's own sets do.
    EXPECT_EQ(readFile(made.path()), QByteArray("\r\n[Main]\r\nPlayerFolder=C:\\NWN2Playing\r\n"));

    EXPECT_EQ(ConfigurationSet::Create(Kind::Server, QStringLiteral("Host"), &made), Result::Created);
    EXPECT_EQ(readFile(app + QStringLiteral("Configs_Server/Host.server.cfg")), QByteArray());

    writeFile(QStringLiteral("Application/Configs/Taken.client.cfg"), "keep");
    // A file where the kind's folder should be: no folder can be made.
    writeFile(QStringLiteral("Application/Configs_Graphics"), "not a folder");
    FolderItem untouched;
    const std::tuple<Kind, const char*, Result> cases[] = {
        {Kind::Player, "", Result::NoName},
        {Kind::Graphics, "Fast", Result::NoFolder},
        {Kind::Player, "Taken", Result::AlreadyExists},
        {Kind::Player, "TAKEN", Result::AlreadyExists},
        {Kind::Player, "../Escape", Result::BadName},
        {Kind::Player, "a/b", Result::BadName},
    };
    for (const auto& [kind, name, result] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ConfigurationSet::Create(kind, QString::fromLatin1(name), &untouched), result);
        EXPECT_TRUE(untouched.isNull());
    }
    EXPECT_EQ(readFile(app + QStringLiteral("Configs/Taken.client.cfg")), QByteArray("keep"));
    EXPECT_FALSE(QFileInfo::exists(app + QStringLiteral("Escape.client.cfg")));
    EXPECT_EQ(readFile(app + QStringLiteral("Configs_Graphics")), QByteArray("not a folder"));
    // The folder that could not be made says why.
    QString why;
    EXPECT_EQ(ConfigurationSet::Create(Kind::Graphics, QStringLiteral("Fast"), &untouched, &why), Result::NoFolder);
    EXPECT_EQ(why, QStringLiteral("something that is no folder has that name"));

    // A kind's missing folder is made for its first set.
    EXPECT_EQ(ConfigurationSet::Create(Kind::Camera, QStringLiteral("Close"), &made), Result::Created);
    EXPECT_EQ(made.path(), app + QStringLiteral("Configs_Camera/Close.camera.cfg"));
}

// In an installed program's folder (another account's, read-only) new sets of
// every kind go to the user's data folder; the shipped sets are still found,
// a user's set hides a shipped one of the same name, and a name taken by a
// shipped set counts as existing. Nothing is made beside the program.
TEST_F(ConfigurationSetCreate, AnInstalledProgramsSetsAreReadAndNewOnesAreTheUsers)
{
    const QString app = root() + QStringLiteral("Application/");
    const QString user = root() + QStringLiteral("UserData/");
    const Kind kinds[] = {Kind::Player, Kind::Camera, Kind::Graphics, Kind::Server};
    for (const Kind kind : kinds) {
        const QString folder = ConfigurationSet::folderName(kind) + u'/';
        writeFile(QStringLiteral("Application/") + folder + QStringLiteral("Shipped") + ConfigurationSet::suffix(kind),
                  "shipped");
        writeFile(QStringLiteral("Application/") + folder + QStringLiteral("Both") + ConfigurationSet::suffix(kind),
                  "shipped");
    }
    lockApplicationFolder();
    const QStringList before = applicationFolderListing();
    for (const Kind kind : kinds) {
        const QString folder = ConfigurationSet::folderName(kind) + u'/';
        const QString suffix = ConfigurationSet::suffix(kind);
        SCOPED_TRACE(folder.toStdString());
        FolderItem made;
        EXPECT_EQ(ConfigurationSet::Create(kind, QStringLiteral("Mine"), &made), Result::Created);
        EXPECT_EQ(made.path(), user + folder + QStringLiteral("Mine") + suffix);
        EXPECT_EQ(ConfigurationSet::setFile(kind, QStringLiteral("Mine")).path(), made.path());
        EXPECT_EQ(ConfigurationSet::Create(kind, QStringLiteral("shipped")), Result::AlreadyExists);
        EXPECT_EQ(ConfigurationSet::setFile(kind, QStringLiteral("Shipped")).path(),
                  app + folder + QStringLiteral("Shipped") + suffix);
        writeFile(QStringLiteral("UserData/") + folder + QStringLiteral("Both") + suffix, "the user's");
        EXPECT_EQ(readFile(ConfigurationSet::setFile(kind, QStringLiteral("Both")).path()), QByteArray("the user's"));
        // A shipped set chosen before the user's own of its name was saved stands for the user's now.
        EXPECT_EQ(ConfigurationSet::current(FolderItem(app + folder + QStringLiteral("Both") + suffix)).path(),
                  user + folder + QStringLiteral("Both") + suffix);
        EXPECT_EQ(ConfigurationSet::current(FolderItem(app + folder + QStringLiteral("Shipped") + suffix)).path(),
                  app + folder + QStringLiteral("Shipped") + suffix);
        EXPECT_EQ(ConfigurationSet::setFile(kind, QStringLiteral("New")).path(),
                  user + folder + QStringLiteral("New") + suffix);
    }
    EXPECT_EQ(applicationFolderListing(), before);
}

} // namespace
} // namespace wg
