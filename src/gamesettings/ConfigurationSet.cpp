#include "gamesettings/ConfigurationSet.h"

#include "formats/INI.h"
#include "platform/SpecialFolders.h"

#include <QDir>

namespace wg {

namespace {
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

QList<FolderItem> ConfigurationSet::folders(Kind kind)
{
    QList<FolderItem> list;
    for (const QString& path : SpecialFolders::ConfigurationSetFolders(folderName(kind)))
        list << FolderItem(path);
    return list;
}

FolderItem ConfigurationSet::folder(Kind kind)
{
    return folders(kind).value(0);
}

std::optional<ConfigurationSet::Kind> ConfigurationSet::kindOfFile(const QString& fileName)
{
    for (const Kind kind : kKinds) {
        if (fileName.endsWith(suffix(kind), Qt::CaseInsensitive))
            return kind;
    }
    return std::nullopt;
}

QString ConfigurationSet::setName(const QString& fileName)
{
    const std::optional<Kind> kind = kindOfFile(fileName);
    return kind ? fileName.left(fileName.size() - suffix(*kind).size()) : fileName;
}

FolderItem ConfigurationSet::setFile(Kind kind, const QString& name)
{
    if (name.isEmpty() || !isSafeChildName(name + suffix(kind)))
        return {};
    const QList<FolderItem> all = folders(kind);
    for (const FolderItem& f : all) {
        const FolderItem file = f.Child(name + suffix(kind));
        if (!file.isNull() && file.Exists())
            return file;
    }
    return all.isEmpty() ? FolderItem() : all.first().Child(name + suffix(kind));
}

FolderItem ConfigurationSet::current(const FolderItem& file)
{
    const std::optional<Kind> kind = file.isNull() ? std::nullopt : kindOfFile(file.Name());
    if (!kind)
        return file;
    const FolderItem found = setFile(*kind, setName(file.Name()));
    return !found.isNull() && found.Exists() ? found : file;
}

ConfigurationSet::CreateResult ConfigurationSet::Create(Kind kind, const QString& name, FolderItem* created,
                                                        QString* error)
{
    if (name.isEmpty())
        return CreateResult::NoName;
    // New sets go to the user's own folder, made when missing; the shipped
    // one beside an installed program is not the user's to write.
    const FolderItem f = folder(kind);
    if (f.isNull())
        return CreateResult::NoFolder;
    if (const QString why = f.MakeFolder(); !why.isEmpty()) {
        if (error)
            *error = why;
        return CreateResult::NoFolder;
    }
    const FolderItem file = setFile(kind, name);
    if (file.isNull())
        return CreateResult::BadName;
    if (file.Exists())
        return CreateResult::AlreadyExists;
    INI set;
    if (!set.Open(file, true))
        return CreateResult::NotWritten;
    if (kind == Kind::Player)
        set.Value(QStringLiteral("Main"), QStringLiteral("PlayerFolder"), defaultPlayerFolder());
    if (!set.Save(false)) {
        if (error)
            *error = set.saveError();
        return CreateResult::NotWritten;
    }
    if (created)
        *created = file;
    return CreateResult::Created;
}

} // namespace wg
