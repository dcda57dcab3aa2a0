#include "platform/NewFileName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace wg::NewFileName {

QString nth(const QString& stem, const QString& suffix, int n)
{
    return stem + (n <= 1 ? QString() : QStringLiteral("-") + QString::number(n)) + suffix;
}

bool createFirstFree(QFile& file, const QString& folder, const QString& stem, const QString& suffix)
{
    for (int n = 1; n <= kMaxInSeries; ++n) {
        const QString path = QDir(folder).filePath(nth(stem, suffix, n));
        file.setFileName(path);
        // NewOnly is O_CREAT | O_EXCL: a link of that name is not followed.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return true;
        if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink())
            return false;  // not taken, yet not creatable: the folder takes no new file
    }
    return false;
}

} // namespace wg::NewFileName
