#pragma once

#include "platform/FolderItem.h"
#include "filesystem/FolderComparison.h"

#include <QString>

#include <functional>
#include <optional>

namespace wg {

// What the folder compare list leaves in a result folder, and the update
// script of one changed 2DA table. Per row: "Added" items are copied (an item
// of the same name there is replaced); a changed 2DA table gives
// "<name without its last extension>.UPD", the script that turns the older
// table into the newer one, with CR LF line ends; a changed talk table gives
// one "<strref>.en.upt" file per entry whose newer text is not empty and
// differs from the older one. Nothing else is written. Plain functions, main
// thread.
namespace DifferenceOutput {

// The row's item on one side: its holding folder plus the name, looked up
// exact first and then ignoring case (names differing only in case between
// the trees). None when the side's folder is empty or nothing is there.
// None, too, for a row whose name cannot reach its file exactly (see
// unreachableReason).
[[nodiscard]] std::optional<FolderItem> olderFile(const CompareRow& row);
[[nodiscard]] std::optional<FolderItem> newerFile(const CompareRow& row);

// Why the row's name reaches no file: it was no text in the tool's report,
// or the report could not give it exactly. Empty for a row that reaches its
// files by name.
[[nodiscard]] QString unreachableReason(const CompareRow& row);

// "appearance.2da" gives "appearance.UPD", "spells.old.2da" "spells.old.UPD".
[[nodiscard]] QString updFileName(const QString& fileName);
// The name without its last extension; the whole name when it holds no ".".
[[nodiscard]] QString baseName(const QString& fileName);

// The update script turning the older table into the newer one; none when
// either file does not read as a 2DA table, `why` (when given) then saying
// why as a window that opens it says it (TwoDayer::ReadForUser). An empty
// text means no difference.
[[nodiscard]] std::optional<QString> twoDADifference(const FolderItem& newer, const FolderItem& older,
                                                     QString* why = nullptr);

// The changed entries of two talk tables as one text (one "<strref>: <text>"
// block per entry whose newer text is not empty and differs ignoring case);
// none when either does not open as a talk table, `why` (when given) then
// saying why (Dialogger::openTLKFileForUser).
[[nodiscard]] std::optional<QString> talkTableDifference(const FolderItem& newer, const FolderItem& older,
                                                         QString* why = nullptr);

// Writes what one row leaves in the folder. The folder must exist. A file
// that cannot be written (a full disk) or an added file that cannot be copied
// (a read that fails part-way) raises IOException naming it and saying why.
// A row whose file is gone by now (or whose name reaches no file exactly), a
// name that is no text inside an added folder (the rest is copied), and a
// changed table that cannot be compared (either file does not read as its
// kind) write nothing and answer why they were left out; otherwise empty.
[[nodiscard]] QString saveRow(const CompareRow& row, const FolderItem& folder);

// What a save of every row met.
struct [[nodiscard]] SaveReport {
    QStringList leftOut;  ///< the rows left out, each with why (saveRow's answers), in order
    QString failure;      ///< why the run ended at a row that could not be written; empty when every row ran
};

// Every row in order, with progress (index, last index, "Processing " + name)
// after which `afterRow` runs (the window yields there), up to the first row
// that raises. Nothing happens for no folder or a missing one.
SaveReport saveAll(const QList<CompareRow>& rows, const FolderItem& folder,
             const std::function<void(qint32, qint32, const QString&)>& progress = {},
             const std::function<void()>& afterRow = {});

} // namespace DifferenceOutput
} // namespace wg
