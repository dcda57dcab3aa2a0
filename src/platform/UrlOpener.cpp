/*
 * Writes each request to the info log and returns false, so a caller can tell that nothing was
 * opened.
 */
#include "platform/UrlOpener.h"

#include <QDebug>

namespace wg {

bool NullUrlOpener::openUrl(const QUrl& url)
{
    qInfo().noquote() << "Cannot open" << url.toString() << "without a desktop";
    return false;
}

bool NullUrlOpener::openFolder(const QString& posixPath)
{
    qInfo().noquote() << "Cannot open" << posixPath << "without a desktop";
    return false;
}

} // namespace wg
