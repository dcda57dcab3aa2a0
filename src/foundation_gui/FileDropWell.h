#pragma once

#include <QObject>

#include <functional>

class QMimeData;
class QWidget;

namespace wg {

// Makes a widget (an image well) take drops of files: a drag is accepted
// while it carries URLs, and a drop that holds some hands its data to the
// handler. The filter is a child of the widget and goes with it.
class FileDropWell final : public QObject {
public:
    using Handler = std::function<void(const QMimeData& data)>;

    static FileDropWell* install(QWidget* well, Handler onDrop);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FileDropWell(QWidget* well, Handler onDrop);

    Handler m_onDrop;
};

} // namespace wg
