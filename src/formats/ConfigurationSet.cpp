/*
 * Maps each kind of configuration set to a folder below the application folder and a file name
 * ending, and creates new set files there. The two switch tables are the base: folder, setFile,
 * kindOfFile and setName all build on them, so a path made by setFile can be read back into its
 * kind and name. No state is kept between calls, and a null FolderItem stands for a place that
 * can't be determined.
 */
#include "formats/ConfigurationSet.h"

#include "formats/INI.h"
#include "games/NeverwinterFunctions.h"

namespace wg {

namespace {
// A kind left out of this list is never recognised by kindOfFile, even when both switches handle
// it.
constexpr ConfigurationSet::Kind kKinds[] = {ConfigurationSet::Kind::Player, ConfigurationSet::Kind::Camera,
                                            ConfigurationSet::Kind::Graphics, ConfigurationSet::Kind::Server};
} // namespace

QString ConfigurationSet::folderName(Kind kind)
{
    switch (kind) {
    case Kind::Player: return QStringLiteral("Configs");
    case Kind::Camera: return QStringLiteral("Configs_Camera");
    case Kind::Graphics: return QStringLiteral("Configs_Graphics");
    case Kind::Server: return QStringLiteral("Configs_Server");
    }
    return {};
}

QString ConfigurationSet::suffix(Kind kind)
{
    switch (kind) {
    case Kind::Player: return QStringLiteral(".client.cfg");
    case Kind::Camera: return QStringLiteral(".camera.cfg");
    case Kind::Graphics: return QStringLiteral(".graphics.cfg");
    case Kind::Server: return QStringLiteral(".server.cfg");
    }
    return {};
}

FolderItem ConfigurationSet::folder(Kind kind)
{
    const FolderItem application = NeverwinterFunctions::GetWyrmgateDir();
    return application.isNull() ? FolderItem() : application.Child(folderName(kind));
}

std::optional<ConfigurationSet::Kind> ConfigurationSet::kindOfFile(const QString& fileName)
{
    for (const Kind kind : kKinds) {
        // No suffix is the tail of another, so the order of the kinds doesn't affect the match.
        if (fileName.endsWith(suffix(kind), Qt::CaseInsensitive))
            return kind;
    }
    return std::nullopt;
}

// "Alice.client.cfg" has 16 characters and its suffix 11, which leaves "Alice"; a name with no
// known suffix comes back whole.
QString ConfigurationSet::setName(const QString& fileName)
{
    const std::optional<Kind> kind = kindOfFile(fileName);
    return kind ? fileName.left(fileName.size() - suffix(*kind).size()) : fileName;
}

FolderItem ConfigurationSet::setFile(Kind kind, const QString& name)
{
    const FolderItem f = folder(kind);
    if (f.isNull() || name.isEmpty())
        return {};
    return f.Child(name + suffix(kind));
}

ConfigurationSet::CreateResult ConfigurationSet::Create(Kind kind, const QString& name, FolderItem* created)
{
    if (name.isEmpty())
        return CreateResult::NoName;
    const FolderItem f = folder(kind);
    if (f.isNull() || !f.Exists() || !f.Directory())
        return CreateResult::NoFolder;
    const FolderItem file = setFile(kind, name);
    // Empty names and a null folder have already returned, so a null here means Child gave no item
    // for this name.
    if (file.isNull())
        return CreateResult::BadName;
    if (file.Exists())
        return CreateResult::AlreadyExists;
    INI set;
    if (!set.Open(file, true))
        return CreateResult::NotWritten;
    if (kind == Kind::Player)
        set.Value(QStringLiteral("Main"), QStringLiteral("PlayerFolder"), defaultPlayerFolder());
    if (!set.Save(false))
        return CreateResult::NotWritten;
    // Written on success only; after any other result the caller's item is unchanged.
    if (created)
        *created = file;
    return CreateResult::Created;
}

} // namespace wg
