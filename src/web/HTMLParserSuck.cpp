#include "web/HTMLParser.h"

#include "foundation/Windows1252.h"
#include "web/KestinHTTP.h"
#include "web/OldVaultPage.h"

namespace wg {

// The crawl lives apart from the text scanning: only it needs the HTTP client.

void HTMLParser::SuckWebPage(const QString& address, qint32 unused)
{
    KestinHTTP http;
    OldVaultPage::bound(http);
    const QByteArray body = http.Get(address, 3);
    m_pageRanOutOfTime = http.ranOutOfTime();
    // A page cut short (its limit, the deadline, a lost connection) adds nothing.
    if (http.GetResultCode() == 515)
        return;
    // Pages of unknown encoding: UTF-8, else Windows-1252, as for every text file.
    const QString text = isValidUtf8(body) ? QString::fromUtf8(body) : Windows1252::decode(body);
    // Links are resolved against the address as requested, also after a redirect.
    Parse(text, address);
}

void HTMLParser::Suck(const QString& startAddress, qint32 pageLimit, const QString& linkFilter,
                      const QString& imageFilter)
{
    ClearAll();
    AddLink(startAddress);
    imagefilterstr = imageFilter;
    urlfilterstr = linkFilter;
    // `links` grows while pages are read: breadth-first, each address once.
    m_pageRanOutOfTime = false;
    for (qint32 i = 0; i < links.size() && i <= pageLimit && !m_pageRanOutOfTime; ++i)
        SuckWebPage(links.at(i), 0);
}

} // namespace wg
