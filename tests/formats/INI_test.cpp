// Settings files: the lenient reader, the writer and what a round trip keeps,
// the one-time backup, the whitelist, and the save through administrator
// rights for a file the user cannot write.
#include "formats/INI.h"

#include "platform/ProcessRunner.h"
#include "platform/RuntimeException.h"
#include "platform/Services.h"
#include "support/AccessList.h"
#include "support/FakePrivilegedRunner.h"
#include "support/FileSizeLimit.h"
#include "support/ReplaceFileHelper.h"
#include "support/ReadFault.h"
#include "support/ScriptedDialogService.h"
#include "support/TempRoot.h"
#include "TestPaths.h"
#include "TestTargetPaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace wg {
namespace {

// Drives INI through real files under a temporary root and compares exact bytes, answers and
// message texts. The usual path is to write a file, open it through load or Open, change it with
// Value, save it, and read the raw bytes back. Dialogs land in one scripted service that outlives
// a single test, so the fixture resets it before and after, and shownTexts reads what it recorded.
// Tests of the save with rights install another privileged runner for a scope. The cast here holds
// only while a ScriptedDialogService is the installed dialog service.
ScriptedDialogService& scriptedDialogs()
{
    return *static_cast<ScriptedDialogService*>(Services::installedDialogs());
}

// Gives the texts in the order they were asked, so a test can compare the whole sequence at once;
// an empty list means that nothing was shown since the last reset.
QStringList shownTexts()
{
    QStringList out;
    for (const auto& q : scriptedDialogs().asked)
        out << q.text;
    return out;
}

// Adds two things to the temporary root: a clean dialog record for the test, and locks that are
// taken off again even when a test stops at a failed ASSERT.
class INITest : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        scriptedDialogs().reset();
    }
    void TearDown() override
    {
        // The locks come off before the base class tears down, because an immutable file can be
        // neither changed nor deleted, not even by root.
        for (const QString& path : m_locked)
            setLocked(path, false);
        scriptedDialogs().reset();
        TempRootTest::TearDown();
    }

    // A file the program may not replace: read-only for a user, immutable for
    // the administrator (who may write any read-only file).
    void lock(const QString& path)
    {
        // The path is remembered as well as locked. Locking one path twice only lists it twice,
        // and unlocking it twice does no harm.
        setLocked(path, true);
        m_locked << path;
    }
    static void setLocked(const QString& path, bool locked)
    {
        // Mode bits do not stop root, so as root the lock has to be the file system's immutable
        // flag. For a plain user it is enough to take the owner's write bit away.
        if (geteuid() == 0)
            QProcess::execute(QStringLiteral("chattr"), {locked ? QStringLiteral("+i") : QStringLiteral("-i"), path});
        else
            QFile::setPermissions(path, locked ? QFile::ReadOwner : (QFile::ReadOwner | QFile::WriteOwner));
    }

    QStringList m_locked;
};

// Reads a text into a fresh object through a file.
struct Loaded {
    // Held by pointer, so a Loaded can be returned and moved without copying or moving the INI
    // object itself.
    std::unique_ptr<INI> ini = std::make_unique<INI>();
    QString path;
};

// Writes the bytes as given, with no conversion of line ends, then opens them without the create
// flag. A failure here is an EXPECT, so the calling test is marked failed but still gets an object
// back.
Loaded load(TempRootTest& /*fixture*/, const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // Closing flushes the buffered bytes; without it Open could read a file that is still empty or
    // cut short.
    f.close();
    Loaded l;
    l.path = path;
    EXPECT_TRUE(l.ini->Open(path, false));
    return l;
}

TEST_F(INITest, ReaderEdgeCases)
{
    struct Case {
        const char* name;
        QByteArray input;
        QString section;
        QString key;
        // Tells two answers apart: no value at all would mean that the key is missing, while an
        // empty string means that the key is there with nothing after it, as for "lonely".
        std::optional<QString> value;
    };
    // A header's name is the line without its opening bracket and its first closing one, and the
    // rest stays: "[A] ; note" gives "A ; note", and "[A]]" gives "A]". A key ends at the first
    // equals sign, so "k=a=b" gives the value "a=b". Blanks are cut around the key but kept in the
    // value. Lines above the first header, or below an empty one, belong to the section with the
    // empty name.
    const std::vector<Case> cases = {
        {"blanks around equals", "[A]\n  key  = v \n", "A", "key", QStringLiteral(" v ")},
        {"two equals", "[A]\nk=a=b\n", "A", "k", QStringLiteral("a=b")},
        {"no equals", "[A]\nlonely\n", "A", "lonely", QString()},
        {"leading equals", "[A]\n=v\n", "A", "", QStringLiteral("v")},
        {"above first header", "top=1\n[A]\nk=2\n", "", "top", QStringLiteral("1")},
        {"text after bracket", "[A] ; note\nk=1\n", "A ; note", "k", QStringLiteral("1")},
        {"no closing bracket", "[Open\nk=1\n", "Open", "k", QStringLiteral("1")},
        {"two closing brackets", "[A]]\nk=1\n", "A]", "k", QStringLiteral("1")},
        {"empty header goes nameless", "[A]\n[]\nk=1\n", "", "k", QStringLiteral("1")},
        {"repeated key keeps last", "[A]\nk=1\nk=2\n", "A", "k", QStringLiteral("2")},
        {"comment after value stays", "[A]\nk=1 ; c\n", "A", "k", QStringLiteral("1 ; c")},
        {"names ignore case", "[Main]\nPlayerFolder=x\n", "MAIN", "playerfolder", QStringLiteral("x")},
        {"tab before key", "[A]\n\tk=1\n", "A", "k", QStringLiteral("1")},
        {"high bytes kept", "[A]\nk=\xe9\xff\n", "A", "k", QString::fromLatin1("\xe9\xff")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same file name serves all cases; opening it for writing cuts it to nothing first, so
        // no bytes of the case before remain.
        Loaded l = load(*this, root() + QStringLiteral("t.ini"), c.input);
        EXPECT_EQ(l.ini->Value(c.section, c.key), c.value);
    }
}

// Windows-1252 both ways, every byte kept; a character the code page lacks
// (in a value, a key or a section name) refuses the save and writes nothing.
TEST_F(INITest, TextIsWindows1252BothWays)
{
    // 0x80 is the euro sign in Windows-1252 and 0x9F is Ÿ, unlike in Latin-1. 0x81 has no
    // character in the code page, so it is read as U+0081 and must come back as the same byte.
    const QByteArray bytes = "[Sec\x80]\r\nk=\x80\x81\x9F\xE9\xFF\r\n";
    Loaded l = load(*this, root() + QStringLiteral("w.ini"), bytes);
    EXPECT_EQ(l.ini->Value(QStringLiteral(u"Sec€"), QStringLiteral("k")), QStringLiteral(u"€\u0081Ÿéÿ"));
    ASSERT_TRUE(l.ini->Save(false));
    // The writer puts a blank line before a section header, which is the one difference from the
    // input here.
    EXPECT_EQ(readFile(l.path), "\r\n" + bytes);

    struct Case { QString section; QString key; QString value; const char* message; };
    const Case cases[] = {
        {QStringLiteral(u"Sec€"), QStringLiteral("k"), QStringLiteral(u"Ω"), "the value of k in [Sec€] holds \"Ω\""},
        {QStringLiteral(u"Sec€"), QStringLiteral(u"kΩ"), QStringLiteral("1"), "the key kΩ in [Sec€] holds \"kΩ\""},
        {QStringLiteral(u"日本"), QStringLiteral("k"), QStringLiteral("1"), "the section name [日本] holds \"日本\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Loaded anew for each case, since the value that cannot be stored would stay in the
        // object and be reported again in the next case.
        Loaded again = load(*this, root() + QStringLiteral("r.ini"), bytes);
        again.ini->Value(c.section, c.key, c.value);
        // The refusal comes as an exception, not as a false answer, and its message names the
        // place and the text that does not fit. Passing the call without an exception is a failure
        // of the test.
        try {
            (void)again.ini->Save(false);
            ADD_FAILURE() << "no refusal";
        } catch (const UnsupportedFormatException& e) {
            EXPECT_EQ(e.Message, QStringLiteral("The settings file cannot be saved: ") + QString::fromUtf8(c.message)
                                     + QStringLiteral(", with characters a settings file cannot store. Nothing was written."));
        }
        // The text must be converted before the file is touched: the old bytes are still there in
        // full after the refusal.
        EXPECT_EQ(readFile(again.path), bytes);
    }
}

TEST_F(INITest, HeaderFormsAndMergedSections)
{
    // Mixes the three line ends CR, LF and CRLF in one text; each of them ends a line. The second
    // [A] adds to the first one instead of starting a new section or replacing it.
    Loaded l = load(*this, root() + QStringLiteral("m.ini"),
                    "; comment\r\n# other\r\n\r\n[Empty]\r[A]\nx=1\r\n[B]\ny=2\n[A]\rz=3\r\n");
    // The argument has no effect on the list. [Empty] is missing from it, since a header alone
    // makes no section; a section begins to exist with its first key.
    EXPECT_EQ(l.ini->CatGetKeys(QStringLiteral("ignored")), (QStringList{"A", "B"}));
    EXPECT_FALSE(l.ini->HasCategory(QStringLiteral("Empty")));
    // With an empty name Count gives the number of sections, here A and B, and not the number of
    // keys in the nameless section. With a name it gives that section's keys, and 0 for an unknown
    // section.
    EXPECT_EQ(l.ini->Count(QString()), 2);
    EXPECT_EQ(l.ini->Count(QStringLiteral("A")), 2);
    EXPECT_EQ(l.ini->Count(QStringLiteral("missing")), 0);
    // Indexes start at 0 and follow the order of reading: x from the first [A] is 0, and z from
    // the second one is 1.
    EXPECT_EQ(l.ini->Key(QStringLiteral("A"), 1), QStringLiteral("z"));
    EXPECT_EQ(l.ini->Category(0), QStringLiteral("A"));
    // Section and key names are both found whatever their case.
    EXPECT_TRUE(l.ini->HasKey(QStringLiteral("b"), QStringLiteral("Y")));
    EXPECT_FALSE(l.ini->HasKey(QStringLiteral("B"), QStringLiteral("x")));
}

TEST_F(INITest, WriterShapeAndWhatARoundTripLoses)
{
    // Holds one example of each thing the writer changes: a comment, blanks around a key, a key
    // without an equals sign, a header with no keys, text after a bracket, a repeated section and
    // a last line ended by CR alone.
    Loaded l = load(*this, root() + QStringLiteral("w.ini"),
                    "top=1\n; gone\n[A]\n  k  = v \nlonely\n=lead\n[Empty]\n\n[B ] x\nb=2\n[A]\nk2=3\r");
    ASSERT_TRUE(l.ini->Save(false));
    // The nameless section comes first, with no header and no blank line. "lonely" gains its
    // equals sign, the comment and [Empty] are gone, k2 has moved up into the first [A], and "[B ]
    // x" is written back as "[B  x]", with both blanks kept.
    EXPECT_EQ(readFile(l.path), QByteArray("top=1\r\n"
                                           "\r\n[A]\r\nk= v \r\nlonely=\r\n=lead\r\nk2=3\r\n"
                                           "\r\n[B  x]\r\nb=2\r\n"));
    // A second object reads the written text, so what is checked is the file and not the first
    // object's memory.
    INI again;
    ASSERT_TRUE(again.Open(l.path, false));
    EXPECT_EQ(again.Value(QString(), QStringLiteral("top")), QStringLiteral("1"));
    EXPECT_EQ(again.Value(QStringLiteral("A"), QStringLiteral("lonely")), QString());
    EXPECT_EQ(again.Value(QStringLiteral("B  x"), QStringLiteral("b")), QStringLiteral("2"));
}

TEST_F(INITest, OlderFileWithEmptyHeaderReadsAsNameless)
{
    Loaded l = load(*this, root() + QStringLiteral("o.ini"), "\r\n[]\r\nk=1\r\n");
    EXPECT_EQ(l.ini->Value(QString(), QStringLiteral("k")), QStringLiteral("1"));
    ASSERT_TRUE(l.ini->Save(false));
    // The empty header is not written again: a nameless section is marked by standing at the top,
    // so the file shrinks to its one key line.
    EXPECT_EQ(readFile(l.path), QByteArray("k=1\r\n"));
}

TEST_F(INITest, EmptyAndCommentOnlyFilesWriteNothing)
{
    // An empty file gets no backup; a file of comments gets one, as it was.
    const QByteArray inputs[] = {QByteArray(), QByteArray("; only\n\n  # more\n[Header]\n")};
    for (int i = 0; i < 2; ++i) {
        const QString name = QStringLiteral("e%1").arg(i);
        Loaded l = load(*this, root() + name + QStringLiteral(".ini"), inputs[i]);
        // A file without any keys still counts as opened; Opened tells that the object is loaded,
        // not that it has content.
        EXPECT_TRUE(l.ini->Opened());
        EXPECT_EQ(l.ini->CatCount(), 0);
        ASSERT_TRUE(l.ini->Save(true));
        // The save of a loaded object with no sections succeeds and leaves a file of zero bytes,
        // so in the second round the comments survive in the backup alone.
        EXPECT_EQ(readFile(l.path), QByteArray());
        EXPECT_EQ(QFile::exists(root() + name + QStringLiteral(".bak")), i == 1);
    }
}

TEST_F(INITest, MessagesShowOnlyWhenDebugging)
{
    INI quiet;
    // Debug is off by default: the failed lookup gives its empty answer and no message.
    EXPECT_EQ(quiet.Value(QStringLiteral("S"), QStringLiteral("k")), std::nullopt);
    EXPECT_TRUE(scriptedDialogs().asked.isEmpty());

    INI ini;
    ini.Debug = true;
    // The order of these calls is part of the test, as the messages are compared as one list. Key
    // and Category on a fresh object report that nothing is loaded; the lookup by Value after them
    // already reports an invalid category, and from then on the object counts as opened.
    EXPECT_EQ(ini.Key(QStringLiteral("S"), 0), QString());
    EXPECT_EQ(ini.Category(0), QString());
    EXPECT_EQ(ini.Value(QStringLiteral("S"), QStringLiteral("k")), std::nullopt);
    EXPECT_TRUE(ini.Opened());
    // Setting an empty value creates both the section and the key, so reading it back gives an
    // empty string and no message, unlike the missing key k on the next lookup.
    ini.Value(QStringLiteral("S"), QStringLiteral("a"), QString());
    EXPECT_EQ(ini.Value(QStringLiteral("S"), QStringLiteral("a")), QString());
    EXPECT_EQ(ini.Value(QStringLiteral("S"), QStringLiteral("k")), std::nullopt);
    // S holds one key, so index 1 is the first one past the end; the answer is an empty string,
    // not an exception.
    EXPECT_EQ(ini.Key(QStringLiteral("S"), 1), QString());
    EXPECT_EQ(ini.Key(QStringLiteral("T"), 0), QString());
    EXPECT_EQ(ini.Category(0), QStringLiteral("S"));
    EXPECT_EQ(ini.Category(1), QString());
    // Open is refused although no file was ever opened here: content put in by Value is enough to
    // make the object count as opened, and loading over it is not allowed.
    EXPECT_FALSE(ini.Open(root() + QStringLiteral("x.ini"), true));
    EXPECT_EQ(shownTexts(), (QStringList{
                                "INI file not loaded.",
                                "INI file not loaded.",
                                "Invalid category, S.",
                                "Invalid key, k, in category, S.",
                                "Key index out of bounds in category, S.",
                                "Invalid category, T.",
                                "Category index out of bounds.",
                                "INI file is opened.  Close first or create new object.",
                            }));
}

TEST_F(INITest, OpenAnswers)
{
    struct Case {
        const char* name;
        bool exists;
        bool create;
        bool answer;
        // Null stands for no message at all.
        const char* message;
    };
    const Case cases[] = {
        {"missing without create", false, false, false, "INI file, c.ini, does not exist."},
        {"missing with create", false, true, true, nullptr},
        {"present", true, false, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scriptedDialogs().reset();
        const QString path = root() + QStringLiteral("c.ini");
        // Clears what an earlier case left, since the case with create makes the file on disk
        // itself and the missing cases need it gone.
        QFile::remove(path);
        if (c.exists)
            writeFile(QStringLiteral("c.ini"), "[A]\nk=1\n");
        INI ini;
        ini.Debug = true;
        EXPECT_EQ(ini.Open(FolderItem(path), c.create), c.answer);
        EXPECT_EQ(ini.Opened(), c.answer);
        // Opened through a FolderItem, the message gives the bare file name; opened through a
        // path, as below, it gives the whole path as it was passed.
        EXPECT_EQ(shownTexts(), c.message ? QStringList{QString::fromLatin1(c.message)} : QStringList());
        if (c.create) {
            EXPECT_TRUE(QFile::exists(path));
        }
    }
    INI byPath;
    byPath.Debug = true;
    scriptedDialogs().reset();
    EXPECT_FALSE(byPath.Open(root() + QStringLiteral("none.ini"), false));
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("INI file, ") + root() + QStringLiteral("none.ini, does not exist.")});
}

// Close saves but does not empty the object, so it still counts as opened and cannot be used for a
// second file. Another file needs a new object.
TEST_F(INITest, OpenAfterCloseIsRefused)
{
    Loaded l = load(*this, root() + QStringLiteral("r.ini"), "[A]\nk=1\n");
    l.ini->Value(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"));
    EXPECT_TRUE(l.ini->Close());
    EXPECT_EQ(readFile(l.path), QByteArray("\r\n[A]\r\nk=2\r\n"));
    EXPECT_TRUE(l.ini->Opened());
    EXPECT_FALSE(l.ini->Open(l.path, false));
}

TEST_F(INITest, SaveWithoutFileOfRecordFails)
{
    INI ini;
    ini.Value(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("1"));
    // Content with no file to put it in is an error of the caller and throws, from Close as well
    // as from Save. An object with neither content nor file only answers false.
    EXPECT_THROW((void)ini.Save(false), NilObjectException);
    EXPECT_THROW((void)ini.Close(), NilObjectException);
    EXPECT_FALSE(INI().Save(false));
}

TEST_F(INITest, OneTimeBackup)
{
    const QString path = writeFile(QStringLiteral("nwn2.ini"), "[A]\nk=1\n");
    INI ini;
    ASSERT_TRUE(ini.Open(path, false));
    ini.Value(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"));
    ASSERT_TRUE(ini.Save(true));
    ini.Value(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("3"));
    ASSERT_TRUE(ini.Save(true));
    // The second save finds nwn2.bak and leaves it alone, so it holds k=1, the text from before
    // the first save. Had the second save renewed it, it would hold k=2.
    EXPECT_EQ(readFile(root() + QStringLiteral("nwn2.bak")), QByteArray("[A]\nk=1\n"));
    EXPECT_EQ(readFile(path), QByteArray("\r\n[A]\r\nk=3\r\n"));

    // The backup's name replaces only what follows the last dot, so "a.client.cfg" gives
    // "a.client.bak". A name without a dot gets "bak" put straight behind it: "noext" gives
    // "noextbak".
    const QString dotted = writeFile(QStringLiteral("a.client.cfg"), "k=1\n");
    const QString plain = writeFile(QStringLiteral("noext"), "k=1\n");
    for (const QString& p : {dotted, plain}) {
        INI other;
        ASSERT_TRUE(other.Open(p, false));
        ASSERT_TRUE(other.Save(true));
    }
    EXPECT_TRUE(QFile::exists(root() + QStringLiteral("a.client.bak")));
    EXPECT_TRUE(QFile::exists(root() + QStringLiteral("noextbak")));
}

// The backup keeps the settings file's mode bits: a private file's backup
// is no more readable than the file.
TEST_F(INITest, BackupKeepsTheFilesMode)
{
    for (const mode_t mode : {mode_t(0600), mode_t(0640)}) {
        SCOPED_TRACE(mode);
        const QString path = writeFile(QStringLiteral("nwn2.ini"), "[A]\nk=1\n");
        // A backup left by the round before would be kept as it is, and the second mode would then
        // be checked against the first round's file.
        QFile::remove(root() + QStringLiteral("nwn2.bak"));
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        INI ini;
        ASSERT_TRUE(ini.Open(path, false));
        ini.Value(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"));
        ASSERT_TRUE(ini.Save(true));
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(root() + QStringLiteral("nwn2.bak")).constData(), &info), 0);
        // The mask keeps the permission bits and the setuid, setgid and sticky bits, and leaves
        // out the file type that st_mode also carries.
        EXPECT_EQ(info.st_mode & 07777, mode);
        EXPECT_EQ(readFile(root() + QStringLiteral("nwn2.bak")), QByteArray("[A]\nk=1\n"));
    }
}

// The backup is made through the checked read: a read that fails or ends
// before the file's size is no backup, and the save it was asked for stops
// there, saying why, with the file as it was.
TEST_F(INITest, BackupWhoseReadFailsStopsTheSave)
{
    for (const auto kind : {test::ReadFault::Error, test::ReadFault::Short}) {
        SCOPED_TRACE(int(kind));
        const QString path = writeFile(QStringLiteral("nwn2.ini"), "[A]\nk=1\n");
        QFile::remove(root() + QStringLiteral("nwn2.bak"));
        INI ini;
        ASSERT_TRUE(ini.Open(path, false));
        ini.Value(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"));
        {
            // The fault is set after Open, so the settings themselves are read whole and only the
            // reading for the backup fails. It ends with the block, before the test reads the file
            // again.
            const test::ReadFault fault(path, 3, kind);
            EXPECT_FALSE(ini.Save(true));
        }
        // Both kinds give the same reason: a read that ends early is reported as an input/output
        // error too, instead of passing as a shorter file.
        EXPECT_EQ(ini.saveError(), QStringLiteral("its backup nwn2.bak could not be made: Input/output error"));
        EXPECT_FALSE(QFile::exists(root() + QStringLiteral("nwn2.bak")));
        EXPECT_EQ(readFile(path), QByteArray("[A]\nk=1\n"));
    }
}

// A long settings-file name (251 bytes, near the system's 255) is backed
// up too: the copy's temporary name is cut to fit, and none is left.
TEST_F(INITest, BackupOfALongNamedFile)
{
    // 247 letters and ".ini" make 251 bytes, and so does the name of the backup. A temporary name
    // that added a process number and a suffix to all of it would pass 255 and be refused by the
    // system.
    const QString stem = QString(247, u'a');
    const QString path = writeFile(stem + QStringLiteral(".ini"), "[A]\nk=1\n");
    INI ini;
    ASSERT_TRUE(ini.Open(path, false));
    ini.Value(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"));
    EXPECT_TRUE(ini.Save(true)) << ini.saveError().toStdString();
    EXPECT_EQ(readFile(root() + stem + QStringLiteral(".bak")), QByteArray("[A]\nk=1\n"));
    // The two files are the settings file and its backup. Hidden files are listed too, as the
    // temporary names begin with a dot.
    EXPECT_EQ(QDir(root()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file left";
}

// A backup copy killed before its rename leaves a hidden temporary file of a
// process that is gone: the next backup there clears it, and keeps a running
// process's.
TEST_F(INITest, AKilledBackupsTemporaryFileGoesAtTheNextBackup)
{
    // Gets the number of a process that has surely ended. The child leaves through _exit, so it
    // runs none of the test program's exit handlers and flushes none of its buffers.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    // An ended child keeps its process number until it has been waited for, and would still look
    // alive to a check by number.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const QString path = writeFile(QStringLiteral("nwn2.ini"), "[A]\nk=1\n");
    const QString litter = QStringLiteral(".nwn2.bak.%1-k1.tmp").arg(child);
    // This test's own process is the running one, so this file must stay while the one with the
    // child's number goes.
    const QString running = QStringLiteral(".nwn2.bak.%1-r1.tmp").arg(::getpid());
    writeFile(litter, "half");
    writeFile(running, "half");
    INI ini;
    ASSERT_TRUE(ini.Open(path, false));
    ini.Value(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"));
    ASSERT_TRUE(ini.Save(true)) << ini.saveError().toStdString();
    EXPECT_EQ(readFile(root() + QStringLiteral("nwn2.bak")), QByteArray("[A]\nk=1\n"));
    EXPECT_FALSE(QFile::exists(root() + litter));
    EXPECT_TRUE(QFile::exists(root() + running));
}

// The backup is no more open than the file: it keeps the file's access ACL
// (whose mask the mode bits alone would turn into the group's rights) and its
// group. Root gives any group; the ACL needs a file system that keeps one.
TEST_F(INITest, BackupKeepsTheFilesAccessListAndGroup)
{
    const QString path = writeFile(QStringLiteral("nwn2.ini"), "[A]\nk=1\n");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    // user::rw-, user:4321:r--, group::---, mask::r--, other::---
    const QByteArray acl = test::aclBytes({{0x01, 6, 0xFFFFFFFF}, {0x02, 4, 4321}, {0x04, 0, 0xFFFFFFFF},
                                           {0x10, 4, 0xFFFFFFFF}, {0x20, 0, 0xFFFFFFFF}});
    if (::setxattr(QFile::encodeName(path).constData(), "system.posix_acl_access", acl.constData(), size_t(acl.size()),
                   0) != 0)
        GTEST_SKIP() << "this file system keeps no access lists";
    // The group bits of 0640 show the mask here, r--, while the group's own entry grants nothing.
    // A backup with the mode but without the list would let the group read.
    const bool asRoot = ::geteuid() == 0;
    if (asRoot)
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), uid_t(-1), 4321), 0);
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    INI ini;
    ASSERT_TRUE(ini.Open(path, false));
    ini.Value(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"));
    ASSERT_TRUE(ini.Save(true)) << ini.saveError().toStdString();
    const QByteArray backup = QFile::encodeName(root() + QStringLiteral("nwn2.bak"));
    // Larger than the list needs; the call returns the length really used, and the rest is cut off
    // before comparing.
    QByteArray kept(256, '\0');
    const ssize_t size = ::getxattr(backup.constData(), "system.posix_acl_access", kept.data(), size_t(kept.size()));
    ASSERT_GE(size, 0) << "the backup has no access list";
    kept.truncate(size);
    EXPECT_EQ(kept.toHex().toStdString(), acl.toHex().toStdString());
    struct stat info {};
    ASSERT_EQ(::stat(backup.constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode_t(0640));
    EXPECT_EQ(info.st_gid, before.st_gid);
    EXPECT_EQ(readFile(root() + QStringLiteral("nwn2.bak")), QByteArray("[A]\nk=1\n"));
}

// A backup's name held by anything that is not a backup keeps nothing of the
// file: a link to nothing, a link to another file, a folder. The save asked
// to keep a backup stops and says so, the file as it was; and the helper with
// rights is never told that a backup exists.
TEST_F(INITest, ABackupNameHeldByWhatIsNoBackupIsNoBackup)
{
    struct Case {
        const char* name;
        // Makes the obstacle at the path of the backup it is given. Each case has a folder of its
        // own, so no obstacle meets another.
        std::function<void(const QByteArray&)> make;
    };
    const QString other = writeFile(QStringLiteral("elsewhere.txt"), "another file");
    const Case cases[] = {
        {"a link to nothing", [](const QByteArray& at) { ASSERT_EQ(::symlink("nowhere", at.constData()), 0); }},
        {"a link to another file",
         [&](const QByteArray& at) { ASSERT_EQ(::symlink(QFile::encodeName(other).constData(), at.constData()), 0); }},
        {"a folder", [](const QByteArray& at) { ASSERT_EQ(::mkdir(at.constData(), 0755), 0); }},
    };
    const QString reason = QStringLiteral("its backup nwn2.bak could not be made: its name is held by something that "
                                          "is no backup (a link, a folder or a device)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = root() + QString::fromLatin1(c.name).replace(u' ', u'-');
        QDir().mkpath(folder);
        // writeFile takes a path relative to the root, so the root's part is cut off the front of
        // the folder.
        const QString path = writeFile(folder.mid(root().size()) + QStringLiteral("/nwn2.ini"), "[A]\nk=1\n");
        c.make(QFile::encodeName(folder + QStringLiteral("/nwn2.bak")));
        INI ini;
        ASSERT_TRUE(ini.Open(path, false));
        ini.Value(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"));
        EXPECT_FALSE(ini.Save(true));
        EXPECT_EQ(ini.saveError(), reason);
        EXPECT_EQ(readFile(path), QByteArray("[A]\nk=1\n"));
        // Shows that the backup was not written through the link into the file it points to.
        EXPECT_EQ(readFile(other), QByteArray("another file"));

        // The file the program may not replace goes to the helper, refused
        // the writing in place that only a backup allows.
        lock(path);
        FakePrivilegedRunner runner;
        const ScopedService<PrivilegedRunner> guard(&runner, Services::setPrivileged, Services::installedPrivileged);
        EXPECT_FALSE(ini.Save(true));
        ASSERT_EQ(runner.requests().size(), 1);
        // Without a backup the helper may not rewrite the file in place, as a write broken off
        // halfway would then leave no whole copy. The request still goes out, but without that
        // option.
        EXPECT_FALSE(runner.requests().first().arguments.contains(QStringLiteral("--in-place")))
            << runner.requests().first().arguments.join(u' ').toStdString();
        EXPECT_EQ(readFile(other), QByteArray("another file"));
    }
}

TEST_F(INITest, WhitelistLimitsWriting)
{
    Loaded l = load(*this, root() + QStringLiteral("l.ini"), "[A]\na=1\nb=2\n[B]\nc=3\n");
    // Once a limit is set, loaded keys that it does not name are left out, in other sections too:
    // a goes from A, and c from B, whose header stays. The key set through Value after the limit
    // is written without being named in it.
    l.ini->setFieldLimit(QStringLiteral("A"), QStringLiteral("b"));
    l.ini->Value(QStringLiteral("C"), QStringLiteral("new"), QStringLiteral("4"));
    ASSERT_TRUE(l.ini->Save(false));
    EXPECT_EQ(readFile(l.path), QByteArray("\r\n[A]\r\nb=2\r\n\r\n[B]\r\n\r\n[C]\r\nnew=4\r\n"));
}

TEST_F(INITest, LiveSectionMapAndImportBuffer)
{
    Loaded l = load(*this, root() + QStringLiteral("d.ini"), "[A]\nk=1\n");
    // The pointer leads to the object's own section, not to a copy: a key inserted through it is
    // seen by Value at once. An unknown section gives null, so the result has to be checked before
    // use.
    INI::Section* a = l.ini->CatGetDictionary(QStringLiteral("a"));
    ASSERT_NE(a, nullptr);
    a->insert(QStringLiteral("added"), QStringLiteral("x"));
    EXPECT_EQ(l.ini->Value(QStringLiteral("A"), QStringLiteral("added")), QStringLiteral("x"));
    EXPECT_EQ(l.ini->CatGetDictionary(QStringLiteral("none")), nullptr);

    // An object without a file serves as a plain container. Asking it for counts or sections while
    // it is empty is allowed and gives 0 or null.
    INI buffer;
    EXPECT_EQ(buffer.CatCount(), 0);
    EXPECT_EQ(buffer.CatGetDictionary(QStringLiteral("A")), nullptr);
    for (const QString& name : l.ini->CatGetKeys(QString()))
        for (const auto& [k, v] : *l.ini->CatGetDictionary(name))
            buffer.Value(name, k, v);
    EXPECT_EQ(buffer.Count(QStringLiteral("A")), 2);

    INI init;
    // Binds the object to a file without reading it, so the file need not exist; the save then
    // creates it, empty as there is no content.
    init.InitializeData(FolderItem(root() + QStringLiteral("fresh.ini")));
    EXPECT_TRUE(init.Opened());
    EXPECT_TRUE(init.Save(false));
    EXPECT_EQ(readFile(root() + QStringLiteral("fresh.ini")), QByteArray());
}

TEST_F(INITest, FailedWriteKeepsTheOldFile)
{
    // A folder where the file should be: nothing can replace it.
    QDir(root()).mkpath(QStringLiteral("dir.ini"));
    INI ini;
    ini.Debug = true;
    ini.InitializeData(FolderItem(root() + QStringLiteral("dir.ini")));
    ini.Value(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("1"));
    // The object has a file of record, so a write that cannot be done comes back as false and not
    // as the exception for a missing file.
    EXPECT_FALSE(ini.Close());
    EXPECT_TRUE(QFileInfo(root() + QStringLiteral("dir.ini")).isDir());
}

// A file the user may write in a folder that takes no new file (a game's
// install): saved in place, without asking for rights, and its reason kept
// for the window when a save fails.
TEST_F(INITest, AWritableFileInALockedFolderIsSavedWithoutRights)
{
    const QString target = writeFile(QStringLiteral("game/nwn.ini"), "[A]\r\nk=1\r\n");
    const QString folder = root() + QStringLiteral("game");
    const bool asRoot = geteuid() == 0;
    // Locked in this way the folder takes no new, renamed or deleted entries, while the file
    // inside can still be written. This rules out the usual way of writing a new file and renaming
    // it over the old one.
    if (asRoot ? QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), folder}) != 0
               : !QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner))
        GTEST_SKIP() << "the folder cannot be locked here";
    // Runs on every way out of the test, a failed ASSERT included; a folder left locked could not
    // be emptied afterwards.
    const auto unlock = qScopeGuard([&] {
        if (asRoot)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), folder});
        else
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    // Nothing is queued in the fake, as it is there only to show that no request was made.
    FakePrivilegedRunner runner;
    const ScopedService<PrivilegedRunner> guard(&runner, Services::setPrivileged, Services::installedPrivileged);
    INI ini;
    ASSERT_TRUE(ini.Open(target, false));
    ini.Value(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"));

    EXPECT_TRUE(ini.Save(false)) << ini.saveError().toStdString();
    EXPECT_EQ(ini.saveError(), QString());
    EXPECT_FALSE(ini.handedToPrivilegedWrite());
    EXPECT_TRUE(runner.requests().isEmpty());
    EXPECT_EQ(readFile(target), QByteArray("\r\n[A]\r\nk=2\r\n"));
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("nwn.ini")});
    // The write in place goes through a journal in this folder, and a save that succeeds leaves
    // nothing behind in it.
    EXPECT_TRUE(QDir(root() + QStringLiteral("UserData/Save backups")).isEmpty());

    // With 5000 letters the new content is 5011 bytes, well over the limit of 1024. The limit is
    // lifted at the end of the block, before the checks that follow.
    ini.Value(QStringLiteral("A"), QStringLiteral("k"), QString(5000, u'x'));
    {
        const FileSizeLimit full(1024);
        EXPECT_FALSE(ini.Save(false));
    }
    // The new content is made in the journal first, and the limit stops it there.
    EXPECT_EQ(ini.saveError().toStdString(),
              (QStringLiteral("The file ") + target +
               QStringLiteral(" could not be written in place: its new content could not be made in \"Save backups\" "
                              "in ") +
               root() + QStringLiteral("UserData: File too large. The file is unchanged."))
                  .toStdString());
    EXPECT_EQ(readFile(target), QByteArray("\r\n[A]\r\nk=2\r\n"));
    EXPECT_TRUE(runner.requests().isEmpty());
}

// A child rewriting the file in a loop is killed; the file is always one
// whole version, never a torn one.
TEST_F(INITest, KilledWriterLeavesAWholeFile)
{
    const QString path = writeFile(QStringLiteral("kill.ini"), "[A]\nk=old\n");
    QProcess child;
    child.setProgram(QStringLiteral(WG_INI_WRITE_LOOP));
    child.setArguments({path});
    child.start();
    ASSERT_TRUE(child.waitForStarted());
    // Waits for the child's first output before killing it, so the kill does not come before the
    // child has begun its work. The wait ends after 20 seconds.
    ASSERT_TRUE(child.waitForReadyRead(20000));
    child.kill();
    ASSERT_TRUE(child.waitForFinished());
    INI ini;
    ASSERT_TRUE(ini.Open(path, false));
    const std::optional<QString> value = ini.Value(QStringLiteral("A"), QStringLiteral("k"));
    ASSERT_TRUE(value.has_value());
    // The old text is a proper result as well, if no rewrite was finished by then. Otherwise the
    // two keys must belong together: with round=1234 the value must be 20234 characters long,
    // which a file cut short or mixed from two rounds would not give.
    if (*value != QStringLiteral("old")) {
        const std::optional<QString> round = ini.Value(QStringLiteral("A"), QStringLiteral("round"));
        ASSERT_TRUE(round.has_value());
        EXPECT_EQ(value->size(), 20000 + round->toInt() % 1000);
    }
}

// Every real settings file comes back with every section, key and value.
TEST_F(INITest, RealFilesRoundTrip)
{
    const QDir dir(QStringLiteral(WG_REALDATA_DIR "/ini"));
    if (!dir.exists())
        GTEST_SKIP() << "no real settings files";
    const QStringList names = dir.entryList(QDir::Files);
    // A missing folder skips the test, but a folder that is there and empty fails it, so the test
    // cannot pass without having compared anything.
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        INI original;
        ASSERT_TRUE(original.Open(dir.filePath(name), false));
        ASSERT_GT(original.CatCount(), 0);
        INI copy;
        // The copy is bound to a new file and filled key by key through Value, so the real files
        // are only read and the setter is tested along with the writer.
        copy.InitializeData(FolderItem(root() + name));
        for (const QString& section : original.CatGetKeys(QString()))
            for (const auto& [k, v] : *original.CatGetDictionary(section))
                copy.Value(section, k, v);
        ASSERT_TRUE(copy.Save(false));
        INI reread;
        ASSERT_TRUE(reread.Open(root() + name, false));
        // The order of the sections has to match as well, and below it the order of keys and
        // values within each section.
        ASSERT_EQ(reread.CatGetKeys(QString()), original.CatGetKeys(QString()));
        for (const QString& section : original.CatGetKeys(QString())) {
            const INI::Section* want = original.CatGetDictionary(section);
            const INI::Section* got = reread.CatGetDictionary(section);
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(got->keys(), want->keys());
            EXPECT_EQ(got->values(), want->values());
        }
    }
}

// Simulates the administrator approving: unlocks the target and runs the
// replace helper with the test's own rights.
class ApprovingRunner final : public PrivilegedRunner {
public:
    explicit ApprovingRunner(QString target) : m_target(std::move(target)) {}
    ProcessResult runPrivileged(const ProcessRequest& request) override
    {
        // Recorded before the helper runs, so the request can be checked even if the helper fails.
        requests << request;
        // The immutable flag would stop the replacement even for root. A read-only file needs no
        // such step, as its mode does not keep it from being replaced by a rename in a folder that
        // can be written.
        if (geteuid() == 0)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_target});
        RealProcessRunner real;
        return real.run(request);
    }
    QList<ProcessRequest> requests;

private:
    QString m_target;
};

TEST_F(INITest, PrivilegedWriteReplacesOddPathsThroughTheHelper)
{
    const QString helper = installReplaceFileHelper();
    // The last name holds quotes, a variable, a command in backticks and a semicolon. If the path
    // ever went through a shell, the command would leave a file called pwned, which is looked for
    // below in both likely places.
    const QStringList folders = {QStringLiteral("plain"), QStringLiteral("with blank"),
                                 QStringLiteral("quote ' \" $HOME `touch pwned` ;x")};
    for (const QString& folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        QDir(root()).mkpath(folder);
        // The helper takes a settings file only in a game's folder.
        writeFile(folder + QStringLiteral("/nwn2main.exe"), "MZ");
        const QString target = root() + folder + QStringLiteral("/nwn2 $x.ini");
        writeFile(folder + QStringLiteral("/nwn2 $x.ini"), "[A]\nk=1\n");
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        lock(target);
        ApprovingRunner runner(target);
        const ScopedService<PrivilegedRunner> guard(&runner, Services::setPrivileged, Services::installedPrivileged);
        INI ini;
        ASSERT_TRUE(ini.Open(target, false));
        ini.Value(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"));
        // The answer is false although the helper does replace the file: Save reports only a write
        // of its own, so a caller cannot take false alone to mean that the file is unchanged.
        EXPECT_FALSE(ini.Save(true));
        ASSERT_EQ(runner.requests.size(), 1);
        const ProcessRequest& r = runner.requests.first();
        EXPECT_EQ(r.program, helper);
        // The backup beside it exists, so a bind-mounted file may be rewritten in place.
        EXPECT_EQ(r.arguments, (QStringList{QStringLiteral("--size"), QStringLiteral("12"),
                                            QStringLiteral("--in-place"), QStringLiteral("--"), target}));
        EXPECT_EQ(r.standardInput, QByteArray("\r\n[A]\r\nk=2\r\n"));
        EXPECT_EQ(readFile(target), QByteArray("\r\n[A]\r\nk=2\r\n"));
        // The mask takes the owner, group and other bits and drops Qt's separate bits for the
        // current user, which depend on who runs the test.
        EXPECT_EQ(QFile::permissions(target) & 0x7077, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        EXPECT_EQ(readFile(root() + folder + QStringLiteral("/nwn2 $x.bak")), QByteArray("[A]\nk=1\n"));
        // The three files are the game's program, the settings file and its backup.
        EXPECT_EQ(QDir(root() + folder).entryList(QDir::Files | QDir::Hidden).size(), 3) << "no temporary file left";
        EXPECT_FALSE(QFile::exists(root() + QStringLiteral("pwned")));
        EXPECT_FALSE(QFile::exists(QDir::currentPath() + QStringLiteral("/pwned")));
        EXPECT_TRUE(scriptedDialogs().asked.isEmpty());
        // The file of record is still the target: a second save goes the same way.
        lock(target);
        EXPECT_FALSE(ini.Save(false));
        EXPECT_EQ(runner.requests.size(), 2);
    }
}

TEST_F(INITest, PrivilegedWriteRefusedKeepsTheTarget)
{
    struct Case {
        const char* name;
        ProcessResult result;
        QString message;
    };
    // pkexec ends with 126 when the user dismisses the request and with 127 when it is not
    // authorized. Any other code comes from the program it ran, as the 1 of the full disk does
    // here.
    ProcessResult dismissed;
    dismissed.started = true;
    dismissed.exitCode = 126;
    ProcessResult refused;
    refused.started = true;
    refused.exitCode = 127;
    refused.standardError = "Error executing command as another user: Not authorized\n\nThis incident has been "
                            "reported.\n";
    // Left as constructed: nothing was started, so there is no exit code to judge.
    ProcessResult notStarted;
    ProcessResult diskFull;
    diskFull.started = true;
    diskFull.exitCode = 1;
    diskFull.standardError = "No space left on device\n";
    const QString target = writeFile(QStringLiteral("locked.ini"), "[A]\nk=1\n");
    // Of a longer error text only the first line is quoted, so the note about the incident is left
    // out, and the line end after the disk error is cut.
    const Case cases[] = {
        {"dismissed", dismissed, QStringLiteral("User Cancelled it!")},
        {"refused", refused,
         QStringLiteral("The system's polkit refused the request for administrator rights, or it is not running (its "
                        "daemon, or an authentication agent in your session). pkexec said: \"Error executing command "
                        "as another user: Not authorized\"")},
        {"not started", notStarted,
         QStringLiteral("Administrator rights are asked for through pkexec (polkit), and pkexec could not be "
                        "started. Install it (the package \"pkexec\"), then try again.")},
        {"replace failed", diskFull,
         QStringLiteral("The file ") + target + QStringLiteral(" was not replaced.\r\nNo space left on device")},
    };
    // One lock serves all cases, as none of them gets as far as replacing the file.
    lock(target);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scriptedDialogs().reset();
        FakePrivilegedRunner runner;
        runner.enqueue(c.result);
        const ScopedService<PrivilegedRunner> guard(&runner, Services::setPrivileged, Services::installedPrivileged);
        INI ini;
        ASSERT_TRUE(ini.Open(target, false));
        ini.Value(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"));
        EXPECT_FALSE(ini.Save(false));
        // Debug is off here, yet the message is shown: a failed write with rights is told to the
        // user in any case, unlike the lookups that stay silent.
        EXPECT_EQ(shownTexts(), QStringList{c.message});
        EXPECT_EQ(readFile(target), QByteArray("[A]\nk=1\n"));
    }
}

} // namespace
} // namespace wg
