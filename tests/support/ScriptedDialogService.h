#pragma once

#include "platform/DialogService.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <deque>
#include <functional>

namespace wg {

// A dialog service that answers from a script. Each call takes the next
// scripted answer; a call with nothing scripted records the question and
// answers "cancel" (no, nullopt), so a test never blocks. Every question is
// kept in `asked` for the test to check.
class ScriptedDialogService final : public DialogService {
public:
    struct Question {
        QString kind;  ///< "message", "yesno", "show", "open", "save", "folder", "string", "number", "pagesetup", "print", "form"
        QString text;
        QString explanation;
        bool showHidden = false;  ///< choosers: whether dot-folders were to be listed
        DialogIcon icon = DialogIcon::None;  ///< messages: the icon shown (a plain message box: Note)
        QString startFolder;                 ///< choosers: the request's start folder
        QString filter;                      ///< choosers: the request's filters
        QString title;                       ///< messages and prompts: the title (`DialogSubject::titleFor`; empty: the program's name)
        QPointer<QObject> parent;            ///< the window the dialog belongs to (`DialogSubject::parentFor`, its window)
        QString defaultExtension;            ///< saves: the extension a name typed without one gets
        QStringList knownExtensions;         ///< saves: endings a typed name keeps
    };

    // Scripted answers, taken in order. Use the type that matches the call:
    // bool for askYesNo, DialogButton for showMessage, QString for the choosers
    // and pickString, int for pickNumber; an invalid QVariant means "cancel".
    void answer(const QVariant& value) { m_answers.push_back(value); }
    void answer(DialogButton button) { m_answers.push_back(QVariant::fromValue(static_cast<int>(button))); }
    // The answer to a modal form of the program's own (runModal): the script
    // works the form's controls (it may show the form first) and gives the
    // form's result. Without a scripted form the form is left untouched and
    // the result is 0, as when its window is closed.
    using FormScript = std::function<int(QObject& form)>;
    void answer(const FormScript& script) { m_answers.push_back(QVariant::fromValue(script)); }

    QList<Question> asked;
    // The texts of the messages and failures shown so far, in order.
    [[nodiscard]] QStringList messagesShown() const
    {
        QStringList texts;
        for (const Question& question : asked)
            if (question.kind == u"message")
                texts.append(question.text);
        return texts;
    }
    // Called with each message, question and failure as it is shown, while
    // the code that shows it waits: a test checks there what else is on
    // screen at that moment.
    std::function<void(const Question&)> whenAsked;
    [[nodiscard]] qsizetype pendingAnswers() const { return static_cast<qsizetype>(m_answers.size()); }
    void reset()
    {
        asked.clear();
        m_answers.clear();
        printerSetup = nullptr;
        whenAsked = nullptr;
    }

    void messageBox(const QString& message) override;
    // Recorded as a "message" with its icon; it takes no scripted answer.
    void failureBox(const QString& message, DialogIcon icon = DialogIcon::Caution) override;
    [[nodiscard]] bool askYesNo(const QString& message) override;
    [[nodiscard]] DialogButton showMessage(const MessageDialogRequest& request) override;
    [[nodiscard]] std::optional<QString> chooseOpenFile(const FileDialogRequest& request) override;
    [[nodiscard]] std::optional<QString> chooseSaveFile(const FileDialogRequest& request) override;
    [[nodiscard]] std::optional<QString> chooseFolder(const FileDialogRequest& request) override;
    [[nodiscard]] std::optional<QString> pickString(const PickStringRequest& request) override;
    [[nodiscard]] std::optional<int> pickNumber(const PickNumberRequest& request) override;
    // Page setup and print: the scripted bool answers (none: cancel); when set,
    // `printerSetup` first prepares the printer as the user would (a PDF file,
    // a copy count), so a test prints without a dialog.
    [[nodiscard]] bool pageSetup(QPrinter& printer) override;
    [[nodiscard]] bool printDialog(QPrinter& printer) override;
    std::function<void(QPrinter&)> printerSetup;
    int runModal(QObject& form, const std::function<int()>& exec) override;

    // The service installed by the test main.
    static ScriptedDialogService& installed();

private:
    QVariant next();
    void ask(const Question& question);
    std::deque<QVariant> m_answers;
};

} // namespace wg

Q_DECLARE_METATYPE(wg::ScriptedDialogService::FormScript)
