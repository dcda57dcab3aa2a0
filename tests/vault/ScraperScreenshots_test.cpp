// Pictures of the two scraper windows at their form sizes, saved as
// <build>/screenshots/<name>.png.
#include "vault/gui/ContactScraper.h"
#include "vault/gui/VaultScraper.h"

#include "support/TempRoot.h"
#include "support/Screenshots.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

namespace wg {
namespace {

// Returns void because the ASSERT macros need it. A failed ASSERT leaves only this helper, so the
// caller goes on to the next window.
void capture(QWidget* window, const QString& name, QSize size)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // EXPECT rather than ASSERT: a window of the wrong size is reported and its picture is still
    // saved for inspection.
    EXPECT_EQ(window->size(), size) << name.toStdString();
    const QImage picture = window->grab().toImage();
    ASSERT_TRUE(picture.save(test::screenshotPath(name)));
}

using ScraperScreenshots = TempRootTest;

TEST_F(ScraperScreenshots, WindowsKeepTheirFormSizes)
{
    VaultScraper vault;
    capture(&vault, QStringLiteral("VaultScraper"), QSize(600, 400));
    ContactScraper contacts;
    capture(&contacts, QStringLiteral("ContactScraper"), QSize(600, 207));
}

} // namespace
} // namespace wg
