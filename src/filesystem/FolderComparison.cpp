#include "filesystem/FolderComparison.h"

#include "foundation/FileUtilities.h"
#include "platform/ProcessRunner.h"
#include "platform/Services.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <sys/stat.h>

namespace wg {

namespace {

bool startsCi(const QString& text, QStringView start) { return text.startsWith(start, Qt::CaseInsensitive); }

// The path as one shell word, for the shown command line only.
QString shellWord(const QString& path)
{
    static const QString plain = QStringLiteral("/._-+,:@%");
    bool needsQuotes = path.isEmpty();
    for (const QChar c : path) {
        if (!c.isLetterOrNumber() && !plain.contains(c))
            needsQuotes = true;
    }
    if (!needsQuotes)
        return path;
    QString quoted = path;
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

} // namespace

bool FolderComparison::passesFilter(const QString& name)
{
    return !name.isEmpty() && !name.contains(u".NCS", Qt::CaseInsensitive) && !name.startsWith(u'.') &&
           !name.contains(u"Thumbs", Qt::CaseInsensitive);
}

QStringList FolderComparison::diffArguments(const QString& olderRoot, const QString& newerRoot)
{
    return {QStringLiteral("-qrEbB"), QStringLiteral("--ignore-file-name-case"), olderRoot, newerRoot};
}

QString FolderComparison::commandLine(const QString& olderRoot, const QString& newerRoot)
{
    return QStringLiteral("diff -qrEbB --ignore-file-name-case ") + shellWord(olderRoot) + u' ' + shellWord(newerRoot);
}

namespace {

// Case-sensitive first: the tool prints the roots as they were given, so the
// slower case-insensitive search is only the fallback.
qsizetype findCi(const QString& text, const QString& needle)
{
    const qsizetype at = text.indexOf(needle);
    return at >= 0 ? at : text.indexOf(needle, 0, Qt::CaseInsensitive);
}

bool containsCi(const QString& text, const QString& needle)
{
    return text.startsWith(needle) || text.contains(needle, Qt::CaseInsensitive);
}

std::optional<CompareRow> parseOne(const QString& line, qint32 number, const QString& olderRoot,
                                   const QString& newerRoot, const QString& andNewer)
{
    CompareRow row;
    row.line = number;
    row.differences = line;
    if (startsCi(line, u"Files ") && line.endsWith(u" differ", Qt::CaseInsensitive)) {
        row.status = QStringLiteral("Different");
        const QString middle = line.size() >= 13 ? line.mid(6, line.size() - 13) : QString();
        // Split where the newer path begins, so " and " inside a name ("Rock and
        // Roll") stays in the path; fall back to the first " and ".
        qsizetype cut = findCi(middle, andNewer);
        if (cut < 0)
            cut = middle.indexOf(u" and ", 0, Qt::CaseInsensitive);
        if (cut < 0)
            return std::nullopt;
        const QString olderPath = middle.left(cut);
        QString newerPath = middle.mid(cut + 5);
        // A third field after a second " and " is not part of the newer path.
        const bool underNewer = newerPath.size() > newerRoot.size() && newerPath.at(newerRoot.size()) == u'/' &&
                                newerPath.startsWith(newerRoot, Qt::CaseInsensitive);
        if (!underNewer) {
            const qsizetype more = newerPath.indexOf(u" and ", 0, Qt::CaseInsensitive);
            if (more >= 0)
                newerPath = newerPath.left(more);
        }
        const qsizetype newerSlash = newerPath.lastIndexOf(u'/');
        row.fileName = newerSlash < 0 ? newerPath : newerPath.mid(newerSlash + 1);
        const qsizetype olderSlash = olderPath.lastIndexOf(u'/');
        row.olderFolder = olderSlash < 0 ? QString() : olderPath.left(olderSlash + 1);
        row.newerFolder = newerSlash < 0 ? QString() : newerPath.left(newerSlash + 1);
        if (row.newerFolder.size() > newerRoot.size())
            row.subFolder = row.newerFolder.mid(newerRoot.size());
    } else if (startsCi(line, u"Only in ")) {
        const QString rest = line.mid(8);
        const qsizetype colon = rest.lastIndexOf(u": ");
        row.fileName = colon < 0 ? rest : rest.mid(colon + 2);
        const QString folder = (colon < 0 ? QString() : rest.left(colon)) + u'/';
        if (containsCi(folder, olderRoot)) {
            row.status = QStringLiteral("Removed");
            row.olderFolder = folder;
            row.subFolder = folder.mid(olderRoot.size());
        } else if (containsCi(folder, newerRoot)) {
            row.status = QStringLiteral("Added");
            row.newerFolder = folder;
            row.subFolder = folder.mid(newerRoot.size());
        } else {
            row.status = QStringLiteral("Error");
        }
    } else {
        return std::nullopt;
    }
    if (!FolderComparison::passesFilter(row.fileName))
        return std::nullopt;
    row.type = FileUtilities::Extension(row.fileName);
    return row;
}

} // namespace

std::optional<CompareRow> FolderComparison::parseLine(const QString& line, qint32 number, const QString& olderRoot,
                                                      const QString& newerRoot)
{
    return parseOne(line, number, olderRoot, newerRoot, QStringLiteral(" and ") + newerRoot + u'/');
}

QList<CompareRow> FolderComparison::parseReport(const QString& report, const QString& olderRoot,
                                                const QString& newerRoot, const Progress& progress)
{
    QString text = report;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    const QStringList lines = text.split(u'\n');
    const auto total = static_cast<qint32>(lines.size());
    const QString processing = QStringLiteral("Processing Results");
    const QString andNewer = QStringLiteral(" and ") + newerRoot + u'/';
    QList<CompareRow> rows;
    rows.reserve(total);
    for (qint32 i = 1; i <= total; ++i) {
        if (progress)
            progress(i, total, processing);
        if (auto row = parseOne(lines.at(i - 1), i, olderRoot, newerRoot, andNewer))
            rows.append(std::move(*row));
    }
    return rows;
}

namespace {

// The report's bytes split as parseReport splits its text, so that line
// numbers agree; a row from a line that is no valid UTF-8 is marked.
void markUnreadableLines(QList<CompareRow>& rows, const QByteArray& printed)
{
    QByteArray bytes = printed;
    bytes.replace("\r\n", "\n");
    bytes.replace('\r', '\n');
    const QList<QByteArray> lines = bytes.split('\n');
    for (CompareRow& row : rows) {
        if (row.line < 1 || row.line > lines.size())
            continue;
        const QByteArray& raw = lines.at(row.line - 1);
        row.nameUnreadable = QString::fromUtf8(raw).toUtf8() != raw;
    }
}

bool holds(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// The names of folders, case-folded, each folder read once: a report of
// many rows in one folder looks there for each.
class FoldedNames {
public:
    // The item of `name` in `folder` (ending in "/"), exact or ignoring case
    // as the tool matched names across the trees.
    bool holds(const QString& folder, const QString& name)
    {
        if (wg::holds(folder + name))
            return true;
        auto found = m_folders.find(folder);
        if (found == m_folders.end()) {
            QSet<QString> folded;
            QList<QByteArray> names;
            if (entryNamesIn(QFile::encodeName(folder), names) == 0) {
                for (const QByteArray& raw : std::as_const(names))
                    folded.insert(QFile::decodeName(raw).toCaseFolded());
            }
            found = m_folders.insert(folder, folded);
        }
        return found->contains(name.toCaseFolded());
    }

private:
    QHash<QString, QSet<QString>> m_folders;
};

bool holdsLineBreak(const QString& name) { return name.contains(u'\n') || name.contains(u'\r'); }

// The paths below `folder` ("/" first and last in `below`) whose last name
// holds a line break, not looked into further. Bounded in depth and count,
// links not followed.
void lineBreakNamesBelow(const QString& folder, const QString& below, int depth, QStringList& found)
{
    constexpr qsizetype limit = 10000;
    if (depth > 64 || found.size() >= limit)
        return;
    QList<QByteArray> names;
    if (entryNamesIn(QFile::encodeName(folder + below), names) != 0)
        return;
    for (const QByteArray& raw : std::as_const(names)) {
        const QString name = QFile::decodeName(raw);
        if (holdsLineBreak(name)) {
            found << below + name;
            if (found.size() >= limit)
                return;
            continue;
        }
        struct stat info {};
        if (::lstat((QFile::encodeName(folder + below) + raw).constData(), &info) == 0 && S_ISDIR(info.st_mode))
            lineBreakNamesBelow(folder, below + name + u'/', depth + 1, found);
    }
}

// An "Only in" row split again at each ": " of its line: the splits whose
// folder lies in a tree and whose path is on disk. Empty when none is.
QList<CompareRow> onlyInSplits(const CompareRow& row, const QString& olderRoot, const QString& newerRoot)
{
    QList<CompareRow> found;
    const QString rest = row.differences.mid(8);
    for (qsizetype colon = rest.indexOf(u": "); colon >= 0; colon = rest.indexOf(u": ", colon + 1)) {
        CompareRow split = row;
        split.fileName = rest.mid(colon + 2);
        const QString folder = rest.left(colon) + u'/';
        split.olderFolder.clear();
        split.newerFolder.clear();
        if (folder.startsWith(olderRoot + u'/')) {
            split.status = QStringLiteral("Removed");
            split.olderFolder = folder;
            split.subFolder = folder.mid(olderRoot.size());
        } else if (folder.startsWith(newerRoot + u'/')) {
            split.status = QStringLiteral("Added");
            split.newerFolder = folder;
            split.subFolder = folder.mid(newerRoot.size());
        } else {
            continue;
        }
        if (!split.fileName.isEmpty() && !split.fileName.contains(u'/') && holds(folder + split.fileName)) {
            split.type = FileUtilities::Extension(split.fileName);
            found << split;
        }
    }
    return found;
}

} // namespace

QString FolderComparison::lineBreakReason()
{
    return QStringLiteral("its name holds a line break, which the comparison's report cannot give exactly");
}

QString FolderComparison::ambiguousReason()
{
    return QStringLiteral("the comparison's report could name more than one file by it");
}

void FolderComparison::settleAgainstDisk(QList<CompareRow>& rows, const QString& olderRoot, const QString& newerRoot)
{
    QList<CompareRow> settled;
    settled.reserve(rows.size());
    FoldedNames folded;
    for (CompareRow& row : rows) {
        // A row whose names were no text is told as it is; nothing is looked up by it.
        if (row.nameUnreadable || row.status == u"Error") {
            settled << row;
            continue;
        }
        if (row.status == u"Different") {
            // The row keeps the newer name; the older one may differ in case.
            if (holds(row.newerFolder + row.fileName) && folded.holds(row.olderFolder, row.fileName))
                settled << row;
            continue;
        }
        const QList<CompareRow> splits = onlyInSplits(row, olderRoot, newerRoot);
        if (splits.isEmpty())
            continue;  // a piece of a longer name, or nothing
        if (splits.size() > 1) {
            row.inexact = ambiguousReason();
            settled << row;
            continue;
        }
        CompareRow only = splits.first();
        // The other tree holds the name: no "Only in" could be said of it.
        const bool added = only.status == u"Added";
        if (folded.holds((added ? olderRoot : newerRoot) + only.subFolder, only.fileName))
            continue;
        if (passesFilter(only.fileName))
            settled << only;
    }
    // The names the report cannot give are told, found on either side.
    QStringList older;
    QStringList newer;
    lineBreakNamesBelow(olderRoot, QStringLiteral("/"), 0, older);
    lineBreakNamesBelow(newerRoot, QStringLiteral("/"), 0, newer);
    QStringList all = newer;
    for (const QString& path : std::as_const(older)) {
        if (!newer.contains(path))
            all << path;
    }
    for (const QString& path : std::as_const(all)) {
        CompareRow row;
        const qsizetype slash = path.lastIndexOf(u'/');
        row.subFolder = path.left(slash + 1);
        row.fileName = path.mid(slash + 1);
        const bool inOlder = older.contains(path);
        const bool inNewer = newer.contains(path);
        row.status = inOlder && inNewer ? QStringLiteral("Different") : inNewer ? QStringLiteral("Added")
                                                                                : QStringLiteral("Removed");
        if (inOlder)
            row.olderFolder = olderRoot + row.subFolder;
        if (inNewer)
            row.newerFolder = newerRoot + row.subFolder;
        row.type = FileUtilities::Extension(row.fileName);
        row.inexact = lineBreakReason();
        if (passesFilter(row.fileName))
            settled << row;
    }
    rows = std::move(settled);
}

FolderComparison::Outcome FolderComparison::compare(const FolderItem& older, const FolderItem& newer,
                                                    const FolderItem& result, const Progress& progress)
{
    Outcome outcome;
    for (const FolderItem* folder : {&older, &newer, &result}) {
        if (folder->isNull() || !folder->Exists())
            return outcome;
    }
    const QString olderRoot = FileUtilities::PosixPath(older);
    const QString newerRoot = FileUtilities::PosixPath(newer);
    outcome.commandLine = commandLine(olderRoot, newerRoot);
    if (progress)
        progress(1, 0, QStringLiteral("Running Compare"));
    ProcessRequest request;
    // "env" sets the C locale for the one run, still without a shell.
    request.program = QStringLiteral("env");
    request.arguments = QStringList{QStringLiteral("LC_ALL=C"), QStringLiteral("diff")} + diffArguments(olderRoot, newerRoot);
    const ProcessResult run = Services::processes().run(request);
    outcome.exitCode = run.started ? run.exitCode : -1;
    const QString printed = QString::fromUtf8(run.standardOutput);
    if (run.started && (run.exitCode == 0 || run.exitCode == 1)) {
        outcome.listed = true;
        outcome.rows = parseReport(printed, olderRoot, newerRoot, progress);
        markUnreadableLines(outcome.rows, run.standardOutput);
        settleAgainstDisk(outcome.rows, olderRoot, newerRoot);
        outcome.status = QStringLiteral("Complete");
    } else if (printed.isEmpty() && run.standardError.isEmpty()) {
        outcome.status = QStringLiteral("No errors but no results for Command ") + outcome.commandLine;
    } else {
        outcome.status = QStringLiteral("Error: ") + QString::number(outcome.exitCode);
    }
    if (progress)
        progress(10, 10, outcome.status);
    return outcome;
}

} // namespace wg
