#include "archives/ArchiveNames.h"

#include "platform/FolderItem.h"

#include <QSaveFile>
#include <QStringList>

namespace wg::ArchiveNames {

QString safeFileName(const QString& name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return QString();
    QString out = name;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u == u'/' || u == u'\\' || u < 0x20 || u == 0x7F)
            c = u'_';
    }
    return out;
}

bool writeWholeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

QString resolveInside(const QString& baseFolder, QString relativeName)
{
    relativeName.replace(u'\\', u'/');
    while (relativeName.endsWith(QChar(0)))
        relativeName.chop(1);
    if (relativeName.isEmpty() || relativeName.startsWith(u'/') || relativeName.contains(QChar(0)))
        return QString();
    const QStringList parts = relativeName.split(u'/');
    QString path = baseFolder;
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    if (path == u"/")
        path.clear();
    for (const QString& part : parts) {
        if (part.isEmpty() || part == u"." || part == u"..")
            return QString();
        const QString onDisk = findChildName(path, part);
        path += u'/' + (onDisk.isEmpty() ? part : onDisk);
    }
    return path;
}

} // namespace wg::ArchiveNames
