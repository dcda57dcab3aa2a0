#pragma once

#include "platform/gui/PlainText.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QString>

namespace wg::test {

// A caption written with Control Pictures symbols, as the menus' font shows
// it: each symbol becomes the stand-in drawn for its control character.
inline QString asMenuShows(const QString& pictured, const QFont& font = QApplication::font("QMenu"))
{
    QString out;
    for (const QChar c : pictured) {
        const char16_t code = c.unicode();
        if (code >= 0x2400 && code < 0x2420)
            out += PlainText::controlStandIn(char16_t(code - 0x2400), font);
        else if (code == 0x2421)
            out += PlainText::controlStandIn(0x7F, font);
        else
            out += c;
    }
    return out;
}

// True when the font itself draws every character of a shown caption.
inline bool fontDrawsAll(const QString& shown, const QFont& font = QApplication::font("QMenu"))
{
    const QFontMetrics metrics(font);
    for (const char32_t code : shown.toUcs4()) {
        if (!metrics.inFontUcs4(code))
            return false;
    }
    return true;
}

} // namespace wg::test
