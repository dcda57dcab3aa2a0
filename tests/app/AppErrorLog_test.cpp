// The program's error log as installed at start-up: the sink, the setting
// PrefEmailBugs and the bug-report window, headless.
#include "app/shell/AppErrorLog.h"

#include "platform/DialogService.h"
#include "platform/HandlerGuard.h"
#include "platform/Services.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "support/TempRoot.h"
#include "tools/BugReporter.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

using namespace wg;

namespace {
class AppErrorLogTest : public TempRootTest {
protected:
    [[nodiscard]] QStringList errorFiles() const
    {
        return QDir(root() + QStringLiteral("Application/logs/errors")).entryList(QDir::Files);
    }
};
} // namespace

TEST_F(AppErrorLogTest, InstallsTheErrorLogAndPutsTheOldSinkBack)
{
    ErrorSink* before = Services::installedErrorSink();
    {
        const AppErrorLog errorLog;
        EXPECT_NE(dynamic_cast<ErrorLogSink*>(Services::installedErrorSink()), nullptr);
        App::kestinPreferences().PrefEmailBugs(false);
        reportUnhandled(NilObjectException(QStringLiteral("to the file")));
        ASSERT_EQ(errorFiles().size(), 1);
    }
    EXPECT_EQ(Services::installedErrorSink(), before);
}

TEST_F(AppErrorLogTest, WithPrefEmailBugsTheWindowShowsAndNoFileIsWritten)
{
    const AppErrorLog errorLog;
    App::kestinPreferences().PrefEmailBugs(true);
    int windows = 0;
    QTimer::singleShot(0, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* reporter = qobject_cast<BugReporter*>(widget);
            if (reporter && reporter->isVisible()) {
                ++windows;
                reporter->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
            }
        }
    });
    reportUnhandled(NilObjectException(QStringLiteral("to the window")));
    EXPECT_EQ(windows, 1);
    EXPECT_TRUE(errorFiles().isEmpty());
}

// A failure in a handler of a document's window: the report window sits on
// that window (its child, transient for it), not on whichever is in front;
// a failure outside any document's handler sits on the window in front, never
// on none, where the modal form could sink behind the window it blocks.
TEST_F(AppErrorLogTest, TheWindowSitsOnTheWindowWhoseHandlerFailed)
{
    const AppErrorLog errorLog;
    App::kestinPreferences().PrefEmailBugs(true);
    QWidget document;
    QWidget front;
    document.show();
    front.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&document));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&front));
    for (const bool inDocument : {true, false}) {
        SCOPED_TRACE(inDocument ? "in the document's handler" : "outside any document");
        front.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&front));
        QWidget* parent = nullptr;
        QWindow* transientParent = nullptr;
        QTimer::singleShot(0, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* reporter = qobject_cast<BugReporter*>(widget);
                if (reporter && reporter->isVisible()) {
                    parent = reporter->parentWidget();
                    transientParent = reporter->windowHandle() ? reporter->windowHandle()->transientParent() : nullptr;
                    reporter->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
                }
            }
        });
        {
            const DialogSubject subject(inDocument ? &document : nullptr);
            reportUnhandled(NilObjectException(QStringLiteral("in a handler")));
        }
        QWidget* const expected = inDocument ? &document : &front;
        EXPECT_EQ(parent, expected);
        EXPECT_EQ(transientParent, expected->windowHandle());
    }
}
