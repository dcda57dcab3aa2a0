#pragma once

#include "foundation/UpdateSignature.h"

#include <QString>

#include <optional>

namespace wg {

class FileOperations;

// One swap of the application bundle in an application folder: the new bundle
// from "newversion" goes in, the old one goes to "oldversion". It installs
// nothing unsigned or not newer than what is installed, and never deletes the
// last copy of the program: "oldversion" is emptied only while "Wyrmgate.app"
// is in place, and when the new bundle cannot go in the old one is moved back
// first. A swap that finds no "Wyrmgate.app" but a kept one in "oldversion"
// (an earlier swap cut short between its moves) first moves that back.
//
// In `Mode::Staged`, the swap run with rights, "newversion" belongs to someone
// else: the bundle is copied by handles into a staging folder of the
// application folder, the copy is checked, and only the copy is moved into
// place, so nothing the user changes afterwards reaches the installed program.
// It works only in an application folder that root owns and no one else may
// write; any other folder its caller could rearrange under it.
//
// One swap at a time: a swap holds the lock file ".Wyrmgate.app.lock" of the
// application folder for its whole run, and a second one ends as Busy with
// nothing touched. The staging folder is removed, or moved into place, only
// under that lock, and moved only while it is the very folder this run made.
// A new bundle goes in only when its program "Contents/MacOS/Wyrmgate" is
// there and executable.
class UpdateSwap {
public:
    enum class Outcome {
        Done,          ///< the new bundle is in place
        NothingToSwap, ///< no "newversion", no bundle in it (untouched), or a leftover of the installed version (cleared)
        Refused,       ///< the new bundle failed its check and stays where it is
        Retry,         ///< the try failed with the old bundle in place
        Stop,          ///< the old bundle could not be put back; it is in "oldversion"
        Unprotected,   ///< with rights: a folder that someone but root may change; untouched
        Busy,          ///< another swap of the folder is under way; untouched
        LockFailed,    ///< the folder's lock could not be taken; untouched, reason() says why
    };
    enum class Mode { InPlace, Staged };

    static inline const QString kBundleName = QStringLiteral("Wyrmgate.app");
    static inline const QString kNewFolder = QStringLiteral("newversion");
    static inline const QString kOldFolder = QStringLiteral("oldversion");
    // The checked copy of the new bundle in a staged swap, beside "Wyrmgate.app".
    static inline const QString kStagingFolder = QStringLiteral(".Wyrmgate.app.staging");
    // The lock every swap of the folder holds while it runs; never removed.
    static inline const QString kLockFile = QStringLiteral(".Wyrmgate.app.lock");
    // The program inside the bundle, which a new bundle must hold, executable.
    static inline const QString kProgram = QStringLiteral("Contents/MacOS/Wyrmgate");
    static inline const QString kBusyReason = QStringLiteral("another update is under way");

    explicit UpdateSwap(FileOperations& files, Mode mode = Mode::InPlace);
    [[nodiscard]] Outcome swap(const QString& applicationFolder);

    // The check a swap makes of the new bundle in "newversion" (its signed
    // list and every file, and a version newer than the installed one), made
    // by path with this process's rights and nothing moved. True when it holds
    // or there is no new bundle; otherwise reason() says why not. The same
    // check as the swap's (verifyContents and the program's execute bit).
    // A check that fails because another run installed the new version
    // meanwhile (the new bundle is gone, or the installed version changed
    // during the check) holds, with overtaken() true.
    [[nodiscard]] bool checkNewBundle(const QString& applicationFolder);
    [[nodiscard]] bool overtaken() const { return m_overtaken; }

    // The version a new bundle must be newer than: the newer of this program's
    // own and the one the installed bundle's signed list names.
    [[nodiscard]] UpdateSignature::Version installedVersion(const QString& installedBundle);

    // Why the last swap refused the new bundle or could not copy it; empty otherwise.
    [[nodiscard]] const QString& reason() const { return m_reason; }

    // Exit codes of the privileged swap run.
    [[nodiscard]] static int exitCodeFor(Outcome outcome);
    [[nodiscard]] static Outcome outcomeForExitCode(int code);

private:
    void discard(const QString& folder);
    // The signed version of a bundle's list, when its signature holds.
    [[nodiscard]] std::optional<UpdateSignature::Version> signedVersionOf(const QString& bundle);
    // Whether the new bundle is of the very version the installed one is signed for.
    [[nodiscard]] bool isLeftoverOf(const QString& newBundle, const QString& installedBundle);
    // Removes "newversion" and everything in it.
    void clearNewFolder(const QString& app);
    // The signed check of gathered contents, and the program runnable.
    [[nodiscard]] bool holds(const UpdateSignature::Contents& contents, const UpdateSignature::Version& installed);

    FileOperations& m_files;
    Mode m_mode;
    QString m_reason;
    bool m_overtaken = false;
};

} // namespace wg
