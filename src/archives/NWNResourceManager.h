#pragma once

#include <memory>

namespace wg {

class ResourceManager;

// The program's one resource manager of the first game and its start-up
// loads. The start functions return at once; the load goes on in the loader
// thread (LoadNWN1ResourcesThread).
namespace NWNResourceManager {

// The manager that the last start created, or nullptr. Safe from any thread.
[[nodiscard]] std::shared_ptr<ResourceManager> NWN1ResourceManager();
void setNWN1ResourceManager(std::shared_ptr<ResourceManager> manager);

// Creates a manager for "NWN1", makes it NWN1ResourceManager and starts its
// loader thread.
void LoadNWN1Resources();
// The same: there is no loader of the second game's resources, so this starts
// a first-game load too.
void LoadNWN2Resources();

// The start-up step: LoadNWN1Resources when the first game's setting
// GameAutoLoadResources is on, then LoadNWN2Resources when the second game's
// is on (the second load replaces the first). The caller reads the settings,
// so the archive classes reach no settings store.
void GameAutoLoadResources(bool nwn1, bool nwn2);

// Waits for every loader thread started so far (at quit, and in tests).
void waitForLoaders();

} // namespace NWNResourceManager

} // namespace wg
