#include "formats/DifferenceOutput.h"

#include "formats/Dialogger.h"
#include "formats/TwoDayer.h"
#include "filesystem/FileCopy.h"
#include "platform/RuntimeException.h"
#include "platform/WholeFileSave.h"

#include <QDir>


namespace wg {
namespace DifferenceOutput {

namespace {

std::optional<FolderItem> sideFile(const QString& folder, const QString& name)
{
    if (folder.isEmpty() || name.isEmpty())
        return std::nullopt;
    const QString found = findChildName(folder, name);
    if (found.isEmpty())
        return std::nullopt;
    const FolderItem item = FolderItem(folder).Child(found);
    if (item.isNull() || !item.Exists())
        return std::nullopt;
    return item;
}

QString withCrLf(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

} // namespace

QString unreachableReason(const CompareRow& row)
{
    // A name decoded from the tool's bytes with U+FFFD could find a real
    // U+FFFD twin on disk, and one the report could not give exactly could
    // find another file: neither is looked up by it.
    if (row.nameUnreadable)
        return unreadableNameReason();
    return row.inexact;
}

std::optional<FolderItem> olderFile(const CompareRow& row)
{
    return unreachableReason(row).isEmpty() ? sideFile(row.olderFolder, row.fileName) : std::nullopt;
}

std::optional<FolderItem> newerFile(const CompareRow& row)
{
    return unreachableReason(row).isEmpty() ? sideFile(row.newerFolder, row.fileName) : std::nullopt;
}

QString baseName(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot < 0 ? fileName : fileName.left(dot);
}

QString updFileName(const QString& fileName) { return baseName(fileName) + QStringLiteral(".UPD"); }

namespace {
// False, with `why` (when given) set, when `failure` says why a table did not read.
bool readWell(const QString& failure, QString* why)
{
    if (failure.isEmpty())
        return true;
    if (why)
        *why = failure;
    return false;
}
} // namespace

std::optional<QString> twoDADifference(const FolderItem& newer, const FolderItem& older, QString* why)
{
    // Read as a window reads them: a table that cannot be read says why.
    TwoDayer newerTable;
    if (!readWell(newerTable.ReadForUser(newer), why))
        return std::nullopt;
    TwoDayer olderTable;
    if (!readWell(olderTable.ReadForUser(older), why))
        return std::nullopt;
    return newerTable.Diff(&olderTable, QString());
}

std::optional<QString> talkTableDifference(const FolderItem& newer, const FolderItem& older, QString* why)
{
    Dialogger newerTable;
    if (!readWell(newerTable.openTLKFileForUser(newer), why))
        return std::nullopt;
    Dialogger olderTable;
    if (!readWell(olderTable.openTLKFileForUser(older), why))
        return std::nullopt;
    QStringList blocks;
    const DialoggerLookups newerRun(newerTable);
    const DialoggerLookups olderRun(olderTable);
    for (qint32 reference = 0; reference < newerTable.Count(); ++reference) {
        const QString text = newerTable.GetStringForIndex(reference);
        if (text.isEmpty() || text.compare(olderTable.GetStringForIndex(reference), Qt::CaseInsensitive) == 0)
            continue;
        blocks.append(QString::number(reference) + QStringLiteral(": ") + text);
    }
    return blocks.join(u'\n');
}

QString saveRow(const CompareRow& row, const FolderItem& folder)
{
    const bool added = row.status.compare(u"Added", Qt::CaseInsensitive) == 0;
    if (!added && row.status.compare(u"Different", Qt::CaseInsensitive) != 0)
        return {};
    // A file gone since the comparison, or never reachable by its name, is told.
    const auto gone = [&row](const QString& sideFolder, const char* side) {
        if (isUnreadableName(sideFolder + u'/' + row.fileName))
            return QStringLiteral("\"%1\" was left out: %2").arg(row.fileName, unreadableNameReason());
        return QStringLiteral("\"%1\" was left out: the %2 file is no longer in %3")
            .arg(row.fileName, QLatin1String(side), QDir::toNativeSeparators(sideFolder));
    };
    // Told as left out, never copied from a twin or another file.
    if (const QString why = unreachableReason(row); !why.isEmpty())
        return QStringLiteral("\"%1\" was left out: %2").arg(row.fileName, why);
    const std::optional<FolderItem> newer = newerFile(row);
    if (!newer)
        return gone(row.newerFolder, "newer");
    // A table that cannot be read is left out with the reason a window
    // opening it would give.
    const auto leftOut = [&row](const QString& why) {
        return QStringLiteral("\"%1\" was left out: %2").arg(row.fileName, why);
    };
    QString why;
    if (added) {
        const FileCopy::Result copied = FileCopy::copyInto(*newer, folder);
        // Names that are no text inside an added folder are passed over as
        // one at the top is: told as left out, and the run goes on.
        if (copied.onlyUnreadableNames()) {
            QStringList notes;
            for (const QString& line : copied.failures)
                notes << line + QStringLiteral(", so it was left out");
            return notes.join(u'\r');
        }
        if (!copied)
            throw IOException(copied.failures.join(u'\r') + u'.');
        return {};
    }
    const std::optional<FolderItem> older = olderFile(row);
    if (!older)
        return gone(row.olderFolder, "older");
    if (row.type == u"tlk") {
        Dialogger newerTable;
        if (!readWell(newerTable.openTLKFileForUser(*newer), &why))
            return leftOut(why);
        Dialogger olderTable;
        if (!readWell(olderTable.openTLKFileForUser(*older), &why))
            return leftOut(why);
        newerTable.Diff(&olderTable, folder, QString());
    } else if (row.type == u"2da") {
        const std::optional<QString> script = twoDADifference(*newer, *older, &why);
        if (!script)
            return leftOut(why);
        if (script->isEmpty())
            return {};
        const QString path = folder.path() + u'/' + updFileName(row.fileName);
        if (const WholeFileSave::Result saved = WholeFileSave::save(path, withCrLf(*script).toUtf8()); !saved)
            throw IOException(QStringLiteral("The update file could not be written. ") + saved.message);
    }
    return {};
}

SaveReport saveAll(const QList<CompareRow>& rows, const FolderItem& folder,
                   const std::function<void(qint32, qint32, const QString&)>& progress,
                   const std::function<void()>& afterRow)
{
    SaveReport report;
    if (folder.isNull() || !folder.Directory())
        return report;
    const auto last = static_cast<qint32>(rows.size()) - 1;
    for (qint32 at = 0; at <= last; ++at) {
        const CompareRow& row = rows.at(at);
        if (progress)
            progress(at, last, QStringLiteral("Processing ") + row.fileName);
        try {
            if (const QString note = saveRow(row, folder); !note.isEmpty())
                report.leftOut << note;
        } catch (const IOException& e) {
            // What was left out before stays told beside the failure.
            report.failure = e.Message;
            return report;
        }
        if (afterRow)
            afterRow();
    }
    return report;
}

} // namespace DifferenceOutput
} // namespace wg
