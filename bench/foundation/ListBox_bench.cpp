// A ListBox over a 10,000 x 60 outside model, as the 2DA window shows a big
// table, offscreen: the time to show it, the time to scroll it from top to
// bottom a page at a time, and the memory it takes. The model makes its cell
// texts on demand, so any memory the list takes is its own.
// Goal: shown in under 100 ms.

#include "foundation_gui/ListBox.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <QElapsedTimer>
#include <QWindow>

#include <benchmark/benchmark.h>

using namespace wg;

namespace {

constexpr int kRows = 10000;
constexpr int kColumns = 60;

class BigTable final : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : kRows; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : kColumns; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return QString::number(index.row() * 31 + index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return QStringLiteral("Column%1").arg(section);
        return {};
    }
};

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

void showAndPaint(QWidget& widget)
{
    widget.show();
    QElapsedTimer waited;
    waited.start();
    while (!(widget.windowHandle() && widget.windowHandle()->isExposed()) && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    widget.repaint();  // the first full paint is part of showing
}

} // namespace

static void BM_ListBoxShow(benchmark::State& state)
{
    BigTable table;
    for (auto _ : state) {
        ListBox list;
        list.resize(800, 600);
        list.setHasHeading(true);
        list.setModel(&table);
        list.setColumnWidths(QStringLiteral("60,*"));
        showAndPaint(list);
        benchmark::DoNotOptimize(list.ListCount());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ListBoxShow)->Unit(benchmark::kMillisecond);

static void BM_ListBoxScrollTopToBottom(benchmark::State& state)
{
    BigTable table;
    ListBox list;
    list.resize(800, 600);
    list.setHasHeading(true);
    list.setModel(&table);
    showAndPaint(list);
    QScrollBar* bar = list.verticalScrollBar();
    qint64 pages = 0;
    for (auto _ : state) {
        bar->setValue(0);
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + bar->pageStep());
            list.viewport()->repaint();
            ++pages;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["pages"] = benchmark::Counter(double(pages), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ListBoxScrollTopToBottom)->Unit(benchmark::kMillisecond);

static void BM_ListBoxMemory(benchmark::State& state)
{
    BigTable table;
    qint64 grown = 0;
    for (auto _ : state) {
        const qint64 before = residentKiB();
        auto list = std::make_unique<ListBox>();
        list->resize(800, 600);
        list->setHasHeading(true);
        list->setModel(&table);
        showAndPaint(*list);
        list->scrollToBottom();
        list->viewport()->repaint();
        grown = residentKiB() - before;
        benchmark::DoNotOptimize(list.get());
    }
    state.counters["RSS_KiB"] = double(grown);
}
BENCHMARK(BM_ListBoxMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// The built-in rows, filled as the server list fills them: 3,000 rows of ten
// cells with a tag, then the list shown. Goal: well under a second.
static void BM_ListBoxFillRowModel(benchmark::State& state)
{
    constexpr int kServerRows = 3000;
    for (auto _ : state) {
        ListBox list;
        list.resize(535, 278);
        list.setColumnCount(10);
        list.setHasHeading(true);
        list.setColumnWidths(QStringLiteral("0,*,170,0,0,53,0,85,0,0"));
        for (int row = 0; row < kServerRows; ++row) {
            list.AddRow(QString::number(row));
            for (int column = 1; column < 10; ++column)
                list.setCell(list.LastIndex(), column, QStringLiteral("cell %1").arg(column));
            list.setRowTag(list.LastIndex(), row);
        }
        showAndPaint(list);
        benchmark::DoNotOptimize(list.ListCount());
    }
    state.SetItemsProcessed(state.iterations() * kServerRows);
}
BENCHMARK(BM_ListBoxFillRowModel)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
