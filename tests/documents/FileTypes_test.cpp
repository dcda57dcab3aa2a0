/*
 * Pins the built-in table of file types against literal values: the order and joined names of its
 * entries, the fields behind their accessors, the lookup from a file name to a type, and the text
 * built for filters. The tests read one shared table. Its order matters beyond display, because
 * two entries may list the same extension and the lookup then has to settle on one.
 */
#include "documents/FileTypes.h"

#include <gtest/gtest.h>

using namespace wg;

TEST(FileTypes, AllNamesEveryEntryInTableOrder)
{
    const QString all = FileTypes::All();
    EXPECT_EQ(all, QStringLiteral("application/zip;application/any;special/folder;application/2da;document/txt;"
                                  "document/excel;document/update;NWScript;document/tlk;document/hak;document/sql;"
                                  "application/cfg;document/ini;document/erf;document/pkx;document/key;document/bif;"
                                  "document/prj;"));
    // The 18 names hold 231 characters, and the semicolon after each one, the last included, adds
    // 18 more.
    EXPECT_EQ(all.size(), 249);
    EXPECT_EQ(FileTypes::entries().size(), 18);
}

TEST(FileTypes, AccessorsReturnTheSameSharedEntry)
{
    struct Case {
        const FileType& (*accessor)();
        const char* name;
        const char* extensions;
        const char* type;
        const char* creator;
    };
    // Fields are compared exactly, so the trailing space in "KEY " counts.
    const Case cases[] = {
        {FileTypes::ApplicationAny, "application/any", "", "????", "????"},
        {FileTypes::Application2da, "application/2da", "2da;3da;2DA", "2DA", "RUDE"},
        {FileTypes::DocumentTxt, "document/txt", "txt", "", ""},
        {FileTypes::DocumentUpdate, "document/update", "upd", "UPDT", "RUDE"},
        {FileTypes::DocumentNWScript, "NWScript", "nss", "NSS", "RUDE"},
        {FileTypes::DocumentTlk, "document/tlk", "tlk;TLK", "TLK", "RUDE"},
        {FileTypes::DocumentHak, "document/hak", "hak;erf;mod;ERF;MOD;PWC;pwc;hak;HAK", "HAK", "RUDE"},
        {FileTypes::DocumentSql, "document/sql", "sql", "SQL", "RUDE"},
        {FileTypes::ApplicationCfg, "application/cfg", "cfg;CFG", "CFG", "RUDE"},
        {FileTypes::DocumentIni, "document/ini", "ini;INI", "INI", "RUDE"},
        {FileTypes::DocumentErf, "document/erf", "erf;mod;ERF;MOD;PWC;pwc;hak;HAK", "erf", "RUDE"},
        {FileTypes::DocumentPkx, "document/pkx", "pkx", "PKX", "PKXC"},
        {FileTypes::DocumentKey, "document/key", "key", "KEY ", "PKXC"},
        {FileTypes::DocumentPrj, "document/prj", "prj;xml;html;htm", "PRJ", "PKXC"},
    };
    // The other tests read the table without this call, so reading it does not depend on calling
    // this first.
    FileTypes::_Initialize();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FileType& entry = c.accessor();
        // Compares addresses, not contents: an accessor that built an equal copy on each call
        // would fail here.
        EXPECT_EQ(&entry, &c.accessor());
        EXPECT_EQ(QString(entry), QString::fromLatin1(c.name));
        EXPECT_EQ(entry.Extensions, QString::fromLatin1(c.extensions));
        EXPECT_EQ(entry.MacType, QString::fromLatin1(c.type));
        EXPECT_EQ(entry.MacCreator, QString::fromLatin1(c.creator));
    }
}

TEST(FileTypes, FileNamesResolveToTheirEntry)
{
    struct Case {
        const char* file;
        const char* type;
    };
    // Both document/hak and document/erf list mod and PWC. The expected answer for x.mod and X.PWC
    // is document/hak, the earlier of the two in the table.
    const Case cases[] = {
        {"classes.2da", "application/2da"}, {"old.3da", "application/2da"}, {"CLASSES.2DA", "application/2da"},
        {"a.xml", "document/prj"},          {"a.html", "document/prj"},     {"a.htm", "document/prj"},
        {"x.mod", "document/hak"},          {"X.PWC", "document/hak"},      {"chitin.key", "document/key"},
        {"dialog.TLK", "document/tlk"},     {"nwn.ini", "document/ini"},    {"data.bif", "document/bif"},
        {"README", ""},                     {"x.unknown", ""},              {"sheet.xls", "document/excel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(FileTypes::typeNameOf(QString::fromLatin1(c.file)), QString::fromLatin1(c.type));
    }
}

TEST(FileTypes, TwoEntriesMakeOneFilter)
{
    // The separator stands only between the two names, unlike All(), which also ends with one.
    EXPECT_EQ(FileTypes::DocumentErf() + FileTypes::DocumentHak(), QStringLiteral("document/erf;document/hak"));
    // The entry's extensions are 2da;3da;2DA, yet the filter has two patterns: a spelling that
    // differs only in case is not repeated.
    EXPECT_EQ(FileTypes::Application2da().dialogFilter(), QStringLiteral("2DA tables (*.2da *.3da)"));
}
