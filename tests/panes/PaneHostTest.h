#pragma once

#include "../documents/DocumentTestSupport.h"

#include "editors/ContainerPane.h"
#include "editors/DocumentWindowClasses.h"
#include "editors/TwoDayerModel.h"
#include "editors/WindDoc2DA.h"
#include "foundation/KestinUtilities.h"
#include "formats/Dialogger.h"
#include "formats/TwoDayer.h"
#include "panes/PaneClasses.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "support/PaneFormChecks.h"
#include "TestPaths.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace wg {

// A popup's rows as it shows them, separators included.
inline QStringList rowsOf(const QComboBox* popup)
{
    QStringList rows;
    for (int row = 0; row < popup->count(); ++row)
        rows << popup->itemText(row);
    return rows;
}

// Hosts a row-form pane the way the program does: a table opened in a 2DA
// window, whose pane shows the rows the test asks for. The preferences name
// a small talk table written for the test as both talk tables when asked.
class PaneHostTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        registerDocumentWindowClasses();
        registerPanes();
    }

    // Opens `path` and shows its row 0; the pane of type `paneType` or nullptr.
    ContainerPane* openTable(const QString& path, const QString& paneType)
    {
        DocumentController::OpenDocument(path);
        window = qobject_cast<WindDoc2DA*>(DocumentController::CurrentDocument());
        if (!window)
            return nullptr;
        window->ToggleDataShowRow(0);
        return window->pane(paneType);
    }
    ContainerPane* openText(const QString& fileName, const QByteArray& text, const QString& paneType)
    {
        return openTable(makeFile(fileName, text), paneType);
    }
    static QString realTable(const char* relative)
    {
        return QStringLiteral(WG_REALDATA_DIR "/") + QString::fromLatin1(relative);
    }
    static bool haveRealData() { return QFileInfo::exists(QStringLiteral(WG_REALDATA_DIR)); }
    // Writes a small talk table under the root and names it as the dialog
    // and/or the custom talk table: entries 14001 "Hospitaler", 14002
    // "Hospitalers" and 14005, a text of three lines (CR as the table keeps them).
    void useTalkTables(bool dialog, bool custom)
    {
        const QString tlk = root() + QStringLiteral("tlk/custom.tlk");
        if (!QFileInfo::exists(tlk)) {
            Dialogger table;
            table.initTLKFile();
            table.saveStringValueToDictionary(14001, QStringLiteral("Hospitaler"), false);
            table.saveStringValueToDictionary(14002, QStringLiteral("Hospitalers"), false);
            table.saveStringValueToDictionary(
                14005, QStringLiteral("Type of Feat: Epic\rUse: Automatic.\r<i>You heal quickly.</i>"), false);
            QDir().mkpath(root() + QStringLiteral("tlk"));
            EXPECT_TRUE(table.WriteTLKFile(FolderItem(tlk)));
        }
        App::kestinPreferences().KestinSetPathDialogTLK(
            dialog ? KestinUtilities::ConvertRealPathToStoredPath(tlk) : QString());
        App::kestinPreferences().KestinSetPathCustomTLK(
            custom ? KestinUtilities::ConvertRealPathToStoredPath(tlk) : QString());
    }

    // Shows the window active, so that focus moves raise their events.
    bool showActive()
    {
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window);
    }

    template <class T = QWidget>
    T* control(const QString& name) const
    {
        return window->findChild<T*>(name);
    }
    QLineEdit* field(const QString& name) const { return control<QLineEdit>(name); }
    QCheckBox* box(const QString& name) const { return control<QCheckBox>(name); }
    QComboBox* popup(const QString& name) const { return control<QComboBox>(name); }
    QPushButton* button(const QString& name) const { return control<QPushButton>(name); }
    // A preview label's text.
    QString preview(const QString& name) const { return control<QLabel>(name)->text(); }
    [[nodiscard]] QString cell(qint32 row, const QString& column) const
    {
        return window->Base2DA->getValue(row, column, false);
    }
    // Empties the field and types `text` as the user would.
    void retype(const QString& name, const QString& text)
    {
        QLineEdit* edit = field(name);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    void showEveryRow()
    {
        for (qint32 row = 0; row < window->Base2DA->getTotalRows(); ++row)
            window->ToggleDataShowRow(row);
    }
    // Every cell of the table, raw.
    [[nodiscard]] QList<QStringList> allCells() const
    {
        QList<QStringList> cells;
        for (qint32 row = 0; row < window->Base2DA->getTotalRows(); ++row) {
            QStringList line;
            for (qint32 column = 0; column <= window->Base2DA->getTotalColumns(); ++column)
                line << window->Base2DA->getValue(row, column, false);
            cells << line;
        }
        return cells;
    }

    WindDoc2DA* window = nullptr;
};

} // namespace wg
