#include "archives/ArchiveNames.h"

#include "foundation/Windows1252.h"
#include "platform/FolderItem.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;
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

QString resourceKey(QByteArrayView name, const QString& extension)
{
    QString key(name.size() + 1 + extension.size(), Qt::Uninitialized);
    QChar* out = key.data();
    bool ascii = true;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const auto b = static_cast<unsigned char>(name[i]);
        ascii = ascii && b < 0x80;
        out[i] = QChar(b);
    }
    if (!ascii) {
        const QString decoded = Windows1252::decode(name);
        std::copy(decoded.cbegin(), decoded.cend(), out);
    }
    out[name.size()] = u'.';
    std::copy(extension.cbegin(), extension.cend(), out + name.size() + 1);
    return key;
}

bool writeWholeFile(const QString& path, const QByteArray& bytes)
{
    // A new name is written in place: nothing of the user's can be lost.
    {
        QFile fresh(path);
        if (fresh.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (fresh.write(bytes) == bytes.size() && fresh.flush())
                return true;
            fresh.close();
            fresh.remove();
            return false;
        }
    }
    // An existing file is replaced only by a complete one: a temporary file
    // beside it, renamed over it. Unlike a save, an export is not synced to
    // disk file by file; exporting a whole archive writes many thousands.
    const QFileInfo target(path);
    QTemporaryFile temp(target.absolutePath() + u"/."_s + target.fileName() + u".XXXXXX"_s);
    if (!temp.open() || temp.write(bytes) != bytes.size() || !temp.flush())
        return false;
    if (::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return false;
    temp.setAutoRemove(false);
    return true;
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
