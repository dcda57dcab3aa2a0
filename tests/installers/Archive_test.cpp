// Archive entries, the two listing parsers and their tree, and the real 7za
// tool listing and extracting archives made here.
#include "installers/Archive.h"

#include "platform/Clock.h"
#include "platform/Services.h"
#include "support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUuid>

#include <functional>

#include <gtest/gtest.h>

namespace wg {
namespace {

TEST(ArchiveItemSetters, TextsBecomeNumbersFlagsAndDates)
{
    struct NumberCase {
        QString text;
        qint64 size;
        qint64 block;
    };
    // Sizes are read from the leading digits: "77 bytes" gives 77, and "x9" gives 0 as it starts
    // with none. An empty text gives 0 for the sizes but -1 for the block. 3000000000 does not fit
    // into 32 bits and must come through whole.
    const NumberCase numbers[] = {
        {QStringLiteral("1234"), 1234, 1234},
        {QString(), 0, -1},
        {QStringLiteral("0"), 0, 0},
        {QStringLiteral("77 bytes"), 77, 77},
        {QStringLiteral("x9"), 0, 0},
        {QStringLiteral("3000000000"), 3000000000LL, 3000000000LL},
    };
    for (const NumberCase& c : numbers) {
        SCOPED_TRACE(c.text.toStdString());
        ArchiveItem item;
        item.Size(c.text);
        item.PackedSize(c.text);
        item.Block(c.text);
        EXPECT_EQ(item.Size(), c.size);
        EXPECT_EQ(item.PackedSize(), c.size);
        EXPECT_EQ(item.Block(), c.block);
    }
    // An item that was never given a block has 0, unlike one given an empty text, which has -1.
    EXPECT_EQ(ArchiveItem().Block(), 0);

    const std::pair<QString, bool> encrypted[] = {
        {QStringLiteral("+"), true}, {QStringLiteral("-"), false}, {QString(), false}};
    for (const auto& [text, flag] : encrypted) {
        ArchiveItem item;
        item.Encrypted(text);
        EXPECT_EQ(item.Encrypted(), flag) << text.toStdString();
    }
    // Only the first character counts, and either case of d means a folder. ".D...." has its D in
    // second place and is therefore a file.
    const std::pair<QString, bool> attributes[] = {{QStringLiteral("D_ drwxr-xr-x"), true},
                                                   {QStringLiteral("drwx"), true},
                                                   {QStringLiteral(".D...."), false},
                                                   {QStringLiteral("A_ -rw-r--r--"), false},
                                                   {QString(), false}};
    for (const auto& [text, folder] : attributes) {
        ArchiveItem item;
        item.setAttributes(text);
        EXPECT_EQ(item.Directory(), folder) << text.toStdString();
    }
}

TEST(ArchiveItemSetters, NamesAndDates)
{
    ArchiveItem item;
    item.Path(QStringLiteral("a/b/c.txt"));
    EXPECT_EQ(item.Name(), QStringLiteral("c.txt"));
    // Setting the name replaces the part after the last slash and keeps the folders before it:
    // a/b/c.txt becomes a/b/d.txt.
    item.Name(QStringLiteral("d.txt"));
    EXPECT_EQ(item.Path(), QStringLiteral("a/b/d.txt"));
    ArchiveItem flat;
    flat.Path(QStringLiteral("flat"));
    flat.Name(QStringLiteral("other"));
    // Without a slash the name is the whole path.
    EXPECT_EQ(flat.Path(), QStringLiteral("other"));
    EXPECT_EQ(ArchiveItem().Name(), QString());

    ArchiveItem dated;
    dated.Modifed(QStringLiteral("2026-12-16 22:18:46.2768981"));
    // The fraction is cut off, not rounded: 46.2768981 seconds become 46.
    EXPECT_EQ(dated.Modifed(), QDateTime(QDate(2026, 12, 16), QTime(22, 18, 46)));

    ArchiveItem undated;
    // An item without a date still returns a valid one. It is fixed by the first call, so the
    // second read gives the same moment and not a later one.
    const QDateTime first = undated.Modifed();
    EXPECT_TRUE(first.isValid());
    EXPECT_EQ(undated.Modifed(), first) << "the moment is stored";
}

TEST(ArchiveItemSetters, AppendingTwoChildrenOfOneNameKeepsTheSecond)
{
    auto parent = std::make_shared<ArchiveItem>();
    parent->Path(QStringLiteral("dir"));
    auto a = std::make_shared<ArchiveItem>();
    a->Path(QStringLiteral("dir/x"));
    auto b = std::make_shared<ArchiveItem>();
    // Children are keyed by the last part of their path, so "other/x" collides with "dir/x" in
    // spite of the different folder.
    b->Path(QStringLiteral("other/x"));
    parent->appendChild(a);
    parent->appendChild(b);
    EXPECT_EQ(parent->ChildrenCount(), 1);
    EXPECT_EQ(parent->Children(QStringLiteral("x")), b);
    // The replaced child keeps its parent link although the parent no longer lists it. Parent()
    // alone does not prove that an item is still in the tree.
    EXPECT_EQ(a->Parent(), parent);
    EXPECT_EQ(b->Parent(), parent);
    // Access by position agrees with access by name: the second child took the place of the first.
    EXPECT_EQ(parent->Children(0), b);
}

// Entries start after the "----------" line; the "Path = t.zip" above it describes the archive
// itself. The blocks hold awkward input on purpose: an empty Path, a lower-case "size" ahead of
// the real path, an empty Block, top.txt listed twice, and a file whose folders are not listed.
// The text ends in a single line end, and the tests add more where they need it.
const char* const kSevenZipListing =
    "\n"
    "7-Zip (a) 26.02 : Copyright (c) 1999-2026 Igor Pavlov\n"
    "\n"
    "Listing archive: t.zip\n"
    "\n"
    "--\n"
    "Path = t.zip\n"
    "Type = zip\n"
    "\n"
    "----------\n"
    "Path = dir\n"
    "Folder = +\n"
    "Attributes = D_ drwxr-xr-x\n"
    "\n"
    "Path = \n"
    "size = 12\n"
    "Path = dir/a.txt\n"
    "Packed Size = 10\n"
    "Modified = 2026-12-16 22:18:46.2768981\n"
    "Attributes = A_ -rw-r--r--\n"
    "CRC = ABCD1234\n"
    "Encrypted = +\n"
    "Method = Deflate\n"
    "Block = \n"
    "\n"
    "Path = top.txt\n"
    "Size = 1\n"
    "\n"
    "Path = top.txt\n"
    "Size = 2\n"
    "\n"
    "Path = deep/er/file.txt\n"
    "Size = 3\n";

TEST(ArchiveParsers, SevenZipBlocks)
{
    Archive archive;
    // The two extra line ends close the last block, which is stored only when a blank line follows
    // it.
    archive.parse7zaListing(QString::fromLatin1(kSevenZipListing) + QStringLiteral("\n\n"));
    // Five blocks but four entries: dir, dir/a.txt, top.txt and deep/er/file.txt. The second
    // top.txt replaces the first, which is why its size is 2 further down.
    EXPECT_EQ(archive.Count(), 4);
    const auto a = archive.Children(QStringLiteral("dir"))->Children(QStringLiteral("a.txt"));
    ASSERT_NE(a, nullptr);
    // Read from "size = 12": the field name matches without regard to case, and it may stand
    // before the path within its block.
    EXPECT_EQ(a->Size(), 12);
    EXPECT_EQ(a->PackedSize(), 10);
    EXPECT_EQ(a->CRC(), QStringLiteral("ABCD1234"));
    EXPECT_EQ(a->Method(), QStringLiteral("Deflate"));
    EXPECT_TRUE(a->Encrypted());
    EXPECT_EQ(a->Block(), 0) << "an empty value is passed over";
    EXPECT_EQ(a->ParentArchive(), &archive);
    EXPECT_TRUE(archive.Children(QStringLiteral("dir"))->Directory());
    EXPECT_EQ(archive.Children(QStringLiteral("top.txt"))->Size(), 2);
    EXPECT_EQ(archive.ChildrenCount(), 2) << "the deep file has no listed parent";
    EXPECT_EQ(archive.Children(QStringLiteral("deep")), nullptr);

    // Followed by a single line end, the last block is never stored.
    Archive once;
    once.parse7zaListing(QString::fromLatin1(kSevenZipListing));
    // One fewer than above: the missing one is deep/er/file.txt, the block at the end.
    EXPECT_EQ(once.Count(), 3);
}

TEST(ArchiveParsers, OutputWithoutMarkersGivesNoEntries)
{
    Archive archive;
    archive.parse7zaListing(QString::fromLatin1(kSevenZipListing) + QStringLiteral("\n\n"));
    ASSERT_EQ(archive.ChildrenCount(), 2);
    // Reuses a filled archive to show what a too short output resets. The flat list behind Count()
    // is emptied, while the tree behind ChildrenCount() keeps its two top entries.
    archive.parse7zaListing(QStringLiteral("one line\n"));
    EXPECT_EQ(archive.Count(), 0);
    EXPECT_EQ(archive.ChildrenCount(), 2) << "a short output keeps the earlier tree";
    // A path without the marker line, blank lines alone, and markers with nothing after them. Both
    // parsers must get through each of them without an entry.
    for (const QString& junk : {QStringLiteral("a\nPath = x\n\nb\n"), QStringLiteral("\r\n\r\n\r\n"),
                                QStringLiteral("--\n----------\n")}) {
        Archive other;
        other.parse7zaListing(junk);
        other.parseRarListing(junk);
        EXPECT_EQ(other.Count(), 0);
    }
}

// Each entry takes three lines: the path, the figures and the host system. Only what stands
// between the two dashed lines counts, so "after/end" must be ignored. my.hak appears twice with
// different figures, and the path lines differ in their indentation.
const char* const kRarListing =
    "\n"
    "UNRAR 3.93 freeware      Copyright (c) 1993-2010 Alexander Roshal\n"
    "\n"
    "Archive t.rar\n"
    "\n"
    "Pathname/Comment\n"
    "                  Size   Packed Ratio  Date   Time     Attr      CRC   Meth Ver\n"
    "-------------------------------------------------------------------------------\n"
    "   hak\n"
    "                     0        0   0% 05-11-09 14:30 drwxr-xr-x   00000000 m0  2.0\n"
    "                     Host OS: Unix\n"
    " hak/my.hak\n"
    "                  1234      567  45% 05-11-09 14:30 -rw-r--r--   1A2B3C4D m3b 2.9\n"
    "                     Host OS: Unix\n"
    " hak/my.hak\n"
    "                  4321      765  45% 01-01-99 09:05 -rw-r--r--   1A2B3C4D m3b 2.9\n"
    "                     Host OS: Unix\n"
    "-------------------------------------------------------------------------------\n"
    " after/end\n"
    "                     1        1 100% 05-11-09 14:30 -rw-r--r--   00000001 m0  2.9\n"
    "                     Host OS: Unix\n"
    "\n";

TEST(ArchiveParsers, RarLines)
{
    Archive archive;
    archive.parseRarListing(QString::fromLatin1(kRarListing));
    // hak and hak/my.hak. The repeated path replaces its earlier entry, so the checks below expect
    // 4321 and 765, not 1234 and 567.
    EXPECT_EQ(archive.Count(), 2);
    const auto hak = archive.Children(QStringLiteral("hak"));
    ASSERT_NE(hak, nullptr);
    EXPECT_TRUE(hak->Directory());
    // Dates are read day first: 05-11-09 is 5 November 2009. The two-digit year needs a century,
    // and 99 further down becomes 1999, not 2099.
    EXPECT_EQ(hak->Modifed().toString(QStringLiteral("yyyy-MM-dd HH:mm")), QStringLiteral("2009-11-05 14:30"));
    const auto file = hak->Children(QStringLiteral("my.hak"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Size(), 4321);
    EXPECT_EQ(file->PackedSize(), 765);
    EXPECT_EQ(file->CRC(), QStringLiteral("1A2B3C4D"));
    EXPECT_EQ(file->Method(), QStringLiteral("m3b"));
    EXPECT_EQ(file->Modifed().toString(QStringLiteral("yyyy-MM-dd HH:mm")), QStringLiteral("1999-01-01 09:05"));
    EXPECT_FALSE(file->Directory());
    EXPECT_EQ(archive.Children(QStringLiteral("after")), nullptr);
}

// A Tools folder beside the application with the real 7za linked into it,
// and archives made with it.
class ArchiveTool : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        // Ends in a slash because tool names are appended to it directly.
        m_tools = root() + QStringLiteral("Application/Tools/");
        QDir().mkpath(m_tools);
    }
    bool linkSevenZip()
    {
        // A fixed system path. Where 7za is not installed this gives false, and the calling tests
        // skip themselves.
        const QString tool = QStringLiteral("/usr/bin/7za");
        if (!QFileInfo::exists(tool))
            return false;
        return QFile::link(tool, m_tools + QStringLiteral("7za"));
    }
    // A fake tool: a script printing `output` and exiting with `code`.
    void fakeTool(const QString& name, const QByteArray& output, int code)
    {
        // The output is kept in a file beside the script and printed with cat, so quotes or
        // percent signs in it need no shell escaping.
        writeFile(QStringLiteral("Application/Tools/") + name + QStringLiteral(".out"), output);
        // Each argument is appended on a line of its own to a file beside the script, so an
        // argument with a space stays recognisable as one. The file grows over several runs;
        // nothing here clears it.
        const QString script = writeFile(QStringLiteral("Application/Tools/") + name,
                                         "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$0.argv\"\ncat \"$0.out\"\nexit " +
                                             QByteArray::number(code) + "\n");
        // A newly written file is not executable, and without the owner's execute bit the tool
        // could not be started.
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString makeTree(const QString& folder)
    {
        // Three files in two folders, dir and dir/sub, so an archive of the tree lists five
        // entries. One name holds a space to test how arguments are passed.
        writeFile(folder + QStringLiteral("/dir/a.txt"), "alpha");
        writeFile(folder + QStringLiteral("/dir/sub/b.txt"), "beta");
        writeFile(folder + QStringLiteral("/top file.txt"), "top");
        return root() + folder;
    }
    int run7za(const QStringList& arguments, const QString& workingFolder)
    {
        QProcess p;
        // The working folder decides which paths are stored: relative names given from here go
        // into the archive without the temporary root.
        p.setWorkingDirectory(workingFolder);
        p.start(QStringLiteral("/usr/bin/7za"), arguments);
        p.waitForFinished(60000);
        return p.exitCode();
    }

    QString m_tools;
};

TEST_F(ArchiveTool, NoToolGivesNoEntries)
{
    for (const QString& name : {QStringLiteral("a.zip"), QStringLiteral("b.rar")}) {
        Archive archive(root() + name);
        archive.ListContents();
        EXPECT_EQ(archive.Count(), 0);
        EXPECT_EQ(archive.ChildrenCount(), 0);
        // The program is chosen by the archive's extension even though neither tool is present
        // here.
        EXPECT_EQ(archive.sApp(), name.endsWith(u"rar") ? QStringLiteral("UnRar") : QStringLiteral("7za"));
        // A tool that is not there leaves the error code at 0, so the code alone does not tell
        // whether anything ran.
        EXPECT_EQ(archive.iErrorCode(), 0);
    }
}

TEST_F(ArchiveTool, ToolChoiceByExtensionAndExitTexts)
{
    // The fake 7za prints nothing useful and exits with 2, while the fake unrar succeeds with a
    // real listing. Count() below thus shows which of the two was run.
    fakeTool(QStringLiteral("7za"), "", 2);
    fakeTool(QStringLiteral("unrar"), QByteArray(kRarListing), 0);
    struct Case {
        QString name;
        QString app;
    };
    // The extension is compared without regard to case, and a name without one falls to 7za.
    const Case cases[] = {{QStringLiteral("x.RAR"), QStringLiteral("UnRar")},
                          {QStringLiteral("x.zip"), QStringLiteral("7za")},
                          {QStringLiteral("x.7z"), QStringLiteral("7za")},
                          {QStringLiteral("noext"), QStringLiteral("7za")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        Archive archive(root() + c.name);
        archive.ListContents();
        EXPECT_EQ(archive.sApp(), c.app);
        EXPECT_EQ(archive.Count(), c.app == u"UnRar" ? 2 : 0);
        // The result is true for the 7za cases too, although that tool exits with 2. The outcome
        // of the tool is read from iErrorCode(), as done below.
        EXPECT_TRUE(archive.Extract(FolderItem(root() + QStringLiteral("out dir")), QStringLiteral("ignored")));
    }
    Archive failing(root() + QStringLiteral("x.zip"));
    failing.Extract(FolderItem(root() + QStringLiteral("out dir")));
    EXPECT_EQ(failing.iErrorCode(), 2);
    EXPECT_EQ(failing.sErrorDescription(), QStringLiteral("Fatal error"));
    // A text form of the call, with quotes around the folder. It is not the argument list itself:
    // the test after this one shows the process also gets -spd and "--", in another order and
    // without quotes.
    EXPECT_EQ(failing.commandLine(), QStringLiteral("%1 x %2  -y -o\"%3\" ")
                                         .arg(m_tools + QStringLiteral("7za"), root() + QStringLiteral("x.zip"),
                                              root() + QStringLiteral("out dir")));
    // The unrar extraction made its folder first and got it as its own argument.
    EXPECT_TRUE(QFileInfo(root() + QStringLiteral("out dir")).isDir());
    // Looks for the pair inside the log because the script appended every unrar call to it. The
    // folder follows the archive on its own line and ends in a slash.
    EXPECT_TRUE(readFile(m_tools + QStringLiteral("unrar.argv")).contains(
        (root() + QStringLiteral("x.RAR\n") + root() + QStringLiteral("out dir/\n")).toUtf8()));

    // Code 3 is not in the table and gives the fallback text.
    const std::pair<int, QString> texts[] = {
        {0, QStringLiteral("No error")},
        {1, QStringLiteral("Warning (Non fatal error(s)). For example, one or more files were locked by some other "
                           "application, so they were not compressed.")},
        {2, QStringLiteral("Fatal error")},
        {7, QStringLiteral("Command line error")},
        {8, QStringLiteral("Not enough memory for operation")},
        {255, QStringLiteral("User stopped the process")},
        {3, QStringLiteral("Unknown Error")},
    };
    for (const auto& [code, text] : texts)
        EXPECT_EQ(Archive::ErrorCodeDesc7za(code), text);
}

TEST_F(ArchiveTool, SevenZipTakesTheArchiveNameAsANameNeverAsAWildcard)
{
    const QString fake = installFakeProgram(QStringLiteral("Application/Tools/7za"));
    // 7za normally treats * and ? in an archive name as wildcards. -spd switches that off, and
    // "--" ends the switches, so whatever follows is taken as a name.
    const QString name = root() + QStringLiteral("a*b?.zip");
    writeFile(QStringLiteral("a*b?.zip"), "archive");
    const QString out = root() + QStringLiteral("out");
    const QString added = root() + QStringLiteral("game/x*.txt");
    struct Case {
        const char* operation;
        std::function<void(Archive&)> run;
        QStringList arguments;
    };
    // The expected lists are complete and in order: the archive name always follows "--", and for
    // an update the added file comes after it.
    const Case cases[] = {
        {"list", [](Archive& a) { a.ListContents(); },
         {QStringLiteral("l"), QStringLiteral("-slt"), QStringLiteral("-spd"), QStringLiteral("--"), name}},
        {"extract", [&](Archive& a) { a.Extract(FolderItem(out)); },
         {QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-o") + out, QStringLiteral("-spd"),
          QStringLiteral("--"), name}},
        {"test", [](Archive& a) { EXPECT_TRUE(a.Test()); },
         {QStringLiteral("t"), QStringLiteral("-spd"), QStringLiteral("--"), name}},
        {"update", [&](Archive& a) { a.Update(FolderItem(added)); },
         {QStringLiteral("u"), QStringLiteral("-y"), QStringLiteral("-spd"), QStringLiteral("--"), name, added}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        // Removed before each case so that the log holds this operation alone.
        QFile::remove(fake + QStringLiteral(".argv.log"));
        Archive archive(name);
        c.run(archive);
        const QString log = QString::fromUtf8(readFile(fake + QStringLiteral(".argv.log")));
        // Compares the whole log, so a second start of the tool within one operation would fail as
        // well as a wrong argument.
        EXPECT_EQ(log, QStringLiteral("--- 7za\n") + c.arguments.join(u'\n') + u'\n');
    }
}

TEST_F(ArchiveTool, RealSevenZipLeavesArchivesThatMatchTheNameAsAPattern)
{
    if (!linkSevenZip())
        GTEST_SKIP() << "7za is not installed";
    // The two archives made from this tree differ in content, so the entries reveal which one was
    // read.
    const QString source = makeTree(QStringLiteral("source"));
    // "a*.zip" holds "top file.txt"; "ab.zip" beside it, which the name matches as a pattern, holds "dir".
    ASSERT_EQ(run7za({QStringLiteral("a"), QStringLiteral("-spd"), root() + QStringLiteral("a*.zip"),
                      QStringLiteral("top file.txt")},
                     source),
              0);
    ASSERT_EQ(run7za({QStringLiteral("a"), root() + QStringLiteral("ab.zip"), QStringLiteral("dir")}, source), 0);
    // Matched as a pattern too, it would fail the test.
    writeFile(QStringLiteral("a?.zip"), "not an archive");

    Archive archive(root() + QStringLiteral("a*.zip"));
    EXPECT_TRUE(archive.Test()) << archive.sResult().toStdString();
    archive.ListContents();
    // One entry means that only "a*.zip" was listed; ab.zip would have added dir and what lies in
    // it.
    EXPECT_EQ(archive.Count(), 1) << archive.sResult().toStdString();
    EXPECT_NE(archive.Children(QStringLiteral("top file.txt")), nullptr);
    const QString out = root() + QStringLiteral("out");
    archive.Extract(FolderItem(out));
    EXPECT_EQ(archive.iErrorCode(), 0);
    // The same check for extraction: a dir folder here would have come from ab.zip.
    EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("top file.txt")}));
}

TEST_F(ArchiveTool, RealSevenZipListsAndExtracts)
{
    if (!linkSevenZip())
        GTEST_SKIP() << "7za is not installed";
    const QString source = makeTree(QStringLiteral("source"));
    // Two formats, and a space in the second name, which also goes into the name of the output
    // folder.
    for (const QString& name : {QStringLiteral("made.zip"), QStringLiteral("made with space.7z")}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_EQ(run7za({QStringLiteral("a"), root() + name, QStringLiteral("dir"), QStringLiteral("top file.txt")},
                         source),
                  0);
        Archive archive(root() + name);
        archive.ListContents();
        EXPECT_EQ(archive.iErrorCode(), 0);
        // dir, dir/a.txt, dir/sub, dir/sub/b.txt and top file.txt.
        EXPECT_EQ(archive.Count(), 5) << archive.sResult().toStdString();
        const auto top = archive.Children(QStringLiteral("top file.txt"));
        ASSERT_NE(top, nullptr) << "the last block is kept";
        EXPECT_EQ(top->Size(), 3);
        const auto dir = archive.Children(QStringLiteral("dir"));
        ASSERT_NE(dir, nullptr);
        EXPECT_TRUE(dir->Directory());
        const auto b = dir->Children(QStringLiteral("sub"))->Children(QStringLiteral("b.txt"));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->Size(), 4);

        const QString out = root() + QStringLiteral("out ") + name;
        archive.Extract(FolderItem(out));
        // Extract() fills in the extracted file on the entries from the earlier listing, so b,
        // fetched before the extraction, now knows its place. The listing has to come first.
        ASSERT_FALSE(b->ExtractedFolderItem().isNull());
        EXPECT_EQ(b->ExtractedFolderItem().path(), out + QStringLiteral("/dir/sub/b.txt"));
        EXPECT_EQ(readFile(out + QStringLiteral("/dir/sub/b.txt")), QByteArray("beta"));
        EXPECT_EQ(readFile(top->ExtractedFolderItem().path()), QByteArray("top"));
    }
}

TEST_F(ArchiveTool, RealSevenZipUpdatesFromTheBaseFolder)
{
    if (!linkSevenZip())
        GTEST_SKIP() << "7za is not installed";
    const QString source = makeTree(QStringLiteral("game"));
    // backup.zip does not exist yet; the update creates it.
    Archive backup(root() + QStringLiteral("backup.zip"));
    backup.BaseFolder(FolderItem(source));
    backup.Update(FolderItem(source + QStringLiteral("/dir/a.txt")));
    EXPECT_EQ(backup.iErrorCode(), 0);
    backup.ListContents();
    // Adding the single file gives one entry, with none for its folder dir.
    EXPECT_EQ(backup.Count(), 1);
}

TEST_F(ArchiveTool, EscapingEntriesStayInside)
{
    if (!linkSevenZip())
        GTEST_SKIP() << "7za is not installed";
    // A random name in /tmp, so neither an earlier run nor a parallel one can have left a file
    // there that would confuse the check.
    const QString absolute = QStringLiteral("/tmp/wg-escape-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString zip = root() + QStringLiteral("evil.zip");
    // The archive is made with Python because writestr() stores the names as given, including
    // "../escape.txt" and an absolute path.
    const QString script = QStringLiteral(
                               "import zipfile,sys\n"
                               "z=zipfile.ZipFile(sys.argv[1],'w')\n"
                               "z.writestr('../escape.txt','x')\n"
                               "z.writestr(sys.argv[2],'y')\n"
                               "z.writestr('ok.txt','z')\n"
                               "z.close()\n");
    ASSERT_EQ(QProcess::execute(QStringLiteral("python3"), {QStringLiteral("-c"), script, zip, absolute}), 0);
    Archive archive(zip);
    archive.ListContents();
    ASSERT_EQ(archive.Count(), 3) << archive.sResult().toStdString();
    // One level deeper than usual: "../escape.txt" would land in "inside", which is still under
    // the temporary root and easy to check.
    const QString out = root() + QStringLiteral("inside/out");
    QDir().mkpath(out);
    archive.Extract(FolderItem(out));
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("inside/escape.txt")));
    EXPECT_FALSE(QFileInfo::exists(absolute));
    // Clears up in case the check above failed. That check is an EXPECT, so the test goes on and
    // reaches this line.
    QFile::remove(absolute);
    // Only ok.txt may be linked to an extracted file. The other two entries stay in the list, but
    // their extracted item must be null and not point to a path outside the folder.
    for (int i = 0; i < archive.Count(); ++i) {
        const auto entry = archive.Items(i);
        if (entry->Name() == u"ok.txt") {
            EXPECT_FALSE(entry->ExtractedFolderItem().isNull());
        } else {
            EXPECT_TRUE(entry->ExtractedFolderItem().isNull()) << entry->Path().toStdString();
        }
    }
}

} // namespace
} // namespace wg
