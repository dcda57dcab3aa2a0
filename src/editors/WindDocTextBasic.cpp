/*
 * Shows a text file in one editable area and carries its text between file, control and printer.
 * Loading and saving return true for failure, after a box has told the user why.
 */
#include "editors/WindDocTextBasic.h"

#include "platform/WholeFileSave.h"
#include "ui_WindDocTextBasic.h"

#include "foundation/FileUtilities.h"
#include "platform/DialogService.h"
#include "platform/HandlerGuard.h"
#include "platform/RuntimeException.h"
#include "platform/Services.h"
#include "platform/gui/EditorText.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>

namespace wg {

WindDocTextBasic::WindDocTextBasic(QWidget* parent)
    : DocumentWindow(parent), ui(std::make_unique<Ui::WindDocTextBasic>())
{
    ui->setupUi(this);
    connectHandlers();
}

WindDocTextBasic::~WindDocTextBasic() = default;

void WindDocTextBasic::connectHandlers()
{
    connectHandler(ui->TextArea, &QPlainTextEdit::textChanged, this, &WindDocTextBasic::TextArea_TextChange);
}

QPlainTextEdit* WindDocTextBasic::textArea() const { return ui->TextArea; }

void WindDocTextBasic::TextArea_TextChange() { UpdateChangeCount(1); }

void WindDocTextBasic::setContents(const QString& contents)
{
    EditorText::setPlainText(*ui->TextArea, contents);
    // Counts the change here as well, so the document is marked edited without relying on the
    // control's signal.
    UpdateChangeCount(1);
}

QString WindDocTextBasic::getContents() const { return EditorText::of(*ui->TextArea); }

bool WindDocTextBasic::Event_LoadDocument(const QString& file)
{
    const QFileInfo info(file);
    QFile in(file);
    // This open only tests that the file can be read and supplies the reason for the message; the
    // text is read by path below, once this handle is closed.
    if (const QString reason = openForReading(in); !reason.isEmpty()) {
        Services::dialogs().failureBox(unreadableMessage(file, reason));
        return true;
    }
    in.close();
    QString text;
    try {
        text = FileUtilities::getTextFromFile(FolderItem(info.absoluteFilePath()));
    } catch (const IOException& e) {
        Services::dialogs().failureBox(e.Message);  // a read that failed part-way shows nothing
        return true;
    }
    // One character replaces one, so an empty line survives: "a\r\rb" becomes "a\n\nb".
    text.replace(u'\r', u'\n');  // the reader made every line end a CR
    EditorText::setPlainText(*ui->TextArea, text);
    return false;
}

bool WindDocTextBasic::Event_SaveDocument(const QString& file)
{
    // The output is UTF-8 whatever encoding was read, so "é" from a Windows-1252 file grows from
    // one byte to two.
    const WholeFileSave::Result saved = WholeFileSave::save(file, getContents().toUtf8());
    if (!saved) {
        Services::dialogs().failureBox(QStringLiteral("The file \"") + QFileInfo(file).fileName()
                                       + QStringLiteral("\" could not be saved: ") + saved.message);
        return true;
    }
    return false;
}

void WindDocTextBasic::Event_PrintDocument(QPainter& g, QPrinter& setup)
{
    // A temporary document is laid out to the page's printable area, which leaves the layout on
    // screen untouched.
    QTextDocument document;
    document.setPlainText(getContents());
    document.setPageSize(setup.pageRect(QPrinter::DevicePixel).size());
    document.drawContents(&g);
}

} // namespace wg
