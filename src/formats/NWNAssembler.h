#pragma once

#include "platform/FolderItem.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace wg {

class Dialogger;
class ProgressBar;

// The update-script interpreter as the assembler drives it: mode "Batch"
// edits 2DA tables, found in its cache, then in the assembly folder, then in
// the target folder of reference tables, and written back into the assembly
// folder.
class AssemblerScripts {
public:
    virtual ~AssemblerScripts() = default;
    virtual void setAssemblyFolder(const FolderItem& folder) = 0;
    virtual void setTargetFolder(const FolderItem& folder) = 0;
    // Keeps the script; clears the flags set before.
    virtual void setRawScript(const QString& script) = 0;
    virtual void setFlag(const QString& name, bool value) = 0;
    virtual void Run(const QString& mode) = 0;
    // Writes every cached table into the assembly folder and empties the
    // cache; answers the tables it could not write, each with its reason.
    virtual QStringList Batch2DADictSave() = 0;
    // The lines the last Run refused or could not carry out.
    [[nodiscard]] virtual QStringList failures() const { return {}; }
    // The SETRESREF text blocks of the last Run.
    [[nodiscard]] virtual QStringList notes() const { return {}; }
};

// The content assembler: walks a source folder of game content (links
// followed, no folder entered twice) and sorts its files by kind into an
// output folder: 2DA tables into the top "2DA" folder, blueprints and scripts
// into "Server", models, textures, sounds and effects into "Files", other
// kinds into "Other". A folder whose name ends in "-Hak" gets an output folder
// of its own, named without that ending. Entries whose name begins with "." or
// "-" or ends with "-" are passed over with their content. Update scripts
// (".upd") run against the gathered 2DA tables; talk-table entries from ".tlk"
// and "<strref>[.x].en.upt" files gather into one talk table, saved at the end
// when anything was recorded. The source folder is never changed; a copy onto
// a file of the same name replaces it (the later in listing order wins).
//
// One assembler serves one run. It borrows the talk table, the progress bar
// and the status callback its caller hands in; the caller outlives the run.
// Main thread only; the caller's yield runs after each entry.
class NWNAssembler {
public:
    NWNAssembler();
    ~NWNAssembler();
    NWNAssembler(const NWNAssembler&) = delete;
    NWNAssembler& operator=(const NWNAssembler&) = delete;

    // The caller's gathering table, used as it is. Without one the run makes
    // its own at the first entry: empty in custom mode, else the game's table
    // the settings name (one that is not named or cannot be read is told, and
    // the gathered entries are then the whole table).
    void setDialogger(Dialogger* table) { myDialogger = table; }
    // The table the run made for itself, for the caller to keep; none when it
    // was handed one or gathered nothing.
    [[nodiscard]] std::unique_ptr<Dialogger> takeDialogger();
    // A non-empty name switches custom mode on: the gathered table starts
    // empty and is saved as name + ".TLK". An empty name switches it off.
    void setCustomTalk(const QString& name);
    void setLanguage(const QString& language) { myLanguage = language; }
    void setFolderPlayer(const FolderItem& folder) { myFolderPlayer = folder; }
    void setFolderInput(const FolderItem& folder) { myFolderInput = folder; }
    void setFolderOutPut(const FolderItem& folder) { myFolderOutput = folder; }
    void setFolderTlk(const FolderItem& folder) { myFolderTlk = folder; }
    void setFolder2DAOutput(const FolderItem& folder) { myFolder2DAOutput = folder; }
    void setFolderVersionInput(const FolderItem& folder) { myFolderVersionInput = folder; }
    void setProgressBar(ProgressBar* bar) { myProgressBar = bar; }
    // Receives the status texts ("Processing <folder>", "Saving TLK data to ...").
    void setResultMessageTextField(std::function<void(const QString&)> label) { myTextMessageOutput = std::move(label); }
    // Opens the game's dialog talk table named by the settings into the
    // gathering table, which must be set.
    void setFolderItemVersionDialogTLK();
    // "BETA" (any case) gives "Beta", "ALPHA" "Alpha", anything else "Final".
    void setDevelopmentPhase(const QString& phase);
    [[nodiscard]] QString developmentPhase() const { return myDevPhase; }

    // Makes the interpreter at the first update script; the default is the
    // program's update-script interpreter in batch mode.
    void setScriptFactory(std::function<std::unique_ptr<AssemblerScripts>()> factory)
    {
        m_scriptFactory = std::move(factory);
    }
    // Runs after each folder entry and each talk-table entry.
    void setYield(std::function<void()> yield) { m_yield = std::move(yield); }

    // Walks the source, runs the scripts and saves the gathered tables. What
    // could not be taken (a file that could not be copied, with its reason;
    // script lines refused or failing, a script that failed, a talk table
    // that does not open, talk-table entry files out of range, a table that
    // could not be saved, a source or output folder that cannot be walked, the
    // game's talk table not named or unreadable) is skipped, the rest of the run goes on, and one
    // message at the end lists it (skipped()). A copy that finds the output
    // disk full ends the walk there (stopped()).
    void Assemble();
    [[nodiscard]] const QStringList& skipped() const { return m_skipped; }
    // True when the last run stopped early: a copy found the output disk full
    // (the rest was not taken; skipped() says so).
    [[nodiscard]] bool stopped() const { return m_stopped; }
    // Talk-table entry numbers stop below this (the custom table's offset).
    static constexpr qint64 kTalkEntryLimit = 16777216;

    // 1, 5, 10, 50 or 100: how often a folder of `count` entries shows progress.
    [[nodiscard]] static qint32 refreshInterval(qint32 count);
    // "Missing", "Hidden", "Package", "Folder" or the upper-case extension.
    [[nodiscard]] static QString kindOf(const FolderItem& entry);
    // The entry number of a "<strref>[.x].en.upt" name; -1 when out of form
    // (numbers past 32 bits included). The run refuses kTalkEntryLimit and up.
    [[nodiscard]] static qint32 talkEntryNumber(const QString& fileName);

    FolderItem myFolder2DAOutput;  ///< kept for the caller; 2DA files go to the output's "2DA"

private:
    void AssembleContent(const FolderItem& source, const FolderItem& output, qint32 depth);
    void AssembleStatus(qint64 current, qint64 total, const QString& message);
    void OpenTlkFile();
    void SaveTlkFile();
    void OpenComparedTlkFile();
    // Makes the output's "2DA" folder and the interpreter; false, with why
    // and the system's error number, when the folder could not be made.
    [[nodiscard]] bool openScriptObject(QString& why, int& error);
    bool openSettingTalkTable(Dialogger& table);
    // Ends the walk at `file`, whose copy found the output disk full, and says so.
    void stopOnFullDisk(const FolderItem& file);
    // Lists `item` (a file, or each file of a package) as not copied because
    // the output folder `folder` could not be made in `output`; a full disk
    // stops the walk.
    void folderNotMade(const FolderItem& item, const QString& folder, const FolderItem& output, const QString& why,
                       int error);
    // The files below `folder` that the walk would take into an output made
    // for it, as paths below it, in name order; at most `limit` + 1 of them.
    void takenFilesBelow(const FolderItem& folder, const QString& below, qint32 depth, qsizetype limit,
                         QSet<QString>& walked, QStringList& names);
    // Copies the file into the output's group folder; what fails is skipped
    // with its reason, and a full disk stops the walk.
    void copyToGroup(const FolderItem& file, const FolderItem& output, const QString& group, bool removeHiddenTwin);
    void runScript(const FolderItem& file);
    void takeTalkEntry(const FolderItem& file);
    void mergeTalkTable(const FolderItem& file);
    void yieldNow() const;

    Dialogger* myDialogger = nullptr;  ///< the gathering table, borrowed or owned by m_ownDialogger
    std::unique_ptr<Dialogger> m_ownDialogger;
    FolderItem myFolderInput;
    FolderItem myFolderOutput;
    FolderItem myFolderTlk;
    FolderItem myFolderPlayer;
    ProgressBar* myProgressBar = nullptr;
    std::function<void(const QString&)> myTextMessageOutput;
    bool bUseCustomTlk = false;
    QString myCustomTlkName;
    QString myLanguage;
    FolderItem myFolderVersionInput;
    FolderItem myFolderItemVersionDialogTlk;
    bool bTLKCreated = false;
    QString myDevPhase;
    std::unique_ptr<AssemblerScripts> ScriptObject;
    std::unique_ptr<Dialogger> myComparedDialogger;
    bool bHaveComparisonTLK = false;
    std::function<std::unique_ptr<AssemblerScripts>()> m_scriptFactory;
    std::function<void()> m_yield;
    QSet<QString> m_walked;  ///< real paths of the folders this run entered
    QStringList m_skipped;
    bool m_stopped = false;  ///< the output disk took no more; the walk ends
    QStringList m_notes;  ///< the scripts' SETRESREF texts, shown in one message at the end
};

} // namespace wg
