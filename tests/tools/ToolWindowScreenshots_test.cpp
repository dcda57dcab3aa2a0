// Pictures of the file information window and the three HTTP test windows at
// their form sizes, saved as <build>/screenshots/<name>.png.
#include "tools/BrowserWin.h"
#include "tools/Extractor.h"
#include "tools/FileInformationShow.h"
#include "tools/UrlSeriesGenerator.h"

#include "support/TempRoot.h"
#include "support/Screenshots.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

namespace wg {
namespace {

// Shows four tool windows, checks that they open at their form sizes and saves a picture of them.
// The test builds the windows one after another on the stack and hands them to capture, which
// takes its picture once the window is exposed. A failed ASSERT in capture returns from that call
// alone, so the windows after it still get their turn.
void capture(QWidget* window, const QString& name, QSize size)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // EXPECT and not ASSERT: after a wrong size the picture is still taken, so there is something
    // to look at.
    EXPECT_EQ(window->size(), size) << name.toStdString();
    const QImage picture = window->grab().toImage();
    ASSERT_TRUE(picture.save(test::screenshotPath(name)));
}

using ToolWindowScreenshots = TempRootTest;

TEST_F(ToolWindowScreenshots, WindowsKeepTheirFormSizes)
{
    FileInformationShow information;
    capture(&information, QStringLiteral("FileInformationShow"), QSize(600, 300));
    BrowserWin browser;
    capture(&browser, QStringLiteral("BrowserWin"), QSize(669, 514));
    Extractor extractor;
    capture(&extractor, QStringLiteral("Extractor"), QSize(471, 355));
    UrlSeriesGenerator series;
    capture(&series, QStringLiteral("UrlSeriesGenerator"), QSize(444, 334));
}

} // namespace
} // namespace wg
