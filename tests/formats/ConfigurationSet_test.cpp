// Configuration set kinds, names and the making of new set files.
#include "formats/ConfigurationSet.h"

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

    // The suffix is matched without regard to case and only it is cut off, so a.b.graphics.cfg
    // gives a.b with its dot. A file with none of the four suffixes has no kind and keeps its full
    // name; a bare suffix has a kind but an empty name.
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
    // Only these two folders are made, so that a Graphics set, with no folder to go in, can be
    // tried below.
    QDir().mkpath(app + QStringLiteral("Configs"));
    QDir().mkpath(app + QStringLiteral("Configs_Server"));

    FolderItem made;
    EXPECT_EQ(ConfigurationSet::Create(Kind::Player, QStringLiteral("Solo"), &made), Result::Created);
    EXPECT_EQ(made.path(), app + QStringLiteral("Configs/Solo.client.cfg"));
    // A new player set names the seed folder, with a backslash, as the game's own sets do.
    EXPECT_EQ(readFile(made.path()), QByteArray("\r\n[Main]\r\nPlayerFolder=C:\\NWN2Playing\r\n"));

    // A server set starts as an empty file, unlike the player set above.
    EXPECT_EQ(ConfigurationSet::Create(Kind::Server, QStringLiteral("Host"), &made), Result::Created);
    EXPECT_EQ(readFile(app + QStringLiteral("Configs_Server/Host.server.cfg")), QByteArray());

    writeFile(QStringLiteral("Application/Configs/Taken.client.cfg"), "keep");
    // Handed to each failing call and checked after it: Create may fill in the item only on
    // success.
    FolderItem untouched;
    // TAKEN meets Taken.client.cfg even where the file system tells the two names apart. ../Escape
    // would land in Application, one level above Configs, and a/b in a subfolder, so a name with a
    // slash is refused.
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
    // The refused calls must not have emptied the file already there.
    EXPECT_EQ(readFile(app + QStringLiteral("Configs/Taken.client.cfg")), QByteArray("keep"));
    EXPECT_FALSE(QFileInfo::exists(app + QStringLiteral("Escape.client.cfg")));
    // NoFolder is an answer only: Create does not make the missing folder.
    EXPECT_FALSE(QFileInfo::exists(app + QStringLiteral("Configs_Graphics")));
}

} // namespace
} // namespace wg
