// The one main of every test executable: an offscreen QApplication, and the
// dialog service replaced by a scripted one so no test ever blocks on a modal
// dialog.
#include "support/ScriptedDialogService.h"

#include "platform/Services.h"
#include "platform/gui/Application.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    wg::Application app(argc, argv);
    wg::ScriptedDialogService dialogs;
    wg::Services::setDialogs(&dialogs);
    const int result = RUN_ALL_TESTS();
    wg::Services::setDialogs(nullptr);
    return result;
}
