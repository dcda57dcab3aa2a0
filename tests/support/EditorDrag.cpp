#include "EditorDrag.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTextCursor>

namespace wg::test {

std::optional<QString> dragSelectionText(QPlainTextEdit& field)
{
    QTextCursor inside = field.textCursor();
    inside.setPosition(inside.selectionStart() + 1);
    QWidget* viewport = field.viewport();
    const QPoint start = field.cursorRect(inside).center();
    const QPoint end = start + QPoint(QApplication::startDragDistance() + 10, 0);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, start);
    // The move starts the drag and returns once it ended; the drag object
    // lives on, a child of the field, until the event loop deletes it.
    QTest::mouseMove(viewport, end);
    const QList<QDrag*> drags = field.findChildren<QDrag*>();
    std::optional<QString> text;
    if (!drags.isEmpty() && drags.last()->mimeData())
        text = drags.last()->mimeData()->text();
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, end);
    for (QDrag* drag : drags)
        delete drag;
    return text;
}

} // namespace wg::test
