#pragma once

#include "documents/DocumentWindow.h"
#include "formats/INI.h"

#include <QString>

#include <functional>
#include <memory>

class QCheckBox;
class QLineEdit;

namespace wg {

class FolderItem;

// The base of the settings document windows (player, graphics, server and
// camera sets). A window edits one configuration set held in BaseCFG and binds
// its controls to section/key values through the loaders and savers below:
//
//  - A window's fill calls a loader per control. The loader sets the control's
//    value through ControlValues, which raises the control's change signal even
//    when the value is unchanged, so the control's handler runs and calls the
//    matching saver: that write-back is what carries imported values and
//    defaults into BaseCFG.
//  - A saver stores a value only when it differs from BaseCFG's, compared
//    exactly (a case-only edit is an edit), and marks the document edited.
//  - Every loader and storing saver whitelists its key in BaseCFG, so a save
//    writes only the keys the window binds.
//  - The imports read the game's or the server extender's ini files into
//    ImportCFG; while it exists the loaders read from it instead of BaseCFG,
//    and the window's fill drops it as its last step.
//
// The operations require BaseCFG (a NilObjectException otherwise) and report
// failures to the error chain as "WindDocCFG.<operation>". Main thread only.
class WindDocCFG : public DocumentWindow {
    Q_OBJECT
public:
    explicit WindDocCFG(QWidget* parent = nullptr);
    ~WindDocCFG() override;

    // The document's values; replaced by every load.
    std::unique_ptr<INI> BaseCFG;
    // True only while a subclass's load fills the controls.
    bool bLoading = false;
    // Values gathered by the current import; absent otherwise.
    std::unique_ptr<INI> ImportCFG;
    // Whether the latest import read at least one key.
    bool bChangedini = false;

    // Sets the field's text from section/key (ImportCFG first, else BaseCFG);
    // an empty value takes the non-empty default, which is stored in BaseCFG.
    // Marks the document edited when BaseCFG then differs from the field.
    virtual void LoadFieldFromIniData(QLineEdit* field, const QString& section, const QString& key,
                                      const QString& defaultValue);
    // Stores the field's text (see the string form).
    virtual void OnChangeFieldSaveIniData(QLineEdit* field, const QString& section, const QString& key,
                                          const QString& format);
    // Stores "1" checked, "0" unchecked (swapped when inverted), "" mixed.
    virtual void OnChangeFieldSaveIniData(QCheckBox* box, const QString& section, const QString& key, bool inverted);
    // Sets the box from section/key: "1"/"TRUE" on, "0"/"FALSE" off (trimmed,
    // any case; swapped when inverted), anything else mixed. Defaults as for a
    // text field. Marks the document edited when BaseCFG's text is not the
    // canonical text of the state shown ("1", "0" or "").
    virtual void LoadFieldFromIniData(QCheckBox* box, const QString& section, const QString& key,
                                      const QString& defaultValue, bool inverted);
    // Stores the value when it differs from BaseCFG's (compared exactly),
    // marking the document edited. A non-empty format is a numeric mask of
    // "#", "0" and "." (NumberText::Format) applied to the number the value
    // begins with; the comparison is made before formatting.
    virtual void OnChangeFieldSaveIniData(const QString& value, const QString& section, const QString& key,
                                          const QString& format);
    // The value from ImportCFG when it exists (even when it lacks the key),
    // else from BaseCFG; no default, no mark. Whitelists the key.
    virtual QString LoadStringFromIniData(const QString& section, const QString& key);
    // Asks for a folder holding the game's "nwn2.ini" and "nwn2player.ini"
    // and reads both into ImportCFG. Cancelling reads nothing.
    virtual void ImportConfigFromFolder();
    // Copies every key of the file into ImportCFG (created first, even when
    // the file cannot be read); keys above the first section header go under
    // `name` when it is not empty. True when at least one key was copied.
    virtual bool ReadCFG(const FolderItem& file, const QString& name);
    // Asks for a server-extender folder and reads its "nwnx.ini" (and the
    // game's two files from the folder its "nwn2" key names) and the plug-in
    // ini files into ImportCFG.
    virtual void ImportNWNxConfigFromFolder();

    // Whether the latest import's folder choice was cancelled.
    [[nodiscard]] bool importCancelled() const { return m_importCancelled; }

    // The window's fill: every bound control from ImportCFG when present,
    // else from BaseCFG, ending by dropping ImportCFG. Each window has one.
    virtual void LoadConfigToFields() {}

protected:
    // A window made without a file (a new, untitled set) starts from an empty
    // set filled with the window's defaults, unedited; saving asks for a file.
    void Open() override;
    // Replaces BaseCFG with the set file opened without creating it; false
    // when it cannot be opened (BaseCFG is then a new, empty INI).
    [[nodiscard]] bool openBaseCFG(const QString& file);
    // Writes BaseCFG to `file` only (a Save As or Save To target is written,
    // the opened file is not), atomically and without a backup. Says so in a
    // message and answers true when the write FAILED.
    [[nodiscard]] bool saveBaseCFG(const QString& file);
    // A configuration set shipped beside an installed program is read only:
    // its edits go to a set of the same name in the user's own folder of its
    // kind (made when missing), which is listed and chosen first from then on.
    [[nodiscard]] QString saveFileFor(const QString& file) override;
    // The import command shared by the windows: remembers and clears the
    // edited mark, runs `import`, then (unless cancelled) `refill` (which must
    // drop ImportCFG) and tells the user when the import read something and
    // left the document edited; otherwise puts the earlier mark back.
    void runImport(void (WindDocCFG::*import)(), const std::function<void()>& refill,
                   const std::function<void()>& afterRefill = {});

private:
    [[nodiscard]] INI& base();
    // The value of section/key in ImportCFG when it exists, else in BaseCFG.
    [[nodiscard]] QString sourceValue(const QString& section, const QString& key);
    [[nodiscard]] QString baseValue(const QString& section, const QString& key);
    // Puts a loader's default into BaseCFG, marking the document edited when
    // that changes its value.
    void storeDefault(const QString& section, const QString& key, const QString& value);
    // Reads one file of an import; failures are dropped.
    void readGuarded(const FolderItem& folder, const QString& fileName, const QString& name);

    bool m_importCancelled = false;
};

} // namespace wg
