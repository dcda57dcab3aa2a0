// Pictures of the archive, KEY and talk-table windows and the duplicate dialog
// at their form sizes, saved as <build>/screenshots/<name>.png.
#include "ArchiveWindowTestSupport.h"

#include "archives/gui/WindDocERF.h"
#include "archives/gui/WindDocKEY.h"
#include "archives/gui/WindDocTLK.h"
#include "support/Screenshots.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace wg;
using namespace wg::test;

namespace {

// Shows each window, checks its size once it is exposed and saves a grab of it as a picture. The
// ERF window comes from a small archive opened through DocumentController, while the KEY and
// talk-table windows are constructed directly with an empty path and so show no document. The
// fatal assertions return from capture alone, so when one window fails the test still goes on to
// the next.
void capture(QWidget* window, const QString& name, QSize size)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Not fatal, so a window of the wrong size is still saved and its picture can be looked at.
    EXPECT_EQ(window->size(), size) << name.toStdString();
    const QImage picture = window->grab().toImage();
    ASSERT_TRUE(picture.save(test::screenshotPath(name)));
}

using ArchiveScreenshots = ArchiveWindowTest;

TEST_F(ArchiveScreenshots, WindowsKeepTheirFormSizes)
{
    const QString archive = writeFile("shot.mod", buildErf("MOD ", "V1.1", {}, {{"area", typeOf("trn"), "t"},
                                                                             {"script", typeOf("txt"), "abc"}}));
    DocumentController::OpenDocument(archive);
    auto* erf = qobject_cast<WindDocERF*>(DocumentController::CurrentDocument());
    ASSERT_NE(erf, nullptr);
    erf->EnableInterfaceButtons();
    capture(erf, QStringLiteral("WindDocERF"), QSize(515, 485));

    auto* key = new WindDocKEY;
    key->Constructor(QString(), nullptr);
    key->EnableInterfaceButtons();
    capture(key, QStringLiteral("WindDocKEY"), QSize(515, 485));

    auto* tlk = new WindDocTLK;
    tlk->Constructor(QString(), nullptr);
    capture(tlk, QStringLiteral("WindDocTLK"), QSize(547, 396));

    frmResolveDuplicates dialog;
    capture(&dialog, QStringLiteral("frmResolveDuplicates"), QSize(400, 412));
}

} // namespace
