#pragma once

#include <QObject>

class QWidget;

namespace wg {

// Keeps a control's distance to its parent's right and/or bottom edge when the
// parent is resized, as a control anchored to those edges does in a fixed
// layout: anchored left and right, it stretches with the parent's width;
// anchored right only, it moves. Forms place controls at fixed positions;
// this only follows the parent's later size changes. The margins are taken
// when the anchor is set, from the size the form gives the parent (for a main
// window's central widget not yet laid out, the window's size). The anchor is
// a child of the control.
class ControlAnchor : public QObject {
    Q_OBJECT
public:
    // `edges` names the anchored edges; Qt::LeftEdge and Qt::TopEdge are the
    // default of every control and may be left out.
    static ControlAnchor* anchor(QWidget* control, Qt::Edges edges);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ControlAnchor(QWidget* control, Qt::Edges edges);
    void follow();

    QWidget* m_control;
    Qt::Edges m_edges;
    int m_rightMargin = 0;
    int m_bottomMargin = 0;
};

} // namespace wg
