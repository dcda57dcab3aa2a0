#include "updater/gui/Window1.h"

#include "foundation/BugReporterModule.h"
#include "foundation/UpdateSignature.h"
#include "platform/Clock.h"
#include "platform/EventYield.h"
#include "platform/PrivilegedProgram.h"
#include "platform/ProcessRunner.h"
#include "platform/Services.h"
#include "platform/SpecialFolders.h"
#include "platform/gui/ProgramIdentity.h"
#include "updater/core/FileOperations.h"
#include "updater/core/UpdateSwap.h"
#include "updater/core/UpdaterApp.h"
#include "updater/gui/UpdaterWindows.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder that holds the running Updater's bundle: "Tools" for
// "Tools/Updater.app/Contents/MacOS/Updater", else the executable's own folder.
QString ownFolder()
{
    QDir dir(QCoreApplication::applicationDirPath());
    const QString path = dir.absolutePath();
    if (path.endsWith(QStringLiteral("/Updater.app/Contents/MacOS"))) {
        dir.cdUp();
        dir.cdUp();
        dir.cdUp();
    }
    return dir.absolutePath();
}

// A run as root (pkexec's, or a root user's) or with set-id rights.
bool runsWithRights()
{
    return ::getuid() == 0 || ::geteuid() == 0 || ::getuid() != ::geteuid() || ::getgid() != ::getegid();
}

// Qt's variables choose plugins and the loader's choose libraries: with
// rights, none of the caller's reaches this process's Qt or anything it starts.
void dropSteeringEnvironment()
{
    QList<QByteArray> names;
    for (char** entry = environ; entry && *entry; ++entry) {
        const QByteArray text(*entry);
        const QByteArray name = text.left(text.indexOf('='));
        if (name.startsWith("QT_") || name.startsWith("LD_"))
            names << name;
    }
    for (const QByteArray& name : std::as_const(names))
        ::unsetenv(name.constData());
}

// The Qt core object with a fixed argument list, so no Qt option on the
// caller's command line is read.
struct FixedCore {
    int argc = 1;
    char name[8] = "Updater";
    char* argv[2] = {name, nullptr};
    QCoreApplication core{argc, argv};
};

int usage()
{
    std::fputs("usage: Updater [\"\"] | --swap FOLDER | --check BUNDLE PUBLIC-KEY-HEX\n"
               "With administrator rights only --swap and --check are taken, and no window is shown.\n",
               stderr);
    return 2;
}

} // namespace

// The Updater swaps a downloaded version of the application into place and
// starts it again. Started as "Updater --swap FOLDER" (with rights, by itself)
// it runs only the swap on that folder and answers through its exit code.
// With rights it takes only "--swap" and "--check": the hand-over reads the
// user's preferences and starts the program, which must never happen as root.
// It reads no Qt option or variable then, shows no window and lifts the
// file-size limit it inherits, so a copy cut short is a reported failure.
int main(int argc, char** argv)
{
    using namespace wg;
    const bool rights = runsWithRights();
    if (rights) {
        dropSteeringEnvironment();
        // Whatever the caller's umask, what the swap makes is readable by all.
        ::umask(022);
        PrivilegedProgram::liftFileSizeLimit();
    }
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    if (arguments.size() == 2 && arguments[0] == UpdaterApp::kSwapArgument) {
        FixedCore fixed;
        FileOperations files;
        // Run with rights on a "newversion" the user wrote: only a checked copy goes in.
        UpdateSwap swap(files, UpdateSwap::Mode::Staged);
        const UpdateSwap::Outcome outcome = swap.swap(arguments[1]);
        if (!swap.reason().isEmpty())
            std::fprintf(stderr, "Updater: %s\n", qPrintable(swap.reason()));
        return UpdateSwap::exitCodeFor(outcome);
    }
    // "Updater --check BUNDLE KEY": the release script's check of a bundle it
    // signed, with the public key (64 hex digits) it signed with. Any version
    // counts; the answer is the exit code and the reason on standard error.
    if (arguments.size() == 3 && arguments[0] == QStringLiteral("--check")) {
        FixedCore fixed;
        UpdateSignature::setPublicKeyForTesting(QByteArray::fromHex(arguments[2].toLatin1()));
        QString reason;
        if (UpdateSignature::publicKey().size() != 32) {
            reason = QStringLiteral("the key is not 64 hex digits");
        } else if (UpdateSignature::verifyBundle(arguments[1], {}, &reason)) {
            return 0;
        }
        std::fprintf(stderr, "Updater: %s\n", qPrintable(reason));
        return 1;
    }

    // The hand-over (one empty argument, or none) runs only with the user's
    // own rights: it opens the preferences in HOME and starts the program.
    if (rights)
        return usage();

    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Updater"));
    ProgramIdentity::apply();
    QApplication::setQuitOnLastWindowClosed(false);
    Window1 window1;  // hidden, never shown

    QTimer::singleShot(0, [] {
        // The run's failures (settings left at the old place, an update that
        // could not be made) are the user's to see, as the program's are.
        UpdaterWindows windows;
        FileOperations files;
        UpdaterApp::Seams seams{&Services::clock(), &Services::processes(), &Services::privileged(), &files};
        windows.attach(seams);
        // And in the program's error log, where its own failures go: "logs/errors"
        // beside an application folder the user owns, else in the user's data folder.
        seams.logFailure = [](const QString& applicationFolder, const QString& text) {
            SpecialFolders::setApplicationFolder(applicationFolder.isEmpty() ? SpecialFolders::UserData()
                                                                             : applicationFolder);
            (void)BugReporterModule::SaveErrorLogText(QStringLiteral("Updater: ") + text);
        };
        UpdaterApp updater(seams, ownFolder(), QCoreApplication::applicationFilePath());
        updater.run([] { EventYield::yieldNow(); });
        // A script that runs the hand-over learns from the exit code whether it failed.
        QCoreApplication::exit(updater.failed() ? 1 : 0);
    });
    return QApplication::exec();
}
