#pragma once

#include "archives/KEYItem.h"
#include "platform/CiMap.h"
#include "platform/FolderItem.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace wg {

class KEY;
class ProgressBar;

// The first game's resources under one name space: every entry of its KEY
// files ("chitin.key", "xp1.key", "xp2.key", "xp3.key", "xp2patch.key", a
// later file's entry replacing an earlier one) and every file of its override
// folder, each under its resource key "resref.ext" (letter case ignored).
// A lookup gives the override file when there is one, else the KEY entry.
//
// A load runs on the loader thread while the main thread may ask IsLoading;
// the flags are atomic and the dictionaries are guarded by one lock, so a
// lookup during a load sees a consistent (partial) state. Only one load runs
// on a manager at a time: a second one finds it loading and does nothing.
class ResourceManager {
public:
    explicit ResourceManager(const QString& gameType);
    virtual ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    [[nodiscard]] bool IsInited() const { return bInited.load(); }
    [[nodiscard]] bool IsLoading() const { return bCurrentlyLoading.load(); }

    // Starts a loader thread for the first game; nothing for any other game.
    void StartThreadLoadNWN1();
    // One full load on the calling thread. Does nothing when this manager is
    // already loading; the loading flag is cleared however the load ends.
    void LoadNWN1GameResources();
    // Reads one KEY file of the folder into the manager; true when it was read.
    bool _LoadKeyResourceFile(const FolderItem& folder, const QString& fileName);
    // Lists the override folder's files (subfolders too, no hidden files).
    virtual void _LoadNWN1OverrideResources();

    // Stores a KEY entry under its resource key (the KEY reader calls it).
    virtual void KeyItem(const QString& key, std::shared_ptr<wg::KEYItem> entry);

    // The resource's bytes, or none when neither dictionary holds the key. An
    // override file that exists but cannot be read raises IOException.
    [[nodiscard]] std::optional<QByteArray> getResData(const QString& key) const;
    // Its size; 0 when neither dictionary holds the key.
    [[nodiscard]] qint32 getResDataSize(const QString& key) const;

    // Kept for callers; loading does not move them.
    void setProgessBar(ProgressBar* bar) { ProgressBarDisplay = bar; }
    void setStaticText(std::function<void(const QString&)> label) { ProgressStaticDisplay = std::move(label); }

    [[nodiscard]] QString gameType() const { return sGameType; }
    [[nodiscard]] qint32 keyItemCount() const;
    [[nodiscard]] qint32 overrideFileCount() const;

private:
    std::atomic<bool> bInited{false};
    std::atomic<bool> bCurrentlyLoading{false};
    mutable QMutex m_lock;  ///< guards the dictionaries and aKeys
    QList<std::shared_ptr<KEY>> aKeys;
    std::optional<CiMap<std::shared_ptr<wg::KEYItem>>> dKeyItems;
    std::optional<CiMap<FolderItem>> dFiles;
    QString sGameType;
    ProgressBar* ProgressBarDisplay = nullptr;
    std::function<void(const QString&)> ProgressStaticDisplay;
};

} // namespace wg
