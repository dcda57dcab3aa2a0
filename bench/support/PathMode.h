#pragma once

// Shared pieces of the benchmarks' path modes, which users and maintainers run
// on any file: step timing and the report of a refused file.
#include "platform/RuntimeException.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <cstdio>
#include <ctime>
#include <exception>

namespace wg::bench {

// Wall and processor time since the last call: on a busy machine the wall
// time mostly measures the wait for a processor.
struct StepTimer {
    QElapsedTimer wall;
    std::clock_t cpu = std::clock();
    StepTimer() { wall.start(); }
    // "w ms (cpu c ms<extra>)".
    QByteArray next(const QByteArray& extra = QByteArray())
    {
        const double w = double(wall.nsecsElapsed()) / 1e6;
        const double c = double(std::clock() - cpu) * 1000.0 / CLOCKS_PER_SEC;
        wall.restart();
        cpu = std::clock();
        return QByteArray::number(w, 'f', 2) + " ms (cpu " + QByteArray::number(c, 'f', 2) + " ms" + extra + ")";
    }
};

// Runs one path's steps: a file the readers refuse with an error is reported
// with its name and the reason and counts as a failure, instead of ending the
// program, and the steps' temporary folders are removed as the error passes.
template <typename Run>
bool runReportingRefusal(const QString& path, Run run)
{
    try {
        return run(path);
    } catch (const RuntimeException& e) {
        std::printf("%s: refused: %s\n", qPrintable(path), qPrintable(e.Message));
    } catch (const std::exception& e) {
        std::printf("%s: refused: %s\n", qPrintable(path), e.what());
    }
    return false;
}

} // namespace wg::bench
