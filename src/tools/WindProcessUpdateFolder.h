#pragma once

#include "platform/FolderItem.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace Ui {
class WindProcessUpdateFolder;
}

namespace wg {

class Dialogger;

// The content-merge window ("Process Source Folder"): a source and an output
// folder, the source's entries with a check box each (unticking renames the
// entry on disk with a leading "-", ticking removes it), the talk-table
// choice and the development phase. The assemble button empties the output
// folder and runs the content assembler into it. At most one exists; it keeps
// the talk table of its last run. Main thread only.
class WindProcessUpdateFolder : public QWidget {
    Q_OBJECT
public:
    // The single instance, created on first use; shown and brought to the front.
    static WindProcessUpdateFolder* showSingle();
    [[nodiscard]] static WindProcessUpdateFolder* instance();

    explicit WindProcessUpdateFolder(QWidget* parent = nullptr);
    ~WindProcessUpdateFolder() override;

    // Why a run into `output` from `source` is refused, or none: the output's
    // name must hold the word "output" (any case), and the output must not be
    // the source, hold it or lie inside it, since the run empties it.
    [[nodiscard]] static std::optional<QString> refusal(const FolderItem& source, const FolderItem& output);

    // ---- Handlers (connected in connectHandlers) ----------------------------
    void Event_Open();
    void EditFolderSource_TextChange();
    void ButtonSourceFolder_Action();
    void ButtonOutputFolder1_Action();
    void ButtonSourceFolder1_Action();
    void ButtonSourceFolder11_Action();
    void CBCustomTLK_Action();
    void FileLister1_CellAction(int row, int column);
    void PhasePopupMenu_Change();
    void BtnAssembleContent_Action();

    // The merge run, with the two folder fields' stored paths.
    void AssembleContent(const QString& source, const QString& output);

    [[nodiscard]] Dialogger* dialogObject() const { return DialogObject.get(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void connectHandlers();
    void OpenTlkFile();
    static FolderItem resolveField(const QString& text);
    static void showFolder(const QString& text);

    std::unique_ptr<Ui::WindProcessUpdateFolder> ui;
    bool bLoading = false;
    bool m_opened = false;
    std::unique_ptr<Dialogger> DialogObject;  ///< the talk table of the last run
    static QPointer<WindProcessUpdateFolder> s_instance;
};

} // namespace wg
