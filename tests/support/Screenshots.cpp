#include "support/Screenshots.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace wg::test {

QString screenshotPath(const QString& name)
{
    QDir build(QCoreApplication::applicationDirPath());
    build.cdUp();
    if (!build.mkpath(QStringLiteral("screenshots")))
        return {};
    return build.filePath(QStringLiteral("screenshots/") + name + QStringLiteral(".png"));
}

bool saveScreenshot(QWidget& widget, const QString& name)
{
    const QString path = screenshotPath(name);
    return !path.isEmpty() && widget.grab().toImage().save(path);
}

} // namespace wg::test
