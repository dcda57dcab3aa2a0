/*
 * Checks how ProjectItem writes itself as JSON and reads itself back, through three entrances:
 * parseJSON() for a JSONItem, parseDICT() for a Dictionary made by FastJSON, and parseSTRING() for
 * stored text that may be JSON or a saved vault page. Many tests feed one text to both the
 * JSONItem and the Dictionary reader and expect the same item, so a change to one reader usually
 * needs the same change in the other. The second argument of the readers marks the item as fully
 * loaded. Each test builds its own items, and no state passes between tests.
 */
#include "vault/ProjectItem.h"

#include "web/PythonPeer.h"
#include "vault/ProjectComments.h"
#include "vault/ProjectDownload.h"
#include "web/FastJSON.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace wg {
namespace {

// Python's json module reads the text and writes it back sorted, so a test
// knows the text is JSON any peer accepts.
QString pythonRoundTrip(const QString& text)
{
    // Python's default separators put a space after each colon and comma, so text compared with
    // this result needs them too. If the script cannot run or rejects the text, the empty string
    // returned makes the caller's contains() checks fail.
    const std::optional<QByteArray> out = test::runPython(
        u"import json,sys; d=json.loads(sys.stdin.buffer.read().decode('utf-8')); "
        "sys.stdout.write(json.dumps(d, sort_keys=True, ensure_ascii=False))"_s,
        text.toUtf8());
    return out ? QString::fromUtf8(*out) : QString();
}

// These four members are written even when empty; other fields are left out until they hold
// something. An id of zero or below counts as none and stays out of the JSON.
TEST(ProjectItemJson, EmptyItemWritesFourMembers)
{
    ProjectItem item;
    EXPECT_EQ(item.toJSONstring(), uR"({"projectname":"","category":"","submitted":"","updated":""})"_s);
    item.setId(0);
    item.setId(-4);
    EXPECT_FALSE(item.toJSON().HasName(u"id"_s));
}

// Fixes the exact spelling of the written text: id is a quoted string while vaultid is a bare
// number, language values are the words "true" and "false" in quotes, and a slash is escaped as
// \/.
TEST(ProjectItemJson, WrittenFormsOfValues)
{
    ProjectItem item;
    item.setId(12);
    item.setProjectName(u"Tom & Jerry"_s);
    // The name has a bare ampersand and the author one already escaped. Both are written as &amp;,
    // so escaping is not applied twice, and both read back as a plain ampersand.
    item.setAuthor(u"Kestin &amp; Co"_s);
    item.setDescription(u"a/b\nc"_s);
    item.setVaultId(5);
    item.setLanguage(u"english"_s, true);
    item.setLanguage(u"french"_s, false);
    const QString text = item.toJSONstring();
    EXPECT_TRUE(text.startsWith(uR"({"id":"12","projectname":"Tom &amp; Jerry","author":"Kestin &amp; Co",)"_s))
        << text.toStdString();
    EXPECT_TRUE(text.contains(uR"("vaultid":5)"_s));
    EXPECT_TRUE(text.contains(uR"("description":"a\/b\nc")"_s));
    EXPECT_FALSE(text.contains(u'\n'));
    EXPECT_TRUE(text.contains(uR"("language":{"english":"true","french":"false"})"_s));
    // Without Python on the machine this part is skipped, and the checks on the text itself still
    // run.
    if (test::havePython()) {
        const QString sorted = pythonRoundTrip(text);
        EXPECT_TRUE(sorted.contains(uR"("description": "a/b\nc")"_s)) << sorted.toStdString();
        EXPECT_TRUE(sorted.contains(uR"("id": "12")"_s));
    }

    ProjectItem back;
    back.parseSTRING(text, false);
    EXPECT_EQ(back.ProjectName(), u"Tom & Jerry"_s);
    EXPECT_EQ(back.Author(), u"Kestin & Co"_s);
    EXPECT_EQ(back.Description(), u"a/b\nc"_s);
    EXPECT_EQ(back.Id(), 12);
}

TEST(ProjectItemJson, ReadingValuesOfOtherTypes)
{
    struct Case {
        QString idJson;
        qint32 id;
    };
    // A quoted number is read up to its first character that is no digit, so "17abc" gives 17 and
    // "abc" gives 0. A bare 17.9 loses its fraction.
    const Case cases[] = {{u"17"_s, 17}, {u"\"17\""_s, 17}, {u"\"17abc\""_s, 17}, {u"\"abc\""_s, 0}, {u"17.9"_s, 17}};
    for (const Case& c : cases) {
        ProjectItem item;
        item.parseJSON(JSONItem(uR"({"id":)"_s + c.idJson + u"}"_s), false);
        EXPECT_EQ(item.Id(), c.id) << c.idJson.toStdString();
    }
    ProjectItem item;
    // The boolean true and the word "true" in any case mix such as "TRUE" switch a language on;
    // "yes" and the number 1 do not.
    item.parseJSON(JSONItem(uR"({"language":{"english":true,"french":"TRUE","german":"yes","italian":1}})"_s),
                   false);
    EXPECT_TRUE(item.Language(u"english"_s));
    EXPECT_TRUE(item.Language(u"french"_s));
    EXPECT_FALSE(item.Language(u"german"_s));
    EXPECT_FALSE(item.Language(u"italian"_s));
    // The plus sign tells that a further language, here French, is on beside English. With English
    // alone the string is "English".
    EXPECT_EQ(item.LanguageString(), u"English+"_s);
}

TEST(ProjectItemJson, DatesReadOrLeftAlone)
{
    struct Case {
        QString text;
        QString expected;
    };
    // The item starts with a date of its own, so a text that is refused shows up as 2000-01-01.
    // The form 04-05-2011 is month, day, year, and a date without a time gets midnight. The first
    // second of 1970 is treated like an empty text and leaves the earlier date alone.
    const Case cases[] = {{u"2011-04-05 13:45:10"_s, u"2011-04-05 13:45:10"_s},
                          {u"04-05-2011"_s, u"2011-04-05 00:00:00"_s},
                          {u"1970-01-01 00:00:00"_s, u"2000-01-01 00:00:00"_s},
                          {u""_s, u"2000-01-01 00:00:00"_s},
                          {u"soon"_s, u"2000-01-01 00:00:00"_s}};
    for (const Case& c : cases) {
        ProjectItem item;
        item.setSubmitted(u"2000-01-01"_s);
        JSONItem json;
        json.setValue(u"submitted"_s, c.text);
        item.parseJSON(json, false);
        EXPECT_EQ(item.Submitted(), c.expected) << c.text.toStdString();
    }
}

// The key is the last part of the name's path. Of the four records, the one without a name is
// dropped, and "files/a.hak" takes the place of the earlier "a.hak", so two rows remain and the
// size is that of the later record.
TEST(ProjectItemJson, DownloadsKeyedByName)
{
    ProjectItem item;
    item.parseJSON(JSONItem(uR"({"downloads":[{"name":"a.hak","size":"1"},{"size":"9"},)"
                            uR"({"name":"files/a.hak","size":"2"},{"name":"b.erf"}]})"_s),
                   false);
    EXPECT_EQ(item.getTotalProjectDownloadRows(), 2);
    EXPECT_EQ(item.Download(u"a.hak"_s)->Size(), u"2"_s);
    EXPECT_TRUE(item.Download(u"b.erf"_s));

    ProjectItem empty;
    empty.parseJSON(JSONItem(uR"({"downloads":[]})"_s), false);
    EXPECT_EQ(empty.getTotalProjectDownloadRows(), 0);
}

TEST(ProjectItemJson, DownloadsAsAnObjectReadByBothReaders)
{
    // The member names x and y differ from the file names on purpose: the keys have to come from
    // each record's name, as the check for "b.hak" at index 1 shows.
    const QByteArray text = R"({"projectname":"P","downloads":{"x":{"name":"a.hak"},"y":{"name":"b.hak"}}})";
    const std::optional<Dictionary> dict = FastJSON::parse(text);
    ASSERT_TRUE(dict);
    ProjectItem fromDict;
    fromDict.parseDICT(*dict, false);
    EXPECT_EQ(fromDict.getTotalProjectDownloadRows(), 2);

    ProjectItem fromJson;
    fromJson.parseJSON(JSONItem(QString::fromUtf8(text)), false);
    EXPECT_EQ(fromJson.ProjectName(), u"P"_s);
    EXPECT_EQ(fromJson.getTotalProjectDownloadRows(), 2);
    EXPECT_EQ(fromJson.getProjectDownloadKeyforIndex(1), u"b.hak"_s);
}

// A listing row and a fetched record are read by one rule: what the
// listing's reader takes, the fetch's reader takes with the same result,
// and what one refuses the other refuses.
TEST(ProjectItemJson, BothReadersReadARecordByOneRule)
{
    // A row with reads set to false expects both readers to throw. In the other rows downloads and
    // languages describe the item after the read. An entry that is an array, or an object without
    // a name, is passed over, while a number or a text in place of a record is refused.
    const struct {
        const char* text;
        bool reads;
        qint32 downloads;
        const char* languages;  ///< LanguageString() of the record read
    } cases[] = {
        {R"({"id":"1","language":"english"})", false, 0, ""},
        {R"({"id":"1","flag":true})", false, 0, ""},
        {R"({"id":"1","properties":5})", false, 0, ""},
        {R"({"id":"1","downloads":"a.hak"})", false, 0, ""},
        {R"({"id":"1","downloads":[5]})", false, 0, ""},
        {R"({"id":"1","downloads":{"a":5}})", false, 0, ""},
        {R"({"id":"1","downloads":[[]]})", true, 0, "NA"},
        {R"({"id":"1","downloads":[["a.hak"]]})", true, 0, "NA"},
        {R"({"id":"1","downloads":{"a":{}}})", true, 0, "NA"},
        {R"({"id":"1","downloads":{"a":{"name":"a.hak"}}})", true, 1, "NA"},
        {R"({"id":"1","downloads":[null,{"name":"a.hak"}]})", true, 1, "NA"},
        {R"({"id":"1","language":["english"]})", true, 0, ""},
        {R"({"id":"1","language":{"english":true}})", true, 0, "English"},
        {R"({"id":"1","language":[],"flag":{},"properties":[]})", true, 0, "NA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ProjectItem fromJson;
        ProjectItem fromDict;
        bool jsonRead = true;
        bool dictRead = true;
        try {
            // The last argument is true in both calls, so the two readers run under the same
            // conditions. The catch takes RuntimeException alone; an exception outside that type
            // is not counted as a refusal and fails the test.
            fromJson.parseJSON(JSONItem(QString::fromUtf8(c.text)), true);
        } catch (const RuntimeException&) {
            jsonRead = false;
        }
        try {
            // The result of parse() is dereferenced at once, so a text added to the table must be
            // well-formed JSON; wrong shapes belong here, broken syntax does not.
            fromDict.parseDICT(*FastJSON::parse(QByteArray(c.text)), true);
        } catch (const RuntimeException&) {
            dictRead = false;
        }
        EXPECT_EQ(jsonRead, c.reads);
        EXPECT_EQ(dictRead, c.reads);
        // A refused record may be partly filled, so the items are compared only where the read
        // went through.
        if (!c.reads)
            continue;
        for (const ProjectItem* item : {&fromJson, &fromDict}) {
            EXPECT_EQ(item->Id(), 1);
            EXPECT_EQ(item->getTotalProjectDownloadRows(), c.downloads);
            EXPECT_EQ(item->LanguageString(), QString::fromUtf8(c.languages));
        }
    }
}

// A wrong shape throws, but what was read before it stays: the project name is still "P"
// afterwards. A caller that catches the exception therefore holds a partly filled item, not an
// empty one.
TEST(ProjectItemJson, WrongShapesEndTheRead)
{
    const QString texts[] = {uR"({"projectname":"P","language":"english"})"_s,
                             uR"({"projectname":"P","flag":3})"_s,
                             uR"({"projectname":"P","properties":"none"})"_s,
                             uR"({"projectname":"P","downloads":"a.hak"})"_s,
                             uR"({"projectname":"P","downloads":[1]})"_s};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        ProjectItem item;
        EXPECT_ANY_THROW(item.parseJSON(JSONItem(text), false));
        EXPECT_EQ(item.ProjectName(), u"P"_s);
        ProjectItem fromDict;
        EXPECT_ANY_THROW(fromDict.parseDICT(*FastJSON::parse(text.toUtf8()), false));
    }
    ProjectItem shapes;
    // An empty array and an empty object are both accepted for the named sets, so an empty set
    // does not count as a wrong shape. With no language on, LanguageString() gives "NA".
    shapes.parseJSON(JSONItem(uR"({"language":{},"flag":[],"properties":{},"downloads":{}})"_s), false);
    EXPECT_EQ(shapes.LanguageString(), u"NA"_s);
}

// The vault sends null for a field it has no value for: in either reader a
// null member reads as one not sent, at every level of a record (the
// project's own fields, its named sets and their members, its downloads and
// theirs), so one null never ends the read of the record.
TEST(ProjectItemJson, NullFieldsReadAsAbsent)
{
    // The first text has null in place of whole sets, the second in plain fields, and the third
    // inside the sets and the download list, where a null stands beside good members.
    const QString nulls[] = {
        uR"({"id":"7","projectname":"P","language":null,"flag":null,"properties":null,"downloads":null})"_s,
        uR"({"id":"7","projectname":"P","author":null,"description":null,"levelmin":null,"vaultid":null,)"
        uR"("zrpid":null,"submitted":null,"updated":null,"category":null,"vaultrating":null})"_s,
        uR"({"id":"7","projectname":"P","language":{"english":null,"german":true},"flag":{"sp":null,"mp":true},)"
        uR"("properties":{"Mood":null,"Colour":"blue"},"downloads":[null,{"name":"a.hak","url":null,"size":null}]})"_s,
    };
    for (const QString& text : nulls) {
        SCOPED_TRACE(text.toStdString());
        ProjectItem fromJson;
        // The author is set before the read, so a null that was taken as an empty text would wipe
        // "Kept" and be noticed.
        fromJson.setAuthor(u"Kept"_s);
        ASSERT_NO_THROW(fromJson.parseJSON(JSONItem(text), true));
        ProjectItem fromDict;
        fromDict.setAuthor(u"Kept"_s);
        ASSERT_NO_THROW(fromDict.parseDICT(*FastJSON::parse(text.toUtf8()), true));
        for (ProjectItem* item : {&fromJson, &fromDict}) {
            EXPECT_EQ(item->Id(), 7);
            EXPECT_EQ(item->ProjectName(), u"P"_s);
            EXPECT_EQ(item->Author(), u"Kept"_s);
            EXPECT_EQ(item->Description(), QString());
            EXPECT_FALSE(item->FlagValue(u"sp"_s));
            EXPECT_FALSE(item->Language(u"english"_s));
            EXPECT_EQ(item->PropertyValue(u"Mood"_s), QString());
        }
    }
    // The members beside the nulls are read.
    ProjectItem mixed;
    // The third text is the one with good members next to nulls, and the flag, language and
    // property beside them must come through.
    mixed.parseDICT(*FastJSON::parse(nulls[2].toUtf8()), true);
    EXPECT_TRUE(mixed.Language(u"german"_s));
    EXPECT_TRUE(mixed.FlagValue(u"mp"_s));
    EXPECT_EQ(mixed.PropertyValue(u"Colour"_s), u"blue"_s);
    ASSERT_EQ(mixed.getTotalProjectDownloadRows(), 1);
    ProjectItem mixedJson;
    mixedJson.parseJSON(JSONItem(nulls[2]), true);
    // Stops the test when the count is wrong, so that index 0 is asked for only when a row is
    // there.
    ASSERT_EQ(mixedJson.getTotalProjectDownloadRows(), 1);
    EXPECT_EQ(mixedJson.getProjectDownloadKeyforIndex(0), u"a.hak"_s);
}

// A text saved with a UTF-8 byte-order mark reads as one without (RFC 8259
// lets a reader ignore it), in both readers and in a project file's text.
TEST(ProjectItemJson, AByteOrderMarkBeforeTheTextIsIgnored)
{
    // The first three bytes are the mark in UTF-8. The escape \xBF ends before the brace, because
    // a brace is no hex digit; a text starting with a digit or a letter from a to f would be
    // swallowed into it.
    const QByteArray text = "\xEF\xBB\xBF{\"id\":\"9\",\"projectname\":\"Marked\"}";
    const std::optional<Dictionary> dict = FastJSON::parse(text);
    ASSERT_TRUE(dict);
    ProjectItem fromDict;
    fromDict.parseDICT(*dict, false);
    EXPECT_EQ(fromDict.ProjectName(), u"Marked"_s);
    ProjectItem fromJson;
    fromJson.parseJSON(JSONItem(QString::fromUtf8(text)), false);
    EXPECT_EQ(fromJson.Id(), 9);
    ProjectItem fromFile;
    fromFile.parseSTRING(QString::fromUtf8(text), false);
    EXPECT_EQ(fromFile.ProjectName(), u"Marked"_s);
    // Only before the text: inside it, it is no blank.
    EXPECT_THROW((void)JSONItem(u"{\"a\":1,\uFEFF\"b\":2}"_s), JSONException);
}

TEST(ProjectItemJson, RoundTripLosesOnlyWhatIsNotRead)
{
    ProjectItem item;
    item.setId(3);
    item.setProjectName(u"Castle <Keep>"_s);
    item.setAuthor(u"A"_s);
    item.setAuthorId(77);
    item.setCategory(u"module"_s);
    item.setZRPId(4);
    item.setVaultId(5);
    item.setVaultCategory(u"Modules"_s);
    item.setNexusId(6);
    item.setDescription(u"D"_s);
    item.setSubmitted(u"2008-02-03 04:05:06"_s);
    item.setUpdated(u"2009-02-03 04:05:06"_s);
    item.setFlagValue(u"nwn2"_s, true);
    item.setLevelMin(u"3"_s);
    item.setLevelMax(u"8"_s);
    item.setMinNumPlayers(u"1"_s);
    item.setMaxNumPlayers(u"4"_s);
    item.setVaultRating(u"9.5"_s);
    item.setCommentsCount(2);
    auto download = std::make_shared<ProjectDownload>();
    download->setName(u"castle.mod"_s);
    download->setSHA1(u"ABC"_s);
    // The key differs from the record's name. It is not written, so after reading the record is
    // found under "castle.mod".
    item.setDownload(u"own key"_s, download);

    const QString text = item.toJSONstring();
    ProjectItem back;
    // Blanks before the opening brace must not keep the text from being recognised as JSON.
    back.parseSTRING(u"  "_s + text, true);
    EXPECT_TRUE(back.GetfullyLoaded());
    EXPECT_EQ(back.AuthorId(), 0);
    EXPECT_EQ(back.CommentsCount(), 0);
    EXPECT_EQ(back.Download(u"castle.mod"_s)->SHA1(), u"ABC"_s);
    // The author's id is not restored by reading, so it is set again before the texts are
    // compared. The comment count needs no such step: it is 2 in one item and 0 in the other, and
    // the texts still match.
    back.setAuthorId(77);
    ProjectItem copy;
    copy.parseSTRING(back.toJSONstring(), false);
    EXPECT_FALSE(copy.GetfullyLoaded());
    EXPECT_EQ(back.toJSONstring(), text);
    EXPECT_EQ(copy.NumberPlayers(), u"1-4"_s);
    EXPECT_EQ(copy.VaultRating(), u"9.5"_s);
    // Passing false does not take the mark back: once an item is fully loaded, a later partial
    // read leaves it so.
    back.parseJSON(JSONItem(u"{}"_s), false);
    EXPECT_TRUE(back.GetfullyLoaded());
}

TEST(ProjectItemStoredText, DecidesByTheBeginning)
{
    // The doctype at the very start makes the text a vault page. Written in lower case here, it is
    // still recognised, and the id 77 is taken from the link parameters.
    const QString page = u"<!doctype html public \"-//W3C\">\n<!------Start of Data ?UID=77&WHICHSECTION=Modules&"
                         "<!------End of Data--->"_s;
    ProjectItem asPage;
    asPage.parseSTRING(page, false);
    EXPECT_EQ(asPage.VaultId(), 77);
    EXPECT_TRUE(asPage.ParseIsSuccessful());

    ProjectItem markerOnly;
    // The same data markers behind a plain html tag are not enough. The text is left unread,
    // without an exception, and the item reports no successful parse.
    markerOnly.parseSTRING(u"<html><!------Start of Data ?UID=77&<!------End of Data---></html>"_s, false);
    EXPECT_EQ(markerOnly.VaultId(), 0);
    EXPECT_FALSE(markerOnly.ParseIsSuccessful());

    ProjectItem empty;
    // An empty text is no error and leaves the item as new, whereas an opening brace with nothing
    // after it is taken for JSON and throws.
    empty.parseSTRING(QString(), false);
    EXPECT_EQ(empty.toJSONstring(), uR"({"projectname":"","category":"","submitted":"","updated":""})"_s);

    ProjectItem broken;
    EXPECT_THROW(broken.parseSTRING(u"{"_s, false), JSONException);
}

} // namespace
} // namespace wg
