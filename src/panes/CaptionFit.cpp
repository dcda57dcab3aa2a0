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

// Gives an elided label its whole text as tooltip, and takes the tooltip away
// again once the text fits; a tooltip the form gave is left alone. A label
// whose text changes (a preview of one line) keeps its tooltip current.
void updateTip(QLabel& label, const QString& shown)
{
    const char* const kOurs = "captionFitTip";
    const bool ours = label.toolTip().isEmpty() || label.toolTip() == label.property(kOurs).toString();
    if (!ours)
        return;
    const QString tip = shown == label.text() ? QString() : label.text();
    if (label.toolTip() != tip) {
        label.setToolTip(tip);
        label.setProperty(kOurs, tip);
    }
}

// Paints the elided text in place of the label's own painting.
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
        updateTip(*label, shown);
        if (shown == label->text())
            return false;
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
        updateTip(*label, shownText(*label));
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
