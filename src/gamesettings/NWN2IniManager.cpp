#include "gamesettings/NWN2IniManager.h"

#include "formats/INI.h"
#include "platform/DialogService.h"
#include "platform/Services.h"
#include "platform/RuntimeException.h"

#include <QHash>
#include <QList>

#include <memory>

namespace wg {

namespace {

const QString kToken = QStringLiteral("%CurrPlayerFolder%");

bool inList(const QString& name, std::initializer_list<const char16_t*> names)
{
    for (const char16_t* candidate : names) {
        if (name.compare(QString::fromUtf16(candidate), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

QString NWN2IniManager::Key(const QString& file, const QString& section, const QString& key) const
{
    if (!Settings)
        return {};
    const File* f = Settings->find(file);
    const Section* s = f ? f->find(section) : nullptr;
    const QString* v = s ? s->find(key) : nullptr;
    return v ? *v : QString();
}

QString NWN2IniManager::Key(const QString& file, const QString& section, qint32 key) const
{
    return Key(file, section, QString::number(key));
}

void NWN2IniManager::Key(const QString& file, const QString& section, const QString& key, const QString& value)
{
    if (!Settings)
        Settings.emplace();
    File* f = Settings->find(file);
    if (!f) {
        Settings->insert(file, File());
        f = Settings->find(file);
    }
    Section* s = f->find(section);
    if (!s) {
        f->insert(section, Section());
        s = f->find(section);
    }
    s->insert(key, value);
}

QString NWN2IniManager::GetFileForCategory(const QString& section)
{
    if (inList(section, {u"Game Options", u"Control Options", u"Profile", u"Server Options", u"Banned Ips",
                         u"Banned Players", u"Favorites Page"}))
        return QStringLiteral("nwn2player.ini");
    if (inList(section, {u"Character Mode Options", u"Strategy Mode Options", u"Exploration Mode Options"}))
        return QStringLiteral("nwn2player.ini");
    if (inList(section, {u"Keymapping_1", u"Keymapping_2", u"Keymapping_3", u"History Page", u"Autodownloader"}))
        return QStringLiteral("nwn2player.ini");
    if (inList(section, {u"Alias", u"UI Options", u"Sound Options", u"Display Options", u"Video Options",
                         u"Graphics Options", u"Config"}))
        return QStringLiteral("nwn2.ini");
    if (inList(section, {u"InstalledPlugins"}))
        return {};
    return section;
}

FolderItem NWN2IniManager::getFolderItemForINIFile(const QString& name) const
{
    if (name.isEmpty())
        return {};
    FolderItem folder;
    if (inList(name, {u"nwn2.ini", u"nwn2player.ini"}))
        folder = fPlayerFolder;
    else if (inList(name, {u"xp_fix.ini", u"xp_sqlite.ini", u"nwnx.ini", u"AuroraServerNWScript.ini",
                           u"xp_bugfixl.ini", u"xp_craft.ini", u"nwnxnew.ini", u"xp_mysql.ini", u"xp_system.ini",
                           u"xp_profiler.ini", u"xp_pickpocket.ini"}))
        folder = fNWNxFolder;
    else if (inList(name, {u"nwnpatch.ini"}))
        folder = fAppFolder;
    if (folder.isNull())
        return {};
    // Child looks the name up exactly first, then without regard to case.
    return folder.Child(name);
}

QString NWN2IniManager::ParseTokens(const QString& value) const
{
    if (!value.contains(kToken, Qt::CaseInsensitive))
        return value;
    if (fPlayerFolder.isNull())
        throw NilObjectException(QStringLiteral("The value \"%1\" names the player folder, but no player folder is set.")
                                     .arg(value));
    QString expanded = value;
    expanded.replace(kToken, fPlayerFolder.path(), Qt::CaseInsensitive);
    return expanded;
}

void NWN2IniManager::ReadConfigFiles()
{
    for (const FolderItem* set : {&fPlayerConfigFile, &fCameraConfigFile, &fGraphicsConfigFile, &fServerConfigFile}) {
        if (!set->isNull() && set->Exists())
            ReadCFG(*set);
    }
}

void NWN2IniManager::ReadCFG(const FolderItem& file)
{
    INI set;
    if (file.isNull() || !set.Open(file, false))
        return;
    for (const QString& section : set.CatGetKeys(QString())) {
        const QString target = GetFileForCategory(section);
        if (target.isEmpty())
            continue;
        const QString name = section.compare(target, Qt::CaseInsensitive) == 0 ? QString() : section;
        const INI::Section* keys = set.CatGetDictionary(section);
        if (!keys)
            continue;
        for (const auto& [key, value] : *keys)
            Key(target, name, key, value);
    }
}

void NWN2IniManager::SaveAll()
{
    if (!Settings)
        return;

    // Every value is expanded before any file is opened, so a value that
    // cannot be expanded stops the merge with nothing written.
    struct Change {
        QString section;
        QString key;
        QString value;
    };
    struct Target {
        FolderItem file;
        QList<Change> changes;
    };
    QList<Target> targets;
    QHash<QString, qsizetype> byPath;
    for (const auto& [fileName, sections] : *Settings) {
        const FolderItem file = getFolderItemForINIFile(fileName);
        QList<Change> changes;
        for (const auto& [section, keys] : sections) {
            for (const auto& [key, value] : keys)
                changes.append(Change{section, key, ParseTokens(value)});
        }
        if (file.isNull())
            continue;
        const auto at = byPath.constFind(file.path());
        if (at != byPath.constEnd()) {
            targets[*at].changes += changes;
        } else {
            byPath.insert(file.path(), targets.size());
            targets.append(Target{file, changes});
        }
    }

    // Each target is opened once and saved once, only when a value differs.
    for (const Target& target : std::as_const(targets)) {
        INI ini;
        if (!ini.Open(target.file, true))
            continue;
        bool dirty = false;
        for (const Change& change : target.changes) {
            const QString current = ini.HasKey(change.section, change.key)
                                        ? ini.Value(change.section, change.key).value_or(QString())
                                        : QString();
            if (current != change.value) {
                ini.Value(change.section, change.key, change.value);
                dirty = true;
            }
        }
        // A file the privileged write took shows its own outcome.
        if (dirty && !ini.Save(true) && !ini.handedToPrivilegedWrite())
            Services::dialogs().failureBox(QStringLiteral("The settings file %1 could not be saved: %2")
                                               .arg(target.file.NativePath(), ini.saveError()));
    }
}

} // namespace wg
