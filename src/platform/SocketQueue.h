#pragma once

#include <QtGlobal>

namespace wg {

// What the system knows of a connected socket's outgoing queue.
namespace SocketQueue {

// Bytes written to the socket that the peer has not yet acknowledged (unsent
// or in flight); 0 when the system does not say. A sender that counts what
// the system took as progress is fooled by its buffer, which may hold
// megabytes that a slow link needs minutes to carry.
[[nodiscard]] qint64 unacknowledgedBytes(qintptr descriptor);

} // namespace SocketQueue
} // namespace wg
