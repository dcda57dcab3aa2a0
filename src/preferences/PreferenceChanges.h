#pragma once

#include <QObject>
#include <QString>

namespace wg {

// Tells windows that a stored setting they show has changed, whichever store
// or window wrote it. One object for the program, made on first use and never
// deleted; its signals may be emitted from any thread (receivers on the main
// thread get them queued).
class PreferenceChanges : public QObject {
    Q_OBJECT
public:
    [[nodiscard]] static PreferenceChanges& instance();

signals:
    // A game's alternate folder or its "Use Alternate Game Folder" tick was
    // stored: where that game is found may have changed. `game` is "NWN1" or "NWN2".
    void gameFolderChanged(const QString& game);

private:
    PreferenceChanges() = default;
};

} // namespace wg
