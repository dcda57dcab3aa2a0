// The duplicate-resolution dialog: ticking, the result's order, Cancel and the Return key.
#include "ArchiveWindowTestSupport.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace wg;
using namespace wg::test;

namespace {

// Runs the duplicate-resolution dialog through scripts instead of a user and checks which files
// come back, and in what order. A test queues a script with the dialog service, then makes the
// static ask call; the script receives the form, ticks rows and presses buttons, and the call
// turns the ticked rows into the resulting file list. The helpers build items from names under the
// test root and reduce results to names again, so expectations can be plain string lists. Order
// matters in both directions: the script must be queued before the call, and results follow the
// rows as they stand at the end.
class FrmResolveDuplicatesTest : public ArchiveWindowTest {
protected:
    QList<FolderItem> files(const QStringList& names)
    {
        QList<FolderItem> out;
        for (const QString& name : names)
            out.append(FolderItem(root() + name));
        return out;
    }
    static QStringList namesOf(const QList<FolderItem>& items)
    {
        QStringList out;
        for (const FolderItem& item : items)
            out.append(item.Name());
        return out;
    }
    // Asks with the callers' texts (or the given default button) and lets `script` work the dialog.
    QStringList ask(const QStringList& given, const ScriptedDialogService::FormScript& script,
                    const QString& okCaption = "Replace", const QString& defaultButton = "Add")
    {
        // The script has to be waiting before the call below, because the form is worked while
        // that call runs.
        dialogs().answer(script);
        return namesOf(frmResolveDuplicates::ask("Resolve Duplicates", files(given), "message", okCaption, "Cancel",
                                                 defaultButton));
    }
};

TEST_F(FrmResolveDuplicatesTest, SelectAllThenOkGivesEveryFileInRowOrder)
{
    // The names are deliberately unsorted: a result of a, b, c would show that the dialog had
    // reordered the rows by itself.
    const QStringList result = ask({"c.txt", "a.txt", "b.txt"}, [](QObject& form) {
        form.findChild<QPushButton*>("BtnSelectAll")->click();
        form.findChild<QPushButton*>("BtnOK")->click();
        return 1;
    });
    EXPECT_EQ(result, QStringList({"c.txt", "a.txt", "b.txt"}));
    // Stops the test here if the count is wrong, since the next lines index the first entry.
    ASSERT_EQ(dialogs().asked.size(), 1);
    EXPECT_EQ(dialogs().asked[0].kind, u"form");
    EXPECT_EQ(dialogs().asked[0].text, u"Resolve Duplicates");
}

TEST_F(FrmResolveDuplicatesTest, OkWithNothingTickedAndCancelAfterTickingGiveNothing)
{
    EXPECT_TRUE(ask({"a.txt"}, tickAndPress({}, "BtnOK")).isEmpty());
    // Ticks alone must not leak out: both rows are ticked, yet Cancel still gives an empty list.
    EXPECT_TRUE(ask({"a.txt", "b.txt"}, tickAndPress({"a.txt", "b.txt"}, "BtnCancel")).isEmpty());
    EXPECT_TRUE(ask({"a.txt"}, [](QObject&) { return 0; }).isEmpty());  // closed untouched
}

TEST_F(FrmResolveDuplicatesTest, ClickingARowTogglesItsBoxAndLeavesNoSelection)
{
    const QStringList result = ask({"a.txt", "b.txt", "c.txt"}, [](QObject& form) {
        auto* dialog = qobject_cast<frmResolveDuplicates*>(&form);
        // The form is shown first so that the rows have real positions for the mouse clicks below.
        dialog->show();
        ListBoxWPaste* list = dialog->list();
        const auto click = [&](int row, int column) {
            // visualRect answers in viewport coordinates, so the click goes to the viewport and
            // not to the list itself.
            const QRect cell = list->visualRect(list->model()->index(row, column));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        };
        click(0, 2);  // the name
        click(2, 2);
        click(2, 2);  // back off
        click(1, 2);
        EXPECT_TRUE(list->CellCheck(0, 1));
        EXPECT_FALSE(list->CellCheck(2, 1));
        // A click ticks the box in column 1 but must not also leave the row selected.
        EXPECT_EQ(list->SelCount(), 0);
        dialog->findChild<QPushButton*>("BtnOK")->click();
        return 1;
    });
    EXPECT_EQ(result, QStringList({"a.txt", "b.txt"}));
}

TEST_F(FrmResolveDuplicatesTest, SortedRowsGiveTheirFilesInTheNewOrder)
{
    const QStringList result = ask({"c.txt", "a.txt", "b.txt"}, [](QObject& form) {
        auto* dialog = qobject_cast<frmResolveDuplicates*>(&form);
        dialog->BtnSelectAll_Action();
        // Column 2 holds the file names, so c, a, b becomes a, b, c. The ticks and the files must
        // move with their rows: unticking row 1 then drops b.txt and leaves a.txt and c.txt.
        dialog->list()->setSortedColumn(2);
        dialog->list()->Sort();
        dialog->DocData_CellClick(1);  // now b.txt
        dialog->CompletedForm();
        return 1;
    });
    EXPECT_EQ(result, QStringList({"a.txt", "c.txt"}));
}

TEST_F(FrmResolveDuplicatesTest, ReturnPressesTheButtonNamedDefault)
{
    const auto pressReturn = [](QObject& form) {
        auto* dialog = qobject_cast<frmResolveDuplicates*>(&form);
        dialog->BtnSelectAll_Action();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
        // sendEvent delivers synchronously, so the key event can live on the stack and returnValue
        // can be read straight afterwards.
        QApplication::sendEvent(dialog, &key);
        return dialog->returnValue;
    };
    struct Case {
        const char* okCaption;
        const char* defaultButton;
        qint32 returnValue;
        int files;
    };
    const Case cases[] = {
        {"Replace", "replace", 1, 2},  // another case still matches OK
        {"Cancel", "Cancel", -1, 0},   // both captions match: Cancel wins
        {"Replace", "Add", 0, 0},      // matches no button: nothing happens
    };
    for (const Case& c : cases) {
        dialogs().reset();
        // 99 is none of the expected values, so a script that never ran fails the check instead of
        // passing as 0.
        qint32 returned = 99;
        dialogs().answer(ScriptedDialogService::FormScript([&](QObject& form) {
            returned = pressReturn(form);
            return returned;
        }));
        // Calls the dialog directly because the ask helper would queue a second script on top of
        // the one above.
        const QList<FolderItem> result =
            frmResolveDuplicates::ask("t", files({"a.txt", "b.txt"}), "m", QString::fromLatin1(c.okCaption), "Cancel",
                                      QString::fromLatin1(c.defaultButton));
        EXPECT_EQ(returned, c.returnValue) << c.defaultButton;
        // With no button pressed the form is left untouched, so it gives nothing.
        EXPECT_EQ(result.size(), c.files) << c.defaultButton;
    }
}

TEST_F(FrmResolveDuplicatesTest, ShowsTheCallersTexts)
{
    dialogs().answer(ScriptedDialogService::FormScript([](QObject& form) {
        auto* dialog = qobject_cast<frmResolveDuplicates*>(&form);
        EXPECT_EQ(dialog->windowTitle(), u"Title");
        EXPECT_EQ(dialog->findChild<QLabel*>("StaticMessage")->text(), u"Message");
        EXPECT_EQ(dialog->findChild<QPushButton*>("BtnOK")->text(), u"Go");
        EXPECT_EQ(dialog->findChild<QPushButton*>("BtnCancel")->text(), u"Stop");
        EXPECT_EQ(dialog->list()->Heading(2), u"Filename");
        // Column 0 shows the zero-based row number, so the second row reads 1.
        EXPECT_EQ(dialog->list()->Cell(1, 0), u"1");
        EXPECT_EQ(dialog->list()->Cell(1, 2), u"b.txt");
        EXPECT_EQ(dialog->size(), QSize(400, 412));
        return 0;
    }));
    (void)frmResolveDuplicates::ask("Title", files({"a.txt", "b.txt"}), "Message", "Go", "Stop", "Add");
    // Proves that the script was used; otherwise its expectations would have been skipped
    // unnoticed.
    EXPECT_EQ(dialogs().pendingAnswers(), 0);
}

} // namespace

namespace {

TEST_F(FrmResolveDuplicatesTest, DraggedRowsGiveTheirFilesInTheNewOrder)
{
    const QStringList result = ask({"a.txt", "b.txt", "c.txt"}, [](QObject& form) {
        auto* dialog = qobject_cast<frmResolveDuplicates*>(&form);
        dialog->show();
        ListBoxWPaste* list = dialog->list();
        EXPECT_TRUE(list->RowsDraggable());
        dialog->BtnSelectAll_Action();
        dialog->DocData_CellClick(1);  // b.txt off
        // c.txt dragged to the top, as the drop of a real drag does it.
        std::unique_ptr<QMimeData> data(list->rowDragData(2));
        const QRect first = list->visualRect(list->model()->index(0, 2));
        // One pixel below the top edge of row 0 aims the drop above that row, not onto it or after
        // it.
        const QPoint at(first.center().x(), first.top() + 1);
        QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(list->viewport(), &enter);
        QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(list->viewport(), &drop);
        EXPECT_EQ(list->Cell(0, 2), u"c.txt");
        dialog->findChild<QPushButton*>("BtnOK")->click();
        return 1;
    });
    // The drop turns a, b, c into c, a, b; b.txt stays unticked through the move, which leaves
    // c.txt and a.txt.
    EXPECT_EQ(result, QStringList({"c.txt", "a.txt"}));
}

} // namespace
