#pragma once

#include <QString>

class QFile;

namespace wg {

// The names of a series of files that must never replace one another (error
// logs, crash-log copies, named by the second they stand for): the first is
// "<stem><suffix>", the next ones "<stem>-2<suffix>", "<stem>-3<suffix>"… The
// one rule both the error log and the crash-log hand-off name their files by.
namespace NewFileName {

constexpr int kMaxInSeries = 1000;  ///< far more than one second's worth of logs

// The n-th name of the series (1-based).
[[nodiscard]] QString nth(const QString& stem, const QString& suffix, int n);

// Creates, exclusively, the first free name of the series in `folder` and
// leaves it open for writing in `file` (an existing file or link is never
// opened or changed). False when none can be made: the folder takes no new
// file, or every name of the series is taken.
[[nodiscard]] bool createFirstFree(QFile& file, const QString& folder, const QString& stem, const QString& suffix);

} // namespace NewFileName
} // namespace wg
