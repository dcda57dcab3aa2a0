/*
 * Looks up running processes in a fresh listing from ProcessTable on each call and copies the
 * match into a ProcessInformation. The queries by name share GetActiveProcessByName, so they agree
 * on what a name matches; setting the mask by name first resolves the name to an id and then works
 * on that id.
 */
#include "foundation/ProcessManagement.h"

#include "platform/ProcessTable.h"

#include <QFileInfo>

#include <algorithm>

namespace wg::ProcessManagement {

namespace {

bool bundleOnPath(const QString& path, const QString& bundle)
{
    if (path.isEmpty())
        return false;
    // Whole path parts are compared, not substrings: "/opt/Foo.app/bin/x" matches "foo.app" but
    // not "oo.app".
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    return std::any_of(parts.begin(), parts.end(),
                       [&](const QString& part) { return part.compare(bundle, Qt::CaseInsensitive) == 0; });
}

bool answersTo(const ProcessEntry& process, const QString& name)
{
    // An empty field never matches, so a process whose path could not be read is judged by its
    // other fields.
    const auto same = [&](const QString& text) { return !text.isEmpty() && text.compare(name, Qt::CaseInsensitive) == 0; };
    if (same(process.commandName) || same(QFileInfo(process.executablePath).fileName()) ||
        same(QFileInfo(process.firstArgument).fileName()))
        return true;
    // The games' bundle names already end in ".app"; short names get it added.
    const QString bundle =
        name.endsWith(QStringLiteral(".app"), Qt::CaseInsensitive) ? name : name + QStringLiteral(".app");
    return bundleOnPath(process.executablePath, bundle) || bundleOnPath(process.firstArgument, bundle);
}

ProcessInformation informationOf(const ProcessEntry& process)
{
    ProcessInformation info;
    info.ProcessID = static_cast<qint32>(process.pid);
    info.Name = process.commandName;
    info.Path = process.executablePath;
    return info;
}

} // namespace

QList<ProcessInformation> GetActiveProcesses()
{
    QList<ProcessInformation> result;
    for (const ProcessEntry& process : ProcessTable::list())
        result.append(informationOf(process));
    return result;
}

std::optional<ProcessInformation> GetActiveProcessByName(const QString& name)
{
    // A blank name is refused here, but the name is otherwise matched as given, with its outer
    // blanks kept.
    if (name.trimmed().isEmpty())
        return std::nullopt;
    for (const ProcessEntry& process : ProcessTable::list())
        if (answersTo(process, name))
            return informationOf(process);
    return std::nullopt;
}

bool ApplicationAffinity(qint32 processId, qint32 mask)
{
    if (processId <= 0)
        return false;
    // The cast keeps the bit pattern: a mask of -1 becomes all 32 bits set.
    return ProcessTable::setAffinity(processId, static_cast<quint32>(mask));
}

bool SetProcessAffinity(const QString& name, qint32 mask)
{
    const std::optional<ProcessInformation> process = GetActiveProcessByName(name);
    return process && process->ProcessID != 0 && ApplicationAffinity(process->ProcessID, mask);
}

bool GetIsProcessStarted(const QString& name)
{
    const std::optional<ProcessInformation> process = GetActiveProcessByName(name);
    return process && process->ProcessID != 0;
}

} // namespace wg::ProcessManagement
