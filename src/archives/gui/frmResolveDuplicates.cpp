/*
 * Asks in a modal window which files of a list to take, and returns the ticked ones. ask makes the
 * window and showMessage fills the list, runs it and hands back m_completed, which collect builds
 * from the ticks. OK, Escape and closing the window all collect; the cancel path empties the
 * result instead. Rows carry their file's index in a hidden column, so they can be dragged without
 * losing track of their file.
 */
#include "archives/gui/frmResolveDuplicates.h"

#include "ui_frmResolveDuplicates.h"

#include "foundation_gui/ListBoxWPaste.h"
#include "platform/DialogService.h"
#include "platform/EventYield.h"
#include "platform/HandlerGuard.h"
#include "platform/Services.h"
#include "platform/gui/DialogOwner.h"
#include "platform/gui/WindowTitle.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace wg {

frmResolveDuplicates::frmResolveDuplicates(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::frmResolveDuplicates>())
{
    ui->setupUi(this);
    setModal(true);
    setFixedSize(400, 412);
    // Selection plays no part in the answer: the ticks in column 1 do, and a clicked row is
    // deselected at once.
    ui->DocData->setSelectionType(ListBox::SelectionKind::Single);
    ui->DocData->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->DocData->setColumnsResizable(false);
    ui->DocData->setRootIsDecorated(false);
    ui->DocData->setRowsDraggable(true);
    connectHandlers();
}

frmResolveDuplicates::~frmResolveDuplicates() = default;

ListBoxWPaste* frmResolveDuplicates::list() const { return ui->DocData; }

void frmResolveDuplicates::connectHandlers()
{
    connectHandler(ui->BtnOK, &QPushButton::clicked, this, &frmResolveDuplicates::CompletedForm);
    connectHandler(ui->BtnCancel, &QPushButton::clicked, this, &frmResolveDuplicates::CancelForm);
    connectHandler(ui->BtnSelectAll, &QPushButton::clicked, this, &frmResolveDuplicates::BtnSelectAll_Action);
    connectHandler(ui->BtnSelectNone, &QPushButton::clicked, this, &frmResolveDuplicates::BtnSelectNone_Action);
    ui->DocData->CellClick = [this](int row, int, int, int) { return DocData_CellClick(row); };
}

QList<FolderItem> frmResolveDuplicates::ask(const QString& title, const QList<FolderItem>& files,
                                            const QString& message, const QString& okCaption,
                                            const QString& cancelCaption, const QString& defaultButton,
                                            QWidget* about)
{
    // A fresh window for every question, released when it has closed.
    frmResolveDuplicates dialog(about ? about->window() : DialogOwner::subjectWindow());
    // Blocks until the window has closed. The result is returned by value, so it outlives the
    // dialog destroyed here.
    return dialog.showMessage(title, files, message, okCaption, cancelCaption, defaultButton);
}

QList<FolderItem> frmResolveDuplicates::showMessage(const QString& title, const QList<FolderItem>& files,
                                                    const QString& message, const QString& okCaption,
                                                    const QString& cancelCaption, const QString& defaultButton)
{
    setWindowTitle(WindowTitle::literal(DialogSubject::titleFor(parentWidget(), title)));
    ui->StaticMessage->setText(message);
    ui->BtnCancel->setText(cancelCaption);
    ui->BtnOK->setText(okCaption);
    // Holds a caption, not a button: keyPressEvent compares it with the texts of the two buttons
    // set above.
    DefaultButton = defaultButton;
    // Kept for collect, which turns the index in each ticked row back into a file of this list.
    m_selected = files;
    LoadListBoxContent();
    // Stays 0 when the window is closed without a button; OK sets 1 and cancel -1.
    returnValue = 0;
    Services::dialogs().runModal(*this, [this] {
        raise();
        activateWindow();
        return exec();
    });
    // Empty both after a cancel and when nothing was ticked.
    return m_completed;
}

void frmResolveDuplicates::LoadListBoxContent()
{
    ListBoxWPaste* list = ui->DocData;
    list->DeleteAllRows();
    list->setColumnCount(3);
    // Column 0 has no width: it holds the file's index in the list, for collect and not for the
    // user.
    list->setColumnWidths(QStringLiteral("0, 25, *"));
    list->setHeading(0, QStringLiteral(" "));
    list->setHeading(1, QStringLiteral(" "));
    list->setHeading(2, QStringLiteral("Filename"));
    list->setHasHeading(true);
    list->setColumnType(1, ListBox::ColumnType::CheckBox);
    const QList<FolderItem> files = SelectedArray();
    for (qsizetype i = 0; i < files.size(); ++i) {
        list->AddRow(QStringList{QString::number(i), QString(), files[i].Name()});
        list->setCellCheck(list->LastIndex(), 1, false);
        EventYield::yieldNow();
    }
}

bool frmResolveDuplicates::DocData_CellClick(int row)
{
    ListBoxWPaste* list = ui->DocData;
    // A click in any column flips the row's tick, since the handler is given just the row.
    list->setCellCheck(row, 1, !list->CellCheck(row, 1));
    list->setSelected(row, false);
    return true;
}

void frmResolveDuplicates::BtnSelectAll_Action()
{
    for (int row = 0; row < ui->DocData->ListCount(); ++row) {
        ui->DocData->setCellCheck(row, 1, true);
        EventYield::yieldNow();
    }
}

void frmResolveDuplicates::BtnSelectNone_Action()
{
    for (int row = 0; row < ui->DocData->ListCount(); ++row) {
        ui->DocData->setCellCheck(row, 1, false);
        EventYield::yieldNow();
    }
}

void frmResolveDuplicates::collect()
{
    // CancelForm empties m_selected, so a collect that comes after it cannot bring ticked files
    // back.
    if (!m_selected)
        return;
    // Cleared first because one closing can collect twice, through closeEvent and then reject;
    // without this each file would be listed twice.
    m_completed.clear();
    ListBoxWPaste* list = ui->DocData;
    for (int row = 0; row < list->ListCount(); ++row) {
        if (list->CellCheck(row, 1)) {
            bool ok = false;
            // The file comes from the stored index and the order from the rows. With A, B and C
            // listed, C dragged to the top and A and C ticked, the first row holds 2 and the
            // result is C, A.
            const int index = list->Cell(row, 0).toInt(&ok);
            if (ok && index >= 0 && index < m_selected->size())
                m_completed.append(m_selected->at(index));
        }
        EventYield::yieldNow();
    }
}

void frmResolveDuplicates::CompletedForm()
{
    // Ticks are gathered before done, which ends the exec that showMessage is waiting in.
    collect();
    returnValue = 1;
    done(QDialog::Accepted);
}

void frmResolveDuplicates::CancelForm()
{
    returnValue = -1;
    // Emptied before the window closes, so that no later collect refills the result cleared below.
    m_selected.reset();
    m_completed.clear();
    done(QDialog::Rejected);
}

void frmResolveDuplicates::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Return and Enter are kept from QDialog, which could press a default button of its own. Other
    // keys go to it, and Escape reaches reject that way.
    if (key != Qt::Key_Return && key != Qt::Key_Enter) {
        QDialog::keyPressEvent(event);
        return;
    }
    // Cancel is asked first, so when both captions match, Return cancels.
    if (ui->BtnCancel->text().compare(DefaultButton, Qt::CaseInsensitive) == 0) {
        runGuarded([this] { CancelForm(); });
        event->accept();
    } else if (ui->BtnOK->text().compare(DefaultButton, Qt::CaseInsensitive) == 0) {
        runGuarded([this] { CompletedForm(); });
        event->accept();
    } else {
        event->ignore();  // no default button: the key presses nothing
    }
}

void frmResolveDuplicates::closeEvent(QCloseEvent* event)
{
    // Closing the window any other way keeps the ticked files, as OK does.
    collect();
    // For a visible dialog the base class calls reject, which collects again with the same
    // outcome.
    QDialog::closeEvent(event);
}

void frmResolveDuplicates::reject()
{
    // Escape ends here too, so it keeps the ticked files, unlike the cancel button.
    collect();
    QDialog::reject();
}

} // namespace wg
