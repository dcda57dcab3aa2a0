#pragma once

#include "platform/ProgressBar.h"

#include <QList>

namespace wg {

// A progress bar that remembers what format code told it.
class RecordingProgressBar final : public ProgressBar {
public:
    void setMaximum(qint64 maximum) override { m_maximum = maximum; }
    void setValue(qint64 value) override
    {
        m_value = value;
        values.append(value);
    }
    void setVisible(bool visible) override
    {
        this->visible = visible;
        ++visibilityChanges;
    }
    [[nodiscard]] qint64 maximum() const override { return m_maximum; }
    [[nodiscard]] qint64 value() const override { return m_value; }

    QList<qint64> values;
    bool visible = false;
    int visibilityChanges = 0;

private:
    qint64 m_maximum = 0;
    qint64 m_value = 0;
};

} // namespace wg
