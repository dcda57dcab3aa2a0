#pragma once

#include "platform/RuntimeException.h"

#include <QString>

#include <utility>

namespace wg {

// The error chain: one call-chain text per error, naming the methods whose
// handlers the error passed, innermost first, joined by CR. The store is
// shared by every thread and lives until the program ends.
namespace BugReporterModule {

// Appends `methodName` to the error's chain and raises the same error again.
// Call it from inside the catch block that caught `error`.
[[noreturn]] void Cascade(RuntimeException& error, const QString& methodName);

[[nodiscard]] QString stackTrace(const RuntimeException& error);
void setStackTrace(const RuntimeException& error, const QString& chain);

// Full class name of the error ("NilObjectException").
[[nodiscard]] QString Type(const RuntimeException& error);

} // namespace BugReporterModule

// Runs `body` inside the error chain's handler: a RuntimeException leaving it
// gets `methodName` appended to its chain and is raised again unchanged; any
// other exception passes untouched. Keeps "runs inside a handler" methods to
// one line:
//   QString ERF::Name() const { return cascading(u"ERF.Name", [&] { ... }); }
template <class F>
decltype(auto) cascading(const QString& methodName, F&& body)
{
    try {
        return std::forward<F>(body)();
    } catch (RuntimeException& e) {
        BugReporterModule::Cascade(e, methodName);
    }
}

} // namespace wg
