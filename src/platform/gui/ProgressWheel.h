#pragma once

#include <QWidget>

class QTimer;

namespace wg {

// The framework's progress wheel: a ring of spokes that turns while the
// control is shown, telling the user that work goes on. It takes no values.
// The wheel is drawn in the largest square that fits the control, centred.
class ProgressWheel : public QWidget {
    Q_OBJECT
public:
    explicit ProgressWheel(QWidget* parent = nullptr);

    [[nodiscard]] int step() const { return m_step; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* m_timer;
    int m_step = 0;
};

} // namespace wg
