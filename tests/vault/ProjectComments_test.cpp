/*
 * Checks how a ProjectComments record treats what its setters are given: date text ends in one
 * fixed form or is refused, and text comes out of toJson() with HTML entities. The date table
 * needs the fake clock in place before a date is set, because a time with a year that is too low
 * is joined to today's date.
 */
#include "vault/ProjectComments.h"

#include "platform/Services.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace wg {
namespace {

TEST(ProjectCommentsPostDate, ReadsTheTwoFormsAndRefusesTheRest)
{
    FakeClock clock(QDateTime(QDate(2026, 12, 17), QTime(8, 30, 0)));
    // Declared after the clock it points to, so it is destroyed first, while the clock still
    // exists.
    const ScopedService<Clock> guard(&clock, Services::setClock, Services::installedClock);
    struct Case {
        QString text;
        QString expected;  ///< "" when the date stays unset
    };
    const Case cases[] = {
        {u"2009-03-15 14:05:09"_s, u"2009-03-15 14:05:09"_s},
        {u"2009-03-15 14:05"_s, u"2009-03-15 14:05:00"_s},
        {u"03-15-2009"_s, u"2009-03-15 00:00:00"_s},
        {u"  03-15-2009  "_s, u"2009-03-15 00:00:00"_s},
        // A year not above 1970 keeps today's date with the time read.
        {u"1970-01-01 10:00:00"_s, u"2026-12-17 10:00:00"_s},
        // Without a time the order is month-day-year: year 15 is refused.
        {u"2009-03-15"_s, u""_s},
        {u"2009-03-15  14:05:09"_s, u""_s},
        {u""_s, u""_s},
        {u"   "_s, u""_s},
        {u"2009-03-15 :05"_s, u""_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // A new record per case: a refused text leaves the earlier date, so a shared record would
        // show the previous case's result instead of an empty one.
        ProjectComments comment;
        comment.setPostDate(c.text);
        EXPECT_EQ(comment.PostDate(), c.expected);
    }
}

TEST(ProjectCommentsPostDate, TextThatDoesNotParseKeepsTheEarlierDate)
{
    ProjectComments comment;
    comment.setPostDate(u"2009-03-15 14:05:09"_s);
    comment.setPostDate(u"2009-03-15"_s);
    comment.setPostDate(u"yesterday"_s);
    EXPECT_EQ(comment.PostDate(), u"2009-03-15 14:05:09"_s);
}

TEST(ProjectCommentsJson, NewRecordAndNormalForm)
{
    ProjectComments empty;
    EXPECT_EQ(empty.toJson().ToString(),
              uR"({"PostDate":"","PosterVaultId":"0","Poster":"","CommentBody":"","Vote":""})"_s);

    ProjectComments escaped;
    escaped.setPoster(u"Fran&ccedil;ois"_s);
    ProjectComments plain;
    plain.setPoster(u"François"_s);
    // An entity already in the text is not escaped twice, so both spellings are saved alike.
    EXPECT_EQ(escaped.toJson().Value(u"Poster"_s).toString(), u"Fran&ccedil;ois"_s);
    EXPECT_EQ(plain.toJson().Value(u"Poster"_s).toString(), u"Fran&ccedil;ois"_s);

    ProjectComments comment;
    comment.setPosterVaultId(u"12345abc"_s);
    comment.setCommentBody(u"<b>Great</b> & fun"_s);
    comment.setVote(u"9 & up"_s);
    const JSONItem json = comment.toJson();
    // The leading digits count and the rest is dropped.
    EXPECT_EQ(comment.PosterVaultId(), 12345);
    EXPECT_EQ(json.Value(u"PosterVaultId"_s).toString(), u"12345"_s);
    EXPECT_EQ(json.Value(u"CommentBody"_s).toString(), u"&lt;b&gt;Great&lt;/b&gt; &amp; fun"_s);
    EXPECT_EQ(json.Value(u"Vote"_s).toString(), u"9 & up"_s);
    // Text without leading digits sets 0; unlike a refused date, it does not keep the earlier
    // 12345.
    comment.setPosterVaultId(u"abc"_s);
    EXPECT_EQ(comment.PosterVaultId(), 0);
}

} // namespace
} // namespace wg
