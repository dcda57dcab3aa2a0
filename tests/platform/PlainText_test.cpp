// A tooltip of outside text shows that text as written, whatever it holds.
#include "platform/gui/PlainText.h"

#include "support/ShownToolTip.h"

#include <QTextDocument>

#include <gtest/gtest.h>

using namespace wg;


TEST(PlainText, AToolTipShowsOutsideTextAsWritten)
{
    const QString cases[] = {
        QStringLiteral("Port <b>1</b> cannot be used: a port is a whole number from 1 to 65535"),
        QStringLiteral("<i>Whispered:</i> the door is open"),
        QStringLiteral("a&lt;b&gt;.2da"),
        QStringLiteral("<b>bold</b> & <i>x</i>.2da\nsecond  line\tand a tab"),
        QStringLiteral("Fireball\nLevel 3 evocation"),
        QStringLiteral("a < b and c > d"),
        QString(),
    };
    for (const QString& text : cases) {
        SCOPED_TRACE(text.toStdString());
        const QString tip = PlainText::toolTip(text);
        EXPECT_EQ(test::shownAsToolTip(tip), text);
        // A text Qt would show as written is the tooltip unchanged.
        if (!Qt::mightBeRichText(text))
            EXPECT_EQ(tip, text);
    }
}
