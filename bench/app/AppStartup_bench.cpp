// Start-up of the program up to the main window on screen, with the version
// check off: the application object and its menu bar, the preferences file,
// the main window's layout and both open events. The Qt application itself is
// made once, outside the timed loop (timed apart, printed at the start).
// Goal: well under one second per start on this machine.
#include "app/shell/AppStartup.h"
#include "platform/SpecialFolders.h"
#include "platform/gui/Application.h"
#include "preferences/KestinPreferences.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>

namespace {

bool waitUntilExposed(QWidget* window)
{
    QElapsedTimer waited;
    waited.start();
    while (!(window->windowHandle() && window->windowHandle()->isExposed())) {
        if (waited.elapsed() > 5000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void BM_AppStartupToMainWindowShown(benchmark::State& state)
{
    QTemporaryDir root;
    wg::SpecialFolders::setRoot(root.path());
    {
        wg::KestinPreferences earlier;
        earlier.AllowVersionCheck(false);
    }
    std::optional<wg::AppStartup> startup;
    for (auto _ : state) {
        state.PauseTiming();
        startup.reset();  // the previous start's window goes; tear-down is not start-up
        QCoreApplication::processEvents();
        state.ResumeTiming();
        startup.emplace();
        startup->start();
        if (!waitUntilExposed(startup->mainWindow())) {
            state.SkipWithError("the main window was never shown");
            break;
        }
        benchmark::DoNotOptimize(startup->mainWindow());
    }
    startup.reset();
    wg::SpecialFolders::setRoot(QString());
}
BENCHMARK(BM_AppStartupToMainWindowShown)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QElapsedTimer made;
    made.start();
    wg::Application app(argc, argv);
    std::printf("Qt application created in %lld ms\n", static_cast<long long>(made.elapsed()));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
