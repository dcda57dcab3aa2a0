#include "panes/CaptionFit.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>

namespace wg {

namespace {

bool isOneLineCaption(const QLabel& label)
{
    const QString text = label.text();
    if (text.isEmpty() || label.wordWrap() || text.contains(u'\n'))
        return false;
    if (label.textFormat() == Qt::RichText || label.textFormat() == Qt::MarkdownText)
        return false;
    return label.textFormat() == Qt::PlainText || !Qt::mightBeRichText(text);
}

// The part of the label the text is laid out in.
QRect textRect(const QLabel& label)
{
    const int margin = label.margin();
    return label.contentsRect().adjusted(margin, margin, -margin, -margin);
}

// Paints the elided text in place of the label's own painting, and gives the
// label its whole text as tooltip once it is elided.
class CaptionWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        auto* label = qobject_cast<QLabel*>(watched);
        if (!label)
            return false;
        const QString shown = CaptionFit::shownText(*label);
        if (shown == label->text())
            return false;
        if (label->toolTip().isEmpty())
            label->setToolTip(label->text());
        QPainter painter(label);
        painter.setFont(label->font());
        label->style()->drawItemText(&painter, textRect(*label),
                                     int(QStyle::visualAlignment(label->layoutDirection(), label->alignment())),
                                     label->palette(), label->isEnabled(), shown, label->foregroundRole());
        return true;
    }
};

} // namespace

void CaptionFit::apply(QWidget& form)
{
    auto* watcher = new CaptionWatcher(&form);
    const QList<QLabel*> labels = form.findChildren<QLabel*>();
    for (QLabel* label : labels) {
        label->installEventFilter(watcher);
        // The tooltip is there before the first painting; a style sheet's font counts.
        label->ensurePolished();
        if (label->toolTip().isEmpty() && shownText(*label) != label->text())
            label->setToolTip(label->text());
    }
}

QString CaptionFit::shownText(const QLabel& label)
{
    const QString text = label.text();
    if (!isOneLineCaption(label))
        return text;
    const QFontMetrics metrics(label.font());
    const int room = textRect(label).width();
    if (metrics.horizontalAdvance(text) <= room)
        return text;
    return metrics.elidedText(text, Qt::ElideMiddle, room);
}

} // namespace wg
