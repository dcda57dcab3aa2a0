/*
 * Opens the player, graphics and camera settings windows on empty sets, requires each to be locked
 * at an exact pixel size, and saves a picture of it. One template does the work for the three
 * window classes, so a case consists of a file, a picture name and a size.
 */
#include "documents/DocumentTestSupport.h"
#include "documents/FileTypes.h"
#include "editors/WindDocCameraCFG.h"
#include "editors/WindDocGraphicsCFG.h"
#include "editors/WindDocPlayerCFG.h"
#include "support/Screenshots.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace wg;

namespace {

// Opens an empty set of the kind in its window, checks the fixed size and
// saves the picture as <build>/screenshots/<name>.png.
template <class Window> void capture(const QString& file, const QString& name, QSize size)
{
    auto* window = new Window;
    window->Constructor(file, &FileTypes::ApplicationCfg());
    window->show();
    // A failed ASSERT returns from this helper only, not from the test that called it, so the
    // windows after a failing one are still opened and captured.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->size(), size);
    EXPECT_EQ(window->minimumSize(), size) << "not resizable";
    EXPECT_EQ(window->maximumSize(), size) << "not resizable";
    const QImage picture = window->grab().toImage();
    ASSERT_TRUE(picture.save(test::screenshotPath(name)));
}

class WindDocCFGScreenshot : public DocumentTest {};

TEST_F(WindDocCFGScreenshot, SettingsWindowsKeepTheirFixedSizes)
{
    capture<WindDocPlayerCFG>(makeFile(QStringLiteral("Configs/Shot.client.cfg"), ""),
                              QStringLiteral("WindDocPlayerCFG"), QSize(518, 363));
    capture<WindDocGraphicsCFG>(makeFile(QStringLiteral("Configs_Graphics/Shot.graphics.cfg"), ""),
                                QStringLiteral("WindDocGraphicsCFG"), QSize(544, 470));
    capture<WindDocCameraCFG>(makeFile(QStringLiteral("Configs_Camera/Shot.camera.cfg"), ""),
                              QStringLiteral("WindDocCameraCFG"), QSize(708, 558));
}

} // namespace
