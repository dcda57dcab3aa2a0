#pragma once

#include <QString>

namespace wg {

class FileOperations;

// One swap of the application bundle in an application folder: the new bundle
// from "newversion" goes in, the old one goes to "oldversion". It installs
// nothing unsigned and never deletes the last copy of the program: "oldversion"
// is emptied only while "Wyrmgate.app" is in place, and when the new bundle
// cannot go in the old one is moved back first.
class UpdateSwap {
public:
    enum class Outcome {
        Done,          ///< the new bundle is in place
        NothingToSwap, ///< no "newversion" or no bundle in it; nothing touched
        Refused,       ///< the new bundle failed its check; nothing touched
        Retry,         ///< the try failed with the old bundle in place
        Stop,          ///< the old bundle could not be put back; it is in "oldversion"
    };

    static inline const QString kBundleName = QStringLiteral("Wyrmgate.app");
    static inline const QString kNewFolder = QStringLiteral("newversion");
    static inline const QString kOldFolder = QStringLiteral("oldversion");

    explicit UpdateSwap(FileOperations& files);
    [[nodiscard]] Outcome swap(const QString& applicationFolder);

    // Exit codes of the privileged swap run.
    [[nodiscard]] static int exitCodeFor(Outcome outcome);
    [[nodiscard]] static Outcome outcomeForExitCode(int code);

private:
    FileOperations& m_files;
};

} // namespace wg
