#pragma once

#include <QThread>

namespace wg {

// The resource loader: its body loads the manager that
// NWNResourceManager::NWN1ResourceManager holds when the body starts, unless
// that manager is already loading. It runs below normal priority so the main
// thread stays responsive, deletes itself when done, and hands an error that
// escapes the load to the error sink on the main thread.
class LoadNWN1ResourcesThread final : public QThread {
public:
    // Creates and starts a loader; nothing keeps a reference to it.
    static void startDetached();
    // Waits for every loader started so far (for shutdown and tests).
    static void waitForAll();

protected:
    void run() override;
};

} // namespace wg
