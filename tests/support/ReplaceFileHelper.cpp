#include "support/ReplaceFileHelper.h"

#include "platform/SpecialFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace wg {

QString installReplaceFileHelper()
{
    // The build puts the helper beside the program, "src/app/Tools", and the
    // test executables in "tests".
    const QString built = QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                          QStringLiteral("/../src/app/Tools/ReplaceFile"));
    const QString path = SpecialFolders::ApplicationFolder() + QStringLiteral("Tools/ReplaceFile");
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    if (!QFileInfo(built).isExecutable() || !QFile::link(built, path))
        ADD_FAILURE() << "could not link the replace helper " << built.toStdString() << " at " << path.toStdString();
    return path;
}

} // namespace wg
