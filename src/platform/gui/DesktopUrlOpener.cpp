/*
 * Hands both kinds of target to QDesktopServices as URLs and returns its answer.
 */
#include "platform/gui/DesktopUrlOpener.h"

#include <QDesktopServices>

namespace wg {

bool DesktopUrlOpener::openUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

bool DesktopUrlOpener::openFolder(const QString& posixPath)
{
    // fromLocalFile keeps a '#' or '?' as part of the folder's name.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(posixPath));
}

} // namespace wg
