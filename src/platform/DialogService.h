#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QObject;
class QPrinter;

namespace wg {

// Which button closed a message dialog.
enum class DialogButton { Ok, Cancel, Yes, No, Action, Alternate };

enum class DialogIcon { None, Note, Caution, Stop, Question };

// A message dialog with up to three buttons: the action (default) button, an
// optional cancel button and an optional alternate button, as in the save
// prompt "Save" / "Cancel" / "Don't Save".
struct MessageDialogRequest {
    QString title;
    QString message;
    QString explanation;
    DialogIcon icon = DialogIcon::Note;
    QString actionCaption = QStringLiteral("OK");
    QString cancelCaption;     ///< empty: no cancel button
    QString alternateCaption;  ///< empty: no alternate button
    bool cancelIsDefault = false;
    // The window the message is about (a document's question): the box is its
    // child, so the window manager keeps it on that window, and the title
    // names it. Null: the window of the `DialogSubject` in force, else the
    // active window. Not owned; it outlives the call.
    QObject* parent = nullptr;
};

struct FileDialogRequest {
    QString title;
    // POSIX path: the folder of the current setting or document. A chooser
    // starts where the user last was in it this session, else here, else at
    // home (`FileChooserRules::startFolder`).
    QString startFolder;
    QString suggestedName;  ///< save dialogs only
    // Qt filter text, e.g. "2DA tables (*.2da *.3da)", several joined by ";;".
    // A save adds an extension to a name typed without a known one
    // (`DialogRules::extensionToAdd`, `DialogRules::withChosenExtension`).
    QString filter;
    // Saves: the extension of the file saved from ("mod" for "demo.mod"),
    // added to a typed name while the filter the chooser opened with is chosen;
    // empty: the chosen filter's first.
    QString defaultExtension;
    // Saves: the extensions a typed name may end in and keep as they are,
    // besides the filters' and the default one (a document's own kinds).
    QStringList knownExtensions;
    // Which chooser this is, for the folder it remembers; empty: the title.
    QString chooser;
    // Dot-folders listed too: the games and their player folders live in
    // "~/.wine", "~/.local/share" and "~/.steam", which a chooser that hides
    // them makes the user type.
    bool showHidden = false;
    // The window the chooser serves, as for a message; null: the subject's, else the active one.
    QObject* parent = nullptr;
};

struct PickStringRequest {
    QString title;
    QString message;
    QString defaultText;
    QStringList choices;  ///< empty: free text; else the text is one of these
    QString okCaption = QStringLiteral("OK");
    QString cancelCaption = QStringLiteral("Cancel");
    // The window the prompt is about, as for a message; null: the subject's, else the active one.
    QObject* parent = nullptr;
};

struct PickNumberRequest {
    QString title;
    QString message;
    int minimum = 0;
    int initial = 0;
    QString okCaption = QStringLiteral("OK");
    QString cancelCaption = QStringLiteral("Cancel");
    // The window the prompt is about, as for a message; null: the subject's, else the active one.
    QObject* parent = nullptr;
};

// Every modal question the program asks goes through this seam; headless
// tests answer it from a script and never block.
class DialogService {
public:
    virtual ~DialogService() = default;

    // A plain message box with one OK button.
    virtual void messageBox(const QString& message) = 0;
    // A failure the user should know of: the message with the warning icon
    // (Caution), or the critical one (Stop), and one OK button. The default
    // shows it through showMessage.
    virtual void failureBox(const QString& message, DialogIcon icon = DialogIcon::Caution);
    // A file that could not be opened, read, saved or exported: the failure
    // with the file named (`namingFile`), so that with several files the user
    // knows which one failed.
    void fileFailureBox(const QString& path, const QString& message, DialogIcon icon = DialogIcon::Caution);
    // A question box: question icon, Yes and No.
    [[nodiscard]] virtual bool askYesNo(const QString& message) = 0;
    [[nodiscard]] virtual DialogButton showMessage(const MessageDialogRequest& request) = 0;

    [[nodiscard]] virtual std::optional<QString> chooseOpenFile(const FileDialogRequest& request) = 0;
    [[nodiscard]] virtual std::optional<QString> chooseSaveFile(const FileDialogRequest& request) = 0;
    [[nodiscard]] virtual std::optional<QString> chooseFolder(const FileDialogRequest& request) = 0;

    [[nodiscard]] virtual std::optional<QString> pickString(const PickStringRequest& request) = 0;
    [[nodiscard]] virtual std::optional<int> pickNumber(const PickNumberRequest& request) = 0;

    // The page-setup dialog for a printer's settings; false when cancelled.
    // The default answers "cancel", for services that cannot print.
    [[nodiscard]] virtual bool pageSetup(QPrinter& printer);
    // The print dialog; true when the user chose to print with these settings.
    [[nodiscard]] virtual bool printDialog(QPrinter& printer);
    // A modal form of the program's own: `exec` shows it and returns when it
    // has closed. The default runs it; the scripted service of the tests works
    // the form's controls instead, so the form's own code still decides.
    virtual int runModal(QObject& form, const std::function<int()>& exec);
};

// While one lives, every dialog asked without a parent of its own is about
// `window` (a document closing for a quit, and the failures of its save):
// the dialog is that window's child, whichever window is active. Scopes nest;
// the innermost wins. Main thread only.
class [[nodiscard]] DialogSubject {
public:
    explicit DialogSubject(QObject* window);
    ~DialogSubject();
    DialogSubject(const DialogSubject&) = delete;
    DialogSubject& operator=(const DialogSubject&) = delete;

    // The innermost subject's window; null when none lives (or it was deleted).
    [[nodiscard]] static QObject* current();
    // `requested` when given, else current().
    [[nodiscard]] static QObject* parentFor(QObject* requested);

    // Makes `window` a named subject (a document's window, named as its
    // document): every message, question and prompt about it or about
    // anything inside it is titled with the name, and its handlers
    // (`connectHandler`, a menu command chosen from it) ask about it. An
    // empty name undoes it.
    static void setName(QObject* window, const QString& name);
    // The name of `object`, else of its nearest named parent; empty when none is named.
    [[nodiscard]] static QString nameOf(const QObject* object);
    // The title of a message or prompt about `requested` (else about the
    // current subject): the subject's name, after the dialog's own title when
    // it has one ("Pad to Number — t.2da"); `own` as it is when what it is
    // about has no name.
    [[nodiscard]] static QString titleFor(QObject* requested, const QString& own);
    // What a handler of `receiver` asks about: `receiver` when it is or lies
    // in a named subject, else the current subject.
    [[nodiscard]] static QObject* forHandlerOf(QObject* receiver);

private:
    QPointer<QObject> m_previous;  ///< restored at the end; null once deleted
};

// The message as it is when it names the file (its path or its name),
// otherwise "<path>: <message>"; the message itself is never reworded.
[[nodiscard]] QString namingFile(const QString& path, const QString& message);

// Used before the application installs its dialogs (command-line tools, the
// Updater before its window): says the message on the log and answers "cancel".
class NullDialogService final : public DialogService {
public:
    void messageBox(const QString& message) override;
    [[nodiscard]] bool askYesNo(const QString& message) override;
    [[nodiscard]] DialogButton showMessage(const MessageDialogRequest& request) override;
    [[nodiscard]] std::optional<QString> chooseOpenFile(const FileDialogRequest& request) override;
    [[nodiscard]] std::optional<QString> chooseSaveFile(const FileDialogRequest& request) override;
    [[nodiscard]] std::optional<QString> chooseFolder(const FileDialogRequest& request) override;
    [[nodiscard]] std::optional<QString> pickString(const PickStringRequest& request) override;
    [[nodiscard]] std::optional<int> pickNumber(const PickNumberRequest& request) override;
};

} // namespace wg
