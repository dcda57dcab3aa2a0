// A tooltip of outside text shows that text as written, whatever it holds.
#include "platform/gui/PlainText.h"

#include "support/MenuCaption.h"
#include "support/ShownToolTip.h"

#include <QApplication>
#include <QSet>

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

// A menu caption of outside text: "&" doubled, every control character its visible stand-in, the rest as it is.
TEST(PlainText, AMenuCaptionShowsOutsideTextAsWritten)
{
    const QFont font = QApplication::font("QMenu");
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("plain.2da"), QStringLiteral("plain.2da")},
        {QStringLiteral("R&D.2da"), QStringLiteral("R&&D.2da")},
        {QStringLiteral("alpha\tbeta.2da"), test::asMenuShows(QStringLiteral("alpha\u2409beta.2da"))},
        {QStringLiteral("a\nb\rc"), test::asMenuShows(QStringLiteral("a\u240Ab\u240Dc"))},
        {QString(QChar(0)) + QStringLiteral("\x1f\x7f"), test::asMenuShows(QStringLiteral("\u2400\u241F\u2421"))},
        {QStringLiteral("[*] - \u00e9\U0001F600"), QStringLiteral("[*] - \u00e9\U0001F600")},
        {QString(), QString()},
    };
    for (const auto& [text, shown] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(PlainText::menuText(text), shown);
    }
}

// The stand-ins are drawn by the menu's own font, and a tab, a line feed, a
// return and the other line ends stay told apart, whatever the fonts hold.
TEST(PlainText, ControlStandInsAreDrawnAndToldApart)
{
    const QFont fonts[] = {QApplication::font("QMenu"), QFont(QStringLiteral("DejaVu Sans")),
                           QFont(QStringLiteral("Noto Sans Mono"))};
    const char16_t controls[] = {u'\t', u'\n', u'\r', 0x0B, 0x0C, 0x00, 0x1F, 0x7F, 0x85, 0x2028, 0x2029};
    for (const QFont& font : fonts) {
        SCOPED_TRACE(font.family().toStdString());
        QSet<QString> seen;
        for (const char16_t code : controls) {
            const QString standIn = PlainText::controlStandIn(code, font);
            EXPECT_TRUE(test::fontDrawsAll(standIn, font)) << int(code);
            if (code != 0x85 && code != 0x2028 && code != 0x2029)  // these three may share the newline symbol
                seen.insert(standIn);
        }
        EXPECT_EQ(seen.size(), 8);
        QString all;
        for (const char16_t code : controls)
            all += QChar(code);
        EXPECT_TRUE(test::fontDrawsAll(PlainText::menuText(QStringLiteral("a") + all + QStringLiteral("b.2da"), font), font));
    }
}

// A long name is shortened in the middle to a bounded width, its end kept;
// a name that fits is not.
TEST(PlainText, ALongMenuCaptionIsShortenedInTheMiddle)
{
    const QFont font = QApplication::font("QMenu");
    const QFontMetrics metrics(font);
    const QString names[] = {QString(251, u'x') + QStringLiteral(".2da"), QString(5000, QChar(0x00e9)) + QStringLiteral(".2da"),
                             QStringLiteral("R&D") + QString(300, u'\t') + QStringLiteral("end.tlk")};
    for (const QString& name : names) {
        bool shortened = false;
        const QString shown = PlainText::menuText(name, &shortened);
        EXPECT_TRUE(shortened);
        EXPECT_TRUE(shown.endsWith(name.right(4)));
        EXPECT_TRUE(shown.contains(QChar(0x2026)));
        QString drawn = shown;
        drawn.replace(QStringLiteral("&&"), QStringLiteral("&"));
        EXPECT_LE(metrics.horizontalAdvance(drawn), metrics.averageCharWidth() * PlainText::kMenuCaptionChars);
    }
    bool shortened = true;
    EXPECT_EQ(PlainText::menuText(QStringLiteral("spells.2da"), &shortened), QStringLiteral("spells.2da"));
    EXPECT_FALSE(shortened);
}
