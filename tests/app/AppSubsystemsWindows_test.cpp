// The tool windows that the application object and other windows open by
// class name: each name shows its single instance.
#include "app/shell/AppSubsystems.h"

#include "support/TempRoot.h"
#include "tools/BrowserWin.h"
#include "tools/Extractor.h"
#include "tools/FileInformationShow.h"
#include "tools/UrlSeriesGenerator.h"
#include "vault/gui/ContactScraper.h"
#include "vault/gui/VaultScraper.h"

#include <QPointer>

#include <functional>

#include <gtest/gtest.h>

namespace wg {
namespace {

class AppSubsystemsWindows : public TempRootTest {};

TEST_F(AppSubsystemsWindows, EachNameShowsOneInstance)
{
    // The instance() functions return unrelated window types, so each lambda casts to the common
    // base QWidget and one table can drive the same steps for all six names.
    const struct {
        const char* name;
        std::function<QWidget*()> instance;
    } windows[] = {
        {"VaultScraper", [] { return static_cast<QWidget*>(VaultScraper::instance()); }},
        {"ContactScraper", [] { return static_cast<QWidget*>(ContactScraper::instance()); }},
        {"FileInformationShow", [] { return static_cast<QWidget*>(FileInformationShow::instance()); }},
        {"BrowserWin", [] { return static_cast<QWidget*>(BrowserWin::instance()); }},
        {"Extractor", [] { return static_cast<QWidget*>(Extractor::instance()); }},
        {"UrlSeriesGenerator", [] { return static_cast<QWidget*>(UrlSeriesGenerator::instance()); }},
    };
    const AppSubsystems subsystems = AppSubsystems::defaults();
    for (const auto& w : windows) {
        SCOPED_TRACE(w.name);
        // Holds only if no earlier test in the process left this window alive, which is why every
        // pass ends by deleting its window.
        EXPECT_EQ(w.instance(), nullptr);
        subsystems.showWindow(QString::fromLatin1(w.name));
        // QPointer turns null when the window is destroyed, so if the second showWindow() replaced
        // the window, the comparison below would not be made against a dangling address.
        const QPointer<QWidget> first = w.instance();
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(first->isVisible());
        subsystems.showWindow(QString::fromLatin1(w.name));
        EXPECT_EQ(w.instance(), first.data());
        // Deleting the window must also clear the class's own record of it; a stale pointer there
        // would make the next showWindow() reach a destroyed object.
        delete first.data();
        EXPECT_EQ(w.instance(), nullptr);
    }
}

} // namespace
} // namespace wg
