/*
 * Builds a full address by plain string joins, trying the special link forms before the general
 * one.
 */
#include "web/InternetTools.h"

namespace wg::InternetTools {

QString ExtrapolateFullURL(const QString& link, const QString& base)
{
    if (link.isEmpty())
        return {};
    if (link == u"#")
        return base;
    for (const char* scheme : {"http://", "https://", "ftp://", "ftps://"}) {
        if (link.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            return link;
    }
    if (link.startsWith(u'/')) {
        QString root = base;
        if (root.endsWith(u'/'))
            root.chop(1);
        return root + link;
    }
    return base.endsWith(u'/') ? base + link : base + u'/' + link;
}

} // namespace wg::InternetTools
