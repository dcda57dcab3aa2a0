/*
 * Shows the progress window, both prompts and the find window in turn, checks each against its
 * fixed size and saves its picture through capture.
 */
#include "documents/WindFindReplace.h"
#include "documents/frmPickNumber.h"
#include "documents/frmPickString.h"
#include "documents/frmProgress.h"
#include "support/TempRoot.h"
#include "support/Screenshots.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace wg;

namespace {
// Shows the window, checks its fixed size and saves its picture as
// <build>/screenshots/<name>.png.
void capture(QWidget* window, const QString& name, QSize size)
{
    window->show();
    // A failed ASSERT leaves only this function, so the test goes on to the next dialog; a wrong
    // size doesn't even stop the picture from being saved.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->size(), size);
    const QImage picture = window->grab().toImage();
    ASSERT_TRUE(picture.save(test::screenshotPath(name)));
}

using DocumentsScreenshot = TempRootTest;
} // namespace

TEST_F(DocumentsScreenshot, TheSharedDialogsKeepTheirFormSizes)
{
    frmProgress* progress = frmProgress::instance();
    // The bar is hidden until its caller shows it, so it's made visible to appear in the picture.
    progress->showMessage(QStringLiteral("Loading 2da Data"), QStringLiteral("Opening classes.2da"))->setVisible(true);
    capture(progress, QStringLiteral("frmProgress"), QSize(300, 138));
    progress->close();

    // Shown without blocking and destroyed with the test, unlike the shared instances, which are
    // closed by hand.
    frmPickNumber number;
    capture(&number, QStringLiteral("frmPickNumber"), QSize(300, 164));
    frmPickString text;
    capture(&text, QStringLiteral("frmPickString"), QSize(300, 164));

    WindFindReplace* find = WindFindReplace::instance();
    capture(find, QStringLiteral("WindFindReplace"), QSize(474, 264));
    find->close();
}
