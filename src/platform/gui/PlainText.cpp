#include "platform/gui/PlainText.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QTextDocument>

namespace wg::PlainText {

QString toolTip(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

bool isCaptionControl(char16_t code)
{
    return code < 0x20 || code == 0x7F || code == 0x85 || code == 0x2028 || code == 0x2029;
}

namespace {
char32_t pictureOf(char16_t code)
{
    if (code < 0x20)
        return 0x2400 + code;  // the Control Pictures block: U+2409 for a tab
    if (code == 0x7F)
        return 0x2421;
    return 0x2424;  // the symbol for a new line
}

QString writtenOut(char16_t code)
{
    switch (code) {
    case u'\t': return QStringLiteral("\\t");
    case u'\n': return QStringLiteral("\\n");
    case u'\r': return QStringLiteral("\\r");
    default: break;
    }
    if (code < 0x100)
        return QStringLiteral("\\x%1").arg(unsigned(code), 2, 16, QLatin1Char('0')).toUpper().replace(u'X', u'x');
    return QStringLiteral("\\u%1").arg(unsigned(code), 4, 16, QLatin1Char('0')).toUpper().replace(u'U', u'u');
}

bool haveFonts() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }
} // namespace

QString controlStandIn(char16_t code, const QFont& font)
{
    const char32_t picture = pictureOf(code);
    // the font's own glyphs only: a fallback font may be missing on another desktop
    if (haveFonts() && QFontMetrics(font).inFontUcs4(picture))
        return QString::fromUcs4(&picture, 1);
    return writtenOut(code);
}

QString menuText(const QString& text, bool* shortened)
{
    return menuText(text, haveFonts() ? QApplication::font("QMenu") : QFont(), shortened);
}

QString menuText(const QString& text, const QFont& font, bool* shortened)
{
    QString shown;
    shown.reserve(text.size() + 4);
    for (const QChar c : text) {
        if (isCaptionControl(c.unicode()))
            shown += controlStandIn(c.unicode(), font);
        else
            shown += c;
    }
    bool cut = false;
    if (haveFonts()) {
        const QFontMetrics metrics(font);
        const int bound = metrics.averageCharWidth() * kMenuCaptionChars;
        if (metrics.horizontalAdvance(shown) > bound) {
            shown = metrics.elidedText(shown, Qt::ElideMiddle, bound);
            cut = true;
        }
    } else if (shown.size() > kMenuCaptionChars) {
        shown = shown.left(kMenuCaptionChars / 2) + QChar(0x2026) + shown.right(kMenuCaptionChars / 2 - 1);
        cut = true;
    }
    if (shortened)
        *shortened = cut;
    return shown.replace(u'&', QStringLiteral("&&"));
}

} // namespace wg::PlainText
