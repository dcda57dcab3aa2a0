/*
 * Shows a 2DA table in a grid where rows can be edited, copied, cut, pasted and printed, and marks
 * the cells that differ from a second table. Base2DA holds the data and m_model presents it to the
 * grid, so an edit goes into the table first and reloadRow or reloadCell then refreshes the view.
 * The presence of ComparedTo2DA turns that refresh from plain cells to marked differences.
 * DataExpanded chooses between the full grid and a narrow list. Loading reads the table, picks a
 * pane type from the file name and ends in Display2DA.
 */
#include "documents/WindDoc2DA.h"

#include "ui_WindDoc2DA.h"

#include "documents/DocumentController.h"
#include "documents/FileTypes.h"
#include "documents/TwoDayerModel.h"
#include "formats/TwoDayer.h"
#include "foundation_gui/ListBoxWPaste.h"
#include "platform/DialogService.h"
#include "platform/FolderItem.h"
#include "platform/HandlerGuard.h"
#include "platform/Services.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPainter>
#include <QPrinter>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

namespace wg {

namespace {

const QString kLineEnd = QStringLiteral("\n");

// The base name of a document: its name up to the last full stop, empty without one.
QString baseName(const QString& documentName)
{
    // The last stop counts, so "my.feat.2da" gives "my.feat".
    const qsizetype dot = documentName.lastIndexOf(u'.');
    return dot < 0 ? QString() : documentName.left(dot);
}

// A row or column number written plainly: blanks at the ends allowed, nothing else.
qint32 plainNumber(const QString& text)
{
    bool ok = false;
    const QString trimmed = text.trimmed();
    const qint32 value = trimmed.toInt(&ok);
    // Printing the number again and comparing rejects spellings that toInt takes but that are not
    // plain: "007" reads as 7, prints as "7" and so gives -1, while " 12 " is trimmed and gives
    // 12.
    if (!ok || value < 0 || QString::number(value) != trimmed)
        return -1;
    return value;
}

} // namespace

WindDoc2DA::WindDoc2DA(QWidget* parent)
    : DocumentWindow(parent), ui(std::make_unique<Ui::WindDoc2DA>()), m_model(new TwoDayerModel(this))
{
    // This creates the widgets behind ui, so it has to run before any of them is used.
    ui->setupUi(this);
    ui->DocData->setModel(m_model);
    ui->DocData->setSelectionType(ListBox::SelectionKind::Multiple);
    ui->DocData->setColumnsResizable(true);
    // The heading stays off until Display2DA or DisplayCompare2DA has column names to put in it.
    ui->DocData->setHasHeading(false);
    ui->DocData->header()->setSortIndicatorShown(false);
    // Grid row numbers are handed to Base2DA as table row numbers, so the grid must keep the
    // table's order.
    ui->DocData->setSortingEnabled(false);
    // Qt itself starts no edit here; DocData_CellClick opens the editor after it has made the cell
    // plain.
    ui->DocData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connectHandlers();
}

// The table is a member and is destroyed before the base class deletes the child model and grid,
// so the model has to let go of it first.
WindDoc2DA::~WindDoc2DA()
{
    // the model reads the table until the grid is gone
    m_model->reset(nullptr, 0);
}

void WindDoc2DA::connectHandlers()
{
    // Text from an in-place edit enters the table through this one path, where it is compared with
    // the old value and the document is marked as edited.
    m_model->cellCommitted = [this](int row, int column, const QString& text) {
        DocData_CellLostFocus(row, column, text);
    };
    ui->DocData->CellClick = [this](int row, int column, int, int) { return DocData_CellClick(row, column); };
    ui->DocData->CopyRows = [this] { return DocData_CopyRows(); };
    ui->DocData->CutRows = [this] { return DocData_CutRows(); };
    ui->DocData->PasteRows = [this] { return DocData_PasteRows(); };
    connectHandler(ui->ButtonRowEditor1, &QPushButton::clicked, this, &WindDoc2DA::ButtonRowEditor1_Action);
}

ListBoxWPaste* WindDoc2DA::grid() const { return ui->DocData; }
QLabel* WindDoc2DA::statusText() const { return ui->StatusText; }
QPushButton* WindDoc2DA::flipButton() const { return ui->ButtonRowEditor1; }

// The checks run in a fixed order: the exact names, the "summon_" prefix, the second list of
// names, then the "cls_feat_" prefix. Folder and letter case do not matter, so "data/Feat.2DA"
// gives FeatPane and "Summon_x.2da" gives SummonPane. An unlisted name gives an empty string,
// which Event_LoadDocument takes as having no pane.
QString WindDoc2DA::paneTypeFor(const QString& fileName)
{
    static const QList<std::pair<QString, QString>> exact = {
        {QStringLiteral("spells.2da"), QStringLiteral("SpellsPane")},
        {QStringLiteral("henchspells.2da"), QStringLiteral("HenchSpellsPane")},
        {QStringLiteral("skills.2da"), QStringLiteral("SkillsPane")},
        {QStringLiteral("visualeffects.2da"), QStringLiteral("VisualEffectsPane")},
        {QStringLiteral("vfx_persistent.2da"), QStringLiteral("VfxPersistentPane")},
        {QStringLiteral("racialsubtypes.2da"), QStringLiteral("RacialSubtypesPane")},
        {QStringLiteral("appearance.2da"), QStringLiteral("AppearancePane")},
        {QStringLiteral("nwn2_deities.2da"), QStringLiteral("Nwn2DeitiesPane")},
        {QStringLiteral("kvr_languages.2da"), QStringLiteral("KVRLanguagesPane")},
        {QStringLiteral("placeables.2da"), QStringLiteral("PlaceablesPane")},
        {QStringLiteral("anim_modes.2da"), QStringLiteral("AnimModesPane")},
        {QStringLiteral("baseitems.2da"), QStringLiteral("BaseitemsPane")},
        {QStringLiteral("CompleteModulesNWN1.2da"), QStringLiteral("ModulesPane")},
        {QStringLiteral("CompleteModulesNWN2.2da"), QStringLiteral("ModulesPane")},
    };
    static const QList<std::pair<QString, QString>> after = {
        {QStringLiteral("classes.2da"), QStringLiteral("ClassesPane")},
        {QStringLiteral("feat.2da"), QStringLiteral("FeatPane")},
        {QStringLiteral("polymorph.2da"), QStringLiteral("PolymorphPane")},
        {QStringLiteral("henchracial.2da"), QStringLiteral("HenchRacialPane")},
        {QStringLiteral("henchclasses.2da"), QStringLiteral("HenchClassesPane")},
    };
    const QString name = QFileInfo(fileName).fileName();
    for (const auto& [known, pane] : exact)
        if (name.compare(known, Qt::CaseInsensitive) == 0)
            return pane;
    if (name.startsWith(QStringLiteral("summon_"), Qt::CaseInsensitive))
        return QStringLiteral("SummonPane");
    for (const auto& [known, pane] : after)
        if (name.compare(known, Qt::CaseInsensitive) == 0)
            return pane;
    if (name.startsWith(QStringLiteral("cls_feat_"), Qt::CaseInsensitive))
        return QStringLiteral("ClassClsFeatPane");
    return {};
}

// --- loading and saving ------------------------------------------------------------------

bool WindDoc2DA::openBase2DA(const QString& file)
{
    // The model holds a plain pointer to the table, so it must drop it before the next line
    // destroys the old one.
    m_model->reset(nullptr, 0);
    Base2DA = std::make_unique<TwoDayer>();
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return false;
    return Base2DA->Read(FolderItem(QFileInfo(file).absoluteFilePath()));
}

bool WindDoc2DA::openComparedTo2DA(const QString& file)
{
    ComparedTo2DA = std::make_unique<TwoDayer>();
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return false;
    mFileCompared = file;
    return ComparedTo2DA->Read(FolderItem(QFileInfo(file).absoluteFilePath()));
}

// True reports that the table could not be read, the same sense as in Event_SaveDocument. An empty
// path or a missing file returns false before anything in the window has changed.
bool WindDoc2DA::Event_LoadDocument(const QString& file)
{
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return false;
    setWindowTitle(QFileInfo(file).fileName());
    if (!openBase2DA(file))
        return true;
    const QString pane = paneTypeFor(file);
    // A name without a known pane leaves toggledContainerType as it was.
    if (!pane.isEmpty())
        toggledContainerType = pane;
    // maxColumns is the highest column index that gets a heading and a width, so 40 lets columns 0
    // to 40 show, 41 in all. It has to be set before Display2DA works out the widths.
    if (pane == QStringLiteral("SpellsPane"))
        maxColumns = 40;
    // This applies whatever width strings are held at the moment; Display2DA then computes those
    // of the loaded table and lays the window out again.
    if (!toggledContainerType.isEmpty())
        ToggleDataList();
    Display2DA();
    return false;
}

bool WindDoc2DA::Event_SaveDocument(const QString& file)
{
    if (!Base2DA)
        return true;
    // Write's success is turned round, because true from this method means that nothing was saved,
    // as it does above when there is no table.
    return !Base2DA->Write(FolderItem(file));
}

void WindDoc2DA::Event_PrintDocument(QPainter& g, QPrinter& setup)
{
    // The cells the grid shows, row after row, in the grid's column widths,
    // as many pages as they take.
    if (!Base2DA)
        return;
    const QRect page = setup.pageRect(QPrinter::DevicePixel).toRect();
    const QFontMetrics metrics(g.font());
    const int lineHeight = metrics.height();
    QList<int> widths;
    int x = 0;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const int width = ui->DocData->columnWidth(c);
        widths.append(width);
        x += width;
    }
    // y is the bottom edge of the row about to be drawn. With a line height of 20 and a page 1000
    // high, the row ending at 980 is the last on its page; the next would end at 1000, which is
    // more than 980, and starts a new page at 20.
    int y = lineHeight;
    for (int r = 0; r < m_model->rowCount(); ++r) {
        if (y > page.height() - lineHeight) {
            setup.newPage();
            y = lineHeight;
        }
        int left = 0;
        for (int c = 0; c < widths.size(); ++c) {
            // Hidden columns have width 0 and are skipped, as are columns that start beyond the
            // right edge. One that starts inside the page and runs past the edge is still drawn.
            if (widths.at(c) > 0 && left < page.width())
                g.drawText(QRect(left, y - lineHeight, widths.at(c), lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                           m_model->index(r, c).data().toString());
            left += widths.at(c);
        }
        y += lineHeight;
    }
}

// --- display -------------------------------------------------------------------------------

qint32 WindDoc2DA::labelColumn() const
{
    // The label column is the one that keeps a star width in the narrow list, so it is the text by
    // which rows are told apart there.
    return DocumentName().compare(QStringLiteral("baseitems.2da"), Qt::CaseInsensitive) == 0 ? 2 : 1;
}

void WindDoc2DA::Display2DA()
{
    // Dropping the reference first is what ends a comparison: from here on reloadCell takes its
    // plain path. CompareMenuUnSelect needs nothing more than this call.
    ComparedTo2DA.reset();
    mFileCompared.clear();
    if (Base2DA) {
        const qint32 columns = Base2DA->getTotalColumns();
        // Read before the model is reset, so that the position survives a redisplay; it is put
        // back below if it still lies under the new row count.
        const int scroll = ui->DocData->verticalScrollBar()->value();
        m_model->reset(Base2DA.get(), columns);
        const qint32 label = labelColumn();
        QStringList full;
        QStringList narrow;
        for (qint32 i = 0; i < columns; ++i) {
            const QString name = Base2DA->getColumnName(i);
            if (i <= maxColumns)
                m_model->setHeading(i, name);
            // For the narrow list, five columns of baseitems.2da give "55, 0, *, 0, 0", and five
            // of another table "55, *, 0, 0, 0".
            narrow.append(i == 0 ? QStringLiteral("55") : i == label ? QStringLiteral("*") : QStringLiteral("0"));
            // widths come from the recorded text widths: measuring cells would cost a pass over the table
            full.append(i > maxColumns ? QStringLiteral("0")
                                       : QString::number(qMax<qint32>(Base2DA->getColumnWidth(i), qint32(name.size())) * 9 + 10));
        }
        // A column with a recorded width of 12 and a five-letter name gets 12 * 9 + 10 = 118 in
        // the full layout; the longer of the two counts, so the heading fits as well. Columns past
        // maxColumns get 0.
        strDataColumnWidths = full.join(QStringLiteral(", "));
        strDataColumnHidden = narrow.join(QStringLiteral(", "));
        ui->DocData->setHasHeading(true);
        // Both width strings must be ready by now, since applyLayout hands one of them to the
        // grid.
        applyLayout();
        if (scroll < m_model->rowCount())
            ui->DocData->verticalScrollBar()->setValue(scroll);
    }
    RefreshDocdataView();
}

void WindDoc2DA::applyLayout()
{
    // Cells accept edits in the full layout alone; DocData_CellClick keeps to the same rule.
    m_model->setEditable(DataExpanded);
    if (DataExpanded) {
        ui->DocData->setColumnWidths(strDataColumnWidths);
    } else {
        ui->DocData->setColumnWidths(strDataColumnHidden);
        // The grid takes 300 of the width in this layout, so the window needs room beside it. The
        // size is only ever raised here: a larger window stays as it is.
        setMinimumSize(851, 585);
        resize(qMax(width(), 851), qMax(height(), 585));
    }
    // A change of layout need not change the window's size, and then Qt sends no resize event. The
    // null event makes the method place the widgets without calling the base class.
    resizeEvent(nullptr);
}

void WindDoc2DA::resizeEvent(QResizeEvent* event)
{
    if (event)
        DocumentWindow::resizeEvent(event);
    const QSize area = centralWidget() ? centralWidget()->size() : size();
    // The 32 below the grid hold the button and the status text: an area 600 high gives a grid of
    // 568 and a button from 574 to 596. The qMax keeps a very small window from giving a negative
    // height.
    const int gridHeight = qMax(area.height() - 32, 0);
    ui->DocData->setGeometry(0, 0, DataExpanded ? area.width() : 300, gridHeight);
    ui->ButtonRowEditor1->setGeometry(12, gridHeight + 6, 128, 22);
    ui->StatusText->setGeometry(145, gridHeight + 6, qMax(area.width() - 280, 0), 20);
}

void WindDoc2DA::RefreshDocdataView()
{
    // ends an in-place edit through the delegate, which commits it
    if (QWidget* editor = ui->DocData->indexWidget(ui->DocData->currentIndex()))
        editor->clearFocus();
    // With the selection gone, a paste that follows in the full layout appends rows instead of
    // overwriting some.
    ui->DocData->clearSelection();
    ui->DocData->viewport()->update();
}

void WindDoc2DA::ToggleDataList()
{
    if (toggledContainerType.isEmpty())
        return;
    DataExpanded = !DataExpanded;
    // -1 stands for no single row shown, so targetRows and DocData_PasteRows go back to the grid's
    // selection.
    iToggledShownRow = -1;
    applyLayout();
}

void WindDoc2DA::ButtonRowEditor1_Action() { ToggleDataList(); }

void WindDoc2DA::reloadRow(qint32 row)
{
    if (row < 0 || !Base2DA)
        return;
    // A row just appended to the table has the model's row count as its number, so one step
    // catches up. Loops that add rows therefore call this after each AppendRow, not once at the
    // end.
    if (row >= m_model->rowCount())
        m_model->appendRow();
    // the grid follows growth of the table (a pasted long line, voids past the end)
    if (!ComparedTo2DA)
        m_model->growTo(Base2DA->getTotalRows(), Base2DA->getTotalColumns());
    for (qint32 c = 0; c < Base2DA->getTotalColumns(); ++c)
        reloadCell(row, c);
}

void WindDoc2DA::reloadCell(qint32 row, qint32 column)
{
    // Both column counts are checked because the model can hold fewer columns than the table: a
    // comparison stops at maxColumns.
    if (!Base2DA || row < 0 || row >= m_model->rowCount() || column < 0
        || column >= Base2DA->getTotalColumns() || column >= m_model->columnCount())
        return;
    if (!ComparedTo2DA) {
        m_model->setPlain(row, column);
        return;
    }
    const QString shown = Compare2Strings(ComparedTo2DA->getValue(row, column, false),
                                          Base2DA->getValue(row, column, false));
    if (ComparisonResult)
        m_model->setPlain(row, column);
    else
        m_model->setMarked(row, column, shown);
}

// --- comparison --------------------------------------------------------------------------

QString WindDoc2DA::Compare2Strings(const QString& reference, const QString& current)
{
    // The verdict is left in ComparisonResult, which the next call overwrites, so callers read it
    // straight after this one. "Sword" and "sword" count as equal; "4" against "6" gives "4 -> 6".
    ComparisonResult = reference.compare(current, Qt::CaseInsensitive) == 0;
    return ComparisonResult ? reference : reference + QStringLiteral(" -> ") + current;
}

void WindDoc2DA::DisplayCompare2DA()
{
    if (ComparedTo2DA && Base2DA) {
        const qint32 columns = Base2DA->getTotalColumns();
        // An index, not a count: 70 columns with a maxColumns of 40 give 40, and the model is set
        // up with 41 columns.
        const qint32 last = qMin(columns - 1, maxColumns);
        const qint32 rows = Base2DA->getTotalRows();
        const int scroll = ui->DocData->verticalScrollBar()->value();
        m_model->reset(Base2DA.get(), last + 1);
        const qint32 label =
            QFileInfo(file()).fileName().compare(QStringLiteral("baseitems.2da"), Qt::CaseInsensitive) == 0 ? 2 : 1;
        QStringList full;
        QStringList narrow;
        QList<qint32> referenceColumn;
        for (qint32 i = 0; i <= last; ++i) {
            const QString own = Base2DA->getColumnName(i);
            // A column without a name of its own borrows the reference's heading for the same
            // position.
            const QString heading = own.isEmpty() ? ComparedTo2DA->getColumnName(i) : own;
            m_model->setHeading(i, heading);
            narrow.append(i == 0 ? QStringLiteral("55") : i == label ? QStringLiteral("*") : QStringLiteral("0"));
            full.append(i > 63 ? QStringLiteral("0")
                               : QString::number(std::max({Base2DA->getColumnWidth(i), ComparedTo2DA->getColumnWidth(i),
                                                       qint32(heading.size())}) * 9 + 10));
            // a named column is matched by name; -2 marks one the reference lacks
            referenceColumn.append(own.isEmpty() ? i : ComparedTo2DA->getColumnId(own) < 0 ? -2 : ComparedTo2DA->getColumnId(own));
        }
        strDataColumnWidths = full.join(QStringLiteral(", "));
        strDataColumnHidden = narrow.join(QStringLiteral(", "));
        applyLayout();
        // The differences are collected first and handed to the model in one call, instead of cell
        // by cell as reloadCell does after an edit.
        QHash<qint64, QString> marks;
        for (qint32 r = 0; r < rows; ++r) {
            for (qint32 j = 0; j <= last; ++j) {
                const qint32 rc = referenceColumn.at(j);
                // A column the reference lacks compares as empty text: a cell holding "5" is
                // marked " -> 5", and an empty cell stays unmarked.
                const QString reference = rc == -2 ? QString() : ComparedTo2DA->getValue(r, rc, false);
                const QString current = Base2DA->getValue(r, j, false);
                const QString shown = Compare2Strings(reference, current);
                if (!ComparisonResult)
                    marks.insert(TwoDayerModel::key(r, j), shown);
            }
        }
        m_model->setAllMarked(std::move(marks));
        if (scroll < m_model->rowCount())
            ui->DocData->verticalScrollBar()->setValue(scroll);
        ui->DocData->setHasHeading(true);
    }
    RefreshDocdataView();
}

void WindDoc2DA::CompareMenuSelect(const QString& versionFolder)
{
    // The version's file is looked up under the lower-case name, "feat.2da" for a document called
    // "Feat.2DA". If the folder has no such file, the display stays as it is.
    const QString candidate = QDir(versionFolder).filePath(DocumentName().toLower());
    if (!QFileInfo(candidate).isFile())
        return;
    if (openComparedTo2DA(candidate))
        DisplayCompare2DA();
}

void WindDoc2DA::CompareMenuUnSelect() { Display2DA(); }

bool WindDoc2DA::_CompareExtractDiff_Action()
{
    if (!ComparedTo2DA || !Base2DA) {
        Services::dialogs().messageBox(QStringLiteral("Please select a version to compare to"));
        return false;
    }
    DocumentController::NewDocument(QStringLiteral("document/update"), Base2DA->Diff(ComparedTo2DA.get(), QString()),
                                    baseName(DocumentName()));
    return false;
}

bool WindDoc2DA::_CompareExtractSQL_Action()
{
    FileDialogRequest request;
    // "feat.2da" suggests "feat.sql".
    request.suggestedName = baseName(DocumentName()) + QStringLiteral(".sql");
    request.filter = QStringLiteral("SQL scripts (*.sql)");
    const auto chosen = Services::dialogs().chooseSaveFile(request);
    if (!chosen || !Base2DA)
        return false;
    (void)Base2DA->saveSQLFile(FolderItem(*chosen));
    return true;
}

// --- editing ---------------------------------------------------------------------------------

void WindDoc2DA::DocData_CellLostFocus(qint32 row, qint32 column, const QString& text)
{
    if (!Base2DA)
        return;
    // exact comparison: a change of letter case alone is an edit too
    if (Base2DA->getValue(row, column, false) != text) {
        Base2DA->setValue(row, column, text, false);
        SetDocumentEdited(true);
    }
    // Needed even when the text did not change: DocData_CellClick made the cell plain for the
    // editor, and during a comparison its difference mark has to come back.
    reloadCell(row, column);
}

bool WindDoc2DA::DocData_CellClick(qint32 row, qint32 column)
{
    ui->StatusText->clear();
    // Column 0 never opens for editing, and a click in the narrow list opens no editor either.
    if (column >= 1 && Base2DA && DataExpanded) {
        // During a comparison the cell may show "4 -> 6"; it is made plain before the editor
        // opens, so that this form is not what gets edited.
        m_model->setPlain(row, column);
        ui->DocData->EditCell(row, column);
    }
    return false;
}

QList<qint32> WindDoc2DA::targetRows() const
{
    QList<qint32> rows;
    // In the narrow list a single shown row takes precedence over whatever the grid has selected.
    if (!DataExpanded && iToggledShownRow != -1)
        return {iToggledShownRow};
    for (const QModelIndex& index : ui->DocData->selectionModel()->selectedRows())
        rows.append(index.row());
    // Qt promises no order for selectedRows, so sorting is what makes copied lines follow the
    // table from top to bottom.
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool WindDoc2DA::DocData_CopyRows()
{
    if (!Base2DA)
        return true;
    QStringList lines;
    for (qint32 row : targetRows())
        lines.append(Base2DA->serializeRow(row));
    QGuiApplication::clipboard()->setText(lines.join(kLineEnd));
    return true;
}

bool WindDoc2DA::DocData_CutRows()
{
    if (!Base2DA)
        return true;
    QStringList lines;
    for (qint32 row : targetRows()) {
        // The text is taken before voidRow overwrites it. The row itself stays in the table, so
        // the row numbers still to come in this loop remain right.
        lines.append(Base2DA->serializeRow(row));
        Base2DA->voidRow(row, QStringLiteral("Void"));
        reloadRow(row);
        SetDocumentEdited(true);
    }
    QGuiApplication::clipboard()->setText(lines.join(kLineEnd));
    return true;
}

bool WindDoc2DA::DocData_PasteRows()
{
    if (!Base2DA)
        return true;
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty())
        return true;
    QStringList lines = text.split(kLineEnd);
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    // A negative row asks for a new one at the end. The view is refreshed last, because the pasted
    // line may have made the table larger.
    const auto pasteInto = [this](qint32 row, const QString& line) {
        if (row < 0)
            row = Base2DA->AppendRow();
        Base2DA->UnSerializeRow(row, line, QString());
        SetDocumentEdited(true);
        reloadRow(row);
    };
    // With a single row shown, the first line goes into it and further lines are dropped.
    if (!DataExpanded && iToggledShownRow != -1) {
        pasteInto(iToggledShownRow, lines.first());
        return true;
    }
    const QList<qint32> selected = targetRows();
    if (selected.isEmpty()) {
        for (const QString& line : std::as_const(lines))
            pasteInto(-1, line);
    } else if (lines.size() == 1 && selected.size() >= 2) {
        // One line with several rows selected is copied into all of them.
        for (qint32 row : selected)
            pasteInto(row, lines.first());
    } else {
        qsizetype next = 0;
        qint32 filled = 0;
        // Taken once, so rows that the pasting itself adds are not walked over.
        const qint32 gridRows = m_model->rowCount();
        for (qint32 row = 0; row < gridRows && next < lines.size(); ++row) {
            // Selected rows are filled first, and once they are used up the rows after the last
            // one follow. With rows 2 and 5 selected, four lines go into 2, 5, 6 and 7. With fewer
            // lines than selected rows, the later rows keep their content.
            if (filled < selected.size() && !selected.contains(row))
                continue;
            pasteInto(row, lines.at(next++));
            ++filled;
        }
        // Lines still left at the end of the grid become new rows.
        while (next < lines.size())
            pasteInto(-1, lines.at(next++));
    }
    return true;
}

bool WindDoc2DA::_EditInsertRow_Action()
{
    if (!Base2DA)
        return true;
    // The new row goes to the end of the table, whatever is selected.
    const qint32 row = Base2DA->AppendRow();
    SetDocumentEdited(true);
    reloadRow(row);
    return true;
}

bool WindDoc2DA::_EditVoidRow_Action()
{
    // Taken one by one, since the selected rows may have gaps between them.
    for (qint32 row : targetRows())
        VoidRows(row, row);
    return true;
}

bool WindDoc2DA::_EditPadToRow_Action()
{
    if (!Base2DA)
        return true;
    PickNumberRequest request;
    request.title = QStringLiteral("Pad to Number");
    request.message = QStringLiteral("This will add filler rows up to the number given below");
    request.okCaption = QStringLiteral("Pad");
    request.minimum = Base2DA->getTotalRows();
    request.initial = Base2DA->getTotalRows();
    const auto answer = Services::dialogs().pickNumber(request);
    // A cancelled dialog gives no answer and adds nothing.
    if (answer && *answer >= 0)
        PadToRow(*answer);
    return true;
}

bool WindDoc2DA::menuCommand(const QString& itemName)
{
    if (itemName == QStringLiteral("EditInsertRow"))
        return _EditInsertRow_Action();
    if (itemName == QStringLiteral("EditVoidRow"))
        return _EditVoidRow_Action();
    if (itemName == QStringLiteral("EditPadToRow"))
        return _EditPadToRow_Action();
    if (itemName == QStringLiteral("CompareExtractDiff"))
        return _CompareExtractDiff_Action();
    if (itemName == QStringLiteral("CompareExtractSQL"))
        return _CompareExtractSQL_Action();
    // Names not handled above go on to the general command handler.
    return handleMenuCommand(itemName);
}

// --- script interface ------------------------------------------------------------------------

void WindDoc2DA::setValue(const QString& rowName, const QString& columnName, const QString& value)
{
    if (!Base2DA)
        return;
    // Names are tried before numbers, so a row actually called "12" is chosen over row number 12.
    // A text that is neither a known name nor a plain number ends the call without a change.
    qint32 r = Base2DA->getRowId(rowName);
    qint32 c = Base2DA->getColumnId(columnName);
    if (r < 0)
        r = plainNumber(rowName);
    if (c < 0)
        c = plainNumber(columnName);
    if (r < 0 || c < 0)
        return;
    if (r > Base2DA->getTotalRows() - 1)
        AddRows(r);
    // An empty value is written even where the cell already reads as empty, and it marks the
    // document as edited, unlike an in-place edit that changes nothing.
    if (Base2DA->getValue(r, c, false) != value || value.isEmpty()) {
        Base2DA->setValue(r, c, value, false);
        reloadRow(r);
        SetDocumentEdited(true);
    }
}

void WindDoc2DA::PadToRow(qint32 n)
{
    if (!Base2DA || Base2DA->getTotalColumns() == 0)
        return;
    // n is a row number to be reached, not a count: a table of 10 rows, 0 to 9, gains one row for
    // n = 10 and none for n = 9.
    while (Base2DA->getTotalRows() <= n) {
        const qint32 row = Base2DA->AppendRow();
        Base2DA->voidRow(row, QStringLiteral("Padding"));
        reloadRow(row);
        SetDocumentEdited(true);
    }
}

void WindDoc2DA::VoidRows(qint32 first, qint32 last)
{
    if (!Base2DA)
        return;
    // Both ends are included, so equal arguments void one row, as _EditVoidRow_Action does.
    for (qint32 row = first; row <= last; ++row) {
        Base2DA->voidRow(row, QStringLiteral("Void"));
        reloadRow(row);
        SetDocumentEdited(true);
    }
}

void WindDoc2DA::AddRows(qint32 n)
{
    if (!Base2DA || Base2DA->getTotalColumns() == 0)
        return;
    while (Base2DA->getTotalRows() <= n) {
        const qint32 row = Base2DA->AppendRow();
        // The row asked for is told apart from the filler before it: with 10 rows and n = 12, rows
        // 10 and 11 become "Padding" and row 12 "Void", ready for setValue to write into.
        Base2DA->voidRow(row, row == n ? QStringLiteral("Void") : QStringLiteral("Padding"));
        reloadRow(row);
        SetDocumentEdited(true);
    }
}

} // namespace wg
