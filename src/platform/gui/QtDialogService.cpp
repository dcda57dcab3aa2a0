#include "platform/gui/QtDialogService.h"

#include "platform/DialogRules.h"
#include "platform/SpecialFolders.h"
#include "platform/gui/LongMessageDialog.h"
#include "platform/gui/MessageCopy.h"
#include "platform/gui/WindowTitle.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>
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

// Every label of a dialog shows its text as written, never as markup.
void plainLabels(QWidget& dialog)
{
    for (QLabel* label : dialog.findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
}

// The widths a message box takes on a screen of that width, as the box
// works them out when shown: its text's natural width up to the soft limit;
// past it the text wraps, the box widening to its longest unbreakable piece
// of text up to the hard limit, past which that piece is cut.
struct BoxLimits {
    int soft = 0;
    int hard = 0;
};

BoxLimits boxLimits(int screenWidth)
{
    return {std::min(screenWidth / 2, 500), screenWidth <= 1024 ? screenWidth : std::min(screenWidth - 480, 1000)};
}

// How a box's selectable label lays its text out: a document without margin,
// wrapping at word boundaries, a tab advancing to the next of its stops (the
// document's, not one space as a font's own measure takes it).
QTextOption labelOption(QTextOption::WrapMode mode)
{
    QTextOption option;
    option.setWrapMode(mode);
    return option;
}

// The widest piece of `text` that a label cannot break (a long name or path
// where it has no break opportunity; CJK text breaks between its characters),
// and the text's natural width, one paragraph a line, tabs at their stops.
struct TextWidths {
    qreal widestPiece = 0;
    qreal natural = 0;
};

// The widest line of `paragraph` laid out as the label does, each line given `lineWidth`.
qreal widestLine(const QString& paragraph, const QFont& font, QTextOption::WrapMode mode, qreal lineWidth)
{
    QTextLayout layout(paragraph, font);
    layout.setTextOption(labelOption(mode));
    layout.beginLayout();
    qreal widest = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return widest;
}

TextWidths widthsOf(const QString& text, const QFont& font)
{
    TextWidths out;
    for (const QString& paragraph : text.split(u'\n')) {
        // Width 0: one unbreakable piece a line; a very wide line: the paragraph on one line.
        out.widestPiece = std::max(out.widestPiece, widestLine(paragraph, font, QTextOption::WordWrap, 0));
        out.natural = std::max(out.natural, widestLine(paragraph, font, QTextOption::NoWrap, 1e6));
    }
    return out;
}

// The height of `text` laid out as the label does at that width.
int heightOf(const QString& text, const QFont& font, int width)
{
    QTextDocument document;
    document.setDocumentMargin(0);
    document.setDefaultFont(font);
    document.setDefaultTextOption(labelOption(QTextOption::WordWrap));
    document.setPlainText(text);
    document.setTextWidth(std::max(1, width));
    return static_cast<int>(std::ceil(document.size().height()));
}

// Whether the box shows all of its text, and how tall the text stands in it:
// measured on the box itself, its labels laid out at the width it will take.
struct BoxFit {
    bool whole = true;
    int textHeight = 0;
    int chrome = 0;
};

BoxFit fitOf(QMessageBox& box, int screenWidth)
{
    const BoxLimits limits = boxLimits(screenWidth);
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    if (!label)
        return {};
    // What the text column leaves of the box's width (margins, icon, indent),
    // read from the box's own layout at its widest.
    label->setWordWrap(true);  // the box sets it again when it shows
    box.layout()->activate();
    box.layout()->setGeometry(QRect(0, 0, limits.hard, box.layout()->totalHeightForWidth(limits.hard)));
    const int hardText = label->width();
    const int softText = limits.soft - (limits.hard - hardText);
    BoxFit fit;
    qreal natural = 0;
    qreal widest = 0;
    QList<QLabel*> labels{label};
    if (informative && !informative->text().isEmpty())
        labels << informative;
    for (const QLabel* shown : std::as_const(labels)) {
        const TextWidths widths = widthsOf(shown->text(), shown->font());
        natural = std::max(natural, widths.natural);
        widest = std::max(widest, widths.widestPiece);
    }
    fit.whole = std::ceil(widest) <= hardText;
    const int width = natural <= softText ? static_cast<int>(std::ceil(natural))
                                          : std::clamp(static_cast<int>(std::ceil(widest)), softText, hardText);
    for (const QLabel* shown : std::as_const(labels))
        fit.textHeight += heightOf(shown->text(), shown->font(), width);
    // The box's own rows (title, spacing, buttons) stand around the text: a
    // box that would not fit the screen's height scrolls whatever the limit.
    fit.chrome = box.layout()->totalHeightForWidth(limits.hard) - label->height()
                 - (labels.size() > 1 ? informative->height() : 0);
    return fit;
}

// A window title no wider than a box or dialog may be on that screen: a box
// widens to its title, so a long document name is cut in its middle for the
// title bar (the message itself keeps every character).
QString fittedTitle(const QString& title, int screenWidth)
{
    const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
    // The box adds 50 px to its title's width; the frame takes some more.
    const int room = std::min(boxLimits(screenWidth).hard, screenWidth - 80) - 50 - 32;
    return metrics.horizontalAdvance(title) <= room ? title : metrics.elidedText(title, Qt::ElideMiddle, room);
}

// A chooser titled with `title` as written. A platform chooser takes the
// title as it is stored, so one whose title holds Qt's modified-mark
// placeholder is Qt's own, which reads the stored title back to the name.
void titleChooser(QFileDialog& dialog, const QString& title)
{
    dialog.setWindowTitle(WindowTitle::literal(title));
    if (title.contains(QStringLiteral("[*]")))
        dialog.setOption(QFileDialog::DontUseNativeDialog);
}

// The save chooser: a folder the user picked in its list is gone into, as
// its button says ("Open"); otherwise the name is judged as the user typed it,
// before the chooser's own completion (a file of the list it selects), its
// reading of quotes as a list of names, or its default suffix can change it:
// ".." goes one folder up and "." stays, a folder's name goes into it, a
// folder that does not exist is told, spaces after a name are dropped, and a
// name without a known extension gets one before the chooser asks about
// replacing a file, so "my.table" is checked as "my.table.2da". The path is
// then the chooser's answer as it stands, quotes and all. (A platform chooser
// skips this; the path is mended after it.)
class SaveChooser final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    std::function<QString(const QString&)> finalPath;
    QString chosen;  ///< the path chosen in this chooser's own widgets; empty from a platform chooser

    void accept() override
    {
        auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!finalPath || !name) {
            QFileDialog::accept();
            return;
        }
        if (const QString folder = folderPickedInList(); !folder.isEmpty()) {
            enter(folder);  // the name typed stays, for the folder gone into
            return;
        }
        const DialogRules::TypedName typed =
            DialogRules::typedName(name->text(), directory().absolutePath(), SpecialFolders::Home());
        switch (typed.kind) {
        case DialogRules::TypedName::Kind::Nothing:
            return;
        case DialogRules::TypedName::Kind::Refused:
            tell(typed.reason);  // the text stays, to be mended
            return;
        case DialogRules::TypedName::Kind::Folder:
            enter(typed.path);
            name->clear();
            return;
        case DialogRules::TypedName::Kind::File:
            break;
        }
        const QString path = finalPath(typed.path);
        if (path.isEmpty())
            return;  // no file name: the chooser stays open
        const QFileInfo info(path);
        if (info.isDir()) {  // the ending added makes a folder's name
            enter(path);
            name->clear();
            return;
        }
        if ((info.exists() || info.isSymLink()) && !testOption(DontConfirmOverwrite) && !replaceAsked(info.fileName()))
            return;
        chosen = path;
        QDialog::accept();
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QFileDialog::showEvent(event);
        watchList();
    }

private:
    bool m_listPickedFolder = false;  ///< the selection was last changed in the list itself
    bool m_watching = false;

    // The list's selection changes as the user clicks or moves in it, and as
    // the chooser matches what is typed, on each change of the name's text;
    // only the first is the user's pick. (The chooser's own handler of the
    // text was connected first, so it has run when the text's change is seen here.)
    void watchList()
    {
        auto* list = findChild<QListView*>(QStringLiteral("listView"));
        auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (m_watching || !list || !list->selectionModel() || !name)
            return;
        m_watching = true;
        connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this] { m_listPickedFolder = true; });
        connect(name, &QLineEdit::textChanged, this, [this] { m_listPickedFolder = false; });
    }

    QItemSelectionModel* selection() const
    {
        auto* list = findChild<QListView*>(QStringLiteral("listView"));
        return list ? list->selectionModel() : nullptr;
    }

    // The folder the user selected in the list, which the accept button opens.
    QString folderPickedInList() const
    {
        const QItemSelectionModel* selected = selection();
        if (!m_listPickedFolder || !selected)
            return {};
        const QModelIndexList rows = selected->selectedRows();
        if (rows.isEmpty())
            return {};
        const QString path = rows.constFirst().data(QFileSystemModel::FilePathRole).toString();
        return QFileInfo(path).isDir() ? path : QString();
    }

    void enter(const QString& folder)
    {
        setDirectory(folder);
        if (QItemSelectionModel* selected = selection())
            selected->clearSelection();
        m_listPickedFolder = false;
    }

    // A box over the chooser, under its title, its text shown as written.
    QMessageBox::StandardButton ask(const QString& text, QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton standing)
    {
        QMessageBox box(this);
        box.setIcon(QMessageBox::Warning);
        box.setWindowTitle(WindowTitle::literal(WindowTitle::named(*this)));
        box.setTextFormat(Qt::PlainText);
        box.setText(text);
        box.setStandardButtons(buttons);
        box.setDefaultButton(standing);
        return static_cast<QMessageBox::StandardButton>(box.exec());
    }

    void tell(const QString& reason) { (void)ask(reason, QMessageBox::Ok, QMessageBox::Ok); }

    // The chooser's own question, its name shown as written.
    bool replaceAsked(const QString& fileName)
    {
        return ask(QFileDialog::tr("%1 already exists.\nDo you want to replace it?").arg(fileName),
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               == QMessageBox::Yes;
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
    // The program's CR line ends are line ends in every kind of dialog.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r"));
    request.message.replace(lineEnd, QStringLiteral("\n"));
    request.explanation.replace(lineEnd, QStringLiteral("\n"));
    QWidget* parent = dialogParent(asked.parent);
    const QRect screen = availableScreen(parent);
    request.title = fittedTitle(request.title, screen.width());
    QMessageBox box(toIcon(request.icon), WindowTitle::literal(request.title), QString(), QMessageBox::NoButton, parent);
    // A message is shown, and copied, exactly as written: a file named
    // "<b>x</b>.2da" or a pattern "<i>(fire" is text, not markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(request.message);
    box.setInformativeText(request.explanation);
    plainLabels(box);
    // Its words can be selected and copied (a path, a server's reason), with
    // the mouse or from the keyboard: Tab reaches each text, Ctrl+A selects it.
    constexpr Qt::TextInteractionFlags selectable = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;
    box.setTextInteractionFlags(selectable);
    for (const char* name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
        if (auto* text = box.findChild<QLabel*>(QLatin1StringView(name))) {
            text->setTextInteractionFlags(selectable);
            text->setFocusPolicy(Qt::StrongFocus);  // a label selectable by keys takes only a click's focus
        }
    }
    QPushButton* action = box.addButton(request.actionCaption, QMessageBox::AcceptRole);
    QPushButton* cancel = request.cancelCaption.isEmpty() ? nullptr : box.addButton(request.cancelCaption, QMessageBox::RejectRole);
    QPushButton* alternate = request.alternateCaption.isEmpty() ? nullptr
                                                                : box.addButton(request.alternateCaption, QMessageBox::DestructiveRole);
    box.setDefaultButton(request.cancelIsDefault && cancel ? cancel : action);
    if (cancel)
        box.setEscapeButton(cancel);
    MessageCopy::install(box, MessageCopy::textOf(request));
    // A message the box would cut or stand taller than the screen allows scrolls instead.
    const BoxFit fit = fitOf(box, screen.width());
    if (!fit.whole || DialogRules::needsScrolling(fit.textHeight, screen.height())
        || fit.textHeight + fit.chrome > screen.height()) {
        LongMessageDialog dialog(request, parent);
        dialog.exec();
        return dialog.answer();
    }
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
    QFileDialog dialog(dialogParent(request.parent), QString(), startFolderOf(kind, request), request.filter);
    titleChooser(dialog, request.title);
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
    SaveChooser dialog(dialogParent(request.parent), QString(), startFolderOf(kind, request), request.filter);
    titleChooser(dialog, request.title);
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
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    QString path = dialog.chosen;
    if (path.isEmpty() && !dialog.selectedFiles().isEmpty())  // a platform chooser's
        path = finalPath(dialog.selectedFiles().constFirst());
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
    QFileDialog dialog(parent, QString(), start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    titleChooser(dialog, request.title);
    if (request.showHidden) {
        // Qt's own chooser: a platform chooser ignores the filter and keeps dot-folders hidden.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        path = dialog.selectedFiles().constFirst();
    if (path.isEmpty())
        return std::nullopt;
    remember(kind, request, path, true);
    return path.endsWith(u'/') ? path : path + u'/';
}

std::optional<QString> QtDialogService::pickString(const PickStringRequest& request)
{
    QInputDialog dialog(dialogParent(request.parent));
    dialog.setWindowTitle(WindowTitle::literal(shownTitle(request.parent, request.title)));
    dialog.setLabelText(request.message);
    if (request.choices.isEmpty()) {
        dialog.setInputMode(QInputDialog::TextInput);
        dialog.setTextValue(request.defaultText);
    } else {
        dialog.setComboBoxItems(request.choices);
        dialog.setComboBoxEditable(false);
        const qsizetype current = std::max<qsizetype>(0, request.choices.indexOf(request.defaultText));
        dialog.setTextValue(request.choices.at(current));
    }
    plainLabels(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

std::optional<int> QtDialogService::pickNumber(const PickNumberRequest& request)
{
    QInputDialog dialog(dialogParent(request.parent));
    dialog.setWindowTitle(WindowTitle::literal(shownTitle(request.parent, request.title)));
    dialog.setLabelText(request.message);
    dialog.setInputMode(QInputDialog::IntInput);
    dialog.setIntRange(request.minimum, std::numeric_limits<int>::max());
    dialog.setIntStep(1);
    dialog.setIntValue(std::max(request.initial, request.minimum));
    plainLabels(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.intValue();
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
