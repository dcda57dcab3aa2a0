/*
 * Wraps a word in single quotes, so that it's becomes 'it'\''s'.
 */
#include "platform/ShellQuote.h"

namespace wg::ShellQuote {

QString quoted(const QString& word)
{
    QString inner = word;
    inner.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + inner + u'\'';
}

} // namespace wg::ShellQuote
