#include "platform/HandlerGuard.h"

#include "platform/ErrorSink.h"
#include "platform/RuntimeException.h"
#include "platform/Services.h"

#include <QDebug>

namespace wg {

void reportUnhandled(const RuntimeException& error)
{
    try {
        Services::errorSink().report(error);
    } catch (...) {
        // The error log itself failed; there is nowhere left to send it.
        qCritical().noquote() << "Error log failed while reporting" << error.className() << error.Message;
    }
}

void reportUnhandled(std::exception_ptr error)
{
    QString message = QStringLiteral("Unknown exception");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
    }
    reportUnhandled(RuntimeException(message));
}

} // namespace wg
