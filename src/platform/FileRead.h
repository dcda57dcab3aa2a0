#pragma once

#include "platform/RuntimeException.h"

#include <QByteArray>
#include <QString>

#include <limits>

class QIODevice;

namespace wg {

// A read of a file that failed: the system refused it, or the file ended
// before the bytes its size (or the caller's check of it) promised. Message
// is the system's reason ("Input/output error").
WG_DECLARE_EXCEPTION(ReadFailure, IOException)

// The one checked read of the program's files. The system may split a read
// into shorter ones (a network share does); every routine here continues
// those, and only a read that fails or ends early is a failure. Qt's read and
// readAll hand back the bytes that came before an error and set no error, so a
// reader of a file the program shows or saves reads through these instead.
namespace FileRead {

// The reason given for a file that ends before the bytes it promised: the
// system's text for EIO, as a disk's bad stretch gives it.
[[nodiscard]] QString shortReadReason();

// "The file "NAME" could not be read: REASON." as every window says it.
[[nodiscard]] QString unreadableMessage(const QString& path, const QString& reason);

// Exactly `count` bytes at `offset` of the descriptor (pread), over short
// reads and interruptions. Empty when they came, else the system's reason.
[[nodiscard]] QString readAt(int fd, qint64 offset, char* into, qint64 count);

// Exactly `count` bytes from the device's position, over short reads. Empty
// when they came, else why not (the device's error, or shortReadReason()).
[[nodiscard]] QString readExactly(QIODevice& device, char* into, qint64 count);
// The same, raising ReadFailure with the reason.
[[nodiscard]] QByteArray exactly(QIODevice& device, qint64 count);

// The rest of the device from its position. A file (not sequential) must give
// all the bytes its size promises: fewer is a failure. More than `limit` bytes
// sets `tooBig` (when given) and keeps nothing. Empty when all came, else why not.
[[nodiscard]] QString readRest(QIODevice& device, QByteArray& out,
                               qint64 limit = std::numeric_limits<qint64>::max(), bool* tooBig = nullptr);

// Opens `path` for reading without ever waiting in the open (a named pipe
// would wait for a writer) and keeps only a regular file: the descriptor, or
// -1 with `why` (when given) saying why: "there is no such file", "it is a
// folder", "it is not a regular file" or the system's reason; `notRegular`
// (when given) true for the two refusals of something that is there.
[[nodiscard]] int openRegular(const QString& path, QString* why = nullptr, bool* notRegular = nullptr);

// A whole file, read checked.
struct Whole {
    QByteArray bytes;
    QString error;            ///< empty when every byte came
    bool notRegular = false;  ///< a folder, a pipe or a device: refused, never read
    bool missing = false;     ///< nothing at the path
    bool tooBig = false;      ///< more than the limit; nothing kept
    bool opened = false;      ///< a regular file was opened: any error came from reading it
    explicit operator bool() const { return error.isEmpty(); }
};
// Opens `path` without waiting (a named pipe is refused, never waited on),
// keeps only a regular file, and reads it to its end: at least the size the
// system gave at the open, and what it holds beyond (a file that grows, a
// kernel file that gives no size). error: "there is no such file", "it is a
// folder", "it is not a regular file", "the file holds more than N bytes", or
// the system's reason.
[[nodiscard]] Whole readWhole(const QString& path, qint64 limit = std::numeric_limits<qint64>::max());

} // namespace FileRead

} // namespace wg
