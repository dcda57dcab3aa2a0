#pragma once

// A dialog service for benchmarks of windows: message boxes are kept, never
// shown, and every question is answered "no" or "cancel".
#include "platform/DialogService.h"

#include <QStringList>

namespace wg::bench {

class QuietDialogs final : public DialogService {
public:
    QStringList messages;
    void messageBox(const QString& message) override { messages.append(message); }
    void failureBox(const QString& message, DialogIcon) override { messages.append(message); }
    bool askYesNo(const QString&) override { return false; }
    DialogButton showMessage(const MessageDialogRequest&) override { return DialogButton::Cancel; }
    std::optional<QString> chooseOpenFile(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<QString> chooseSaveFile(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<QString> chooseFolder(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<QString> pickString(const PickStringRequest&) override { return std::nullopt; }
    std::optional<int> pickNumber(const PickNumberRequest&) override { return std::nullopt; }
};

// The one quiet service of the benchmark program.
inline QuietDialogs& dialogs()
{
    static QuietDialogs d;
    return d;
}

} // namespace wg::bench
