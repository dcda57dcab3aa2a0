#include "app/shell/AppErrorLog.h"
#include "app/shell/AppStartup.h"
#include "platform/gui/Application.h"

int main(int argc, char** argv)
{
    wg::Application app(argc, argv);
    const wg::AppErrorLog errorLog;
    wg::AppStartup startup;
    startup.start(wg::Application::arguments().mid(1));
    return wg::Application::exec();
}
