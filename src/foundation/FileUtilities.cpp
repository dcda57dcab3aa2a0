#include "foundation/FileUtilities.h"

#include "foundation/BugReporterModule.h"
#include "foundation/KestinUtilities.h"
#include "foundation/Windows1252.h"
#include "platform/EventYield.h"
#include "platform/FileRead.h"
#include "platform/RuntimeException.h"
#include "platform/SpecialFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStorageInfo>
#include <QStringDecoder>
#include <QTemporaryFile>

namespace wg {
namespace FileUtilities {

namespace {

constexpr int kTemporaryNameTries = 100;

void requireItem(const FolderItem& item, const char* function)
{
    if (item.isNull())
        throw NilObjectException(QStringLiteral("FileUtilities.%1 was given no item").arg(QLatin1String(function)));
}

bool isLink(const FolderItem& item)
{
    return QFileInfo(item.path()).isSymLink();
}

// The file system of the item, or of its nearest existing folder when the
// item itself is not there yet.
quint64 volumeOf(const FolderItem& item)
{
    for (FolderItem probe = item; !probe.isNull(); probe = probe.Parent()) {
        if (probe.Exists())
            return probe.Volume();
    }
    return 0;
}

FolderItem freshTemporaryFile()
{
    QTemporaryFile file(SpecialFolders::Temporary() + QStringLiteral("TempXXXXXXXXXXXX"));
    file.setAutoRemove(false);
    if (!file.open())
        throw IOException(QStringLiteral("No temporary file could be created in %1").arg(SpecialFolders::Temporary()));
    return FolderItem(file.fileName());
}

// "Temp" and twelve random digits beside the item, created only if no entry
// of that name exists; nothing when the folder takes no new file.
FolderItem temporaryFileIn(const FolderItem& folder)
{
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
        QString name = QStringLiteral("Temp");
        for (int digit = 0; digit < 12; ++digit)
            name += QChar(u'0' + QRandomGenerator::system()->bounded(10));
        const FolderItem candidate = folder.Child(name);
        QFile file(candidate.path());
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return candidate;
        if (file.error() != QFileDevice::OpenError || !QFileInfo(candidate.path()).exists())
            return {}; // not a name clash: the folder refuses new files
    }
    return {};
}

bool isPlainName(const QString& name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(QChar(0));
}

QString decodeText(const QByteArray& bytes, const QString& encoding)
{
    if (encoding.isEmpty())
        return isValidUtf8(bytes) ? QString::fromUtf8(bytes) : Windows1252::decode(bytes);
    const QString name = encoding.toLower();
    if (name == u"windows-1252" || name == u"cp1252" || name == u"windowslatin1")
        return Windows1252::decode(bytes);
    QStringDecoder decoder(encoding.toUtf8().constData());
    if (!decoder.isValid())
        throw UnsupportedFormatException(QStringLiteral("Unknown text encoding \"%1\"").arg(encoding));
    return decoder.decode(bytes);
}

QString absoluteInWorkingFolder(const QString& path)
{
    if (path.startsWith(u'/'))
        return path;
    const QString cwd = QDir::currentPath();
    return path.isEmpty() ? cwd : cwd + u'/' + path;
}

} // namespace

FolderItem GetTemporaryFileOnSameVolume(const FolderItem& item)
{
    requireItem(item, "GetTemporaryFileOnSameVolume");
    const quint64 temporaryVolume = FolderItem(SpecialFolders::Temporary()).Volume();
    if (volumeOf(item) != temporaryVolume) {
        const FolderItem parent = item.Parent();
        if (!parent.isNull() && parent.Directory()) {
            const FolderItem beside = temporaryFileIn(parent);
            if (!beside.isNull())
                return beside;
        }
    }
    return freshTemporaryFile();
}

FolderItem getTempFile(const QString& name)
{
    return cascading(QStringLiteral("FileUtilities.getTempFile"), [&] {
        if (!isPlainName(name))
            return FolderItem();
        return FolderItem(SpecialFolders::Temporary() + name);
    });
}

QString getTextFromFile(const FolderItem& file, const QString& encoding)
{
    return cascading(QStringLiteral("FileUtilities.getTextFromFile"), [&] {
        if (file.isNull() || !file.Exists() || file.Directory())
            return QString();
        // A read that fails part-way is no text of the file: it raises.
        const FileRead::Whole in = FileRead::readWhole(file.path());
        if (!in.opened)
            return QString();
        if (!in)
            throw IOException(FileRead::unreadableMessage(file.path(), in.error));
        QString text = decodeText(in.bytes, encoding);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
        text.replace(u'\n', u'\r');
        return text;
    });
}

FolderItem ResolveNativePath(const QString& posixPath)
{
    return cascading(QStringLiteral("FileUtilities.ResolveNativePath"), [&] {
        const QString path = QDir::cleanPath(absoluteInWorkingFolder(posixPath));
        if (QFileInfo::exists(path))
            return FolderItem(path);
        // Names written in another letter case still find the entry, as on
        // the case-insensitive disks the game files come from.
        FolderItem item(QStringLiteral("/"));
        const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
        for (const QString& part : parts)
            item = item.Child(part);
        return item;
    });
}

FolderItem CreateFolderPath(const QString& folderPath)
{
    return cascading(QStringLiteral("FileUtilities.CreateFolderPath"), [&] {
        const QString path = absoluteInWorkingFolder(folderPath);
        FolderItem item(QStringLiteral("/"));
        const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
        for (const QString& part : parts) {
            // "." and ".." in a path the program built are steps, not names.
            if (part == u".")
                continue;
            item = part == u".." ? (item.Parent().isNull() ? item : item.Parent()) : item.Child(part);
            // The system's reason goes with the failure: a file in the
            // folder's place, a read-only parent, a full disk.
            if (const QString why = item.MakeFolder(); !why.isEmpty())
                throw IOException(QStringLiteral("The folder \"%1\" could not be created: %2")
                                      .arg(item.path(), why));
            EventYield::yieldNow();
        }
        return item;
    });
}

void DeleteFolderOrFile(const FolderItem& item)
{
    requireItem(item, "DeleteFolderOrFile");
    if (!isLink(item) && item.Directory())
        KestinUtilities::EmptyFolder(item);
    item.Delete();
}

void DeleteHiddenVersionOfFile(const FolderItem& item)
{
    if (item.isNull())
        return;
    const FolderItem parent = item.Parent();
    if (parent.isNull())
        throw NilObjectException(
            QStringLiteral("FileUtilities.DeleteHiddenVersionOfFile: \"%1\" has no parent folder").arg(item.path()));
    const FolderItem hidden = parent.Child(u'.' + item.Name());
    const bool link = isLink(hidden);
    if (!link && !hidden.Exists())
        return;
    if (!link && hidden.Directory())
        KestinUtilities::EmptyFolder(hidden);
    hidden.Delete();
}

QString Extension(const QString& name)
{
    return KestinUtilities::GetAfterLast(name, QStringLiteral("."), false).toLower();
}

QString Extension(const FolderItem& item)
{
    if (item.isNull() || item.Directory())
        return QString();
    return Extension(item.Name());
}

QList<FolderItem> Fi_FolderItems_getAll(const FolderItem& folder, const QString& mode, bool recurse, bool includeHidden)
{
    QList<FolderItem> files;
    const QList<FolderItem> result = Fi_FolderItems_getAll(folder, files, mode, recurse, includeHidden);
    return result;
}

QList<FolderItem> Fi_FolderItems_getAll(const FolderItem& folder, QList<FolderItem>& files, const QString& mode,
                                        bool recurse, bool includeHidden)
{
    return cascading(QStringLiteral("FileUtilities.Fi_FolderItems_getAll"), [&] {
        // An explicit stack: the depth of a tree costs no call depth.
        QList<FolderItem> stack{folder};
        QList<FolderItem> folders;
        while (!stack.isEmpty()) {
            const FolderItem current = stack.takeLast();
            folders.append(current);
            const QList<FolderItem> entries = current.Items();
            for (const FolderItem& entry : entries) {
                const QFileInfo info(entry.path());
                if (info.isDir()) {
                    if (recurse && !info.isSymLink())
                        stack.append(entry);
                } else if (includeHidden || !entry.Name().startsWith(u'.')) {
                    files.append(entry);
                }
                EventYield::yieldNow();
            }
            EventYield::yieldNow();
        }
        if (mode.compare(u"folders", Qt::CaseInsensitive) == 0)
            return folders;
        return files;
    });
}

QString PosixPath(const FolderItem& item)
{
    requireItem(item, "PosixPath");
    return item.path();
}

double FreeSpace(const FolderItem& item)
{
    requireItem(item, "FreeSpace");
    if (!item.Exists())
        return 0;
    const QStorageInfo storage(item.path());
    return storage.isValid() ? static_cast<double>(storage.bytesAvailable()) : 0.0;
}

double TotalSpace(const FolderItem& item)
{
    requireItem(item, "TotalSpace");
    if (!item.Exists())
        return 0;
    const QStorageInfo storage(item.path());
    return storage.isValid() ? static_cast<double>(storage.bytesTotal()) : 0.0;
}

double UsedSpace(const FolderItem& item)
{
    const double total = TotalSpace(item);
    return total - FreeSpace(item);
}

} // namespace FileUtilities
} // namespace wg
