/*
 * Small stateless helpers for waiting, emptying a folder and rewriting paths; the clock and file
 * operations come from the caller.
 */
#include "updater/core/HelperFunctions.h"

#include "platform/Clock.h"
#include "platform/EventYield.h"
#include "updater/core/FileOperations.h"

#include <algorithm>

namespace wg::HelperFunctions {

void Pause(int seconds, Clock& clock)
{
    const qint64 start = clock.milliseconds();
    // Widened before multiplying, so a large count cannot overflow int.
    const qint64 limit = qint64(seconds) * 1000;
    for (;;) {
        const qint64 elapsed = clock.milliseconds() - start;
        if (elapsed > limit)
            return;
        EventYield::yieldNow();
        // The extra millisecond carries the wait past the limit: at 980 of 1000 ms it sleeps 21,
        // while at exactly 1000 a sleep of 0 would spin.
        clock.sleep(std::chrono::milliseconds(std::min<qint64>(50, limit - elapsed + 1)));
    }
}

void EmptyFolder(const QString& folder, FileOperations& files) { files.emptyFolder(folder); }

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
