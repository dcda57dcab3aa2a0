#include "panes/CaptionFit.h"

#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

using namespace wg;

TEST(CaptionFit, WideCaptionElidesInTheMiddleAndItsTooltipFollowsTheText)
{
    QWidget form;
    auto* caption = new QLabel(QStringLiteral("Ces_HeadCon_Node"), &form);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    caption->setGeometry(0, 0, caption->fontMetrics().horizontalAdvance(QStringLiteral("Ces_HeadCon_Node")) * 2 / 3, 20);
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
    caption->setText(QStringLiteral("Dur_Root_S_Node_And_More"));
    (void)caption->grab();
    EXPECT_EQ(caption->toolTip(), "Dur_Root_S_Node_And_More");
    caption->setText(QStringLiteral("Dur"));
    (void)caption->grab();
    EXPECT_EQ(caption->toolTip(), "");
    EXPECT_EQ(given->toolTip(), "the form's tip");
}
