#include "updater/core/HelperFunctions.h"

#include "platform/Clock.h"
#include "platform/EventYield.h"
#include "updater/core/FileOperations.h"

#include <QDir>

#include <algorithm>

namespace wg::HelperFunctions {

void Pause(int seconds, Clock& clock)
{
    const qint64 start = clock.milliseconds();
    const qint64 limit = qint64(seconds) * 1000;
    for (;;) {
        const qint64 elapsed = clock.milliseconds() - start;
        if (elapsed > limit)
            return;
        EventYield::yieldNow();
        clock.sleep(std::chrono::milliseconds(std::min<qint64>(50, limit - elapsed + 1)));
    }
}

void EmptyFolder(const QString& folder, FileOperations& files)
{
    if (!files.isFolder(folder))
        return;
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                         | QDir::NoDotAndDotDot,
                                                     QDir::Name);
    for (auto it = names.crbegin(); it != names.crend(); ++it) {
        const QString path = folder + u'/' + *it;
        if (files.isFolder(path))
            EmptyFolder(path, files);
        files.remove(path);
        EventYield::yieldNow();
    }
}

QString ConvertStoredPathToRealPath(const QString& stored)
{
    QString path = stored;
    path.replace(QStringLiteral("\\ "), QStringLiteral(" "));
    return path;
}

QString ConvertSlashPathToColonPath(const QString& text)
{
    QString result = text;
    result.replace(QStringLiteral("\\ "), QStringLiteral(" "));
    result.replace(u'/', u':');
    if (result.startsWith(u':'))
        result.remove(0, 1);
    return result;
}

} // namespace wg::HelperFunctions
