/*
 * Feeds ProjectItem the loose text a vault page holds and reads it back, all in memory with no
 * server. A label given to setPropertyValue is cleaned into a key, and some keys are routed on to
 * a field, flag, language or date. Every test builds its own items, but steps within a test often
 * share one item, so many checks rest on what an earlier step left there.
 */
#include "vault/ProjectItem.h"

#include "vault/ProjectDownload.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace wg {
namespace {

TEST(ProjectItemRecord, IntegerTextSettersTakeTheLeadingNumber)
{
    ProjectItem item;
    item.setId(u"42abc"_s);
    EXPECT_EQ(item.Id(), 42);
    // Text without a leading number overwrites the 42 with 0; it does not leave the old id
    // standing.
    item.setId(u"abc"_s);
    EXPECT_EQ(item.Id(), 0);
    // The 7 goes in first so that the null string is seen to reset the id.
    item.setId(u"7"_s);
    item.setId(QString());
    EXPECT_EQ(item.Id(), 0);
    item.setVaultId(-3);
    EXPECT_EQ(item.VaultId(), -3);
    item.setCommentsCount(u"31 comments"_s);
    EXPECT_EQ(item.CommentsCount(), 31);
}

TEST(ProjectItemRecord, PageLabelsCleanIntoKeys)
{
    struct Case {
        QString label;
        QString key;
    };
    // Cleaning lowers the case, turns "#" into "num" and drops spaces, dots and "&nbsp;". Some
    // results then map to a different key: "Min. Character Level" ends as "levelmin", not
    // "mincharacterlevel".
    const Case cases[] = {
        {u"Max # Players"_s, u"maxnumplayers"_s},   {u"Min. Character Level"_s, u"levelmin"_s},
        {u"Content Guide"_s, u"content"_s},         {u"Death Type"_s, u"death"_s},
        {u"Gameplay Hours"_s, u"length"_s},         {u"Patch Version"_s, u"patch"_s},
        {u"Votes"_s, u"vaultvotes"_s},              {u"Forum Thread"_s, u"forums"_s},
        {u"Max. Character Level"_s, u"levelmax"_s}, {u"Hak&nbsp;Files"_s, u"hakfiles"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        ProjectItem item;
        item.setPropertyValue(c.label, u"v"_s);
        // Must be an ASSERT, since the next line dereferences the map, which is null until a
        // property is stored.
        ASSERT_TRUE(item.Properties());
        EXPECT_EQ(item.Properties()->keys(), QStringList{c.key});
        EXPECT_EQ(item.PropertyValue(c.key), u"v"_s);
    }
}

TEST(ProjectItemRecord, RoutedPropertiesFillTheirFields)
{
    ProjectItem item;
    item.setPropertyValue(u"Single or Multiplayer"_s, u"Single Player or Multiplayer"_s);
    EXPECT_TRUE(item.FlagValue(u"sp"_s));
    EXPECT_TRUE(item.FlagValue(u"mp"_s));
    // Text naming neither mode leaves both flags as the previous step set them, while
    // "multiplayer" alone clears sp.
    item.setPropertyValue(u"Single or Multiplayer"_s, u"Hotseat"_s);
    EXPECT_TRUE(item.FlagValue(u"sp"_s));
    EXPECT_TRUE(item.FlagValue(u"mp"_s));
    item.setPropertyValue(u"Single or Multiplayer"_s, u"multiplayer"_s);
    EXPECT_FALSE(item.FlagValue(u"sp"_s));

    // "Tilesets" becomes the singular category field and leaves no property. "Module" below goes
    // the other way: it stays a property and the field keeps "tileset".
    item.setPropertyValue(u"Category"_s, u"Tilesets"_s);
    EXPECT_EQ(item.Category(), u"tileset"_s);
    EXPECT_EQ(item.PropertyValue(u"category"_s), u""_s);
    item.setPropertyValue(u"Category"_s, u"Module"_s);
    EXPECT_EQ(item.PropertyValue(u"category"_s), u"Module"_s);
    EXPECT_EQ(item.Category(), u"tileset"_s);

    item.setProjectName(u"First"_s);
    // A title from the page does not replace a project name that is already set.
    item.setPropertyValue(u"Title"_s, u"Second"_s);
    EXPECT_EQ(item.ProjectName(), u"First"_s);
    item.setPropertyValue(u"Author"_s, u"Kestin"_s);
    EXPECT_EQ(item.Author(), u"Kestin"_s);

    item.setPropertyValue(u"Language"_s, u"English"_s);
    EXPECT_TRUE(item.Language(u"english"_s));
    EXPECT_EQ(item.PropertyValue(u"language"_s), u""_s);

    // The text is split at the slash, and a date without a time gets midnight. With a single date,
    // as in the next call, only Submitted changes and Updated keeps 2009-03-04.
    item.setPropertyValue(u"Submitted / Updated"_s, u"2008-01-02 / 2009-03-04"_s);
    EXPECT_EQ(item.Submitted(), u"2008-01-02 00:00:00"_s);
    EXPECT_EQ(item.Updated(), u"2009-03-04 00:00:00"_s);
    item.setPropertyValue(u"Submitted / Updated"_s, u"2010-01-02"_s);
    EXPECT_EQ(item.Submitted(), u"2010-01-02 00:00:00"_s);
    EXPECT_EQ(item.Updated(), u"2009-03-04 00:00:00"_s);

    // These values are rewritten to a fixed spelling, capitals included, as well as losing the
    // hyphen or apostrophe.
    item.setPropertyValue(u"Death"_s, u"Non-existent"_s);
    EXPECT_EQ(item.PropertyValue(u"death"_s), u"Nonexistent"_s);
    item.setPropertyValue(u"Difficulty"_s, u"dependant on player's efforts"_s);
    EXPECT_EQ(item.PropertyValue(u"difficulty"_s), u"Dependant on Players efforts"_s);
}

TEST(ProjectItemRecord, EmptyNamesAndWords)
{
    ProjectItem item;
    item.setPropertyValue(QString(), u"v"_s);
    EXPECT_FALSE(item.Properties());
    // Unlike the null name, which creates no map at all, "..." is a name that cleans to nothing,
    // so one row is stored under the empty key.
    item.setPropertyValue(u"..."_s, u"v"_s);
    EXPECT_EQ(item.getTotalPropertyRows(), 1);
    EXPECT_EQ(item.Properties()->keys(), QStringList{QString()});
    item.setFlagValue(QString(), true);
    EXPECT_FALSE(item.FlagValue(QString()));
    EXPECT_FALSE(item.FlagValue(u"never"_s));
    // A null level still creates its key, so contains() is true although the value reads as empty.
    item.setLevelMin(QString());
    EXPECT_TRUE(item.Properties()->contains(u"levelmin"_s));
    EXPECT_EQ(item.LevelMin(), u""_s);
}

TEST(ProjectItemRecord, LanguageSummary)
{
    ProjectItem item;
    EXPECT_EQ(item.LanguageString(), u"NA"_s);
    // An entry set to false is still an entry: the summary changes from "NA" to empty text.
    item.setLanguage(u"english"_s, false);
    EXPECT_EQ(item.LanguageString(), u""_s);
    item.setLanguage(u"english"_s, true);
    EXPECT_EQ(item.LanguageString(), u"English"_s);
    ProjectItem german;
    german.setLanguage(u"german"_s, true);
    // The plus sign counts entries, not spoken languages: English is false here and still adds it.
    german.setLanguage(u"english"_s, false);
    EXPECT_EQ(german.LanguageString(), u"German+"_s);
    ProjectItem mixed;
    mixed.setLanguage(u"english"_s, true);
    mixed.setLanguage(u"french"_s, false);
    EXPECT_EQ(mixed.LanguageString(), u"English+"_s);
}

TEST(ProjectItemRecord, PlayerCount)
{
    struct Case {
        QString min, max, expected;
    };
    // Different limits join as "1-4", a lone limit stands by itself, and limits equal but for case
    // collapse to the spelling of the minimum.
    const Case cases[] = {{u"1"_s, u"4"_s, u"1-4"_s},
                          {QString(), u"4"_s, u"4"_s},
                          {u"2"_s, QString(), u"2"_s},
                          {u"Any"_s, u"any"_s, u"Any"_s},
                          {QString(), QString(), QString()}};
    for (const Case& c : cases) {
        ProjectItem item;
        // A null in the table means the setter is not called, so the untouched state is tested
        // rather than an empty text.
        if (!c.min.isNull())
            item.setMinNumPlayers(c.min);
        if (!c.max.isNull())
            item.setMaxNumPlayers(c.max);
        EXPECT_EQ(item.NumberPlayers(), c.expected);
    }
}

TEST(ProjectItemRecord, DatesAndDownloads)
{
    ProjectItem item;
    EXPECT_EQ(item.Submitted(), u""_s);
    item.setSubmitted(u"2011-04-05 13:45:00"_s);
    // Text that is no date leaves the earlier date alone; the empty optional below does clear it.
    item.setSubmitted(u"not a date"_s);
    EXPECT_EQ(item.Submitted(), u"2011-04-05 13:45:00"_s);
    item.setSubmitted(std::optional<QDateTime>());
    EXPECT_EQ(item.Submitted(), u""_s);

    item.setDownload(u"k"_s, nullptr);
    EXPECT_EQ(item.getTotalProjectDownloadRows(), 0);
    item.setDownload(u"a"_s, std::make_shared<ProjectDownload>());
    item.setDownload(u"b"_s, std::make_shared<ProjectDownload>());
    EXPECT_EQ(item.getTotalProjectDownloadRows(), 2);
    // With two downloads the valid indexes are 0 and 1; one step outside on either side gives an
    // empty key.
    EXPECT_EQ(item.getProjectDownloadKeyforIndex(1), u"b"_s);
    EXPECT_EQ(item.getProjectDownloadKeyforIndex(-1), u""_s);
    EXPECT_EQ(item.getProjectDownloadKeyforIndex(2), u""_s);
    // Download keys are found whatever their case: "A" finds "a".
    EXPECT_TRUE(item.Download(u"A"_s));
    EXPECT_FALSE(item.Download(u"c"_s));
    EXPECT_EQ(item.getStatusCode(), 0);
    EXPECT_FALSE(item.ParseIsSuccessful());
}

} // namespace
} // namespace wg
