/*
 * Checks the small progress window that is shown during an update, and the turning wheel inside
 * it. The window is reached through a shared instance: asking again while it is open gives the
 * same one, and closing it leads to its deletion. That instance outlives a single test, so each
 * window test closes its window and waits until it is gone before the next one starts. Deletion
 * goes through the event queue, which is why the tests have to let events run.
 */
#include "foundation_gui/SelfUpdaterInterface.h"

#include "platform/gui/ProgressWheel.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace wg;

namespace {

// The QPointer turns null when the window is destroyed, and qWaitFor handles events meanwhile, so
// the pending deletion can happen. Afterwards the caller's own pointer is dangling and must not be
// followed.
void closeAndWait(SelfUpdaterInterface* window)
{
    QPointer<SelfUpdaterInterface> watch(window);
    window->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.isNull(); }, 2000));
}

} // namespace

TEST(SelfUpdaterInterface, EachProgramHasItsTitleAndMessage)
{
    struct Case {
        SelfUpdaterInterface::Program program;
        const char* title;
        const char* message;
    };
    const Case cases[] = {
        {SelfUpdaterInterface::Program::Main, "Downloading New Version",
         "Please wait while the new version is downloaded and extracted."},
        {SelfUpdaterInterface::Program::Updater, "Updating New Version",
         "Please wait while we replace the current version with the new version."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        SelfUpdaterInterface* window = SelfUpdaterInterface::instance(c.program);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowTitle(), QString::fromLatin1(c.title));
        EXPECT_EQ(window->size(), QSize(404, 110));
        // Children are looked up by object name, so these names are part of what the window must
        // keep: a renamed label would give null here.
        auto* label = window->findChild<QLabel*>(QStringLiteral("Label1"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromLatin1(c.message));
        EXPECT_TRUE(label->wordWrap());
        EXPECT_EQ(label->geometry(), QRect(116, 19, 212, 55));
        auto* wheel = window->findChild<ProgressWheel*>(QStringLiteral("ProgressWheel1"));
        ASSERT_NE(wheel, nullptr);
        EXPECT_EQ(wheel->geometry(), QRect(22, 19, 73, 100));
        EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
        closeAndWait(window);
    }
}

TEST(SelfUpdaterInterface, OneWindowAtATimeAndANewOneAfterClosing)
{
    SelfUpdaterInterface* first = SelfUpdaterInterface::instance();
    EXPECT_EQ(SelfUpdaterInterface::instance(), first);
    EXPECT_EQ(SelfUpdaterInterface::existing(), first);
    closeAndWait(first);
    EXPECT_EQ(SelfUpdaterInterface::existing(), nullptr);
    SelfUpdaterInterface* second = SelfUpdaterInterface::instance();
    ASSERT_NE(second, nullptr);
    // No program was named in the call, so this title shows that Main is the default.
    EXPECT_EQ(second->windowTitle(), QStringLiteral("Downloading New Version"));

    // Asked for again at once after a close, while the closed window still
    // waits to be deleted: a new window that stays when the old one goes.
    const QPointer<SelfUpdaterInterface> closing(second);
    second->close();
    const QPointer<SelfUpdaterInterface> third(SelfUpdaterInterface::instance());
    // The old window still exists at this point, so the new one cannot have been given the same
    // address by chance.
    EXPECT_NE(third.data(), closing.data());
    // Delivers the waiting deletions at once, for all objects, without depending on a return to
    // the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull());
    ASSERT_FALSE(third.isNull());
    EXPECT_TRUE(third->isVisible());
    // Destroying the old window must not clear the record of the new one, or this would be null.
    EXPECT_EQ(SelfUpdaterInterface::existing(), third.data());
    closeAndWait(third);
}

TEST(SelfUpdaterInterface, ResizingKeepsBothControlsInPlace)
{
    SelfUpdaterInterface* window = SelfUpdaterInterface::instance();
    // Larger than the starting size of 404 x 110, so a layout that stretched or moved its children
    // would show up in the geometry.
    window->resize(600, 300);
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("Label1"))->geometry(), QRect(116, 19, 212, 55));
    EXPECT_EQ(window->findChild<ProgressWheel*>(QStringLiteral("ProgressWheel1"))->geometry(), QRect(22, 19, 73, 100));
    closeAndWait(window);
}

TEST(ProgressWheel, TurnsWhileShownOnly)
{
    ProgressWheel wheel;
    wheel.resize(44, 31);
    wheel.show();
    const int first = wheel.step();
    // Waiting handles events, which the wheel needs in order to move on by itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return wheel.step() != first; }, 2000));
    wheel.hide();
    const int stopped = wheel.step();
    // qWait keeps handling events, so a wheel that was still turning would have the chance to
    // change its step.
    QTest::qWait(200);
    EXPECT_EQ(wheel.step(), stopped);
}
