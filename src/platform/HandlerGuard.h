#pragma once

#include "platform/DialogService.h"
#include "platform/RuntimeException.h"

#include <QObject>

#include <exception>
#include <utility>

namespace wg {

// (RuntimeException is caught by reference below, so it must be complete.)

// Hands an error that no handler caught to the installed error sink.
void reportUnhandled(const RuntimeException& error);
// Wraps a non-runtime exception (std::exception or unknown) and reports it.
void reportUnhandled(std::exception_ptr error);

// Runs an event handler so that no exception leaves it: a RuntimeException
// goes to the error sink, anything else is wrapped and reported the same way.
template <class F>
void runGuarded(F&& handler) noexcept
{
    try {
        std::forward<F>(handler)();
    } catch (const RuntimeException& e) {
        reportUnhandled(e);
    } catch (...) {
        reportUnhandled(std::current_exception());
    }
}

// Runs a handler of `receiver` (a control's callback, a queued call) through
// runGuarded; a handler of a document's window (a named `DialogSubject`) or
// of anything in it asks about that window, whichever window is active: a
// drop or a click on a window behind puts its questions on that window.
template <class F>
void runHandlerOf(QObject* receiver, F&& handler) noexcept
{
    const DialogSubject subject(DialogSubject::forHandlerOf(receiver));
    runGuarded(std::forward<F>(handler));
}

// Calls the handler with the signal's arguments when it takes them, else
// without. A function template of its own: a compiler may check a lambda's
// body inside a discarded branch when the branch does not depend on the
// lambda's own parameters.
template <class Receiver, class Handler, class... Args>
void invokeHandler(Receiver* receiver, const Handler& handler, Args&&... args)
{
    if constexpr (std::is_invocable_v<const Handler&, Receiver*, Args...>)
        std::invoke(handler, receiver, std::forward<Args>(args)...);
    else
        std::invoke(handler, receiver);
}

// Connects a signal to a member handler through runHandlerOf, because Qt calls
// a throwing slot undefined behaviour. Handlers keep the program's names:
//   connectHandler(ui->Bevel_StartGame, &QPushButton::clicked, this, &WindowMain::Bevel_StartGame_Action);
template <class Sender, class Signal, class Receiver, class Handler>
QMetaObject::Connection connectHandler(Sender* sender, Signal signal, Receiver* receiver, Handler handler)
{
    return QObject::connect(sender, signal, receiver, [receiver, handler](auto&&... args) {
        runHandlerOf(receiver, [&] { invokeHandler(receiver, handler, std::forward<decltype(args)>(args)...); });
    });
}

} // namespace wg
