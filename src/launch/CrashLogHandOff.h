#pragma once

#include "platform/FolderItem.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

namespace wg {

// Moves a crashed game's log out of its application folder into the
// program's "logs/errors" folder, under a name carrying the log's creation
// time, and offers a newly kept copy for a bug report.
class CrashLogHandOff {
public:
    // Offers a report: title, the log's text, the message to show.
    using ReportOffer = std::function<void(const QString& title, const QString& text, const QString& message)>;

    // "nwn2_errorlog.txt" for "NWN2", "nwn_errorlog.txt" for "NWN1".
    [[nodiscard]] static QString crashLogName(const QString& game);
    // "<game><yyyyMMddHHmmss>errorlog.txt" in local time.
    [[nodiscard]] static QString copyName(const QString& game, const QDateTime& created);
    // The file's birth time where the file system keeps one, else its last change.
    [[nodiscard]] static QDateTime creationTime(const QString& path);

    // One run for the game ("NWN1" or "NWN2") whose application folder is
    // given; `programFolder` holds "logs". The offer is made only for a new
    // copy and only when `offerReports` is true. A log that cannot be read
    // or a copy that cannot be written raises NilObjectException and leaves
    // the log in place; so does a log that is a link, a pipe or any other
    // non-regular file, or one larger than kMaxLogBytes. True when a new copy
    // was written.
    static bool run(const QString& game, const FolderItem& gameFolder, const FolderItem& programFolder,
                    bool offerReports, const ReportOffer& offer);

    static constexpr qint64 kMaxLogBytes = qint64(16) << 20;  ///< far above any crash log the games write

private:
    // The log's bytes: a regular file only, opened without following a link
    // or waiting on a pipe, and read up to the cap.
    [[nodiscard]] static QByteArray readLog(const QString& path);
};

} // namespace wg
