/*
 * Drives the launcher's main window: the user picks one of two games, chooses its configuration
 * sets and starts it. The constructor builds the form and connects the controls to handlers that
 * run through runGuarded. Event_Open later fills the controls from the stored preferences, once,
 * with bLoading raised so that the handlers store nothing. From then on a handler typically stores
 * its choice and calls the HideOrShow, Load or Update methods to bring the panel in line. A start
 * runs through startAGame, which plans and launches and then leaves the follow-up to m_startWatch,
 * ticked by the timer. Results and failures are mostly shown in the one message panel.
 */
#include "app/shell/Wyrmgate.h"

#include "app/shell/AppSubsystems.h"
#include "app/shell/MenuBarNWN.h"
#include "browser/CorvaneShell.h"
#include "vault/VaultAPI.h"
#include "documents/DocumentController.h"
#include "editors/WindDocCFG.h"
#include "foundation/BugReporterModule.h"
#include "foundation/KestinUtilities.h"
#include "foundation/KestinUtilitiesSystem.h"
#include "gamesettings/ConfigurationSet.h"
#include "formats/Dialogger.h"
#include "formats/INI.h"
#include "foundation/KestinFileAccessors.h"
#include "games/NeverwinterFunctions.h"
#include "games/PopupTarget.h"
#include "platform/DialogService.h"
#include "platform/RuntimeException.h"
#include "platform/ServiceAddresses.h"
#include "platform/Services.h"
#include "platform/SpecialFolders.h"
#include "platform/UrlOpener.h"
#include "launch/CrashLogHandOff.h"
#include "launch/GameFolders.h"
#include "launch/GameStart.h"
#include "launch/Launcher.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "preferences/PreferenceChanges.h"
#include "foundation_gui/ListBox.h"
#include "platform/HandlerGuard.h"
#include "platform/gui/ControlAnchor.h"
#include "platform/gui/DialogOwner.h"
#include "platform/gui/WindowMenuBar.h"
#include "tools/BugReporter.h"
#include "tools/WindowWyrmgatePrefs.h"

#include "ui_Wyrmgate.h"

#include <QCloseEvent>
#include <QShowEvent>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace wg {

namespace {

// Milliseconds between two runs of MyTimerEvents, so the start watch and the server query move on
// about every three seconds.
constexpr int kTimer1PeriodMs = 3000;
// The highest top edge of the message panel: just below the browser tabs (8 + 360).
constexpr int kMessagesTopmost = 372;

// Declared ahead because Event_Open uses them. The definitions stand further down in another
// unnamed namespace, which within one source file is the same namespace as this one.
bool refillSetMenu(ConfigurationSet::Kind kind, QComboBox* combo);
bool refillModuleMenu(QComboBox* combo);

// Finds one element of a control array. The elements share an object name, so the "controlIndex"
// property tells them apart; this works only after the constructor has given the shared names
// back. An element without that property reads as index 0. The result is nullptr when nothing
// matches.
template <class T>
T* arrayElement(const QWidget* window, const QString& name, int index)
{
    // findChildren searches the whole tree below the window, so the elements may sit in different
    // group boxes.
    const QList<T*> elements = window->findChildren<T*>(name);
    for (T* element : elements) {
        if (element->property("controlIndex").toInt() == index)
            return element;
    }
    return nullptr;
}

// The settings every list starts with: one column, no heading, no rows,
// single selection, resizable columns, no hierarchy, no horizontal scroll
// bar. The fill operations set the columns.
void setUpList(ListBox* list)
{
    list->setColumnCount(1);
    list->setHasHeading(false);
    list->setColumnWidths(QString());
    list->setSelectionType(ListBox::SelectionKind::Single);
    list->setColumnsResizable(true);
    list->setHierarchical(false);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setDragEnabled(false);
}

} // namespace

// Builds and connects, but loads no stored choice; that is left to Event_Open. The order counts:
// the form must exist before its elements are renamed, and the renaming must come before
// connectHandlers, which looks up the radio buttons and core boxes by their array names.
Wyrmgate::Wyrmgate(QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::Wyrmgate>()), m_timer1(new QTimer(this))
{
    // Takes the shell's callbacks into members. The direct-connect handlers test m_showWindow
    // before they call it, so defaults without that callback leave those buttons without effect.
    const AppSubsystems program = AppSubsystems::defaults();
    m_showWindow = program.showWindow;
    m_runOperation = program.runOperation;
    // Layout: the shared menu bar first, then the window's own properties.
    WindowMenuBar::attach(this, &MenuBarNWN::shared());
    // Creates the controls; no pointer in ui may be used before this call.
    ui->setupUi(this);
    // Elements of a control array share the array's name; the form keeps
    // object names unique, so the name is given back here.
    for (QWidget* element : findChildren<QWidget*>()) {
        // A control without the property gives an invalid variant and so an empty string, and it
        // keeps the unique name from the form.
        const QString array = element->property("controlArray").toString();
        if (!array.isEmpty())
            element->setObjectName(array);
    }
    // Starts from a copy of the current palette, so just the window colour changes. placeBackdrop
    // replaces this grey later when it finds a picture.
    setPalette([this] {
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(0xE5, 0xE5, 0xE5));
        return p;
    }());
    // Closing the main window hides it: the Windows menu lists it then and
    // brings it back (AppStartup); the program ends when no window is left.
    // The content area is 900 x 476 and cannot be resized; the window is that
    // plus the menu bar.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    setUpList(ui->ListboxSPList);
    setUpList(ui->ListboxMPList);
    setUpList(ui->ListboxModList);

    ControlAnchor::anchor(ui->Label_SelectedDescription, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);
    ControlAnchor::anchor(ui->Messages_LabelText, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    // The box from the form is kept as the panel's resting place. ShowMessageBox works out each
    // new box from it and not from the current one, so a long message leaves no trace in the next
    // layout. The slack is the part of the panel the label does not cover: a panel 100 wide with a
    // label 80 wide gives 20.
    m_messagesForm = ui->Groupbox_Messages_Rect->geometry();
    m_messagesLabelSlack = m_messagesForm.size() - ui->Messages_LabelText->size();

    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(kTimer1PeriodMs);
    m_timer1->setSingleShot(false);

    // Lines from the start watch leave by the same activityLogged signal as the window's own.
    m_startWatch.setLogSink([this](const QString& text, bool line) { AppendToActivityLog(text, line); });
    // Stored as a callable for ErrorLogProcess, which hands it to CrashLogHandOff::run.
    m_crashReportOffer = [this](const QString& title, const QString& text, const QString& message) {
        // On this window while it is shown, else on the one in front: a
        // modal form with no window under it can sink behind one it blocks.
        BugReporter reporter(DialogOwner::shownWindow(this));
        reporter.askToSend(title, text, message);
    };

    connectHandlers();
    // The timer runs from construction on, not from Event_Open, so MyTimerEvents can be called
    // before the window was opened.
    m_timer1->start();
}

// Defaulted here, where ui_Wyrmgate.h is included, because deleting the form through its smart
// pointer needs the complete type.
Wyrmgate::~Wyrmgate() = default;

// Index 0 stands for NWN1 and index 1 for NWN2. Another index gives nullptr.
QRadioButton* Wyrmgate::RadioAppName(int index) const
{
    return arrayElement<QRadioButton>(this, QStringLiteral("RadioAppName"), index);
}

// These indexes run from 1 to 4, unlike those of the radio buttons, which start at 0. The loops
// over the boxes use the result without a null test, so the form has to contain all four, even on
// a machine with fewer processors.
QCheckBox* Wyrmgate::Checkbox_Core(int index) const
{
    return arrayElement<QCheckBox>(this, QStringLiteral("Checkbox_Core"), index);
}

// Connects a signal to a handler without parameters. The lambda takes no arguments, so Qt drops
// those of the signal, such as the new index or the checked state, and the handler reads the
// control itself. The call runs inside runGuarded because an exception must not pass out into Qt's
// event loop. handlerRan is emitted before the handler, so it is sent even when the handler then
// fails.
template <class Sender, class Signal>
void Wyrmgate::wire(Sender* sender, Signal signal, const char* name, void (Wyrmgate::*handler)())
{
    connect(sender, signal, this, [this, handler, name = QString::fromLatin1(name)] {
        runGuarded([&] {
            emit handlerRan(name);
            (this->*handler)();
        });
    });
}

// Like wire, for an element of a control array. The index is read once, at connection time, and
// kept in the lambda; a later change of the property has no effect.
template <class Sender, class Signal>
void Wyrmgate::wireIndexed(Sender* sender, Signal signal, const char* name, void (Wyrmgate::*handler)(int))
{
    const int index = sender->property("controlIndex").toInt();
    connect(sender, signal, this, [this, handler, index, name = QString::fromLatin1(name)] {
        runGuarded([&] {
            emit handlerRan(name);
            (this->*handler)(index);
        });
    });
}

// The handler names are the control's name and the event joined by "_".
#define WG_WIRE(control, signal, event) wire(ui->control, signal, #control "_" #event, &Wyrmgate::control##_##event)

// The member functions wireList attaches to one list. MouseExit, Change and CellAction may be
// nullptr and are then left unconnected; the other four are called without a test and must be set.
// connectHandlers fills the struct by position, so a new or moved field means changing its three
// brace lists as well.
struct Wyrmgate::ListHandlers {
    bool (Wyrmgate::*CellClick)(int, int, int, int);
    bool (Wyrmgate::*CompareRows)(int, int, int, int&);
    bool (Wyrmgate::*KeyDown)(const QString&);
    void (Wyrmgate::*MouseEnter)();
    void (Wyrmgate::*MouseExit)();         ///< nullptr: the list's event has no handler
    void (Wyrmgate::*Change)();
    void (Wyrmgate::*CellAction)(int, int);
};

// Attaches the handlers in two ways. CellClick, CompareRows and KeyDown have to give an answer
// back to the list, so they are assigned as callbacks with a return value. The other events are
// plain signals without an answer.
void Wyrmgate::wireList(ListBox* list, const QString& name, const ListHandlers& h)
{
    // An answering event whose handler failed counts as not handled.
    const auto answer = [this](const QString& handler, auto&& call) {
        bool handled = false;
        runGuarded([&] {
            emit handlerRan(handler);
            handled = call();
        });
        return handled;
    };
    const auto notify = [this](const QString& handler, auto&& call) {
        runGuarded([&] {
            emit handlerRan(handler);
            call();
        });
    };
    // The capture copies h, name and answer into the closure. Copying a reference parameter copies
    // the object behind it, so the temporary struct from connectHandlers may be gone long before
    // the event arrives.
    list->CellClick = [=, this](int row, int column, int x, int y) {
        return answer(name + QStringLiteral("_CellClick"), [&] { return (this->*h.CellClick)(row, column, x, y); });
    };
    // The handler writes the order of the two rows through result, which is passed on by
    // reference; the returned bool says separately whether it gave an answer.
    list->CompareRows = [=, this](int row1, int row2, int column, int& result) {
        return answer(name + QStringLiteral("_CompareRows"), [&] { return (this->*h.CompareRows)(row1, row2, column, result); });
    };
    list->KeyDown = [=, this](const QString& key) {
        return answer(name + QStringLiteral("_KeyDown"), [&] { return (this->*h.KeyDown)(key); });
    };
    connect(list, &ListBox::MouseEnter, this, [=, this] { notify(name + QStringLiteral("_MouseEnter"), [&] { (this->*h.MouseEnter)(); }); });
    if (h.MouseExit)
        connect(list, &ListBox::MouseExit, this, [=, this] { notify(name + QStringLiteral("_MouseExit"), [&] { (this->*h.MouseExit)(); }); });
    if (h.Change)
        connect(list, &ListBox::Change, this, [=, this] { notify(name + QStringLiteral("_Change"), [&] { (this->*h.Change)(); }); });
    if (h.CellAction)
        connect(list, &ListBox::CellAction, this, [=, this](int row, int column) {
            notify(name + QStringLiteral("_CellAction"), [&] { (this->*h.CellAction)(row, column); });
        });
}

// To be called once, after the form is built: these are lambda connections, which Qt cannot
// recognise as duplicates, so a second call would make each handler run twice. The handlers are
// live before Event_Open applies the stored choices, which is why bLoading is needed there.
void Wyrmgate::connectHandlers()
{
    // Frame and game browser.
    WG_WIRE(Bevel_BuyGame, &QPushButton::clicked, Action);
    wire(m_timer1, &QTimer::timeout, "Timer1_Action", &Wyrmgate::Timer1_Action);
    WG_WIRE(TabPanelGameBrowser, &QTabWidget::currentChanged, Change);
    // The entries follow the field order of ListHandlers. This list has no Change handler, hence
    // the nullptr in that place.
    wireList(ui->ListboxSPList, QStringLiteral("ListboxSPList"),
             {&Wyrmgate::ListboxSPList_CellClick, &Wyrmgate::ListboxSPList_CompareRows, &Wyrmgate::ListboxSPList_KeyDown,
              &Wyrmgate::ListboxSPList_MouseEnter, &Wyrmgate::ListboxSPList_MouseExit, nullptr,
              &Wyrmgate::ListboxSPList_CellAction});
    wireList(ui->ListboxMPList, QStringLiteral("ListboxMPList"),
             {&Wyrmgate::ListboxMPList_CellClick, &Wyrmgate::ListboxMPList_CompareRows, &Wyrmgate::ListboxMPList_KeyDown,
              &Wyrmgate::ListboxMPList_MouseEnter, nullptr, &Wyrmgate::ListboxMPList_Change, nullptr});
    WG_WIRE(BevelButton_ReloadList, &QPushButton::clicked, Action);
    WG_WIRE(BevelButton16, &QPushButton::clicked, Action);
    WG_WIRE(BevelButton17, &QPushButton::clicked, Action);
    WG_WIRE(BevelButton18, &QPushButton::clicked, Action);
    WG_WIRE(BevelButton19, &QPushButton::clicked, Action);
    WG_WIRE(BevelButton20, &QPushButton::clicked, Action);
    WG_WIRE(BevelButton_TestNWN1Update, &QPushButton::clicked, Action);
    WG_WIRE(BevelButton_pingServer, &QPushButton::clicked, Action);
    WG_WIRE(BevelButton_UPNPTest, &QPushButton::clicked, Action);
    wireList(ui->ListboxModList, QStringLiteral("ListboxModList"),
             {&Wyrmgate::ListboxModList_CellClick, &Wyrmgate::ListboxModList_CompareRows, &Wyrmgate::ListboxModList_KeyDown,
              &Wyrmgate::ListboxModList_MouseEnter, nullptr, &Wyrmgate::ListboxModList_Change, nullptr});
    WG_WIRE(BevelButton_TestNWN1Update1, &QPushButton::clicked, Action);
    WG_WIRE(ButtonClose, &QPushButton::clicked, Action);
    WG_WIRE(BevelButton_TestNWN2CE, &QPushButton::clicked, Action);
    WG_WIRE(BevelButton_TestNWNCX, &QPushButton::clicked, Action);
    WG_WIRE(BevelButton_TestNWN2CE1, &QPushButton::clicked, Action);
    WG_WIRE(Bevel_testingpackageloading, &QPushButton::clicked, Action);
    WG_WIRE(BevelButton_DirectConnect, &QPushButton::clicked, Action);
    WG_WIRE(BevelButton_DirectConnect1, &QPushButton::clicked, Action);

    // Play panel, browser filters and the strip below the window.
    WG_WIRE(Popup_filterselect, &QComboBox::currentIndexChanged, Change);
    WG_WIRE(Popup_filtercategory, &QComboBox::currentIndexChanged, Change);
    WG_WIRE(Popup_downloadselect, &QComboBox::currentIndexChanged, Change);
    WG_WIRE(BevelButton_TestNWNCX1, &QPushButton::clicked, Action);
    WG_WIRE(BevelButton_TestStorage, &QPushButton::clicked, Action);
    WG_WIRE(BevelButton_TestStorage1, &QPushButton::clicked, Action);
    WG_WIRE(BevelButton_gzip, &QPushButton::clicked, Action);
    WG_WIRE(BevelButton_TestStorage2, &QPushButton::clicked, Action);
    for (int index : {0, 1}) {
        QRadioButton* element = RadioAppName(index);
        // Action: the element is chosen (the other one's clearing is no event).
        const int i = index;
        // Choosing NWN2 while NWN1 is set toggles both buttons, one off and one on. Without the
        // test the game switch would run twice.
        connect(element, &QRadioButton::toggled, this, [this, i](bool on) {
            if (!on)
                return;
            runGuarded([&] {
                emit handlerRan(QStringLiteral("RadioAppName_Action"));
                RadioAppName_Action(i);
            });
        });
    }
    WG_WIRE(Bevel_StartGame, &QPushButton::clicked, Action);
    WG_WIRE(Bevel_StartDMClient, &QPushButton::clicked, Action);
    WG_WIRE(Bevel_CreateShortCut, &QPushButton::clicked, Action);
    WG_WIRE(Bevel_CreateDMCShortCut, &QPushButton::clicked, Action);
    WG_WIRE(Bevel_ShowPlayerFolder, &QPushButton::clicked, Action);
    WG_WIRE(Bevel_ShowAppFolder, &QPushButton::clicked, Action);
    // toggled is raised by setChecked in code as well as by a click. The check box handlers that
    // store a choice therefore look at bLoading first.
    WG_WIRE(Checkbox_ClientExtender, &QCheckBox::toggled, Action);
    // A core box reports ticking and clearing alike; Checkbox_Core_Action tells the two apart by
    // the state of the box.
    for (int index : {4, 3, 2, 1})
        wireIndexed(Checkbox_Core(index), &QCheckBox::toggled, "Checkbox_Core_Action", &Wyrmgate::Checkbox_Core_Action);
    WG_WIRE(Bevel_SelectPlayerFolder, &QPushButton::clicked, Action);
    WG_WIRE(FieldPlayerFolder, &QLineEdit::textChanged, TextChange);
    WG_WIRE(PlayerConfigPopupMenu, &QComboBox::currentIndexChanged, Change);
    WG_WIRE(Bevel_AddPlayerConfig, &QPushButton::clicked, Action);
    WG_WIRE(Checkbox_PlayOptions, &QCheckBox::toggled, Action);
    WG_WIRE(Checkbox_FullScreen, &QCheckBox::toggled, Action);
    WG_WIRE(Checkbox_Camera, &QCheckBox::toggled, Action);
    WG_WIRE(Bevel_AddCameraConfig, &QPushButton::clicked, Action);
    WG_WIRE(CameraConfigPopupMenu, &QComboBox::currentIndexChanged, Change);
    WG_WIRE(Checkbox_Graphics, &QCheckBox::toggled, Action);
    WG_WIRE(Bevel_AddGraphicsConfig, &QPushButton::clicked, Action);
    WG_WIRE(GraphicsConfigPopupMenu, &QComboBox::currentIndexChanged, Change);
    WG_WIRE(Bevel_EditPlayerConfig, &QPushButton::clicked, Action);
    WG_WIRE(Bevel_EditCameraConfig, &QPushButton::clicked, Action);
    WG_WIRE(Bevel_EditGraphicsConfig, &QPushButton::clicked, Action);
    WG_WIRE(Checkbox_LocalServer, &QCheckBox::toggled, Action);
    WG_WIRE(Bevel_StartSelectedGame, &QPushButton::clicked, Action);
    WG_WIRE(Bevel_StartDMSelectedGame, &QPushButton::clicked, Action);
    WG_WIRE(Button_SelectedShowWebsite, &QPushButton::clicked, Action);
    WG_WIRE(Button_SelectedEdit, &QPushButton::clicked, Action);
    WG_WIRE(NilObject, &QPushButton::clicked, Action);
    WG_WIRE(Bevel_AddServerConfig, &QPushButton::clicked, Action);
    WG_WIRE(Bevel_StopServer, &QPushButton::clicked, Action);
    WG_WIRE(Bevel_StartServer, &QPushButton::clicked, Action);
    WG_WIRE(ModulePopupMenu, &QComboBox::currentIndexChanged, Change);
    WG_WIRE(Bevel_EditServerConfig, &QPushButton::clicked, Action);
    WG_WIRE(ServerConfigPopupMenu, &QComboBox::currentIndexChanged, Change);

    // Preferences store a game's folder while this window shows that game.
    connectHandler(&PreferenceChanges::instance(), &PreferenceChanges::gameFolderChanged, this,
                   &Wyrmgate::followGameFolder);
}

#undef WG_WIRE

// The controls' Open events, raised once when the window opens, in creation order.
void Wyrmgate::openControls()
{
    using Open = void (Wyrmgate::*)();
    // The table order is the running order. A control that gains an Open handler needs a row here,
    // as nothing else calls these handlers.
    static constexpr std::pair<const char*, Open> opens[] = {
        {"BevelButton_TestNWN1Update_Open", &Wyrmgate::BevelButton_TestNWN1Update_Open},
        {"BevelButton_pingServer_Open", &Wyrmgate::BevelButton_pingServer_Open},
        {"BevelButton_UPNPTest_Open", &Wyrmgate::BevelButton_UPNPTest_Open},
        {"BevelButton_TestNWN1Update1_Open", &Wyrmgate::BevelButton_TestNWN1Update1_Open},
        {"BevelButton_TestNWN2CE_Open", &Wyrmgate::BevelButton_TestNWN2CE_Open},
        {"BevelButton_TestNWNCX_Open", &Wyrmgate::BevelButton_TestNWNCX_Open},
        {"BevelButton_TestNWN2CE1_Open", &Wyrmgate::BevelButton_TestNWN2CE1_Open},
        {"Bevel_testingpackageloading_Open", &Wyrmgate::Bevel_testingpackageloading_Open},
        {"Popup_filterselect_Open", &Wyrmgate::Popup_filterselect_Open},
        {"BevelButton_TestNWNCX1_Open", &Wyrmgate::BevelButton_TestNWNCX1_Open},
        {"BevelButton_TestStorage_Open", &Wyrmgate::BevelButton_TestStorage_Open},
        {"BevelButton_TestStorage1_Open", &Wyrmgate::BevelButton_TestStorage1_Open},
        {"BevelButton_gzip_Open", &Wyrmgate::BevelButton_gzip_Open},
        {"BevelButton_TestStorage2_Open", &Wyrmgate::BevelButton_TestStorage2_Open},
    };
    for (const auto& open : opens) {
        // One guard per entry, so a failing Open handler does not keep the following ones from
        // running.
        runGuarded([&] {
            emit handlerRan(QString::fromLatin1(open.first));
            (this->*open.second)();
        });
    }
}

// Fills the window on its first opening; later calls return at once. m_opened is set before the
// work starts, so a repeated call in the middle of it returns as well, and changeEvent passes
// activations on from that moment. The menus are filled first, then the stored choices are
// applied, and last come the methods that show or hide controls according to those choices.
void Wyrmgate::Event_Open()
{
    if (m_opened)
        return;
    m_opened = true;
    openControls();
    placeBackdrop();
    // Lowers bLoading also when a step below throws. If it stayed raised, the handlers that test
    // it would store nothing more for as long as the window lives.
    const auto loaded = qScopeGuard([this] { bLoading = false; });
    bLoading = true;

    // The page background: out of any container, over the pages, under the panel.
    QFrame* pageBackground = ui->TabPanelGameBrowser_Rect;
    // setParent hides the widget and moves it to the origin of its new parent, hence the geometry
    // and setVisible(true) that follow. stackUnder needs both widgets to have the same parent, so
    // it has to come after this line.
    pageBackground->setParent(ui->centralwidget);
    pageBackground->setGeometry(9, 22, 545, 346);
    pageBackground->stackUnder(ui->TabPanelGameBrowser);
    pageBackground->setVisible(true);

    KestinPreferences& prefs = App::kestinPreferences();
    // The sets on disk with the stored ones chosen, then loaded.
    const auto select = [](QComboBox* popup, const QString& value) {
        // No stored name means the first row. A stored name that is no longer in the menu gives
        // index -1, which leaves the popup without a choice: with the rows "Default" and "Arena",
        // a stored "Arena" gives row 1 and a stored "Old" gives -1.
        popup->setCurrentIndex(value.isEmpty() ? 0 : popup->findText(value, Qt::MatchExactly));
    };
    // For each popup the refill comes before the choice, since refilling clears the rows and the
    // current index with them.
    refillSetMenu(ConfigurationSet::Kind::Player, ui->PlayerConfigPopupMenu);
    select(ui->PlayerConfigPopupMenu, prefs.KestinGetPlayerConfigSet());
    refillSetMenu(ConfigurationSet::Kind::Server, ui->ServerConfigPopupMenu);
    select(ui->ServerConfigPopupMenu, prefs.KestinGetServerConfigSet());
    refillSetMenu(ConfigurationSet::Kind::Camera, ui->CameraConfigPopupMenu);
    select(ui->CameraConfigPopupMenu, prefs.KestinGetCameraConfigSet());
    refillSetMenu(ConfigurationSet::Kind::Graphics, ui->GraphicsConfigPopupMenu);
    select(ui->GraphicsConfigPopupMenu, prefs.KestinGetGraphicsConfigSet());
    refillModuleMenu(ui->ModulePopupMenu);
    select(ui->ModulePopupMenu, prefs.KestinGetNWNLaunchModule());
    // Loads what the popups now show. Their Change handlers returned early because of bLoading, so
    // nothing has been loaded yet.
    LoadSelectionFromPlayerConfigMenu(ui->PlayerConfigPopupMenu->currentText(), true);
    LoadSelectionFromServerConfigMenu(ui->ServerConfigPopupMenu->currentText());
    LoadSelectionFromCameraConfigMenu(ui->CameraConfigPopupMenu->currentText());
    LoadSelectionFromGraphicsConfigMenu(ui->GraphicsConfigPopupMenu->currentText());

    // One core box per processor, at most four.
    const int processors = qBound(1, KestinUtilities::GetNumberProcessors(), 4);
    SetSelectedCore(1);
    // With 2 processors boxes 1 and 2 stay visible. With 8 the bound holds the number at 4, and a
    // reported 0 still leaves box 1.
    for (int index = 1; index <= 4; ++index)
        Checkbox_Core(index)->setVisible(index <= processors);
    // UpdateVersion sets these two buttons again according to whether the game is installed; it is
    // reached through HideOrShowNWN1Options below.
    ui->Bevel_CreateShortCut->setEnabled(false);
    ui->Bevel_CreateDMCShortCut->setEnabled(false);

    // With no stored choice, the game that is installed.
    const bool firstGame = NeverwinterFunctions::GetLaunchGame() == QLatin1String("NWN1");
    RadioAppName(firstGame ? 0 : 1)->setChecked(true);
    // Set directly, because HideOrShowNWN1Options leaves the selected version alone while bLoading
    // is raised, even though the radio button may just have called it.
    NeverwinterFunctions::SetSelectedNWNGameVersion(firstGame ? QStringLiteral("NWN1") : QStringLiteral("NWN2"));
    // Comes after the player set was loaded, so at opening the stored folder has the last word
    // over a PlayerFolder from the set.
    ui->FieldPlayerFolder->setText(prefs.KestinGetNWNLaunchPlayerFolder());
    // An empty or non-numeric preference reads as 0; CoreChoice::boxFor turns the number into a
    // box.
    SetSelectedCore(prefs.KestinGetNWNLaunchCore().toInt());
    ui->Checkbox_ClientExtender->setChecked(prefs.KestinGetNWNLaunchClientExtender());
    ui->Checkbox_FullScreen->setChecked(prefs.KestinGetNWNLaunchFullScreen());
    ui->Checkbox_Camera->setChecked(prefs.KestinGetNWNLaunchCamera());
    ui->Checkbox_Graphics->setChecked(prefs.KestinGetNWNLaunchGraphics());
    ui->Checkbox_PlayOptions->setChecked(prefs.KestinGetNWNLaunchPlayerOptions());

    // Called even though choosing the radio button may already have done it: a button that was set
    // before raises no signal, and the selected version was not set at that point. The three calls
    // after it read the check boxes restored above, whose own handlers did nothing during loading.
    HideOrShowNWN1Options();
    HideOrShowCameraOptions();
    HideOrShowPlayerOptions();
    HideOrShowGraphicsOptions();
    CheckServiceRunning();
    // Loading ends here and not with the scope guard, because ErrorLogProcess can put up dialogs.
    // Handlers that run in the meantime already work normally.
    bLoading = false;
    ErrorLogProcess();
}

// ---- Methods whose subsystems have not landed yet: they do nothing. ----------
void Wyrmgate::MyTimerEvents()
{
    // One timer tick serves both the programs being waited for and the server query.
    m_startWatch.tick();
    GamespyQueryNextServer();
}

// ---- Message panel -------------------------------------------------------------

void Wyrmgate::ShowMessageBox(const QString& text, bool show)
{
    // Sets the state of the panel and leaves the drawing to the overload without parameters. The
    // flag is changed before UpdateShownGame runs, so the selected-game panel sees the new state.
    // A new text in a panel that is already visible skips that call and just redoes the layout.
    cascading(QStringLiteral("Wyrmgate.ShowMessageBox"), [&] {
        // The selected-game panel makes room or widens again.
        if (show && !Message_Shown) {
            Message_Shown = true;
            if (Selected_Shown)
                UpdateShownGame();
        } else if (!show && Message_Shown) {
            Message_Shown = false;
            if (Selected_Shown)
                UpdateShownGame();
        }
        // Stored even when the panel is being hidden, so a later redraw does not bring an old
        // message back.
        Message_Text = text;
        ShowMessageBox();
    });
}

void Wyrmgate::ShowMessageBox(bool show)
{
    // Empties the text too. It suits hiding the panel; with true it would show an empty one.
    ShowMessageBox(QString(), show);
}

// Redraws the panel from Message_Text, Message_Shown and Selected_Shown without changing them. It
// can therefore be called whenever the selected-game panel beside it has come or gone.
void Wyrmgate::ShowMessageBox()
{
    cascading(QStringLiteral("Wyrmgate.ShowMessageBox"), [&] {
        QLabel* label = ui->Messages_LabelText;
        // A path has no blanks to wrap at: a zero-width space after each "/"
        // lets it break there instead of running out of the panel.
        QString shown = Message_Text;
        // The added characters go into the label's copy; Message_Text keeps the plain path.
        shown.replace(u'/', QStringLiteral("/\u200B"));
        label->setText(shown);
        // The label is anchored to all four edges of the panel and takes its width and height.
        QRect box = m_messagesForm;
        // 479 leaves room for the selected-game panel; 814 is the width without it.
        box.setWidth(Selected_Shown ? 479 : 814);
        // QRect::bottom() is one less than top plus height, so the true lower edge needs the + 1.
        // A form box with top 420 and height 40 has bottom() 459 and edge 460, which allows a
        // height of 460 - 372 = 88.
        const int tallest = m_messagesForm.bottom() + 1 - kMessagesTopmost;
        // The label is measured at the width it is about to get, not at its present one: the
        // panel's width without the slack at its sides. The vertical slack is then added to get
        // from label height to panel height.
        const int needed =
            label->heightForWidth(box.width() - m_messagesLabelSlack.width()) + m_messagesLabelSlack.height();
        // The lower edge stays and the panel grows upwards. With the edge at 460, a form height of
        // 40 and a limit of 88, a need of 60 gives top 400, a need of 200 is cut to 88 and gives
        // 372, and a need of 10 is raised to 40 and gives 420. std::clamp requires the lower bound
        // not to exceed the upper one, so the form must place the panel's top at 372 or below it
        // on the screen.
        box.setTop(box.bottom() + 1 - std::clamp(needed, m_messagesForm.height(), tallest));
        ui->Groupbox_Messages_Rect->setGeometry(box);
        // Also sized here: a hidden window gets its resize events, and so the anchor, only when shown.
        label->resize(box.size() - m_messagesLabelSlack);
        ui->Groupbox_Messages_Rect->setVisible(Message_Shown);
        ui->Messages_LabelText->setVisible(Message_Shown);
    });
}

// ---- Game start ------------------------------------------------------------------

bool Wyrmgate::secondGameChosen() const
{
    // NWN2 is the answer whenever the first button is not ticked, so having neither button ticked
    // counts as NWN2 too. UpdateVersion decides in the same way.
    const QRadioButton* first = RadioAppName(0);
    return !(first && first->isChecked());
}

void Wyrmgate::setStartButtonsEnabled(bool enabled)
{
    ui->Bevel_StartGame->setEnabled(enabled);
    ui->Bevel_StartSelectedGame->setEnabled(enabled);
}

void Wyrmgate::ErrorLogProcess()
{
    // The game comes from the stored selected version and not from the radio buttons. A value
    // other than "NWN2" leads to the NWN1 folder.
    const QString game = NeverwinterFunctions::GetSelectedNWNGameVersion();
    const FolderItem gameFolder = game == QLatin1String("NWN2") ? NeverwinterFunctions::GetNWN2AppFolder()
                                                                : NeverwinterFunctions::GetNWN1AppFolder();
    // The crash-log step never stops a start: what it could not do is shown,
    // and the game starts all the same.
    const auto show = [](const QString& message) { Services::dialogs().failureBox(message); };
    // A RuntimeException ends here as a message box, so the caller carries on. Other exceptions
    // still reach the caller.
    try {
        CrashLogHandOff::run(game, gameFolder, SpecialFolders::ErrorLogs(),
                             App::kestinPreferences().PrefEmailBugs(), m_crashReportOffer, show);
    } catch (const RuntimeException& e) {
        show(e.Message);
    }
}

void Wyrmgate::StartGame(bool withSelection)
{
    // withSelection tells a start from the selected-game panel from a plain one. Selected_Address
    // is put into the start choice in both cases, next to this flag.
    cascading(QStringLiteral("Wyrmgate.StartGame"), [&] { startAGame(withSelection, false); });
}

void Wyrmgate::StartGameDM(bool withSelection)
{
    cascading(QStringLiteral("Wyrmgate.StartGameDM"), [&] { startAGame(withSelection, true); });
}

// Runs one start from the button to the launched process. A failure before or during the launch
// returns early and leaves its text in the message panel; a launch without an error text ends by
// hiding the panel. Both callers wrap this in cascading, each under its own name.
void Wyrmgate::startAGame(bool withSelection, bool dungeonMaster)
{
    ShowMessageBox(dungeonMaster ? QStringLiteral("Launching DM Client") : QStringLiteral("Launching Game"), true);
    // Done before the launch, so it deals with what earlier runs left and not with the game about
    // to start.
    ErrorLogProcess();
    setStartButtonsEnabled(false);
    // However the start ends, the buttons come back.
    const auto enable = qScopeGuard([this] { setStartButtonsEnabled(true); });

    // Collects the state of the controls in one plain struct, so GameStart works without access to
    // the window.
    GameStartChoice choice;
    choice.secondGame = secondGameChosen();
    choice.dungeonMaster = dungeonMaster;
    choice.withSelection = withSelection;
    choice.selectedAddress = Selected_Address;
    choice.playerFolderText = ui->FieldPlayerFolder->text();
    // A ticked box the user cannot see (no extender found) counts as unticked.
    choice.clientExtender = ui->Checkbox_ClientExtender->isChecked() && !ui->Checkbox_ClientExtender->isHidden();
    const GameStartPlan plan = GameStart::plan(choice);
    ShowMessageBox(QStringLiteral("Launching ") + plan.label, true);
    // A mask of 0 or less means that no core is asked for. Then neither the launcher nor the start
    // watch is given one.
    const qint32 mask = GetSelectedCoreMask();

    const GameInstallLayout::Start start =
        GameStart::command(choice, plan.arguments(choice.secondGame, dungeonMaster));
    // The command could not be formed, so nothing is launched. The scope guard above gives the
    // buttons back on this return as on the others.
    if (!start.failure.isEmpty()) {
        ShowMessageBox(start.failure, true);
        return;
    }
    Launcher launcher;
    launcher.setStart(start);
    // Written before launcher.Start(), so the settings are in place when the game comes up. A
    // failure in there is reported in the panel, but the start goes on.
    if (choice.secondGame)
        SetNWN2IniOptions(plan.playerFolder, ui->Checkbox_FullScreen->isChecked());
    if (App::kestinPreferences().PrefDebugging())
        launcher.setDebugging(true);
    if (mask > 0)
        launcher.setCoreAffinity(mask, start.processName);
    AppendToActivityLog(QStringLiteral("Starting ") + plan.label + u'.', true);
    launcher.setKeepResultsInSameWindow(true);
    // Set on the class and not on this launcher, and ahead of Start so that it is in force during
    // the launch. The lambda captures nothing, so it holds no pointer to this window.
    Launcher::setDebugDocumentOpener([](const QString& type, const QString& text, const QString& name) {
        DocumentController::NewDocument(type, text, name);
    });
    launcher.Start();
    // An empty sResult is taken as success.
    if (!launcher.sResult.isEmpty()) {
        // A start error stays in the panel for the user to read.
        ShowMessageBox(launcher.sResult, true);
        return;
    }
    // The launcher was given the mask before the start. The watch now gets it as well, together
    // with the process name, and works on it from the timer after this method has returned.
    if (mask > 0)
        SetTaskToCore(start.processName, mask, 15);
    // Registered with or without a core choice, using the plan's label as the name of the game.
    SetTaskToWaiting(start.processName, plan.label, 15);
    activateWindow();
    ShowMessageBox(false);
}

// Gathers the switches and the three set files for GameStart's function of the same name, which
// reports failure as text and success as an empty string. The player folder comes from the plan
// and not from the text field, so the settings and the start refer to the same folder.
void Wyrmgate::SetNWN2IniOptions(const FolderItem& playerFolder, bool fullScreen)
{
    GameStart::IniOptions options;
    options.playerFolder = playerFolder;
    options.fullScreen = fullScreen;
    options.playOptions = ui->Checkbox_PlayOptions->isChecked();
    options.camera = ui->Checkbox_Camera->isChecked();
    options.graphics = ui->Checkbox_Graphics->isChecked();
    // A shipped set edited since it was chosen is now the user's own copy.
    options.playerConfigFile = ConfigurationSet::current(fPlayerConfigFile);
    options.cameraConfigFile = ConfigurationSet::current(fCameraConfigFile);
    options.graphicsConfigFile = ConfigurationSet::current(fGraphicsConfigFile);
    const QString message = GameStart::SetNWN2IniOptions(options);
    if (!message.isEmpty())
        ShowMessageBox(message, true);
}

// ---- The chosen game's folders and talk table -----------------------------------

FolderItem Wyrmgate::GetFolderPlayer() const
{
    // This getter and the two after it pass the radio choice and the raw field text on. The rules
    // for an empty field or for NWN1 belong in GameFolders, not here.
    return GameFolders::GetFolderPlayer(secondGameChosen(), ui->FieldPlayerFolder->text());
}

FolderItem Wyrmgate::GetOverrideFolder() const
{
    return GameFolders::GetOverrideFolder(secondGameChosen(), ui->FieldPlayerFolder->text());
}

FolderItem Wyrmgate::GetManagedFolder() const
{
    return GameFolders::GetManagedFolder(secondGameChosen(), ui->FieldPlayerFolder->text());
}

// The bool and the text are ignored. The table is handed on by reference, so GameFolders can
// replace the object the caller owns.
void Wyrmgate::OpenTlkFile(std::unique_ptr<Dialogger>& table, bool, const QString&)
{
    GameFolders::OpenTlkFile(table);
}

// ---- Core choice and the timer's tasks ------------------------------------------

void Wyrmgate::SetTaskToCore(const QString& processName, qint32 mask, qint32 tries)
{
    m_startWatch.SetTaskToCore(processName, mask, tries);
}

void Wyrmgate::SetTaskToWaiting(const QString& processName, const QString& label, qint32 tries)
{
    m_startWatch.SetTaskToWaiting(processName, label, tries);
}

void Wyrmgate::SetTaskToWaiting(const QString& processName, qint32 tries)
{
    m_startWatch.SetTaskToWaiting(processName, tries);
}

void Wyrmgate::AppendToActivityLog(const QString& text, bool line)
{
    // The window keeps no log of its own: with nothing connected to this signal the text is gone.
    emit activityLogged(text, line);
}

// Despite its name this also writes: the core it finds is stored as the preference unless bLoading
// is raised. Use GetSelectedCoreMask to read the choice without storing it.
int Wyrmgate::GetSelectedCore()
{
    return cascading(QStringLiteral("Wyrmgate.GetSelectedCore"), [&] {
        bool ticked[4] = {};
        // The boxes count from 1 and the array from 0, so box 3 goes to ticked[2].
        for (int index = 1; index <= 4; ++index)
            ticked[index - 1] = Checkbox_Core(index)->isChecked();
        const int core = CoreChoice::selectedCore(ticked, KestinUtilities::GetNumberProcessors());
        // A result below 1 means no usable core and leaves the stored value as it was.
        if (core >= 1 && !bLoading)
            App::kestinPreferences().KestinSetNWNLaunchCore(QString::number(core));
        return core;
    });
}

qint32 Wyrmgate::GetSelectedCoreMask()
{
    // Reads the boxes itself, because going through GetSelectedCore would store the preference on
    // a mere query.
    return cascading(QStringLiteral("Wyrmgate.GetSelectedCoreMask"), [&] {
        bool ticked[4] = {};
        for (int index = 1; index <= 4; ++index)
            ticked[index - 1] = Checkbox_Core(index)->isChecked();
        return CoreChoice::maskOf(CoreChoice::selectedCore(ticked, KestinUtilities::GetNumberProcessors()));
    });
}

void Wyrmgate::SetSelectedCore(int core)
{
    cascading(QStringLiteral("Wyrmgate.SetSelectedCore"), [&] {
        // boxFor translates the core into a box for this machine. A result outside 1 to 4 would
        // match no index below and clear all four boxes.
        const int box = CoreChoice::boxFor(core, KestinUtilities::GetNumberProcessors());
        // Each box that changes raises Checkbox_Core_Action. Unless bLoading is raised, the choice
        // is therefore stored as a side effect.
        for (int index = 1; index <= 4; ++index)
            Checkbox_Core(index)->setChecked(index == box);
    });
}
// ---- The play panel by game -------------------------------------------------------

QList<QWidget*> Wyrmgate::configurationControls() const
{
    // The controls that HideOrShowNWN1Options shows or hides as one group. Checkbox_PlayOptions is
    // not among them and has to be handled separately there.
    return {ui->Bevel_AddPlayerConfig,   ui->PlayerConfigPopupMenu,   ui->Bevel_EditPlayerConfig,
            ui->Bevel_AddCameraConfig,   ui->CameraConfigPopupMenu,   ui->Bevel_EditCameraConfig,
            ui->Bevel_AddGraphicsConfig, ui->GraphicsConfigPopupMenu, ui->Bevel_EditGraphicsConfig,
            ui->Checkbox_Camera,         ui->Checkbox_Graphics};
}

QList<QWidget*> Wyrmgate::playButtons() const
{
    // UpdateVersion enables or disables these together. A button added here goes grey when the
    // chosen game is not installed.
    return {ui->Bevel_StartGame,         ui->Bevel_StartDMClient,       ui->Bevel_StartSelectedGame,
            ui->Bevel_StartDMSelectedGame, ui->Bevel_CreateShortCut,    ui->Bevel_CreateDMCShortCut,
            ui->Bevel_ShowPlayerFolder,  ui->Bevel_ShowAppFolder};
}

// Brings the whole panel in line with the chosen game: options, client extender, browser filters,
// list, version and message. It runs on a switch of games and during Event_Open; in the second
// case nothing is stored and no list is loaded.
void Wyrmgate::HideOrShowNWN1Options()
{
    cascading(QStringLiteral("Wyrmgate.HideOrShowNWN1Options"), [&] {
        KestinPreferences& prefs = App::kestinPreferences();
        const bool second = RadioAppName(1) && RadioAppName(1)->isChecked();
        const QString game = second ? QStringLiteral("NWN2") : QStringLiteral("NWN1");
        if (!bLoading) {
            prefs.KestinSetNWNLaunchAppName(game);
            NeverwinterFunctions::SetSelectedNWNGameVersion(game);
        }
        // setHeight keeps the top edge, so the box grows and shrinks at its lower end: 172 with
        // the configuration rows for NWN2, 56 without them for NWN1.
        QRect options = ui->Groupbox_PlayOptions_Rect->geometry();
        if (second) {
            options.setHeight(172);
            ui->Groupbox_PlayOptions_Rect->setGeometry(options);
            ui->Checkbox_PlayOptions->setVisible(true);
            ui->FieldPlayerFolder->setVisible(true);
            ui->Bevel_SelectPlayerFolder->setVisible(true);
            // One check box serves both games. Its caption and the test for showing it change with
            // the game, while its tick is stored in a single preference.
            ui->Checkbox_ClientExtender->setText(QStringLiteral("Client Extender"));
            ui->Checkbox_ClientExtender->setVisible(NeverwinterFunctions::GetClientExtenderExecutableExists());
            const bool allowed = prefs.GameAllowConfigModification(QStringLiteral("NWN2"));
            for (QWidget* control : configurationControls())
                control->setVisible(allowed);
            // Must follow the setVisible(true) above, which it takes back when the game's
            // configuration may not be modified.
            if (!allowed)
                ui->Checkbox_PlayOptions->setVisible(false);
            showExpansionsNotice(true);
        } else {
            ui->Checkbox_PlayOptions->setVisible(false);
            ui->FieldPlayerFolder->setVisible(false);
            ui->Bevel_SelectPlayerFolder->setVisible(false);
            ui->Bevel_EditPlayerConfig->setVisible(false);
            ui->Checkbox_ClientExtender->setText(QStringLiteral("NWNCX"));
            ui->Checkbox_ClientExtender->setVisible(NeverwinterFunctions::GetNWNCXInstalled());
            for (QWidget* control : configurationControls())
                control->setVisible(false);
            showExpansionsNotice(false);
            options.setHeight(56);
            ui->Groupbox_PlayOptions_Rect->setGeometry(options);
        }

        // The browser's popups as stored for the selected game; their handlers
        // store nothing meanwhile.
        const QString selected = NeverwinterFunctions::GetSelectedNWNGameVersion();
        // The earlier value is remembered because Event_Open calls this with bLoading already
        // raised. Setting it simply to false afterwards would end that loading too early.
        const bool wasLoading = bLoading;
        bLoading = true;
        const auto restore = [](QComboBox* popup, const QString& value) {
            popup->setCurrentIndex(value.isEmpty() ? 0 : popup->findText(value, Qt::MatchExactly));
        };
        {
            // The braces end the guard, and with it this loading phase, before the list is chosen
            // below. If the guard lasted to the end of the lambda, the test there would find
            // bLoading raised and no list would load.
            const auto lowered = qScopeGuard([&] { bLoading = wasLoading; });
            restore(ui->Popup_filterselect, prefs.GameMPFilterSelect(selected));
            restore(ui->Popup_filtercategory, prefs.GameMPFilterCategory(selected));
            restore(ui->Popup_downloadselect, prefs.GameDownloadSelect(selected));
        }
        // The list in front, for the chosen game.
        if (!bLoading) {
            // The numbers are positions in TabPanelGameBrowser, so moving a tab in the form means
            // changing them here.
            switch (ui->TabPanelGameBrowser->currentIndex()) {
            case 3: DisplaySPList(); break;
            case 1: DisplayModList(); break;
            case 2: DisplayPWList(); break;
            default: break;
            }
        }
        UpdateVersion();
        UpdateShownGame();
        // Lays the panel out once more, since UpdateShownGame may have changed Selected_Shown and
        // with it the width that is free.
        ShowMessageBox();
    });
}

void Wyrmgate::showExpansionsNotice(bool secondGame)
{
    // No word of expansions for a game that is not there.
    const bool installed = secondGame ? NeverwinterFunctions::GetNWN2Installed() : NeverwinterFunctions::GetNWN1Installed();
    const bool all = secondGame ? NeverwinterFunctions::GetNWN2AllExpansions() : NeverwinterFunctions::GetNWN1AllExpansions();
    // Both branches replace whatever message the panel held. A game that is complete, or not there
    // at all, clears the panel.
    if (!installed || all)
        ShowMessageBox(QString(), false);
    else
        ShowMessageBox(secondGame ? QStringLiteral("You need to install all the expansions for NWN2")
                                  : QStringLiteral("You need to install all the expansions for NWN1"),
                       true);
}

// Reacts to a game folder changed in the preferences. A change for the game not on display is
// ignored: if the NWN2 folder changes while NWN1 is chosen, nothing happens now, and the later
// switch to NWN2 looks its state up anyway.
void Wyrmgate::followGameFolder(const QString& game)
{
    cascading(QStringLiteral("Wyrmgate.followGameFolder"), [&] {
        const bool second = secondGameChosen();
        if (game.compare(second ? QStringLiteral("NWN2") : QStringLiteral("NWN1"), Qt::CaseInsensitive) != 0)
            return;
        // What a switch of games shows for the game, without storing the
        // choice or loading a list: the lookup reads the stored folder afresh.
        ui->Checkbox_ClientExtender->setVisible(second ? NeverwinterFunctions::GetClientExtenderExecutableExists()
                                                       : NeverwinterFunctions::GetNWNCXInstalled());
        showExpansionsNotice(second);
        UpdateVersion();
        UpdateShownGame();
        ShowMessageBox();
    });
}

void Wyrmgate::setConfigRowEnabled(QCheckBox* box, const QList<QWidget*>& controls)
{
    // A row needs both its tick and the game's permission. The controls are greyed and not hidden;
    // visibility is decided in HideOrShowNWN1Options.
    const bool on = box->isChecked() &&
                    App::kestinPreferences().GameAllowConfigModification(NeverwinterFunctions::GetSelectedNWNGameVersion());
    for (QWidget* control : controls)
        control->setEnabled(on);
}

void Wyrmgate::HideOrShowPlayerOptions()
{
    cascading(QStringLiteral("Wyrmgate.HideOrShowPlayerOptions"), [&] {
        // Checkbox_FullScreen follows this tick as well, although it does not belong to the
        // configuration set.
        setConfigRowEnabled(ui->Checkbox_PlayOptions, {ui->PlayerConfigPopupMenu, ui->Bevel_EditPlayerConfig,
                                                       ui->Bevel_AddPlayerConfig, ui->Checkbox_FullScreen});
    });
}

void Wyrmgate::HideOrShowCameraOptions()
{
    cascading(QStringLiteral("Wyrmgate.HideOrShowCameraOptions"), [&] {
        setConfigRowEnabled(ui->Checkbox_Camera,
                            {ui->CameraConfigPopupMenu, ui->Bevel_EditCameraConfig, ui->Bevel_AddCameraConfig});
    });
}

void Wyrmgate::HideOrShowGraphicsOptions()
{
    cascading(QStringLiteral("Wyrmgate.HideOrShowGraphicsOptions"), [&] {
        setConfigRowEnabled(ui->Checkbox_Graphics,
                            {ui->GraphicsConfigPopupMenu, ui->Bevel_EditGraphicsConfig, ui->Bevel_AddGraphicsConfig});
    });
}

// Shows either the version line or the buy button in its place, and enables the play buttons to
// match. The installed state is looked up at each call, so it can simply be called again after a
// folder has changed.
void Wyrmgate::UpdateVersion()
{
    cascading(QStringLiteral("Wyrmgate.UpdateVersion"), [&] {
        ui->Label_Version->setText(QStringLiteral("Not Found"));
        const bool first = RadioAppName(0) && RadioAppName(0)->isChecked();
        const bool installed = first ? NeverwinterFunctions::GetNWN1Installed() : NeverwinterFunctions::GetNWN2Installed();
        if (installed) {
            QString line = first ? NeverwinterFunctions::GetNWN1Version() : NeverwinterFunctions::GetNWN2Version();
            QString expansions;
            if (first) {
                if (NeverwinterFunctions::GetNWN1InstalledSOU())
                    expansions += QStringLiteral(" SOU");
                if (NeverwinterFunctions::GetNWN1InstalledHOTU())
                    expansions += QStringLiteral(" HOTU");
            } else {
                if (NeverwinterFunctions::GetNWN2InstalledSOZ())
                    expansions += QStringLiteral(" SOZ");
                if (NeverwinterFunctions::GetNWN2InstalledMOTB())
                    expansions += QStringLiteral(" MOTB");
            }
            // Each expansion was added with a blank in front, and trimmed() takes the first one
            // off. A version "1.0" with SOU and HOTU becomes "1.0 ( SOU HOTU )"; without
            // expansions it becomes "1.0 ( OC Only )".
            line += expansions.isEmpty() ? QStringLiteral(" ( OC Only )")
                                         : QStringLiteral(" ( ") + expansions.trimmed() + QStringLiteral(" )");
            ui->Label_Version->setVisible(true);
            ui->Bevel_BuyGame->setVisible(false);
            ui->Label_Version->setText(line);
        } else {
            ui->Label_Version->setVisible(false);
            ui->Bevel_BuyGame->setText(first ? QStringLiteral("Buy NWN 1") : QStringLiteral("Buy NWN 2"));
            ui->Bevel_BuyGame->setVisible(true);
        }
        // This also overrides enabled states set elsewhere, such as those of the two shortcut
        // buttons in Event_Open.
        for (QWidget* button : playButtons())
            button->setEnabled(installed);
        // NWN1 has no separate player folder in this panel: its folder field is hidden too.
        ui->Bevel_ShowPlayerFolder->setVisible(!first);
        ui->Groupbox_GameVersion->setVisible(true);
    });
}

void Wyrmgate::Timer1_Action()
{
    MyTimerEvents();
}

// Opens the preferences window; this button closes nothing.
void Wyrmgate::ButtonClose_Action() { WindowWyrmgatePrefs::showSingle(); }
void Wyrmgate::BevelButton_DirectConnect_Action()
{
    if (m_showWindow)
        m_showWindow(QStringLiteral("WindowDirectConnect"));
}
void Wyrmgate::BevelButton_DirectConnect1_Action()
{
    if (m_showWindow)
        m_showWindow(QStringLiteral("WindowDirectConnect"));
}
void Wyrmgate::RadioAppName_Action(int)
{
    // The index is not needed, as the method reads the radio buttons itself.
    HideOrShowNWN1Options();
}
void Wyrmgate::Bevel_StartGame_Action()
{
    StartGame(false);
}

void Wyrmgate::Bevel_StartDMClient_Action()
{
    ErrorLogProcess();
    StartGameDM(false);
}
// Makes the four boxes behave like radio buttons, except that the ticked one can also be cleared.
// Clearing another box raises toggled and enters this handler again. With box 1 ticked and box 3
// clicked, the call for 3 clears 1, the nested call for 1 finds its box empty and clears nothing,
// and then the call for 3 goes on. The nesting ends there because a box that is already clear
// raises no signal.
void Wyrmgate::Checkbox_Core_Action(int index)
{
    QCheckBox* fired = Checkbox_Core(index);
    if (fired && fired->isChecked()) {
        for (int other = 1; other <= 4; ++other)
            if (other != index)
                Checkbox_Core(other)->setChecked(false);
    }
    // Called for its side effect of storing the core, so the number itself is dropped.
    if (!bLoading)
        (void)GetSelectedCore();
}
void Wyrmgate::Checkbox_LocalServer_Action() {}
void Wyrmgate::Bevel_StartSelectedGame_Action()
{
    StartGame(true);
}

void Wyrmgate::Bevel_StartDMSelectedGame_Action()
{
    StartGameDM(true);
}
void Wyrmgate::Button_SelectedEdit_Action()
{
    EditSelectedListing();
}

} // namespace wg

namespace wg {

// ---- Configuration sets ------------------------------------------------------------

Wyrmgate::ConfigKindControls Wyrmgate::configControls(int kind)
{
    // Maps a kind to its popup, its edit button, and the members that hold its loaded INI and
    // file. The last two are pointers into this window, so writing through them changes the
    // window's state. Server is handled after the switch, so a value outside the enum ends up
    // there as well.
    switch (static_cast<ConfigurationSet::Kind>(kind)) {
    case ConfigurationSet::Kind::Player:
        return {ui->PlayerConfigPopupMenu, ui->Bevel_EditPlayerConfig, &oPlayerCfg, &fPlayerConfigFile};
    case ConfigurationSet::Kind::Camera:
        return {ui->CameraConfigPopupMenu, ui->Bevel_EditCameraConfig, &oCameraCfg, &fCameraConfigFile};
    case ConfigurationSet::Kind::Graphics:
        return {ui->GraphicsConfigPopupMenu, ui->Bevel_EditGraphicsConfig, &oGraphicsCfg, &fGraphicsConfigFile};
    case ConfigurationSet::Kind::Server:
        break;
    }
    return {ui->ServerConfigPopupMenu, ui->Bevel_EditServerConfig, &oServerCfg, &fServerConfigFile};
}

// Loads the set a popup names into the members for its kind. It does not touch the popup or the
// stored name; that is left to the callers. takeFolder allows the set's PlayerFolder to replace
// the text in the folder field.
void Wyrmgate::loadConfigSelection(int kind, const QString& name, bool takeFolder)
{
    const auto setKind = static_cast<ConfigurationSet::Kind>(kind);
    const ConfigKindControls controls = configControls(kind);
    // Hidden first, so that each early return below leaves no edit button for a set that was not
    // loaded.
    controls.edit->setVisible(false);
    // With no such file the method stops before the members are replaced, so they keep the set
    // loaded before.
    const FolderItem file = ConfigurationSet::setFile(setKind, name);
    if (file.isNull() || !file.Exists())
        return;
    *controls.file = file;
    *controls.ini = std::make_unique<INI>();
    const bool opened = (*controls.ini)->Open(file, false);
    const bool player = setKind == ConfigurationSet::Kind::Player;
    // The folder is taken over on three conditions: it is a player set, the caller asks for it,
    // and the play options are ticked.
    const bool takeIt = player && takeFolder && ui->Checkbox_PlayOptions->isChecked();
    if (!opened) {
        // The field is emptied rather than left with the folder of the set chosen before.
        if (takeIt)
            ui->FieldPlayerFolder->setText(QString());
        return;
    }
    // A set without the entry empties the field. Outside loading, a changed text goes on to
    // FieldPlayerFolder_TextChange, so choosing a set also changes the stored folder.
    if (takeIt)
        ui->FieldPlayerFolder->setText(
            (*controls.ini)->Value(QStringLiteral("Main"), QStringLiteral("PlayerFolder")).value_or(QString()));
    // The edit button returns for NWN2 alone, and there only if the game's configuration may be
    // modified.
    const bool firstGame = RadioAppName(0) && RadioAppName(0)->isChecked();
    controls.edit->setVisible(!firstGame && App::kestinPreferences().GameAllowConfigModification(
                                                 NeverwinterFunctions::GetSelectedNWNGameVersion()));
}

void Wyrmgate::LoadSelectionFromPlayerConfigMenu(const QString& name, bool takeFolder)
{
    cascading(QStringLiteral("Wyrmgate.LoadSelectionFromPlayerConfigMenu"),
              [&] { loadConfigSelection(int(ConfigurationSet::Kind::Player), name, takeFolder); });
}

void Wyrmgate::LoadSelectionFromGraphicsConfigMenu(const QString& name)
{
    cascading(QStringLiteral("Wyrmgate.LoadSelectionFromGraphicsConfigMenu"),
              [&] { loadConfigSelection(int(ConfigurationSet::Kind::Graphics), name, false); });
}

void Wyrmgate::LoadSelectionFromCameraConfigMenu(const QString& name)
{
    cascading(QStringLiteral("Wyrmgate.LoadSelectionFromCameraConfigMenu"),
              [&] { loadConfigSelection(int(ConfigurationSet::Kind::Camera), name, false); });
}

void Wyrmgate::LoadSelectionFromServerConfigMenu(const QString& name)
{
    cascading(QStringLiteral("Wyrmgate.LoadSelectionFromServerConfigMenu"),
              [&] { loadConfigSelection(int(ConfigurationSet::Kind::Server), name, false); });
}

namespace {

// A set popup as the menu fillers see it. The refill itself is silent: only
// the choice made afterwards counts as the user's.
class ComboPopup final : public PopupTarget {
public:
    // The blocker silences the combo box from here until this object is destroyed. Clearing and
    // adding rows moves the current index, and without it the Change handler would store rows the
    // user did not choose.
    explicit ComboPopup(QComboBox* combo) : m_combo(combo), m_blocker(combo) {}
    void DeleteAllRows() override { m_combo->clear(); }
    void AddRow(const QString& text) override { m_combo->addItem(text); }
    [[nodiscard]] int ListCount() const override { return m_combo->count(); }
    void setVisible(bool visible) override { m_combo->setVisible(visible); }

private:
    QComboBox* m_combo;
    QSignalBlocker m_blocker;
};

bool refillSetMenu(ConfigurationSet::Kind kind, QComboBox* combo)
{
    // Lives until the function returns, so signals are back on for the choice the caller makes
    // next.
    ComboPopup popup(combo);
    switch (kind) {
    case ConfigurationSet::Kind::Player: return NeverwinterFunctions::SetupPlayerConfigsMenu(popup);
    case ConfigurationSet::Kind::Camera: return NeverwinterFunctions::SetupCameraConfigsMenu(popup);
    case ConfigurationSet::Kind::Graphics: return NeverwinterFunctions::SetupGraphicsConfigsMenu(popup);
    case ConfigurationSet::Kind::Server: break;
    }
    // Outside the switch, so the function returns a value for each kind. The result is the
    // filler's own; addConfigSet goes on to pick a row only when it is true.
    return NeverwinterFunctions::SetupServerConfigsMenu(popup);
}

bool refillModuleMenu(QComboBox* combo)
{
    ComboPopup popup(combo);
    return NeverwinterFunctions::SetupNWN2ModuleMenu(popup, FolderItem());
}

} // namespace

// Asks for a name, creates the set, loads it, opens it in its editor and finally chooses it in the
// popup. That last step goes through the ordinary Change handler, which stores the name as if the
// user had picked the row.
void Wyrmgate::addConfigSet(int kind, const QString& title, const QString& message)
{
    const auto setKind = static_cast<ConfigurationSet::Kind>(kind);
    const bool player = setKind == ConfigurationSet::Kind::Player;
    PickStringRequest request;
    request.title = title;
    request.message = message;
    request.okCaption = QStringLiteral("Add");
    request.cancelCaption = QStringLiteral("Cancel");
    const std::optional<QString> answer = Services::dialogs().pickString(request);
    // A cancelled dialog gives no value; an empty name is treated the same way.
    if (!answer || answer->isEmpty())
        return;
    // The set goes to the user's own folder of its kind (beside a copy of
    // the program the user owns, else in the user's data folder).
    FolderItem file;
    QString error;
    // Only Created leads past the switch; each other result returns. Where error is filled it
    // becomes the reason in the message, otherwise a general sentence takes its place.
    switch (ConfigurationSet::Create(setKind, *answer, &file, &error)) {
    case ConfigurationSet::CreateResult::Created:
        break;
    case ConfigurationSet::CreateResult::NoName:
    case ConfigurationSet::CreateResult::BadName:
        // A name that makes no plain file name ("/", "..") gives no file: nothing happens.
        return;
    case ConfigurationSet::CreateResult::AlreadyExists:
        Services::dialogs().failureBox(ConfigurationSet::setFile(setKind, *answer).Name() +
                                       QStringLiteral(" already exists"));
        return;
    case ConfigurationSet::CreateResult::NoFolder:
        Services::dialogs().failureBox(QStringLiteral("The configuration set \"") + *answer +
                                       QStringLiteral("\" could not be made: the folder ") +
                                       QDir::cleanPath(ConfigurationSet::folder(setKind).path()) +
                                       (error.isEmpty() ? QStringLiteral(" could not be made.")
                                                        : QStringLiteral(" could not be made: ") + error));
        return;
    case ConfigurationSet::CreateResult::NotWritten:
        Services::dialogs().failureBox(QStringLiteral("The configuration set \"") + *answer +
                                       QStringLiteral("\" could not be made: ") +
                                       (error.isEmpty() ? QStringLiteral("the file could not be written.") : error));
        return;
    }
    const ConfigKindControls controls = configControls(kind);
    // Emptied before the file is read, so the folder of the previous set does not remain if the
    // new one cannot be opened. Unlike loadConfigSelection, this does not ask whether the play
    // options are ticked.
    if (player)
        ui->FieldPlayerFolder->setText(QString());
    *controls.ini = std::make_unique<INI>();
    INI& ini = **controls.ini;
    if (!ini.Open(file, false))
        return;
    *controls.file = file;
    if (player)
        ui->FieldPlayerFolder->setText(ini.Value(QStringLiteral("Main"), QStringLiteral("PlayerFolder")).value_or(QString()));
    DocumentController::OpenDocument(file.path(), false);
    // A settings window saves its defaults into the new set at once; the set
    // stays marked edited so that its window asks before closing unsaved.
    if (auto* window = qobject_cast<WindDocCFG*>(DocumentController::registeredWindow(file.path()))) {
        window->SaveDocument();
        window->SetDocumentEdited(true);
    }
    // The list is read again because the new set is not among its rows yet.
    if (refillSetMenu(setKind, controls.popup)) {
        const int row = controls.popup->findText(*answer, Qt::MatchExactly);
        if (row >= 0) {
            {
                // The refill can leave the new row as the current one already, and choosing it
                // again would raise no signal. Going to -1 silently makes the next line a real
                // change: with the new set in row 0, the index goes from 0 to -1 unheard and then
                // from -1 to 0 with the Change handler running.
                const QSignalBlocker quiet(controls.popup);
                controls.popup->setCurrentIndex(-1);
            }
            controls.popup->setCurrentIndex(row);
        }
    }
}

void Wyrmgate::Bevel_AddPlayerConfig_Action()
{
    addConfigSet(int(ConfigurationSet::Kind::Player), QStringLiteral("Add New Configuration"),
                 QStringLiteral("Please Enter A Configuration Name"));
}

void Wyrmgate::Bevel_AddGraphicsConfig_Action()
{
    addConfigSet(int(ConfigurationSet::Kind::Graphics), QStringLiteral("Add New Graphics Configuration"),
                 QStringLiteral("Please Enter A Graphics Configuration Name"));
}

void Wyrmgate::Bevel_AddCameraConfig_Action()
{
    addConfigSet(int(ConfigurationSet::Kind::Camera), QStringLiteral("Add New Camera Configuration"),
                 QStringLiteral("Please Enter A Camera Configuration Name"));
}

void Wyrmgate::Bevel_AddServerConfig_Action()
{
    addConfigSet(int(ConfigurationSet::Kind::Server), QStringLiteral("Add New Server Configuration"),
                 QStringLiteral("Please Enter A Server Configuration Name"));
}

void Wyrmgate::editConfigSet(const FolderItem& chosen)
{
    // current() is applied here as it is in SetNWN2IniOptions, so the editor and the game start
    // work on the same file. A set that was not loaded, or whose file has gone, opens nothing.
    const FolderItem file = ConfigurationSet::current(chosen);
    if (!file.isNull() && file.Exists())
        DocumentController::OpenDocument(file.path(), false);
}

void Wyrmgate::PlayerConfigPopupMenu_Change()
{
    if (bLoading)
        return;
    const QString name = ui->PlayerConfigPopupMenu->currentText();
    App::kestinPreferences().KestinSetPlayerConfigSet(name);
    // The user chose this set, so its folder may replace the field's text. Event_Activate loads
    // the same set with false and leaves the text alone.
    LoadSelectionFromPlayerConfigMenu(name, true);
}

void Wyrmgate::GraphicsConfigPopupMenu_Change()
{
    if (bLoading)
        return;
    const QString name = ui->GraphicsConfigPopupMenu->currentText();
    App::kestinPreferences().KestinSetGraphicsConfigSet(name);
    // Nothing is said about a folder here: the player sets alone carry one.
    LoadSelectionFromGraphicsConfigMenu(name);
}

void Wyrmgate::CameraConfigPopupMenu_Change()
{
    if (bLoading)
        return;
    const QString name = ui->CameraConfigPopupMenu->currentText();
    App::kestinPreferences().KestinSetCameraConfigSet(name);
    LoadSelectionFromCameraConfigMenu(name);
}

void Wyrmgate::ServerConfigPopupMenu_Change()
{
    if (bLoading)
        return;
    const QString name = ui->ServerConfigPopupMenu->currentText();
    App::kestinPreferences().KestinSetServerConfigSet(name);
    LoadSelectionFromServerConfigMenu(name);
}

void Wyrmgate::Bevel_EditPlayerConfig_Action()
{
    editConfigSet(fPlayerConfigFile);
}

void Wyrmgate::Bevel_EditGraphicsConfig_Action()
{
    editConfigSet(fGraphicsConfigFile);
}

void Wyrmgate::Bevel_EditCameraConfig_Action()
{
    editConfigSet(fCameraConfigFile);
}

void Wyrmgate::Bevel_EditServerConfig_Action()
{
    editConfigSet(fServerConfigFile);
}

void Wyrmgate::Checkbox_PlayOptions_Action()
{
    if (bLoading)
        return;
    // Stored first, then the row is greyed or enabled. The same order holds for the graphics and
    // camera boxes below.
    App::kestinPreferences().KestinSetNWNLaunchPlayerOptions(ui->Checkbox_PlayOptions->isChecked());
    HideOrShowPlayerOptions();
}

void Wyrmgate::Checkbox_Graphics_Action()
{
    if (bLoading)
        return;
    App::kestinPreferences().KestinSetNWNLaunchGraphics(ui->Checkbox_Graphics->isChecked());
    HideOrShowGraphicsOptions();
}

void Wyrmgate::Checkbox_Camera_Action()
{
    if (bLoading)
        return;
    App::kestinPreferences().KestinSetNWNLaunchCamera(ui->Checkbox_Camera->isChecked());
    HideOrShowCameraOptions();
}

void Wyrmgate::Checkbox_FullScreen_Action()
{
    if (bLoading)
        return;
    App::kestinPreferences().KestinSetNWNLaunchFullScreen(ui->Checkbox_FullScreen->isChecked());
}

// textChanged is also raised by setText, so a folder that comes from a set or from the chooser is
// stored here just like a typed one.
void Wyrmgate::FieldPlayerFolder_TextChange()
{
    if (bLoading)
        return;
    App::kestinPreferences().KestinSetNWNLaunchPlayerFolder(ui->FieldPlayerFolder->text());
}

// Storing is left to FieldPlayerFolder_TextChange, which setText sets off. Setting the same text
// again raises no signal, so a cancelled choice stores nothing.
void Wyrmgate::Bevel_SelectPlayerFolder_Action()
{
    // A cancelled chooser gives the field's text back, so the field stays as it was.
    ui->FieldPlayerFolder->setText(KestinFileAccessors::selectGameFolder(
        ui->FieldPlayerFolder->text(), QStringLiteral("Player Folder"),
        QStringLiteral("Select Player Folder For This Configuration")));
}

} // namespace wg

namespace wg {

// ---- The play panel's smaller buttons ----------------------------------------------

void Wyrmgate::Bevel_BuyGame_Action()
{
    const QString game = NeverwinterFunctions::GetSelectedNWNGameVersion();
    // The query is appended as plain text, so the service address must not already contain one. A
    // game other than the two known ones opens no page.
    QString service;
    if (game == QLatin1String("NWN2"))
        service = QStringLiteral("?service=buynwn2");
    else if (game == QLatin1String("NWN1"))
        service = QStringLiteral("?service=buynwn1");
    else
        return;
    (void)Services::urlOpener().openUrl(QUrl(ServiceAddresses::address(ServiceAddress::VaultApi) + service));
}

// True says that the folder is there and that opening it was requested. Whether it actually opened
// is not reported, since that result is dropped.
bool Wyrmgate::showFolder(const FolderItem& folder)
{
    if (folder.isNull() || !folder.Exists() || !folder.Directory())
        return false;
    (void)Services::urlOpener().openFolder(folder.path());
    return true;
}

void Wyrmgate::Bevel_ShowPlayerFolder_Action()
{
    if (RadioAppName(0)->isChecked()) {
        if (!showFolder(NeverwinterFunctions::GetNWN1AppFolder()))
            ShowMessageBox(QStringLiteral("NWN1 Application Folder was not found"), true);
        return;
    }
    // An empty field stands for the game's default player folder; otherwise the typed path is
    // turned into a folder item.
    const QString typed = ui->FieldPlayerFolder->text();
    const FolderItem folder = typed.isEmpty() ? NeverwinterFunctions::GetNWN2DefaultPlayerFolder()
                                              : KestinUtilities::StringToFolderItem(typed, true);
    if (!showFolder(folder))
        ShowMessageBox(QStringLiteral("Chosen Player Home Folder was not found"), true);
}

void Wyrmgate::Bevel_ShowAppFolder_Action()
{
    const bool first = RadioAppName(0)->isChecked();
    if (showFolder(first ? NeverwinterFunctions::GetNWN1AppFolder() : NeverwinterFunctions::GetNWN2AppFolder()))
        return;
    // The game's own text is the one kept in the panel: it says which game is missing.
    ShowMessageBox(first ? QStringLiteral("NWN1 Application Folder was not found")
                         : QStringLiteral("NWN2 Application Folder was not found"),
                   true);
}

void Wyrmgate::Bevel_CreateShortCut_Action()
{
    ui->Bevel_CreateShortCut->setEnabled(false);
    ui->Bevel_CreateShortCut->setEnabled(true);
}

void Wyrmgate::Bevel_CreateDMCShortCut_Action()
{
    ui->Bevel_CreateDMCShortCut->setEnabled(false);
    ui->Bevel_CreateDMCShortCut->setEnabled(true);
}

void Wyrmgate::Checkbox_ClientExtender_Action()
{
    if (bLoading)
        return;
    // One preference for both games, so a tick made for NWNCX is also the tick of the NWN2 client
    // extender.
    App::kestinPreferences().KestinSetNWNLaunchClientExtender(ui->Checkbox_ClientExtender->isChecked());
}

void Wyrmgate::Button_SelectedShowWebsite_Action()
{
    if (!Selected_URL.isEmpty())
        (void)Services::urlOpener().openUrl(QUrl(Selected_URL));
}

void Wyrmgate::ModulePopupMenu_Change()
{
    if (bLoading)
        return;
    cascading(QStringLiteral("Wyrmgate.ModulePopupMenu.Change"),
              [&] { App::kestinPreferences().KestinSetNWNLaunchModule(ui->ModulePopupMenu->currentText()); });
}

void Wyrmgate::Bevel_StartServer_Action()
{
    cascading(QStringLiteral("Wyrmgate.Bevel_StartServer_Action"), [&] {
        // The chosen game's dedicated server, with the chosen module.
        const GameInstallLayout layout =
            GameInstallLayout::detect(secondGameChosen() ? QStringLiteral("NWN2") : QStringLiteral("NWN1"));
        // The module is passed as an argument of its own, so blanks in its name need no quoting:
        // "My Module" gives the two arguments "-module" and "My Module". With nothing chosen the
        // server starts without arguments.
        const QString module = ui->ModulePopupMenu->currentText();
        const QStringList arguments =
            module.isEmpty() ? QStringList() : QStringList{QStringLiteral("-module"), module};
        const FolderItem server = layout.server();
        GameInstallLayout::Start start = layout.startOf(server, arguments);
        // Gives a clearer reason when the game is there but its server program is not. For a game
        // that is not installed, the text from startOf stands.
        if (layout.installed() && server.isNull())
            start.failure = QStringLiteral("Program does not exist: no server program in ") + layout.folder().path();
        if (!start.failure.isEmpty()) {
            ShowMessageBox(start.failure, true);
            return;
        }
        Launcher launcher;
        launcher.setStart(start);
        launcher.Start();
        // One call covers both outcomes: an error text shows the panel, an empty one hides it.
        ShowMessageBox(launcher.sResult, !launcher.sResult.isEmpty());
    });
}

void Wyrmgate::Bevel_StopServer_Action()
{
    ShowMessageBox(QStringLiteral("Feature only works in Windows at this moment in time"), true);
}

void Wyrmgate::NilObject_Action()
{
    // A click raises an exception on purpose. It starts inside cascading, with the runGuarded from
    // wire around the whole handler, so the button exercises the error path of an ordinary
    // handler.
    cascading(QStringLiteral("Wyrmgate.NilObject.Action"),
              [] { throw NilObjectException(QStringLiteral("Let's have a NilObjectException")); });
}

void Wyrmgate::CheckServiceRunning()
{
    cascading(QStringLiteral("Wyrmgate.CheckServiceRunning"), [] {});
}

} // namespace wg

namespace wg {

// ---- Backdrop and activation -----------------------------------------------------

void Wyrmgate::placeBackdrop()
{
    // The picture is optional. Without the folder or a readable file the method returns before it
    // changes anything, and the grey from the constructor stays.
    const FolderItem folder = NeverwinterFunctions::GetWyrmgateDir();
    if (folder.isNull() || !folder.Directory())
        return;
    const FolderItem file = folder.Child(QStringLiteral("Background.bmp"));
    QImage image;
    if (file.isNull() || !image.load(file.path()))
        return;
    constexpr int kWidth = 900;
    constexpr int kHeight = 476;
    // The area the picture leaves free takes the colour of its pixel (5, 5);
    // a narrow picture sits against the right edge.
    const QColor fill = image.pixelColor(qMin(5, image.width() - 1), qMin(5, image.height() - 1));
    // The canvas has the size of the content area, so the picture is never tiled or scaled. A
    // shorter one leaves a strip of the fill colour below it.
    QImage canvas(kWidth, kHeight, QImage::Format_RGB32);
    canvas.fill(fill);
    {
        // The braces end the painter before the canvas is copied; an image should not be copied
        // while it is still being painted on.
        QPainter painter(&canvas);
        // A picture 700 wide starts at x = 200 and ends at the right edge. One 1000 wide starts at
        // 0 and loses its last 100 columns.
        painter.drawImage(image.width() < kWidth ? kWidth - image.width() : 0, 0, image);
    }
    m_backdrop = canvas;
    QPalette palette = ui->centralwidget->palette();
    palette.setBrush(QPalette::Window, QBrush(QPixmap::fromImage(canvas)));
    ui->centralwidget->setPalette(palette);
    // Without this a child widget does not paint its palette's background, and the brush set above
    // would not be seen.
    ui->centralwidget->setAutoFillBackground(true);
    QPalette windowPalette = this->palette();
    // Gives the rest of the window, outside the central widget, the same colour as the free part
    // of the picture.
    windowPalette.setColor(QPalette::Window, fill);
    setPalette(windowPalette);
}

void Wyrmgate::Event_Activate()
{
    const bool firstGame = NeverwinterFunctions::GetLaunchGame() == QLatin1String("NWN1");
    // Reads the game again, since it may have been changed elsewhere while the window was in the
    // background. If that moves the choice, the radio handler runs and updates the panel; if not,
    // no signal is raised.
    RadioAppName(firstGame ? 0 : 1)->setChecked(true);
    // The set is read from disk again on activation, so changes made in an editor window arrive.
    // Passing false keeps the text in the folder field.
    LoadSelectionFromPlayerConfigMenu(ui->PlayerConfigPopupMenu->currentText(), false);
    UpdateFileLister(FolderItem());
}

void Wyrmgate::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Qt sends ActivationChange when a window gains the focus and also when it loses it;
    // isActiveWindow picks out the gain. Before Event_Open has begun there is nothing to refresh.
    // This override is called by Qt directly and not through wire, so it needs a guard of its own.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_opened)
        runGuarded([this] { Event_Activate(); });
}

void Wyrmgate::closeEvent(QCloseEvent* event)
{
    // The base class comes first because the event's acceptance is tested below: a refused close
    // has to leave the transfers running.
    QMainWindow::closeEvent(event);
    // A listing or an installer's download started from here ends with the
    // window, and nothing starts while it stays closed.
    if (event->isAccepted())
        m_transfers.end();
}

// Undoes the end() of closeEvent. begin() has to come before loadShownPage, which starts transfers
// again; the zero timer runs that once control is back in the event loop, and with this window as
// its context the call is dropped if the window is destroyed first.
void Wyrmgate::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The clients the window keeps ask the wait for its token at each
    // request, so the vault entries load again after a close.
    m_transfers.begin();
    // A listing the close stopped left its page empty: it is asked again
    // once the window is up, not only when the user leaves the page.
    QTimer::singleShot(0, this, &Wyrmgate::loadShownPage);
}

} // namespace wg
