#include "editors/TextDocumentWindow.h"

#include "documents/WindFindReplace.h"
#include "foundation/Windows1252.h"
#include "platform/DialogService.h"
#include "platform/EventYield.h"
#include "platform/FileRead.h"
#include "platform/Services.h"
#include "platform/WholeFileSave.h"
#include "platform/gui/EditorText.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTextDocument>

namespace wg {

TextDocumentWindow::TextDocumentWindow(QWidget* parent) : DocumentWindow(parent) {}

TextDocumentWindow::~TextDocumentWindow() = default;

void TextDocumentWindow::setTextField(QPlainTextEdit* field) { m_field = field; }

void TextDocumentWindow::FldText_TextChange() { UpdateChangeCount(1); }

void TextDocumentWindow::setContents(const QString& contents)
{
    // Texts made inside the program end their lines with CR; the field's own line end is LF.
    EditorText::setPlainText(*m_field, withFieldLineEnds(contents));
    SetDocumentEdited(true);
}

QString TextDocumentWindow::getContents() const { return EditorText::of(*m_field); }

QString TextDocumentWindow::withFieldLineEnds(const QString& text)
{
    QString out = text;
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(u'\r', u'\n');
    return out;
}

QString TextDocumentWindow::withWindowsLineEnds(const QString& text)
{
    return withFieldLineEnds(text).replace(u'\n', QStringLiteral("\r\n"));
}

bool TextDocumentWindow::Event_LoadDocument(const QString& file)
{
    // Read whole and checked: a read that fails part-way never shows the
    // first part as the file, for a save to write over it.
    QFile in(file);
    QByteArray bytes;
    QString reason = openForReading(in);
    if (reason.isEmpty())
        reason = FileRead::readRest(in, bytes);
    if (!reason.isEmpty()) {
        Services::dialogs().failureBox(unreadableMessage(file, reason));
        return true;
    }
    m_windows1252 = !isValidUtf8(bytes);
    const QString text = m_windows1252 ? Windows1252::decode(bytes) : QString::fromUtf8(bytes);
    EditorText::setPlainText(*m_field, withFieldLineEnds(text));
    return false;
}

bool TextDocumentWindow::Event_SaveDocument(const QString& file)
{
    const QString text = withWindowsLineEnds(getContents());
    const QByteArray bytes =
        m_windows1252 && Windows1252::canEncode(text) ? Windows1252::encode(text) : text.toUtf8();
    const WholeFileSave::Result saved = WholeFileSave::save(file, bytes);
    if (!saved) {
        Services::dialogs().failureBox(QStringLiteral("The file \"") + QFileInfo(file).fileName()
                                       + QStringLiteral("\" could not be saved: ") + saved.message);
        return true;
    }
    return false;
}

void TextDocumentWindow::printPages(QTextDocument& document, QPainter& g, QPrinter& setup)
{
    const QRectF page = setup.pageRect(QPrinter::DevicePixel);
    const QSizeF size(page.width(), page.height());
    document.documentLayout()->setPaintDevice(&setup);
    document.setPageSize(size);
    const int pages = std::max(1, document.pageCount());
    const int first = setup.fromPage() > 0 ? setup.fromPage() : 1;
    const int last = setup.toPage() > 0 ? std::min(setup.toPage(), pages) : pages;
    bool drawn = false;
    for (int p = first; p <= last; ++p) {
        if (drawn)
            setup.newPage();
        g.save();
        g.translate(0, -(p - 1) * size.height());
        const QRectF clip(0, (p - 1) * size.height(), size.width(), size.height());
        document.drawContents(&g, clip);
        g.restore();
        drawn = true;
        EventYield::yieldNow();
    }
}

void TextDocumentWindow::Event_PrintDocument(QPainter& g, QPrinter& setup)
{
    std::unique_ptr<QTextDocument> document(m_field->document()->clone());
    document->setDefaultFont(m_field->font());
    printPages(*document, g, setup);
}

bool TextDocumentWindow::_EditFind_Action()
{
    (void)WindFindReplace::showOn(m_field, m_field->textCursor().selectionStart(), true);
    return false;
}

bool TextDocumentWindow::_EditFindAgain_Action()
{
    // From the end of the selection, so a match still selected is not found twice.
    WindFindReplace::showOn(m_field, m_field->textCursor().selectionEnd(), false)->PerformFind();
    return false;
}

} // namespace wg
