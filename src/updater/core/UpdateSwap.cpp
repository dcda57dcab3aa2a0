#include "updater/core/UpdateSwap.h"

#include "foundation/UpdateSignature.h"
#include "updater/core/FileOperations.h"
#include "updater/core/HelperFunctions.h"

namespace wg {

UpdateSwap::UpdateSwap(FileOperations& files)
    : m_files(files)
{
}

UpdateSwap::Outcome UpdateSwap::swap(const QString& applicationFolder)
{
    const QString app = applicationFolder.endsWith(u'/') && applicationFolder.size() > 1
        ? applicationFolder.chopped(1)
        : applicationFolder;
    if (app.isEmpty() || !m_files.exists(app))
        return Outcome::NothingToSwap;
    const QString newFolder = app + u'/' + kNewFolder;
    if (!m_files.exists(newFolder))
        return Outcome::NothingToSwap;
    const QString oldBundle = app + u'/' + kBundleName;
    const QString newBundle = newFolder + u'/' + kBundleName;
    if (!m_files.exists(newBundle))
        return Outcome::NothingToSwap;

    // Nothing is moved or emptied before the new bundle has passed its check.
    if (!UpdateSignature::verifyBundle(newBundle))
        return Outcome::Refused;

    const QString oldFolder = app + u'/' + kOldFolder;
    const QString keptBundle = oldFolder + u'/' + kBundleName;
    const bool oldInPlace = m_files.exists(oldBundle);
    if (m_files.exists(oldFolder)) {
        // A kept bundle is deleted only while another copy is in place.
        if (oldInPlace)
            HelperFunctions::EmptyFolder(oldFolder, m_files);
    } else if (!m_files.makeFolder(oldFolder)) {
        return Outcome::Retry;
    }

    if (oldInPlace) {
        m_files.rename(oldBundle, keptBundle);
        if (m_files.exists(oldBundle))
            return Outcome::Retry;
    }

    if (!m_files.rename(newBundle, oldBundle)) {
        if (!oldInPlace)
            return Outcome::Retry;
        return m_files.rename(keptBundle, oldBundle) ? Outcome::Retry : Outcome::Stop;
    }

    // The new bundle is in place: what is left of "newversion" is only litter,
    // so a failure to remove it does not undo the swap.
    HelperFunctions::EmptyFolder(newFolder, m_files);
    m_files.remove(newFolder);
    return Outcome::Done;
}

int UpdateSwap::exitCodeFor(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Done: return 0;
    case Outcome::NothingToSwap: return 3;
    case Outcome::Refused: return 4;
    case Outcome::Retry: return 1;
    case Outcome::Stop: return 2;
    }
    return 1;
}

UpdateSwap::Outcome UpdateSwap::outcomeForExitCode(int code)
{
    switch (code) {
    case 0: return Outcome::Done;
    case 2: return Outcome::Stop;
    case 3: return Outcome::NothingToSwap;
    case 4: return Outcome::Refused;
    default: return Outcome::Retry;
    }
}

} // namespace wg
