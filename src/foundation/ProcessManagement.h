#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace wg {

// A running process as the process helpers give it.
struct ProcessInformation {
    qint32 ProcessID = 0;
    QString Name;  ///< the kernel's short name of the process
    QString Path;  ///< its executable's path; empty when not readable
};

// Finds running processes by name and sets their processor mask, for the main
// window's start watch and core choice. A process answers to a name (letter
// case ignored) by its command name, its executable's file name, the file name
// it was started under, or a "<name>.app" folder on its executable's path,
// since the games run from such bundles.
namespace ProcessManagement {
[[nodiscard]] QList<ProcessInformation> GetActiveProcesses();
// The first process that answers to the name, in the kernel's order.
[[nodiscard]] std::optional<ProcessInformation> GetActiveProcessByName(const QString& name);
// Sets the processors the process may use (bit n: processor n); true when the kernel took it.
[[nodiscard]] bool ApplicationAffinity(qint32 processId, qint32 mask);
// True when a process of that name was found and its mask set.
[[nodiscard]] bool SetProcessAffinity(const QString& name, qint32 mask);
[[nodiscard]] bool GetIsProcessStarted(const QString& name);
} // namespace ProcessManagement

} // namespace wg
