/*
 * Logs an uncaught error's class, number and message as one unquoted warning.
 */
#include "platform/ErrorSink.h"

#include "platform/RuntimeException.h"

#include <QDebug>

namespace wg {

void LogErrorSink::report(const RuntimeException& error)
{
    qWarning().noquote() << "Unhandled" << error.className() << error.ErrorNumber << error.Message;
}

} // namespace wg
