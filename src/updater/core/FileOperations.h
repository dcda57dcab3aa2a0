#pragma once

#include <QString>

namespace wg {

// The file operations of a swap, behind one seam so tests can make any of them
// fail. Every operation works on the named entry itself and never follows a
// link.
class FileOperations {
public:
    virtual ~FileOperations() = default;
    // True when the entry exists (a dangling link counts).
    [[nodiscard]] virtual bool exists(const QString& path);
    // True for a real folder, not a link to one.
    [[nodiscard]] virtual bool isFolder(const QString& path);
    // Whether this process may create and remove entries in `folder`.
    [[nodiscard]] virtual bool canWrite(const QString& folder);
    // An atomic rename: the entry moves whole or not at all; never replaces.
    virtual bool rename(const QString& from, const QString& to);
    // Removes a file, a link or an empty folder.
    virtual bool remove(const QString& path);
    virtual bool makeFolder(const QString& path);
};

} // namespace wg
