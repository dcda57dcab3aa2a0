#include "platform/gui/WindowTitle.h"

#include <QWidget>

namespace wg::WindowTitle {

namespace {
const QString kMark = QStringLiteral("[*]");
} // namespace

QString literal(const QString& text)
{
    QString out = text;
    return out.replace(kMark, kMark + kMark);
}

void setNamed(QWidget& window, const QString& name) { window.setWindowTitle(literal(name) + kMark); }

QString shownOf(const QString& title)
{
    // Qt's reading: in each run of placeholders an odd one out is the mark,
    // the rest pair up and show one "[*]" each.
    QString out;
    out.reserve(title.size());
    qsizetype at = 0;
    while (at < title.size()) {
        const qsizetype found = title.indexOf(kMark, at);
        if (found < 0) {
            out += QStringView(title).mid(at);
            break;
        }
        out += QStringView(title).mid(at, found - at);
        qsizetype run = 0;
        at = found;
        while (QStringView(title).mid(at).startsWith(kMark)) {
            ++run;
            at += kMark.size();
        }
        for (qsizetype i = 0; i < run / 2; ++i)
            out += kMark;
    }
    return out;
}

QString shown(const QWidget& window) { return shownOf(window.windowTitle()); }

} // namespace wg::WindowTitle
