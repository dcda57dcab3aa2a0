/*
 * Builds the fixed opening and table-closing lines of an SQL script and quotes text values for it;
 * the escapes textLiteral writes rely on the session mode that preamble sets.
 */
#include "formats/SqlScript.h"

namespace wg {

namespace SqlScript {

QByteArray preamble() { return QByteArrayLiteral("SET NAMES utf8mb4;\r\nSET SESSION sql_mode = '';\r\n"); }

QByteArray tableOptions() { return QByteArrayLiteral(") ENGINE=MyISAM DEFAULT CHARSET=utf8mb4;\r\n"); }

// Goes through the text once, so a backslash it adds is never escaped again: it's becomes 'it''s'
// and a\b becomes 'a\\b'.
QString textLiteral(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'\'';
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\'': out += QStringLiteral("''"); break;
        case u'\\': out += QStringLiteral("\\\\"); break;
        case 0: out += QStringLiteral("\\0"); break;
        case 10: out += QStringLiteral("\\n"); break;
        case 13: out += QStringLiteral("\\r"); break;
        case 9: out += QStringLiteral("\\t"); break;
        case 26: out += QStringLiteral("\\Z"); break;
        default: out += c;
        }
    }
    out += u'\'';
    return out;
}

} // namespace SqlScript

} // namespace wg
