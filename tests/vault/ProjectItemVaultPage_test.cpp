/*
 * Checks how ProjectItem fills itself from the HTML pages of the old vault: entry pages, fan
 * fiction pages and the comment listings that run over several pages. The builder functions at the
 * top assemble small pages with the markers the parser looks for. Some tests hand such a page
 * straight to a parse method; others go through VaultLoadData(), which chooses between the cached
 * file and the site, or processVaultComments(), which fetches the further pages itself. The
 * fixture points the service addresses at local servers, so the requests can be counted and
 * compared.
 */
#include "vault/ProjectItem.h"

#include "platform/ServiceAddresses.h"
#include "support/LocalHttpServer.h"
#include "support/TempRoot.h"
#include "vault/ProjectComments.h"
#include "vault/ProjectDownload.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace wg {
namespace {

const QString kHead = u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html><body>\n"_s;

// The posted argument carries everything from the name to the closing i tag, including the closing
// b tag and the date, because tests vary the markup around the name. A caller that leaves one of
// these out builds a different page, not merely a shorter one.
QString comment(const QString& posted, const QString& body, const QString& vote)
{
    return u"<table cellspacing=1 cellpadding=10 border=0 width=100% class=\"fmstborder\"><tr><td><span><i>Posted by <b>"_s
           + posted + u"</span><br><span class=\"comment_body\">"_s + body
           + u"</span>&nbsp;&nbsp;&nbsp;&nbsp;Voted "_s + vote + u"<br></td></tr></table>\n"_s;
}

// The count is the number the heading claims and need not match the comments passed in. Tests use
// this to announce further pages without building them.
QString commentBlock(int count, const QString& comments)
{
    return u"<font face=\"Arial\" size=\"2\"><b>Comments ("_s + QString::number(count) + u")</b></font>\n"_s
           + comments + u"<a name=\"NewComment\" />\n"_s;
}

// The link serves as address and as visible text. The date of the last update is the part that
// varies; the submitted date, the size and the download count are fixed, and tests compare against
// those values.
QString downloadRow(const QString& link, const QString& updated)
{
    return u"<tr><td><a href=\""_s + link + u"\" class=\"dl\">"_s + link
           + u"</a><span>Castle<br>Submitted: 2008-01-02 / Last Updated: "_s + updated
           + u"</span></td><td>zip</td><td>1,024 KB</td><td>77</td><td>The module</td></tr>\n"_s;
}

// The rows are placed right after an opening tr tag, so the first row passed in starts with its
// td. The section goes into the vote link, from which the parser takes both the id 1234 and the
// category. Comments follow the end marker of the data block, outside the table.
QString page(const QString& rows, const QString& comments = QString(), const QString& section = u"NWN2ModulesEnglish"_s)
{
    return kHead
           + u"<!------Column #1 - Title, Screens, Data--->\n<span class=\"file_score\">9.25</span><br>12 votes<br>"
             "<a name=\"stats\">\n<!------START OF IMAGE CODE--->\n<img src=\"s.jpg\">\n<!------Start of Data--->\n"
             "<a href=\"Vote.php?UID=1234&WHICHSECTION="_s
           + section + u"&x=1\">vote</a>\n<table><tr>"_s + rows + u"</TABLE>\n<!------End of Data--->\n"_s + comments
           + u"</body></html>"_s;
}

// One row for each way a value is read: plain text, a link with a user id, a link whose address is
// the value, and a link whose text is the value. Two description paragraphs and one download row
// complete the entry.
const QString kRows =
    u"<td>Title</td><td>Castle Keep</td></tr>\n"
    "<tr><td>Author</td><td><a href=\"View.php?view=User.Profile&id=88\">Kestin</a></td></tr>\n"
    "<tr><td>Min. Character Level</td><td>3</td></tr>\n"
    "<tr><td>Single or Multiplayer</td><td>Multiplayer</td></tr>\n"
    "<tr><td>Website</td><td><a href=\"http://castle.test/\">Link</a></td></tr>\n"
    "<tr><td>Hak Files</td><td><a href=\"#Files\" title=\"Downloads Below\">Yes</a></td></tr>\n"
    "<tr><td>Description</td></tr>\n"
    "<tr><td>First paragraph</td></tr>\n"
    "<tr><td>Second paragraph</td></tr>\n"_s
    + downloadRow(u"files/castle.zip"_s, u"2009-03-04"_s);

class ProjectItemVaultPageTest : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        ServiceAddresses::setOverride(ServiceAddress::OldVaultSite, site.url(u"/"_s).toString());
        ServiceAddresses::setOverride(ServiceAddress::VaultApi, api.url(u"/"_s).toString());
        // The API knows no entry by default, so a load in these tests has to get by on the page
        // alone.
        api.setDefaultResponse(LocalHttpServer::Response().withStatus(404, "Not Found"));
    }
    void TearDown() override
    {
        // The overrides are held outside the fixture and would otherwise go on naming servers that
        // end with this test.
        ServiceAddresses::clearOverrides();
        TempRootTest::TearDown();
    }
    // The file name is made of the section and the id that page() uses by default, so a test with
    // another section or id does not find its cache file here.
    [[nodiscard]] QString cachePath() const
    {
        return root() + u"Application/VaultContents/vlt_NWN2ModulesEnglish1234.html"_s;
    }
    void writeCache(const QString& text, int ageDays)
    {
        writeFile(u"Application/VaultContents/vlt_NWN2ModulesEnglish1234.html"_s, text.toLatin1());
        // The age is set on the finished file, since writing afterwards would renew its
        // modification time. QFile changes the time only on an open file, and ReadWrite opens it
        // without emptying it.
        QFile f(cachePath());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-ageDays), QFileDevice::FileModificationTime));
    }
    // Gives the path and query of each request in the order of arrival, so one comparison covers
    // the number, the order and the addresses.
    [[nodiscard]] QStringList siteTargets() const
    {
        QStringList out;
        for (const LocalHttpServer::Request& r : site.requests())
            out.append(QString::fromLatin1(r.target));
        return out;
    }

    LocalHttpServer site;
    LocalHttpServer api;
};

TEST_F(ProjectItemVaultPageTest, EntryPageFillsTheItem)
{
    ProjectItem item;
    item.parseVaultHTML(page(kRows));
    EXPECT_TRUE(item.ParseIsSuccessful());
    EXPECT_EQ(item.VaultId(), 1234);
    EXPECT_EQ(item.VaultCategory(), u"NWN2ModulesEnglish"_s);
    // The section name alone decides the category and the two game flags: "NWN2ModulesEnglish"
    // gives "module", with nwn2 on and nwn1 off.
    EXPECT_EQ(item.Category(), u"module"_s);
    EXPECT_FALSE(item.FlagValue(u"nwn1"_s));
    EXPECT_TRUE(item.FlagValue(u"nwn2"_s));
    EXPECT_EQ(item.VaultRating(), u"9.25"_s);
    EXPECT_EQ(item.PropertyValue(u"vaultvotes"_s), u"12"_s);
    EXPECT_EQ(item.ProjectName(), u"Castle Keep"_s);
    EXPECT_EQ(item.Author(), u"Kestin"_s);
    EXPECT_EQ(item.AuthorId(), 88);
    EXPECT_EQ(item.LevelMin(), u"3"_s);
    EXPECT_TRUE(item.FlagValue(u"mp"_s));
    EXPECT_FALSE(item.FlagValue(u"sp"_s));
    EXPECT_EQ(item.PropertyValue(u"website"_s), u"http://castle.test/"_s);
    // A label without a field of its own becomes a property, its name in lower case and without
    // the blank. Here the link's text is kept, while the website row above keeps the link's
    // address.
    EXPECT_EQ(item.PropertyValue(u"hakfiles"_s), u"Yes"_s);
    // Of the two paragraph rows, the later one is what the description holds.
    EXPECT_EQ(item.Description(), u"Second paragraph"_s);
    // The key is the last part of the link, while the address is the whole link resolved against
    // the site.
    const std::shared_ptr<ProjectDownload> d = item.Download(u"castle.zip"_s);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->VaultURL(), site.url(u"/files/castle.zip"_s).toString());
    EXPECT_EQ(d->Type(), u"zip"_s);
    EXPECT_EQ(d->Size(), u"1,024 KB"_s);
    EXPECT_EQ(d->VaultDownloads(), u"77"_s);
    EXPECT_EQ(d->Description(), u"The module"_s);
    EXPECT_EQ(d->Submitted(), u"2008-01-02 00:00:00"_s);
    EXPECT_EQ(d->Updated(), u"2009-03-04 00:00:00"_s);
}

TEST_F(ProjectItemVaultPageTest, SectionsAndAuthorsWithoutLinks)
{
    ProjectItem noSection;
    noSection.setVaultCategory(u"Kept"_s);
    QString text = page(u"<td>Author</td><td>Plain Name</td></tr>\n"_s);
    // With the section taken out of the link, the game cannot be told: both flags are set, the
    // category stays empty, and the vault category set beforehand is kept.
    text.replace(u"&WHICHSECTION=NWN2ModulesEnglish"_s, QString());
    noSection.parseVaultHTML(text);
    EXPECT_TRUE(noSection.FlagValue(u"nwn1"_s));
    EXPECT_TRUE(noSection.FlagValue(u"nwn2"_s));
    EXPECT_EQ(noSection.VaultCategory(), u"Kept"_s);
    EXPECT_EQ(noSection.Category(), u""_s);
    EXPECT_EQ(noSection.Author(), u"Plain Name"_s);
    // An author given as plain text still sets the name, but without a profile link there is no id
    // to read.
    EXPECT_EQ(noSection.AuthorId(), 0);

    ProjectItem first;
    // A section without the NWN2 prefix counts for the first game alone.
    first.parseVaultHTML(page(QString(), QString(), u"Modules"_s));
    EXPECT_TRUE(first.FlagValue(u"nwn1"_s));
    EXPECT_FALSE(first.FlagValue(u"nwn2"_s));
}

TEST_F(ProjectItemVaultPageTest, NotApprovedPagesChangeNothing)
{
    ProjectItem item;
    // The notice is added to an otherwise complete page. It must be found before a field is set,
    // because the item has to stay exactly like a new one.
    item.parseVaultHTML(page(kRows) + u"<tr><td><h1>This Entry is Not Approved</h1></td></tr>"_s);
    EXPECT_FALSE(item.ParseIsSuccessful());
    EXPECT_EQ(item.VaultId(), 0);
    EXPECT_EQ(item.toJSONstring(), uR"({"projectname":"","category":"","submitted":"","updated":""})"_s);

    site.setDefaultResponse(LocalHttpServer::Response().withBody(
        (page(kRows) + u"<tr><td><h1>This Entry is Not Approved</h1></td></tr>"_s).toLatin1()));
    ProjectItem loaded;
    loaded.setId(5);
    // The same page arriving over the network: the load ends without success, the id set before is
    // kept, and no cache file appears.
    loaded.VaultLoadData(u"NWN2ModulesEnglish"_s, 1234);
    EXPECT_FALSE(loaded.ParseIsSuccessful());
    EXPECT_EQ(loaded.Id(), 5);
    EXPECT_FALSE(QFile::exists(cachePath()));
}

TEST_F(ProjectItemVaultPageTest, NewerRowReplacesAStoredDownloadOlderOneUpdatesIt)
{
    struct Case {
        QString rowDate;
        bool fresh;
    };
    // The stored record dates from 2008-01-01. A row from 2009 describes a new file, so the old
    // checksum goes and the size comes from the page. A row from 2007, or one whose date cannot be
    // read, keeps both.
    const Case cases[] = {{u"2009-05-06"_s, true}, {u"2007-05-06"_s, false}, {u"unknown"_s, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rowDate.toStdString());
        ProjectItem item;
        auto stored = std::make_shared<ProjectDownload>();
        stored->setName(u"abc.zip"_s);
        stored->setSHA1(u"AAAA"_s);
        stored->setSize(u"999"_s);
        stored->setUpdated(u"2008-01-01"_s);
        item.setDownload(u"abc.zip"_s, stored);
        item.parseVaultHTML(page(downloadRow(u"files/abc.zip"_s, c.rowDate)));
        const std::shared_ptr<ProjectDownload> d = item.Download(u"abc.zip"_s);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->SHA1(), c.fresh ? u""_s : u"AAAA"_s);
        EXPECT_EQ(d->Size(), c.fresh ? u"1,024 KB"_s : u"999"_s);
        // The stored record had no type, so even an older row fills it in; values already present,
        // such as the size, stay.
        EXPECT_EQ(d->Type(), u"zip"_s);
        EXPECT_EQ(item.getTotalProjectDownloadRows(), 1);
    }
}

TEST_F(ProjectItemVaultPageTest, CommentsOfThePageAndItsFurtherPages)
{
    // The five posters cover a profile link, a mail link, a name with a bracket after it, and
    // plain names. The last two share one date to show what happens to comments with equal keys.
    const QString first = comment(u"<a href=\"View.php?view=User.Profile&id=55\">Alice</a></b> at 2009-03-15 14:05:09</i>"_s,
                                  u"Great <b>module</b>"_s, u"10"_s)
                          + comment(u"<a href=\"mailto:bob@example.test\">Bob</a></b> at 2009-03-16 10:00:00</i>"_s,
                                    u"Nice"_s, u"8"_s)
                          + comment(u"Carol (guest)</b> at 2009-03-17 10:00:00</i>"_s, u"Hm"_s, u"5"_s)
                          + comment(u"Dave</b> at 2009-03-18 10:00:00</i>"_s, u"Later one"_s, u"6"_s)
                          + comment(u"Eve</b> at 2009-03-18 10:00:00</i>"_s, u"Same date"_s, u"7"_s);
    const QString second = comment(u"Frank (x)</b> at 2009-04-01 09:00:00</i>"_s, u"Page two"_s, u"9"_s);
    site.setHandler([&](const LocalHttpServer::Request& r) {
        if (r.target.endsWith("&comment_page=2"))
            return LocalHttpServer::Response().withBody(page(QString(), commentBlock(31, second)).toLatin1());
        return LocalHttpServer::Response().withStatus(404, "Not Found");
    });
    ProjectItem item;
    item.processVaultComments(page(QString(), commentBlock(31, first)), u"NWN2ModulesEnglish"_s, 1234);
    // The first page is passed in and not fetched again. The heading's 31 comments are one more
    // than a page of 30 holds, so page 2 is the single request.
    EXPECT_EQ(siteTargets(), QStringList{u"/View.php?view=NWN2ModulesEnglish.Detail&id=1234&comment_page=2"_s});
    ASSERT_TRUE(item.CommentRecords());
    const ProjectItem::Comments& comments = *item.CommentRecords();
    // Comments are keyed by date and time. The first page gives four entries, because Eve's
    // comment replaces Dave's of the same second, and Frank's from page 2 makes five.
    EXPECT_EQ(comments.size(), 5);
    const auto alice = comments.value(u"2009-03-15 14:05:09"_s);
    ASSERT_TRUE(alice);
    EXPECT_EQ(alice->Poster(), u"Alice"_s);
    EXPECT_EQ(alice->PosterVaultId(), 55);
    EXPECT_EQ(alice->CommentBody(), u"Great <b>module</b>"_s);
    EXPECT_EQ(alice->Vote(), u"10"_s);
    EXPECT_EQ(comments.value(u"2009-03-16 10:00:00"_s)->Poster(), u"Bob"_s);
    // A name without a link ends at the opening bracket, and the blank before the bracket is kept.
    EXPECT_EQ(comments.value(u"2009-03-17 10:00:00"_s)->Poster(), u"Carol "_s);
    EXPECT_EQ(comments.value(u"2009-03-18 10:00:00"_s)->CommentBody(), u"Same date"_s);
    EXPECT_EQ(comments.value(u"2009-04-01 09:00:00"_s)->CommentBody(), u"Page two"_s);
    // Reading comments does not touch the stored count, which remains a value of its own.
    EXPECT_EQ(item.CommentsCount(), 0);

    // Thirty comments still fit on one page and zero needs none, so the request count below stays
    // at the 1 left by the first item.
    for (const int count : {30, 0}) {
        ProjectItem fewer;
        fewer.processVaultComments(page(QString(), commentBlock(count, first)), u"NWN2ModulesEnglish"_s, 1234);
    }
    EXPECT_EQ(site.requestCount(), 1);

    ProjectItem noLink;
    noLink.processVaultComments(page(QString(), commentBlock(1, comment(u"Dave</b> at 2009-03-18 10:00:00</i>"_s,
                                                                            u"x"_s, u"1"_s))),
                                u"Modules"_s, 1);
    // With neither a link nor a bracket the name is not picked up; the comment is still kept, with
    // an empty poster and id 0.
    EXPECT_EQ(noLink.CommentRecords()->value(u"2009-03-18 10:00:00"_s)->Poster(), u""_s);
    EXPECT_EQ(noLink.CommentRecords()->value(u"2009-03-18 10:00:00"_s)->PosterVaultId(), 0);
}

TEST_F(ProjectItemVaultPageTest, CommentPagesAreCappedAndEndAtAPageWithoutComments)
{
    const QString one = comment(u"Zed</b> at 2009-05-01 10:00:00</i>"_s, u"again"_s, u"1"_s);
    // At 30 comments a page, this heading promises more than 66 million pages, so the reading has
    // to end by its own limit or at a page without comments.
    const QString block = commentBlock(2000000000, one);
    struct Case {
        const char* name;
        int lastPageWithComments;  ///< further pages hold none
        qsizetype requests;
    };
    const Case cases[] = {
        {"every page has one", 1000000, 99},  // pages 2 to 100
        {"page 4 has none", 3, 3},            // pages 2, 3 and 4
        {"page 2 has none", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalHttpServer pages;
        // Each case has a server of its own, so its request count starts at zero. This replaces
        // the address the fixture had set, and TearDown() clears it with the rest.
        ServiceAddresses::setOverride(ServiceAddress::OldVaultSite, pages.url(u"/"_s).toString());
        pages.setHandler([&](const LocalHttpServer::Request& r) {
            // The page number is the last parameter of the address, so the digits behind the last
            // equals sign give it.
            const int number = QString::fromLatin1(r.target.mid(r.target.lastIndexOf('=') + 1)).toInt();
            const QString comments = number <= c.lastPageWithComments ? block : commentBlock(2000000000, QString());
            return LocalHttpServer::Response().withBody(page(QString(), comments).toLatin1());
        });
        ProjectItem item;
        item.processVaultComments(page(QString(), block), u"NWN2ModulesEnglish"_s, 1234);
        EXPECT_EQ(pages.requestCount(), c.requests);
        // The pages repeat one comment with one date, so a single entry remains. The reading goes
        // on nevertheless: what ends it is a page without comments, not a page that brings nothing
        // new.
        EXPECT_EQ(item.CommentRecords()->size(), 1);
    }
}

// Comment pages are read into comments one by one, and what is kept stops at
// a total: large or countless comments end the reading.
TEST_F(ProjectItemVaultPageTest, KeptCommentsStopAtTheirTotal)
{
    // The columns requests and kept belong together: requests leaves out page 1, which the test
    // passes in itself. In the last row 30 comments on each of 100 pages make 3000, with 99 pages
    // fetched.
    struct Case {
        const char* name;
        int perPage;
        qsizetype bodySize;
        qsizetype kept;
        qsizetype requests;
    };
    const Case cases[] = {
        // 1 MiB bodies: two from page 1, one from page 2, then the text total is reached.
        {"large comments", 2, 1024 * 1024, 3, 1},
        // More comments on the first page than any listing holds.
        {"countless comments", int(ProjectItem::kMaxComments) + 500, 1, ProjectItem::kMaxComments, 0},
        {"ordinary pages", 30, 200, 30 * 100, 99},
    };
    // Builds any page of a case. The page number shifts the dates by 10000 seconds, so page 2
    // starts at second 20000 and page 3 at 30000; pages with up to 10000 comments therefore share
    // no date, and the number kept is not lowered by equal keys.
    const auto pageOf = [](int number, const Case& c) {
        QString comments;
        for (int i = 0; i < c.perPage; ++i)
        {
            // A date of its own for each comment: comments are kept by date.
            const QDateTime posted = QDateTime(QDate(2009, 1, 1), QTime(0, 0), Qt::UTC).addSecs(number * 10000 + i);
            comments += comment(u"Zed</b> at "_s + posted.toString(u"yyyy-MM-dd hh:mm:ss"_s) + u"</i>"_s,
                                QString(c.bodySize, u'b'), u"1"_s);
        }
        // The heading claims 3000 comments in each case, which at 30 a page means 100 pages. Where
        // fewer are requested, the totals have ended the reading.
        return page(QString(), commentBlock(3000, comments));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalHttpServer pages;
        ServiceAddresses::setOverride(ServiceAddress::OldVaultSite, pages.url(u"/"_s).toString());
        pages.setHandler([&](const LocalHttpServer::Request& r) {
            const int number = QString::fromLatin1(r.target.mid(r.target.lastIndexOf('=') + 1)).toInt();
            return LocalHttpServer::Response().withBody(pageOf(number, c).toLatin1());
        });
        ProjectItem item;
        item.processVaultComments(pageOf(1, c), u"NWN2ModulesEnglish"_s, 1234);
        EXPECT_EQ(pages.requestCount(), c.requests);
        // The loop below dereferences the records, so the test stops here if there are none.
        ASSERT_TRUE(item.CommentRecords());
        EXPECT_EQ(item.CommentRecords()->size(), c.kept);
        // Adds up the body lengths in the QString's own units and checks the sum against the limit
        // for the text, beside the number of comments.
        qint64 text = 0;
        for (const auto& entry : *item.CommentRecords())
            text += entry.second->CommentBody().size();
        EXPECT_LE(text, ProjectItem::kMaxCommentText);
    }
}

TEST_F(ProjectItemVaultPageTest, FanFictionPage)
{
    // This kind of page has neither data markers nor a section link. The title comes from the
    // header span with its entities decoded, the author from the profile link, and the story from
    // the section div.
    const QString text = kHead
                         + u"<span class=\"pageheader\">The &lt;Tale&gt;</span>"
                           "<a href=\"View.php?view=User.Profile&id=42\">Writer</a>"
                           "<span class=\"file_score\">8.5</span><br>4 votes<br><a name=\"stats\">"
                           "Added: 2008-01-02 Last Updated: 2009-02-03<BR><BR>"
                           "<div class=Section1><span style='font-size:12.0pt'>Once upon a time</span></div>"_s;
    ProjectItem item;
    item.parseVaultFanFictionHTML(text);
    EXPECT_TRUE(item.ParseIsSuccessful());
    EXPECT_EQ(item.VaultCategory(), u"FanFiction"_s);
    EXPECT_EQ(item.Category(), u"other"_s);
    EXPECT_EQ(item.ProjectName(), u"The <Tale>"_s);
    EXPECT_EQ(item.Author(), u"Writer"_s);
    EXPECT_EQ(item.AuthorId(), 42);
    EXPECT_EQ(item.PropertyValue(u"story"_s), u"Once upon a time"_s);
    EXPECT_EQ(item.VaultRating(), u"8.5"_s);
    EXPECT_EQ(item.Submitted(), u"2008-01-02 00:00:00"_s);
    EXPECT_EQ(item.Updated(), u"2009-02-03 00:00:00"_s);

    ProjectItem untouched;
    // A placeholder that is still in the page shows that it was not filled with an entry, so the
    // parser must leave the item alone even though the other parts are readable.
    untouched.parseVaultFanFictionHTML(text + u"{Data:Name}"_s);
    EXPECT_FALSE(untouched.ParseIsSuccessful());
    EXPECT_EQ(untouched.ProjectName(), u""_s);
}

TEST_F(ProjectItemVaultPageTest, LoadFetchesWritesTheCacheAndSetsTheId)
{
    site.setDefaultResponse(LocalHttpServer::Response().withBody(page(kRows).toLatin1()));
    ProjectItem item;
    // Storing pages is an option that has to be set before the load; without it a fetched page is
    // used but not written.
    item.SetPrefCacheVaultPages(true);
    item.VaultLoadData(u"NWN2ModulesEnglish"_s, 1234);
    EXPECT_TRUE(item.ParseIsSuccessful());
    EXPECT_TRUE(item.StatusHasFile());
    EXPECT_EQ(item.Id(), -1);
    EXPECT_EQ(item.ProjectName(), u"Castle Keep"_s);
    EXPECT_EQ(siteTargets(), QStringList{u"/View.php?view=NWN2ModulesEnglish.Detail&id=1234"_s});
    // The file holds the page as the site sent it, byte for byte, so a later load parses the same
    // text.
    EXPECT_EQ(readFile(cachePath()), page(kRows).toLatin1());
    EXPECT_EQ(item.GetURL(), site.url(u"/View.php?view=NWN2ModulesEnglish.Detail&id=1234"_s).toString());
}

TEST_F(ProjectItemVaultPageTest, CacheAgeDecidesTheFetch)
{
    const QString cached = page(u"<td>Title</td><td>From Cache</td></tr>\n"_s);
    const QString fetched = page(u"<td>Title</td><td>From Site</td></tr>\n"_s);
    site.setDefaultResponse(LocalHttpServer::Response().withBody(fetched.toLatin1()));

    // The limit lies between the two ages tested: a file 13 days old is used without a request,
    // and one 15 days old causes a fetch.
    writeCache(cached, 13);
    ProjectItem young;
    young.VaultLoadData(u"NWN2ModulesEnglish"_s, 1234);
    EXPECT_EQ(young.ProjectName(), u"From Cache"_s);
    EXPECT_EQ(site.requestCount(), 0);

    writeCache(cached, 15);
    ProjectItem old;
    old.VaultLoadData(u"NWN2ModulesEnglish"_s, 1234);
    EXPECT_EQ(old.ProjectName(), u"From Site"_s);
    EXPECT_EQ(site.requestCount(), 1);
    EXPECT_EQ(readFile(cachePath()), cached.toLatin1());  // the option is off: nothing written

    // The old file of the previous step is still there and still out of date. When the site
    // answers with an error, it is used all the same, and the parse counts as successful.
    site.setDefaultResponse(LocalHttpServer::Response().withStatus(500, "Error").withBody("down"));
    ProjectItem fallback;
    fallback.VaultLoadData(u"NWN2ModulesEnglish"_s, 1234);
    EXPECT_EQ(fallback.ProjectName(), u"From Cache"_s);
    EXPECT_TRUE(fallback.ParseIsSuccessful());
}

TEST_F(ProjectItemVaultPageTest, NoPageNoCacheLeavesTheItem)
{
    // With neither a page nor a cache file there is nothing to parse, and the load must not
    // disturb what the item already holds, here its id.
    site.setDefaultResponse(LocalHttpServer::Response().withStatus(404, "Not Found"));
    ProjectItem item;
    item.setId(9);
    item.VaultLoadData(u"NWN2ModulesEnglish"_s, 1234);
    EXPECT_FALSE(item.ParseIsSuccessful());
    EXPECT_FALSE(item.StatusHasFile());
    EXPECT_EQ(item.Id(), 9);

    ProjectItem option;
    site.setDefaultResponse(LocalHttpServer::Response().withBody(page(kRows).toLatin1()));
    option.VaultLoadData(u"NWN2ModulesEnglish"_s, 1234);
    // The status tells that a page was obtained, not that a file was stored: it is true here
    // although the cache file does not exist.
    EXPECT_TRUE(option.StatusHasFile());
    EXPECT_FALSE(QFile::exists(cachePath()));
}

TEST(ProjectItemVaultCache, CategoryBecomesOneSafeFileNameComponent)
{
    struct Case {
        QString category;
        QString name;
    };
    // Dots, slashes and blanks turn into underscores one for one, so "../../" becomes six of them
    // after the one that belongs to the prefix. The category therefore cannot lead out of the
    // cache folder.
    const Case cases[] = {{u"Modules"_s, u"vlt_Modules1234.html"_s},
                          {u"../../etc"_s, u"vlt_______etc1234.html"_s},
                          {u"a/b"_s, u"vlt_a_b1234.html"_s},
                          {u"Fan Fiction"_s, u"vlt_Fan_Fiction1234.html"_s}};
    for (const Case& c : cases)
        EXPECT_EQ(ProjectItem::cacheFileName(c.category, 1234), c.name) << c.category.toStdString();
}

// The address is built from both parts. With neither, with the id alone, or with the category
// alone, the result is an empty text, not half an address.
TEST(ProjectItemVaultCache, AddressNeedsIdAndCategory)
{
    ProjectItem item;
    EXPECT_EQ(item.GetURL(), u""_s);
    item.setVaultId(3);
    EXPECT_EQ(item.GetURL(), u""_s);
    item.setVaultId(0);
    item.setVaultCategory(u"Modules"_s);
    EXPECT_EQ(item.GetURL(), u""_s);
}

} // namespace
} // namespace wg
