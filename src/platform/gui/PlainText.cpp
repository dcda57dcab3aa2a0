#include "platform/gui/PlainText.h"

#include <QTextDocument>

namespace wg::PlainText {

QString toolTip(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

QString menuText(const QString& text)
{
    QString out;
    out.reserve(text.size() + 4);
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code == u'&')
            out += QStringLiteral("&&");
        else if (code < 0x20)
            out += QChar(char16_t(0x2400 + code));  // the Control Pictures block: U+2409 for a tab
        else if (code == 0x7F)
            out += QChar(char16_t(0x2421));
        else if (code == 0x85 || code == 0x2028 || code == 0x2029)
            out += QChar(char16_t(0x2424));  // the symbol for a new line
        else
            out += c;
    }
    return out;
}

} // namespace wg::PlainText
