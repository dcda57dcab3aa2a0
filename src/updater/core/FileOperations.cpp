#include "updater/core/FileOperations.h"

#include <QFile>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace wg {

namespace {
QByteArray native(const QString& path) { return QFile::encodeName(path); }
} // namespace

bool FileOperations::exists(const QString& path)
{
    struct stat st {};
    return ::lstat(native(path).constData(), &st) == 0;
}

bool FileOperations::isFolder(const QString& path)
{
    struct stat st {};
    return ::lstat(native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileOperations::canWrite(const QString& folder)
{
    return ::access(native(folder).constData(), W_OK | X_OK) == 0;
}

bool FileOperations::rename(const QString& from, const QString& to)
{
    // rename(2) would replace an empty folder or a file at `to`; a move never does.
    if (exists(to))
        return false;
    return ::rename(native(from).constData(), native(to).constData()) == 0;
}

bool FileOperations::remove(const QString& path)
{
    if (isFolder(path))
        return ::rmdir(native(path).constData()) == 0;
    return ::unlink(native(path).constData()) == 0;
}

bool FileOperations::makeFolder(const QString& path)
{
    return ::mkdir(native(path).constData(), 0755) == 0;
}

} // namespace wg
