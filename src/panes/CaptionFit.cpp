#include "panes/CaptionFit.h"

#include "platform/gui/PlainText.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QTextDocument>

namespace wg {

namespace {

constexpr QChar kEllipsis(0x2026);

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
    const QString tip = shown == label.text() ? QString() : PlainText::toolTip(label.text());
    if (label.toolTip() != tip) {
        label.setToolTip(tip);
        label.setProperty(kOurs, tip);
    }
}

// Whether `shown` (a start, an ellipsis, an end) could stand for `other` too.
bool couldStandFor(const QString& shown, const QString& other)
{
    const qsizetype dots = shown.indexOf(kEllipsis);
    if (dots < 0)
        return shown == other;
    const QStringView start = QStringView(shown).left(dots);
    const QStringView end = QStringView(shown).mid(dots + 1);
    return other.size() >= start.size() + end.size() && other.startsWith(start) && other.endsWith(end);
}

bool standsAlone(const QString& shown, const QString& text, const QStringList& others)
{
    for (const QString& other : others) {
        if (other != text && couldStandFor(shown, other))
            return false;
    }
    return true;
}

// Paints the elided text in place of the label's own painting, and keeps the
// form's captions so each elision can be told apart from the others.
class CaptionWatcher : public QObject {
public:
    using QObject::QObject;

    void watch(QLabel* label) { m_labels.append(label); }

    // The texts of the form's other one-line captions.
    QStringList othersThan(const QLabel& label) const
    {
        QStringList texts;
        for (const QPointer<QLabel>& other : m_labels) {
            if (other && other != &label && isOneLineCaption(*other))
                texts.append(other->text());
        }
        return texts;
    }

    // The elision for `label`, worked out once for each text, width, font and set of captions.
    QString shownFor(const QLabel& label, const QString& text, const QFontMetrics& metrics, int room)
    {
        const QStringList others = othersThan(label);
        const QString key = text + u'\x1f' + QString::number(room) + u'\x1f' + label.font().key() + u'\x1f' +
                            others.join(u'\x1f');
        Cached& cached = m_cache[&label];
        if (cached.key != key) {
            cached.key = key;
            cached.shown = CaptionFit::distinctElision(text, others, metrics, room);
        }
        return cached.shown;
    }

    // The watcher of the form `label` lies in, if any.
    static CaptionWatcher* of(const QLabel& label)
    {
        for (const QObject* parent = label.parent(); parent; parent = parent->parent()) {
            for (QObject* child : parent->children()) {
                if (auto* watcher = dynamic_cast<CaptionWatcher*>(child))
                    return watcher;
            }
        }
        return nullptr;
    }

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

private:
    struct Cached {
        QString key;
        QString shown;
    };
    QList<QPointer<QLabel>> m_labels;
    QHash<const QLabel*, Cached> m_cache;
};

} // namespace

void CaptionFit::apply(QWidget& form)
{
    auto* watcher = new CaptionWatcher(&form);
    const QList<QLabel*> labels = form.findChildren<QLabel*>();
    for (QLabel* label : labels) {
        watcher->watch(label);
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
    if (CaptionWatcher* watcher = CaptionWatcher::of(label))
        return watcher->shownFor(label, text, metrics, room);
    return metrics.elidedText(text, Qt::ElideMiddle, room);
}

QString CaptionFit::distinctElision(const QString& text, const QStringList& others, const QFontMetrics& metrics,
                                    int room)
{
    if (metrics.horizontalAdvance(text) <= room)
        return text;
    const QString middle = metrics.elidedText(text, Qt::ElideMiddle, room);
    if (standsAlone(middle, text, others))
        return middle;
    // The longest start and end that fit and stand for this text alone; of
    // equal lengths the one with the longer start, which is read first.
    const qsizetype n = text.size();
    for (qsizetype kept = n - 1; kept > 0; --kept) {
        for (qsizetype start = kept; start >= 0; --start) {
            const QString shown = text.left(start) + kEllipsis + text.right(kept - start);
            if (metrics.horizontalAdvance(shown) <= room && standsAlone(shown, text, others))
                return shown;
        }
    }
    return middle;
}

} // namespace wg
