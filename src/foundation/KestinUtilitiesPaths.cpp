#include "foundation/KestinUtilities.h"

#include "foundation/BugReporterModule.h"
#include "foundation/FileUtilities.h"

#include <QFileInfo>
#include <QUrl>

#include <functional>
#include <optional>

namespace wg {

namespace {

// What this platform accepts as an absolute path. A NUL would cut the path
// short at the system call, so such a text names nothing.
bool acceptedAbsolute(const QString& path)
{
    return path.startsWith(u'/') && !path.contains(QChar(0));
}

// A path as a shell prints or takes it: a backslash escapes the next character.
QString unescapeShellPath(const QString& path)
{
    QString out;
    out.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (path.at(i) == u'\\' && i + 1 < path.size())
            ++i;
        out += path.at(i);
    }
    return out;
}

std::optional<QString> localPathOfFileUrl(const QString& text)
{
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().compare(u"file", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(u"localhost", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return url.path(QUrl::FullyDecoded);
}

} // namespace

namespace KestinUtilities {

QString ConvertColonPathToSlashPath(const QString& path)
{
    QString out = path;
    out.replace(u':', u'/');
    if (!out.startsWith(u'/'))
        out.prepend(u'/');
    return out;
}

QString ConvertSlashPathToColonPath(const QString& path)
{
    QString out = path;
    out.replace(QStringLiteral("\\ "), QStringLiteral(" "));
    out.replace(u'/', u':');
    if (out.startsWith(u':'))
        out.remove(0, 1);
    return out;
}

QString ConvertRealPathToStoredPath(const QString& realPath)
{
    // ":" is an ordinary name character here, not a separator, so it stays.
    // The empty text means "no path" and must not turn into the root folder.
    if (realPath.isEmpty() || realPath.startsWith(u'/'))
        return realPath;
    return QChar(u'/') + realPath;
}

QString ConvertStoredPathToRealPath(const QString& storedPath)
{
    return cascading(QStringLiteral("KestinUtilities.ConvertStoredPathToRealPath"), [&] {
        QString out = storedPath;
        out.replace(QStringLiteral("\\ "), QStringLiteral(" "));
        return out;
    });
}

QString ConvertSlashesToPlatformSlashes(const QString& path) { return path; }

FolderItem StringToFolderItem(const QString& path, bool mustExist)
{
    return cascading(QStringLiteral("KestinUtilities.StringToFolderItem"), [&]() -> FolderItem {
        const auto itemAt = [](const std::optional<QString>& absolute) {
            return absolute && acceptedAbsolute(*absolute) ? FolderItem(*absolute) : FolderItem();
        };
        // Each attempt reads the text in one form; a null item when the text
        // is not of that form.
        const std::function<FolderItem()> attempts[] = {
            [&] { return itemAt(ConvertStoredPathToRealPath(path)); },
            [&] { return itemAt(path); },
            [&] { return itemAt(unescapeShellPath(path)); },
            // Also finds names written in another letter case. Only absolute
            // paths: a relative one would depend on the working folder.
            [&] { return acceptedAbsolute(path) ? FileUtilities::ResolveNativePath(path) : FolderItem(); },
            [&] { return itemAt(localPathOfFileUrl(path)); },
        };
        for (const auto& attempt : attempts) {
            try {
                const FolderItem item = attempt();
                if (item.isNull() || (mustExist && !item.Exists()))
                    continue;
                return item;
            } catch (const UnsupportedFormatException&) {
                // not a path of this form: the next attempt runs
            } catch (const NilObjectException&) {
            }
        }
        return FolderItem();
    });
}

void EmptyFolder(const FolderItem& folder)
{
    cascading(QStringLiteral("KestinUtilities.EmptyFolder"), [&] {
        if (!folder.Directory())
            return;
        const QList<FolderItem> items = folder.Items();
        for (qsizetype i = items.size() - 1; i >= 0; --i) {
            const FolderItem& entry = items.at(i);
            // A link is deleted itself; following it would empty a folder
            // somewhere else.
            const QFileInfo info(entry.path());
            if (info.isDir() && !info.isSymLink())
                EmptyFolder(entry);
            entry.Delete();
        }
    });
}

QString QuotateIfSpacedPath(const QString& path)
{
    return cascading(QStringLiteral("KestinUtilities.QuotateIfSpacedPath"), [&] {
        if (!path.contains(u' '))
            return path;
        return QUOTE() + path + QUOTE();
    });
}

} // namespace KestinUtilities
} // namespace wg
