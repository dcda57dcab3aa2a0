#pragma once

#include "platform/DialogService.h"

namespace wg {

// The dialog service of the running application, over Qt's standard dialogs.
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
};

} // namespace wg
