#include "platform/SpecialFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace wg {

namespace {
QMutex g_mutex;
QString g_root;
QString g_applicationFolder;
std::unique_ptr<QTemporaryDir> g_temporary;

QString withSlash(QString path)
{
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

QString rooted(const QString& name)
{
    const QString folder = withSlash(g_root) + name + u'/';
    QDir().mkpath(folder);
    return folder;
}
} // namespace

namespace SpecialFolders {

QString Home()
{
    const QMutexLocker lock(&g_mutex);
    if (!g_root.isEmpty())
        return rooted(QStringLiteral("Home"));
    return withSlash(QDir::homePath());
}

QString Preferences()
{
    const QMutexLocker lock(&g_mutex);
    if (!g_root.isEmpty())
        return rooted(QStringLiteral("Preferences"));
    return withSlash(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

QString Desktop()
{
    const QMutexLocker lock(&g_mutex);
    if (!g_root.isEmpty())
        return rooted(QStringLiteral("Desktop"));
    return withSlash(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

QString Documents()
{
    const QMutexLocker lock(&g_mutex);
    if (!g_root.isEmpty())
        return rooted(QStringLiteral("Documents"));
    return withSlash(QDir::homePath()) + QStringLiteral("Documents/");
}

QString Applications()
{
    const QMutexLocker lock(&g_mutex);
    if (!g_root.isEmpty())
        return rooted(QStringLiteral("Applications"));
    return withSlash(QDir::homePath()) + QStringLiteral("Applications/");
}

QString Temporary()
{
    const QMutexLocker lock(&g_mutex);
    if (!g_root.isEmpty()) {
        const QString folder = rooted(QStringLiteral("Temporary"));
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return folder;
    }
    if (!g_temporary) {
        // QTemporaryDir makes the folder with mode 0700 and an unguessable name.
        g_temporary = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/wyrmgate-XXXXXX"));
    }
    return withSlash(g_temporary->path());
}

QString ApplicationFolder()
{
    const QMutexLocker lock(&g_mutex);
    if (!g_applicationFolder.isEmpty())
        return g_applicationFolder;
    if (!g_root.isEmpty())
        return rooted(QStringLiteral("Application"));
    if (QCoreApplication::instance())
        return withSlash(QCoreApplication::applicationDirPath());
    return withSlash(QDir::currentPath());
}

void setRoot(const QString& root)
{
    const QMutexLocker lock(&g_mutex);
    g_root = root;
    g_applicationFolder.clear();
}

void setApplicationFolder(const QString& folder)
{
    const QMutexLocker lock(&g_mutex);
    g_applicationFolder = folder.isEmpty() ? QString() : withSlash(folder);
    if (!g_applicationFolder.isEmpty())
        QDir().mkpath(g_applicationFolder);
}

} // namespace SpecialFolders
} // namespace wg
