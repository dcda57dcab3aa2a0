// A tooltip of outside text shows that text as written, whatever it holds.
#include "platform/gui/PlainText.h"

#include "support/MenuCaption.h"
#include "support/ShownToolTip.h"

#include <QApplication>
#include <QRegularExpression>
#include <QSet>
#include <QToolTip>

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
        // Bidi controls and isolates, invisible format characters and C1 controls are written out.
        {QStringLiteral("rlo\u202Egpj.txt"), QStringLiteral("rlo\\u202Egpj.txt")},
        {QStringLiteral("a\u202A\u202B\u202C\u202Db"), QStringLiteral("a\\u202A\\u202B\\u202C\\u202Db")},
        {QStringLiteral("\u2066x\u2067y\u2068z\u2069"), QStringLiteral("\\u2066x\\u2067y\\u2068z\\u2069")},
        {QStringLiteral("a\u200Bb\u200Cc\u200Dd\u200Ee\u200Ff"), QStringLiteral("a\\u200Bb\\u200Cc\\u200Dd\\u200Ee\\u200Ff")},
        {QStringLiteral("\uFEFFbom\u2060.2da"), QStringLiteral("\\uFEFFbom\\u2060.2da")},
        {QStringLiteral("c1\u009B\u0080\u009F.2da"), QStringLiteral("c1\\x9B\\x80\\x9F.2da")},
        {QStringLiteral("soft\u00ADhyphen\u061C"), QStringLiteral("soft\\xADhyphen\\u061C")},
        {QStringLiteral("tag\U000E0041\u034F\u3164"), QStringLiteral("tag\\U000E0041\\u034F\\u3164")},
        {QStringLiteral("lone") + QChar(0xD800) + QStringLiteral("x") + QChar(0xDC00), QStringLiteral("lone\\uD800x\\uDC00")},
        // A variation selector keeps choosing how the character before it looks.
        {QStringLiteral("\u2764\uFE0F.txt"), QStringLiteral("\u2764\uFE0F.txt")},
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
    const char32_t controls[] = {u'\t', u'\n', u'\r', 0x0B, 0x0C, 0x00, 0x1F, 0x7F, 0x85, 0x2028, 0x2029,
                                 0x9B, 0x202E, 0x2066, 0x200B, 0x200D, 0xFEFF, 0xE0041};
    for (const QFont& font : fonts) {
        SCOPED_TRACE(font.family().toStdString());
        QSet<QString> seen;
        for (const char32_t code : controls) {
            const QString standIn = PlainText::controlStandIn(code, font);
            EXPECT_TRUE(test::fontDrawsAll(standIn, font)) << int(code);
            if (code != 0x85 && code != 0x2028 && code != 0x2029)  // these three may share the newline symbol
                seen.insert(standIn);
        }
        EXPECT_EQ(seen.size(), 15);
        QString all;
        for (const char32_t code : controls)
            all += QString::fromUcs4(&code, 1);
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

// Every control and format character, anywhere in Unicode, shows as a visible
// stand-in: a caption holds none of them, so nothing in it is invisible or
// reorders it, and a name differing from another only by one never looks like it.
TEST(PlainText, NoControlOrFormatCharacterReachesACaption)
{
    const QFont fonts[] = {QApplication::font("QMenu"), QApplication::font()};
    int seen = 0;
    for (char32_t code = 0; code <= 0x10FFFF; ++code) {
        const QChar::Category category = QChar::category(code);
        const bool invisible = category == QChar::Other_Format || category == QChar::Other_Control
                               || category == QChar::Separator_Line || category == QChar::Separator_Paragraph
                               || category == QChar::Other_Surrogate;
        if (!invisible)
            continue;
        ++seen;
        // a lone surrogate as the one unit it is (fromUcs4 would replace it)
        const QString one = code <= 0xFFFF ? QString(QChar(char16_t(code))) : QString::fromUcs4(&code, 1);
        const QString name = QStringLiteral("a") + one + QStringLiteral("b.2da");
        for (const QFont& font : fonts) {
            const QString shown = PlainText::withStandIns(name, font);
            SCOPED_TRACE(shown.toStdString());
            for (const char32_t c : shown.toUcs4()) {
                const QChar::Category kept = QChar::category(c);
                EXPECT_NE(kept, QChar::Other_Format);
                EXPECT_NE(kept, QChar::Other_Control);
                EXPECT_NE(kept, QChar::Other_Surrogate);
                EXPECT_NE(kept, QChar::Separator_Line);
                EXPECT_NE(kept, QChar::Separator_Paragraph);
            }
            EXPECT_NE(shown, QStringLiteral("ab.2da"));
            EXPECT_TRUE(test::fontDrawsAll(shown, font));
        }
        EXPECT_NE(PlainText::menuText(name), QStringLiteral("ab.2da"));
    }
    EXPECT_GT(seen, 2000);  // the surrogates, the controls and every format character
}

// A long name is shortened between whole stand-ins and whole characters,
// wherever the cut falls: never inside "\u202E" or between a letter and its accent.
TEST(PlainText, ShorteningNeverCutsAStandInOrACharacter)
{
    const QString pieces[] = {QStringLiteral("\u202E"), QStringLiteral("\u0085"), QStringLiteral("e\u0301"),
                              QStringLiteral("\U0001F600"), QStringLiteral("\U000E0041")};
    const QRegularExpression partEscape(QStringLiteral(R"(\\(x(?![0-9A-F]{2})|u(?![0-9A-F]{4})|U(?![0-9A-F]{8})))"));
    for (const QString& piece : pieces) {
        for (int before = 20; before < 40; ++before) {
            QString name = QString(before, u'x');
            for (int i = 0; i < 60; ++i)
                name += piece;
            name += QStringLiteral(".2da");
            SCOPED_TRACE(name.toStdString());
            bool shortened = false;
            const QString shown = PlainText::menuText(name, &shortened);
            ASSERT_TRUE(shortened);
            EXPECT_FALSE(partEscape.match(shown).hasMatch()) << shown.toStdString();
            const qsizetype ellipsis = shown.indexOf(QChar(0x2026));
            ASSERT_GE(ellipsis, 0);
            EXPECT_FALSE(shown.mid(ellipsis + 1, 1).at(0).isMark());
            EXPECT_FALSE(shown.at(ellipsis + 1).isLowSurrogate());
            EXPECT_FALSE(ellipsis > 0 && shown.at(ellipsis - 1).isHighSurrogate());
            EXPECT_TRUE(shown.endsWith(QStringLiteral(".2da")));
        }
    }
}

// The whole of a shortened caption, for its tip: every line within a menu
// caption's width in the tips' font, the lines together the name with its stand-ins.
TEST(PlainText, AWholeCaptionIsBrokenIntoLinesThatFitTheTip)
{
    const QFont font = QToolTip::font();
    const QFontMetrics metrics(font);
    const qsizetype bound = qsizetype(metrics.averageCharWidth()) * PlainText::kMenuCaptionChars;
    const QString names[] = {QString(251, u'n') + QStringLiteral(".2da"), QString(5000, QChar(0x00e9)),
                             QString(40, u'x') + QString(100, QChar(0x202E)) + QStringLiteral("gpj.txt"),
                             QStringLiteral("a\tb\nc") + QString(200, u'W'), QStringLiteral("short.2da")};
    for (const QString& name : names) {
        SCOPED_TRACE(name.left(100).toStdString());
        const QString whole = PlainText::wholeCaption(name);
        EXPECT_EQ(QString(whole).remove(u'\n'), PlainText::withStandIns(name, font));
        for (const QString& line : whole.split(u'\n')) {
            EXPECT_LE(metrics.horizontalAdvance(line), bound) << line.toStdString();
            EXPECT_FALSE(line.isEmpty());
        }
    }
    EXPECT_EQ(PlainText::wholeCaption(QStringLiteral("short.2da")), QStringLiteral("short.2da"));
    EXPECT_EQ(PlainText::wholeCaption(QString()), QString());
}
