/*
 * Sits as an event filter on a widget and handles its drags and drops in the widget's place.
 * install() makes the filter, switches drops on and attaches it; from then on eventFilter()
 * answers the drag and drop events and hands dropped data to the handler.
 */
#include "foundation_gui/FileDropWell.h"

#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

namespace wg {

namespace {
bool carriesUrls(const QMimeData* data) { return data && data->hasUrls() && !data->urls().isEmpty(); }
} // namespace

FileDropWell::FileDropWell(QWidget* well, Handler onDrop) : QObject(well), m_onDrop(std::move(onDrop)) {}

FileDropWell* FileDropWell::install(QWidget* well, Handler onDrop)
{
    auto* filter = new FileDropWell(well, std::move(onDrop));
    well->setAcceptDrops(true);
    well->installEventFilter(filter);
    return filter;
}

bool FileDropWell::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (carriesUrls(drag->mimeData()))
            drag->acceptProposedAction();
        else
            drag->ignore();
        // Returning true keeps the event from the widget, so its own drag handling cannot overrule
        // the answer.
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (carriesUrls(drop->mimeData())) {
            drop->acceptProposedAction();
            if (m_onDrop)
                m_onDrop(*drop->mimeData());
        }
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

} // namespace wg
