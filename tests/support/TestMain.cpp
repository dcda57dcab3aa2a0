// The one main of every test executable: an offscreen QApplication, and the
// dialog service replaced by a scripted one so no test ever blocks on a modal
// dialog, a fake privileged runner so no test can reach the real pkexec, and
// an in-memory credential store so no test touches the user's keyring.
#include "support/FakePrivilegedRunner.h"
#include "support/ScriptedDialogService.h"

#include "platform/CredentialStore.h"
#include "platform/Services.h"
#include "platform/gui/Application.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // A child run (support/VirtualDisplay.h) names its own platform: a
    // virtual X display, or an offscreen screen of a given size.
    const QByteArray platform = qgetenv("WG_TEST_PLATFORM");
    qputenv("QT_QPA_PLATFORM", platform.isEmpty() ? QByteArray("offscreen") : platform);
    testing::InitGoogleTest(&argc, argv);
    wg::Application app(argc, argv);
    wg::ScriptedDialogService dialogs;
    wg::Services::setDialogs(&dialogs);
    wg::FakePrivilegedRunner privileged;
    wg::Services::setPrivileged(&privileged);
    wg::InMemoryCredentialStore secrets;
    wg::Credentials::setStore(&secrets);
    const int result = RUN_ALL_TESTS();
    wg::Credentials::setStore(nullptr);
    wg::Services::setPrivileged(nullptr);
    wg::Services::setDialogs(nullptr);
    return result;
}
