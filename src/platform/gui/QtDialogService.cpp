#include "platform/gui/QtDialogService.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

#include <limits>

namespace wg {

namespace {
QWidget* parentWindow() { return QApplication::activeWindow(); }

QMessageBox::Icon toIcon(DialogIcon icon)
{
    switch (icon) {
    case DialogIcon::None: return QMessageBox::NoIcon;
    case DialogIcon::Note: return QMessageBox::Information;
    case DialogIcon::Caution: return QMessageBox::Warning;
    case DialogIcon::Stop: return QMessageBox::Critical;
    case DialogIcon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}
} // namespace

void QtDialogService::messageBox(const QString& message)
{
    QMessageBox::information(parentWindow(), QApplication::applicationName(), message);
}

bool QtDialogService::askYesNo(const QString& message)
{
    return QMessageBox::question(parentWindow(), QApplication::applicationName(), message,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

DialogButton QtDialogService::showMessage(const MessageDialogRequest& request)
{
    QMessageBox box(toIcon(request.icon), request.title.isEmpty() ? QApplication::applicationName() : request.title,
                    request.message, QMessageBox::NoButton, parentWindow());
    box.setInformativeText(request.explanation);
    QPushButton* action = box.addButton(request.actionCaption, QMessageBox::AcceptRole);
    QPushButton* cancel = request.cancelCaption.isEmpty() ? nullptr : box.addButton(request.cancelCaption, QMessageBox::RejectRole);
    QPushButton* alternate = request.alternateCaption.isEmpty() ? nullptr
                                                                : box.addButton(request.alternateCaption, QMessageBox::DestructiveRole);
    box.setDefaultButton(request.cancelIsDefault && cancel ? cancel : action);
    if (cancel)
        box.setEscapeButton(cancel);
    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    if (clicked == action)
        return DialogButton::Action;
    if (alternate && clicked == alternate)
        return DialogButton::Alternate;
    return DialogButton::Cancel;
}

std::optional<QString> QtDialogService::chooseOpenFile(const FileDialogRequest& request)
{
    const QString path = QFileDialog::getOpenFileName(parentWindow(), request.title, request.startFolder, request.filter);
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

std::optional<QString> QtDialogService::chooseSaveFile(const FileDialogRequest& request)
{
    QString start = request.startFolder;
    if (!request.suggestedName.isEmpty())
        start = start.isEmpty() ? request.suggestedName : start + u'/' + request.suggestedName;
    const QString path = QFileDialog::getSaveFileName(parentWindow(), request.title, start, request.filter);
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

std::optional<QString> QtDialogService::chooseFolder(const FileDialogRequest& request)
{
    QString path;
    if (request.showHidden) {
        // Qt's own chooser: a platform chooser ignores the filter and keeps dot-folders hidden.
        QFileDialog dialog(parentWindow(), request.title, request.startFolder);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
        dialog.setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().constFirst();
    } else {
        path = QFileDialog::getExistingDirectory(parentWindow(), request.title, request.startFolder);
    }
    if (path.isEmpty())
        return std::nullopt;
    return path.endsWith(u'/') ? path : path + u'/';
}

std::optional<QString> QtDialogService::pickString(const PickStringRequest& request)
{
    bool ok = false;
    QString text;
    if (request.choices.isEmpty()) {
        text = QInputDialog::getText(parentWindow(), request.title, request.message, QLineEdit::Normal, request.defaultText, &ok);
    } else {
        const int current = std::max<qsizetype>(0, request.choices.indexOf(request.defaultText));
        text = QInputDialog::getItem(parentWindow(), request.title, request.message, request.choices, current, false, &ok);
    }
    return ok ? std::optional<QString>(text) : std::nullopt;
}

std::optional<int> QtDialogService::pickNumber(const PickNumberRequest& request)
{
    bool ok = false;
    const int value = QInputDialog::getInt(parentWindow(), request.title, request.message, std::max(request.initial, request.minimum),
                                           request.minimum, std::numeric_limits<int>::max(), 1, &ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

bool QtDialogService::pageSetup(QPrinter& printer)
{
    QPageSetupDialog dialog(&printer, parentWindow());
    return dialog.exec() == QDialog::Accepted;
}

bool QtDialogService::printDialog(QPrinter& printer)
{
    QPrintDialog dialog(&printer, parentWindow());
    return dialog.exec() == QDialog::Accepted;
}

} // namespace wg
