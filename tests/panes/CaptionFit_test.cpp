/*
 * Checks how captions too wide for their label are shortened with an ellipsis in the middle.
 * CaptionFit::apply works on a whole form, and shownText tells what a label then displays, while
 * the label keeps its full text and the tooltip carries it. distinctElision is tested without
 * widgets, from a text, its neighbours, font metrics and a width, because captions that differ
 * only in the middle could otherwise look alike once cut.
 */
#include "panes/CaptionFit.h"

#include "support/ShownToolTip.h"

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QSet>
#include <QWidget>

#include <gtest/gtest.h>

using namespace wg;

TEST(CaptionFit, WideCaptionElidesInTheMiddleAndItsTooltipFollowsTheText)
{
    QWidget form;
    auto* caption = new QLabel(QStringLiteral("Ces_HeadCon_Node"), &form);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Two thirds of the caption's own width in the label's own font is too narrow on any machine,
    // whatever font it uses.
    caption->setGeometry(0, 0, caption->fontMetrics().horizontalAdvance(QStringLiteral("Ces_HeadCon_Node")) * 2 / 3, 20);
    // The next three labels must keep their tooltips as they are: one has a tip from the form, one
    // wraps its text and one has room to spare.
    auto* given = new QLabel(QStringLiteral("Ces_HeadCon_Node"), &form);
    given->setGeometry(0, 20, caption->width(), 20);
    given->setToolTip(QStringLiteral("the form's tip"));
    auto* wrapped = new QLabel(QStringLiteral("Ces_HeadCon_Node"), &form);
    wrapped->setWordWrap(true);
    wrapped->setGeometry(0, 40, caption->width(), 20);
    auto* fits = new QLabel(QStringLiteral("Row Id:"), &form);
    fits->setGeometry(0, 60, 200, 20);
    CaptionFit::apply(form);

    const QString shown = CaptionFit::shownText(*caption);
    const qsizetype dots = shown.indexOf(QChar(0x2026));
    // A position of 0 would mean that the start of the caption is gone, and -1 that nothing was
    // cut.
    ASSERT_GT(dots, 0) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(u"Ces")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(u"Node")) << shown.toStdString();
    EXPECT_LE(caption->fontMetrics().horizontalAdvance(shown), caption->width());
    EXPECT_EQ(caption->toolTip(), "Ces_HeadCon_Node");
    EXPECT_EQ(caption->text(), "Ces_HeadCon_Node");  // the label keeps its whole text

    EXPECT_EQ(given->toolTip(), "the form's tip");
    EXPECT_EQ(CaptionFit::shownText(*wrapped), "Ces_HeadCon_Node");
    EXPECT_EQ(wrapped->toolTip(), "");
    EXPECT_EQ(CaptionFit::shownText(*fits), "Row Id:");
    EXPECT_EQ(fits->toolTip(), "");

    // A new text is measured when the label is painted again.
    form.show();
    // grab() renders the label and so brings on the paint at once, without waiting for the event
    // loop.
    caption->setText(QStringLiteral("Dur_Root_S_Node_And_More"));
    (void)caption->grab();
    EXPECT_EQ(caption->toolTip(), "Dur_Root_S_Node_And_More");
    caption->setText(QStringLiteral("Dur"));
    (void)caption->grab();
    // A caption that fits again must lose its tooltip, or the tip would still show the longer text
    // from before.
    EXPECT_EQ(caption->toolTip(), "");
    EXPECT_EQ(given->toolTip(), "the form's tip");
    // A caption of outside text that looks like markup is shown, and tipped, as written.
    const QString tagged = QStringLiteral("<i>Whispered_Door</i>_Node_And_More");
    caption->setTextFormat(Qt::PlainText);
    caption->setText(tagged);
    (void)caption->grab();
    // Qt decides by itself whether a tooltip is rich text, so the check goes by what the tip
    // displays and not by the stored string.
    EXPECT_EQ(test::shownAsToolTip(caption->toolTip()), tagged);
}

namespace {
// Whether `shown` (start, ellipsis, end) could be an elision of `text`.
bool couldStandFor(const QString& shown, const QString& text)
{
    const qsizetype dots = shown.indexOf(QChar(0x2026));
    if (dots < 0)
        return shown == text;
    const QString start = shown.left(dots);
    const QString end = shown.mid(dots + 1);
    // The sizes matter because start and end may overlap in a short text. "Imp", ellipsis, "mpa"
    // keeps six characters and cannot come from "Impa", although that text starts with "Imp" and
    // ends with "mpa".
    return text.size() >= start.size() + end.size() && text.startsWith(start) && text.endsWith(end);
}
} // namespace

TEST(CaptionFit, ElisionKeepsThePartWhereTheCaptionsDiffer)
{
    // No single place to cut suits all of these: the four Imp_Root captions differ in one letter
    // near the end, the three HeadCon captions only in their prefix.
    const QStringList nodes{QStringLiteral("Imp_HeadCon_Node"), QStringLiteral("Imp_Impact_Node"),
                            QStringLiteral("Imp_Root_S_Node"),  QStringLiteral("Imp_Root_M_Node"),
                            QStringLiteral("Imp_Root_L_Node"),  QStringLiteral("Imp_Root_H_Node"),
                            QStringLiteral("Dur_HeadCon_Node"), QStringLiteral("Ces_HeadCon_Node")};
    const QFontMetrics metrics(QFont(QStringLiteral("DejaVu Sans"), 9));
    for (const int percent : {85, 70, 60}) {
        const int room = metrics.horizontalAdvance(QStringLiteral("Imp_Root_S_Node")) * percent / 100;
        QStringList shownAll;
        for (const QString& text : nodes) {
            SCOPED_TRACE(text.toStdString() + " in " + std::to_string(percent) + "%");
            QStringList others = nodes;
            others.removeOne(text);
            const QString shown = CaptionFit::distinctElision(text, others, metrics, room);
            // A cut that keeps just "Imp" and "Node" would be true to Imp_Root_S_Node but also to
            // Imp_Root_M_Node, so the loop below rejects it.
            EXPECT_LE(metrics.horizontalAdvance(shown), room);
            EXPECT_TRUE(couldStandFor(shown, text)) << shown.toStdString();
            for (const QString& other : std::as_const(others))
                EXPECT_FALSE(couldStandFor(shown, other)) << shown.toStdString() << " also stands for " << other.toStdString();
            shownAll << shown;
        }
        EXPECT_EQ(QSet<QString>(shownAll.begin(), shownAll.end()).size(), nodes.size()) << shownAll.join(u' ').toStdString();
    }
    // Where the middle elision is already the caption's own, it stays.
    const int room = metrics.horizontalAdvance(QStringLiteral("Ces_HeadCon_Node")) * 2 / 3;
    // "ShakeType" has neither the start nor the end of this caption, so there is no reason to move
    // the cut, and Qt's own middle elision is expected to the letter.
    EXPECT_EQ(CaptionFit::distinctElision(QStringLiteral("Ces_HeadCon_Node"), {QStringLiteral("ShakeType")}, metrics, room),
              metrics.elidedText(QStringLiteral("Ces_HeadCon_Node"), Qt::ElideMiddle, room));
    // A text that fits is shown whole.
    EXPECT_EQ(CaptionFit::distinctElision(QStringLiteral("Label:"), nodes, metrics, 200), QStringLiteral("Label:"));
}
