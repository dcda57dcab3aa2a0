/*
 * Runs an external script compiler over one folder and opens a text document that holds the
 * command and what the run printed. CompileFolder finds the executable, builds the argument list,
 * runs it on a worker thread while a local event loop waits, then decodes both output streams. The
 * same argument builder feeds the process request and the displayed command, so the two agree on
 * options. Those options are read from the fields at the time of the call, so the setters have to
 * come first.
 */
#include "tools/NWNScriptCompiler.h"

#include "documents/DocumentController.h"
#include "foundation/KestinUtilities.h"
#include "foundation/Windows1252.h"
#include "games/NeverwinterFunctions.h"
#include "platform/ProcessRunner.h"
#include "platform/Services.h"

#include <QEventLoop>
#include <QThread>

namespace wg {

namespace {

// Separates the command lines from each other and from the output that follows; line ends inside
// the output are left as they came.
const QString kLineEnd = QStringLiteral("\r");

QString folderPath(const FolderItem& folder)
{
    QString path = folder.path();
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

// A folder path for an option, as the item holds it, without a trailing
// backslash (a Windows-style path kept in the settings).
QString optionPath(const FolderItem& folder)
{
    QString path = folder.path();
    if (path.endsWith(u'\\'))
        path.chop(1);
    return path;
}

// The order matters: an empty optional must not be dereferenced, and Exists is asked only of an
// item that is not null.
bool present(const std::optional<FolderItem>& folder)
{
    return folder && !folder->isNull() && folder->Exists();
}

// UTF-8 is tried first because it can be checked, while single-byte text cannot. A lone byte E9,
// for instance, is not valid UTF-8 and so is read as Windows-1252. Each stream is judged by
// itself.
QString decodeOutput(const QByteArray& bytes)
{
    return isValidUtf8(bytes) ? QString::fromUtf8(bytes) : Windows1252::decode(bytes);
}

} // namespace

std::optional<FolderItem> NWNScriptCompiler::GetCompilerExe() const
{
    const FolderItem tools = NeverwinterFunctions::GetWyrmgateToolsDir(false);
    if (tools.isNull() || !tools.Exists())
        return std::nullopt;
    const FolderItem exe = tools.Child(QStringLiteral("NWNScriptCompiler"));
    if (exe.isNull() || !exe.Exists())
        return std::nullopt;
    return exe;
}

QStringList NWNScriptCompiler::compilerArguments(const FolderItem& folder) const
{
    QStringList args;
    args << (myDebugging ? QStringLiteral("-cloey") : QStringLiteral("-cloeyg"));
    if (myGameVersion.compare(u"NWN1", Qt::CaseInsensitive) == 0)
        args << QStringLiteral("-1");
    args << QStringLiteral("-v1.69");
    const FolderItem game = NeverwinterFunctions::GetNWN2AppFolder();
    if (!game.isNull() && game.Exists())
        args << QStringLiteral("-n") << optionPath(game);
    // An option and its path are two separate list entries, so a blank in the path needs no
    // quoting here. A folder that is unset or gone drops both entries together.
    if (present(myFolderPlayer))
        args << QStringLiteral("-h") << optionPath(*myFolderPlayer);
    if (present(myFolderLibrary))
        args << QStringLiteral("-i") << optionPath(*myFolderLibrary);
    args << folderPath(folder) + QStringLiteral("*.nss");
    return args;
}

QString NWNScriptCompiler::commandText(const FolderItem& compiler, const FolderItem& folder) const
{
    const auto q = [](const QString& path) { return KestinUtilities::QuotateIfSpacedPath(path); };
    QString text = QStringLiteral("cd ") + q(folderPath(folder)) + kLineEnd;
    text += QStringLiteral("ren *.NSS *.nss") + kLineEnd;
    text += QStringLiteral("DEL /AH *.nss") + kLineEnd;
    text += q(compiler.path());
    const QStringList args = compilerArguments(folder);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        // Option letters stand as they are; paths are quoted when they hold a blank.
        text += u' ' + (arg.startsWith(u'-') ? arg : q(arg));
    }
    return text;
}

void NWNScriptCompiler::CompileFolder(const FolderItem& folder)
{
    const std::optional<FolderItem> compiler = GetCompilerExe();
    if (!compiler)
        return;
    ProcessRequest request;
    request.program = compiler->path();
    request.arguments = compilerArguments(folder);
    request.workingDirectory = folderPath(folder);
    request.timeoutMs = -1;

    // The compiler may run for long: it runs on a worker while the GUI keeps going.
    ProcessResult result;
    QEventLoop loop;
    // The lambda captures request and result by reference. That holds because this function does
    // not return before the worker has ended, and result is read only after wait().
    QThread* worker = QThread::create([&] { result = Services::processes().run(request); });
    // Queued, so that quit arrives as an event inside the loop. A direct call from a worker that
    // finishes before exec() would be lost, and the loop would then wait forever.
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    worker->start();
    loop.exec();
    // The finished signal is sent shortly before the thread has really ended, and deleting a
    // QThread that still runs aborts the program.
    worker->wait();
    delete worker;

    const QString output = decodeOutput(result.standardOutput) + decodeOutput(result.standardError);
    DocumentController::NewDocument(QStringLiteral("document/txt"),
                                    commandText(*compiler, folder) + kLineEnd + output, QStringLiteral("result.txt"));
}

} // namespace wg
