#pragma once

#include <functional>

namespace wg {

class Clock;
class DialogService;
class ErrorSink;
class PrivilegedRunner;
class ProcessRunner;
class UrlOpener;

// The one registry of platform seams. Production code reaches every OS-facing
// service through it; the application installs the GUI implementations at
// start-up and tests swap in fakes with ScopedService. Installed objects are
// not owned: the installer keeps them alive while they are installed.
namespace Services {
Clock& clock();
DialogService& dialogs();
ErrorSink& errorSink();
ProcessRunner& processes();
PrivilegedRunner& privileged();
UrlOpener& urlOpener();

// nullptr puts the built-in default back.
void setClock(Clock* clock);
void setDialogs(DialogService* dialogs);
void setErrorSink(ErrorSink* sink);
void setProcesses(ProcessRunner* runner);
void setPrivileged(PrivilegedRunner* runner);
void setUrlOpener(UrlOpener* opener);

// The installed object, or nullptr when the default is in use.
Clock* installedClock();
DialogService* installedDialogs();
ErrorSink* installedErrorSink();
ProcessRunner* installedProcesses();
PrivilegedRunner* installedPrivileged();
UrlOpener* installedUrlOpener();
} // namespace Services

// Installs a service for the lifetime of the guard and puts the previous one back.
//   FakeClock clock;
//   const ScopedService guard(&clock, Services::setClock, Services::installedClock);
template <class T>
class [[nodiscard]] ScopedService {
public:
    ScopedService(T* service, void (*setter)(T*), T* (*current)())
        : m_setter(setter), m_previous(current())
    {
        m_setter(service);
    }
    ~ScopedService() { m_setter(m_previous); }
    ScopedService(const ScopedService&) = delete;
    ScopedService& operator=(const ScopedService&) = delete;

private:
    void (*m_setter)(T*);
    T* m_previous;
};

} // namespace wg
