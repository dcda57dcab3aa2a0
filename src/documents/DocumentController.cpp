/*
 * Turns a file name or type string into a window kind, builds the window through the factory set
 * for that kind, and records which window holds which file. OpenDocument reserves the file with a
 * null window, then chooses, builds and loads the window, and at the end puts it in place of the
 * reservation; a failed open gives the reservation up. NewDocument builds a window without a file
 * and registers nothing itself. The two maps are filled and emptied together, one keyed by path
 * and one by bare name. Factories have to be set before the first open, as a kind without one gets
 * no window.
 */
#include "documents/DocumentController.h"

#include "documents/DocumentWindow.h"
#include "documents/FileTypes.h"
#include "documents/MenuManager.h"
#include "foundation/KestinUtilities.h"
#include "platform/CiMap.h"
#include "platform/DialogService.h"
#include "platform/RuntimeException.h"
#include "platform/SaveJournal.h"
#include "platform/Services.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QWindow>

#include <map>

namespace wg {

namespace DocumentController {
namespace {
// Save-info string → window; a null pointer is a reservation.
std::optional<QHash<QString, QPointer<DocumentWindow>>> OpenFiles;
// File name → window, one per name, names matched without regard to case.
std::optional<CiMap<QPointer<DocumentWindow>>> OpenFileNames;
// Set when a document is opened, created or brought forward by a repeated open; a change of focus
// does not move it. It turns null when the window is destroyed.
QPointer<DocumentWindow> s_currentDocument;
qint32 mDocumentCount = 0;
std::map<WindowKind, WindowFactory> s_factories;
std::function<bool()> s_shiftQuery;

bool shiftHeld()
{
    if (s_shiftQuery)
        return s_shiftQuery();
    // Asks the window system for the keys held now; keyboardModifiers() would give the state of
    // the last event Qt received.
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

bool endsWithCi(const QString& name, const QString& suffix)
{
    return name.endsWith(suffix, Qt::CaseInsensitive);
}

DocumentWindow* createWindow(WindowKind kind)
{
    const auto it = s_factories.find(kind);
    // An empty function stored for a kind counts as no factory, since calling it would throw
    // std::bad_function_call.
    if (it == s_factories.end() || !it->second)
        return nullptr;
    return it->second(kind);
}
} // namespace

QString windowClassName(WindowKind kind)
{
    switch (kind) {
    case WindowKind::LanguageTable: return QStringLiteral("WindDocLNG");
    case WindowKind::Table2DA: return QStringLiteral("WindDoc2DA");
    case WindowKind::UpdateScript: return QStringLiteral("WindDocUPD");
    case WindowKind::PlayerCFG: return QStringLiteral("WindDocPlayerCFG");
    case WindowKind::ServerCFG: return QStringLiteral("WindDocServerCFG");
    case WindowKind::CameraCFG: return QStringLiteral("WindDocCameraCFG");
    case WindowKind::GraphicsCFG: return QStringLiteral("WindDocGraphicsCFG");
    case WindowKind::PlainText: return QStringLiteral("WindDocTXT");
    case WindowKind::TalkTable: return QStringLiteral("WindDocTLK");
    case WindowKind::Archive: return QStringLiteral("WindDocERF");
    case WindowKind::KeyIndex: return QStringLiteral("WindDocKEY");
    case WindowKind::NWScript: return QStringLiteral("WindDocNSS");
    case WindowKind::PackageManifest: return QStringLiteral("WindDocPKX");
    case WindowKind::VaultProject: return QStringLiteral("WindDocPRJ");
    }
    // Reached only by a value outside the enum. With no default case, a compiler can warn when a
    // new kind has no name here.
    return {};
}

// The first matching row wins, and in most rows either the registered type or the extension is
// enough. The extension is lower-cased, so "Spells.2DA" takes the 2da row.
OpenChoice chooseForFile(const QString& fileName, bool shift)
{
    const QString name = fileName.toLower();
    const QString ext = KestinUtilities::GetAfterLast(fileName, QStringLiteral("."), false).toLower();
    const QString type = FileTypes::typeNameOf(fileName);
    const auto is = [&type](const char* typeName) {
        return type.compare(QLatin1StringView(typeName), Qt::CaseInsensitive) == 0;
    };
    if (is("application/2da") || ext == u"2da") {
        // "kvr_lang_en.2da" opens as a LanguageTable, or as a plain Table2DA while Shift is held.
        // The prefixes are compared with the lower-cased name, so "KVR_LANG_EN.2DA" behaves the
        // same.
        if (!shift && (name.startsWith(u"kvr_lang_") || name.startsWith(u"kvr_accent_")))
            return {WindowKind::LanguageTable, &FileTypes::Application2da(), false};
        return {WindowKind::Table2DA, &FileTypes::Application2da(), true};
    }
    if (is("document/update") || ext == u"upd")
        return {WindowKind::UpdateScript, &FileTypes::DocumentUpdate(), false};
    // The ending includes its leading dot: "my.server.cfg" is a ServerCFG, while a file named just
    // "server.cfg" falls through to PlainText.
    if (ext == u"cfg") {
        if (endsWithCi(name, QStringLiteral(".client.cfg")))
            return {WindowKind::PlayerCFG, &FileTypes::ApplicationCfg(), true};
        if (endsWithCi(name, QStringLiteral(".server.cfg")))
            return {WindowKind::ServerCFG, &FileTypes::ApplicationCfg(), true};
        if (endsWithCi(name, QStringLiteral(".camera.cfg")))
            return {WindowKind::CameraCFG, &FileTypes::ApplicationCfg(), true};
        if (endsWithCi(name, QStringLiteral(".graphics.cfg")))
            return {WindowKind::GraphicsCFG, &FileTypes::ApplicationCfg(), true};
        return {WindowKind::PlainText, &FileTypes::ApplicationCfg(), true};
    }
    if (is("document/tlk") || ext == u"tlk")
        return {WindowKind::TalkTable, &FileTypes::DocumentTlk(), false};
    if (is("document/erf") || is("document/hak") || ext == u"erf" || ext == u"mod" || ext == u"hak" || ext == u"pwc")
        return {WindowKind::Archive, &FileTypes::DocumentErf(), false};
    if (is("document/key") || ext == u"key")
        return {WindowKind::KeyIndex, &FileTypes::DocumentKey(), false};
    if (is("NWScript") || ext == u"nss")
        return {WindowKind::NWScript, &FileTypes::DocumentNWScript(), false};
    if (is("document/pkx") || ext == u"pkx")
        return {WindowKind::PackageManifest, &FileTypes::DocumentPkx(), false};
    if (is("document/prj") || ext == u"prj")
        return {WindowKind::VaultProject, &FileTypes::DocumentPrj(), false};
    // Any other name, with or without an extension, opens as text.
    return {WindowKind::PlainText, &FileTypes::DocumentTxt(), false};
}

// Goes by the type string alone; the name matters only for "document/cfg".
NewChoice chooseForNew(const QString& typeString, const QString& name)
{
    const auto is = [&typeString](const char* candidate) {
        return typeString.compare(QLatin1StringView(candidate), Qt::CaseInsensitive) == 0;
    };
    // The only row that passes no contents: NewDocument ignores the text given for a new 2da
    // table.
    if (is("application/2da"))
        return {WindowKind::Table2DA, &FileTypes::Application2da(), false};
    if (is("document/update"))
        return {WindowKind::UpdateScript, &FileTypes::DocumentUpdate(), true};
    if (is("document/tlk"))
        return {WindowKind::TalkTable, &FileTypes::DocumentTlk(), true};
    if (is("document/erf") || is("document/mod") || is("document/hak") || is("document/pwc"))
        return {WindowKind::Archive, &FileTypes::DocumentErf(), true};
    if (is("document/key"))
        return {WindowKind::KeyIndex, &FileTypes::DocumentKey(), true};
    if (is("document/cfg")) {
        if (endsWithCi(name, QStringLiteral(".server.cfg")))
            return {WindowKind::ServerCFG, &FileTypes::ApplicationCfg(), true};
        if (endsWithCi(name, QStringLiteral(".camera.cfg")))
            return {WindowKind::CameraCFG, &FileTypes::ApplicationCfg(), true};
        if (endsWithCi(name, QStringLiteral(".graphics.cfg")))
            return {WindowKind::GraphicsCFG, &FileTypes::ApplicationCfg(), true};
        // A new cfg whose name has none of these endings becomes a PlayerCFG, whereas
        // chooseForFile opens such a file as PlainText.
        return {WindowKind::PlayerCFG, &FileTypes::ApplicationCfg(), true};
    }
    if (is("NWScript"))
        return {WindowKind::NWScript, &FileTypes::DocumentNWScript(), true};
    if (is("document/pkx"))
        return {WindowKind::PackageManifest, &FileTypes::DocumentPkx(), true};
    if (is("document/prj"))
        return {WindowKind::VaultProject, &FileTypes::DocumentPrj(), true};
    return {WindowKind::PlainText, &FileTypes::DocumentTxt(), true};
}

void setWindowFactory(WindowKind kind, WindowFactory factory)
{
    // A later call for the same kind replaces the earlier factory.
    s_factories[kind] = std::move(factory);
}

void setShiftKeyQuery(std::function<bool()> query) { s_shiftQuery = std::move(query); }

QString saveInfoOf(const QString& file)
{
    if (file.isEmpty())
        return {};
    const QFileInfo info(file);
    const QString canonical = info.canonicalFilePath();  // empty when the file does not exist
    // A file not yet on disk has no canonical path, so its absolute path, with links unresolved,
    // is the key.
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

qint32 NextDocumentNumber()
{
    // The first number handed out is 1, and reset() does not start the count again.
    return ++mDocumentCount;
}

// A null window only reserves the file. The result tells whether the key was new, not whether the
// call worked: putting a window in place of its own reservation returns false.
bool RegisterOpenedDocument(const QString& file, DocumentWindow* window)
{
    if (file.isEmpty())
        return true;
    // A reservation is no open file yet: a failed open stays out of Open Recent.
    if (window)
        MenuManager::RecentAdd(file);
    if (!OpenFiles)
        OpenFiles.emplace();
    if (!OpenFileNames)
        OpenFileNames.emplace();
    const QString key = saveInfoOf(file);
    const QString name = QFileInfo(file).fileName();
    if (OpenFiles->contains(key)) {
        // A second reservation leaves the entry as it is; otherwise it would wipe out the pointer
        // to a window already open.
        if (window) {
            OpenFiles->insert(key, window);
            OpenFileNames->insert(name, window);
        }
        return false;
    }
    OpenFiles->insert(key, window);
    // The latest registration takes the name: after "/a/x.2da" and then "/b/x.2da",
    // getDocumentByName("x.2da") finds the second, while both paths keep their own entries in
    // OpenFiles.
    OpenFileNames->insert(name, window);
    return true;
}

void ReleaseOpenedDocument(const QString& file)
{
    if (file.isEmpty())
        return;
    if (OpenFiles)
        OpenFiles->remove(saveInfoOf(file));
    if (OpenFileNames)
        OpenFileNames->remove(QFileInfo(file).fileName());
}

void OpenDocument(const QString& file, bool modal)
{
    if (file.isEmpty())
        return;
    // The reservation comes before any step that may show a dialog or take time, so a second
    // request for the file meanwhile finds the key taken and builds no second window.
    if (!RegisterOpenedDocument(file, nullptr)) {
        // Null while the file is only reserved, or when its window is gone; the request then ends
        // without a message.
        if (DocumentWindow* window = registeredWindow(file)) {
            MenuManager::showInFront(window);
            s_currentDocument = window;
        }
        return;
    }
    const OpenChoice choice = chooseForFile(QFileInfo(file).fileName(), shiftHeld());
    // Stays null until the factory has answered and turns null if the window is destroyed during
    // its load, so the handlers below can test it before deleting.
    QPointer<DocumentWindow> window;
    try {
        // A save of this file that never finished is offered back before the file is read.
        SaveJournal::offerUnfinished(file);
        window = createWindow(choice.kind);
        if (!window)
            throw UnsupportedOperationException(QStringLiteral("No window opens ") + windowClassName(choice.kind)
                                                + QStringLiteral(" documents"));
        window->Constructor(file, choice.type);
    } catch (const RuntimeException& e) {
        // A file that cannot be read is the user's to know about, not the
        // error report's; the other files given with it still open.
        ReleaseOpenedDocument(file);
        if (window)
            window->deleteLater();
        Services::dialogs().fileFailureBox(file, e.Message);
        return;
    } catch (...) {
        // The reservation goes, so the file can be opened again.
        ReleaseOpenedDocument(file);
        if (window)
            window->deleteLater();
        // Anything other than a RuntimeException goes on to the caller, after the same cleanup but
        // without a message box.
        throw;
    }
    // Covers a load that reported failure through its return value and threw nothing.
    if (!window->DocumentDidLoad()) {
        // The load showed its own message; an empty window could only write over the file.
        ReleaseOpenedDocument(file);
        window->deleteLater();
        return;
    }
    // Both must agree: with modal set, a cfg file opens modally, but an nss script still opens as
    // an ordinary window.
    if (modal && choice.shownByFlag) {
        // A modal window sits on the window it was opened from: a dialog, since
        // the X11 backend marks only dialogs as another window's transient, and
        // a modal window the window manager lets sink under the window it
        // blocks locks the program.
        QWidget* from = QApplication::activeWindow();
        window->setWindowFlags(window->windowFlags() | Qt::Dialog | Qt::WindowMinMaxButtonsHint
                               | Qt::WindowCloseButtonHint);
        window->setWindowModality(Qt::ApplicationModal);
        // Forces the native window into being. Before that windowHandle() is null, and the
        // transient parent has to be set before the window is shown.
        window->winId();
        // No active window of this program, or one without a native handle, leaves the new window
        // without a transient parent.
        if (from && from != window && from->windowHandle())
            window->windowHandle()->setTransientParent(from->windowHandle());
    }
    window->show();
    s_currentDocument = window;
    // Puts the window in place of the reservation and adds the file to the recent items. It
    // returns false here because the key exists, so the result is not checked.
    RegisterOpenedDocument(file, window);
}

void NewDocument(const QString& typeString, const QString& contents, const QString& name)
{
    const NewChoice choice = chooseForNew(typeString, name);
    DocumentWindow* window = createWindow(choice.kind);
    if (!window)
        throw UnsupportedOperationException(QStringLiteral("No window opens ") + windowClassName(choice.kind)
                                            + QStringLiteral(" documents"));
    // With an empty file DocumentWindow::Constructor loads nothing and gives the window a numbered
    // "Untitled Document" name.
    window->Constructor(QString(), choice.type);
    if (!contents.isEmpty() && choice.passesContents)
        window->setContents(contents);
    // Has to follow Constructor, which sets the type and would overwrite the name. The name passes
    // through fixFilename, so one without an extension gets the first of its type; with no file
    // behind the window, nothing is renamed on disk.
    if (!name.isEmpty())
        window->setDocumentName(name);
    MenuManager::showInFront(window);
    s_currentDocument = window;
}

DocumentWindow* getDocumentByName(const QString& name)
{
    if (!OpenFileNames)
        return nullptr;
    // Null for an unknown name, for a file that is only reserved and for a window since destroyed.
    return OpenFileNames->value(name).data();
}

DocumentWindow* CurrentDocument() { return s_currentDocument.data(); }

// Open windows are not closed, and the factories and the Shift query stay installed.
void reset()
{
    OpenFiles.reset();
    OpenFileNames.reset();
    s_currentDocument = nullptr;
}

bool isRegistered(const QString& file)
{
    // Also true for a mere reservation, so registeredWindow can return null for a file that counts
    // as registered.
    return OpenFiles && OpenFiles->contains(saveInfoOf(file));
}

DocumentWindow* registeredWindow(const QString& file)
{
    if (!OpenFiles)
        return nullptr;
    return OpenFiles->value(saveInfoOf(file)).data();
}
} // namespace DocumentController

} // namespace wg
