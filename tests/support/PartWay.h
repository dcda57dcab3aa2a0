#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace wg::test {

// Runs `act` `afterMs` after `ready` first holds (looked at every 10 ms): the
// user who closes a window, or quits, while the transfer it waits on runs.
// Both run inside the wait's own event loop; `context` ends them with it.
inline void actPartWay(QObject& context, std::function<bool()> ready, int afterMs, std::function<void()> act)
{
    auto* poll = new QTimer(&context);
    QObject::connect(poll, &QTimer::timeout, &context,
                     [poll, &context, ready = std::move(ready), afterMs, act = std::move(act)] {
                         if (!ready())
                             return;
                         poll->stop();
                         QTimer::singleShot(afterMs, &context, act);
                     });
    poll->start(10);
}

} // namespace wg::test
