#include "filesystem/FileCopy.h"

#include "foundation/FileUtilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>

namespace wg {
namespace FileCopy {

namespace {

bool copyFileOver(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // A temporary file beside the target, renamed over it once complete.
    QTemporaryFile out(QFileInfo(target).absolutePath() + QStringLiteral("/.copy-XXXXXX"));
    if (!out.open())
        return false;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    // A read that fails, or ends before the size the file had, is no copy:
    // the target stays as it was.
    const qint64 promised = in.size();
    qint64 copied = 0;
    for (;;) {
        const qint64 got = in.read(buffer.data(), buffer.size());
        if (got < 0)
            return false;
        if (got == 0)
            break;
        if (out.write(buffer.constData(), got) != got)
            return false;
        copied += got;
    }
    if (copied < promised)
        return false;
    if (!out.flush())
        return false;
    out.setPermissions(in.permissions());
    const QFileInfo existing(target);
    if (existing.isDir() && !existing.isSymLink())
        FileUtilities::DeleteFolderOrFile(FolderItem(target));
    // rename(2) replaces a file or a link of that name in one step.
    if (::rename(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        return false;
    out.setAutoRemove(false);
    return true;
}

bool copyTree(const QFileInfo& source, const QString& target)
{
    if (source.isSymLink()) {
        if (QFileInfo(target).exists() || QFileInfo(target).isSymLink())
            FileUtilities::DeleteFolderOrFile(FolderItem(target));
        return QFile::link(source.symLinkTarget(), target);
    }
    if (!source.isDir())
        return copyFileOver(source.absoluteFilePath(), target);
    const QFileInfo existing(target);
    if ((existing.exists() || existing.isSymLink()) && (!existing.isDir() || existing.isSymLink()))
        FileUtilities::DeleteFolderOrFile(FolderItem(target));
    if (!QDir().mkpath(target))
        return false;
    bool complete = true;
    const QFileInfoList entries =
        QDir(source.absoluteFilePath()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries)
        complete = copyTree(entry, target + u'/' + entry.fileName()) && complete;
    return complete;
}

} // namespace

bool copyInto(const FolderItem& item, const FolderItem& folder)
{
    if (item.isNull() || folder.isNull() || !item.Exists() || !folder.Directory())
        return false;
    const QString name = item.Name();
    if (!isSafeChildName(name))
        return false;
    return copyTree(QFileInfo(item.path()), folder.path() + u'/' + name);
}

} // namespace FileCopy
} // namespace wg
