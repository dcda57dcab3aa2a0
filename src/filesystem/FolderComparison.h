#pragma once

#include "platform/FolderItem.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace wg {

// One row of the folder compare list: a file (or folder) that differs between
// the older and the newer tree, or exists on one side only.
struct CompareRow {
    qint32 line = 0;      ///< the report line that gave the row, counted from 1
    QString status;       ///< "Different", "Added", "Removed" or "Error"
    QString subFolder;    ///< folder below the compared root, "/" first and last; empty for "Error"
    QString fileName;     ///< the name without any folder
    QString olderFolder;  ///< the holding folder in the older tree, ending in "/"; empty when absent there
    QString newerFolder;  ///< the holding folder in the newer tree, ending in "/"; empty when absent there
    QString differences;  ///< the report line as the tool printed it
    QString type;         ///< lower-case extension of the name; empty without "."
    /// The tool's report line was no valid text: its names were decoded with
    /// U+FFFD and may name another file (a real U+FFFD twin), so none is used.
    bool nameUnreadable = false;
    /// Why the tool's report does not name the row's file exactly (a name
    /// holding a line break, which its line-by-line report cannot give; a
    /// line that splits into more than one path found on disk); empty when it
    /// does. Such a row names no file on either side.
    QString inexact;
};

// The folder comparison: the system's "diff" run over two trees with a brief,
// recursive report, and the report read into rows. The tool runs through the
// process runner as a program with an argument list, under the C locale so
// that its report is the English one the parser reads. Plain class, main
// thread; the tool runs synchronously with no time limit.
class FolderComparison {
public:
    struct Outcome {
        bool listed = false;     ///< the tool answered 0 or 1: the rows are valid (maybe none)
        int exitCode = -1;
        QString commandLine;     ///< the command as text, for messages only
        QString status;          ///< the last status text: "Complete", "Error: 2", ...
        QList<CompareRow> rows;
    };

    // Reports progress: (value, maximum, text). Called once per report line.
    using Progress = std::function<void(qint32 value, qint32 maximum, const QString& text)>;

    // Compares the trees. A missing folder (older, newer or result) gives an
    // outcome that is not listed and has an empty status. Each row is held
    // against the disk: a line whose paths name nothing there (a piece of a
    // name holding a line break) or claim what the disk denies (an "Only in"
    // for a name both trees hold) gives no row, one that splits into several
    // existing paths is marked inexact, and each name holding a line break
    // (found by walking both trees, to 64 folders deep) is a row of its own,
    // marked inexact.
    [[nodiscard]] static Outcome compare(const FolderItem& older, const FolderItem& newer, const FolderItem& result,
                                         const Progress& progress = {});

    // The report text split into lines (CR, LF and CR LF end a line) and parsed.
    [[nodiscard]] static QList<CompareRow> parseReport(const QString& report, const QString& olderRoot,
                                                       const QString& newerRoot, const Progress& progress = {});
    // One report line; none for a line that gives no row (unknown form, or a
    // name the filter refuses). Roots are POSIX paths without a trailing "/".
    [[nodiscard]] static std::optional<CompareRow> parseLine(const QString& line, qint32 number,
                                                             const QString& olderRoot, const QString& newerRoot);
    // False for an empty name, one holding ".NCS" or "Thumbs", or one starting with ".".
    [[nodiscard]] static bool passesFilter(const QString& name);

    // The rows held against the disk, as compare does; `olderRoot` and
    // `newerRoot` as for parseReport.
    static void settleAgainstDisk(QList<CompareRow>& rows, const QString& olderRoot, const QString& newerRoot);

    // The reasons told for an inexact row.
    [[nodiscard]] static QString lineBreakReason();
    [[nodiscard]] static QString ambiguousReason();

    [[nodiscard]] static QStringList diffArguments(const QString& olderRoot, const QString& newerRoot);
    [[nodiscard]] static QString commandLine(const QString& olderRoot, const QString& newerRoot);
};

} // namespace wg
