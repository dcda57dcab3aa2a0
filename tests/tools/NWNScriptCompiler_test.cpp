/*
 * Checks how a folder of scripts becomes one compiler call and one unsaved result document. The
 * fixture puts a stub compiler under the application folder and two scripts in a folder whose name
 * holds a space. Most runs go to a fake process runner, which records the request and hands back a
 * queued answer; one test starts a fake program and reads its log, and the options are also
 * compared without running anything. The runner, the application folder and the current document
 * are shared by the whole program, so they must be set up before CompileFolder is called.
 */
#include "documents/DocumentTestSupport.h"

#include "editors/DocumentWindowClasses.h"
#include "tools/NWNScriptCompiler.h"
#include "editors/WindDocTXT.h"
#include "games/NeverwinterFunctions.h"
#include "platform/Services.h"
#include "support/FakeProcessRunner.h"

#include <QDir>

namespace wg {
namespace {

class NWNScriptCompilerTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        registerDocumentWindowClasses();
        SpecialFolders::setApplicationFolder(root() + QStringLiteral("app"));
        compiler = writeFile(QStringLiteral("app/Tools/NWNScriptCompiler"), "#!/bin/sh\n");
        sources = root() + QStringLiteral("my scripts/");
        writeFile(QStringLiteral("my scripts/a.nss"), "void main() {}\n");
        // The upper-case extension gives the shown "ren *.NSS *.nss" something it would change, so
        // the folder listing can prove that it was not carried out.
        writeFile(QStringLiteral("my scripts/B.NSS"), "void main() {}\n");
    }
    QString compiler;
    QString sources;
    // A member, so it outlives the guards that the tests keep as locals and that refer to it.
    FakeProcessRunner runner;
};

TEST_F(NWNScriptCompilerTest, ArgumentsAndWorkingFolder)
{
    const ScopedService<ProcessRunner> guard(&runner, Services::setProcesses, Services::installedProcesses);
    ProcessResult answer;
    answer.started = true;
    answer.exitCode = 0;
    answer.standardOutput = "Compiled 2 files\n";
    answer.standardError = "warning: x\n";
    // The answer has to be queued before CompileFolder, which asks for it during the call.
    runner.enqueue(answer);

    NWNScriptCompiler runner21;
    runner21.setDebugging(true);
    runner21.setGameVersion(QStringLiteral("NWN2"));
    runner21.CompileFolder(FolderItem(sources));
    ASSERT_EQ(runner.requests().size(), 1);
    const ProcessRequest request = runner.requests().first();
    EXPECT_EQ(request.program, compiler);
    EXPECT_EQ(request.workingDirectory, sources);
    // "-n" names the second game's folder whenever one is found.
    const FolderItem game = NeverwinterFunctions::GetNWN2AppFolder();
    // Whether the game is found depends on the machine, so the expected arguments and text are
    // built for both cases.
    const bool hasGame = !game.isNull() && game.Exists();
    QStringList expected{QStringLiteral("-cloey"), QStringLiteral("-v1.69")};
    if (hasGame)
        expected << QStringLiteral("-n") << game.path();
    expected << sources + QStringLiteral("*.nss");
    // Joined into one string so that a mismatch prints readably, with "|" still showing where each
    // argument ends.
    EXPECT_EQ(request.arguments.join(u'|').toStdString(), expected.join(u'|').toStdString());
    EXPECT_EQ(request.timeoutMs, -1);
    // Nothing is renamed or deleted.
    QStringList files = QDir(sources).entryList(QDir::Files);
    files.sort();
    EXPECT_EQ(files, (QStringList{QStringLiteral("B.NSS"), QStringLiteral("a.nss")}));

    auto* result = qobject_cast<WindDocTXT*>(DocumentController::CurrentDocument());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->title(), u"result.txt");
    EXPECT_TRUE(result->IsDocumentEdited());
    // The document reads like a shell script followed by the output, standard output before
    // standard error. The mask has quotes here only; in the request it is a bare argument,
    // although the folder's name holds a space.
    EXPECT_EQ(result->getContents().toStdString(), (QStringLiteral("cd \"") + sources + QStringLiteral("\"\n") +
                                         QStringLiteral("ren *.NSS *.nss\nDEL /AH *.nss\n") + compiler +
                                         QStringLiteral(" -cloey -v1.69 ") +
                                         (hasGame ? QStringLiteral("-n ") + game.path() + u' ' : QString()) + u'"' + sources +
                                         QStringLiteral("*.nss\"\nCompiled 2 files\nwarning: x\n")).toStdString());
}

TEST_F(NWNScriptCompilerTest, OptionsFollowTheSettings)
{
    const ScopedService<ProcessRunner> guard(&runner, Services::setProcesses, Services::installedProcesses);
    QDir().mkpath(root() + QStringLiteral("Applications/Neverwinter Nights 2"));
    QDir().mkpath(root() + QStringLiteral("player"));
    // On Unix a backslash is an ordinary character, so this folder's name really ends in one. The
    // last case passes that name and expects the option's value to end in "lib", without it.
    QDir().mkpath(root() + QStringLiteral("lib\\"));
    const FolderItem game = NeverwinterFunctions::GetNWN2AppFolder();
    ASSERT_FALSE(game.isNull());
    struct Case {
        bool debugging;
        const char* version;
        bool player;
        bool library;
        QStringList expected;
    };
    const QString folder = root() + QStringLiteral("plain/");
    const QString mask = folder + QStringLiteral("*.nss");
    const QString player = root() + QStringLiteral("player");
    const QString library = root() + QStringLiteral("lib");
    // Each row gives the whole list, as order counts: "-1" comes before "-v1.69", and the mask is
    // last. The lower-case "nwn1" is enough to add "-1", while "NWN2" adds nothing.
    const Case cases[] = {
        {false, "NWN2", false, false, {"-cloeyg", "-v1.69", "-n", game.path(), mask}},
        {true, "nwn1", false, false, {"-cloey", "-1", "-v1.69", "-n", game.path(), mask}},
        {true, "", true, true, {"-cloey", "-v1.69", "-n", game.path(), "-h", player, "-i", library, mask}},
    };
    QDir().mkpath(folder);
    for (const Case& c : cases) {
        // A new object for each row, so that a player or library folder can't carry over into the
        // next.
        NWNScriptCompiler compile;
        compile.setDebugging(c.debugging);
        compile.setGameVersion(QString::fromLatin1(c.version));
        if (c.player)
            compile.setFolderPlayer(FolderItem(player));
        if (c.library)
            compile.setFolderLibrary(FolderItem(root() + QStringLiteral("lib\\")));
        SCOPED_TRACE(c.expected.join(u' ').toStdString());
        EXPECT_EQ(compile.compilerArguments(FolderItem(folder)), c.expected);
    }
    // A folder set but gone gives no option.
    NWNScriptCompiler gone;
    gone.setFolderPlayer(FolderItem(root() + QStringLiteral("nowhere")));
    EXPECT_FALSE(gone.compilerArguments(FolderItem(folder)).contains(QStringLiteral("-h")));
}

TEST_F(NWNScriptCompilerTest, NamesThatAShellWouldReadRunNothingElse)
{
    // The fake program records its arguments and working folder; a name with
    // shell characters reaches it as one plain argument.
    const QString fake = installFakeProgram(QStringLiteral("app/Tools/NWNScriptCompiler"));
    // Were this name read by a shell, $(touch pwned) would create a file in that shell's working
    // folder. It could be this folder or the test's own, so both are checked.
    const QString odd = root() + QStringLiteral("a \"b\" $(touch pwned) `x`/");
    QDir().mkpath(odd);
    NWNScriptCompiler compile;
    compile.setDebugging(true);
    compile.CompileFolder(FolderItem(odd));
    EXPECT_FALSE(QFile::exists(odd + QStringLiteral("pwned")));
    EXPECT_FALSE(QFile::exists(QDir::currentPath() + QStringLiteral("/pwned")));
    const QByteArray log = readFile(fake + QStringLiteral(".argv.log"));
    EXPECT_TRUE(log.contains((odd + QStringLiteral("*.nss")).toUtf8())) << log.toStdString();
    auto* result = qobject_cast<WindDocTXT*>(DocumentController::CurrentDocument());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->title(), u"result.txt");
}

TEST_F(NWNScriptCompilerTest, WithoutTheCompilerNothingHappens)
{
    // The fake runner stays installed with no answer queued: an attempted run would be recorded
    // here, and the empty request list shows there was none.
    const ScopedService<ProcessRunner> guard(&runner, Services::setProcesses, Services::installedProcesses);
    QFile::remove(compiler);
    NWNScriptCompiler compile;
    compile.CompileFolder(FolderItem(sources));
    EXPECT_TRUE(runner.requests().isEmpty());
    EXPECT_EQ(DocumentController::CurrentDocument(), nullptr);
}

} // namespace
} // namespace wg
