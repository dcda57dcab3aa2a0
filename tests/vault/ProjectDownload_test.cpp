/*
 * Checks what a ProjectDownload record does in memory, without files or requests: cutting names,
 * filing addresses by host, reading dates, and going to JSON and back through two readers. The
 * site addresses are overridden before each test because setURL() compares hosts with them, and
 * are cleared afterwards.
 */
#include "vault/ProjectDownload.h"

#include "platform/ServiceAddresses.h"
#include "web/FastJSON.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace wg {
namespace {

class ProjectDownloadTest : public testing::Test {
protected:
    void SetUp() override
    {
        ServiceAddresses::setOverride(ServiceAddress::OldVaultSite, u"http://oldvault.example.test/"_s);
        ServiceAddresses::setOverride(ServiceAddress::ModSite, u"https://mods.example.test/"_s);
    }
    void TearDown() override { ServiceAddresses::clearOverrides(); }
};

TEST_F(ProjectDownloadTest, NameLosesOneKindOfFolderPartPerRead)
{
    struct Case {
        QString stored;
        QString first;
        QString second;
    };
    const Case cases[] = {
        {u"files/mods/castle.hak"_s, u"castle.hak"_s, u"castle.hak"_s},
        {u"C:\\mods\\castle.hak"_s, u"castle.hak"_s, u"castle.hak"_s},
        {u"Disk:mods:castle.hak"_s, u"castle.hak"_s, u"castle.hak"_s},
        {u"mods/a:b.hak"_s, u"a:b.hak"_s, u"b.hak"_s},
        {u""_s, u""_s, u""_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        ProjectDownload d;
        d.setName(c.stored);
        // Reading changes the record, so the order of these two lines matters. For "mods/a:b.hak"
        // the first read cuts at the slash and gives "a:b.hak"; the second cuts at the colon and
        // gives "b.hak".
        EXPECT_EQ(d.Name(), c.first);
        EXPECT_EQ(d.Name(), c.second);
    }
}

TEST_F(ProjectDownloadTest, AddressesAreFiledByHost)
{
    ProjectDownload vault;
    // The host is compared without regard to case, but the address is stored exactly as it was
    // written.
    vault.setURL(u"HTTP://OLDVAULT.example.TEST/files/a.zip"_s);
    EXPECT_EQ(vault.VaultURL(), u"HTTP://OLDVAULT.example.TEST/files/a.zip"_s);
    EXPECT_TRUE(vault.NexusURL().isEmpty());
    EXPECT_TRUE(vault.OtherURL().isEmpty());

    ProjectDownload mod;
    mod.setURL(u"https://mods.example.test/d/1"_s);
    EXPECT_EQ(mod.NexusURL(), u"https://mods.example.test/d/1"_s);
    EXPECT_TRUE(mod.VaultURL().isEmpty());

    ProjectDownload other;
    other.setURL(u"http://elsewhere.test/x.zip"_s);
    EXPECT_EQ(other.OtherURL(), u"http://elsewhere.test/x.zip"_s);
    other.setVaultURL(u"v"_s);
    other.setNexusURL(u"n"_s);
    // With all three addresses set, URL() gives the vault one.
    EXPECT_EQ(other.URL(), u"v"_s);
}

TEST_F(ProjectDownloadTest, NewRecordWritesFiveEmptyMembers)
{
    ProjectDownload d;
    EXPECT_EQ(d.toJson().ToString(), uR"({"name":"","size":"","submitted":"","updated":"","type":""})"_s);
}

TEST_F(ProjectDownloadTest, JsonNormalFormAndOptionalMembers)
{
    ProjectDownload escaped;
    escaped.setName(u"Fran&ccedil;ois & Co.zip"_s);
    ProjectDownload plain;
    plain.setName(u"François & Co.zip"_s);
    // The lone "&" becomes "&amp;", while the entity already in the name is not escaped again.
    // Reading the JSON back turns both into plain characters.
    EXPECT_EQ(escaped.toJson().Value(u"name"_s).toString(), u"Fran&ccedil;ois &amp; Co.zip"_s);
    EXPECT_EQ(plain.toJson().Value(u"name"_s).toString(), u"Fran&ccedil;ois &amp; Co.zip"_s);
    ProjectDownload back;
    back.parseJSON(escaped.toJson());
    EXPECT_EQ(back.Name(), u"François & Co.zip"_s);

    ProjectDownload d;
    d.setSHA1(u"ab"_s);
    d.setOtherURL(u"http://x.test/?a=1&b=2"_s);
    d.setDescription(u"<i>big</i>"_s);
    // Optional members appear only once they are set, after the five fixed ones.
    EXPECT_EQ(d.toJson().ToString(),
              uR"({"name":"","size":"","submitted":"","updated":"","type":"","sha1":"ab",)"
              uR"("otherurl":"http:\/\/x.test\/?a=1&amp;b=2","description":"&lt;i&gt;big&lt;\/i&gt;"})"_s);
}

TEST_F(ProjectDownloadTest, DatesReadTheVaultForms)
{
    struct Case {
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {u"2011-04-05 13:45:00"_s, u"2011-04-05 13:45:00"_s},
        {u"2011-04-05"_s, u"2011-04-05 00:00:00"_s},
        {u"04-05-2011"_s, u"2011-04-05 00:00:00"_s},
    };
    for (const Case& c : cases) {
        ProjectDownload d;
        d.setSubmitted(c.text);
        EXPECT_EQ(d.Submitted(), c.expected) << c.text.toStdString();
        d.setSubmitted(QString());
        // Neither empty nor unreadable text clears a date that was read before.
        d.setSubmitted(u"yesterday"_s);
        EXPECT_EQ(d.Submitted(), c.expected);
    }
}

TEST_F(ProjectDownloadTest, ReadersTakeMembersInOrder)
{
    // The order of the members decides here: "url" is filed by its host as the nexus address, and
    // the later "nexusurl" then replaces it.
    const JSONItem json(uR"({"url":"https://mods.example.test/a","nexusurl":"http://other.test/n","size":1048576,)"
                        uR"("mirror":"m","name":"x&amp;y.zip","sha1":"AB","submitted":"2011-04-05"})");
    ProjectDownload d;
    // The JSON has no description, so this shows that reading updates a record and does not reset
    // it first.
    d.setDescription(u"kept"_s);
    d.parseJSON(json);
    EXPECT_EQ(d.NexusURL(), u"http://other.test/n"_s);
    EXPECT_EQ(d.Size(), u"1048576"_s);
    EXPECT_EQ(d.toJson().Value(u"size"_s), QVariant(u"1048576"_s));
    EXPECT_EQ(d.Name(), u"x&y.zip"_s);
    EXPECT_EQ(d.Description(), u"kept"_s);
    EXPECT_EQ(d.Submitted(), u"2011-04-05 00:00:00"_s);

    const std::optional<Dictionary> dict = FastJSON::parse(json.ToString().toUtf8());
    ASSERT_TRUE(dict);
    ProjectDownload fromDict;
    fromDict.setDescription(u"kept"_s);
    fromDict.parseDICT(*dict);
    // Both readers must fill a record alike; comparing their JSON covers the written members at
    // once.
    EXPECT_EQ(fromDict.toJson().ToString(), d.toJson().ToString());
}

} // namespace
} // namespace wg
