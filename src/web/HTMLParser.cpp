/*
 * Turns a page's text into a title, a list of links and a list of images by a fixed chain of
 * string rewrites and then one scan per tag name. Parse splits the page address first, because
 * AddLink and AddImage resolve addresses through getFullPath, which reads the fields parsePageUrl
 * filled. Attributes come from parseParameters, and the addresses in them reach AddLink or
 * AddImage, which drop empty, repeated and filtered ones. Parse does not empty the lists, so the
 * results of several pages add up until ClearAll. The lists images, width and height are parallel
 * and must change together.
 */
#include "web/HTMLParser.h"

#include "foundation/KestinUtilities.h"
#include "foundation/LeadingNumber.h"

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace wg {

namespace {

const QChar kLineBreak(13);

// The whole number a width or height text begins with (blanks and a sign
// allowed, a fraction cut off); 0 when it begins with none.
qint32 leadingNumber(const QString& text)
{
    return LeadingNumber::whole32(text, {.blanks = LeadingNumber::Blanks::Spaces});
}

// Puts `insert` before every occurrence of `marker` (letter case ignored).
QString insertBefore(const QString& text, const QString& marker, const QString& insert)
{
    qsizetype at = text.indexOf(marker, 0, Qt::CaseInsensitive);
    if (at < 0)
        return text;
    QString out;
    out.reserve(text.size() + text.size() / 8);
    qsizetype from = 0;
    for (; at >= 0; at = text.indexOf(marker, from, Qt::CaseInsensitive)) {
        out.append(QStringView(text).mid(from, at - from));
        out.append(insert);
        // Copied from the text, not from `marker`, so "<P" keeps its own letter case.
        out.append(QStringView(text).mid(at, marker.size()));
        from = at + marker.size();
    }
    out.append(QStringView(text).mid(from));
    return out;
}

// Replaces every `before` by `after` in one pass. The library's own replace
// moves the rest of the text once per thousand matches when the replacement
// is shorter, which a page of a million entities turns quadratic.
QString replaceAll(const QString& text, QStringView before, QStringView after, Qt::CaseSensitivity cs)
{
    qsizetype at = text.indexOf(before, 0, cs);
    if (at < 0)
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    while (at >= 0) {
        out.append(QStringView(text).mid(from, at - from));
        out.append(after);
        // Moves past the match in the source, so inserted text is not scanned again: replacing
        // "&amp;" by "&" turns "&amp;amp;" into "&amp;". `before` must not be empty, or the scan
        // would stay in one place.
        from = at + before.size();
        at = text.indexOf(before, from, cs);
    }
    out.append(QStringView(text).mid(from));
    return out;
}

bool startsWithCI(const QString& text, const QString& prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

} // namespace

// Dictionaries and lists are emptied together: an address left in LinksDict or ImagesDict would
// keep AddLink or AddImage from recording it again.
void HTMLParser::ClearAll()
{
    TitleString.clear();
    links.clear();
    images.clear();
    width.clear();
    height.clear();
    ImagesDict = CiMap<bool>();
    LinksDict = CiMap<bool>();
    imagefilterstr.clear();
}

void HTMLParser::Parse(const QString& pageText, const QString& pageAddress)
{
    parsePageUrl(pageAddress);
    QString text = pageText;
    // The page's own carriage returns go first, so the ones in the text from here on are those put
    // in below.
    text.remove(kLineBreak);
    text = replaceAll(text, u"<br>", QStringView(&kLineBreak, 1), Qt::CaseInsensitive);
    // Without the ">", the marker also matches tags with attributes, such as "<p class=x>", and
    // longer names that begin alike, such as "<pre>". The tag itself stays, only a break is put
    // before it.
    text = insertBefore(text, u"<p"_s, QString(kLineBreak));
    text = insertBefore(text, u"</p"_s, QString(kLineBreak));
    text = replaceAll(text, u"<ul>", QStringView(&kLineBreak, 1), Qt::CaseInsensitive);
    text = replaceAll(text, u"</ul>", QStringView(&kLineBreak, 1), Qt::CaseInsensitive);
    for (const QString& digit : {u"1"_s, u"2"_s, u"3"_s}) {
        text = insertBefore(text, u"<h"_s + digit, QString(kLineBreak));
        text = insertBefore(text, u"</h"_s + digit, QString(kLineBreak));
    }
    // Must come before the "<li>" step, whose three spaces of indent it would shrink to one.
    text = RemoveExcessSpace(text);
    text = replaceAll(text, u"<li>", u"\r   \u2022 ", Qt::CaseInsensitive);
    // Runs before GetTitle, so the title has its entities replaced too. "&lt;" and "&gt;" are not
    // in that table, so here they are still references.
    text = ReplaceEntities(text);
    GetTitle(text);

    // Cut the title out, so tags inside it are never scanned.
    const QString openTitle = u"<title>"_s;
    const QString closeTitle = u"</title>"_s;
    // Joins the text before "<title>" to the text after "</title>": "a<title>T</title>b" leaves
    // "ab". With neither tag the text stays whole; with an opening tag alone, everything from it
    // on is dropped.
    const qsizetype open = text.indexOf(openTitle, 0, Qt::CaseInsensitive);
    const QString before = open < 0 ? text : text.left(open);
    QString second;
    const qsizetype firstClose = text.indexOf(closeTitle, 0, Qt::CaseInsensitive);
    if (firstClose >= 0) {
        const qsizetype from = firstClose + closeTitle.size();
        const qsizetype secondClose = text.indexOf(closeTitle, from, Qt::CaseInsensitive);
        second = secondClose < 0 ? text.mid(from) : text.mid(from, secondClose - from);
    }
    text = before + second;

    // Escaped angle brackets must not start or end a tag.
    static const QChar kZero(0);
    static const QChar kOne(1);
    // Each becomes one character that the tag scan gives no meaning to. The title was taken
    // earlier and keeps "&lt;" as written.
    text = replaceAll(text, u"&lt;", QStringView(&kZero, 1), Qt::CaseInsensitive);
    text = replaceAll(text, u"&gt;", QStringView(&kOne, 1), Qt::CaseInsensitive);

    // "<img" does not match "<image", so these two scans never read the same tag. For one page,
    // addresses from image tags enter the list before files found through links.
    parseSpecificTag(u"img"_s, text);
    parseSpecificTag(u"image"_s, text);
    parseSpecificTag(u"a"_s, text);
}

// Shrinks each run of plain spaces to its first one: "a   b" gives "a b". Any other character, a
// tab or line break too, ends the run.
QString HTMLParser::RemoveExcessSpace(const QString& text)
{
    if (!text.contains(u"  "))
        return text;
    QString out;
    out.reserve(text.size());
    bool lastWasSpace = false;
    for (const QChar c : text) {
        if (c == u' ' && lastWasSpace)
            continue;
        lastWasSpace = c == u' ';
        out.append(c);
    }
    return out;
}

QString HTMLParser::ReplaceEntities(const QString& text)
{
    // Replaced one after another in this order, with exact case; the order
    // decides what "&amp;deg;" becomes.
    static const std::pair<const char16_t*, char16_t> kEntities[] = {
        {u"&copy;", 0xA9}, {u"&reg;", 0xAE}, {u"&cent;", 0xA2}, {u"&yen;", 0xA5}, {u"&pound;", 0xA3},
        {u"&euro;", 0x20AC}, {u"&trade;", 0x2122}, {u"&quot;", u'"'}, {u"&amp;", u'&'}, {u"&deg;", 0xB0},
        {u"&nbsp;", 0xA0}, {u"&Agrave;", 0xC0}, {u"&Aacute;", 0xC1}, {u"&Acirc;", 0xC2}, {u"&Atilde;", 0xC3},
        {u"&Auml;", 0xC4}, {u"&Aring;", 0xC5}, {u"&agrave;", 0xE0}, {u"&aacute;", 0xE1}, {u"&acirc;", 0xE2},
        {u"&atilde;", 0xE3}, {u"&auml;", 0xE4}, {u"&aring;", 0xE5}, {u"&Ccedil;", 0xC7}, {u"&ccedil;", 0xE7},
        {u"&Egrave;", 0xC8}, {u"&Eacute;", 0xC9}, {u"&Ecirc;", 0xCA}, {u"&Euml;", 0xCB}, {u"&egrave;", 0xE8},
        {u"&eacute;", 0xE9}, {u"&ecirc;", 0xEA}, {u"&euml;", 0xEB}, {u"&Igrave;", 0xCC}, {u"&Iacute;", 0xCD},
        {u"&Icirc;", 0xCE}, {u"&Iuml;", 0xCF}, {u"&igrave;", 0xEC}, {u"&iacute;", 0xED}, {u"&icirc;", 0xEE},
        {u"&iuml;", 0xEF}, {u"&Ntilde;", 0xD1}, {u"&ntilde;", 0xF1}, {u"&Ograve;", 0xD2}, {u"&Oacute;", 0xD3},
        {u"&Ocirc;", 0xD4}, {u"&Otilde;", 0xD5}, {u"&Ouml;", 0xD6}, {u"&ograve;", 0xF2}, {u"&oacute;", 0xF3},
        {u"&ocirc;", 0xF4}, {u"&otilde;", 0xF5}, {u"&ouml;", 0xF6}, {u"&Ugrave;", 0xD9}, {u"&Uacute;", 0xDA},
        {u"&Ucirc;", 0xDB}, {u"&Uuml;", 0xDC}, {u"&ugrave;", 0xF9}, {u"&uacute;", 0xFA}, {u"&ucirc;", 0xFB},
        {u"&uuml;", 0xFC}, {u"&Yuml;", 0x178}, {u"&yuml;", 0xFF}, {u"&szlig;", 0xDF},
    };
    // A change to the table must change this count too, so an entry lost or added by accident does
    // not compile.
    static_assert(std::size(kEntities) == 64);
    QString out = text;
    if (!out.contains(u'&'))
        return out;
    // Each pass works on the result of the one before. "&amp;deg;" becomes "&deg;" in the "&amp;"
    // pass and the degree sign in the next; "&amp;copy;" stops at "&copy;", whose pass is already
    // over.
    for (const auto& [name, character] : kEntities)
        out = replaceAll(out, QStringView(name), QStringView(&character, 1), Qt::CaseSensitive);
    return out;
}

// Every path sets TitleString, so a page without a title does not keep the one of the page before.
// A title that is never closed counts as none.
void HTMLParser::GetTitle(const QString& pageText)
{
    const QString openTitle = u"<title>"_s;
    const qsizetype open = pageText.indexOf(openTitle, 0, Qt::CaseInsensitive);
    if (open < 0) {
        TitleString.clear();
        return;
    }
    const qsizetype from = open + openTitle.size();
    const qsizetype close = pageText.indexOf(u"</title>"_s, from, Qt::CaseInsensitive);
    TitleString = close < 0 ? QString() : pageText.mid(from, close - from);
}

// Drops each stretch from a "<" to the next ">", whatever stands between: "a<b>c</b>" gives "ac".
QString HTMLParser::StripHTML(const QString& text)
{
    // A "<" that no ">" follows keeps the rest of the text.
    QString out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = text.indexOf(u'<', from);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(u'>', open + 1);
        if (close < 0)
            break;
        out.append(QStringView(text).mid(from, open - from));
        from = close + 1;
    }
    out.append(QStringView(text).mid(from));
    return out;
}

// Cuts the page at each "<" plus tag name and reads the attributes of each piece up to its first
// ">". Only the beginning of a tag's name is compared: "a" also finds "<area href=x>", whose
// address is then recorded, while "<abbr>" has no href and adds nothing.
void HTMLParser::parseSpecificTag(const QString& tagName, const QString& pageText)
{
    const QString separator = u"<"_s + tagName;
    const bool isImage = tagName.compare(u"img"_s, Qt::CaseInsensitive) == 0
        || tagName.compare(u"image"_s, Qt::CaseInsensitive) == 0;
    const bool isLink = tagName.compare(u"a"_s, Qt::CaseInsensitive) == 0;
    if (!isImage && !isLink)
        return;
    // Compared in exact case with the lower-cased ending of the address. A link to such a file is
    // recorded among the images, not the links, so a crawl does not fetch it as a page.
    static const QStringList kFileExtensions = {u"gif"_s, u"jpeg"_s, u"jpg"_s, u"png"_s, u"zip"_s,
        u"mov"_s, u"mp4"_s, u"mpg"_s, u"wma"_s, u"psd"_s, u"bmp"_s, u"eps"_s, u"tif"_s, u"tiff"_s};

    qsizetype at = pageText.indexOf(separator, 0, Qt::CaseInsensitive);
    while (at >= 0) {
        const qsizetype pieceStart = at + separator.size();
        const qsizetype next = pageText.indexOf(separator, pieceStart, Qt::CaseInsensitive);
        const qsizetype pieceEnd = next < 0 ? pageText.size() : next;
        // Only this piece is searched, so a page of tags that never close
        // stays linear.
        const QStringView piece = QStringView(pageText).mid(pieceStart, pieceEnd - pieceStart);
        const qsizetype close = piece.indexOf(u'>');
        // The name is put back in front so that parseParameters sees the tag from its start.
        QString tagText = tagName;
        tagText.append(close < 0 ? piece : piece.left(close));
        const CiMap<QString> attributes = parseParameters(tagText);
        if (isImage) {
            // A missing width or height counts as 500; one whose text begins with no number counts
            // as 0, through leadingNumber in AddImage.
            AddImage(attributes.value(u"src"_s), attributes.value(u"width"_s, u"500"_s),
                     attributes.value(u"height"_s, u"500"_s));
        } else {
            const QString href = attributes.value(u"href"_s);
            const QString extension = GetAfterLast(href, u"."_s).toLower();
            if (kFileExtensions.contains(extension))
                AddImage(href, u"500"_s, u"500"_s);
            else
                AddLink(href);
        }
        at = next;
    }
}

// A token ended by "=" is a name. One ended by a space or the end is a value if a "=" came since
// the last value, else a name. In `a href="x y"`, "a" waits as a name, "href" ends at "=" and
// stores "a" with an empty value, and the quoted text becomes the value of "href".
CiMap<QString> HTMLParser::parseParameters(const QString& tagText)
{
    CiMap<QString> result;
    enum class Quote { None, Double, Single };
    Quote quote = Quote::None;
    bool escape = false;
    bool equalsSeen = false;
    bool previousWasSeparator = false;
    qsizetype tokenStart = 0;
    QString pendingName;
    QString pendingValue;
    bool haveName = false;

    const qsizetype n = tagText.size();
    // Runs one step past the last character: the end counts as a separator, even inside an open
    // quote, so the last token is not lost.
    for (qsizetype i = 0; i <= n; ++i) {
        const bool atEnd = i == n;
        const QChar c = atEnd ? QChar() : tagText.at(i);
        bool separator = false;
        bool nameEnds = false;
        bool valueEnds = false;
        // Inside quotes the character after a backslash has no special meaning, so `\"` does not
        // close the value. Unquote removes that backslash later.
        if (!atEnd && quote != Quote::None && escape) {
            escape = false;
        } else if (!atEnd && quote != Quote::None && c == u'\\') {
            escape = true;
        } else if (!atEnd && c == u'"' && quote != Quote::Single) {
            quote = quote == Quote::None ? Quote::Double : Quote::None;
        } else if (!atEnd && c == u'\'' && quote != Quote::Double) {
            quote = quote == Quote::None ? Quote::Single : Quote::None;
        } else if (atEnd || (c == u' ' && quote == Quote::None)) {
            separator = true;
            // A separator right after another ends no token. In "width = 5" the first space ends
            // the name, "=" only sets equalsSeen, the next space does nothing and "5" becomes the
            // value.
            if (!previousWasSeparator) {
                if (equalsSeen)
                    valueEnds = true;
                else
                    nameEnds = true;
            }
        } else if (c == u'=' && quote == Quote::None) {
            separator = true;
            if (!previousWasSeparator)
                nameEnds = true;
            equalsSeen = true;
        }
        if (nameEnds || valueEnds) {
            const QString token = tagText.mid(tokenStart, i - tokenStart);
            if (nameEnds) {
                if (haveName)
                    result.insert(pendingName, Unquote(pendingValue));
                pendingName = token;
                haveName = true;
                pendingValue.clear();
            } else {
                pendingValue = token;
                if (haveName)
                    result.insert(pendingName, Unquote(pendingValue));
                pendingName.clear();
                haveName = false;
                pendingValue.clear();
                equalsSeen = false;
            }
        }
        if (separator)
            tokenStart = i + 1;
        previousWasSeparator = separator;
    }
    // A last name without a value, such as "ismap" in "img ismap", is still waiting here.
    if (haveName)
        result.insert(pendingName, Unquote(pendingValue));
    return result;
}

// Removes one pair of equal quotes and the backslashes before inner quotes of that kind: `"a\"b"`
// gives `a"b`. Unequal or unclosed quotes stay, except that a lone quote character gives the empty
// text.
QString HTMLParser::Unquote(const QString& text)
{
    if (text.size() == 1 && (text == u"\""_s || text == u"'"_s))
        return QString();
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
        return replaceAll(text.mid(1, text.size() - 2), u"\\\"", u"\"", Qt::CaseSensitive);
    if (text.size() >= 2 && text.startsWith(u'\'') && text.endsWith(u'\''))
        return replaceAll(text.mid(1, text.size() - 2), u"\\'", u"'", Qt::CaseSensitive);
    return text;
}

void HTMLParser::AddLink(const QString& address)
{
    if (address.isEmpty())
        return;
    if (startsWithCI(address.trimmed(), u"javascript:"_s))
        return;
    const QString full = getFullPath(address);
    // Compared as absolute addresses, so "b.html" and "/a/b.html" on a page in "/a/" are one link.
    // An address the filter turns down is not entered in LinksDict and can still be recorded under
    // another filter.
    if (LinksDict.contains(full))
        return;
    if (!urlfilterstr.isEmpty() && !full.contains(urlfilterstr, Qt::CaseInsensitive))
        return;
    LinksDict.insert(full, true);
    links.append(full);
}

void HTMLParser::AddImage(const QString& address, const QString& widthText, const QString& heightText)
{
    if (address.isEmpty())
        return;
    const QString full = getFullPath(address);
    // A repeated image keeps the size of its first appearance.
    if (ImagesDict.contains(full))
        return;
    if (!imagefilterstr.isEmpty() && !full.contains(imagefilterstr, Qt::CaseInsensitive))
        return;
    ImagesDict.insert(full, true);
    images.append(full);
    width.append(leadingNumber(widthText));
    height.append(leadingNumber(heightText));
}

QString HTMLParser::getImagesText(qint32 minimumSize)
{
    QStringList out;
    for (qsizetype i = 0; i < images.size(); ++i) {
        // Strictly greater in both directions: a minimum of 100 leaves out an image 100 wide, and
        // a minimum of 0 leaves out sizes that were read as 0.
        if (height.at(i) > minimumSize && width.at(i) > minimumSize)
            out.append(images.at(i));
    }
    return out.join(kLineBreak);
}

QString HTMLParser::getLinksText()
{
    return links.join(kLineBreak);
}

// --- Page addresses ------------------------------------------------------------

void HTMLParser::parsePageUrl(const QString& address)
{
    strBasePath = address.trimmed();
    QString rest = strBasePath;
    // The query is cut off before any "/" is searched, since it may hold slashes of its own.
    const qsizetype question = rest.indexOf(u'?');
    if (question >= 0) {
        strURLParameters = rest.mid(question + 1);
        rest = rest.left(question);
    } else {
        strURLParameters.clear();
    }
    QString scheme = u"http://"_s;
    for (const QString& candidate : {u"http://"_s, u"file://"_s, u"ftp://"_s}) {
        if (startsWithCI(rest, candidate)) {
            scheme = candidate;
            rest = rest.mid(candidate.size());
            break;
        }
    }
    const qsizetype slash = rest.indexOf(u'/');
    QString host = slash < 0 ? rest : rest.left(slash);
    // An address that ends with the host gets the path "/", so strURLPath is never empty.
    const QString path = slash < 0 ? u"/"_s : u"/"_s + rest.mid(slash + 1);
    // The login goes before the port is looked for, or the colon in front of its password would be
    // taken for the port's.
    const qsizetype at = host.indexOf(u'@');
    if (at >= 0 && host.left(at).contains(u':'))
        host = host.mid(at + 1);
    // A port other than 80 stays with the host, so links on a page served
    // elsewhere lead back to the same server.
    const qsizetype colon = host.indexOf(u':');
    if (colon >= 0) {
        const QString port = host.mid(colon + 1);
        host = host.left(colon);
        if (!port.isEmpty() && port != u"80"_s)
            host += u':' + port;
    }
    strURLFile = GetAfterLast(path, u"/"_s);
    strURLPath = GetBeforeLast(path, u"/"_s);
    strURLDomain = scheme + host;
}

QString HTMLParser::getFullPath(const QString& link)
{
    QString rest = link.trimmed();
    qint32 levels = 0;
    while (rest.startsWith(u"../"_s)) {
        rest = rest.mid(3);
        ++levels;
    }
    if (levels > 0)
        return strURLDomain + GetBeforeRepetition(strURLPath, u"/"_s, levels) + rest;
    if (rest.startsWith(u"./"_s))
        return strURLDomain + strURLPath + rest.mid(2);
    if (rest.startsWith(u'/'))
        return strURLDomain + rest;
    for (const QString& scheme : {u"http://"_s, u"ftp://"_s, u"file://"_s}) {
        if (startsWithCI(rest, scheme))
            return rest;
    }
    return strURLDomain + strURLPath + rest;
}

QString HTMLParser::GetBefore(const QString& text, const QString& marker)
{
    return KestinUtilities::GetBefore(text, marker);
}

QString HTMLParser::GetAfter(const QString& text, const QString& marker)
{
    return KestinUtilities::GetAfter(text, marker);
}

QString HTMLParser::GetAfterLast(const QString& text, const QString& marker)
{
    return KestinUtilities::GetAfterLast(text, marker, false);
}

// The marker stays at the end: "/a/b.html" gives "/a/". getFullPath relies on this when it joins
// link text straight to strURLPath.
QString HTMLParser::GetBeforeLast(const QString& text, const QString& marker)
{
    return GetBeforeRepetition(text, marker, 0);
}

QString HTMLParser::GetBeforeRepetition(const QString& text, const QString& marker, qint32 levels)
{
    if (marker.isEmpty())
        return QString();
    // Empty fields must be kept: the one before the first "/" restores the leading slash, and the
    // one after a final "/" is the field that always goes.
    const QStringList fields = text.split(marker, Qt::KeepEmptyParts, Qt::CaseInsensitive);
    // Leaves out the last field and `levels` more. Zero or less gives the empty text, as when the
    // marker does not occur.
    const qsizetype count = fields.size() - levels - 1;
    QString out;
    for (qsizetype i = 0; i < count; ++i) {
        out.append(fields.at(i));
        out.append(marker);
    }
    return out;
}

QString HTMLParser::URLEncode(const QString& text, bool keepEscapes, bool keepReserved)
{
    static const QString kSafe = u"abcdefghijklmnopqrstuvwxyz0123456789$-_.+!*(),"_s;
    static const QString kReserved = u";/?:@=&"_s;
    static const QString kHex = u"0123456789ABCDEF"_s;
    QString out;
    const QList<uint> codes = text.toUcs4();
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const uint c = codes.at(i);
        // The test against 128 comes before the cast to 16 bits, which would cut U+10041 down to
        // "A".
        if (c < 128 && kSafe.contains(QChar(char16_t(c)), Qt::CaseInsensitive)) {
            out.append(QChar(char16_t(c)));
            continue;
        }
        // Only "%" is written here; its two digits pass as plain characters on the next rounds.
        // "a%20b" stays as it is with keepEscapes and becomes "a%2520b" without.
        if (c == '%' && keepEscapes && i + 2 < codes.size() && codes.at(i + 1) < 128 && codes.at(i + 2) < 128
            && kHex.contains(QChar(char16_t(codes.at(i + 1))), Qt::CaseInsensitive)
            && kHex.contains(QChar(char16_t(codes.at(i + 2))), Qt::CaseInsensitive)) {
            out.append(u'%');
            continue;
        }
        if (c < 128 && keepReserved && kReserved.contains(QChar(char16_t(c)))) {
            out.append(QChar(char16_t(c)));
            continue;
        }
        QString hex = QString::number(c, 16).toUpper();
        // Codes below 16 need the leading zero: a tab becomes "%09".
        if (hex.size() < 2)
            hex.prepend(u'0');
        out.append(u'%');
        out.append(hex);
    }
    return out;
}

} // namespace wg
