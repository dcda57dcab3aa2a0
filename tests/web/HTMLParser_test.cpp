#include "web/HTMLParser.h"

#include <gtest/gtest.h>

using namespace wg;
using namespace Qt::Literals::StringLiterals;

namespace {

// Opens the protected members to the tests.
class OpenParser : public HTMLParser {
public:
    using HTMLParser::GetAfter;
    using HTMLParser::GetAfterLast;
    using HTMLParser::GetBefore;
    using HTMLParser::GetBeforeLast;
    using HTMLParser::GetBeforeRepetition;
    using HTMLParser::RemoveExcessSpace;
    using HTMLParser::ReplaceEntities;
    using HTMLParser::StripHTML;
    using HTMLParser::URLEncode;
    using HTMLParser::height;
    using HTMLParser::images;
    using HTMLParser::links;
    using HTMLParser::TitleString;
    using HTMLParser::width;
};

const QString kCR = u"\r"_s;

} // namespace

TEST(HTMLParserAddress, ParsePageUrl)
{
    struct Case {
        QString address;
        QString domain, path, file, parameters;
    };
    const Case cases[] = {
        {u"http://host/a/b/page.html"_s, u"http://host"_s, u"/a/b/"_s, u"page.html"_s, u""_s},
        {u"  host/a/page.php?x=1&y=/z  "_s, u"http://host"_s, u"/a/"_s, u"page.php"_s, u"x=1&y=/z"_s},
        {u"http://host/a/b/"_s, u"http://host"_s, u"/a/b/"_s, u""_s, u""_s},
        {u"http://host"_s, u"http://host"_s, u"/"_s, u""_s, u""_s},
        {u"http://user:secret@host:8080/x"_s, u"http://host:8080"_s, u"/"_s, u"x"_s, u""_s},
        {u"http://host:80/x"_s, u"http://host"_s, u"/"_s, u"x"_s, u""_s},
        {u"http://user@host/x"_s, u"http://user@host"_s, u"/"_s, u"x"_s, u""_s},
        {u"FTP://files.example/pub/f.zip"_s, u"ftp://files.example"_s, u"/pub/"_s, u"f.zip"_s, u""_s},
        {u"file://localhost/tmp/a.html"_s, u"file://localhost"_s, u"/tmp/"_s, u"a.html"_s, u""_s},
        {u"https://secure/x/y"_s, u"http://https"_s, u"//secure/x/"_s, u"y"_s, u""_s},
        {u""_s, u"http://"_s, u"/"_s, u""_s, u""_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        HTMLParser p;
        p.parsePageUrl(c.address);
        EXPECT_EQ(p.strBasePath, c.address.trimmed());
        EXPECT_EQ(p.strURLDomain, c.domain);
        EXPECT_EQ(p.strURLPath, c.path);
        EXPECT_EQ(p.strURLFile, c.file);
        EXPECT_EQ(p.strURLParameters, c.parameters);
    }
}

TEST(HTMLParserAddress, GetFullPathResolvesAgainstThePage)
{
    HTMLParser p;
    p.parsePageUrl(u"http://d.example/a/b/index.html"_s);
    struct Case {
        QString link, result;
    };
    const Case cases[] = {
        {u"x.html"_s, u"http://d.example/a/b/x.html"_s},
        {u"./x.html"_s, u"http://d.example/a/b/x.html"_s},
        {u"/x.html"_s, u"http://d.example/x.html"_s},
        {u"../x.html"_s, u"http://d.example/a/x.html"_s},
        {u"../../x.html"_s, u"http://d.example/x.html"_s},
        {u"../../../x.html"_s, u"http://d.examplex.html"_s},
        {u"../.././x.html"_s, u"http://d.example/./x.html"_s},
        {u" http://other/y "_s, u"http://other/y"_s},
        {u"HTTP://Other/Y"_s, u"HTTP://Other/Y"_s},
        {u"ftp://f/z"_s, u"ftp://f/z"_s},
        {u"https://s/z"_s, u"http://d.example/a/b/https://s/z"_s},
        {u"q?x=../y#f"_s, u"http://d.example/a/b/q?x=../y#f"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(p.getFullPath(c.link), c.result) << c.link.toStdString();
}

TEST(HTMLParserAddress, TextCutting)
{
    OpenParser p;
    EXPECT_EQ(p.GetBefore(u"aXbxc"_s, u"x"_s), u"a"_s);
    EXPECT_EQ(p.GetBefore(u"abc"_s, u"x"_s), u"abc"_s);
    EXPECT_EQ(p.GetAfter(u"aXbxc"_s, u"x"_s), u"bxc"_s);
    EXPECT_EQ(p.GetAfter(u"abc"_s, u"x"_s), u""_s);
    EXPECT_EQ(p.GetBeforeLast(u"/a/b/c"_s, u"/"_s), u"/a/b/"_s);
    EXPECT_EQ(p.GetBeforeLast(u"aXbxc"_s, u"x"_s), u"axbx"_s);  // joined with the marker as passed
    EXPECT_EQ(p.GetBeforeLast(u"abc"_s, u"x"_s), u""_s);
    EXPECT_EQ(p.GetAfterLast(u"a.b.JPG"_s, u"."_s), u"JPG"_s);
    EXPECT_EQ(p.GetAfterLast(u"aaa"_s, u"aa"_s), u""_s);  // overlapping places: the last wins
    EXPECT_EQ(p.GetAfterLast(u"abc"_s, u"x"_s), u""_s);
    EXPECT_EQ(p.GetAfterLast(u""_s, u"x"_s), u""_s);
    EXPECT_EQ(p.GetBeforeRepetition(u"/a/b/"_s, u"/"_s, 0), u"/a/b/"_s);
    EXPECT_EQ(p.GetBeforeRepetition(u"/a/b/"_s, u"/"_s, 1), u"/a/"_s);
    EXPECT_EQ(p.GetBeforeRepetition(u"/a/b/"_s, u"/"_s, 2), u"/"_s);
    EXPECT_EQ(p.GetBeforeRepetition(u"/a/b/"_s, u"/"_s, 3), u""_s);
}

TEST(HTMLParserAddress, URLEncode)
{
    struct Case {
        QString text;
        bool keepEscapes, keepReserved;
        QString result;
    };
    const Case cases[] = {
        {u"a b"_s, false, false, u"a%20b"_s},
        {u"a/b"_s, false, false, u"a%2Fb"_s},
        {u"a/b"_s, false, true, u"a/b"_s},
        {u"%41"_s, true, false, u"%41"_s},
        {u"%41"_s, false, false, u"%2541"_s},
        {u"%4g"_s, true, false, u"%254g"_s},
        {u"AZaz09$-_.+!*(),"_s, false, false, u"AZaz09$-_.+!*(),"_s},
        {u"\n\u00e9\u20ac"_s, false, false, u"%0A%E9%20AC"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OpenParser::URLEncode(c.text, c.keepEscapes, c.keepReserved), c.result) << c.text.toStdString();
}

TEST(HTMLParserAttributes, ReadsNamesAndValues)
{
    struct Case {
        QString tag;
        QList<std::pair<QString, QString>> attributes;
    };
    const Case cases[] = {
        {u"a href=\"x y.html\""_s, {{u"a"_s, u""_s}, {u"href"_s, u"x y.html"_s}}},
        {u"a HREF = \"x y\" target=_blank"_s, {{u"a"_s, u""_s}, {u"HREF"_s, u"x y"_s}, {u"target"_s, u"_blank"_s}}},
        {u"img src='it\\'s.png'"_s, {{u"img"_s, u""_s}, {u"src"_s, u"it's.png"_s}}},
        {u"img alt=\"say \\\"hi\\\"\""_s, {{u"img"_s, u""_s}, {u"alt"_s, u"say \"hi\""_s}}},
        {u"a href=1 href=2"_s, {{u"a"_s, u""_s}, {u"href"_s, u"2"_s}}},
        {u"a checked href=x"_s, {{u"a"_s, u""_s}, {u"checked"_s, u""_s}, {u"href"_s, u"x"_s}}},
        {u"a href=\"open quote"_s, {{u"a"_s, u""_s}, {u"href"_s, u"\"open quote"_s}}},
        {u"a title=\"x\"y\" z"_s, {{u"a"_s, u""_s}, {u"title"_s, u"\"x\"y\" z"_s}}},
        {u"a href=\""_s, {{u"a"_s, u""_s}, {u"href"_s, u""_s}}},
        {u"a\thref=x"_s, {{u"a\thref"_s, u"x"_s}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag.toStdString());
        HTMLParser p;
        const CiMap<QString> got = p.parseParameters(c.tag);
        ASSERT_EQ(got.size(), c.attributes.size()) << got.keys().join(u'|').toStdString();
        for (qsizetype i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got.keyAt(i), c.attributes.at(i).first);
            EXPECT_EQ(got.valueAt(i), c.attributes.at(i).second);
        }
    }
    HTMLParser p;
    EXPECT_EQ(p.parseParameters(u"A HREF=x"_s).value(u"href"_s), u"x"_s);
}

TEST(HTMLParserParse, RecordsLinksAndImages)
{
    OpenParser p;
    const QString page = uR"HTML(<HTML><HEAD><TITLE>The <img src="intitle.png"> page</TITLE></HEAD>
<BODY><A HREF="one.html">1</A> <a href='/two.html'>2</a> <a href="one.html">again</a>
<IMG SRC="pic.png"> <img src="big.gif" width="100" height="99"> <img src="sized.png" width=120px height="150.7">
<a href="movie.MP4">m</a> <a href="dl?file=pack.zip">z</a> <a href="x.JPG">j</a>
<map><area href="area.html"></map> <abbr title="t">ab</abbr> <a href=" javascript:void(0)">js</a>
<a href="q.php?a=1&amp;b=2&lt;3">amp</a> <a name="anchor">no href</a>
<image src="alt.bmp" width="7" height="8"></BODY></HTML>)HTML"_s;
    p.Parse(page, u"http://site.example/dir/index.html"_s);
    EXPECT_EQ(p.TitleString, uR"(The <img src="intitle.png"> page)"_s);
    EXPECT_EQ(p.links, QStringList({u"http://site.example/dir/one.html"_s, u"http://site.example/two.html"_s,
                                    u"http://site.example/dir/area.html"_s,
                                    u"http://site.example/dir/q.php?a=1&b=2"_s + QChar(0) + u"3"_s}));
    EXPECT_EQ(p.images, QStringList({u"http://site.example/dir/pic.png"_s, u"http://site.example/dir/big.gif"_s,
                                     u"http://site.example/dir/sized.png"_s, u"http://site.example/dir/alt.bmp"_s,
                                     u"http://site.example/dir/movie.MP4"_s,
                                     u"http://site.example/dir/dl?file=pack.zip"_s,
                                     u"http://site.example/dir/x.JPG"_s}));
    EXPECT_EQ(p.width, QList<qint32>({500, 100, 120, 7, 500, 500, 500}));
    EXPECT_EQ(p.height, QList<qint32>({500, 99, 150, 8, 500, 500, 500}));
    EXPECT_TRUE(p.LinksDict.contains(u"HTTP://SITE.EXAMPLE/TWO.HTML"_s));
    EXPECT_EQ(p.getImagesText(99), u"http://site.example/dir/pic.png\rhttp://site.example/dir/sized.png\r"
                                   u"http://site.example/dir/movie.MP4\rhttp://site.example/dir/dl?file=pack.zip\r"
                                   u"http://site.example/dir/x.JPG"_s);
    EXPECT_EQ(p.getImagesText(500), u""_s);
    EXPECT_EQ(p.getLinksText(), p.links.join(kCR));
}

TEST(HTMLParserParse, FiltersAndClearing)
{
    OpenParser p;
    p.urlfilterstr = u"KEEP"_s;
    p.imagefilterstr = u"thumb"_s;
    p.Parse(u"<a href=keep1.html><a href=drop.html><a href=/keep/2><img src=THUMB_a.png><img src=b.png>"_s,
            u"http://h/"_s);
    EXPECT_EQ(p.getLinksText(), u"http://h/keep1.html\rhttp://h/keep/2"_s);
    EXPECT_EQ(p.getImagesText(0), u"http://h/THUMB_a.png"_s);
    // An address turned away by a filter is tested again when it recurs.
    p.urlfilterstr.clear();
    p.Parse(u"<a href=drop.html>"_s, u"http://h/"_s);
    EXPECT_EQ(p.links.size(), 3);
    p.ClearAll();
    EXPECT_TRUE(p.links.isEmpty() && p.images.isEmpty() && p.width.isEmpty() && p.height.isEmpty());
    EXPECT_TRUE(p.LinksDict.isEmpty() && p.ImagesDict.isEmpty() && p.TitleString.isEmpty());
    EXPECT_TRUE(p.imagefilterstr.isEmpty());
    EXPECT_EQ(p.strURLDomain, u"http://h"_s);  // the address survives
    EXPECT_EQ(p.getLinksText(), u""_s);
    EXPECT_EQ(p.getImagesText(0), u""_s);
}

TEST(HTMLParserParse, NormalisationAndEntities)
{
    OpenParser p;
    EXPECT_EQ(p.RemoveExcessSpace(u"a    b  \t  c"_s), u"a b \t c"_s);
    EXPECT_EQ(p.ReplaceEntities(u"&copy;&nbsp;&quot;&amp;deg;&amp;copy;&AMP;&lt;&#38;&eacute;"_s),
              u"\u00a9\u00a0\"\u00b0&copy;&AMP;&lt;&#38;\u00e9"_s);
    EXPECT_EQ(p.StripHTML(u"a<b>c</b>d<e"_s), u"acd<e"_s);
    EXPECT_EQ(p.StripHTML(u"x > y <i>z"_s), u"x > y z"_s);
}

TEST(HTMLParserParse, HostilePagesEnd)
{
    // Tags that never close, "<" without ">", a megabyte of entities: every
    // scan is one pass, so these finish at once.
    OpenParser p;
    p.Parse(QString(u"<a href=x"_s).repeated(100000), u"http://h/"_s);
    EXPECT_EQ(p.links, QStringList({u"http://h/x"_s}));
    p.Parse(QString(200000, u'<') + u"<title>"_s + u"&amp;"_s.repeated(200000), u"http://h/"_s);
    p.Parse(u"<img src=\""_s + QString(1000000, u'\\'), u"http://h/"_s);
    EXPECT_EQ(p.images.size(), 1);
    EXPECT_EQ(p.StripHTML(QString(1000000, u'<')).size(), 1000000);
}
