#pragma once

#include "platform/FolderItem.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace wg {

// Moves a crashed game's log out of its application folder into the user's
// error-log folder (SpecialFolders::ErrorLogs), under a name carrying the
// log's creation time, and offers a newly kept copy for a bug report.
class CrashLogHandOff {
public:
    // Offers a report: title, the log's text, the message to show.
    using ReportOffer = std::function<void(const QString& title, const QString& text, const QString& message)>;
    // Tells the user about a log that is not read, with the reason.
    using Notice = std::function<void(const QString& message)>;

    // "nwn2_errorlog.txt" for "NWN2", "nwn_errorlog.txt" for "NWN1".
    [[nodiscard]] static QString crashLogName(const QString& game);
    // "<game><yyyyMMddHHmmss>errorlog.txt" in local time; the n-th name of
    // that second is "<game><yyyyMMddHHmmss>-<n>errorlog.txt" (NewFileName).
    [[nodiscard]] static QString copyName(const QString& game, const QDateTime& created, int n = 1);
    // The file's birth time where the file system keeps one, else its last change.
    [[nodiscard]] static QDateTime creationTime(const QString& path);

    // One run for the game ("NWN1" or "NWN2") whose application folder is
    // given; copies go to `copiesFolder` (made when missing), under the first
    // free name of the log's second, so no other copy is ever replaced. The
    // game's log is deleted only once its copy is written and reads back the
    // same, or when a copy of the same bytes is already there (kept by an
    // earlier run whose deletion failed; it is neither copied nor offered
    // again). The offer is made only for a new copy and only when
    // `offerReports` is true. A copy that cannot be written, or a folder that
    // cannot be made, raises NilObjectException with the reason and leaves
    // the log in place. A log
    // that cannot be read, that is a link, a pipe or any other non-regular
    // file, or that is larger than kMaxLogBytes is not read: it is renamed
    // aside in its folder (or, where that is refused, remembered while the
    // program runs) and `notice` gets the reason, once. True when a new copy
    // was written.
    static bool run(const QString& game, const FolderItem& gameFolder, const QString& copiesFolder,
                    bool offerReports, const ReportOffer& offer, const Notice& notice = {});

    static constexpr qint64 kMaxLogBytes = qint64(16) << 20;  ///< far above any crash log the games write

private:
    static QString kCopySuffix() { return QStringLiteral("errorlog.txt"); }
    // "<game><yyyyMMddHHmmss>" in local time: the stem of the copies' names.
    [[nodiscard]] static QString copyStem(const QString& game, const QDateTime& created);
    // Whether the file holds exactly `bytes`.
    [[nodiscard]] static bool sameBytes(const QString& path, const QByteArray& bytes);
    // The log's bytes: a regular file only, opened without following a link
    // or waiting on a pipe, and read up to the cap. Otherwise none, and
    // `problem` says why.
    [[nodiscard]] static std::optional<QByteArray> readLog(const QString& path, QString& problem);
    // Puts an unreadable log out of the next run's way; what to tell the
    // user, or an empty text when it was told already.
    [[nodiscard]] static QString setAside(const QString& path, const QString& problem);
};

} // namespace wg
