#pragma once

#include "platform/CiMap.h"
#include "platform/FolderItem.h"

#include <QString>

#include <optional>

namespace wg {

// Merges the configuration sets the user chose into the second game's own ini
// files just before the game starts, and makes a missing player folder with
// its subfolders and default ini files.
//
// Two phases. ReadConfigFiles reads the sets (player, camera, graphics,
// server; later ones win) into a store of file name -> section -> key ->
// value, each section routed to the file that receives it (GetFileForCategory).
// SaveAll then opens every target file once, writes only the values that
// differ from the file's, and saves each changed file once, with a one-time
// ".bak" copy beside it. A file where nothing changed is not rewritten, so it
// keeps its bytes and time stamp.
//
// File, section and key names match without regard to letter case, in the
// store and on disk ("NWN2.ini" and "nwn2.ini" are one target). Values are
// compared exactly: a change of letter case alone is written.
//
// One manager serves one start of the game: nothing empties the store.
// Main thread only; it never yields to the event loop. Errors other than those
// of the three default-file operations pass to the caller.
class NWN2IniManager {
public:
    using Section = CiMap<QString>;
    using File = CiMap<Section>;

    NWN2IniManager() = default;
    NWN2IniManager(const NWN2IniManager&) = delete;
    NWN2IniManager& operator=(const NWN2IniManager&) = delete;

    void SetNWNxFolder(const FolderItem& folder) { fNWNxFolder = folder; }
    void SetPlayerFolder(const FolderItem& folder) { fPlayerFolder = folder; }
    void SetAppFolder(const FolderItem& folder) { fAppFolder = folder; }
    void SetPlayerConfigFile(const FolderItem& file) { fPlayerConfigFile = file; }
    void SetCameraConfigFile(const FolderItem& file) { fCameraConfigFile = file; }
    void SetGraphicsConfigFile(const FolderItem& file) { fGraphicsConfigFile = file; }
    void SetServerConfigFile(const FolderItem& file) { fServerConfigFile = file; }

    // The stored value; the empty text when the file, section or key is absent.
    [[nodiscard]] QString Key(const QString& file, const QString& section, const QString& key) const;
    [[nodiscard]] QString Key(const QString& file, const QString& section, qint32 key) const;
    // Stores a value (the program's `=Key`), replacing an earlier one.
    void Key(const QString& file, const QString& section, const QString& key, const QString& value);

    // Reads the given sets that exist, in the order player, camera, graphics, server.
    void ReadConfigFiles();
    // Reads one set into the store; a set that does not open adds nothing.
    void ReadCFG(const FolderItem& file);
    // Writes the store into the target files. A value holding the player-folder
    // token while no player folder is set raises RuntimeException before any
    // file is touched.
    void SaveAll();

    // The target file of a store file name (whether or not it exists): the two
    // game files in the player folder, the extender's files in its folder,
    // "nwnpatch.ini" in the application folder; null for any other name or an
    // unset folder.
    [[nodiscard]] FolderItem getFolderItemForINIFile(const QString& name) const;
    // Replaces every "%CurrPlayerFolder%" (any letter case) by the player
    // folder's absolute path.
    [[nodiscard]] QString ParseTokens(const QString& value) const;
    // The routing of a set's section: the file that receives its keys; the
    // empty text for none ("InstalledPlugins", the nameless section).
    [[nodiscard]] static QString GetFileForCategory(const QString& section);

    // Creates the player folder (one level), its 27 subfolders and the two
    // default ini files; false when there is no player folder afterwards.
    // These three catch every error: a failure leaves what was made.
    bool CreateDefaultPlayerFolder();
    void CreateDefaultNWN2ini(const FolderItem& folder);
    void CreateDefaultNWN2Playerini(const FolderItem& folder);

    // The store, for reading (null before the first store).
    [[nodiscard]] const std::optional<CiMap<File>>& settings() const { return Settings; }

private:
    std::optional<CiMap<File>> Settings;
    FolderItem fPlayerConfigFile;
    FolderItem fServerConfigFile;
    FolderItem fCameraConfigFile;
    FolderItem fAppFolder;
    FolderItem fPlayerFolder;
    FolderItem fNWNxFolder;
    FolderItem fGraphicsConfigFile;
};

} // namespace wg
