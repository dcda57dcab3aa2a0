/*
 * Joins the form's text field to the text-document base class, whose edit and find handlers do the
 * work; this class only makes the connections.
 */
#include "editors/WindDocTXT.h"

#include "ui_WindDocTXT.h"

#include "platform/HandlerGuard.h"
#include "platform/gui/MenuDispatch.h"
#include "platform/gui/SpellCheckHighlighter.h"

#include <QPlainTextEdit>

namespace wg {

WindDocTXT::WindDocTXT(QWidget* parent) : TextDocumentWindow(parent), ui(std::make_unique<Ui::WindDocTXT>())
{
    ui->setupUi(this);
    // The field exists only after setupUi. Handlers are connected last, so setting up the field
    // cannot reach them.
    setTextField(ui->FldText);
    enableSpellChecking(ui->FldText);
    connectHandlers();
}

WindDocTXT::~WindDocTXT() = default;

QPlainTextEdit* WindDocTXT::FldText() const { return ui->FldText; }

void WindDocTXT::connectHandlers()
{
    connectHandler(ui->FldText, &QPlainTextEdit::textChanged, this, &WindDocTXT::FldText_TextChange);
    MenuDispatch::bind(this, QStringLiteral("EditFind"), [this] { _EditFind_Action(); });
    MenuDispatch::bind(this, QStringLiteral("EditFindAgain"), [this] { _EditFindAgain_Action(); });
}

} // namespace wg
