#pragma once

#include <QString>

#include <functional>

namespace wg {

class DocumentWindow;
struct FileType;

// The single road by which files become document windows: it maps a file to
// its window class, keeps the registry of open files (so a file never opens
// twice) and hands out the numbers of untitled documents.
//
// Files are keyed by their save-info string: the absolute path with links
// resolved. Keys compare exactly, so on a case-sensitive file system two
// paths that differ only in letter case are two files; file names
// (getDocumentByName) match without regard to case. Main thread only.
namespace DocumentController {

// The window classes the controller chooses between.
enum class WindowKind {
    LanguageTable,   // WindDocLNG
    Table2DA,        // WindDoc2DA
    UpdateScript,    // WindDocUPD
    PlayerCFG,       // WindDocPlayerCFG
    ServerCFG,       // WindDocServerCFG
    CameraCFG,       // WindDocCameraCFG
    GraphicsCFG,     // WindDocGraphicsCFG
    PlainText,       // WindDocTXT
    TalkTable,       // WindDocTLK
    Archive,         // WindDocERF
    KeyIndex,        // WindDocKEY
    NWScript,        // WindDocNSS
    PackageManifest, // WindDocPKX
    VaultProject,    // WindDocPRJ
};
[[nodiscard]] QString windowClassName(WindowKind kind);

struct OpenChoice {
    WindowKind kind;
    const FileType* type;
    bool shownByFlag;  ///< modal when the caller's flag says so; else plainly
};
// The row of the opening table that a file name takes.
[[nodiscard]] OpenChoice chooseForFile(const QString& fileName, bool shiftHeld);

struct NewChoice {
    WindowKind kind;
    const FileType* type;
    bool passesContents;
};
// The row of the new-document table that a type string (and name) takes.
[[nodiscard]] NewChoice chooseForNew(const QString& typeString, const QString& name);

// Creates an (unconstructed) window of a class. The editors' window classes
// are registered in one function, registerDocumentWindowClasses(), which
// start-up calls before the other areas register theirs.
using WindowFactory = std::function<DocumentWindow*(WindowKind kind)>;
void setWindowFactory(WindowKind kind, WindowFactory factory);

// The key of a file in the registry and the recent items.
[[nodiscard]] QString saveInfoOf(const QString& file);

qint32 NextDocumentNumber();
// True when the file was not registered before (and when no file is given).
bool RegisterOpenedDocument(const QString& file, DocumentWindow* window);
void ReleaseOpenedDocument(const QString& file);
// A file that cannot be opened is shown to the user with its reason and
// opens no window; nothing is thrown for it. A save of the file that never
// finished is offered back first (SaveJournal).
void OpenDocument(const QString& file, bool modal = false);
void NewDocument(const QString& typeString, const QString& contents, const QString& name);
[[nodiscard]] DocumentWindow* getDocumentByName(const QString& name);
[[nodiscard]] DocumentWindow* CurrentDocument();

// Registry queries for callers and tests.
[[nodiscard]] bool isRegistered(const QString& file);
[[nodiscard]] DocumentWindow* registeredWindow(const QString& file);

// Forgets the registry and the current document (tests start clean with it).
void reset();

// The Shift key, read at the moment of an open; tests replace the query.
void setShiftKeyQuery(std::function<bool()> query);
} // namespace DocumentController

} // namespace wg
