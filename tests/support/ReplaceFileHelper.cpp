#include "support/ReplaceFileHelper.h"

#include "platform/SpecialFolders.h"
#include "TestPrograms.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace wg {

QString installReplaceFileHelper()
{
    // The tests' build of the helper, which takes the temporary roots' hosts files.
    const QString built = QStringLiteral(WG_REPLACE_FILE_FOR_TESTS);
    const QString path = SpecialFolders::ApplicationFolder() + QStringLiteral("Tools/ReplaceFile");
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    if (!QFileInfo(built).isExecutable() || !QFile::link(built, path))
        ADD_FAILURE() << "could not link the replace helper " << built.toStdString() << " at " << path.toStdString();
    return path;
}

} // namespace wg
