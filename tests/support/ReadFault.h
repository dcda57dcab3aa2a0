#pragma once

#include <QString>

#include <QtGlobal>

namespace wg::test {

// A disk with a bad stretch, or a share that drops mid-read, for one file:
// while the guard lives, every read of the file at `path` (the file that is
// there now, by its device and inode, whatever name opens it) that reaches
// byte `at` fails there. Bytes before `at` still come, so a read that spans it
// delivers those first and the next one fails, as the system does.
//   Error  the read fails with EIO ("Input/output error").
//   Short  the read ends there (0 bytes): the file seems to end early.
//   Split  no failure: every read delivers at most `at` bytes (at least 1),
//          as a network share splits a large read.
// The test executable's own read, pread, readv and preadv (and their 64-bit
// and checked forms) stand in front of the C library's, so the program's
// reads and Qt's meet the fault (the C library's own stdio does not). No root, no mount.
class [[nodiscard]] ReadFault {
public:
    enum Kind { Error, Short, Split };

    ReadFault(const QString& path, qint64 at, Kind kind);
    ~ReadFault();
    ReadFault(const ReadFault&) = delete;
    ReadFault& operator=(const ReadFault&) = delete;

    // Reads of the file that met the fault (failed, ended or were split).
    [[nodiscard]] int hits() const;

private:
    int m_slot = -1;
};

} // namespace wg::test
