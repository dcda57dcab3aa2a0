// Every window at the size it opens with: the controls it shows lie inside its
// content area, below its own menu bar and above its bottom edge.
#include "editors/DocumentWindowClasses.h"
#include "app/shell/AppSubsystems.h"
#include "app/shell/MenuBarNWN.h"
#include "app/shell/Wyrmgate.h"
#include "archives/gui/ArchiveWindowClasses.h"
#include "archives/gui/frmResolveDuplicates.h"
#include "documents/DocumentController.h"
#include "documents/DocumentWindow.h"
#include "documents/MenuManager.h"
#include "tools/WindowScripts.h"
#include "documents/frmPickNumber.h"
#include "documents/frmPickString.h"
#include "panes/LanguageWindowClasses.h"
#include "panes/PaneClasses.h"
#include "platform/gui/MenuItem.h"
#include "platform/gui/WindowMenuBar.h"
#include "support/ScriptedDialogService.h"
#include "support/TempRoot.h"
#include "tools/BugReporter.h"
#include "tools/WindProcessUpdateFolder.h"
#include "vault/gui/VaultWindowClasses.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDebug>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace wg {
namespace {

class WindowMenuBarContent : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        registerDocumentWindowClasses();  // as start-up does
        MenuBar::setApplication(&MenuBarNWN::shared());
        registerPanes();
        registerArchiveWindowClasses();
        registerLanguageWindowClasses();
        registerVaultWindowClasses();
        DocumentController::reset();
    }
    void TearDown() override
    {
        for (DocumentWindow* window : MenuManager::documentWindows()) {
            window->SetDocumentEdited(false);
            delete window;
        }
        DocumentController::reset();
        MenuManager::clearRecentItems();
        ScriptedDialogService::installed().reset();
        MenuBar::setApplication(nullptr);
        TempRootTest::TearDown();
    }
};

bool insideScrolledArea(const QWidget* widget, const QWidget* window)
{
    // What a scroll area holds may lie past its edges; the area scrolls to it.
    for (const QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget()) {
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(up->parentWidget()))
            if (area->viewport() == up)
                return true;
    }
    return false;
}

// The controls of `window` that show but lie partly outside its content area.
// A control wholly outside the window is out of sight by design.
QStringList controlsOutsideTheContent(QWidget* window)
{
    const QMenuBar* bar = WindowMenuBar::of(window) ? WindowMenuBar::of(window)->menuBar() : nullptr;
    const int top = bar && bar->isVisible() ? bar->geometry().bottom() + 1 : 0;
    const QRect whole = window->rect();
    const QRect content(0, top, window->width(), window->height() - top);
    QStringList outside;
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (child->isWindow() || !child->isVisibleTo(window) || (bar && (child == bar || bar->isAncestorOf(child))))
            continue;
        if (insideScrolledArea(child, window))
            continue;
        const QRect bounds(child->mapTo(window, QPoint(0, 0)), child->size());
        if (bounds.isEmpty() || !bounds.intersects(whole))
            continue;
        if (!content.contains(bounds)) {
            QString line;
            QDebug(&line).nospace() << child->metaObject()->className() << ' ' << child->objectName() << ' '
                                    << bounds << " not inside " << content;
            outside << line;
        }
    }
    return outside;
}

TEST_F(WindowMenuBarContent, EveryWindowShowsItsControlsBelowItsMenuBar)
{
    const QString lang = writeFile(QStringLiteral("kvr_lang_test.2da"), "2DA V2.0\n\n   Label\n0  one\n");
    const AppSubsystems subsystems = AppSubsystems::defaults();
    const auto tool = [&subsystems](const char* name) {
        return [&subsystems, name]() -> QWidget* {
            subsystems.showWindow(QString::fromLatin1(name));
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible() && top->objectName() == QLatin1String(name))
                    return top;
            return nullptr;
        };
    };
    const auto document = [](const char* type, const char* name) {
        return [type, name]() -> QWidget* {
            DocumentController::NewDocument(QString::fromLatin1(type), QString(), QString::fromLatin1(name));
            return DocumentController::CurrentDocument();
        };
    };
    const auto plain = [](auto make) {
        return [make]() -> QWidget* {
            QWidget* window = make();
            window->setAttribute(Qt::WA_DeleteOnClose);
            window->show();
            return window;
        };
    };
    const struct {
        const char* window;
        std::function<QWidget*()> open;
    } windows[] = {
        {"Wyrmgate", plain([] { return new Wyrmgate; })},
        {"WindDoc2DA", document("application/2da", "")},
        {"WindDocLNG", [&lang]() -> QWidget* {
             DocumentController::OpenDocument(lang);
             return DocumentController::CurrentDocument();
         }},
        {"WindDocUPD", document("document/update", "")},
        {"WindDocPlayerCFG", document("document/cfg", "New.client.cfg")},
        {"WindDocServerCFG", document("document/cfg", "New.server.cfg")},
        {"WindDocCameraCFG", document("document/cfg", "New.camera.cfg")},
        {"WindDocGraphicsCFG", document("document/cfg", "New.graphics.cfg")},
        {"WindDocTXT", document("document/txt", "")},
        {"WindDocTLK", document("document/tlk", "")},
        {"WindDocERF", document("document/erf", "")},
        {"WindDocKEY", document("document/key", "")},
        {"WindDocNSS", document("NWScript", "")},
        {"WindDocPKX", document("document/pkx", "")},
        {"WindDocPRJ", document("document/prj", "")},
        {"WindowScripts", [] { return static_cast<QWidget*>(WindowScripts::showSingle()); }},
        {"WindowConfigureSystem", tool("WindowConfigureSystem")},
        {"WindowNWNBuild", tool("WindowNWNBuild")},
        {"WindowNWNCommunity", tool("WindowNWNCommunity")},
        {"WindowWyrmgatePrefs", tool("WindowWyrmgatePrefs")},
        {"WindProcessUpdateFolder", tool("WindProcessUpdateFolder")},
        {"WindCompareFolders", tool("WindCompareFolders")},
        {"VaultScraper", tool("VaultScraper")},
        {"ContactScraper", tool("ContactScraper")},
        {"FileInformationShow", tool("FileInformationShow")},
        {"BrowserWin", tool("BrowserWin")},
        {"Extractor", tool("Extractor")},
        {"UrlSeriesGenerator", tool("UrlSeriesGenerator")},
        {"WindowDirectConnect", tool("WindowDirectConnect")},
        {"BugReporter", plain([] { return new BugReporter; })},
        {"frmResolveDuplicates", plain([] { return new frmResolveDuplicates; })},
        {"frmPickNumber", plain([] { return new frmPickNumber; })},
        {"frmPickString", plain([] { return new frmPickString; })},
    };
    for (const auto& entry : windows) {
        SCOPED_TRACE(entry.window);
        const QPointer<QWidget> window = entry.open();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->metaObject()->className(), "wg::" + QByteArray(entry.window));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        const QStringList outside = controlsOutsideTheContent(window);
        EXPECT_TRUE(outside.isEmpty()) << outside.join(u'\n').toStdString();
        if (auto* document = qobject_cast<DocumentWindow*>(window.data()))
            document->SetDocumentEdited(false);
        window->close();
        delete window.data();
    }
}

TEST_F(WindowMenuBarContent, MergeWindowsStatusLineStaysClearOfItsHelpText)
{
    const QPointer<WindProcessUpdateFolder> window = WindProcessUpdateFolder::showSingle();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const auto* help = window->findChild<QLabel*>(QStringLiteral("StaticDescription"));
    const auto* status = window->findChild<QLabel*>(QStringLiteral("StaticStatusMessages"));
    ASSERT_NE(help, nullptr);
    ASSERT_NE(status, nullptr);
    const QRect lines = help->fontMetrics().boundingRect(help->contentsRect(), Qt::TextWordWrap | Qt::AlignTop,
                                                         help->text());
    EXPECT_LE(help->y() + lines.bottom(), status->y()) << "the last line of the help text runs under the status line";
    delete window.data();
}

} // namespace
} // namespace wg
