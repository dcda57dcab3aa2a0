#include "panes/WindDocLNG.h"

#include "ui_WindDocLNG.h"

#include "formats/TwoDayer.h"
#include "foundation_gui/ListBoxWPaste.h"
#include "panes/LanguageWordModel.h"
#include "platform/DialogService.h"
#include "platform/FolderItem.h"
#include "platform/HandlerGuard.h"
#include "platform/Services.h"
#include "platform/gui/EditorText.h"
#include "platform/gui/SpellCheckHighlighter.h"
#include "platform/gui/WindowTitle.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QScrollBar>

namespace wg {

namespace {
// The 52 letters in the order of their fields: upper case, then lower case.
QStringList letters()
{
    QStringList all;
    for (char16_t c = u'A'; c <= u'Z'; ++c)
        all << QString(QChar(c));
    for (char16_t c = u'a'; c <= u'z'; ++c)
        all << QString(QChar(c));
    return all;
}

QString fieldName(const QString& letter)
{
    return (letter.at(0).isUpper() ? QStringLiteral("TextFieldUpper") : QStringLiteral("TextFieldLower")) + letter;
}
} // namespace

WindDocLNG::WindDocLNG(QWidget* parent)
    : DocumentWindow(parent)
    , ui(std::make_unique<Ui::WindDocLNG>())
    , m_words(new LanguageWordModel(m_table, this))
{
    ui->setupUi(this);
    ui->DocData->setModel(m_words);
    ui->DocData->setHasHeading(true);
    ui->DocData->setColumnWidths(QStringLiteral("*,*"));
    ui->DocData->setColumnsResizable(false);
    // A cell opens its editor on a click only (DocData_CellClick).
    ui->DocData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    enableSpellChecking(ui->SampleField);
    connectHandlers();
}

WindDocLNG::~WindDocLNG()
{
    // The list outlives the table it shows (children go after members): let go of it first.
    ui->DocData->setModel(nullptr);
}

QLineEdit* WindDocLNG::VersionField() const { return ui->VersionField; }
QLineEdit* WindDocLNG::BasedOnField() const { return ui->BasedOnField; }
QPlainTextEdit* WindDocLNG::SampleField() const { return ui->SampleField; }
QLabel* WindDocLNG::ExampleStatic() const { return ui->ExampleStatic; }
ListBoxWPaste* WindDocLNG::DocData() const { return ui->DocData; }

QLineEdit* WindDocLNG::letterField(const QString& letter) const
{
    if (letter.size() != 1 || letter.at(0).unicode() > 127 || !letter.at(0).isLetter())
        return nullptr;
    return findChild<QLineEdit*>(fieldName(letter));
}

void WindDocLNG::connectHandlers()
{
    connectHandler(ui->VersionField, &QLineEdit::textChanged, this, &WindDocLNG::VersionField_TextChange);
    connectHandler(ui->BasedOnField, &QLineEdit::textChanged, this, &WindDocLNG::BasedOnField_TextChange);
    connectHandler(ui->SampleField, &QPlainTextEdit::textChanged, this, &WindDocLNG::SampleField_TextChange);
    // TextFieldUpperA_TextChange … TextFieldLowerz_TextChange: each field passes its own letter.
    for (const QString& letter : letters()) {
        QLineEdit* field = letterField(letter);
        connectHandler(field, &QLineEdit::textChanged, this,
                       [field, letter](WindDocLNG* self) { self->ChangedLetterField(field, letter); });
    }
    ui->DocData->CellClick = [this](int row, int column, int x, int y) { return DocData_CellClick(row, column, x, y); };
    connectHandler(ui->DocData, &ListBox::CellLostFocus, this, &WindDocLNG::DocData_CellLostFocus);
    ui->DocData->CopyRows = [this] { return DocData_CopyRows(); };
    ui->DocData->CutRows = [this] { return DocData_CutRows(); };
    ui->DocData->PasteRows = [this] { return DocData_PasteRows(); };
}

void WindDocLNG::resizeEvent(QResizeEvent* event)
{
    DocumentWindow::resizeEvent(event);
    // Only the height changes: the word list takes what lies below its top,
    // and the status line keeps its place just below the bottom edge.
    const QSize area = centralWidget()->size();
    ui->DocData->setGeometry(0, 245, area.width(), qMax(area.height() - 245, 0));
    ui->StaticStatusMessage->move(210, area.height() + 24);
}

void WindDocLNG::markEdited()
{
    if (!bLoading)
        SetDocumentEdited(true);
}

void WindDocLNG::refreshPreview()
{
    ui->ExampleStatic->setText(KVRLanguageTranslate(EditorText::of(*ui->SampleField)));
}

void WindDocLNG::VersionField_TextChange()
{
    m_table.version = ui->VersionField->text();
    markEdited();
}

void WindDocLNG::BasedOnField_TextChange()
{
    m_table.basedOn = ui->BasedOnField->text();
    markEdited();
}

void WindDocLNG::SampleField_TextChange()
{
    refreshPreview();
}

void WindDocLNG::ChangedLetterField(QLineEdit* field, const QString& letter)
{
    setCipher(letter, field->text());
    markEdited();
}

QString WindDocLNG::getCipher(const QString& character, bool keep) const
{
    return m_table.getCipher(character, keep);
}

void WindDocLNG::setCipher(const QString& character, const QString& replacement)
{
    m_table.setCipher(character, replacement);
}

QString WindDocLNG::getWordLookup(const QString& word, bool keep) const
{
    return m_table.getWordLookup(word, keep);
}

void WindDocLNG::setWordLookup(const QString& word, const QString& translation)
{
    m_table.setWordLookup(word, translation);
}

bool WindDocLNG::openBase2DA(const QString& file, QString* why)
{
    // Read whole before it replaces the table shown, so a revert whose read
    // fails leaves the user's edits.
    auto table = std::make_unique<TwoDayer>();
    const QString failure = table->ReadForUser(file.isEmpty() ? FolderItem() : FolderItem(QFileInfo(file).absoluteFilePath()));
    if (!failure.isEmpty()) {
        if (why)
            *why = failure;
        return false;
    }
    Base2DA = std::move(table);
    return true;
}

void WindDocLNG::DisplayLanguage()
{
    const QScopedValueRollback loading(bLoading, true);
    mFileCompared.clear();
    if (!Base2DA)
        return;
    const int scroll = ui->DocData->verticalScrollBar()->value();
    m_table.load(*Base2DA);
    m_words->reload();
    ui->VersionField->setText(m_table.version);
    ui->BasedOnField->setText(m_table.basedOn);
    if (scroll < m_words->rowCount())
        ui->DocData->verticalScrollBar()->setValue(scroll);
}

void WindDocLNG::LoadCipherToFields()
{
    for (const QString& letter : letters())
        letterField(letter)->setText(getCipher(letter, true));
}

void WindDocLNG::Create2daFromData()
{
    // A cell being edited loses the focus, so its row is stored before the list is read.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    m_table.version = ui->VersionField->text();
    m_table.basedOn = ui->BasedOnField->text();
    Base2DA = m_table.toTwoDayer();
}

QString WindDocLNG::KVRLanguageTranslate(const QString& text) const
{
    return m_table.translate(text);
}

QString WindDocLNG::KVRLanguageTranslateWord(const QString& word) const
{
    return m_table.translateWord(word);
}

void WindDocLNG::SaveCellRow(int row)
{
    m_table.storeRow(row);
    refreshPreview();
    markEdited();
}

bool WindDocLNG::DocData_CellClick(int row, int column, int, int)
{
    ui->DocData->EditCell(row, column);
    return false;
}

void WindDocLNG::DocData_CellLostFocus(int row, int)
{
    SaveCellRow(row);
}

bool WindDocLNG::DocData_CopyRows()
{
    const int row = ui->DocData->ListIndex();
    if (row < 0)
        return true;
    QApplication::clipboard()->setText(ui->DocData->Cell(row, 0));
    return true;
}

bool WindDocLNG::DocData_CutRows()
{
    const int row = ui->DocData->ListIndex();
    if (row < 0)
        return true;
    DocData_CopyRows();
    m_words->removeWord(row);
    // The row above takes the selection; cutting the first row leaves none.
    ui->DocData->setListIndex(row - 1);
    markEdited();
    return true;
}

bool WindDocLNG::DocData_PasteRows()
{
    const QString text = QApplication::clipboard()->text();
    const int row = m_words->insertWord(ui->DocData->ListIndex() + 1, text);
    ui->DocData->setListIndex(row);
    markEdited();
    return true;
}

bool WindDocLNG::Event_LoadDocument(const QString& file)
{
    // A table that cannot be read (gone, a folder or a pipe, not a 2DA table,
    // or a read the system refused) is told as the 2DA window tells it.
    QString why;
    if (!openBase2DA(file, &why)) {
        Services::dialogs().failureBox(why);
        return true;
    }
    // Named once the table is read: a failed revert keeps the title.
    WindowTitle::setNamed(*this, QFileInfo(file).fileName());
    DisplayLanguage();
    LoadCipherToFields();
    return false;
}

bool WindDocLNG::Event_SaveDocument(const QString& file)
{
    Create2daFromData();
    return !Base2DA->Write(FolderItem(file));
}

void WindDocLNG::Event_PrintDocument(QPainter&, QPrinter&)
{
    // A language table prints nothing.
}

} // namespace wg
