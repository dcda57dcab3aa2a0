#include "platform/DialogRules.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace wg {

namespace DialogRules {

QString startFolder(const QString& remembered, const QString& requested, const QString& home)
{
    for (const QString& candidate : {remembered, requested}) {
        if (candidate.isEmpty())
            continue;
        const QFileInfo info(candidate);
        if (info.isDir())
            return candidate;
        if (info.isFile() && info.absoluteDir().exists())
            return info.absolutePath();
    }
    return home;
}

QString folderToRemember(const QString& chosen, bool chosenIsFolder)
{
    if (chosen.isEmpty())
        return {};
    return chosenIsFolder ? chosen : QFileInfo(chosen).absolutePath();
}

QString firstExtension(const QString& filter)
{
    // "Name (*.a *.b)": the patterns are inside the parentheses; a bare
    // pattern list has none.
    QString first = filter.section(QStringLiteral(";;"), 0, 0);
    const qsizetype open = first.lastIndexOf(u'(');
    const qsizetype close = first.lastIndexOf(u')');
    if (open >= 0 && close > open)
        first = first.mid(open + 1, close - open - 1);
    const QString pattern = first.simplified().section(u' ', 0, 0);
    if (!pattern.startsWith(QStringLiteral("*.")))
        return {};
    const QString extension = pattern.mid(2);
    // "*.*" or a pattern with wildcards names no one extension.
    if (extension.isEmpty() || extension.contains(u'*') || extension.contains(u'?') || extension.contains(u'['))
        return {};
    return extension;
}

QStringList filterExtensions(const QString& filter)
{
    QStringList extensions;
    for (const QString& one : filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts)) {
        QString patterns = one;
        const qsizetype open = patterns.lastIndexOf(u'(');
        const qsizetype close = patterns.lastIndexOf(u')');
        if (open >= 0 && close > open)
            patterns = patterns.mid(open + 1, close - open - 1);
        for (const QString& pattern : patterns.split(u' ', Qt::SkipEmptyParts)) {
            const QString extension = firstExtension(pattern);
            if (!extension.isEmpty() && !extensions.contains(extension, Qt::CaseInsensitive))
                extensions.append(extension);
        }
    }
    return extensions;
}

QString extensionToAdd(const QString& chosenFilter, const QString& openingFilter, const QString& ownExtension)
{
    if (!ownExtension.isEmpty()
        && (chosenFilter == openingFilter || filterExtensions(chosenFilter).contains(ownExtension, Qt::CaseInsensitive)))
        return ownExtension;
    return firstExtension(chosenFilter);
}

QString withChosenExtension(const QString& typed, const QString& extension, const QStringList& known)
{
    // Spaces typed after a name are a slip, not its ending ("x.mod ").
    qsizetype end = typed.size();
    while (end > 0 && typed.at(end - 1).isSpace())
        --end;
    const QString path = typed.left(end);
    const QString name = QFileInfo(path).fileName();
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return QString();  // a folder, or nothing: no file name
    if (extension.isEmpty() || name.endsWith(u'.'))
        return path;
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return path + u'.' + extension;
    const QString ending = name.mid(dot + 1);
    const bool kept = ending.compare(extension, Qt::CaseInsensitive) == 0 || known.contains(ending, Qt::CaseInsensitive);
    // ".hidden" has no extension: a leading dot starts none, unless what
    // follows it is the ending itself (".mod" is not made ".mod.mod").
    if (kept || (dot > 0 && known.contains(QStringLiteral("*"))))
        return path;
    return path + u'.' + extension;
}

TypedName typedName(const QString& typed, const QString& folder, const QString& home)
{
    qsizetype end = typed.size();
    while (end > 0 && typed.at(end - 1).isSpace())
        --end;
    QString path = typed.left(end);
    if (path.isEmpty())
        return {};
    if (path == u'~' || path.startsWith(QStringLiteral("~/")))
        path = home + u'/' + path.mid(1);
    else if (!path.startsWith(u'/'))
        path = folder + u'/' + path;
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    const bool folderNamed = name.isEmpty() || name == u'.' || name == QStringLiteral("..") || QFileInfo(path).isDir();
    return {folderNamed ? TypedName::Kind::Folder : TypedName::Kind::File, QDir::cleanPath(path)};
}

int messageWidth(int screenWidth)
{
    return std::max(1, std::min(screenWidth / 2, 500));
}

bool needsScrolling(int textHeight, int screenHeight)
{
    return textHeight > screenHeight / 2;
}

int scrollingHeight(int screenHeight)
{
    return screenHeight * 2 / 3;
}

} // namespace DialogRules

} // namespace wg
