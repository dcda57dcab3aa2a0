// The program's error log as installed at start-up: the sink, the setting
// PrefEmailBugs and the bug-report window, headless.
#include "app/shell/AppErrorLog.h"

#include "platform/HandlerGuard.h"
#include "platform/Services.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "support/TempRoot.h"
#include "tools/BugReporter.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTimer>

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
