/*
 * Numbers each newly constructed error and builds its text on request.
 */
#include "platform/RuntimeException.h"

namespace wg {

namespace {
std::atomic<quint64> g_nextIdentity{1};
}

RuntimeException::RuntimeException(const QString& message, qint32 errorNumber)
    : ErrorNumber(errorNumber), Message(message), m_identity(g_nextIdentity.fetch_add(1))
{
}

const char* RuntimeException::what() const noexcept
{
    // An exception leaving this noexcept function would terminate the program.
    try {
        m_what = (className() + QStringLiteral(": ") + Message).toUtf8();
        // The bytes belong to m_what, so another call replaces them.
        return m_what.constData();
    } catch (...) {
        return "RuntimeException";
    }
}

} // namespace wg
