#include "support/TempRoot.h"

#include "TestPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace wg {

QString TempRootTest::writeFile(const QString& relativePath, const QByteArray& bytes)
{
    const QString path = root() + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "could not write " << path.toStdString();
    return path;
}

QByteArray TempRootTest::readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString TempRootTest::installFakeProgram(const QString& relativePath)
{
    const QString path = root() + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    if (!QFile::copy(QStringLiteral(WG_FAKE_PROGRAM), path)
        || !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        ADD_FAILURE() << "could not install the fake program at " << path.toStdString();
    return path;
}

namespace {
constexpr uid_t kInstallOwner = 4321;  ///< no account of this machine's
}

void TempRootTest::lockApplicationFolder()
{
    m_lockedApplicationFolder = SpecialFolders::ApplicationFolder();
    const QByteArray folder = QFile::encodeName(m_lockedApplicationFolder);
    if (::geteuid() == 0 && ::chown(folder.constData(), kInstallOwner, kInstallOwner) != 0)
        ADD_FAILURE() << "could not give the application folder away";
    if (::chmod(folder.constData(), 0555) != 0)
        ADD_FAILURE() << "could not make the application folder read-only";
}

void TempRootTest::unlockApplicationFolder()
{
    if (m_lockedApplicationFolder.isEmpty())
        return;
    const QByteArray folder = QFile::encodeName(m_lockedApplicationFolder);
    m_lockedApplicationFolder.clear();
    if (::geteuid() == 0)
        (void)::chown(folder.constData(), 0, 0);
    (void)::chmod(folder.constData(), 0755);
}

QStringList TempRootTest::applicationFolderListing()
{
    const QString folder = SpecialFolders::ApplicationFolder();
    QStringList paths;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next().mid(folder.size());
    paths.sort();
    return paths;
}

} // namespace wg
