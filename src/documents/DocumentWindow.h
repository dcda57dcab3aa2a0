#pragma once

#include <QMainWindow>
#include <QString>

#include <memory>
#include <optional>

class QAbstractButton;
class QFile;
class QPainter;
class QPrinter;

namespace wg {

struct FileType;
struct MessageDialogRequest;
struct PickNumberRequest;
struct PickStringRequest;
class TwoDayer;

// The base of every document window: one window, at most one file and one
// file type. It keeps the document's name (also the window title) and its
// change count, and carries out Save, Force Save, Save As, Save To, Revert,
// Page Setup, Print and Close for its subclasses, which only read, write and
// print in the three Event_ hooks.
//
// Two-step construction: a subclass's C++ constructor builds its form; the
// document controller then calls Constructor(file, type), which names the
// window and runs the load (a virtual call, so not from the C++ constructor).
// The window deletes itself when it closes.
class DocumentWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit DocumentWindow(QWidget* parent = nullptr);
    ~DocumentWindow() override;
    DocumentWindow(const DocumentWindow&) = delete;
    DocumentWindow& operator=(const DocumentWindow&) = delete;

    // file: a POSIX path or empty; type: a table entry or nullptr (application/any).
    void Constructor(const QString& file, const FileType* type);

    void SaveDocument();
    void SaveDocumentAs();
    void SaveDocumentTo();
    void RevertDocument();
    void PrinterSetup();
    void PrintDocument();
    void UpdateChangeCount(qint32 n);
    void SetDocumentEdited(bool edited);
    [[nodiscard]] bool IsDocumentEdited() const { return mIsEdited; }
    [[nodiscard]] bool GetDocumentEdited() const { return mIsEdited; }
    [[nodiscard]] QString DocumentName() const { return mDocumentName; }
    // The name the window is titled with, as written (a tab or line end
    // included; the title bar shows those by their stand-ins), without the
    // modified-mark placeholder.
    [[nodiscard]] QString title() const;
    [[nodiscard]] virtual bool CanClose() const { return true; }
    void LoadDocument();
    [[nodiscard]] bool DocumentDidLoad() const { return mDocumentDidLoad; }
    virtual void CompareMenuSelect(const QString& versionFolder);
    // The file of this document's name in a version folder (the exact name first, then ignoring case),
    // or an empty text: the Compare menu's check and every compare find it through this one routine.
    [[nodiscard]] QString compareFileIn(const QString& versionFolder) const;
    // Says why a compare with a version folder found nothing to read.
    void tellNoCompareFile(const QString& versionFolder) const;
    [[nodiscard]] QString getParentFolderName() const;
    [[nodiscard]] QString GetSaveInfo() const;
    [[nodiscard]] QString GetDocumentIdentifier() const;
    virtual void CompareMenuUnSelect();
    virtual void setContents(const QString& contents);
    [[nodiscard]] virtual QString getContents() const { return {}; }
    [[nodiscard]] QString fixFilename(const QString& proposedName) const;
    void setDocumentName(const QString& name);
    [[nodiscard]] virtual bool EnableCompareMenus() const { return false; }
    [[nodiscard]] virtual TwoDayer* getController() const { return nullptr; }
    void OrphanDocument();

    // The document's file (empty while untitled or orphaned) and type.
    [[nodiscard]] QString file() const { return mFile; }
    [[nodiscard]] const FileType& documentType() const { return *mDocumentType; }
    [[nodiscard]] qint32 changeCount() const { return mChangeCount; }

    // The File and Window menu commands this base carries out, by item name
    // ("FileSave", "WindowZoom"...). False for a name it does not handle.
    bool handleMenuCommand(const QString& itemName);
    // Sets the File menu items of the application's menu bar for this window
    // (its enable event), then raises EnableMenuItems. An item the menu bar
    // lacks is passed over.
    void Event_EnableMenuItems();
    // Whether the base enables that File menu item now; nullopt for other names.
    [[nodiscard]] std::optional<bool> fileItemEnabled(const QString& itemName) const;

    // Set by the application while it closes its windows to quit.
    static void setAppQuitting(bool quitting);
    // The close question of a quit, asked before any window closes: false
    // when the user cancelled (or the save failed), and the window stays as it
    // was. After true the window's close asks nothing more, until
    // withdrawCloseAnswer() undoes the answer because the quit did not happen.
    [[nodiscard]] bool answerCloseQuestion(bool appQuitting);
    // The quit stopped: the file is registered again and the next close asks again.
    void withdrawCloseAnswer();

    // Zoom state of the Windows menu's Zoom command.
    bool IsZoomed = false;
    qint32 OldHeight = 0;
    qint32 OldLeft = 0;
    qint32 OldTop = 0;
    qint32 OldWidth = 0;
    QString ComparedVersion;
    // Optional save button of a subclass, enabled exactly while the document is edited.
    QAbstractButton* SaveButton = nullptr;

protected:
    // Read mFile; true when loading FAILED. The handler shows its own message.
    [[nodiscard]] virtual bool Event_LoadDocument(const QString& file);
    // Write to file; true when saving FAILED. The handler shows its own message.
    [[nodiscard]] virtual bool Event_SaveDocument(const QString& file);
    // The file a Save of the document's own file writes: that file, unless a
    // subclass keeps the user's edits of a read-only shipped file in a copy of
    // the user's (which becomes the document's file once it is saved). May
    // make the copy's folder.
    [[nodiscard]] virtual QString saveFileFor(const QString& file) { return file; }
    // Opens the file for reading: empty when it is open, else why it cannot
    // be read ("No such file or directory", "it is a folder", "it is not a
    // regular file" for a pipe or a device).
    [[nodiscard]] static QString openForReading(QFile& in);
    // "The file "NAME" could not be read: REASON."
    [[nodiscard]] static QString unreadableMessage(const QString& file, const QString& reason);
    // Draws one whole copy.
    virtual void Event_PrintDocument(QPainter& g, QPrinter& setup);
    virtual void EnableMenuItems() {}
    virtual void Open() {}
    // True keeps the window open.
    [[nodiscard]] virtual bool CancelClose(bool appQuitting);

    bool Event_CancelClose(bool appQuitting);
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

    // A question or prompt about this document: the window's child, which
    // comes forward with it; the dialog service titles it with the document's
    // name (after the prompt's own title: "Pad to Number — t.2da").
    void aboutThisDocument(MessageDialogRequest& request);
    void aboutThisDocument(PickStringRequest& request);
    void aboutThisDocument(PickNumberRequest& request);

    QString mFileCompared;  ///< the reference file compared with; empty when not comparing

private:
    // Save with its dialog; true when the document was written.
    bool saveDocumentReporting();
    std::optional<QString> askForSaveFile();
    void setTitle(const QString& name);

    qint32 mChangeCount = 0;
    bool mIsEdited = false;
    QString mFile;
    std::shared_ptr<QPrinter> mPrinterSetup;  ///< shared with a print in progress, which may outlive the window
    QString mDocumentName;
    bool mLoadingDocument = false;
    bool mDocumentDidLoad = false;
    const FileType* mDocumentType = nullptr;
    bool mOpened = false;
    bool mCloseAnswered = false;  ///< answerCloseQuestion let the close go ahead
};

} // namespace wg
