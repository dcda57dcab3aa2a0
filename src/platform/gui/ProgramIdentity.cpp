#include "platform/gui/ProgramIdentity.h"

#include <QGuiApplication>

namespace wg::ProgramIdentity {

QIcon icon()
{
    QIcon shipped;
    for (const char* size : {"48", "256"})
        shipped.addFile(QStringLiteral(":/wyrmgate/wyrmgate-%1.png").arg(QLatin1String(size)));
    return shipped;
}

void apply()
{
    // The application's icon is every window's icon unless a window sets its own.
    QGuiApplication::setWindowIcon(icon());
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopFileName));
}

} // namespace wg::ProgramIdentity
