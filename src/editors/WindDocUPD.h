#pragma once

#include "editors/TextDocumentWindow.h"

#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace Ui {
class WindDocUPD;
}

namespace wg {

class FolderItem;
class SyntaxHighlightEditField;

// The update-script window: the script as text in a syntax-colouring field,
// a Run button, a target popup ("Open Files" or one of the reference
// versions in "Data") and a "Syntax Color" check box. Run hands the field's
// current text to a fresh interpreter in mode "Document": with "Open Files"
// it edits the 2DA windows already open under the script's table names,
// with a reference version it opens that version's tables in windows not
// tied to their files. Running writes nothing and leaves the document's
// change count alone.
class WindDocUPD : public TextDocumentWindow {
    Q_OBJECT
public:
    explicit WindDocUPD(QWidget* parent = nullptr);
    ~WindDocUPD() override;

    [[nodiscard]] SyntaxHighlightEditField* FldText() const;
    [[nodiscard]] QPushButton* BtnRun() const;
    [[nodiscard]] QComboBox* PopupTargetFolder() const;
    [[nodiscard]] QCheckBox* CBSyntaxColor() const;

    void BtnRun_Action();
    void CBSyntaxColor_Action();
    void runScript(const QString& script, const std::optional<FolderItem>& folder);

protected:
    void Open() override;

private:
    void connectHandlers();
    void PopupTargetFolder_Open();

    std::unique_ptr<Ui::WindDocUPD> ui;
};

} // namespace wg
