#include "preferences/PreferencesFolder.h"

#include "platform/SpecialFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace wg::PreferencesFolder {

QList<Unmoved> moveFromOldPlace()
{
    const QString oldFolder = SpecialFolders::ConfigHome();
    const QString newFolder = SpecialFolders::Preferences();
    if (QFileInfo(oldFolder).canonicalFilePath() == QFileInfo(newFolder).canonicalFilePath())
        return {};
    const QString settings = QString::fromLatin1(kPreferencesFileName);
    QStringList names{settings, QString::fromLatin1(kRecentItemsFileName)};
    // The damaged copies the store keeps beside the file (".damaged", ".damaged.2"...).
    names += QDir(oldFolder).entryList({settings + QStringLiteral(".damaged*")}, QDir::Files | QDir::Hidden, QDir::Name);

    QList<Unmoved> unmoved;
    for (const QString& name : std::as_const(names)) {
        const QString from = oldFolder + name;
        const QString to = newFolder + name;
        const QFileInfo old(from);
        if (!old.isFile() || QFileInfo::exists(to))
            continue;
        QFile file(from);
        if (!file.rename(to))
            unmoved.append({from, file.errorString()});
    }
    return unmoved;
}

QString describe(const QList<Unmoved>& unmoved)
{
    if (unmoved.isEmpty())
        return {};
    QString text = QStringLiteral("These settings files could not be moved to %1 and are not read from where they are:")
                       .arg(SpecialFolders::Preferences());
    for (const Unmoved& file : unmoved)
        text += QStringLiteral("\n%1: %2").arg(file.file, file.reason);
    return text;
}

} // namespace wg::PreferencesFolder
