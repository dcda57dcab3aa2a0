#pragma once

#include "platform/DialogService.h"

#include <QHash>

namespace wg {

// The dialog service of the running application, over Qt's standard dialogs.
// Each chooser (by its `chooser` name, else its title) starts where the user
// last was in it during this session (`DialogRules::startFolder`); a message
// too tall for the screen (measured as laid out at the width the box takes
// for it) scrolls in a `LongMessageDialog`, plain notes and questions too, as
// does one holding a piece of text the box cannot break that is wider than
// the box at its widest (a very long file name), which a box would cut; a
// message's text can be selected and copied, and every label of a message or
// prompt shows its text as written, never as markup. A dialog is the child
// of the window it is about (the request's parent, else the `DialogSubject`'s),
// which comes forward with it, else of the active window; a message or prompt
// about a document is titled with its name (`DialogSubject::titleFor`).
// File > Open and every other open chooser brings back the filter last chosen
// in it this session.
class QtDialogService final : public DialogService {
public:
    void messageBox(const QString& message) override;
    [[nodiscard]] bool askYesNo(const QString& message) override;
    [[nodiscard]] DialogButton showMessage(const MessageDialogRequest& request) override;
    [[nodiscard]] std::optional<QString> chooseOpenFile(const FileDialogRequest& request) override;
    [[nodiscard]] std::optional<QString> chooseSaveFile(const FileDialogRequest& request) override;
    [[nodiscard]] std::optional<QString> chooseFolder(const FileDialogRequest& request) override;
    [[nodiscard]] std::optional<QString> pickString(const PickStringRequest& request) override;
    [[nodiscard]] std::optional<int> pickNumber(const PickNumberRequest& request) override;
    [[nodiscard]] bool pageSetup(QPrinter& printer) override;
    [[nodiscard]] bool printDialog(QPrinter& printer) override;
    int runModal(QObject& form, const std::function<int()>& exec) override;

private:
    // Where a chooser of this kind ("open", "save", "folder") starts, and what it remembers.
    [[nodiscard]] QString startFolderOf(const QString& kind, const FileDialogRequest& request) const;
    void remember(const QString& kind, const FileDialogRequest& request, const QString& chosen, bool isFolder);

    QHash<QString, QString> m_lastFolders;  ///< chooser → folder, for this session
    QHash<QString, QString> m_lastFilters;  ///< open chooser → the filter last chosen in it, for this session
};

} // namespace wg
