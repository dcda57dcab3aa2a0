#pragma once

#include "platform/FolderItem.h"

#include <QString>

#include <optional>

namespace wg {

// Compiles every NWScript source (".nss") of one folder with the external
// compiler "NWNScriptCompiler" of the Tools folder and shows what it printed
// in a new, unsaved text document "result.txt".
//
// The compiler runs through the platform's process runner as a program and
// an argument list, in the chosen folder, never through a shell: names
// holding quotes, "$" or backquotes stay plain names. The source mask "*.nss"
// is passed unexpanded, joined to the folder's path; the compiler expands it
// itself. The document begins with the command as text, the form a Windows
// command window would take, for the user to read. There is no time limit;
// the GUI keeps running while the compiler works.
class NWNScriptCompiler {
public:
    // The compiler in the Tools folder, when it exists.
    [[nodiscard]] std::optional<FolderItem> GetCompilerExe() const;
    // Runs the compiler over the folder's sources and opens "result.txt";
    // nothing at all when there is no compiler.
    void CompileFolder(const FolderItem& folder);

    void setFolderPlayer(const std::optional<FolderItem>& folder) { myFolderPlayer = folder; }
    void setFolderLibrary(const std::optional<FolderItem>& folder) { myFolderLibrary = folder; }
    void setGameVersion(const QString& version) { myGameVersion = version; }
    void setDebugging(bool debugging) { myDebugging = debugging; }

    // The arguments of one run over `folder` (its path ending in "/").
    [[nodiscard]] QStringList compilerArguments(const FolderItem& folder) const;
    // The command as the document shows it: four lines, CR between them.
    [[nodiscard]] QString commandText(const FolderItem& compiler, const FolderItem& folder) const;

private:
    std::optional<FolderItem> myFolderPlayer;
    std::optional<FolderItem> myFolderLibrary;
    QString myGameVersion = QStringLiteral("NWN2");
    bool myDebugging = false;
};

} // namespace wg
