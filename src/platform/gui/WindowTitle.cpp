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
    // Qt's reading: a run of placeholders of odd length loses its last one
    // (the mark), the search going on where the run ended; then each pair
    // left shows one "[*]".
    QString out = title;
    qsizetype index = out.indexOf(kMark);
    while (index != -1) {
        index += kMark.size();
        qsizetype count = 1;
        while (out.indexOf(kMark, index) == index) {
            ++count;
            index += kMark.size();
        }
        if (count % 2)
            out.remove(out.lastIndexOf(kMark, index - 1), kMark.size());
        index = out.indexOf(kMark, index);
    }
    return out.replace(kMark + kMark, kMark);
}

QString shown(const QWidget& window) { return shownOf(window.windowTitle()); }

} // namespace wg::WindowTitle
