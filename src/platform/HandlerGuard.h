#pragma once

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

// Connects a signal to a member handler through runGuarded, because Qt calls a
// throwing slot undefined behaviour. Handlers keep the program's names:
//   connectHandler(ui->Bevel_StartGame, &QPushButton::clicked, this, &WindowMain::Bevel_StartGame_Action);
template <class Sender, class Signal, class Receiver, class Handler>
QMetaObject::Connection connectHandler(Sender* sender, Signal signal, Receiver* receiver, Handler handler)
{
    return QObject::connect(sender, signal, receiver, [receiver, handler](auto&&... args) {
        runGuarded([&] {
            if constexpr (std::is_invocable_v<Handler, Receiver*, decltype(args)...>)
                std::invoke(handler, receiver, std::forward<decltype(args)>(args)...);
            else
                std::invoke(handler, receiver);
        });
    });
}

} // namespace wg
