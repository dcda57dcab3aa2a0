#include "support/TempRoot.h"

#include "TestPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

} // namespace wg
