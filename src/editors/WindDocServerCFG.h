#pragma once

#include "editors/WindDocCFG.h"

#include <memory>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

namespace Ui {
class WindDocServerCFG;
}

namespace wg {

struct ServerCFGBinding;

// The server settings window: edits one server configuration set (a
// ".server.cfg" file in "Configs_Server") with the game server's options and
// the server extender's ini files as sections. A fixed-size window of general
// fields over five tab pages; every bound control stores its value in BaseCFG
// as it changes (ServerCFGBindings names the key of each), and nothing reaches
// the file before a save. The database choice writes the two plug-ins' "class"
// keys and its log level their two "loglevel" keys.
//
// FldText lies outside the visible area: it is the document's text contents
// for setContents/getContents, Print and Find, and never holds the settings.
// Sets hold server passwords, so a save leaves the file readable by its owner
// only. Main thread.
class WindDocServerCFG : public WindDocCFG {
    Q_OBJECT
public:
    explicit WindDocServerCFG(QWidget* parent = nullptr);
    ~WindDocServerCFG() override;

    void setContents(const QString& contents) override;
    [[nodiscard]] QString getContents() const override;

    // Fills every bound control from ImportCFG while it exists, else from
    // BaseCFG, then the database choice and the log level; drops ImportCFG.
    void LoadConfigToFields();
    // Shows the database rows of the chosen plug-in and stores both classes.
    void UpdateSQLChoiceDisplay();

    bool _EditFind_Action();
    bool _EditFindAgain_Action();

    void fieldGamePort_TextChange();
    void CBDisableAutoSave_Action();
    void PopupMenuDatabase_Change();
    void PopupMenuLoglevel_Change();
    void Btnsqlitefile_Action();
    void FldText_TextChange();
    void BevelSave_Action();
    void BevelClose_Action();
    void BevelCancel_Action();
    void BevelImportSettings_Action();

protected:
    [[nodiscard]] bool Event_LoadDocument(const QString& file) override;
    [[nodiscard]] bool Event_SaveDocument(const QString& file) override;
    void Event_PrintDocument(QPainter& g, QPrinter& setup) override;

private:
    void connectHandlers();
    // The plain store of a row: its text or box state under its section/key.
    void storeBinding(const ServerCFGBinding& row);
    void loadBinding(const ServerCFGBinding& row);
    [[nodiscard]] QLineEdit* fieldOf(const ServerCFGBinding& row) const;
    [[nodiscard]] QCheckBox* boxOf(const ServerCFGBinding& row) const;

    std::unique_ptr<Ui::WindDocServerCFG> ui;
};

} // namespace wg
