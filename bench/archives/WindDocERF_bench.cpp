// The archive window on generated archives: listing 20,000 entries, importing
// 5,000 files into them, and removing 10,000 selected rows.

#include "../../tests/archives/ArchiveBytes.h"
#include "archives/ArchiveGameLink.h"
#include "archives/ERF.h"
#include "archives/gui/WindDocERF.h"
#include "foundation_gui/ListBoxWPaste.h"
#include "platform/SpecialFolders.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace wg;
using namespace wg::test;

namespace {

QTemporaryDir* s_root = nullptr;

QString archiveOf(int entries)
{
    const QString path = s_root->path() + QStringLiteral("/a%1.mod").arg(entries);
    if (QFile::exists(path))
        return path;
    QList<ErfEntry> list;
    const quint16 type = quint16(ArchiveGameLink::resourceTypeForExtension(QStringLiteral("txt")));
    for (int i = 0; i < entries; ++i)
        list.append({QByteArray("entry") + QByteArray::number(i), type, QByteArray::number(i)});
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write(buildErf("MOD ", "V1.1", {}, list));
    return path;
}

QList<FolderItem> filesToImport(int count)
{
    const QString folder = s_root->path() + QStringLiteral("/import%1").arg(count);
    QList<FolderItem> files;
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        const QString path = folder + QStringLiteral("/new%1.txt").arg(i);
        if (!QFile::exists(path)) {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write("x");
        }
        files.append(FolderItem(path));
    }
    return files;
}

void ListArchive(benchmark::State& state)
{
    const QString file = archiveOf(20000);
    for (auto _ : state) {
        WindDocERF window;
        benchmark::DoNotOptimize(window.OpenERF(file));
    }
}
BENCHMARK(ListArchive)->Unit(benchmark::kMillisecond);

void Import5000Into20000(benchmark::State& state)
{
    const QString file = archiveOf(20000);
    const QList<FolderItem> files = filesToImport(5000);
    for (auto _ : state) {
        state.PauseTiming();
        WindDocERF window;
        (void)window.OpenERF(file);
        state.ResumeTiming();
        window.ImportFile(files);
        benchmark::DoNotOptimize(window.resourceModel()->count());
    }
}
BENCHMARK(Import5000Into20000)->Unit(benchmark::kMillisecond);

void Remove10000Selected(benchmark::State& state)
{
    const QString file = archiveOf(20000);
    for (auto _ : state) {
        state.PauseTiming();
        WindDocERF window;
        (void)window.OpenERF(file);
        QItemSelection selection;
        for (int row = 0; row < 20000; row += 2)
            selection.select(window.resourceModel()->index(row, 0), window.resourceModel()->index(row, 3));
        window.resourceList()->selectionModel()->select(selection, QItemSelectionModel::Select);
        state.ResumeTiming();
        window.RemoveSelected();
        benchmark::DoNotOptimize(window.resourceModel()->count());
    }
}
BENCHMARK(Remove10000Selected)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir root;
    s_root = &root;
    SpecialFolders::setRoot(root.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
