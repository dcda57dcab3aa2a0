/*
 * Hands the program its replaceable platform services through process-wide slots. A getter
 * resolves its slot on each call, so a setter affects later calls but not references already
 * handed out. The slots own nothing: whoever installs an object must keep it alive while it can
 * still be used.
 */
#include "platform/Services.h"

#include "platform/Clock.h"
#include "platform/DialogService.h"
#include "platform/ErrorSink.h"
#include "platform/ProcessRunner.h"
#include "platform/UrlOpener.h"

#include <atomic>

namespace wg {

namespace {
// One slot per seam: the installed object, else a built-in default. Atomic so
// a worker thread reading a seam never sees a torn pointer.
template <class T, class Default>
struct Slot {
    std::atomic<T*> installed{nullptr};
    T& get()
    {
        // Loaded once, so the pointer tested is the one dereferenced even if a setter stores null
        // in between.
        if (T* t = installed.load())
            return *t;
        // Built on first need, thread-safely, and then kept, so a slot emptied again returns the
        // same default object.
        static Default fallback;
        return fallback;
    }
};

Slot<Clock, RealClock> g_clock;
Slot<DialogService, NullDialogService> g_dialogs;
Slot<ErrorSink, LogErrorSink> g_errorSink;
Slot<ProcessRunner, RealProcessRunner> g_processes;
Slot<PrivilegedRunner, PkexecPrivilegedRunner> g_privileged;
Slot<UrlOpener, NullUrlOpener> g_urlOpener;
} // namespace

namespace Services {
Clock& clock() { return g_clock.get(); }
DialogService& dialogs() { return g_dialogs.get(); }
ErrorSink& errorSink() { return g_errorSink.get(); }
ProcessRunner& processes() { return g_processes.get(); }
PrivilegedRunner& privileged() { return g_privileged.get(); }
UrlOpener& urlOpener() { return g_urlOpener.get(); }

// Null uninstalls, bringing the default back.
void setClock(Clock* v) { g_clock.installed = v; }
void setDialogs(DialogService* v) { g_dialogs.installed = v; }
void setErrorSink(ErrorSink* v) { g_errorSink.installed = v; }
void setProcesses(ProcessRunner* v) { g_processes.installed = v; }
void setPrivileged(PrivilegedRunner* v) { g_privileged.installed = v; }
void setUrlOpener(UrlOpener* v) { g_urlOpener.installed = v; }

// Null while the default serves, so passing this result back to the setter restores the earlier
// state exactly.
Clock* installedClock() { return g_clock.installed; }
DialogService* installedDialogs() { return g_dialogs.installed; }
ErrorSink* installedErrorSink() { return g_errorSink.installed; }
ProcessRunner* installedProcesses() { return g_processes.installed; }
PrivilegedRunner* installedPrivileged() { return g_privileged.installed; }
UrlOpener* installedUrlOpener() { return g_urlOpener.installed; }
} // namespace Services

} // namespace wg
