/*
 * Checks how paths are converted between real, stored, colon and slash forms, how text is turned
 * into a FolderItem, and how a folder is emptied. The conversions are compared as plain strings
 * and need no files, so their paths need not exist. Resolution and emptying work on real files
 * below a temporary root, because their results depend on what is on disk. An empty text stays
 * empty in most conversions, and callers can use that to carry "no path" through; the change from
 * colons to slashes is the exception and gives "/".
 */
#include "foundation/KestinUtilities.h"

#include "support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <gtest/gtest.h>

using namespace wg;
namespace KU = wg::KestinUtilities;

namespace {
std::string str(const QString& text) { return text.toStdString(); }
QString q(const char* utf8) { return QString::fromUtf8(utf8); }
} // namespace

TEST(KestinStoredPaths, RealToStoredTable)
{
    struct Case { const char* real; const char* stored; };
    // The one change made is a missing leading "/", as for "home/ann". Blanks are not escaped.
    const Case cases[] = {
        {"/home/ann/Games/", "/home/ann/Games/"},     // a folder keeps its trailing "/"
        {"/home/ann/dialog.TLK", "/home/ann/dialog.TLK"},
        {"/home/ann/a:b", "/home/ann/a:b"},           // ":" is a name character here
        {"/My Games/x", "/My Games/x"},
        {"/", "/"},
        {"", ""},                                     // no path stays no path
        {"home/ann", "/home/ann"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.real);
        EXPECT_EQ(str(KU::ConvertRealPathToStoredPath(q(c.real))), c.stored);
    }
}

TEST(KestinStoredPaths, StoredToRealTable)
{
    struct Case { const char* stored; const char* real; };
    // A backslash before a blank is removed; a doubled leading "/" is kept as it is.
    const Case cases[] = {
        {"/home/ann/Games/", "/home/ann/Games/"},
        {"/home/ann/My\\ Games/", "/home/ann/My Games/"},   // the shell's escaped blank
        {"/home/ann/a:b", "/home/ann/a:b"},
        {"//home/ann/", "//home/ann/"},
        {"/", "/"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(str(KU::ConvertStoredPathToRealPath(q(c.stored))), c.real);
    }
}

TEST(KestinStoredPaths, AbsolutePathsRoundTrip)
{
    // Absolute paths only: "home/ann" would come back as "/home/ann".
    const char* paths[] = {"/home/ann/Games/", "/opt/Neverwinter Nights 2/dialog.TLK", "/a:b/c/", "/"};
    for (const char* p : paths) {
        SCOPED_TRACE(p);
        EXPECT_EQ(str(KU::ConvertStoredPathToRealPath(KU::ConvertRealPathToStoredPath(q(p)))), p);
    }
}

TEST(KestinStoredPaths, ColonPathConversionsTable)
{
    // Both tables share this type; the first reads "colon" as input, the second reads "slash".
    struct Case { const char* colon; const char* slash; };
    // Colons become slashes and a "/" goes in front unless there is one. Slashes already in the
    // text stay, so "HD:a/b" cannot be told from "HD:a:b" afterwards.
    const Case toSlash[] = {
        {"Macintosh HD:Games:", "/Macintosh HD/Games/"},
        {"", "/"},
        {"/already", "/already"},
        {"HD:a/b", "/HD/a/b"},
    };
    for (const Case& c : toSlash) {
        SCOPED_TRACE(c.colon);
        EXPECT_EQ(str(KU::ConvertColonPathToSlashPath(q(c.colon))), c.slash);
    }
    const Case toColon[] = {
        {"Macintosh HD:Games:", "/Macintosh HD/Games/"},
        {"", ""},
        {":Macintosh HD:", "//Macintosh HD/"},          // only one leading character goes
        {"My Disk:a", "/My\\ Disk/a"},
        {"rel:", "rel/"},
    };
    for (const Case& c : toColon) {
        SCOPED_TRACE(c.slash);
        EXPECT_EQ(str(KU::ConvertSlashPathToColonPath(q(c.slash))), c.colon);
    }
}

TEST(KestinStoredPaths, RelativePartsKeepTheirForm)
{
    // Unlike the stored path conversions, this one neither adds a leading "/" nor unescapes a
    // blank, so a part can still be joined to a folder.
    const char* parts[] = {"Atari/Neverwinter Nights 2/", "dialog.TLK", "a\\ b/", "/lead/"};
    for (const char* p : parts) {
        SCOPED_TRACE(p);
        EXPECT_EQ(str(KU::ConvertSlashesToPlatformSlashes(q(p))), p);
    }
}

TEST(KestinStoredPaths, QuotateIfSpacedPathTable)
{
    struct Case { const char* path; const char* shown; };
    // A blank anywhere puts quotes around the whole path. The quoting is not idempotent, so it
    // should be applied once.
    const Case cases[] = {
        {"/home/ann/Games", "/home/ann/Games"},
        {"/home/ann/My Games", "\"/home/ann/My Games\""},
        {"\"/a b\"", "\"\"/a b\"\""},     // already quoted: a second pair
        {"/a\tb", "/a\tb"},               // only the blank counts
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(str(KU::QuotateIfSpacedPath(q(c.path))), c.shown);
    }
}

// The tests append names directly to root(), so it has to end in "/".
class KestinPathResolution : public TempRootTest {};

TEST_F(KestinPathResolution, ExistingItemsInEveryForm)
{
    const QString spaced = writeFile(QStringLiteral("My Games/dialog.TLK"), "tlk");
    const QString odd = writeFile(QStringLiteral("odd(name)'s.2da"), "2da");
    // replace() works in place, so it is given a copy; "spaced" is still needed as the expected
    // path.
    const QString escapedSpace = QString(spaced).replace(QStringLiteral(" "), QStringLiteral("\\ "));
    const QString escapedOdd = root() + QStringLiteral("odd\\(name\\)\\'s.2da");
    struct Case { QString text; QString expected; };
    // Each text names an item that exists, and the result must be its plain path as it is on disk.
    // Escapes and percent codes are undone, "localhost" counts as this machine, and a folder keeps
    // its trailing "/". The last row must return the real spelling, "My Games/dialog.TLK", even on
    // a file system that tells letter case apart.
    const Case cases[] = {
        {spaced, spaced},
        {escapedSpace, spaced},
        {escapedOdd, odd},
        {QUrl::fromLocalFile(spaced).toString(QUrl::FullyEncoded), spaced},   // file:///.../My%20Games/...
        {QUrl::fromLocalFile(spaced).toString(), spaced},                      // file:///.../My Games/...
        {QStringLiteral("file://localhost") + QUrl::fromLocalFile(odd).path(QUrl::FullyEncoded), odd},
        {root() + QStringLiteral("My Games/"), root() + QStringLiteral("My Games/")},
        {root() + QStringLiteral("my games/DIALOG.tlk"), spaced},                   // names in another case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(str(c.text));
        const FolderItem item = KU::StringToFolderItem(c.text, true);
        // Ends the test before a null item is asked for its path.
        ASSERT_FALSE(item.isNull());
        EXPECT_TRUE(item.Exists());
        EXPECT_EQ(str(item.NativePath()), str(c.expected));
    }
}

TEST_F(KestinPathResolution, MissingItems)
{
    const QString missing = root() + QStringLiteral("nothing/here.txt");
    struct Case { QString text; bool mustExist; QString expected; };
    // With mustExist a missing path gives a null item; without it the path is returned although
    // nothing is there. Relative names, other schemes and other hosts are refused even then. So is
    // a name with a zero character inside, which system calls would cut short at "a".
    const Case cases[] = {
        {missing, true, QString()},
        {missing, false, missing},                                       // the first accepted form wins
        {QUrl::fromLocalFile(missing).toString(), true, QString()},
        {QUrl::fromLocalFile(missing).toString(), false, missing},
        {QStringLiteral("relative/name"), false, QString()},             // no absolute form at all
        {QString(), false, QString()},
        {QStringLiteral("http://example.invalid/x"), false, QString()},
        {QStringLiteral("file://otherhost/etc/hosts"), false, QString()},
        {root() + QStringLiteral("a") + QChar(0) + QStringLiteral("b"), false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(str(c.text) + (c.mustExist ? " must exist" : ""));
        const FolderItem item = KU::StringToFolderItem(c.text, c.mustExist);
        // A null item is expected to have an empty path, so refused texts need no separate check.
        EXPECT_EQ(str(item.path()), str(c.expected));
    }
}

TEST_F(KestinPathResolution, EmptyFolderLeavesTheFolderEmpty)
{
    // The tree holds what a simple delete loop could miss: nested folders, a hidden file, an empty
    // folder and a link to a folder outside.
    writeFile(QStringLiteral("target/a.txt"), "a");
    writeFile(QStringLiteral("target/sub/b.txt"), "b");
    writeFile(QStringLiteral("target/sub/deeper/c.txt"), "c");
    writeFile(QStringLiteral("target/.hidden"), "h");
    QDir().mkpath(root() + QStringLiteral("target/empty"));
    const QString outside = writeFile(QStringLiteral("outside/keep.txt"), "keep");
    // The first argument is what the link points at, the second the link itself. Without the link
    // the check on keep.txt would prove nothing, hence the ASSERT.
    ASSERT_TRUE(QFile::link(root() + QStringLiteral("outside"), root() + QStringLiteral("target/link")));

    KU::EmptyFolder(FolderItem(root() + QStringLiteral("target")));

    const QDir target(root() + QStringLiteral("target"));
    EXPECT_TRUE(target.exists());
    // Hidden and System are needed because entryList() leaves such entries out by default, and a
    // remaining ".hidden" would go unnoticed.
    EXPECT_TRUE(target.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty());
    // The link went, not what it pointed at.
    EXPECT_EQ(readFile(outside), QByteArray("keep"));
}

TEST_F(KestinPathResolution, EmptyFolderOnAFileDoesNothing)
{
    const QString file = writeFile(QStringLiteral("plain.txt"), "data");
    KU::EmptyFolder(FolderItem(file));
    EXPECT_EQ(readFile(file), QByteArray("data"));
    // A null item and a missing folder have nothing to compare afterwards; these calls pass by
    // returning normally.
    KU::EmptyFolder(FolderItem());
    KU::EmptyFolder(FolderItem(root() + QStringLiteral("absent")));
}
