/*
 * A timer that runs only while the widget is shown advances a step counter and requests a repaint,
 * and painting derives each spoke's opacity from that counter.
 */
#include "platform/gui/ProgressWheel.h"

#include <QPainter>
#include <QTimer>

namespace wg {

namespace {
constexpr int kSpokes = 12;
}

ProgressWheel::ProgressWheel(QWidget* parent) : QWidget(parent), m_timer(new QTimer(this))
{
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % kSpokes;
        update();
    });
}

void ProgressWheel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_timer->start();
}

void ProgressWheel::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // The step is kept, so the wheel resumes where it stood.
    m_timer->stop();
}

void ProgressWheel::paintEvent(QPaintEvent*)
{
    const int side = qMin(width(), height());
    if (side < 4)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    const qreal outer = side / 2.0;
    const qreal inner = outer * 0.5;
    QColor colour = palette().color(isActiveWindow() ? QPalette::Active : QPalette::Inactive, QPalette::WindowText);
    QPen pen(colour, qMax<qreal>(1.5, side / 12.0), Qt::SolidLine, Qt::RoundCap);
    for (int i = 0; i < kSpokes; ++i) {
        // The newest spoke is darkest; the others fade behind it.
        const int age = (m_step - i + kSpokes) % kSpokes;
        // Adding kSpokes above keeps the remainder non-negative: at step 2, spoke 11 has age 3 and
        // alpha 0.7875.
        colour.setAlphaF(1.0 - age / static_cast<qreal>(kSpokes) * 0.85);
        pen.setColor(colour);
        painter.setPen(pen);
        painter.save();
        painter.rotate(i * 360.0 / kSpokes);
        // The round cap needs room inside the square: side 48 gives a 4-wide line from 12 to 20,
        // its cap ending at 22 of 24.
        painter.drawLine(QPointF(0, -inner), QPointF(0, -outer + pen.widthF()));
        painter.restore();
    }
}

} // namespace wg
