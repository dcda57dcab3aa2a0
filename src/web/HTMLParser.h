#pragma once

#include "platform/CiMap.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace wg {

// Takes HTML pages apart by plain text search, without a document tree: the
// title, and the addresses of links and images, each made absolute against
// the page's address, recorded once in the order first seen and, with a filter
// set, only when they contain it. Each image keeps its declared width and
// height. It also crawls: from a start address it fetches pages through the
// program's HTTP client, breadth-first, up to a page limit.
//
// Searches for markers, tag names, prefixes and filters ignore letter case,
// and so do the dictionaries of addresses; only the entity replacement of the
// page text is exact. A line break is a carriage return. Every scan is linear
// in the page text, so broken or hostile pages end.
//
// One parser is used from one thread at a time; a crawl blocks its caller.
class HTMLParser {
public:
    HTMLParser() = default;
    virtual ~HTMLParser() = default;

    virtual void ClearAll();
    // Reads a page: its address (parsePageUrl), title, links and images.
    virtual void Parse(const QString& pageText, const QString& pageAddress);
    virtual void AddLink(const QString& address);
    virtual void AddImage(const QString& address, const QString& widthText, const QString& heightText);
    virtual void parseSpecificTag(const QString& tagName, const QString& pageText);
    // The tag's attributes, names without regard to case; values unquoted.
    [[nodiscard]] virtual CiMap<QString> parseParameters(const QString& tagText);
    // Addresses of images wider and taller than minimumSize, one per line.
    [[nodiscard]] virtual QString getImagesText(qint32 minimumSize);
    [[nodiscard]] virtual QString getLinksText();
    // Fetches one page through a new KestinHTTP (Get, at most 3 redirects,
    // within the older vault page's bounds: OldVaultPage) and parses it under
    // the address as requested; a page cut short is not parsed.
    virtual void SuckWebPage(const QString& address, qint32 unused);
    // Crawls from the start address, fetching at most pageLimit + 1 pages; a
    // page that runs out of time (its deadline) ends the crawl.
    virtual void Suck(const QString& startAddress, qint32 pageLimit, const QString& linkFilter,
                      const QString& imageFilter);

    // Splits the page address into the five address fields.
    virtual void parsePageUrl(const QString& address);
    // The link made absolute against strURLDomain and strURLPath.
    [[nodiscard]] virtual QString getFullPath(const QString& link);

    QString strBasePath;        ///< the page address, trimmed, query included
    QString strURLDomain;       ///< "http://", "file://" or "ftp://", the host and a port other than 80
    QString strURLPath;         ///< the directory path, beginning and ending with "/"
    QString strURLParameters;   ///< the text after the first "?"
    QString strURLFile;         ///< the last path segment, query removed
    CiMap<bool> ImagesDict;     ///< every address in `images`
    CiMap<bool> LinksDict;      ///< every address in `links`
    QString imagefilterstr;     ///< when set, only image addresses holding it are recorded
    QString urlfilterstr;       ///< when set, only link addresses holding it are recorded

protected:
    [[nodiscard]] virtual QString StripHTML(const QString& text);
    virtual void GetTitle(const QString& pageText);
    [[nodiscard]] virtual QString RemoveExcessSpace(const QString& text);
    [[nodiscard]] virtual QString ReplaceEntities(const QString& text);
    [[nodiscard]] virtual QString GetBeforeRepetition(const QString& text, const QString& marker, qint32 levels);
    [[nodiscard]] virtual QString GetAfterLast(const QString& text, const QString& marker);
    [[nodiscard]] virtual QString GetAfter(const QString& text, const QString& marker);
    [[nodiscard]] virtual QString GetBefore(const QString& text, const QString& marker);
    [[nodiscard]] virtual QString GetBeforeLast(const QString& text, const QString& marker);
    [[nodiscard]] static QString Unquote(const QString& text);
    // Percent-escapes an address; nothing in the program calls it.
    [[nodiscard]] static QString URLEncode(const QString& text, bool keepEscapes, bool keepReserved);

    QStringList links;
    QStringList images;
    QString TitleString;
    QList<qint32> width;
    QList<qint32> height;
    bool m_pageRanOutOfTime = false; ///< the last SuckWebPage ran past its deadline
};

} // namespace wg
