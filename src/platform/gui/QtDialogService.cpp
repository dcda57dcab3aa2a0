#include "platform/gui/QtDialogService.h"

#include "platform/DialogRules.h"
#include "platform/SpecialFolders.h"
#include "platform/gui/LongMessageDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QInputDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>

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

int availableScreenHeight()
{
    const QWidget* parent = parentWindow();
    const QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().height() : 600;
}

QString chooserKey(const QString& kind, const FileDialogRequest& request)
{
    return kind + u'\n' + (request.chooser.isEmpty() ? request.title : request.chooser);
}
} // namespace

QString QtDialogService::startFolderOf(const QString& kind, const FileDialogRequest& request) const
{
    return DialogRules::startFolder(m_lastFolders.value(chooserKey(kind, request)), request.startFolder,
                                    SpecialFolders::Home());
}

void QtDialogService::remember(const QString& kind, const FileDialogRequest& request, const QString& chosen,
                               bool isFolder)
{
    const QString folder = DialogRules::folderToRemember(chosen, isFolder);
    if (!folder.isEmpty())
        m_lastFolders.insert(chooserKey(kind, request), folder);
}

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
    const int lines = DialogRules::lineCount(request.message) + DialogRules::lineCount(request.explanation);
    const int lineHeight = QFontMetrics(QApplication::font()).lineSpacing();
    if (DialogRules::needsScrolling(lines, lineHeight, availableScreenHeight())) {
        LongMessageDialog dialog(request, parentWindow());
        dialog.exec();
        return dialog.answer();
    }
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
    const QString kind = QStringLiteral("open");
    const QString path = QFileDialog::getOpenFileName(parentWindow(), request.title, startFolderOf(kind, request),
                                                      request.filter);
    if (path.isEmpty())
        return std::nullopt;
    remember(kind, request, path, false);
    return path;
}

std::optional<QString> QtDialogService::chooseSaveFile(const FileDialogRequest& request)
{
    const QString kind = QStringLiteral("save");
    QFileDialog dialog(parentWindow(), request.title, startFolderOf(kind, request), request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The dialog adds the chosen filter's extension before it asks about
    // replacing a file, so "spells-copy" is checked as "spells-copy.2da".
    const auto takeSuffix = [&dialog](const QString& filter) {
        dialog.setDefaultSuffix(DialogRules::firstExtension(filter));
    };
    takeSuffix(dialog.selectedNameFilter());
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, takeSuffix);
    if (!request.suggestedName.isEmpty())
        dialog.selectFile(request.suggestedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString path = DialogRules::withChosenExtension(dialog.selectedFiles().constFirst(),
                                                          dialog.selectedNameFilter());
    remember(kind, request, path, false);
    return path;
}

std::optional<QString> QtDialogService::chooseFolder(const FileDialogRequest& request)
{
    const QString kind = QStringLiteral("folder");
    const QString start = startFolderOf(kind, request);
    QString path;
    if (request.showHidden) {
        // Qt's own chooser: a platform chooser ignores the filter and keeps dot-folders hidden.
        QFileDialog dialog(parentWindow(), request.title, start);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
        dialog.setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().constFirst();
    } else {
        path = QFileDialog::getExistingDirectory(parentWindow(), request.title, start);
    }
    if (path.isEmpty())
        return std::nullopt;
    remember(kind, request, path, true);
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
