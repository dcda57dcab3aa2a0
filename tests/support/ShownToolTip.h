#pragma once

#include <QString>
#include <QTextDocument>

namespace wg::test {

// The text a tooltip shows: Qt takes one that looks like markup as rich text.
inline QString shownAsToolTip(const QString& tip)
{
    QTextDocument document;
    if (Qt::mightBeRichText(tip))
        document.setHtml(tip);
    else
        document.setPlainText(tip);
    return document.toPlainText();
}

} // namespace wg::test
