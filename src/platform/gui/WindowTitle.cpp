#include "platform/gui/WindowTitle.h"

#include "platform/gui/PlainText.h"

#include <QApplication>
#include <QFont>
#include <QVariant>
#include <QWidget>

namespace wg::WindowTitle {

namespace {
const QString kMark = QStringLiteral("[*]");
// The name setNamed was given, kept on the window beside the title made from it.
constexpr const char* kNameProperty = "wgTitledName";

QFont titleFont()
{
    // The window manager draws the title in a font of its own; the
    // application's is the nearest we know of.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QApplication::font() : QFont();
}
} // namespace

QString literal(const QString& text)
{
    return PlainText::withStandIns(text, titleFont()).replace(kMark, kMark + kMark);
}

void setNamed(QWidget& window, const QString& name)
{
    window.setProperty(kNameProperty, name);
    window.setWindowTitle(literal(name) + kMark);
}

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

QString named(const QWidget& window)
{
    const QVariant name = window.property(kNameProperty);
    // A title set since by other means is the window's name now.
    if (name.isValid() && window.windowTitle() == literal(name.toString()) + kMark)
        return name.toString();
    return shown(window);
}

} // namespace wg::WindowTitle
