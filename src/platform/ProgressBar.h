#pragma once

#include <QtGlobal>

namespace wg {

// What format and tool code sees of a progress bar: a bar reduced to its
// maximum, value and visibility. Windows hand in an adapter
// over their QProgressBar; format code never touches widgets or the event loop.
class ProgressBar {
public:
    virtual ~ProgressBar() = default;
    virtual void setMaximum(qint64 maximum) = 0;
    virtual void setValue(qint64 value) = 0;
    virtual void setVisible(bool visible) = 0;
    [[nodiscard]] virtual qint64 maximum() const = 0;
    [[nodiscard]] virtual qint64 value() const = 0;
};

} // namespace wg
