/*
 * Gives the script window its syntax colouring when it opens and a menu command that rewrites the
 * whole text by patterns read from a file. The command passes the patterns one by one to
 * ReplaceValues, which reads the text afresh, so a later pattern works on what the earlier ones
 * left.
 */
#include "editors/WindDocNSS.h"

#include "ui_WindDocNSS.h"

#include "editors/SyntaxHighlightEditField.h"
#include "formats/HighlightDefinition.h"
#include "editors/ReplaceAllFile.h"
#include "platform/FolderItem.h"
#include "platform/DialogService.h"
#include "platform/HandlerGuard.h"
#include "platform/RuntimeException.h"
#include "platform/Services.h"
#include "platform/SpecialFolders.h"
#include "platform/gui/MenuDispatch.h"

#include <QRegularExpression>
#include <QTextCursor>

namespace wg {

WindDocNSS::WindDocNSS(QWidget* parent) : TextDocumentWindow(parent), ui(std::make_unique<Ui::WindDocNSS>())
{
    ui->setupUi(this);
    setTextField(ui->FldText);
    connectHandlers();
}

WindDocNSS::~WindDocNSS() = default;

SyntaxHighlightEditField* WindDocNSS::FldText() const { return ui->FldText; }

void WindDocNSS::connectHandlers()
{
    connectHandler(ui->FldText, &SyntaxHighlightEditField::TextChange, this, &WindDocNSS::FldText_TextChange);
    MenuDispatch::bind(this, QStringLiteral("EditFind"), [this] { _EditFind_Action(); });
    MenuDispatch::bind(this, QStringLiteral("EditScriptUpdateSyntax"), [this] { _EditScriptUpdateSyntax_Action(); });
}

void WindDocNSS::Open()
{
    // A definition that can't be loaded leaves the field without this colouring; the window opens
    // all the same.
    if (std::unique_ptr<HighlightDefinition> definition =
            SyntaxHighlightEditField::loadDefinition(QStringLiteral("NWScript.xml")))
        ui->FldText->setSyntax(std::move(definition));
}

bool WindDocNSS::_EditScriptUpdateSyntax_Action()
{
    const FolderItem file =
        FolderItem(SpecialFolders::ApplicationFolder()).Child(QStringLiteral("Data")).Child(QStringLiteral("ReplaceAll.xml"));
    // Stays empty when reading gives no list, which ends the command quietly below; only an
    // IOException is shown in a message.
    std::optional<QList<ReplaceAllFile::Pattern>> patterns;
    try {
        patterns = ReplaceAllFile::read(file);
    } catch (const IOException& e) {
        Services::dialogs().failureBox(e.Message);
        return false;
    }
    if (!patterns)
        return false;
    for (const ReplaceAllFile::Pattern& pattern : *patterns) {
        // A pattern the engine rejects ends the command; the earlier ones stay applied.
        if (!QRegularExpression(pattern.find).isValid())
            return false;
        ReplaceValues(pattern.find, pattern.replace, pattern.caseSensitive, pattern.replaceAll);
    }
    return true;
}

void WindDocNSS::ReplaceValues(const QString& find, const QString& replacement, bool caseSensitive, bool replaceAll)
{
    const auto replaced = ReplaceAllFile::replace(getContents(), {find, replacement, caseSensitive, replaceAll});
    // No result, or one identical to the present text, leaves the document alone, so no empty undo
    // step appears.
    if (!replaced || *replaced == getContents())
        return;
    // One edit step over the whole text, so Undo takes it back at once.
    QTextCursor cursor(ui->FldText->document());
    // Inserting over a selection goes through the undo history, which setPlainText would clear.
    cursor.select(QTextCursor::Document);
    cursor.insertText(*replaced);
}

} // namespace wg
