// One keystroke in a text field of the preferences window, the store's
// rewrite of the whole preferences file included, on a file holding every key
// of the window for both games.
#include "tools/WindowWyrmgatePrefs.h"

#include "platform/CredentialStore.h"
#include "platform/Services.h"
#include "platform/SpecialFolders.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QKeyEvent>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

void BM_PrefsKeystroke(benchmark::State& state)
{
    QTemporaryDir dir;
    wg::SpecialFolders::setRoot(dir.path());
    wg::InMemoryCredentialStore secrets;
    wg::Credentials::setStore(&secrets);
    {
        auto* window = new wg::WindowWyrmgatePrefs();
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        // Both games' keys, so the file holds every key the window knows.
        auto* popup = window->findChild<QComboBox*>(u"AppNamePopupMenu"_s);
        popup->setCurrentIndex(0);
        popup->setCurrentIndex(1);
        auto* field = window->findChild<QLineEdit*>(u"fieldPreferredMirror"_s);
        field->setFocus();
        int typed = 0;
        for (auto _ : state) {
            if (++typed % 40 == 0)
                field->clear();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, u"a"_s);
            QApplication::sendEvent(field, &press);
        }
        state.counters["fileBytes"] = double(QFileInfo(wg::App::kestinPreferences().filePath()).size());
        delete window;
    }
    wg::Credentials::setStore(nullptr);
    wg::SpecialFolders::setRoot(QString());
}
BENCHMARK(BM_PrefsKeystroke)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
