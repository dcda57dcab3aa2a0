#include "platform/gui/ControlAnchor.h"

#include <QEvent>
#include <QMainWindow>
#include <QWidget>

namespace wg {

namespace {
// The size the form gives a control's parent. A main window's central widget
// gets its size from the window's layout only when the window first shows;
// until then the window's own size is that of its content area.
QSize formSizeOf(const QWidget* parent)
{
    const auto* main = qobject_cast<const QMainWindow*>(parent->parentWidget());
    if (main && main->centralWidget() == parent && !parent->testAttribute(Qt::WA_Resized))
        return main->size();
    return parent->size();
}
} // namespace

ControlAnchor* ControlAnchor::anchor(QWidget* control, Qt::Edges edges)
{
    if (!control || !control->parentWidget())
        return nullptr;
    return new ControlAnchor(control, edges);
}

ControlAnchor::ControlAnchor(QWidget* control, Qt::Edges edges) : QObject(control), m_control(control), m_edges(edges)
{
    QWidget* parent = control->parentWidget();
    const QRect bounds = control->geometry();
    const QSize size = formSizeOf(parent);
    m_rightMargin = size.width() - (bounds.x() + bounds.width());
    m_bottomMargin = size.height() - (bounds.y() + bounds.height());
    parent->installEventFilter(this);
}

bool ControlAnchor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == m_control->parentWidget())
        follow();
    return false;
}

void ControlAnchor::follow()
{
    const QWidget* parent = m_control->parentWidget();
    QRect bounds = m_control->geometry();
    if (m_edges & Qt::RightEdge) {
        const int right = parent->width() - m_rightMargin;
        if (m_edges & Qt::LeftEdge)
            bounds.setWidth(qMax(0, right - bounds.x()));
        else
            bounds.moveLeft(right - bounds.width());
    }
    if (m_edges & Qt::BottomEdge) {
        const int bottom = parent->height() - m_bottomMargin;
        if (m_edges & Qt::TopEdge)
            bounds.setHeight(qMax(0, bottom - bounds.y()));
        else
            bounds.moveTop(bottom - bounds.height());
    }
    m_control->setGeometry(bounds);
}

} // namespace wg
