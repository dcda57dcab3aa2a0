#pragma once

#include "editors/DocumentWindowClasses.h"
#include "documents/DocumentController.h"
#include "documents/DocumentWindow.h"
#include "documents/MenuManager.h"
#include "support/ScriptedDialogService.h"
#include "support/TempRoot.h"
#include "platform/gui/MenuItem.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QPainter>
#include <QProcess>
#include <QPointer>

namespace wg {

// A document window whose load and save results a test chooses, and which
// records what the base asked of it.
class FakeDocument : public DocumentWindow {
public:
    bool loadFails = false;
    bool saveFails = false;
    bool compares = false;
    int loads = 0;
    int editsDuringLoad = 0;
    QStringList savedTo;
    QList<const QPainter*> printedWith;
    QString content = QStringLiteral("content");

    void CompareMenuSelect(const QString& versionFolder) override
    {
        selected.append(versionFolder);
        mFileCompared = versionFolder + u'/' + title();
    }
    void CompareMenuUnSelect() override
    {
        ++unselected;
        mFileCompared.clear();
    }
    [[nodiscard]] bool EnableCompareMenus() const override { return compares; }
    QStringList selected;
    int unselected = 0;

protected:
    bool Event_LoadDocument(const QString&) override
    {
        ++loads;
        if (editsDuringLoad)
            UpdateChangeCount(editsDuringLoad);
        return loadFails;
    }
    bool Event_SaveDocument(const QString& file) override
    {
        savedTo.append(file);
        if (saveFails)
            return true;
        QFile out(file);
        return !(out.open(QIODevice::WriteOnly) && out.write(content.toUtf8()) >= 0);
    }
    void Event_PrintDocument(QPainter& g, QPrinter&) override
    {
        printedWith.append(&g);
        g.drawText(10, 10, content);
    }
};

// A menu bar of a few named menus, installed as the application's for the
// lifetime of the object.
class ScopedMenuBar {
public:
    ScopedMenuBar() { MenuBar::setApplication(&bar); }
    ~ScopedMenuBar() { MenuBar::setApplication(nullptr); }
    ScopedMenuBar(const ScopedMenuBar&) = delete;
    ScopedMenuBar& operator=(const ScopedMenuBar&) = delete;

    // Appends a menu holding the named items ("-" for a separator).
    MenuItem* addMenu(const QString& name, const QStringList& items)
    {
        auto* menu = new MenuItem(name, name);
        menu->setSubmenu(true);
        bar.Append(menu);
        for (const QString& item : items) {
            auto* entry = item == u"-" ? new MenuItem(QString(), item) : new MenuItem(item, item);
            if (item.endsWith(u"Recent"))
                entry->setSubmenu(true);
            menu->Append(entry);
        }
        return menu;
    }
    MenuBar bar;
};

// Special folders under a temporary root, scripted dialogs cleared, the
// registry and the recent items empty; every document window is closed after
// the test without prompting.
class DocumentTest : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        dialogs().reset();
        DocumentController::reset();
        // The editors' windows, as start-up registers them.
        registerDocumentWindowClasses();
        MenuManager::clearRecentItems();
        // A laptop's screen, not the test platform's 800 x 600: windows open at their full size.
        MenuManager::setScreensQuery([] {
            return QList<MenuManager::ScreenArea>{{QRect(0, 0, 1366, 768), QRect(0, 28, 1366, 740)}};
        });
    }
    void TearDown() override
    {
        MenuManager::setScreensQuery({});
        for (DocumentWindow* window : MenuManager::documentWindows()) {
            window->SetDocumentEdited(false);
            delete window;
        }
        DocumentController::reset();
        MenuManager::clearRecentItems();
        dialogs().reset();
        TempRootTest::TearDown();
    }
    static ScriptedDialogService& dialogs() { return ScriptedDialogService::installed(); }
    // An existing file under the root.
    QString makeFile(const QString& relativePath, const QByteArray& bytes = QByteArrayLiteral("text"))
    {
        return writeFile(relativePath, bytes);
    }
};

// Every "section/key" = value of a file as Python's configparser reads it.
inline QMap<QString, QString> readWithConfigParser(const QString& path)
{
    using namespace Qt::StringLiterals;
    QProcess python;
    python.start(u"python3"_s, {u"-c"_s,
                                u"import configparser,sys\n"
                                "p=configparser.ConfigParser(interpolation=None)\n"
                                "p.optionxform=str\n"
                                "p.read(sys.argv[1])\n"
                                "for s in p.sections():\n"
                                "    for k,v in p.items(s): print(s+'/'+k+'='+v)\n"_s,
                                path});
    python.waitForFinished(20000);
    QMap<QString, QString> values;
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines)
        values.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
    return values;
}

} // namespace wg
