#include "documents/DocumentWindow.h"

#include "documents/DocumentController.h"
#include "documents/FileTypes.h"
#include "documents/MenuManager.h"
#include "foundation/FileUtilities.h"
#include "foundation/KestinUtilities.h"
#include "platform/DialogService.h"
#include "platform/EventYield.h"
#include "platform/FileRead.h"
#include "platform/FolderItem.h"
#include "platform/HandlerGuard.h"
#include "platform/Services.h"
#include "platform/gui/MenuDispatch.h"
#include "platform/gui/MenuItem.h"
#include "platform/gui/WindowMenuBar.h"
#include "platform/gui/WindowPlacement.h"
#include "platform/gui/WindowTitle.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>

namespace wg {

namespace {
bool s_appQuitting = false;

const QRegularExpression& forbiddenNameCharacters()
{
    static const QRegularExpression pattern(QStringLiteral(R"([/^:<>*"|])"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}
} // namespace

DocumentWindow::DocumentWindow(QWidget* parent) : QMainWindow(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    WindowPlacement::setKind(this, WindowPlacement::Kind::Document);
    mDocumentType = &FileTypes::ApplicationAny();
    WindowMenuBar::attach(this);
    // The base's own commands; subclasses bind theirs to the window as well.
    for (const char* name : {"FileSave", "FileForceSave", "FileSaveAs", "FileRevertToSaved", "FilePageSetup",
                             "FilePrint", "FileSaveTo", "FileClose", "WindowMinimize", "WindowZoom"}) {
        const QString item = QString::fromLatin1(name);
        MenuDispatch::bind(this, item, [this, item] { handleMenuCommand(item); });
    }
    MenuDispatch::setEnabler(this, [this] { Event_EnableMenuItems(); });
}

DocumentWindow::~DocumentWindow()
{
    // A window destroyed without closing (its owner deleted it) must not leave
    // its file looking open, or the file could never be opened again.
    if (!mFile.isEmpty() && DocumentController::registeredWindow(mFile) == this)
        DocumentController::ReleaseOpenedDocument(mFile);
}

void DocumentWindow::setAppQuitting(bool quitting) { s_appQuitting = quitting; }

void DocumentWindow::Constructor(const QString& file, const FileType* type)
{
    mDocumentType = type ? type : &FileTypes::ApplicationAny();
    if (!file.isEmpty()) {
        mFile = file;
        mDocumentName = QFileInfo(file).fileName();
        LoadDocument();
        UpdateChangeCount(0);
    } else {
        mDocumentName = fixFilename(QString());
    }
    setTitle(mDocumentName);
    MenuManager::DocumentAdd(this);
}

void DocumentWindow::setTitle(const QString& name)
{
    WindowTitle::setNamed(*this, name);
    // Its questions, prompts and failures are titled with the document's name.
    DialogSubject::setName(this, name);
}

QString DocumentWindow::title() const
{
    return WindowTitle::named(*this);
}

void DocumentWindow::LoadDocument()
{
    mLoadingDocument = true;
    const auto clear = qScopeGuard([this] { mLoadingDocument = false; });
    const bool failed = Event_LoadDocument(mFile);
    mDocumentDidLoad = !failed;
}

bool DocumentWindow::Event_LoadDocument(const QString&) { return false; }
bool DocumentWindow::Event_SaveDocument(const QString&) { return false; }
void DocumentWindow::Event_PrintDocument(QPainter&, QPrinter&) {}
bool DocumentWindow::CancelClose(bool) { return false; }
void DocumentWindow::CompareMenuSelect(const QString&) {}

QString DocumentWindow::compareFileIn(const QString& versionFolder) const
{
    const FolderItem folder(versionFolder);
    if (folder.isNull() || !folder.Directory())
        return {};
    const FolderItem candidate = folder.Child(DocumentName());
    if (candidate.isNull() || !QFileInfo(candidate.path()).isFile())
        return {};
    return candidate.path();
}

void DocumentWindow::tellNoCompareFile(const QString& versionFolder) const
{
    Services::dialogs().messageBox(QStringLiteral("There is no file named \u201C%1\u201D in the folder \u201C%2\u201D to compare with.")
                                       .arg(DocumentName(), QDir::toNativeSeparators(versionFolder)));
}
void DocumentWindow::CompareMenuUnSelect() {}
void DocumentWindow::setContents(const QString&) {}

void DocumentWindow::UpdateChangeCount(qint32 n)
{
    if (mLoadingDocument)
        return;
    if (n == 0)
        mChangeCount = 0;
    else
        mChangeCount += n;
    SetDocumentEdited(mChangeCount != 0);
}

void DocumentWindow::SetDocumentEdited(bool edited)
{
    setWindowModified(edited);
    mIsEdited = edited;
    if (SaveButton)
        SaveButton->setEnabled(edited);
}

void DocumentWindow::aboutThisDocument(MessageDialogRequest& request) { request.parent = this; }
void DocumentWindow::aboutThisDocument(PickStringRequest& request) { request.parent = this; }
void DocumentWindow::aboutThisDocument(PickNumberRequest& request) { request.parent = this; }

std::optional<QString> DocumentWindow::askForSaveFile()
{
    FileDialogRequest request;
    request.chooser = QStringLiteral("Save ") + mDocumentType->Name;
    request.parent = this;
    // A copy keeps the file's own kind: "demo.mod" is proposed as "demo.mod"
    // (not as the type's first extension), and a name typed without a known
    // extension gets "mod", whichever of the type's extensions comes first.
    const auto extensionOf = [](const QString& name) {
        const qsizetype dot = name.lastIndexOf(u'.');
        return dot > 0 ? name.mid(dot + 1) : QString();
    };
    const QString fileName = QFileInfo(mFile).fileName();
    const QString own = extensionOf(fileName);
    request.suggestedName = own.isEmpty() ? fixFilename(mDocumentName) : fileName;
    request.defaultExtension = own.isEmpty() ? extensionOf(request.suggestedName) : own;
    request.filter = mDocumentType->dialogFilter();
    // Only the document's own kinds keep a typed ending: "wrong.2da" for a
    // module is a name like "my.table" and gets "mod", as any unknown ending
    // does, so no file is written under another kind's extension.
    for (const QString& extension : mDocumentType->extensionList()) {
        if (!request.knownExtensions.contains(extension, Qt::CaseInsensitive))
            request.knownExtensions << extension.toLower();
    }
    // A text window's document may be any file that has no kind of its own
    // ("conf.ini", "script.nss" in the plain-text window): a text keeps any
    // ending typed. (The text windows are the editors' TextDocumentWindow.)
    if (inherits("wg::TextDocumentWindow"))
        request.knownExtensions << QStringLiteral("*");
    if (!mFile.isEmpty())
        request.startFolder = QFileInfo(mFile).absolutePath();
    return Services::dialogs().chooseSaveFile(request);
}

bool DocumentWindow::saveDocumentReporting()
{
    if (mFile.isEmpty()) {
        const std::optional<QString> chosen = askForSaveFile();
        if (!chosen)
            return false;
        mFile = *chosen;
    }
    const QString target = saveFileFor(mFile);
    const bool failed = Event_SaveDocument(target);
    if (!failed && target != mFile) {
        DocumentController::ReleaseOpenedDocument(mFile);
        mFile = target;
    }
    if (!failed) {
        mDocumentName = QFileInfo(mFile).fileName();
        setTitle(mDocumentName);
        UpdateChangeCount(0);
    }
    // A failed save keeps the chosen file as the document's file, registered.
    DocumentController::RegisterOpenedDocument(mFile, this);
    return !failed;
}

void DocumentWindow::SaveDocument() { (void)saveDocumentReporting(); }

void DocumentWindow::SaveDocumentAs()
{
    if (!mFile.isEmpty())
        DocumentController::ReleaseOpenedDocument(mFile);
    const std::optional<QString> chosen = askForSaveFile();
    if (!chosen) {
        if (!mFile.isEmpty())
            DocumentController::RegisterOpenedDocument(mFile, this);
        return;
    }
    mFile = *chosen;
    (void)saveDocumentReporting();
}

void DocumentWindow::SaveDocumentTo()
{
    if (!mFile.isEmpty())
        DocumentController::ReleaseOpenedDocument(mFile);
    const std::optional<QString> chosen = askForSaveFile();
    if (chosen)
        (void)Event_SaveDocument(*chosen);  // a copy: its outcome changes nothing here
    if (!mFile.isEmpty())
        DocumentController::RegisterOpenedDocument(mFile, this);
}

QString DocumentWindow::openForReading(QFile& in)
{
    const QFileInfo info(in.fileName());
    if (info.isDir())
        return QStringLiteral("it is a folder");
    // A named pipe's open would wait for a writer; a device never ends.
    if (info.exists() && !info.isFile())
        return QStringLiteral("it is not a regular file");
    if (!in.open(QIODevice::ReadOnly))
        return in.errorString();
    return {};
}

QString DocumentWindow::unreadableMessage(const QString& file, const QString& reason)
{
    return FileRead::unreadableMessage(file, reason);
}

void DocumentWindow::RevertDocument()
{
    if (mFile.isEmpty())
        return;
    // A file that cannot be read (a Save As that failed never wrote it) has no
    // saved version: the document and its edited mark stay as they are.
    QFile saved(mFile);
    if (const QString reason = openForReading(saved); !reason.isEmpty()) {
        Services::dialogs().fileFailureBox(mFile, unreadableMessage(mFile, reason));
        DocumentController::RegisterOpenedDocument(mFile, this);
        return;
    }
    saved.close();
    MessageDialogRequest request;
    request.icon = DialogIcon::Caution;
    request.message = QStringLiteral("Revert to saved version of ") + QFileInfo(mFile).fileName() + u'?';
    request.explanation = QStringLiteral("Reverting will lose your current changes.");
    request.actionCaption = QStringLiteral("&Revert");
    request.cancelCaption = QStringLiteral("Cancel");
    request.cancelIsDefault = true;
    aboutThisDocument(request);
    if (Services::dialogs().showMessage(request) == DialogButton::Action) {
        // A read that fails keeps the edits counted, so Close still asks; the
        // document keeps the load state it had.
        const bool didLoad = mDocumentDidLoad;
        LoadDocument();
        if (mDocumentDidLoad)
            UpdateChangeCount(0);
        else
            mDocumentDidLoad = didLoad;
    }
    DocumentController::RegisterOpenedDocument(mFile, this);
}

void DocumentWindow::PrinterSetup()
{
    if (!mPrinterSetup)
        mPrinterSetup = std::make_shared<QPrinter>();
    (void)Services::dialogs().pageSetup(*mPrinterSetup);
}

void DocumentWindow::PrintDocument()
{
    // Without a page setup the print uses the default settings, and forgets
    // them. The print holds its printer, so the window may close during a yield.
    const std::shared_ptr<QPrinter> printer = mPrinterSetup ? mPrinterSetup : std::make_shared<QPrinter>();
    if (!Services::dialogs().printDialog(*printer))
        return;
    QPainter g;
    if (!g.begin(printer.get()))
        return;
    const QPointer<DocumentWindow> self(this);
    // A printer that makes its own copies gets the document once.
    for (int copy = 1; copy <= (printer->supportsMultipleCopies() ? 1 : printer->copyCount()); ++copy) {
        if (copy > 1)
            printer->newPage();
        Event_PrintDocument(g, *printer);
        EventYield::yieldNow();
        if (!self)
            return;
    }
    g.end();
}

QString DocumentWindow::fixFilename(const QString& proposedName) const
{
    const QString ext = FileUtilities::Extension(proposedName);
    const QStringList extensions = mDocumentType->extensionList();
    QString name;
    if (proposedName.isEmpty()) {
        name = QStringLiteral("Untitled Document ") + QString::number(DocumentController::NextDocumentNumber());
    } else {
        QString cleaned = proposedName;
        cleaned.remove(forbiddenNameCharacters());
        // The extension counts when it is one of the type's own (not a part of one).
        if (!ext.isEmpty() && extensions.contains(ext, Qt::CaseInsensitive))
            return cleaned;
        name = ext.isEmpty() ? cleaned : KestinUtilities::GetBeforeLast(cleaned, QStringLiteral("."), false, false);
    }
    QString first = KestinUtilities::GetBefore(mDocumentType->Extensions, QStringLiteral(";"));
    if (!first.contains(u'.'))
        first.prepend(u'.');
    return name + first;
}

void DocumentWindow::setDocumentName(const QString& name)
{
    mDocumentName = fixFilename(name);
    if (!mFile.isEmpty()) {
        const QFileInfo info(mFile);
        const QString renamed = info.absoluteDir().filePath(mDocumentName);
        if (QFile::rename(mFile, renamed))
            mFile = renamed;
        mDocumentName = QFileInfo(mFile).fileName();
    }
    setTitle(mDocumentName);
}

void DocumentWindow::OrphanDocument()
{
    if (mFile.isEmpty())
        return;
    DocumentController::ReleaseOpenedDocument(mFile);
    mFile.clear();
}

QString DocumentWindow::GetSaveInfo() const
{
    return mFile.isEmpty() ? QString() : DocumentController::saveInfoOf(mFile);
}

QString DocumentWindow::GetDocumentIdentifier() const
{
    const QString info = GetSaveInfo();
    return info.isEmpty() ? mDocumentName : info;
}

QString DocumentWindow::getParentFolderName() const
{
    if (mFileCompared.isEmpty())
        return {};
    return QFileInfo(QFileInfo(mFileCompared).absolutePath()).fileName();
}

std::optional<bool> DocumentWindow::fileItemEnabled(const QString& itemName) const
{
    if (itemName == u"FileClose")
        return CanClose();
    if (itemName == u"FilePageSetup" || itemName == u"FilePrint" || itemName == u"FileForceSave"
        || itemName == u"FileSaveAs" || itemName == u"FileSaveTo")
        return true;
    if (itemName == u"FileRevertToSaved")
        return !mFile.isEmpty() && IsDocumentEdited();
    if (itemName == u"FileSave")
        return IsDocumentEdited();
    return std::nullopt;
}

void DocumentWindow::Event_EnableMenuItems()
{
    static const char* const items[] = {"FileClose", "FilePageSetup", "FilePrint", "FileRevertToSaved",
                                        "FileSave", "FileForceSave", "FileSaveAs", "FileSaveTo"};
    MenuBar* bar = MenuBar::application();
    if (MenuItem* fileMenu = bar ? bar->Child(QStringLiteral("FileMenu")) : nullptr) {
        for (const char* item : items) {
            const QString name = QString::fromLatin1(item);
            if (MenuItem* entry = fileMenu->Child(name))
                entry->setEnabled(*fileItemEnabled(name));
        }
    }
    EnableMenuItems();
}

bool DocumentWindow::handleMenuCommand(const QString& itemName)
{
    const DialogSubject subject(this);  // the command's questions and failures are this document's
    if (itemName == u"FileSave" || itemName == u"FileForceSave")
        SaveDocument();
    else if (itemName == u"FileSaveAs")
        SaveDocumentAs();
    else if (itemName == u"FileRevertToSaved")
        RevertDocument();
    else if (itemName == u"FilePageSetup")
        PrinterSetup();
    else if (itemName == u"FilePrint")
        PrintDocument();
    else if (itemName == u"FileSaveTo")
        SaveDocumentTo();
    else if (itemName == u"FileClose")
        close();
    else if (itemName == u"WindowMinimize")
        MenuManager::Minimize(this);
    else if (itemName == u"WindowZoom")
        MenuManager::Zoom(this);
    else
        return false;
    return true;
}

bool DocumentWindow::Event_CancelClose(bool appQuitting)
{
    // A quit asks every document in turn: its question, and any failure of
    // its save, belong to this window, whichever window is active.
    const DialogSubject subject(this);
    if (CancelClose(appQuitting))
        return true;
    if (!mFile.isEmpty())
        DocumentController::ReleaseOpenedDocument(mFile);
    if (!IsDocumentEdited())
        return false;
    MessageDialogRequest request;
    request.icon = DialogIcon::Caution;
    request.message = QStringLiteral("Do you want to save changes to this document before closing?");
    request.explanation = QStringLiteral("If you don't save, your changes will be lost.");
    request.actionCaption = QStringLiteral("&Save");
    request.cancelCaption = QStringLiteral("Cancel");
    request.alternateCaption = QStringLiteral("&Don't Save");
    aboutThisDocument(request);
    switch (Services::dialogs().showMessage(request)) {
    case DialogButton::Action:
        // A cancelled or failed save keeps the window open, so the edits survive.
        if (!saveDocumentReporting()) {
            if (!mFile.isEmpty())
                DocumentController::RegisterOpenedDocument(mFile, this);
            return true;
        }
        DocumentController::ReleaseOpenedDocument(mFile);
        return false;
    case DialogButton::Alternate:
        if (!mFile.isEmpty())
            DocumentController::ReleaseOpenedDocument(mFile);
        return false;
    default:
        if (!mFile.isEmpty())
            DocumentController::RegisterOpenedDocument(mFile, this);
        return true;
    }
}

bool DocumentWindow::answerCloseQuestion(bool appQuitting)
{
    bool keepOpen = true;
    runGuarded([&] { keepOpen = Event_CancelClose(appQuitting); });
    mCloseAnswered = !keepOpen;
    return mCloseAnswered;
}

void DocumentWindow::withdrawCloseAnswer()
{
    if (!mCloseAnswered)
        return;
    mCloseAnswered = false;
    if (!mFile.isEmpty())
        DocumentController::RegisterOpenedDocument(mFile, this);
}

void DocumentWindow::closeEvent(QCloseEvent* event)
{
    // Answered already, for a quit that is closing every window.
    if (mCloseAnswered) {
        event->accept();
        return;
    }
    // A failing prompt or save keeps the window (and its edits) open.
    bool keepOpen = true;
    runGuarded([&] { keepOpen = Event_CancelClose(s_appQuitting); });
    if (keepOpen)
        event->ignore();
    else
        event->accept();
}

void DocumentWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!mOpened) {
        mOpened = true;
        Open();
    }
}

} // namespace wg
