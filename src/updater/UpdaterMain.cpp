#include "updater/gui/Window1.h"

#include "foundation/UpdateSignature.h"
#include "foundation_gui/SelfUpdaterInterface.h"
#include "platform/Clock.h"
#include "platform/EventYield.h"
#include "platform/ProcessRunner.h"
#include "platform/Services.h"
#include "updater/core/FileOperations.h"
#include "updater/core/UpdateSwap.h"
#include "updater/core/UpdaterApp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QTimer>

#include <cstdio>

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

} // namespace

// The Updater swaps a downloaded version of the application into place and
// starts it again. Started as "Updater --swap FOLDER" (with rights, by itself)
// it runs only the swap on that folder and answers through its exit code.
int main(int argc, char** argv)
{
    using namespace wg;
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == UpdaterApp::kSwapArgument) {
        QCoreApplication core(argc, argv);
        FileOperations files;
        // Run with rights on a "newversion" the user wrote: only a checked copy goes in.
        return UpdateSwap::exitCodeFor(
            UpdateSwap(files, UpdateSwap::Mode::Staged).swap(QString::fromLocal8Bit(argv[2])));
    }
    // "Updater --check BUNDLE KEY": the release script's check of a bundle it
    // signed, with the public key (64 hex digits) it signed with. Any version
    // counts; the answer is the exit code and the reason on standard error.
    if (argc == 4 && QString::fromLocal8Bit(argv[1]) == QStringLiteral("--check")) {
        QCoreApplication core(argc, argv);
        UpdateSignature::setPublicKeyForTesting(QByteArray::fromHex(QByteArray(argv[3])));
        QString reason;
        if (UpdateSignature::publicKey().size() != 32) {
            reason = QStringLiteral("the key is not 64 hex digits");
        } else if (UpdateSignature::verifyBundle(QString::fromLocal8Bit(argv[2]), {}, &reason)) {
            return 0;
        }
        std::fprintf(stderr, "Updater: %s\n", qPrintable(reason));
        return 1;
    }

    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Updater"));
    QApplication::setQuitOnLastWindowClosed(false);
    Window1 window1;  // hidden, never shown

    QTimer::singleShot(0, [] {
        QPointer<SelfUpdaterInterface> progress = SelfUpdaterInterface::instance(SelfUpdaterInterface::Program::Updater);
        FileOperations files;
        UpdaterApp::Seams seams{&Services::clock(), &Services::processes(), &Services::privileged(), &files,
                                &Services::dialogs()};
        UpdaterApp updater(seams, ownFolder(), QCoreApplication::applicationFilePath());
        updater.run([] { EventYield::yieldNow(); });
        if (progress)
            progress->close();
        QCoreApplication::quit();
    });
    return QApplication::exec();
}
