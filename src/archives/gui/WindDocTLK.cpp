/*
 * Shows one talk-table entry at a time and carries its edits, comparison, exports and printing. A
 * number typed or stepped in the offset field goes through viewOffset, which turns it into a plain
 * index, fetches the entry from m_table and fills the text, sound and status controls. Typing
 * comes back through FldText_TextChange and ChangeStringValue, which store the text in m_table
 * under intCurrentOffset. The file is written later, by Event_SaveDocument. A second table,
 * m_compared, is held while a reference version is selected, and viewOffset and SaveDiffs use it.
 */
#include "archives/gui/WindDocTLK.h"

#include "ui_WindDocTLK.h"

#include "documents/FileTypes.h"
#include "documents/frmProgress.h"
#include "formats/Dialogger.h"
#include "foundation/KestinUtilities.h"
#include "platform/DialogService.h"
#include "platform/EventYield.h"
#include "platform/FolderItem.h"
#include "platform/HandlerGuard.h"
#include "platform/RuntimeException.h"
#include "platform/Services.h"
#include "platform/SpecialFolders.h"
#include "platform/gui/ControlAnchor.h"
#include "platform/gui/EditorText.h"
#include "platform/gui/MenuDispatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTextDocument>

#include <limits>

namespace wg {

namespace {
// The distance between an entry's plain index and its custom-table reference: entry 5 is 16777221.
// It sets the arrows' lower bound here; conversion itself is left to Dialogger::ConvertOffset.
constexpr qint32 kCustomBase = 16777216;
}

WindDocTLK::WindDocTLK(QWidget* parent) : DocumentWindow(parent), ui(std::make_unique<Ui::WindDocTLK>())
{
    ui->setupUi(this);
    resize(547, 396);
    centralWidget()->resize(547, 396);
    QFont font = ui->FldText->font();
    // Event_PrintDocument takes its font from this field, so a change of size here changes the
    // printed pages too.
    font.setPointSize(12);
    ui->FldText->setFont(font);
    // Thirteen digits at most, as the field's mask admits.
    ui->EditOffset->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,13}")), ui->EditOffset));
    ControlAnchor::anchor(ui->FldText, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    ControlAnchor::anchor(ui->ProgressLoading, Qt::RightEdge | Qt::BottomEdge);
    ControlAnchor::anchor(ui->StaticStatusMessage, Qt::LeftEdge | Qt::BottomEdge);
    // Owned here and lent to m_table as a plain pointer during long runs, so it has to be detached
    // before either of the two goes away.
    m_progress = std::make_unique<ProgressBarAdapter>(ui->ProgressLoading);
    connectHandlers();
}

WindDocTLK::~WindDocTLK()
{
    // Members are destroyed in reverse order of declaration, so m_progress goes before m_table.
    // Detaching first keeps the table from holding a pointer to a destroyed adapter.
    if (m_table)
        m_table->unsetProgessBar();
}

void WindDocTLK::connectHandlers()
{
    connectHandler(ui->FldText, &QPlainTextEdit::textChanged, this, &WindDocTLK::FldText_TextChange);
    // Losing the focus is seen through the fields' events.
    ui->EditOffset->installEventFilter(this);
    // Leaving a sound field runs the same handler as leaving the offset field: the entry is looked
    // up again and both sound fields are refilled from the table.
    ui->EditSoundLength->installEventFilter(this);
    ui->EditSoundResRef->installEventFilter(this);
    // The arrows are a spin box resting at 0: a step up or down is read and undone.
    connect(ui->UpDownArrows1, &QSpinBox::valueChanged, this, [this](int value) {
        if (value == 0)
            return;
        {
            // The reset is silent and comes before the handler, so the box is back at 0 for the
            // next step and its own reset is not taken for one. The direction is still known from
            // `value`: a step up arrives as 1 and ends in stepBy(1).
            const QSignalBlocker block(ui->UpDownArrows1);
            ui->UpDownArrows1->setValue(0);
        }
        runHandlerOf(this, [&] {
            if (value > 0)
                UpDownArrows1_Up();
            else
                UpDownArrows1_Down();
        });
    });
    connectHandler(ui->CheckboxCustom, &QCheckBox::toggled, this, &WindDocTLK::CheckboxCustom_Action);
    connectHandler(ui->PBSaveAllDiffs, &QPushButton::clicked, this, &WindDocTLK::PBSaveAllDiffs_Action);
    connectHandler(ui->PBSaveThisOffset, &QPushButton::clicked, this, &WindDocTLK::PBSaveThisOffset_Action);
    connectHandler(ui->PushButton1, &QPushButton::clicked, this, &WindDocTLK::PushButton1_Action);
    connectHandler(ui->PBSaveAllEntries, &QPushButton::clicked, this, &WindDocTLK::PBSaveAllEntries_Action);
    connectHandler(ui->PBSaveThisOffsetDialog, &QPushButton::clicked, this,
                   &WindDocTLK::PBSaveThisOffsetDialog_Action);
    MenuDispatch::bind(this, QStringLiteral("CompareExtractSQL"), [this] { (void)_CompareExtractSQL_Action(); });
}

bool WindDocTLK::eventFilter(QObject* watched, QEvent* event)
{
    // The event is acted on but not consumed. It still goes to the base class below, so the field
    // finishes its own focus handling.
    if (event->type() == QEvent::FocusOut &&
        (watched == ui->EditOffset || watched == ui->EditSoundLength || watched == ui->EditSoundResRef))
        runHandlerOf(this, [this] { EditOffset_LostFocus(); });
    return DocumentWindow::eventFilter(watched, event);
}

// --- numbers ------------------------------------------------------------------------------

QString WindDocTLK::formTag() const
{
    // The tag asks ConvertOffset for the custom reference; an empty tag asks for the plain index.
    return ui->CheckboxCustom->isChecked() ? QStringLiteral("Custom") : QString();
}

qint32 WindDocTLK::ConvertOffset(qint32 number, const QString& tag) const { return Dialogger::ConvertOffset(number, tag); }

qint32 WindDocTLK::readOffsetField() const
{
    const QString text = ui->EditOffset->text().trimmed();
    qint64 value = 0;
    qsizetype i = 0;
    for (; i < text.size() && text[i].isDigit(); ++i) {
        value = value * 10 + text[i].digitValue();
        // Tested after each digit, so the 64-bit value cannot overflow however long the text is.
        // "3000000000" passes the limit at its tenth digit and reads as 2147483647, while "12ab"
        // stops at the letter and reads as 12.
        if (value > std::numeric_limits<qint32>::max())
            return std::numeric_limits<qint32>::max();
    }
    return qint32(value);
}

// --- showing an entry ------------------------------------------------------------------------

QString WindDocTLK::viewOffset()
{
    const QString tag = formTag();
    // Both forms are worked out from this one reading: the plain index for lookups in m_table, and
    // the form chosen by the checkbox for the compared table and the returned text.
    const qint32 n = readOffsetField();
    qint32 index = ConvertOffset(n, QString());
    // The upper bound is applied before the lower one, so an empty table, whose maximum is 0,
    // still ends at index 1. With 500 entries, 900 becomes 500 and an empty field, read as 0,
    // becomes 1.
    if (index > intMaxTLKValue)
        index = intMaxTLKValue;
    if (index < 1)
        index = 1;
    // ChangeStringValue relies on these two together: the index is where typed text is stored, and
    // the string is what tells an edit from unchanged text. They must describe the same entry.
    intCurrentOffset = index;
    strCurrentString = m_table ? m_table->GetStringForIndex(index) : QString();
    // A text that could not be read is told each time, and its field stays
    // closed: it is not the entry's text, to be edited or saved as empty.
    const bool unread = m_table && !m_table->fileChanged() && !m_table->readFault().isEmpty();
    if (m_table && m_table->fileChanged() && !m_toldFileChanged) {
        m_toldFileChanged = true;  // once: every later entry would say the same
        Services::dialogs().failureBox(m_table->lastError());
    } else if (unread) {
        Services::dialogs().failureBox(m_table->readFault());
    }
    {
        // Filling the area fires textChanged. The flag keeps FldText_TextChange from treating that
        // as typing, and it returns to its former value when the block ends.
        const QScopedValueRollback setting(m_settingText, true);
        EditorText::setPlainText(*ui->FldText, strCurrentString);
    }
    // The offset field is closed when OpenTLK had nothing to show but an empty table. Testing it
    // keeps a lookup in that table from opening the text area.
    if (m_table && ui->EditOffset->isEnabled())
        ui->FldText->setEnabled(!unread);
    ui->EditSoundResRef->setText(m_table ? m_table->GetResRefForIndex(index) : QString());
    ui->EditSoundLength->setText(QString::number(m_table ? m_table->GetSoundLengthForIndex(index) : 0.0));
    const qint32 shown = ConvertOffset(n, tag);
    if (m_compared) {
        // A failed read counts as refused if it left an error and the file changed or the number
        // lies inside the table. With 100 entries compared, a failed read of 40 is refused; one of
        // 150 in an unchanged file is not, and goes on to the text comparison.
        QString other;
        const bool read = m_compared->GetStringForIndex(shown, other);
        ui->StaticStatusMessage->setVisible(true);
        // A text the compared table refuses to read is told, never counted as added.
        const bool refused = !read && !m_compared->lastError().isEmpty()
            && (m_compared->fileChanged() || (shown >= 0 && shown < m_compared->Count()));
        // The order of the cases matters. Against "Door", an empty compared text gives Added,
        // "Gate" gives Modified and "DOOR" gives Same, since letter case is ignored here. An empty
        // text against a filled one is Modified, and two empty ones are Same.
        if (refused)
            ui->StaticStatusMessage->setText(QStringLiteral("The talk table %1 cannot be read: %2")
                                                 .arg(strReadComparedTLKFile, m_compared->lastError()));
        else if (other.isEmpty() && !strCurrentString.isEmpty())
            ui->StaticStatusMessage->setText(QStringLiteral("Added"));
        else if (other.compare(strCurrentString, Qt::CaseInsensitive) != 0)
            ui->StaticStatusMessage->setText(QStringLiteral("Modified"));
        else
            ui->StaticStatusMessage->setText(QStringLiteral("Same"));
    } else {
        ui->StaticStatusMessage->setVisible(false);
    }
    return QString::number(shown);
}

// viewOffset reads the field before its result overwrites it, so the number is rewritten in the
// form the checkbox asks for: with the box clear, 16777221 becomes 5.
void WindDocTLK::showEntryIntoField() { ui->EditOffset->setText(viewOffset()); }

void WindDocTLK::EditOffset_LostFocus()
{
    // The sound fields lead here as well, so the event can arrive while the offset field is closed
    // and there is no entry to look up.
    if (!ui->EditOffset->isEnabled())
        return;
    showEntryIntoField();
}

void WindDocTLK::stepBy(int delta)
{
    // The step is taken in the form now chosen, so the lower bound below must be in that form too.
    const qint32 m = ConvertOffset(readOffsetField(), formTag());
    // Widened to 64 bits because a step up from 2147483647 would overflow 32. The clamp brings it
    // back into range.
    qint64 v = qint64(m) + delta;
    // The arrows stop at the first entry in either form.
    const qint64 lowest = ui->CheckboxCustom->isChecked() ? qint64(kCustomBase) + 1 : 1;
    // A step down from 1 gives 0 and returns to 1. With the box ticked, 16777217 steps to 16777216
    // and returns to 16777217.
    v = std::clamp<qint64>(v, lowest, std::numeric_limits<qint32>::max());
    // Must be written before the next call, which takes its number from the field and not from an
    // argument.
    ui->EditOffset->setText(QString::number(v));
    showEntryIntoField();
}

void WindDocTLK::UpDownArrows1_Up() { stepBy(1); }
void WindDocTLK::UpDownArrows1_Down() { stepBy(-1); }

void WindDocTLK::CheckboxCustom_Action()
{
    // An empty field stays empty; converted, it would read as 0 and turn into a number nobody
    // typed.
    if (ui->EditOffset->text().isEmpty())
        return;
    // The box has already changed when this runs, so formTag gives the new form: 5 becomes
    // 16777221 on ticking and 5 again on clearing. Both name the same entry, so nothing is looked
    // up.
    ui->EditOffset->setText(QString::number(ConvertOffset(readOffsetField(), formTag())));
}

// --- edits ---------------------------------------------------------------------------------------

void WindDocTLK::FldText_TextChange()
{
    if (m_settingText)
        return;
    ChangeStringValue();
}

void WindDocTLK::ChangeStringValue()
{
    // An index of -1 means no entry has been shown since the table was opened, so there is nothing
    // to store the text under.
    if (intCurrentOffset <= -1 || !m_table)
        return;
    const QString text = EditorText::of(*ui->FldText);
    // Exact comparison: a change of letter case alone is an edit too.
    if (text == strCurrentString)
        return;
    // Updated on each change, so the next one is compared with the latest text and not with the
    // file's. Typing a letter and deleting it again counts as two edits.
    strCurrentString = text;
    m_table->saveStringValueToDictionary(intCurrentOffset, strCurrentString, false);
    UpdateChangeCount(1);
}

QString WindDocTLK::getContents() const { return EditorText::of(*ui->FldText); }

void WindDocTLK::setContents(const QString& contents)
{
    // A closed field (no table, or a text that could not be read) takes nothing.
    if (!ui->FldText->isEnabled())
        return;
    // Stored as typing is, so a replace-all that reports a change made one.
    EditorText::setPlainText(*ui->FldText, contents);
}

// --- loading and saving ---------------------------------------------------------------------------

bool WindDocTLK::Event_LoadDocument(const QString& file)
{
    // The load and save events answer true for failure, the reverse of OpenTLK.
    if (OpenTLK(file))
        return false;
    Services::dialogs().fileFailureBox(file, m_openFailure);
    return true;
}

bool WindDocTLK::OpenTLK(const QString& file)
{
    m_openFailure.clear();
    {
        // Read before it replaces the table shown, so a revert whose read
        // fails leaves the user's edits.
        auto table = std::make_unique<Dialogger>();
        m_openFailure = table->openTLKFileForUser(file.isEmpty() ? FolderItem() : FolderItem(file));
        const bool opened = m_openFailure.isEmpty();
        if (opened) {
            // The old table is destroyed by the assignment below, so its progress bar is detached
            // first.
            if (m_table)
                m_table->unsetProgessBar();
            m_table = std::move(table);
            // The old index belongs to the old table. Until viewOffset sets a new one,
            // ChangeStringValue stores nothing.
            intCurrentOffset = -1;
            strReadTLKFile = QFileInfo(file).absoluteFilePath();
            // Lookups one after another read the same file: keep it open.
            m_table->bstreamkeepopen = true;
            // Opened before the first entry is shown, because viewOffset may close the text area
            // again if entry 1 cannot be read. It does so only when the offset field is already
            // enabled.
            ui->FldText->setEnabled(true);
            ui->EditOffset->setEnabled(true);
            ui->UpDownArrows1->setEnabled(true);
            ui->EditOffset->setText(QStringLiteral("1"));
            // Must be set before the entry is shown, since viewOffset limits the index by it.
            intMaxTLKValue = m_table->Count();
            showEntryIntoField();
            return true;
        }
    }
    if (m_table)
        return false;  // the table shown stays
    // A first open that fails leaves an empty table behind closed fields, so DialogObject is not
    // null afterwards. A further failure then returns above, with the fields still closed.
    m_table = std::make_unique<Dialogger>();
    ui->FldText->setEnabled(false);
    ui->EditOffset->setEnabled(false);
    ui->UpDownArrows1->setEnabled(false);
    {
        const QScopedValueRollback setting(m_settingText, true);
        ui->FldText->clear();
    }
    ui->EditOffset->clear();
    intMaxTLKValue = 0;
    strReadTLKFile.clear();
    intCurrentOffset = -1;
    return false;
}

bool WindDocTLK::Event_SaveDocument(const QString& file)
{
    if (!m_table)
        return true;
    if (m_table->WriteTLKFile(FolderItem(file)))
        return false;
    if (!m_table->lastError().isEmpty())
        Services::dialogs().fileFailureBox(file, m_table->lastError());
    return true;
}

// --- comparison ----------------------------------------------------------------------------------------

bool WindDocTLK::OpenComparedTLK(const QString& file, QString* why)
{
    // Opened as the document is: a reference that cannot be read leaves the
    // comparison as it was, and `why` says why.
    auto table = std::make_unique<Dialogger>();
    const QString failure = table->openTLKFileForUser(file.isEmpty() ? FolderItem() : FolderItem(file));
    if (!failure.isEmpty()) {
        if (why)
            *why = failure;
        return false;
    }
    // Replaced only once the new table has opened, so the path and count below describe the table
    // actually held.
    m_compared = std::move(table);
    strReadComparedTLKFile = QFileInfo(file).absoluteFilePath();
    intMaxComparedTLKValue = m_compared->Count();
    return true;
}

void WindDocTLK::CompareMenuSelect(const QString& versionFolder)
{
    const QString candidate = compareFileIn(versionFolder);
    if (candidate.isEmpty()) {
        tellNoCompareFile(versionFolder);
        return;
    }
    // A version whose table cannot be read is told, as a document that
    // cannot be opened is; the comparison shown stays.
    QString why;
    if (!OpenComparedTLK(candidate, &why)) {
        Services::dialogs().fileFailureBox(candidate, why);
        return;
    }
    mFileCompared = candidate;
    // The version is named after the last part of the folder path: ".../refs/v2" gives "v2". A
    // path ending in a slash would give an empty name.
    ComparedVersion = QFileInfo(versionFolder).fileName();
    ui->PBSaveAllDiffs->setVisible(true);
    (void)viewOffset();
}

void WindDocTLK::CompareMenuUnSelect()
{
    ComparedVersion.clear();
    mFileCompared.clear();
    // Dropped before the entry is shown again: with no compared table, viewOffset hides the status
    // message.
    m_compared.reset();
    ui->PBSaveAllDiffs->setVisible(false);
    (void)viewOffset();
}

// --- update files, SQL, raw value ------------------------------------------------------------------------

void WindDocTLK::SaveDiffs()
{
    if (!m_compared || !m_table)
        return;
    m_table->setProgessBar(m_progress.get());
    // Detaches the bar on every way out, an exception included, so the table does not keep the
    // pointer after the run.
    const auto unset = qScopeGuard([this] { m_table->unsetProgessBar(); });
    try {
        m_table->Diff(m_compared.get(), FolderItem(), QString());
    } catch (const IOException& e) {
        Services::dialogs().failureBox(e.Message);  // a full disk ends the run
    }
}

void WindDocTLK::PBSaveThisOffset_Action()
{
    const qint32 index = ConvertOffset(readOffsetField(), QString());
    const QString folder = QDir::cleanPath(SpecialFolders::Desktop() + QStringLiteral("/updatingscripts/tlkdata"));
    SaveOffset(index, folder);
}

void WindDocTLK::SaveOffset(qint32 index, const QString& folder)
{
    const FolderItem item(folder);
    // The folder must already exist: it is not created here, and without it the call ends with no
    // message.
    if (!m_table || !item.Exists() || !item.Directory())
        return;
    try {
        m_table->saveTalkEntryToFile(index, item, QString());
    } catch (const IOException& e) {
        Services::dialogs().failureBox(e.Message);
    }
}

void WindDocTLK::SaveEntries()
{
    if (!m_table)
        return;
    m_table->setProgessBar(m_progress.get());
    const auto unset = qScopeGuard([this] { m_table->unsetProgessBar(); });
    try {
        m_table->SaveAllEntries(FolderItem(), QString());
    } catch (const IOException& e) {
        Services::dialogs().failureBox(e.Message);  // a full disk ends the run
    }
}

void WindDocTLK::PushButton1_Action()
{
    QString shown;
    for (const QChar c : EditorText::of(*ui->FldText)) {
        // Lists each UTF-16 unit with its decimal code, so "Aé" gives "A=65   é=233". A character
        // beyond the basic plane appears as two surrogate units.
        shown += c + u'=' + QString::number(c.unicode()) + QStringLiteral("   ");
        EventYield::yieldNow();
    }
    Services::dialogs().messageBox(shown);
}

bool WindDocTLK::_CompareExtractSQL_Action()
{
    FileDialogRequest request;
    request.chooser = QStringLiteral("SQLExport");
    request.suggestedName =
        KestinUtilities::GetBeforeLast(DocumentName(), QStringLiteral("."), false, false) + QStringLiteral(".sql");
    request.filter = FileTypes::DocumentSql().dialogFilter();
    const std::optional<QString> chosen = Services::dialogs().chooseSaveFile(request);
    if (!chosen)
        return false;
    // False is returned only when no file was chosen; a failed write is told here and still
    // returns true.
    if (m_table && !m_table->saveSQLFile(FolderItem(*chosen)))
        Services::dialogs().failureBox(m_table->lastError().isEmpty() ? QStringLiteral("The SQL file could not be written.")
                                                                      : m_table->lastError());
    return true;
}

// --- printing ------------------------------------------------------------------------------------------------

void WindDocTLK::Event_PrintDocument(QPainter& g, QPrinter& setup)
{
    // The printer's own page when no page setup was chosen.
    const QRectF page = setup.pageLayout().paintRectPixels(setup.resolution());
    QTextDocument document;
    document.setDefaultFont(ui->FldText->font());
    document.setPlainText(EditorText::of(*ui->FldText));
    // The page size must be set before pages are counted, since it decides where the text breaks.
    document.setPageSize(page.size());
    const int pages = std::max(1, document.pageCount());
    // Qt gives 0 for both ends when no range was chosen, which means all pages. Of three pages, a
    // range of 2 to 9 prints 2 and 3.
    const int first = setup.fromPage() > 0 ? setup.fromPage() : 1;
    const int last = setup.toPage() > 0 ? std::min(setup.toPage(), pages) : pages;
    bool started = false;
    for (int p = first; p <= last; ++p) {
        // The painter already stands on the first sheet, so a new page is asked for only between
        // pages; otherwise a blank one would come first.
        if (started)
            setup.newPage();
        started = true;
        g.save();
        // The document is one tall strip, moved up so that page p meets the top of the sheet: with
        // a height of 1000, page 3 moves by 2000. The clip is in the strip's coordinates, and save
        // and restore keep the shifts from adding up.
        g.translate(0, -(p - 1) * page.height());
        const QRectF clip(0, (p - 1) * page.height(), page.width(), page.height());
        document.drawContents(&g, clip);
        g.restore();
        EventYield::yieldNow();
    }
}

} // namespace wg
