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

// A menu caption of outside text: "&" doubled, every control character its visible symbol, the rest as it is.
TEST(PlainText, AMenuCaptionShowsOutsideTextAsWritten)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("plain.2da"), QStringLiteral("plain.2da")},
        {QStringLiteral("R&D.2da"), QStringLiteral("R&&D.2da")},
        {QStringLiteral("alpha\tbeta.2da"), QStringLiteral("alpha\u2409beta.2da")},
        {QStringLiteral("a\nb\rc"), QStringLiteral("a\u240Ab\u240Dc")},
        {QString(QChar(0)) + QStringLiteral("\x1f\x7f"), QStringLiteral("\u2400\u241F\u2421")},
        {QStringLiteral("a\u0085b\u2028c\u2029d"), QStringLiteral("a\u2424b\u2424c\u2424d")},
        {QStringLiteral("[*] - \u00e9\U0001F600"), QStringLiteral("[*] - \u00e9\U0001F600")},
        {QString(), QString()},
    };
    for (const auto& [text, shown] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(PlainText::menuText(text), shown);
    }
}
