#include "platform/gui/PlainText.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QToolTip>

#include <functional>

namespace wg::PlainText {

QString toolTip(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

bool isCaptionControl(char32_t code)
{
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 || code == 0x2029)
        return true;
    if (code >= 0xD800 && code <= 0xDFFF)
        return true;  // half of a pair whose other half is missing
    if (QChar::category(code) == QChar::Other_Format)
        return true;
    // Ignorable fillers outside the format category, and the ranges kept for
    // more ignorable characters, which a later font may draw as nothing.
    return code == 0x034F || code == 0x115F || code == 0x1160 || code == 0x17B4 || code == 0x17B5
           || (code >= 0x180B && code <= 0x180F) || code == 0x2065 || code == 0x3164 || code == 0xFFA0
           || (code >= 0xFFF0 && code <= 0xFFF8) || (code >= 0xE0000 && code <= 0xE0FFF);
}

namespace {
// The Control Pictures symbol of a control character, or 0 for none.
char32_t pictureOf(char32_t code)
{
    if (code < 0x20)
        return 0x2400 + code;  // U+2409 for a tab
    if (code == 0x7F)
        return 0x2421;
    if (code == 0x85 || code == 0x2028 || code == 0x2029)
        return 0x2424;  // the symbol for a new line
    return 0;
}

QString hex(char32_t code, int digits) { return QStringLiteral("%1").arg(unsigned(code), digits, 16, QLatin1Char('0')).toUpper(); }

QString writtenOut(char32_t code)
{
    switch (code) {
    case u'\t': return QStringLiteral("\\t");
    case u'\n': return QStringLiteral("\\n");
    case u'\r': return QStringLiteral("\\r");
    default: break;
    }
    if (code < 0x100)
        return QStringLiteral("\\x") + hex(code, 2);
    if (code < 0x10000)
        return QStringLiteral("\\u") + hex(code, 4);
    return QStringLiteral("\\U") + hex(code, 8);
}

bool haveFonts() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// Calls `each` with every code point of `text` and the characters it takes;
// a lone surrogate is a code point of its own.
void forEachCodePoint(const QString& text, const std::function<void(char32_t, QStringView)>& each)
{
    for (qsizetype i = 0; i < text.size();) {
        char32_t code = text[i].unicode();
        qsizetype length = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[i], text[i + 1]);
            length = 2;
        }
        each(code, QStringView(text).mid(i, length));
        i += length;
    }
}

// The shown text in the pieces a shortening or a line break never splits:
// each stand-in whole, each of the other characters with its marks.
QStringList piecesOf(const QString& text, const QFont& font)
{
    QStringList pieces;
    QString run;
    const auto flush = [&] {
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, run);
        qsizetype from = 0;
        while (from < run.size()) {
            const qsizetype to = graphemes.toNextBoundary();
            if (to <= from)
                break;
            pieces << run.mid(from, to - from);
            from = to;
        }
        if (from < run.size())
            pieces << run.mid(from);
        run.clear();
    };
    forEachCodePoint(text, [&](char32_t code, QStringView chars) {
        if (isCaptionControl(code)) {
            flush();
            pieces << controlStandIn(code, font);
        } else {
            run += chars;
        }
    });
    flush();
    return pieces;
}

// How wide a text is drawn in font; its length where no fonts are loaded.
std::function<qsizetype(const QString&)> widthIn(const QFont& font)
{
    if (!haveFonts())
        return [](const QString& text) { return text.size(); };
    return [metrics = QFontMetrics(font)](const QString& text) { return qsizetype(metrics.horizontalAdvance(text)); };
}

qsizetype captionBound(const QFont& font)
{
    return haveFonts() ? qsizetype(QFontMetrics(font).averageCharWidth()) * kMenuCaptionChars : kMenuCaptionChars;
}

// The most pieces from both ends, the front one ahead, that fit `bound` with an ellipsis between.
QString elidedMiddle(const QStringList& pieces, const std::function<qsizetype(const QString&)>& width, qsizetype bound)
{
    const auto joined = [&](qsizetype kept) {
        const qsizetype front = (kept + 1) / 2;
        const qsizetype back = kept / 2;
        return pieces.mid(0, front).join(QString()) + QChar(0x2026) + pieces.mid(pieces.size() - back).join(QString());
    };
    qsizetype fits = 0;
    qsizetype tooMany = pieces.size();
    while (tooMany - fits > 1) {
        const qsizetype kept = fits + (tooMany - fits) / 2;
        if (width(joined(kept)) <= bound)
            fits = kept;
        else
            tooMany = kept;
    }
    return joined(fits);
}
} // namespace

QString controlStandIn(char32_t code, const QFont& font)
{
    const char32_t picture = pictureOf(code);
    // the font's own glyphs only: a fallback font may be missing on another desktop
    if (picture && haveFonts() && QFontMetrics(font).inFontUcs4(picture))
        return QString::fromUcs4(&picture, 1);
    return writtenOut(code);
}

QString withStandIns(const QString& text, const QFont& font)
{
    QString shown;
    shown.reserve(text.size() + 4);
    forEachCodePoint(text, [&](char32_t code, QStringView chars) {
        if (isCaptionControl(code))
            shown += controlStandIn(code, font);
        else
            shown += chars;
    });
    return shown;
}

QString menuText(const QString& text, bool* shortened)
{
    return menuText(text, haveFonts() ? QApplication::font("QMenu") : QFont(), shortened);
}

QString menuText(const QString& text, const QFont& font, bool* shortened)
{
    const QStringList pieces = piecesOf(text, font);
    QString shown = pieces.join(QString());
    const auto width = widthIn(font);
    const qsizetype bound = captionBound(font);
    const bool cut = width(shown) > bound;
    if (cut)
        shown = elidedMiddle(pieces, width, bound);
    if (shortened)
        *shortened = cut;
    return shown.replace(u'&', QStringLiteral("&&"));
}

QString wholeCaption(const QString& text)
{
    const QFont font = haveFonts() ? QToolTip::font() : QFont();
    const auto width = widthIn(font);
    const qsizetype bound = captionBound(font);
    QString whole;
    QString line;
    for (const QString& piece : piecesOf(text, font)) {
        if (!line.isEmpty() && width(line + piece) > bound) {
            whole += line + u'\n';
            line.clear();
        }
        line += piece;
    }
    return whole + line;
}

} // namespace wg::PlainText
