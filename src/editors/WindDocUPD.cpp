/*
 * Edits an update script and runs it against the open documents or a chosen reference folder. The
 * constructor fills the target popup, and Run turns the selected row into an optional folder for
 * an interpreter that lives for that one run. Syntax colouring is separate: it needs the
 * definition loaded by Open and then follows the check box.
 */
#include "editors/WindDocUPD.h"

#include "ui_WindDocUPD.h"

#include "documents/DataFolder.h"
#include "editors/SyntaxHighlightEditField.h"
#include "editors/UpdateScriptDocuments.h"
#include "formats/HighlightDefinition.h"
#include "formats/UpdateInterpreter.h"
#include "platform/EventYield.h"
#include "platform/FolderItem.h"
#include "platform/DialogService.h"
#include "platform/HandlerGuard.h"
#include "platform/Services.h"
#include "platform/gui/MenuDispatch.h"
#include "platform/gui/PlainText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

namespace wg {

WindDocUPD::WindDocUPD(QWidget* parent) : TextDocumentWindow(parent), ui(std::make_unique<Ui::WindDocUPD>())
{
    ui->setupUi(this);
    setTextField(ui->FldText);
    ui->FldText->setSpellChecking(true);
    // This row carries no data, which BtnRun_Action reads as "no target folder".
    ui->PopupTargetFolder->addItem(QStringLiteral("Open Files"));
    ui->PopupTargetFolder->insertSeparator(1);
    ui->PopupTargetFolder->setCurrentIndex(0);
    PopupTargetFolder_Open();
    connectHandlers();
}

WindDocUPD::~WindDocUPD() = default;

SyntaxHighlightEditField* WindDocUPD::FldText() const { return ui->FldText; }
QPushButton* WindDocUPD::BtnRun() const { return ui->BtnRun; }
QComboBox* WindDocUPD::PopupTargetFolder() const { return ui->PopupTargetFolder; }
QCheckBox* WindDocUPD::CBSyntaxColor() const { return ui->CBSyntaxColor; }

void WindDocUPD::connectHandlers()
{
    connectHandler(ui->FldText, &SyntaxHighlightEditField::TextChange, this, &WindDocUPD::FldText_TextChange);
    connectHandler(ui->BtnRun, &QPushButton::clicked, this, &WindDocUPD::BtnRun_Action);
    connectHandler(ui->CBSyntaxColor, &QCheckBox::toggled, this, &WindDocUPD::CBSyntaxColor_Action);
    MenuDispatch::bind(this, QStringLiteral("EditFind"), [this] { _EditFind_Action(); });
}

void WindDocUPD::Open()
{
    std::unique_ptr<HighlightDefinition> definition = SyntaxHighlightEditField::loadDefinition(QStringLiteral("UpdateScript.xml"));
    if (!definition)
        return;
    // The field takes ownership of the definition. The check box state is applied straight after,
    // since no toggle has happened yet to apply it.
    ui->FldText->setSyntax(std::move(definition));
    CBSyntaxColor_Action();
}

void WindDocUPD::PopupTargetFolder_Open()
{
    // The reference versions were found at start-up; each row carries its index,
    // its folder's name shown as the Compare menu shows it.
    const qint32 last = DataFolder::getFolderItemCount();
    // The bound is inclusive: 2 adds folders 0, 1 and 2, and -1 adds none. Folder 0 sits in popup
    // row 2, after "Open Files" and the separator, so the index is stored as row data instead of
    // being worked out from the row.
    for (qint32 i = 0; i <= last; ++i)
        ui->PopupTargetFolder->addItem(PlainText::withStandIns(DataFolder::getFolderItemName(i), ui->PopupTargetFolder->font()),
                                       QVariant(i));
}

void WindDocUPD::CBSyntaxColor_Action()
{
    if (ui->CBSyntaxColor->isChecked())
        ui->FldText->ResumeHighlighting();
    else
        ui->FldText->PauseHighlighting();
}

void WindDocUPD::BtnRun_Action()
{
    const QVariant tag = ui->PopupTargetFolder->currentData();
    if (tag.isValid()) {
        const QString folder = DataFolder::getFolderItemReference(tag.toInt());
        // An empty reference leads to the same call as the "Open Files" row. The text is fetched
        // once per click, so later typing does not alter a script already running.
        runScript(getContents(), folder.isEmpty() ? std::nullopt : std::optional<FolderItem>(FolderItem(folder)));
    } else {
        runScript(getContents(), std::nullopt);
    }
}

void WindDocUPD::runScript(const QString& script, const std::optional<FolderItem>& folder)
{
    // Declared before the interpreter, which holds a pointer to it, so it is destroyed after it.
    UpdateScriptDocuments documents;
    UpdateInterpreter interpreter;
    interpreter.setHost(&documents);
    interpreter.setYield([] { EventYield::yieldNow(); });
    interpreter.setRawScript(script);
    interpreter.setTargetFolder(folder);
    interpreter.Run(QStringLiteral("Document"));
    // Failures are reported together in one box after the run ends, and a run without any shows
    // nothing.
    if (!interpreter.failures().isEmpty())
        Services::dialogs().failureBox(
            UpdateInterpreter::failureReport(QStringLiteral("The script skipped these lines:"), interpreter.failures()));
}

} // namespace wg
