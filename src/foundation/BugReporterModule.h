#pragma once

#include "platform/ErrorSink.h"
#include "platform/RuntimeException.h"

#include <QList>
#include <QSize>
#include <QString>

#include <functional>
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

// ---- Error reports ---------------------------------------------------------------
// The texts describing an error, the machine and the second game, and the
// error log. Items are separated by CR, except in the one-line description.

// What the second game's line of a report needs (the game layer answers it).
struct SecondGameFacts {
    QString version;  ///< empty: no second game, no line
    bool soz = false;
    bool motb = false;
};

// What the reports need from layers above the foundation; the application
// installs them, tests fill them. An unset entry answers: no screens, the
// kernel's 64-bit answer, no second game, bug reports by e-mail off, no window.
struct ErrorReportHooks {
    std::function<QList<QSize>()> screenSizes;  ///< width and height in pixels, screen 0 first
    std::function<bool()> is64BitOperatingSystem;
    std::function<SecondGameFacts()> secondGame;
    std::function<bool()> prefEmailBugs;  ///< the setting PrefEmailBugs
    // Shows a new bug-report window for the error and returns when it has closed.
    std::function<void(const RuntimeException&)> showBugReporter;
};
void setErrorReportHooks(ErrorReportHooks hooks);
[[nodiscard]] ErrorReportHooks errorReportHooks();

// "Application: ", name, then CR-separated version, class, number, and when
// present location, call chain and message.
[[nodiscard]] QString GetErrorDescription(const RuntimeException& error, const QString& location);
// The bug report's title: begins with a blank, items joined by blanks.
[[nodiscard]] QString GetErrorDescriptionLine(const RuntimeException& error, const QString& location);
// Type, processors, vendor, speed, operating system, screens and 32/64 bit;
// every line begins with CR.
[[nodiscard]] QString GetErrorSystemDescription();
// CR, "NWN2 ", version and the installed expansions; empty without a second game.
[[nodiscard]] QString GetErrorGameDescription();
// The full error-log text of an error: description, machine, game, and the
// recorded Stack after "Full Call Stack: ".
[[nodiscard]] QString GetErrorLogText(const RuntimeException& error);

// For an error that nothing handled: with PrefEmailBugs on, shows the
// bug-report window and writes nothing; otherwise writes one error-log file.
// The two texts are not used. Errors raised while the texts are built pass on.
void ErrorLogProcess(const RuntimeException& error, const QString& unused1, const QString& unused2);

// Writes the text as a new file "WG<yyyyMMddhhmmss>_error.txt" (the year
// without leading zeros, local time) in the user's error-log folder
// (SpecialFolders::ErrorLogs: "logs/errors" beside a copy of the program the
// user owns, else in the user's data folder), making "logs" and "errors" as
// needed. A name already taken goes to the next free "-2", "-3"… name
// (NewFileName); files are created exclusively and an existing file is never
// changed. When the folder beside the application cannot take it, the file
// goes to "logs/errors" in the user's data folder (SpecialFolders::UserData).
// Writes nothing and raises nothing when both fail. The file written, or the
// empty text.
QString SaveErrorLogText(const QString& text);

} // namespace BugReporterModule

// The program's error sink: hands each unhandled error to ErrorLogProcess on
// the main thread. An error reported from another thread is copied (class
// name, number, message, stack and chain kept) and posted to the main thread
// first, because the window road needs it.
class ErrorLogSink final : public ErrorSink {
public:
    void report(const RuntimeException& error) override;
};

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
