#include "platform/DialogRules.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <pwd.h>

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

namespace {
// "~" or "~user" at the start of `path` as a shell reads it: that home folder
// and the rest; empty when the user does not exist.
QString tildeExpanded(const QString& path, const QString& home)
{
    const qsizetype slash = path.indexOf(u'/');
    const QString user = path.mid(1, slash < 0 ? -1 : slash - 1);
    const QString base = user.isEmpty() ? home : homeOf(user);
    if (base.isEmpty())
        return {};
    return slash < 0 ? base : base + path.mid(slash);
}

// Why `folder` cannot be gone to or saved in.
QString notAFolder(const QString& folder)
{
    const QFileInfo info(folder);
    if (info.exists() || info.isSymLink())
        return QStringLiteral("\"%1\" is not a folder.").arg(folder);
    return QStringLiteral("The folder \"%1\" does not exist.").arg(folder);
}
} // namespace

QString homeOf(const QString& user)
{
    if (user.isEmpty() || user.contains(QChar(u'\0')))
        return {};
    const QByteArray name = user.toLocal8Bit();
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    int error = 0;
    // A user database entry larger than the buffer asks for a larger one, up to a bound.
    while ((error = ::getpwnam_r(name.constData(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE
           && buffer.size() < (std::size_t{1} << 20))
        buffer.resize(buffer.size() * 2);
    if (error != 0 || !found || !found->pw_dir || !*found->pw_dir)
        return {};
    return QString::fromLocal8Bit(found->pw_dir);
}

TypedName typedName(const QString& typed, const QString& folder, const QString& home)
{
    qsizetype end = typed.size();
    while (end > 0 && typed.at(end - 1).isSpace())
        --end;
    QString path = typed.left(end);
    if (path.isEmpty())
        return {};
    if (!path.startsWith(u'/')) {
        // A "~" is the shell's, unless the folder shown holds something of that name.
        QString expanded;
        if (path.startsWith(u'~')) {
            const QFileInfo literal(folder + u'/' + path.section(u'/', 0, 0));
            if (!literal.exists() && !literal.isSymLink())
                expanded = tildeExpanded(path, home);
        }
        path = expanded.isEmpty() ? folder + u'/' + path : expanded;
    }
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    const QString clean = QDir::cleanPath(path);
    const bool folderNamed = name.isEmpty() || name == u'.' || name == QStringLiteral("..") || QFileInfo(clean).isDir();
    if (folderNamed) {
        if (!QFileInfo(clean).isDir())
            return {TypedName::Kind::Refused, clean, notAFolder(clean)};
        return {TypedName::Kind::Folder, clean, {}};
    }
    const qsizetype slash = clean.lastIndexOf(u'/');
    const QString parent = slash <= 0 ? QStringLiteral("/") : clean.left(slash);
    if (!QFileInfo(parent).isDir())
        return {TypedName::Kind::Refused, clean, notAFolder(parent)};
    return {TypedName::Kind::File, clean, {}};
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
