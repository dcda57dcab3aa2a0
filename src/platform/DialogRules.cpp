#include "platform/DialogRules.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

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

QString withChosenExtension(const QString& path, const QString& chosenFilter)
{
    const QString name = QFileInfo(path).fileName();
    // ".hidden" has no extension either way; "a." ends in an empty one the user typed.
    if (name.isEmpty() || name.lastIndexOf(u'.') > 0)
        return path;
    const QString extension = firstExtension(chosenFilter);
    return extension.isEmpty() ? path : path + u'.' + extension;
}

bool needsScrolling(int lines, int lineHeight, int screenHeight)
{
    return qint64(lines) * lineHeight > screenHeight / 2;
}

int scrollingHeight(int screenHeight)
{
    return screenHeight * 2 / 3;
}

int lineCount(const QString& text)
{
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    return int(text.split(lineEnd).size());
}

} // namespace DialogRules

} // namespace wg
