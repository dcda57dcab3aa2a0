/*
 * Compares an older folder with a newer one, lists the result in a table and offers actions on the
 * clicked row. The path fields are resolved into folder items, FolderComparison produces the rows,
 * and the table model holds them. A click stores the row index in CurRow, from which the visible
 * buttons and the row actions work out status, type and files. Starting a comparison or a save
 * clears that index first. Some steps let events run, during which the window may be destroyed, so
 * QPointers are tested before its members are used again.
 */
#include "tools/WindCompareFolders.h"

#include "ui_WindCompareFolders.h"

#include "documents/DocumentController.h"
#include "formats/DifferenceOutput.h"
#include "foundation/KestinFileAccessors.h"
#include "foundation/KestinUtilities.h"
#include "platform/Clock.h"
#include "platform/DialogService.h"
#include "platform/EventYield.h"
#include "platform/HandlerGuard.h"
#include "platform/ProcessRunner.h"
#include "platform/RuntimeException.h"
#include "platform/Services.h"
#include "platform/SpecialFolders.h"
#include "platform/UrlOpener.h"
#include "platform/gui/ControlAnchor.h"
#include "platform/gui/EscapeCloses.h"
#include "tools/CompareRowModel.h"

#include <QDir>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QShowEvent>
#include <QStandardPaths>
#include <QUrl>

namespace wg {

// Becomes null by itself when the window is destroyed, so neither the destructor nor a close
// handler has to reset it.
QPointer<WindCompareFolders> WindCompareFolders::s_instance;

WindCompareFolders* WindCompareFolders::instance() { return s_instance.data(); }

WindCompareFolders* WindCompareFolders::showSingle()
{
    if (s_instance.isNull())
        s_instance = new WindCompareFolders();
    s_instance->show();
    s_instance->raise();
    s_instance->activateWindow();
    return s_instance.data();
}

WindCompareFolders::WindCompareFolders(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
    , ui(std::make_unique<Ui::WindCompareFolders>())
{
    ui->setupUi(this);
    EscapeCloses::install(this);
    // Closing destroys the window with its rows and field texts; the next showSingle builds a new
    // one.
    setAttribute(Qt::WA_DeleteOnClose);
    // Owned by the window as its parent, so it needs no delete.
    m_model = new CompareRowModel(this);
    ui->DocData->setModel(m_model);
    ui->DocData->verticalHeader()->setVisible(false);
    ui->DocData->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ui->DocData->verticalHeader()->setDefaultSectionSize(30);
    ui->DocData->horizontalHeader()->setVisible(false);
    ui->DocData->horizontalHeader()->setSectionsMovable(false);
    // These columns stay in the model and are only kept from view. Of the columns set up below, 2
    // and 3 share the free width, while 1 and 7 have fixed widths.
    for (int hidden : {0, 4, 5, 6})
        ui->DocData->setColumnHidden(hidden, true);
    // The call without a column number sets every section, so it has to come before the two
    // Stretch calls or it would undo them.
    ui->DocData->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ui->DocData->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    ui->DocData->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    ui->DocData->setColumnWidth(1, 80);
    ui->DocData->setColumnWidth(7, 45);
    for (QWidget* field : {static_cast<QWidget*>(ui->EditFolderOlder), static_cast<QWidget*>(ui->EditFolderNewer),
                           static_cast<QWidget*>(ui->EditFolderResult), static_cast<QWidget*>(ui->ProgressWorking),
                           static_cast<QWidget*>(ui->StaticStatusMessages)})
        ControlAnchor::anchor(field, Qt::LeftEdge | Qt::RightEdge);
    ControlAnchor::anchor(ui->DocData, Qt::LeftEdge | Qt::RightEdge | Qt::TopEdge | Qt::BottomEdge);
    // Progress appears only while work runs, and the action buttons only once there is a row or a
    // finished list for them to act on.
    ui->ProgressWorking->setVisible(false);
    for (QWidget* button : {ui->BtnRevealOlder, ui->BtnRevealNewer, ui->BtnFileMergeCompare, ui->BtnEditNewer,
                            ui->BtnEditOlder, ui->BtnFileDifferences, ui->BtnFileSaveDiffs})
        button->setVisible(false);
    connectHandlers();
}

WindCompareFolders::~WindCompareFolders() = default;

void WindCompareFolders::connectHandlers()
{
    using W = WindCompareFolders;
    connectHandler(ui->ButtonOlderFolder, &QPushButton::clicked, this, &W::ButtonOlderFolder_Action);
    connectHandler(ui->ButtonNewerFolder, &QPushButton::clicked, this, &W::ButtonNewerFolder_Action);
    connectHandler(ui->ButtonResultFolder, &QPushButton::clicked, this, &W::ButtonResultFolder_Action);
    connectHandler(ui->BtnCompareFolders, &QPushButton::clicked, this, &W::BtnCompareFolders_Action);
    // The signal carries a model index, while the handler takes plain numbers, so a lambda
    // translates between them.
    connectHandler(ui->DocData, &QAbstractItemView::clicked, this,
                   [](W* window, const QModelIndex& index) { window->DocData_CellClick(index.row(), index.column()); });
    connectHandler(ui->BtnRevealOlder, &QPushButton::clicked, this, &W::BtnRevealOlder_Action);
    connectHandler(ui->BtnRevealNewer, &QPushButton::clicked, this, &W::BtnRevealNewer_Action);
    connectHandler(ui->BtnFileMergeCompare, &QPushButton::clicked, this, &W::BtnFileMergeCompare_Action);
    connectHandler(ui->BtnEditNewer, &QPushButton::clicked, this, &W::BtnEditNewer_Action);
    connectHandler(ui->BtnEditOlder, &QPushButton::clicked, this, &W::BtnEditOlder_Action);
    connectHandler(ui->BtnFileDifferences, &QPushButton::clicked, this, &W::BtnFileDifferences_Action);
    connectHandler(ui->BtnFileSaveDiffs, &QPushButton::clicked, this, &W::BtnFileSaveDiffs_Action);
}

void WindCompareFolders::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A show event comes again whenever the window is shown anew, but the opening step may run
    // only once. The flag is set before the call, so an opening step that fails is not repeated
    // either.
    if (!m_opened) {
        m_opened = true;
        // Event_Open can throw, and Qt does not support exceptions that leave an event handler.
        runGuarded([this] { Event_Open(); });
    }
}

// Turns the text of a field into a folder item. A converted path that is not absolute, such as
// "mods/a", gives a null item instead of being read against the working directory, so callers have
// to test isNull.
FolderItem WindCompareFolders::resolveField(const QString& text)
{
    const QString real = KestinUtilities::ConvertStoredPathToRealPath(text);
    if (!real.startsWith(u'/'))
        return {};
    return FolderItem(real);
}

void WindCompareFolders::Event_Open()
{
    // Only an empty field gets the default. It is written in stored form and read back through
    // resolveField, the same way as a path typed by the user.
    if (ui->EditFolderResult->text().isEmpty())
        ui->EditFolderResult->setText(KestinUtilities::ConvertRealPathToStoredPath(
            SpecialFolders::Desktop() + KestinUtilities::ConvertSlashesToPlatformSlashes(QStringLiteral("NWN Output/"))));
    const FolderItem result = resolveField(ui->EditFolderResult->text());
    // Tested before MakeFolder, which needs an item that names a folder.
    if (result.isNull())
        throw NilObjectException(QStringLiteral("The result folder field names no folder"));
    // Made when missing; one that cannot be made says why.
    if (const QString why = result.MakeFolder(); !why.isEmpty())
        Services::dialogs().failureBox(
            QStringLiteral("The result folder %1 could not be made: %2").arg(QDir::toNativeSeparators(result.path()), why));
}

void WindCompareFolders::chooseInto(QLineEdit* field, const QString& title, const QString& prompt)
{
    // The field's present text is handed to the chooser, and the text that comes back replaces it
    // as it is. It is resolved only when a comparison or a save uses it.
    field->setText(KestinFileAccessors::selectFolder(field->text(), title, prompt));
}

void WindCompareFolders::ButtonOlderFolder_Action()
{
    chooseInto(ui->EditFolderOlder, QStringLiteral("Select Older Folder"),
               QStringLiteral("Select Folder With Original Files To Compare To"));
}

void WindCompareFolders::ButtonNewerFolder_Action()
{
    chooseInto(ui->EditFolderNewer, QStringLiteral("Select Newer Folder"),
               QStringLiteral("Select Folder To Which Older Will Be Compared With"));
}

void WindCompareFolders::ButtonResultFolder_Action()
{
    chooseInto(ui->EditFolderResult, QStringLiteral("Select Result Folder"),
               QStringLiteral("Select Folder To Any Results Will Be Saved"));
}

void WindCompareFolders::BtnCompareFolders_Action()
{
    CompareContent(ui->EditFolderOlder->text(), ui->EditFolderNewer->text(), ui->EditFolderResult->text());
}

void WindCompareFolders::DocData_CellClick(int row, int column)
{
    Q_UNUSED(column);
    // The index must be stored first, because EnableButtons reads the row through it. The column
    // plays no part: a click anywhere in a row selects the row.
    CurRow = row;
    EnableButtons();
}

void WindCompareFolders::BtnFileSaveDiffs_Action()
{
    // A field that names no folder gives a null item here, and the save then ends without writing.
    SaveDiffsToOutPutFolder(resolveField(ui->EditFolderResult->text()));
}

void WindCompareFolders::ShowOpeningStatus(qint32 value, qint32 maximum, const QString& message)
{
    // The maximum goes first because a progress bar ignores a value outside its range: moving from
    // 10 of 10 to 15 of 20 would lose the 15 if the value were set first.
    ui->ProgressWorking->setMaximum(maximum);
    ui->ProgressWorking->setValue(value);
    ui->StaticStatusMessages->setText(message);
    ui->ProgressWorking->setVisible(true);
    ui->StaticStatusMessages->setVisible(true);
    // repaint draws at once. update would wait for the event loop, which does not turn while the
    // caller is busy.
    ui->ProgressWorking->repaint();
    ui->StaticStatusMessages->repaint();
}

// Hides the action buttons and forgets the selected row in one step, so no visible button is left
// acting on an old index. BtnFileSaveDiffs works on the whole list, not on a row, and is shown
// again only after a comparison.
void WindCompareFolders::DisableButtons()
{
    for (QWidget* button : {ui->BtnRevealNewer, ui->BtnRevealOlder, ui->BtnEditNewer, ui->BtnEditOlder,
                            ui->BtnFileDifferences, ui->BtnFileMergeCompare, ui->BtnFileSaveDiffs})
        button->setVisible(false);
    CurRow = -1;
}

void WindCompareFolders::EnableButtons()
{
    // An index that names no row, for example after the list was emptied, puts everything back to
    // the unselected state.
    const CompareRow* row = currentRow();
    if (!row) {
        DisableButtons();
        return;
    }
    const bool editable = GetIsEditableFileType();
    const bool hasOlder = !row->olderFolder.isEmpty();
    const bool hasNewer = !row->newerFolder.isEmpty();
    // Merging and showing differences need both files. A Different row of type "nss" gets the
    // merge, reveal and edit buttons but not the differences button, which is for "tlk" and "2da"
    // only.
    if (row->status.compare(u"Different", Qt::CaseInsensitive) == 0 && hasOlder && hasNewer) {
        ui->BtnFileDifferences->setVisible(GetIsDiffableFileType());
        ui->BtnFileMergeCompare->setVisible(true);
        ui->BtnRevealOlder->setVisible(true);
        ui->BtnRevealNewer->setVisible(true);
        ui->BtnEditOlder->setVisible(editable);
        ui->BtnEditNewer->setVisible(editable);
        return;
    }
    // For other rows each side is decided by itself: a file found only in the newer folder gets
    // the newer reveal button, and the newer edit button if its type can be edited.
    ui->BtnFileDifferences->setVisible(false);
    ui->BtnFileMergeCompare->setVisible(false);
    ui->BtnRevealOlder->setVisible(hasOlder);
    ui->BtnEditOlder->setVisible(hasOlder && editable);
    ui->BtnRevealNewer->setVisible(hasNewer);
    ui->BtnEditNewer->setVisible(hasNewer && editable);
}

// ---- The comparison ----------------------------------------------------------------------

void WindCompareFolders::CompareContent(const QString& older, const QString& newer, const QString& result)
{
    CompareContent(resolveField(older), resolveField(newer), resolveField(result));
    ui->StaticStatusMessages->setVisible(false);
    ui->ProgressWorking->setVisible(false);
    ui->BtnFileSaveDiffs->setVisible(true);
}

void WindCompareFolders::CompareContent(const FolderItem& older, const FolderItem& newer, const FolderItem& result)
{
    // The selection goes before the rows do, since the same index would name another file in the
    // new list.
    DisableButtons();
    m_model->clear();
    ui->DocData->horizontalHeader()->setVisible(false);
    // Every report line updates the status; the redraw follows at most every
    // 50 ms, so a long report is not slowed down by painting.
    QElapsedTimer sinceRedraw;
    sinceRedraw.start();
    const QPointer<WindCompareFolders> self(this);
    // Holds the QPointer by value and tests it before touching members, because the raw this
    // pointer says nothing about whether the window still exists.
    const auto progress = [this, self, &sinceRedraw](qint32 value, qint32 maximum, const QString& text) {
        if (!self)
            return;
        // Only this exact text is held back by the 50 ms limit; other texts are painted at once.
        // It must stay equal to the text that the comparison sends. With lines arriving every 5
        // ms, about one in ten is painted.
        const bool final = text != u"Processing Results";
        ui->ProgressWorking->setMaximum(maximum);
        ui->ProgressWorking->setValue(value);
        ui->StaticStatusMessages->setText(text);
        ui->ProgressWorking->setVisible(true);
        ui->StaticStatusMessages->setVisible(true);
        if (final || sinceRedraw.elapsed() >= 50) {
            ui->ProgressWorking->repaint();
            ui->StaticStatusMessages->repaint();
            sinceRedraw.restart();
        }
    };
    FolderComparison::Outcome outcome = FolderComparison::compare(older, newer, result, progress);
    // Nothing of the window may be touched past this point if it was destroyed during the
    // comparison.
    if (!self)
        return;
    // When the outcome is not marked as listed, the table stays empty and its header stays hidden.
    if (outcome.listed) {
        // Holds the index of the last row, not a count: five rows give 4. An empty list leaves the
        // former value. The size has to be read before the next line moves the rows away.
        TotalRows = outcome.rows.isEmpty() ? TotalRows : static_cast<qint32>(outcome.rows.size()) - 1;
        m_model->setRows(std::move(outcome.rows), true);
        ui->DocData->horizontalHeader()->setVisible(true);
    }
}

// Gives the selected row, or null when the index is -1 or past the end. The pointer leads into the
// model's own list, so it must not be kept across anything that may replace the rows, such as
// letting events run.
const CompareRow* WindCompareFolders::currentRow() const
{
    if (CurRow < 0 || CurRow >= m_model->rows().size())
        return nullptr;
    return &m_model->rows().at(CurRow);
}

std::optional<FolderItem> WindCompareFolders::GetOlderFileFromDocData() const
{
    const CompareRow* row = currentRow();
    return row ? DifferenceOutput::olderFile(*row) : std::nullopt;
}

std::optional<FolderItem> WindCompareFolders::GetNewerFileFromDocData() const
{
    const CompareRow* row = currentRow();
    return row ? DifferenceOutput::newerFile(*row) : std::nullopt;
}

// Without a selected row these three give an empty text, which matches no status or type, so the
// type tests below come out false.
QString WindCompareFolders::GetFileStatus() const { return currentRow() ? currentRow()->status : QString(); }
QString WindCompareFolders::GetFileName() const { return currentRow() ? currentRow()->fileName : QString(); }
QString WindCompareFolders::GetFileType() const { return currentRow() ? currentRow()->type : QString(); }

bool WindCompareFolders::GetIsEditableFileType() const
{
    const QString type = GetFileType().toLower();
    // The same types that OpenDocument acts on. A type added here alone would show an edit button
    // that does nothing.
    return type == u"nss" || type == u"tlk" || type == u"2da" || type == u"txt";
}

bool WindCompareFolders::GetIsDiffableFileType() const
{
    const QString type = GetFileType().toLower();
    // RunDiffableFile treats what passes here and is not "tlk" as a "2da" table, so a further type
    // needs a branch of its own there.
    return GetFileStatus().compare(u"Different", Qt::CaseInsensitive) == 0 && (type == u"tlk" || type == u"2da");
}

// ---- Row actions ----------------------------------------------------------------------------

void WindCompareFolders::reveal(const std::optional<FolderItem>& file, const QString& sideFolder)
{
    // An empty side folder means that the row has no file on that side.
    if (sideFolder.isEmpty() || !file)
        return;
    // The file manager opens the folder that holds the file.
    Services::urlOpener().openFolder(file->Parent().path());
}

// Tells the user why the selected row's files cannot be reached and returns true, so that the
// caller stops without a second message. With no row selected it returns false and stays silent,
// so callers still have to test the row themselves.
bool WindCompareFolders::toldUnreachable() const
{
    const CompareRow* row = currentRow();
    const QString why = row ? DifferenceOutput::unreachableReason(*row) : QString();
    if (why.isEmpty())
        return false;
    Services::dialogs().failureBox(QStringLiteral("\"%1\" cannot be opened: %2.").arg(row->fileName, why));
    return true;
}

void WindCompareFolders::RevealOlderFile()
{
    if (toldUnreachable())
        return;
    if (const CompareRow* row = currentRow())
        reveal(GetOlderFileFromDocData(), row->olderFolder);
}

void WindCompareFolders::RevealNewerFile()
{
    if (toldUnreachable())
        return;
    if (const CompareRow* row = currentRow())
        reveal(GetNewerFileFromDocData(), row->newerFolder);
}

QStringList WindCompareFolders::compareTools()
{
    // In order of preference: the first one found is used, and the message for a missing tool
    // lists them in this order.
    return {QStringLiteral("meld"), QStringLiteral("kdiff3"), QStringLiteral("kompare")};
}

void WindCompareFolders::OpenInFileMerge()
{
    const CompareRow* row = currentRow();
    // The message test stands last because it opens a box: it should do so only for a row that
    // could otherwise be compared. The null test stands first because the status is read through
    // the pointer.
    if (!row || row->status.compare(u"Different", Qt::CaseInsensitive) != 0 || toldUnreachable())
        return;
    // A side that is gone since the comparison: which one, and where it was.
    const auto missing = [row](const char* side, const std::optional<FolderItem>& file, const QString& folder) {
        // Without a file item, the path in the message is put together from the side's folder and
        // the file name.
        Services::dialogs().failureBox(QStringLiteral("%1 cannot be compared: the %2 file %3 does not exist.")
                                           .arg(row->fileName, QLatin1String(side),
                                                file ? file->path() : folder + row->fileName));
    };
    // The older side is checked first and ends the action, so when both files are gone only the
    // older one is named.
    const std::optional<FolderItem> older = GetOlderFileFromDocData();
    if (!older || !older->Exists()) {
        missing("older", older, row->olderFolder);
        return;
    }
    const std::optional<FolderItem> newer = GetNewerFileFromDocData();
    if (!newer || !newer->Exists()) {
        missing("newer", newer, row->newerFolder);
        return;
    }
    QString tool;
    for (const QString& name : compareTools()) {
        // Gives the full path of the program, or an empty text when it is not found. With kdiff3
        // and kompare installed but not meld, kdiff3 is taken.
        tool = QStandardPaths::findExecutable(name);
        if (!tool.isEmpty())
            break;
    }
    if (tool.isEmpty()) {
        Services::dialogs().failureBox(QStringLiteral("%1 cannot be compared: no compare tool is installed (%2).")
                                           .arg(row->fileName, compareTools().join(QStringLiteral(", "))));
        return;
    }
    ProcessRequest request;
    request.program = tool;
    // Older first, then newer. As separate list entries the paths need no quoting, even with
    // blanks in them.
    request.arguments = {older->path(), newer->path()};
    // The tool runs on by itself; only whether it started is looked at, not how it ends.
    request.detach = true;
    if (!Services::processes().run(request).started) {
        Services::dialogs().failureBox(
            QStringLiteral("%1 cannot be compared: the compare tool %2 could not be started.").arg(row->fileName, tool));
        return;
    }
    // Two seconds for the tool to come up, with the event loop running.
    Clock& clock = Services::clock();
    const qint64 start = clock.milliseconds();
    const QPointer<WindCompareFolders> self(this);
    // With pauses of 50 ms this makes at most about 40 passes. Time is read and spent through the
    // same Clock, so another Clock must move forward in sleep or the loop does not end.
    while (clock.milliseconds() - start < 2000) {
        EventYield::yieldNow();
        // Events handled in the yield may have destroyed the window or replaced the rows. The row
        // pointer taken above is therefore not used from here on.
        if (!self)
            return;
        clock.sleep(std::chrono::milliseconds(50));
    }
}

void WindCompareFolders::EditOlderFile()
{
    const CompareRow* row = currentRow();
    // A side without a file ends the action before the unreachable message can appear.
    if (!row || row->olderFolder.isEmpty() || toldUnreachable())
        return;
    if (const std::optional<FolderItem> file = GetOlderFileFromDocData())
        OpenDocument(*file, GetFileType());
}

void WindCompareFolders::EditNewerFile()
{
    const CompareRow* row = currentRow();
    if (!row || row->newerFolder.isEmpty() || toldUnreachable())
        return;
    if (const std::optional<FolderItem> file = GetNewerFileFromDocData())
        OpenDocument(*file, GetFileType());
}

void WindCompareFolders::OpenDocument(const FolderItem& file, const QString& type)
{
    // The file may have been removed since the comparison, so it is looked for again before
    // opening.
    if (file.isNull() || !file.Exists())
        return;
    // Lower case makes "NSS" and "nss" the same type. A type with no branch below is ignored.
    const QString kind = type.toLower();
    if (kind == u"tlk" || kind == u"2da" || kind == u"txt") {
        DocumentController::OpenDocument(file.path(), false);
    } else if (kind == u"nss") {
        // Scripts open in the desktop's editor; the path is left on the clipboard.
        QGuiApplication::clipboard()->setText(file.path());
        Services::urlOpener().openUrl(QUrl::fromLocalFile(file.path()));
    }
}

void WindCompareFolders::RunDiffableFile()
{
    // The type test goes first, so a row that offers no differences gives no message.
    if (!GetIsDiffableFileType() || toldUnreachable())
        return;
    const std::optional<FolderItem> older = GetOlderFileFromDocData();
    const std::optional<FolderItem> newer = GetNewerFileFromDocData();
    if (!older || !newer || !older->Exists() || !newer->Exists())
        return;
    const QString name = DifferenceOutput::baseName(GetFileName());
    if (GetFileType().toLower() == u"tlk") {
        // The changed entries as a new, unsaved text; nothing is written.
        // A table that cannot be read is told, as a failed Open is.
        QString why;
        // The newer file is passed first, here and for the 2da tables below, which is the reverse
        // of the order given to the compare tool.
        const std::optional<QString> text = DifferenceOutput::talkTableDifference(*newer, *older, &why);
        // There are three outcomes: no value means a table could not be read and why holds the
        // reason, an empty text means no differences, and any other text is opened as a document.
        if (!text) {
            Services::dialogs().failureBox(why);
            return;
        }
        if (text->isEmpty())
            Services::dialogs().messageBox(QStringLiteral("No Differences"));
        else
            DocumentController::NewDocument(QStringLiteral("document/text"), *text, name);
        return;
    }
    QString why;
    // Has the same three outcomes as the talk table, but the text opens as an update document
    // instead of plain text.
    const std::optional<QString> script = DifferenceOutput::twoDADifference(*newer, *older, &why);
    if (!script) {
        Services::dialogs().failureBox(why);
        return;
    }
    if (script->isEmpty())
        Services::dialogs().messageBox(QStringLiteral("No Differences"));
    else
        DocumentController::NewDocument(QStringLiteral("document/update"), *script, name);
}

void WindCompareFolders::SaveDiffsToOutPutFolder(const FolderItem& folder)
{
    // Hides the save button too, so a click handled during the yields below cannot start a second
    // save. This happens even when the folder turns out to be unusable.
    DisableButtons();
    if (folder.isNull() || !folder.Directory())
        return;
    TotalRows = static_cast<qint32>(m_model->rows().size()) - 1;
    // A copy of its own, because events run during the save and a new comparison started then
    // would replace the model's rows.
    const QList<CompareRow> rows = m_model->rows();
    const QPointer<WindCompareFolders> self(this);
    // Neither callback can tell saveAll to stop by its result: if the window is destroyed
    // meanwhile, the progress call just does nothing more.
    const DifferenceOutput::SaveReport report = DifferenceOutput::saveAll(
        rows, folder,
        [this, self](qint32 index, qint32 last, const QString& text) {
            if (!self)
                return;
            // The current row follows the row being saved, while the status line shows its
            // position out of the last index.
            CurRow = index;
            ShowOpeningStatus(index, last, text);
        },
        [] { EventYield::yieldNow(); });
    // The progress goes before a failure is shown, so it does not stand beside the message.
    if (self) {
        ui->StaticStatusMessages->setVisible(false);
        ui->ProgressWorking->setVisible(false);
    }
    // From here on only the report and the dialog service are used, no member of the window, so
    // the result is told even when the window is gone.
    QStringList told;
    if (!report.failure.isEmpty())
        // A row that could not be saved ends the run, and says where it ended.
        told << report.failure + QStringLiteral("\rThe differences were saved only up to this row.");
    if (!report.leftOut.isEmpty())
        told << QStringLiteral("Saving the differences left out:\r") + report.leftOut.join(u'\r');
    // A failure and the list of rows left out share one box, with a blank line between them. When
    // there is neither, no box appears.
    if (!told.isEmpty())
        Services::dialogs().failureBox(told.join(QStringLiteral("\r\r")));
}

} // namespace wg
