/*
 * Asks the kernel through SIOCOUTQ; a negative descriptor, a failed call or a negative count gives
 * 0.
 */
#include "platform/SocketQueue.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>

namespace wg::SocketQueue {

qint64 unacknowledgedBytes(qintptr descriptor)
{
    int queued = 0;
    if (descriptor < 0 || ::ioctl(static_cast<int>(descriptor), SIOCOUTQ, &queued) != 0 || queued < 0)
        return 0;
    return queued;
}

} // namespace wg::SocketQueue
