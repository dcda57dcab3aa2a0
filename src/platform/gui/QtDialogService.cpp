#include "platform/gui/QtDialogService.h"

#include "platform/DialogRules.h"
#include "platform/SpecialFolders.h"
#include "platform/gui/LongMessageDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <functional>
#include <limits>

namespace wg {

namespace {
// The window a dialog belongs to: the one it is about (the request's, else the
// `DialogSubject`'s), else the active window. A box parented to the active
// window would sit over whichever document is in front, not the one it asks about.
QWidget* parentWindow(QObject* requested = nullptr)
{
    if (auto* widget = qobject_cast<QWidget*>(DialogSubject::parentFor(requested)))
        return widget->window();
    return QApplication::activeWindow();
}

// A window a dialog is about comes to the front with its dialog.
void bringForward(QWidget* window)
{
    if (!window || !window->isVisible() || window == QApplication::activeWindow())
        return;
    if (window->isMinimized())
        window->showNormal();
    window->raise();
}

// The parent of a dialog, its window brought forward when the dialog is about
// it (the request's or the subject's) rather than merely about the active one.
QWidget* dialogParent(QObject* requested = nullptr)
{
    QWidget* parent = parentWindow(requested);
    if (DialogSubject::parentFor(requested))
        bringForward(parent);
    return parent;
}

// A message's or prompt's title: a document's name when it is about one (after
// its own title, if any), else its own, else the program's name.
QString shownTitle(QObject* requested, const QString& own)
{
    const QString title = DialogSubject::titleFor(requested, own);
    return title.isEmpty() ? QApplication::applicationName() : title;
}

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

QRect availableScreen(const QWidget* parent)
{
    const QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
}

// The message and its explanation as a message box lays them out on that
// screen: their height wrapped at the box's text width, so a report of long
// lines counts every line it shows, and whether a word is wider than that
// width (a long file name or path), which a box would cut, not break.
struct LaidOut {
    int height = 0;
    bool wordTooWide = false;
};

LaidOut laidOut(const MessageDialogRequest& request, int screenWidth)
{
    const QStyle* style = QApplication::style();
    const int spacing = std::max(0, style->pixelMetric(QStyle::PM_LayoutHorizontalSpacing));
    const int icon = request.icon == DialogIcon::None ? 0 : style->pixelMetric(QStyle::PM_MessageBoxIconSize) + spacing;
    const int margins = std::max(0, style->pixelMetric(QStyle::PM_LayoutLeftMargin))
                        + std::max(0, style->pixelMetric(QStyle::PM_LayoutRightMargin));
    const int width = std::max(80, DialogRules::messageWidth(screenWidth) - icon - margins);
    const QFontMetrics metrics(QApplication::font("QMessageBox"));
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r"));
    static const QRegularExpression space(QStringLiteral("\\s+"));
    LaidOut out;
    for (QString text : {request.message, request.explanation}) {
        if (text.isEmpty())
            continue;
        text.replace(lineEnd, QStringLiteral("\n"));
        out.height += metrics.boundingRect(QRect(0, 0, width, std::numeric_limits<int>::max() / 4), Qt::TextWordWrap, text)
                          .height();
        for (const QString& word : text.split(space, Qt::SkipEmptyParts))
            out.wordTooWide = out.wordTooWide || metrics.horizontalAdvance(word) > width;
    }
    return out;
}

// The save chooser: a name typed without a known extension gets one before
// the chooser asks about replacing a file, so "my.table" is checked as
// "my.table.2da". (A platform chooser skips this; the path is mended after it.)
class SaveChooser final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    std::function<QString(const QString&)> finalPath;

    void accept() override
    {
        const QStringList files = selectedFiles();
        if (finalPath && !files.isEmpty()) {
            const QString typed = files.constFirst();
            const QString path = finalPath(typed);
            if (path.isEmpty())
                return;  // no file name (".."): the chooser stays open
            // The name shown is the one written, as the replace question asks about it.
            auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QString shown = name ? name->text() : QString();
            qsizetype kept = typed.size();
            while (kept > 0 && typed.at(kept - 1).isSpace() && shown.endsWith(typed.at(kept - 1))) {
                --kept;
                shown.chop(1);
            }
            if (path != typed && path.startsWith(typed.left(kept)) && name)
                name->setText(shown + path.mid(kept));
        }
        QFileDialog::accept();
    }
};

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

// A note and a question take the measured path of every message: a tall one
// scrolls, and the window it is about comes forward.
void QtDialogService::messageBox(const QString& message)
{
    MessageDialogRequest request;
    request.message = message;
    request.icon = DialogIcon::Note;
    (void)showMessage(request);
}

bool QtDialogService::askYesNo(const QString& message)
{
    MessageDialogRequest request;
    request.message = message;
    request.icon = DialogIcon::Question;
    request.actionCaption = QStringLiteral("&Yes");
    request.cancelCaption = QStringLiteral("&No");
    return showMessage(request) == DialogButton::Action;
}

DialogButton QtDialogService::showMessage(const MessageDialogRequest& asked)
{
    MessageDialogRequest request = asked;
    request.title = shownTitle(asked.parent, asked.title);
    QWidget* parent = dialogParent(asked.parent);
    const QRect screen = availableScreen(parent);
    const LaidOut text = laidOut(request, screen.width());
    if (text.wordTooWide || DialogRules::needsScrolling(text.height, screen.height())) {
        LongMessageDialog dialog(request, parent);
        dialog.exec();
        return dialog.answer();
    }
    QMessageBox box(toIcon(request.icon), request.title, request.message, QMessageBox::NoButton, parent);
    box.setInformativeText(request.explanation);
    // Its words can be selected and copied (a path, a server's reason).
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextInteractionFlags(Qt::TextSelectableByMouse);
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
    const QString key = chooserKey(kind, request);
    QFileDialog dialog(dialogParent(request.parent), request.title, startFolderOf(kind, request), request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The filter the user chose last in this chooser comes back, while it is still offered.
    const QString lastFilter = m_lastFilters.value(key);
    if (!lastFilter.isEmpty() && request.filter.split(QStringLiteral(";;")).contains(lastFilter))
        dialog.selectNameFilter(lastFilter);
    const bool accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    m_lastFilters.insert(key, dialog.selectedNameFilter());
    if (!accepted)
        return std::nullopt;
    const QString path = dialog.selectedFiles().constFirst();
    remember(kind, request, path, false);
    return path;
}

std::optional<QString> QtDialogService::chooseSaveFile(const FileDialogRequest& request)
{
    const QString kind = QStringLiteral("save");
    SaveChooser dialog(dialogParent(request.parent), request.title, startFolderOf(kind, request), request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QString opening = dialog.selectedNameFilter();
    const auto extension = [&dialog, &request, opening] {
        return DialogRules::extensionToAdd(dialog.selectedNameFilter(), opening, request.defaultExtension);
    };
    QStringList known = request.knownExtensions + DialogRules::filterExtensions(request.filter);
    if (!request.defaultExtension.isEmpty())
        known << request.defaultExtension;
    const auto finalPath = [&extension, &known](const QString& typed) {
        return DialogRules::withChosenExtension(typed, extension(), known);
    };
    dialog.finalPath = finalPath;
    // A platform chooser adds this suffix itself before it asks about replacing a file.
    dialog.setDefaultSuffix(extension());
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, &extension](const QString&) { dialog.setDefaultSuffix(extension()); });
    if (!request.suggestedName.isEmpty())
        dialog.selectFile(request.suggestedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString path = finalPath(dialog.selectedFiles().constFirst());
    if (path.isEmpty())
        return std::nullopt;
    remember(kind, request, path, false);
    return path;
}

std::optional<QString> QtDialogService::chooseFolder(const FileDialogRequest& request)
{
    const QString kind = QStringLiteral("folder");
    const QString start = startFolderOf(kind, request);
    QWidget* parent = dialogParent(request.parent);
    QString path;
    if (request.showHidden) {
        // Qt's own chooser: a platform chooser ignores the filter and keeps dot-folders hidden.
        QFileDialog dialog(parent, request.title, start);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
        dialog.setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().constFirst();
    } else {
        path = QFileDialog::getExistingDirectory(parent, request.title, start);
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
    QWidget* parent = dialogParent(request.parent);
    const QString title = shownTitle(request.parent, request.title);
    if (request.choices.isEmpty()) {
        text = QInputDialog::getText(parent, title, request.message, QLineEdit::Normal, request.defaultText, &ok);
    } else {
        const int current = std::max<qsizetype>(0, request.choices.indexOf(request.defaultText));
        text = QInputDialog::getItem(parent, title, request.message, request.choices, current, false, &ok);
    }
    return ok ? std::optional<QString>(text) : std::nullopt;
}

std::optional<int> QtDialogService::pickNumber(const PickNumberRequest& request)
{
    bool ok = false;
    const int value = QInputDialog::getInt(dialogParent(request.parent), shownTitle(request.parent, request.title),
                                           request.message, std::max(request.initial, request.minimum), request.minimum,
                                           std::numeric_limits<int>::max(), 1, &ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

bool QtDialogService::pageSetup(QPrinter& printer)
{
    QPageSetupDialog dialog(&printer, dialogParent());
    return dialog.exec() == QDialog::Accepted;
}

bool QtDialogService::printDialog(QPrinter& printer)
{
    QPrintDialog dialog(&printer, dialogParent());
    return dialog.exec() == QDialog::Accepted;
}

int QtDialogService::runModal(QObject& form, const std::function<int()>& exec)
{
    // A form about a window (its parent's) comes with that window in front.
    if (auto* widget = qobject_cast<QWidget*>(&form); widget && widget->parentWidget())
        bringForward(widget->parentWidget()->window());
    return DialogService::runModal(form, exec);
}

} // namespace wg
