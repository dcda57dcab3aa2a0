/*
 * Runs the editor window for one 2DA table, shown either as a full grid or as a narrow row list
 * with a form pane beside it. Loading reads the table into Base2DA, picks a pane type from the
 * file name and then builds the grid through Display2DA. Edits go to Base2DA first; reloadRow or
 * reloadCell then brings the grid in step and the document is marked as edited. Row commands such
 * as cut and paste start with ToggleDataSaveRow, so pending text reaches the table, and end with
 * ToggleDataReload, so the pane shows the outcome. A second table, ComparedTo2DA, turns the grid
 * into a comparison while it is set.
 */
#include "editors/WindDoc2DA.h"

#include "ui_WindDoc2DA.h"

#include "editors/ContainerPane.h"
#include "platform/gui/PlainText.h"
#include "documents/DocumentController.h"
#include "documents/FileTypes.h"
#include "documents/MenuManager.h"
#include "editors/PaneRegistry.h"
#include "editors/TalkTextPreview.h"
#include "documents/frmProgress.h"
#include "editors/TwoDayerModel.h"
#include "formats/Dialogger.h"
#include "formats/TwoDayer.h"
#include "formats/UpdateInterpreter.h"
#include "foundation/KestinUtilities.h"
#include "foundation_gui/ListBoxWPaste.h"
#include "platform/DialogService.h"
#include "platform/EventYield.h"
#include "platform/FileRead.h"
#include "platform/FolderItem.h"
#include "platform/HandlerGuard.h"
#include "platform/RuntimeException.h"
#include "platform/SpecialFolders.h"
#include "platform/gui/MenuDispatch.h"
#include "platform/gui/WindowMenuBar.h"
#include "platform/Services.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "platform/gui/WindowTitle.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QRegularExpression>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

#include <unistd.h>

namespace wg {

namespace {

// Joins the rows put on the clipboard and splits them again on paste, which also drops a carriage
// return left at the end of a line.
const QString kLineEnd = QStringLiteral("\n");

// The base name of a document: its name up to the last full stop, empty without one.
QString baseName(const QString& documentName)
{
    // The last full stop counts: "feat.2da" gives "feat" and "a.b.2da" gives "a.b".
    const qsizetype dot = documentName.lastIndexOf(u'.');
    return dot < 0 ? QString() : documentName.left(dot);
}

// A row or column number written plainly: blanks at the ends allowed, nothing else.
qint32 plainNumber(const QString& text)
{
    bool ok = false;
    const QString trimmed = text.trimmed();
    const qint32 value = trimmed.toInt(&ok);
    // Writing the number back and comparing refuses spellings toInt would accept. " 12 " gives 12
    // because the blanks are trimmed first, while "007" and "-3" give -1.
    if (!ok || value < 0 || QString::number(value) != trimmed)
        return -1;
    return value;
}

} // namespace

// The model becomes a child of the window. Handlers are connected last, when the form's widgets
// and the model they refer to exist.
WindDoc2DA::WindDoc2DA(QWidget* parent)
    : DocumentWindow(parent), ui(std::make_unique<Ui::WindDoc2DA>()), m_model(new TwoDayerModel(this))
{
    ui->setupUi(this);
    // On a screen too small for a row form, the content scrolls instead of being cut.
    auto* scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("ContentScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    // takeCentralWidget gives up the form's widget without deleting it, so it can move into the
    // scroller. Calling setCentralWidget first would have the main window dispose of it.
    scroller->setWidget(takeCentralWidget());
    setCentralWidget(scroller);
    // The scroller can resize the content while the window keeps its size, so the content's own
    // resize events are watched as well.
    ui->centralwidget->installEventFilter(this);
    ui->DocData->setModel(m_model);
    ui->DocData->setSelectionType(ListBox::SelectionKind::Multiple);
    ui->DocData->setColumnsResizable(true);
    ui->DocData->setHasHeading(false);
    ui->DocData->header()->setSortIndicatorShown(false);
    ui->DocData->setSortingEnabled(false);
    // Qt's own triggers are off because DocData_CellClick decides when a cell opens for editing:
    // in the full grid, and not in column 0.
    ui->DocData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connectHandlers();
    AddMenuHandlers();
}

// The model is a child object, deleted by the base class after this class's members are gone.
// Without the reset it would outlive Base2DA while still pointing at it.
WindDoc2DA::~WindDoc2DA()
{
    // the model reads the table until the grid is gone
    m_model->reset(nullptr, 0);
}

void WindDoc2DA::connectHandlers()
{
    // This is the way typed text gets from the grid to the table. RefreshDocdataView and
    // ToggleDataSaveRow depend on it when they ask the delegate to commit an open editor.
    m_model->cellCommitted = [this](int row, int column, const QString& text) {
        // A cell is committed when the focus leaves it, for another window too: what it says is about this table.
        const DialogSubject subject(this);
        DocData_CellLostFocus(row, column, text);
    };
    ui->DocData->CellClick = [this](int row, int column, int, int) { return DocData_CellClick(row, column); };
    ui->DocData->CopyRows = [this] { return DocData_CopyRows(); };
    ui->DocData->CutRows = [this] { return DocData_CutRows(); };
    ui->DocData->PasteRows = [this] { return DocData_PasteRows(); };
    connectHandler(ui->ButtonRowEditor1, &QPushButton::clicked, this, &WindDoc2DA::ButtonRowEditor1_Action);
    connectHandler(ui->DocData->header(), &QHeaderView::sectionPressed, this, &WindDoc2DA::DocData_HeaderPressed);
    // The talk-table text follows the clicked cell's value through every edit.
    connectHandler(m_model, &QAbstractItemModel::dataChanged, this, &WindDoc2DA::gridDataChanged);
    // After a reset the remembered cell may hold other text or lie outside the table, so the
    // talk-table text is worked out again.
    connectHandler(m_model, &QAbstractItemModel::modelReset, this, &WindDoc2DA::gridReset);
}

// Binds this window's own menu items to menuCommand. A name added here needs a branch there too,
// or it falls through to the base handler.
void WindDoc2DA::AddMenuHandlers()
{
    // The File and Window items are bound by the base.
    for (const char* name : {"EditInsertRow", "EditVoidRow", "EditPadToRow", "EditFixLineNumber", "CompareExtractDiff",
                             "EditSaveTLKValues", "EditToggleCustomTLK", "CompareExtractSQL"}) {
        const QString item = QString::fromLatin1(name);
        // The name is captured by value, since the loop variable is gone by the time the menu item
        // is chosen.
        MenuDispatch::bind(this, item, [this, item] { menuCommand(item); });
    }
}

ListBoxWPaste* WindDoc2DA::grid() const { return ui->DocData; }
QLabel* WindDoc2DA::statusText() const { return ui->StatusText; }
QPushButton* WindDoc2DA::flipButton() const { return ui->ButtonRowEditor1; }

// Picks the pane type from the file name alone, ignoring folder and letter case. The first match
// wins, and an empty result means that no pane is known for the name.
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
    // A prefix stands for a family of tables: "summon_wolf.2da" and "SUMMON_x.2da" both get
    // SummonPane.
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

namespace {
// The table file by its absolute path; a null item for no name.
FolderItem tableFile(const QString& file)
{
    return file.isEmpty() ? FolderItem() : FolderItem(QFileInfo(file).absoluteFilePath());
}
} // namespace

// Returns false with the reason in why, if given, and leaves the window untouched. On success the
// old table is replaced and the model is left without one, so the caller has to run Display2DA to
// fill the grid.
bool WindDoc2DA::openBase2DA(const QString& file, ProgressBar* progress, QString* why)
{
    // The table is read whole before it replaces the shown one, so a revert
    // whose read fails leaves the user's edits in the window.
    auto table = std::make_unique<TwoDayer>();
    {
        table->setProgessBar(progress);
        // The table lives on in Base2DA, while the bar belongs to the caller and ends with the
        // load. Detaching on both ways out keeps the table from holding a dead pointer.
        const auto detach = qScopeGuard([&table] { table->setProgessBar(nullptr); });
        if (const QString failure = table->ReadForUser(tableFile(file));
            !failure.isEmpty()) {
            if (why)
                *why = failure;
            return false;
        }
    }
    // The model refers to the old table, which the next assignment destroys, so it has to let go
    // first.
    m_model->reset(nullptr, 0);
    Base2DA = std::move(table);
    // A pane never keeps the table it was bound to once that table is gone; the
    // row it showed belonged to the old table, so it shows none.
    for (ContainerPane* pane : std::as_const(m_panes)) {
        pane->hide();
        // -1 stands for no row. ToggleDataShowRow compares against it, so a stale number here
        // would make it take the new table's row as already shown.
        pane->iCurentRow = -1;
        pane->SetBase2da(Base2DA.get(), this);
    }
    return true;
}

// Swaps in the reference table without touching the grid; the caller follows with
// DisplayCompare2DA. A false return carries the reason in why.
bool WindDoc2DA::openComparedTo2DA(const QString& file, QString* why)
{
    // Read whole before it replaces the reference: a version that cannot be
    // read leaves the comparison (and the menu's check mark) as it was.
    auto table = std::make_unique<TwoDayer>();
    if (const QString failure = table->ReadForUser(tableFile(file));
        !failure.isEmpty()) {
        if (why)
            *why = failure;
        return false;
    }
    ComparedTo2DA = std::move(table);
    // Set together with the table, so the name and the reference stay a pair; Display2DA clears
    // both.
    mFileCompared = file;
    return true;
}

// Returns true when loading failed and false when it worked, the same sense as Event_SaveDocument.
bool WindDoc2DA::Event_LoadDocument(const QString& file)
{
    // A file that is gone, a folder, a pipe or one the user may not open is
    // told by the reader with its reason, as every failed read is: no empty
    // window stands for it.
    // the table reports its reading on the progress window's bar
    ProgressBarAdapter bar(frmProgress::instance()->showMessage(QStringLiteral("Loading 2da Data"),
                                                                QStringLiteral("Opening ") + QFileInfo(file).fileName()));
    // Closes the progress window on the normal way out. On a failed read it runs a second time,
    // after the explicit close below.
    const auto closeProgress = qScopeGuard([] { frmProgress::instance()->close(); });
    QString why;
    if (!openBase2DA(file, &bar, &why)) {
        // The progress window goes first, so it does not stand over the message.
        frmProgress::instance()->close();
        Services::dialogs().failureBox(why);
        return true;
    }
    // Named once the table is read: a failed revert keeps the title and its edited mark.
    WindowTitle::setNamed(*this, QFileInfo(file).fileName());
    const QString pane = paneTypeFor(file);
    // A name without a known pane leaves toggledContainerType as it was.
    if (!pane.isEmpty())
        toggledContainerType = pane;
    // maxColumns is the highest column index given a heading and a width, not a count: 40 shows
    // columns 0 to 40. It has to be set before Display2DA builds the widths.
    if (pane == QStringLiteral("SpellsPane"))
        maxColumns = 40;
    if (!toggledContainerType.isEmpty())
        ToggleDataList();
    Display2DA();
    return false;
}

// Returns true when the document was not saved. Write reports success as true, so its answer is
// turned round.
bool WindDoc2DA::Event_SaveDocument(const QString& file)
{
    if (!Base2DA)
        return true;
    // Just these two exception types are turned into a message here; others pass on to the caller.
    try {
        return !Base2DA->Write(FolderItem(file));
    } catch (const UnsupportedFormatException& e) {
        // A cell the file cannot hold: the user is told which, the file and
        // the edits stay.
        Services::dialogs().fileFailureBox(file, e.Message);
        return true;
    } catch (const IOException& e) {
        // A full disk or a folder gone: the old file and the edits stay.
        Services::dialogs().fileFailureBox(file, e.Message);
        return true;
    }
}

// Draws straight from the model, so what is printed follows the columns and widths set in the grid
// at that moment.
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
    int y = lineHeight;
    for (int r = 0; r < m_model->rowCount(); ++r) {
        // y is the lower edge of the line about to be drawn. With a line height of 20 and a page
        // height of 100, lines go at 20, 40, 60 and 80; the next would be at 100, which is over
        // 80, so a new page starts.
        if (y > page.height() - lineHeight) {
            setup.newPage();
            y = lineHeight;
        }
        int left = 0;
        for (int c = 0; c < widths.size(); ++c) {
            // Columns of width 0 are skipped, and so are those starting beyond the right edge. A
            // column that starts on the page is drawn even if it runs over the edge.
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
    // The index of the column that keeps a flexible width in the narrow row list: 2 for
    // baseitems.2da and 1 for other tables.
    return DocumentName().compare(QStringLiteral("baseitems.2da"), Qt::CaseInsensitive) == 0 ? 2 : 1;
}

// Shows the table on its own and ends a comparison, which is how CompareMenuUnSelect works. It
// rebuilds headings and widths from the table, so it also has to run after a change of columns, as
// addColumn does.
void WindDoc2DA::Display2DA()
{
    ComparedTo2DA.reset();
    mFileCompared.clear();
    if (Base2DA) {
        const qint32 columns = Base2DA->getTotalColumns();
        // Read before the model is reset, because a reset can move the view. The position is put
        // back if it still lies within the rows.
        const int scroll = ui->DocData->verticalScrollBar()->value();
        m_model->reset(Base2DA.get(), columns);
        const qint32 label = labelColumn();
        QStringList full;
        QStringList narrow;
        // Two width lists are built side by side, one for the full grid and one for the row list.
        // In the full list a recorded width of 12 with the heading "Label" gives 12 * 9 + 10 =
        // 118, since 12 is more than the heading's 5 characters; a column beyond maxColumns gets
        // 0.
        for (qint32 i = 0; i < columns; ++i) {
            const QString name = Base2DA->getColumnName(i);
            if (i <= maxColumns)
                m_model->setHeading(i, name);
            narrow.append(i == 0 ? QStringLiteral("55") : i == label ? QStringLiteral("*") : QStringLiteral("0"));
            // widths come from the recorded text widths: measuring cells would cost a pass over the table
            full.append(i > maxColumns ? QStringLiteral("0")
                                       : QString::number(qMax<qint32>(Base2DA->getColumnWidth(i), qint32(name.size())) * 9 + 10));
        }
        // Kept as members so that applyLayout can switch between the two views later without going
        // through the columns again.
        strDataColumnWidths = full.join(QStringLiteral(", "));
        strDataColumnHidden = narrow.join(QStringLiteral(", "));
        applyLayout();
        if (scroll < m_model->rowCount())
            ui->DocData->verticalScrollBar()->setValue(scroll);
    }
    OpenTLK();
    OpenCustomTLK();
    RefreshDocdataView();
}

// Applies the view chosen by DataExpanded, so callers set that flag first. Cells can be edited in
// the full grid; in the row list the pane does the editing.
void WindDoc2DA::applyLayout()
{
    m_model->setEditable(DataExpanded);
    ui->DocData->setHasHeading(DataExpanded);
    if (DataExpanded) {
        ui->DocData->setColumnWidths(strDataColumnWidths);
    } else {
        ui->DocData->setColumnWidths(strDataColumnHidden);
        // The pane may not exist yet. The lookup then gives null, and fitToPane falls back to the
        // form's own size.
        fitToPane(m_panes.value(PaneRegistry::registeredType(toggledContainerType)));
    }
    layoutContent();
}

// Makes room for the pane and enlarges the window if needed. A pane at 300, 3 that is 700 wide and
// 600 high turns 851 x 585 into 1000 x 603.
void WindDoc2DA::fitToPane(const ContainerPane* pane)
{
    // The form's 851 x 585, grown to hold the whole pane beside the list; the
    // list's buttons sit below the list, left of the pane.
    QSize content(851, 585);
    if (pane)
        content = content.expandedTo(QSize(pane->x() + pane->width(), pane->y() + pane->height()));
    // The content keeps its full size even when the window cannot, and the scroller then offers
    // scroll bars for the rest.
    ui->centralwidget->setMinimumSize(content);
    // The menu bar inside the window comes on top; before the first show the
    // menu bar's rule adds it.
    const int bar = WindowMenuBar::heightIn(this);
    const bool shown = isVisible();
    // Without a known screen the limit is Qt's largest widget size, which in effect means no
    // limit.
    QSize room(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QList<MenuManager::ScreenArea> screens = MenuManager::screens();
    if (!screens.isEmpty()) {
        const QRect frame = shown ? frameGeometry() : QRect(pos(), size());
        // The window's frame takes screen space too. Its size is known once the window is shown;
        // before that nothing is subtracted.
        room = screens.at(MenuManager::FindBestScreen(frame, screens)).available.size()
               - (shown ? frameGeometry().size() - size() : QSize(0, 0));
    }
    // With a shown window, content of 1000 x 603 and a bar of 25 ask for 1000 x 628; if the room
    // is 1280 x 600, the result is 1000 x 600. Before the first show the bar is taken off the
    // limit instead, because it is added to the window later.
    const QSize wanted = shown ? content + QSize(0, bar) : content;
    const QSize limit = shown ? room : room - QSize(0, bar);
    const QSize fits = wanted.boundedTo(limit);
    setMinimumSize(fits);
    // The window grows to the needed size but keeps a larger one the user has chosen, unless that
    // exceeds the screen.
    resize(size().expandedTo(fits).boundedTo(limit));
}

void WindDoc2DA::resizeEvent(QResizeEvent* event)
{
    DocumentWindow::resizeEvent(event);
    layoutContent();
}

bool WindDoc2DA::eventFilter(QObject* watched, QEvent* event)
{
    // Covers resizes that come from the scroller or from fitToPane's minimum size, where the
    // window's own resizeEvent may not run.
    if (watched == ui->centralwidget && event->type() == QEvent::Resize)
        layoutContent();
    return DocumentWindow::eventFilter(watched, event);
}

// Places the grid, the button and the text by hand. With a content of 851 x 585 the grid is 553
// high, the button sits at 559 and the text is 851 - 280 = 571 wide.
void WindDoc2DA::layoutContent()
{
    const QSize area = ui->centralwidget->size();
    const int gridHeight = qMax(area.height() - 32, 0);
    // The 300 pixels of the row list match the x position ensurePane gives a pane, so the two sit
    // side by side. Change both together.
    ui->DocData->setGeometry(0, 0, DataExpanded ? area.width() : 300, gridHeight);
    ui->ButtonRowEditor1->setGeometry(12, gridHeight + 6, 128, 22);
    // The talk-table text takes the strip beside the button, whole lines only.
    ui->StatusText->setGeometry(145, gridHeight + 2, qMax(area.width() - 280, 0), 28);
    // The text is cut to the label's size, so it is fitted again after the label has its new
    // geometry. Passing false avoids opening the talk table anew on each resize.
    refreshTalkText(false);
}

// Ends cell editing, clears the selection and repaints. Callers that need the selected rows have
// to read them before calling this.
void WindDoc2DA::RefreshDocdataView()
{
    // an in-place edit ends, and its text goes to the table
    const QModelIndex current = ui->DocData->currentIndex();
    if (QWidget* editor = ui->DocData->indexWidget(current)) {
        QAbstractItemDelegate* delegate = ui->DocData->itemDelegateForIndex(current);
        // The commit has to come before the close, or the typed text would be discarded with the
        // editor.
        emit delegate->commitData(editor);
        emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    ui->DocData->clearSelection();
    ui->DocData->viewport()->update();
}

// Switches between the full grid and the row list with its pane. Without a pane type there is
// nothing to switch to, and the call merely forgets the shown row.
void WindDoc2DA::ToggleDataList()
{
    iToggledShownRow = -1;
    if (toggledContainerType.isEmpty())
        return;
    const QString type = PaneRegistry::registeredType(toggledContainerType);
    if (DataExpanded) {
        // Changed before applyLayout, which reads the flag to choose the widths and the editing
        // mode.
        DataExpanded = false;
        applyLayout();
        if (!type.isEmpty()) {
            // The pane is bound to the current table but stays hidden until a row is picked;
            // ToggleDataShowRow below shows it if exactly one row is selected.
            if (ContainerPane* pane = ensurePane(type, 3, false)) {
                pane->SetBase2da(Base2DA.get(), this);
                pane->hide();
            }
        }
        fitToPane(m_panes.value(type));
        ui->DocData->show();
        ToggleDataShowRow(-1);
    } else {
        // Lifts the minimum sizes fitToPane set for the pane, so the full grid can be made smaller
        // again, down to 300 x 300.
        ui->centralwidget->setMinimumSize(0, 0);
        setMinimumSize(300, 300);
        if (ContainerPane* pane = m_panes.value(type)) {
            pane->hide();
            // The pane's fields are saved and its row redrawn while iCurentRow still names the
            // row. Setting it to -1 first would lose track of which row to reload.
            pane->SaveDataRows();
            reloadRow(pane->iCurentRow);
            pane->iCurentRow = -1;
        }
        DataExpanded = true;
        applyLayout();
    }
    RefreshDocdataView();
}

// Looks up a pane that has already been made and returns null otherwise; unlike ensurePane it does
// not create one.
ContainerPane* WindDoc2DA::pane(const QString& typeName) const
{
    return m_panes.value(PaneRegistry::registeredType(typeName));
}

// Returns the pane for a type, making it on first use. The name has to be the registered one, as
// it is also the key in m_panes. For a pane that exists already, top and bindTable have no effect.
// Null means the registry could not make one.
ContainerPane* WindDoc2DA::ensurePane(const QString& typeName, int top, bool bindTable)
{
    if (ContainerPane* existing = m_panes.value(typeName))
        return existing;
    ContainerPane* created = PaneRegistry::createPane(typeName);
    if (!created)
        return nullptr;
    m_panes.insert(typeName, created);
    if (bindTable)
        created->SetBase2da(Base2DA.get(), this);
    // embedded at its designed size
    const bool visible = !created->isHidden();
    // Qt hides a widget when its parent changes, so the visibility was read beforehand and is
    // restored after the move.
    created->setParent(ui->centralwidget);
    created->move(300, top);
    created->setVisible(visible);
    fitToPane(created);
    return created;
}

// Brings a row into the pane, after saving what the pane held before. A row of -1 asks for the
// selected row, which works when exactly one is selected; a row outside the grid hides the pane.
void WindDoc2DA::ToggleDataShowRow(qint32 row)
{
    iToggledShownRow = -1;
    if (!Base2DA)
        return;
    if (row == -1 && ui->DocData->selectionModel()->selectedRows().size() == 1)
        row = GetSelectedRow();
    const QString type = PaneRegistry::registeredType(toggledContainerType);
    if (type.isEmpty()) {
        RefreshDocdataView();
        return;
    }
    const bool spells = type == QStringLiteral("SpellsPane");
    const bool animModes = type == QStringLiteral("AnimModesPane");
    // AnimModesPane gets its table here, at creation, while the other types are bound again on
    // each call further down.
    ContainerPane* shown = ensurePane(type, 5, animModes);
    if (!shown)
        return;
    // SpellsPane has its fields saved before it is bound again; the other types are saved after
    // the test for an unchanged row. Keep the two cases apart when reordering these steps.
    if (spells)
        shown->SaveDataRows();
    if (!animModes)
        shown->SetBase2da(Base2DA.get(), this);
    if (row == shown->iCurentRow && shown->iCurentRow != -1)
        return;
    // Has to come before LoadDataRows, which replaces the contents of the fields with those of the
    // new row.
    if (!spells)
        shown->SaveDataRows();
    if (row < 0 || row > m_model->rowCount() - 1) {
        shown->hide();
        shown->iCurentRow = -1;
        return;
    }
    shown->LoadDataRows(row);
    shown->show();
    iToggledShownRow = row;
    RefreshDocdataView();
}

// Gives the topmost selected row, or -1 without one. Qt counts a row here when the whole of it is
// selected, not a single cell.
qint32 WindDoc2DA::GetSelectedRow() const
{
    const QItemSelectionModel* selection = ui->DocData->selectionModel();
    for (qint32 r = 0; r < m_model->rowCount(); ++r)
        if (selection->isRowSelected(r, QModelIndex()))
            return r;
    return -1;
}

// Run at the start of a command so that it works on what the user sees: text in an open cell
// editor and in the pane's fields goes to the table first. Its counterpart ToggleDataReload runs
// at the end.
void WindDoc2DA::ToggleDataSaveRow()
{
    // a cell being edited in the grid hands its text to the table first; the
    // editor stays open, so a command may still work on it
    const QModelIndex current = ui->DocData->currentIndex();
    if (QWidget* editor = ui->DocData->indexWidget(current))
        emit ui->DocData->itemDelegateForIndex(current)->commitData(editor);
    QWidget* focused = QApplication::focusWidget();
    // Giving up the focus and taking it back makes the grid go through its focus-loss handling
    // once, with the keyboard ending up where it was.
    if (focused == ui->DocData) {
        focused->clearFocus();
        ui->DocData->setFocus();
    }
    if (DataExpanded || !Base2DA)
        return;
    const QString type = PaneRegistry::registeredType(toggledContainerType);
    if (ContainerPane* shown = m_panes.value(type))
        shown->SaveDataRows();
    if (type == QStringLiteral("HenchClassesPane"))
        RefreshDocdataView();
}

// Refreshes the pane after a command has changed the table beneath it. Otherwise the pane would
// keep old values, and its next save could write them over the new ones. The full grid needs
// nothing here, as commands reload the rows they change.
void WindDoc2DA::ToggleDataReload()
{
    if (DataExpanded || !Base2DA)
        return;
    const QString type = PaneRegistry::registeredType(toggledContainerType);
    ContainerPane* shown = m_panes.value(type);
    if (shown && shown->iCurentRow != -1) {
        const qint32 row = shown->iCurentRow;
        shown->LoadDataRows(row);
        iToggledShownRow = row;
        reloadRow(row);
    }
    if (type == QStringLiteral("HenchClassesPane"))
        RefreshDocdataView();
}

void WindDoc2DA::ButtonRowEditor1_Action() { ToggleDataList(); }

bool WindDoc2DA::DocData_HeaderPressed()
{
    // the rows keep the table's order: a header press never sorts
    ui->DocData->header()->setSortIndicator(-1, Qt::AscendingOrder);
    ui->DocData->viewport()->update();
    return true;
}

// Brings one grid row in line with the table, for use after a write to that row. Negative rows are
// ignored.
void WindDoc2DA::reloadRow(qint32 row)
{
    if (row < 0 || !Base2DA)
        return;
    // Adds a single grid row per call. During a comparison growTo is not used, so several new rows
    // have to be reloaded in ascending order, as showAppendedRows does.
    if (row >= m_model->rowCount())
        m_model->appendRow();
    // the grid follows growth of the table (a pasted long line, voids past the end)
    if (!ComparedTo2DA)
        m_model->growTo(Base2DA->getTotalRows(), Base2DA->getTotalColumns());
    for (qint32 c = 0; c < Base2DA->getTotalColumns(); ++c)
        reloadCell(row, c);
}

// Redraws one cell, with a comparison mark if a reference is set and the texts differ. Positions
// outside the table or the grid are ignored, so callers may pass columns the grid does not show.
void WindDoc2DA::reloadCell(qint32 row, qint32 column)
{
    if (!Base2DA || row < 0 || row >= m_model->rowCount() || column < 0
        || column >= Base2DA->getTotalColumns() || column >= m_model->columnCount())
        return;
    if (!ComparedTo2DA) {
        m_model->setPlain(row, column);
        return;
    }
    const QString shown = Compare2Strings(ComparedTo2DA->getValue(row, column, false),
                                          Base2DA->getValue(row, column, false));
    // Compare2Strings has just set this member; it has to be read before another comparison
    // overwrites it.
    if (ComparisonResult)
        m_model->setPlain(row, column);
    else
        m_model->setMarked(row, column, shown);
}

// --- comparison --------------------------------------------------------------------------

QString WindDoc2DA::Compare2Strings(const QString& reference, const QString& current)
{
    // The answer goes into ComparisonResult and the text to show is returned. "5" against "7"
    // gives "5 -> 7", while "Fire" against "fire" counts as equal.
    ComparisonResult = reference.compare(current, Qt::CaseInsensitive) == 0;
    return ComparisonResult ? reference : reference + QStringLiteral(" -> ") + current;
}

// Fills the grid with this table and marks the cells that differ from ComparedTo2DA. Rows are
// counted in this table, so rows found in the reference alone do not appear.
void WindDoc2DA::DisplayCompare2DA()
{
    if (ComparedTo2DA && Base2DA) {
        const qint32 columns = Base2DA->getTotalColumns();
        // The index of the last column shown, so the model is given last + 1 columns. A table with
        // 12 columns and a maxColumns of 40 gives 11.
        const qint32 last = qMin(columns - 1, maxColumns);
        const qint32 rows = Base2DA->getTotalRows();
        const int scroll = ui->DocData->verticalScrollBar()->value();
        m_model->reset(Base2DA.get(), last + 1);
        const qint32 label =
            QFileInfo(file()).fileName().compare(QStringLiteral("baseitems.2da"), Qt::CaseInsensitive) == 0 ? 2 : 1;
        QStringList full;
        QStringList narrow;
        // Maps each shown column to its place in the reference, so a moved column is still
        // compared with its namesake: one at 3 here and at 5 there gets 5. A column without a name
        // is matched by position.
        QList<qint32> referenceColumn;
        for (qint32 i = 0; i <= last; ++i) {
            const QString own = Base2DA->getColumnName(i);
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
        // The marks are collected first and handed to the model in one step below, rather than
        // changing the grid cell by cell.
        QHash<qint64, QString> marks;
        for (qint32 r = 0; r < rows; ++r) {
            for (qint32 j = 0; j <= last; ++j) {
                const qint32 rc = referenceColumn.at(j);
                // equal cells, the great majority, are compared in place: no text is made for them
                if (Base2DA->sameCellText(r, j, *ComparedTo2DA, r, rc == -2 ? -1 : rc)) {
                    ComparisonResult = true;
                    continue;
                }
                // A column the reference lacks is compared with empty text, so a cell holding 4 is
                // shown as " -> 4".
                const QString reference = rc == -2 ? QString() : ComparedTo2DA->getValue(r, rc, false);
                const QString shown = Compare2Strings(reference, Base2DA->getValue(r, j, false));
                if (!ComparisonResult)
                    marks.insert(TwoDayerModel::key(r, j), shown);
            }
        }
        m_model->setAllMarked(std::move(marks));
        if (scroll < m_model->rowCount())
            ui->DocData->verticalScrollBar()->setValue(scroll);
    }
    RefreshDocdataView();
}

void WindDoc2DA::CompareMenuSelect(const QString& versionFolder)
{
    // An empty answer means there is no table to compare with in that folder; the user is told and
    // the present view stays.
    const QString candidate = compareFileIn(versionFolder);
    if (candidate.isEmpty()) {
        tellNoCompareFile(versionFolder);
        return;
    }
    // A version whose table cannot be read is told, as a document that cannot
    // be opened is; the comparison shown stays.
    QString why;
    if (openComparedTo2DA(candidate, &why))
        DisplayCompare2DA();
    else
        Services::dialogs().failureBox(why);
}

// Display2DA drops the reference table itself, so nothing else has to be cleared.
void WindDoc2DA::CompareMenuUnSelect() { Display2DA(); }

bool WindDoc2DA::_CompareExtractDiff_Action()
{
    ToggleDataSaveRow();
    // The command body is a lambda so that its early returns still lead to ToggleDataReload below.
    // The editing commands further down are built the same way.
    const bool handled = [&] {
        if (!ComparedTo2DA || !Base2DA) {
            Services::dialogs().messageBox(QStringLiteral("Please select a version to compare to"));
            return false;
        }
        // The differences open as a new document named after this one, without the extension; this
        // table is not changed.
        DocumentController::NewDocument(QStringLiteral("document/update"), Base2DA->Diff(ComparedTo2DA.get(), QString()),
                                        baseName(DocumentName()));
        return false;
    }();
    ToggleDataReload();
    return handled;
}

// Saves pending edits first, so the exported SQL includes them. A cancelled dialog ends the
// command with nothing written.
bool WindDoc2DA::_CompareExtractSQL_Action()
{
    ToggleDataSaveRow();
    FileDialogRequest request;
    request.chooser = QStringLiteral("SQLExport");
    // For "feat.2da" the dialog suggests "feat.sql".
    request.suggestedName = baseName(DocumentName()) + QStringLiteral(".sql");
    request.filter = QStringLiteral("SQL scripts (*.sql)");
    const auto chosen = Services::dialogs().chooseSaveFile(request);
    if (!chosen || !Base2DA)
        return false;
    // The message appears when the write failed and the table gives a reason; a failure without
    // one passes silently.
    if (!Base2DA->saveSQLFile(FolderItem(*chosen)) && !Base2DA->sqlError().isEmpty())
        Services::dialogs().failureBox(Base2DA->sqlError());
    return true;
}

// --- editing ---------------------------------------------------------------------------------

void WindDoc2DA::DocData_CellLostFocus(qint32 row, qint32 column, const QString& text)
{
    if (!Base2DA)
        return;
    // exact comparison: a change of letter case alone is an edit too
    if (Base2DA->getValue(row, column, false) != text) {
        // Text that is unchanged is not written, so stepping through cells does not mark the
        // document as edited.
        Base2DA->setValue(row, column, text, false);
        SetDocumentEdited(true);
    }
    // Needed for unchanged cells too: DocData_CellClick shows the cell plain while it is edited,
    // and this puts its comparison mark back.
    reloadCell(row, column);
}

// Shows the talk-table entry for the cell clicked last. With reopen set, the game's talk table is
// opened afresh; otherwise that happens just when it has not been opened yet. A cell without a
// usable reference clears the text.
void WindDoc2DA::refreshTalkText(bool reopen)
{
    QString entry;
    QString refusal;
    // The remembered cell may lie outside a table that has since been replaced, so both indexes
    // are checked. Column 0 is left out.
    if (m_talkColumn >= 1 && m_talkRow >= 0 && Base2DA && m_talkRow < Base2DA->getTotalRows()
        && m_talkColumn < Base2DA->getTotalColumns()) {
        // any cell holding a plain positive number may be a talk-table reference
        const QString text = Base2DA->getValue(m_talkRow, m_talkColumn, false);
        bool ok = false;
        const qint32 n = text.toInt(&ok);
        // The number has to read back exactly as written, so "12" is looked up, while "007", "0"
        // and "-4" are not.
        if (ok && n >= 1 && QString::number(n) == text) {
            if (reopen || !DialogObject)
                OpenTLK();
            entry = viewOffset(n, &refusal);
        }
    }
    // A reason for a refused read takes the place of the entry, so the user sees why no text
    // appears.
    const QString said = refusal.isEmpty() ? entry : refusal;
    const QString shown =
        TalkTextPreview::shownText(said, ui->StatusText->fontMetrics(), ui->StatusText->contentsRect().size());
    const QString whole = TalkTextPreview::wholeText(said);
    ui->StatusText->setText(shown);
    // The tooltip carries the whole text when the label had to shorten it, and stays empty when
    // the label shows everything.
    ui->StatusText->setToolTip(shown == whole ? QString() : PlainText::toolTip(whole));
}

void WindDoc2DA::gridDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>&)
{
    // Compares the clicked cell with the changed range, so edits elsewhere do not cost a lookup in
    // the talk table.
    if (m_talkRow >= topLeft.row() && m_talkRow <= bottomRight.row() && m_talkColumn >= topLeft.column()
        && m_talkColumn <= bottomRight.column())
        refreshTalkText(false);
}

void WindDoc2DA::gridReset()
{
    refreshTalkText(false);
}

// Handles a click in both views: the full grid opens the cell for editing, and the row list shows
// the row in the pane. The clicked cell is remembered first, because later refreshes of the
// talk-table text depend on it.
bool WindDoc2DA::DocData_CellClick(qint32 row, qint32 column)
{
    m_talkRow = row;
    m_talkColumn = column;
    refreshTalkText(true);
    if (column >= 1 && Base2DA && DataExpanded) {
        // Removes a comparison mark before editing, so that the editor starts from the cell's own
        // value and not from text such as "5 -> 7".
        m_model->setPlain(row, column);
        ui->DocData->EditCell(row, column);
    }
    if (!toggledContainerType.isEmpty() && !DataExpanded) {
        ToggleDataShowRow(row);
        // Showing the row may leave the focus elsewhere; it goes back to the list so the keyboard
        // keeps working there.
        ui->DocData->setFocus();
    }
    return false;
}

// The rows a command works on. In the row list the row shown in the pane takes precedence over the
// selection; otherwise it is the selected rows.
QList<qint32> WindDoc2DA::targetRows() const
{
    QList<qint32> rows;
    if (!DataExpanded && iToggledShownRow != -1)
        return {iToggledShownRow};
    for (const QModelIndex& index : ui->DocData->selectionModel()->selectedRows())
        rows.append(index.row());
    // The selection model promises no order. Sorting makes copied lines follow the table from top
    // to bottom, whatever order the rows were selected in.
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool WindDoc2DA::DocData_CopyRows()
{
    ToggleDataSaveRow();
    const bool handled = [&] {
        if (!Base2DA)
            return true;
        QStringList lines;
        for (qint32 row : targetRows())
            lines.append(Base2DA->serializeRow(row));
        QGuiApplication::clipboard()->setText(lines.join(kLineEnd));
        return true;
    }();
    ToggleDataReload();
    return handled;
}

bool WindDoc2DA::DocData_CutRows()
{
    ToggleDataSaveRow();
    const bool handled = [&] {
        if (!Base2DA)
            return true;
        QStringList lines;
        for (qint32 row : targetRows()) {
            // The row is written out before it is voided, or the clipboard would get the emptied
            // row. Voiding keeps the row in place, so the numbers of later rows do not shift.
            lines.append(Base2DA->serializeRow(row));
            Base2DA->voidRow(row, QStringLiteral("Void"));
            reloadRow(row);
            SetDocumentEdited(true);
        }
        QGuiApplication::clipboard()->setText(lines.join(kLineEnd));
        return true;
    }();
    ToggleDataReload();
    return handled;
}

// Spreads the clipboard's lines over the table. The pane's row takes the first line; without a
// selection the lines are appended; one line fills several selected rows; otherwise lines go to
// the selected rows in order and then onward.
bool WindDoc2DA::DocData_PasteRows()
{
    ToggleDataSaveRow();
    const bool handled = [&] {
        if (!Base2DA)
            return true;
        const QString text = QGuiApplication::clipboard()->text();
        if (text.isEmpty())
            return true;
        QStringList lines = text.split(kLineEnd);
        for (QString& line : lines)
            if (line.endsWith(u'\r'))
                line.chop(1);
        // Writes one line to a row, with -1 meaning a new row at the end, and keeps the grid and
        // the edited mark in step.
        const auto pasteInto = [this](qint32 row, const QString& line) {
            if (row < 0)
                row = Base2DA->AppendRow();
            Base2DA->UnSerializeRow(row, line, QString());
            SetDocumentEdited(true);
            reloadRow(row);
        };
        if (!DataExpanded && iToggledShownRow != -1) {
            // The row list works on one row at a time, so further lines on the clipboard are left
            // unused.
            pasteInto(iToggledShownRow, lines.first());
            return true;
        }
        const QList<qint32> selected = targetRows();
        if (selected.isEmpty()) {
            for (const QString& line : std::as_const(lines))
                pasteInto(-1, line);
        } else if (lines.size() == 1 && selected.size() >= 2) {
            // One copied row can thus serve as a template for several rows at once.
            for (qint32 row : selected)
                pasteInto(row, lines.first());
        } else {
            // With rows 2 and 5 selected and four lines, the first two go to rows 2 and 5. By then
            // filled equals the number of selected rows, so unselected rows are no longer skipped
            // and the other two go to rows 6 and 7, over what was there.
            qsizetype next = 0;
            qint32 filled = 0;
            // Taken once, before pasting, since reloadRow can grow the grid during the loop.
            const qint32 gridRows = m_model->rowCount();
            for (qint32 row = 0; row < gridRows && next < lines.size(); ++row) {
                if (filled < selected.size() && !selected.contains(row))
                    continue;
                pasteInto(row, lines.at(next++));
                ++filled;
            }
            // Lines left over when the grid's rows run out become new rows at the end.
            while (next < lines.size())
                pasteInto(-1, lines.at(next++));
        }
        return true;
    }();
    ToggleDataReload();
    return handled;
}

bool WindDoc2DA::_EditInsertRow_Action()
{
    ToggleDataSaveRow();
    const bool handled = [&] {
        if (!Base2DA)
            return true;
        // The new row goes to the end of the table, whatever is selected, so existing row numbers
        // stay as they are.
        const qint32 row = Base2DA->AppendRow();
        SetDocumentEdited(true);
        reloadRow(row);
        return true;
    }();
    ToggleDataReload();
    return handled;
}

bool WindDoc2DA::_EditVoidRow_Action()
{
    ToggleDataSaveRow();
    const bool handled = [&] {
        // targetRows returns a list of its own, so the loop keeps to the rows chosen at the start
        // even if the selection changes meanwhile.
        for (qint32 row : targetRows())
            VoidRows(row, row);
        return true;
    }();
    ToggleDataReload();
    return handled;
}

bool WindDoc2DA::_EditPadToRow_Action()
{
    ToggleDataSaveRow();
    const bool handled = [&] {
        if (!Base2DA)
            return true;
        PickNumberRequest request;
        aboutThisDocument(request);
        request.title = QStringLiteral("Pad to Number");
        request.message = QStringLiteral("This will add filler rows up to the number given below");
        request.okCaption = QStringLiteral("Pad");
        // Rows count from 0, so the present row count is also the number of the first new row. In
        // a table of 10 rows, the answer 10 adds one row.
        request.minimum = Base2DA->getTotalRows();
        request.initial = Base2DA->getTotalRows();
        const auto answer = Services::dialogs().pickNumber(request);
        // The answer is the number of the last row, so the table would hold one row more than
        // that; kMaxRows itself is therefore already too high. A cancelled dialog gives no answer,
        // and neither branch runs.
        if (answer && *answer >= UpdateInterpreter::kMaxRows)
            Services::dialogs().failureBox(QStringLiteral("A table may have at most %1 rows.").arg(UpdateInterpreter::kMaxRows));
        else if (answer && *answer >= 0)
            PadToRow(*answer);
        return true;
    }();
    ToggleDataReload();
    return handled;
}

// Sends a menu item's name to its command and leaves unknown names to the base class. The names
// have to match those bound in AddMenuHandlers.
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
    if (itemName == QStringLiteral("EditFixLineNumber"))
        return _EditFixLineNumber_Action();
    if (itemName == QStringLiteral("EditSaveTLKValues"))
        return _EditSaveTLKValues_Action();
    if (itemName == QStringLiteral("EditToggleCustomTLK"))
        return _EditToggleCustomTLK_Action();
    return handleMenuCommand(itemName);
}

// --- talk tables ---------------------------------------------------------------------------

namespace {

// Opens the talk table a stored path setting names. Empty when it opened, or
// when nothing is named or at the path (no game installed there: references
// show no text); else why it could not be read, by the routine every window
// tells a talk table with. The header alone is read for a table that opens.
QString openTalkTable(Dialogger& table, const QString& stored, bool& opened)
{
    opened = false;
    if (stored.isEmpty())
        return {};
    const QString path = QFileInfo(KestinUtilities::ConvertStoredPathToRealPath(stored)).absoluteFilePath();
    QString why;
    // Opened here just to learn whether a regular file can be read at the path; the descriptor is
    // closed again and the table opens the file itself.
    const int fd = FileRead::openRegular(path, &why);
    // This compares the wording of the reason, so a changed text in the reader would turn a
    // missing file into a reported failure.
    if (fd < 0 && why == QStringLiteral("there is no such file"))
        return {};
    if (fd >= 0) {
        ::close(fd);
        opened = table.openTLKFile(FolderItem(path));
        if (opened)
            return {};
    }
    // A separate object repeats the attempt to find the reason, so the caller's table is not used
    // for it.
    Dialogger probe;
    return probe.openTLKFileForUser(FolderItem(path));
}

} // namespace

// Reports a talk table that could not be read, once per reason. Index 0 is the game's table and 1
// the custom one.
void WindDoc2DA::tellTalkTable(int which, const QString& failure)
{
    QString& told = m_talkTableTold[which];
    // The tables are reopened often, even on a click, so a repeated reason stays quiet. A success
    // stores an empty text, and the same failure would then be told again if it came back.
    if (failure.isEmpty() || failure == told) {
        told = failure;
        return;
    }
    told = failure;
    Services::dialogs().failureBox((which == 0 ? QStringLiteral("The game's talk table named in the preferences could "
                                                                "not be read: ")
                                               : QStringLiteral("The custom talk table named in the preferences could "
                                                                "not be read: ")) +
                                   failure);
}

void WindDoc2DA::OpenTLK()
{
    // The object is made even if no file opens, so afterwards a null DialogObject can mean that
    // opening has not been tried yet; refreshTalkText and ExtractTlkDataToFile rely on that.
    DialogObject = std::make_unique<Dialogger>();
    bool opened = false;
    const QString failure = openTalkTable(*DialogObject, App::kestinPreferences().KestinGetPathDialogTLK(), opened);
    if (opened)
        intMaxTLKValue = DialogObject->Count();
    tellTalkTable(0, failure);
}

void WindDoc2DA::OpenCustomTLK()
{
    DialogCustomObject = std::make_unique<Dialogger>();
    bool opened = false;
    const QString failure = openTalkTable(*DialogCustomObject, App::kestinPreferences().KestinGetPathCustomTLK(), opened);
    if (opened)
        intMaxCustomTLKValue = DialogCustomObject->Count();
    tellTalkTable(1, failure);
}

// Finds the text for a reference, or empty text if there is none. If the table reports an error,
// the reason goes into refusal when the caller passed one.
QString WindDoc2DA::viewOffset(qint32 reference, QString* refusal) const
{
    if (reference <= 0 || (intMaxTLKValue <= 0 && intMaxCustomTLKValue <= 0))
        return {};
    // References above kCustomTlkOffset belong to the custom table. If there is no object for it,
    // the game's table is asked instead.
    Dialogger* table =
        reference > kCustomTlkOffset && DialogCustomObject ? DialogCustomObject.get() : DialogObject.get();
    if (!table)
        return {};
    // The custom table is given the reference as it stands, the game's table one with the offset
    // removed: kCustomTlkOffset + 5 becomes 5.
    const qint32 index = table == DialogCustomObject.get() ? reference : ConvertOffset(reference, QString());
    QString text;
    if (table->GetStringForIndex(index, text))
        return text;
    // A reference the table does not hold shows nothing; a read it refused is told.
    if (refusal && !table->lastError().isEmpty())
        *refusal = QStringLiteral("The talk table %1 cannot be read: %2")
                       .arg(table->getCurrentTLKFilePath(), table->lastError());
    return {};
}

// Converts between plain and custom references. With the kind "Custom", 12 becomes
// kCustomTlkOffset + 12; with another kind that value becomes 12 again. A value already in the
// wanted form comes back unchanged.
qint32 WindDoc2DA::ConvertOffset(qint32 value, const QString& kind)
{
    if (kind.compare(QStringLiteral("Custom"), Qt::CaseInsensitive) == 0)
        return value <= kCustomTlkOffset ? value + kCustomTlkOffset : value;
    return value > kCustomTlkOffset ? value - kCustomTlkOffset : value;
}

void WindDoc2DA::ExtractTlkDataToFile(qint32 row)
{
    if (!Base2DA)
        return;
    // Both objects have to exist before the loop below, which uses the chosen one without a null
    // test.
    if (!DialogObject)
        OpenTLK();
    if (!DialogCustomObject)
        OpenCustomTLK();
    const QString label = Base2DA->getValue(row, QStringLiteral("Label"), false);
    // the entry files only ever land inside this folder: the talk table turns
    // path separators in the name into plain characters
    const FolderItem folder(QDir(SpecialFolders::Desktop()).filePath(QStringLiteral("updatingscripts/tlkdata")));
    // Pairs a column with the ending of its file name: a row labelled "Fireball" yields
    // "Fireball.Name" for its Name column.
    static const std::pair<const char*, const char*> entries[] = {
        {"Name", ".Name"}, {"SpellDesc", ".Desc"}, {"AltMessage", ".AltMessage"}};
    for (const auto& [column, suffix] : entries) {
        const QString text = Base2DA->getValue(row, QString::fromLatin1(column), false).trimmed();
        bool ok = false;
        const qint32 reference = text.toInt(&ok);
        // Skips cells that hold no plain number, such as placeholder text or a spelling like
        // "012".
        if (!ok || QString::number(reference) != text)
            continue;
        Dialogger* table = reference > kCustomTlkOffset ? DialogCustomObject.get() : DialogObject.get();
        table->saveTalkEntryToFile(reference, folder, label + QLatin1String(suffix));
    }
}

// Writes out the talk entries of the selected rows. It goes by the grid's selection, not by the
// row shown in the pane.
bool WindDoc2DA::_EditSaveTLKValues_Action()
{
    ToggleDataSaveRow();
    const qint32 count = m_model->rowCount();
    qint32 handled = 0;
    for (qint32 r = 0; r < count; ++r) {
        if (!ui->DocData->selectionModel()->isRowSelected(r, QModelIndex()))
            continue;
        ExtractTlkDataToFile(r);
        ++handled;
        // Stops once as many rows are done as are selected, sparing a walk through the rest of a
        // long table.
        if (handled == ui->DocData->selectionModel()->selectedRows().size())
            break;
    }
    ToggleDataReload();
    return false;
}

bool WindDoc2DA::_EditToggleCustomTLK_Action()
{
    ToggleDataSaveRow();
    // Works on the text in the open cell editor, which ToggleDataSaveRow leaves open on purpose.
    // The table gets the new number when the editor next commits; with no editor open nothing
    // happens.
    if (auto* editor = qobject_cast<QLineEdit*>(ui->DocData->indexWidget(ui->DocData->currentIndex()))) {
        // the leading number of the text, 0 when it starts with none
        static const QRegularExpression leading(QStringLiteral(R"(^\s*[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?)"));
        const QRegularExpressionMatch match = leading.match(editor->text());
        const double v = match.hasMatch() ? match.captured(0).trimmed().toDouble() : 0.0;
        // Bounded before the conversion, because casting a double outside the range of qint32 is
        // undefined in C++.
        const auto n = qint32(qBound(double(std::numeric_limits<qint32>::min()), v,
                                     double(std::numeric_limits<qint32>::max())));
        // A number above the offset loses it and another gains it, so using the command twice
        // turns 12 into kCustomTlkOffset + 12 and back to 12.
        editor->setText(QString::number(ConvertOffset(n, v > double(kCustomTlkOffset) ? QString()
                                                                                       : QStringLiteral("Custom"))));
    }
    ToggleDataReload();
    return false;
}

// --- script interface ------------------------------------------------------------------------

void WindDoc2DA::setValue(const QString& rowName, const QString& columnName, const QString& value)
{
    if (!Base2DA)
        return;
    // Both texts are tried as names first and as plain numbers second, so a matching name wins
    // over the number it may look like. If either stays unresolved, the call does nothing.
    qint32 r = Base2DA->getRowId(rowName);
    qint32 c = Base2DA->getColumnId(columnName);
    if (r < 0)
        r = plainNumber(rowName);
    if (c < 0)
        c = plainNumber(columnName);
    if (r < 0 || c < 0)
        return;
    // Writing past the end grows the table first. With 10 rows and r = 12, AddRows makes rows 10
    // and 11 padding and row 12 void, and the value then goes into row 12.
    if (r > Base2DA->getTotalRows() - 1)
        AddRows(r);
    if (Base2DA->getValue(r, c, false) != value || value.isEmpty()) {
        Base2DA->setValue(r, c, value, false);
        reloadRow(r);
        SetDocumentEdited(true);
    }
}

// Adds filler rows until row n exists; n is a row number, not a count. With 10 rows and n = 12,
// three rows are added. A table without columns, a row that exists already or a number at the
// limit changes nothing.
void WindDoc2DA::PadToRow(qint32 n)
{
    if (!Base2DA || Base2DA->getTotalColumns() == 0 || n >= UpdateInterpreter::kMaxRows)
        return;
    const qint32 firstNew = Base2DA->getTotalRows();
    if (n < firstNew)
        return;
    // Yielding lets other events run, and one of them may close this window. The QPointer turns
    // null then, so neither the loop nor the guard touches a destroyed object.
    const QPointer<WindDoc2DA> self(this);
    // Runs on both ways out of the loop, so rows added before an early stop are still shown and
    // marked as an edit. Doing it once at the end also spares a grid update per row.
    const auto shown = qScopeGuard([&] {
        if (self)
            rowsAppended(firstNew);
    });
    for (qint64 row = firstNew; row <= n; ++row) {
        Base2DA->voidRow(Base2DA->AppendRow(), QStringLiteral("Padding"));
        EventYield::yieldNow();
        if (!self || !Base2DA)
            return;
    }
}

void WindDoc2DA::rowsAppended(qint32 firstNew)
{
    // Nothing was appended, so the document is not marked as edited.
    if (!Base2DA || Base2DA->getTotalRows() <= firstNew)
        return;
    showAppendedRows(firstNew);
    SetDocumentEdited(true);
}

void WindDoc2DA::showAppendedRows(qint32 firstNew)
{
    if (!ComparedTo2DA) {
        // New rows carry no comparison marks: growing the grid shows them.
        m_model->growTo(Base2DA->getTotalRows(), Base2DA->getTotalColumns());
        return;
    }
    // During a comparison the new rows are marked against the reference, so they are reloaded cell
    // by cell, in ascending order as reloadRow needs.
    for (qint32 row = firstNew; row < Base2DA->getTotalRows(); ++row)
        reloadRow(row);
}

// Voids the rows from first to last, both included. The table's size is read again on each pass,
// as events run in between and may change it.
void WindDoc2DA::VoidRows(qint32 first, qint32 last)
{
    if (!Base2DA || first < 0)
        return;
    // Existing rows only: voiding past the end would grow the table.
    const QPointer<WindDoc2DA> self(this);
    for (qint64 row = first; row <= last && row < Base2DA->getTotalRows(); ++row) {
        Base2DA->voidRow(static_cast<qint32>(row), QStringLiteral("Void"));
        reloadRow(static_cast<qint32>(row));
        SetDocumentEdited(true);
        EventYield::yieldNow();
        // After the yield the window or its table may be gone, so both are checked before the next
        // pass uses them.
        if (!self || !Base2DA)
            return;
    }
}

// Works like PadToRow, except that the last row, the one asked for, is voided as "Void" and those
// before it as "Padding".
void WindDoc2DA::AddRows(qint32 n)
{
    if (!Base2DA || Base2DA->getTotalColumns() == 0 || n >= UpdateInterpreter::kMaxRows)
        return;
    const qint32 firstNew = Base2DA->getTotalRows();
    if (n < firstNew)
        return;
    const QPointer<WindDoc2DA> self(this);
    const auto shown = qScopeGuard([&] {
        if (self)
            rowsAppended(firstNew);
    });
    for (qint64 row = firstNew; row <= n; ++row) {
        const qint32 appended = Base2DA->AppendRow();
        Base2DA->voidRow(appended, appended == n ? QStringLiteral("Void") : QStringLiteral("Padding"));
        EventYield::yieldNow();
        if (!self || !Base2DA)
            return;
    }
}

// Gives the table to operations that cannot go on without one, and names the operation in the
// exception. setValue, addColumn and AppendRow instead return quietly without a table.
TwoDayer& WindDoc2DA::table(const char* operation) const
{
    if (!Base2DA)
        throw NilObjectException(QStringLiteral("%1: the window has no table").arg(QLatin1String(operation)));
    return *Base2DA;
}

void WindDoc2DA::PadToRow(const QString& row)
{
    bool ok = false;
    const qint32 n = row.toInt(&ok);
    // Text that is not a plainly written number, such as "012" or "abc", is ignored without an
    // error. This comes before the table check, so such text does not throw even in a window
    // without a table.
    if (!ok || QString::number(n) != row)
        return;
    if (!Base2DA)
        throw NilObjectException(QStringLiteral("PadToRow: the window has no table"));
    PadToRow(n);
}

void WindDoc2DA::addColumn(const QString& name)
{
    if (!Base2DA)
        return;
    Base2DA->addColumn(name);
    SetDocumentEdited(true);
    // The column count has changed, so the model, headings and widths are built anew. This also
    // ends a comparison in progress.
    Display2DA();
}

// Returns the number of the new row, or -1 when there is no table.
qint32 WindDoc2DA::AppendRow()
{
    if (!Base2DA)
        return -1;
    const qint32 row = Base2DA->AppendRow();
    reloadRow(row);
    SetDocumentEdited(true);
    return row;
}

// Writes each row's index into column 0, counting from 0. Rows that are already right are left
// alone, so a table in order is not marked as edited.
void WindDoc2DA::fixLineNumbers()
{
    TwoDayer& t = table("fixLineNumbers");
    ToggleDataSaveRow();
    for (qint32 r = 0; r < t.getTotalRows(); ++r) {
        const QString number = QString::number(r);
        if (t.getValue(r, 0, false) != number) {
            t.setValue(r, 0, number, false);
            reloadCell(r, 0);
            SetDocumentEdited(true);
        }
    }
    ToggleDataReload();
}

// Puts one value into a whole column. The comparison ignores letter case, so a cell holding "YES"
// stays as it is when filling with "yes". An unknown column changes nothing.
void WindDoc2DA::fillColumn(const QString& column, const QString& value)
{
    TwoDayer& t = table("fillColumn");
    ToggleDataSaveRow();
    const qint32 c = t.getColumnId(column);
    if (c < 0)
        return;
    for (qint32 r = 0; r < t.getTotalRows(); ++r) {
        if (t.getValue(r, c, false).compare(value, Qt::CaseInsensitive) != 0) {
            t.setValue(r, c, value, false);
            reloadCell(r, c);
            SetDocumentEdited(true);
        }
    }
    ToggleDataReload();
}

QString WindDoc2DA::getValue(const QString& rowLabel, const QString& column) const
{
    // The getValue overloads read through table(), so calling them on a window without a table
    // throws instead of returning empty text.
    return table("getValue").getValue(rowLabel, column, false);
}

QString WindDoc2DA::getValue(qint32 row, const QString& column) const
{
    return table("getValue").getValue(row, column, false);
}

QString WindDoc2DA::getValue(qint32 row, qint32 column) const { return table("getValue").getValue(row, column, false); }

bool WindDoc2DA::_EditFixLineNumber_Action()
{
    fixLineNumbers();
    return true;
}

} // namespace wg
