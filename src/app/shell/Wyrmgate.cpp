#include "app/shell/Wyrmgate.h"

#include "app/shell/MenuBarNWN.h"
#include "foundation_gui/ListBox.h"
#include "platform/HandlerGuard.h"
#include "platform/gui/ControlAnchor.h"
#include "platform/gui/WindowMenuBar.h"
#include "tools/WindowWyrmgatePrefs.h"

#include "ui_Wyrmgate.h"

#include <QLayout>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

namespace wg {

namespace {

constexpr int kTimer1PeriodMs = 3000;

template <class T>
T* arrayElement(const QWidget* window, const QString& name, int index)
{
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

Wyrmgate::Wyrmgate(QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::Wyrmgate>()), m_timer1(new QTimer(this))
{
    // Layout: the shared menu bar first, then the window's own properties.
    WindowMenuBar::attach(this, &MenuBarNWN::shared());
    ui->setupUi(this);
    // Elements of a control array share the array's name; the form keeps
    // object names unique, so the name is given back here.
    for (QWidget* element : findChildren<QWidget*>()) {
        const QString array = element->property("controlArray").toString();
        if (!array.isEmpty())
            element->setObjectName(array);
    }
    setPalette([this] {
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(0xE5, 0xE5, 0xE5));
        return p;
    }());
    setAttribute(Qt::WA_DeleteOnClose);
    // The content area is 900 x 476 and cannot be resized; the window is that
    // plus the menu bar.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    setUpList(ui->ListboxSPList);
    setUpList(ui->ListboxMPList);
    setUpList(ui->ListboxModList);

    ControlAnchor::anchor(ui->Label_SelectedDescription, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);
    ControlAnchor::anchor(ui->Messages_LabelText, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);

    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(kTimer1PeriodMs);
    m_timer1->setSingleShot(false);

    connectHandlers();
    m_timer1->start();
}

Wyrmgate::~Wyrmgate() = default;

QRadioButton* Wyrmgate::RadioAppName(int index) const
{
    return arrayElement<QRadioButton>(this, QStringLiteral("RadioAppName"), index);
}

QCheckBox* Wyrmgate::Checkbox_Core(int index) const
{
    return arrayElement<QCheckBox>(this, QStringLiteral("Checkbox_Core"), index);
}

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

struct Wyrmgate::ListHandlers {
    bool (Wyrmgate::*CellClick)(int, int, int, int);
    bool (Wyrmgate::*CompareRows)(int, int, int, int&);
    bool (Wyrmgate::*KeyDown)(const QString&);
    void (Wyrmgate::*MouseEnter)();
    void (Wyrmgate::*MouseExit)();         ///< nullptr: the list's event has no handler
    void (Wyrmgate::*Change)();
    void (Wyrmgate::*CellAction)(int, int);
};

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
    list->CellClick = [=](int row, int column, int x, int y) {
        return answer(name + QStringLiteral("_CellClick"), [&] { return (this->*h.CellClick)(row, column, x, y); });
    };
    list->CompareRows = [=](int row1, int row2, int column, int& result) {
        return answer(name + QStringLiteral("_CompareRows"), [&] { return (this->*h.CompareRows)(row1, row2, column, result); });
    };
    list->KeyDown = [=](const QString& key) {
        return answer(name + QStringLiteral("_KeyDown"), [&] { return (this->*h.KeyDown)(key); });
    };
    connect(list, &ListBox::MouseEnter, this, [=] { notify(name + QStringLiteral("_MouseEnter"), [&] { (this->*h.MouseEnter)(); }); });
    if (h.MouseExit)
        connect(list, &ListBox::MouseExit, this, [=] { notify(name + QStringLiteral("_MouseExit"), [&] { (this->*h.MouseExit)(); }); });
    if (h.Change)
        connect(list, &ListBox::Change, this, [=] { notify(name + QStringLiteral("_Change"), [&] { (this->*h.Change)(); }); });
    if (h.CellAction)
        connect(list, &ListBox::CellAction, this, [=](int row, int column) {
            notify(name + QStringLiteral("_CellAction"), [&] { (this->*h.CellAction)(row, column); });
        });
}

void Wyrmgate::connectHandlers()
{
    // Frame and game browser.
    WG_WIRE(Bevel_BuyGame, &QPushButton::clicked, Action);
    wire(m_timer1, &QTimer::timeout, "Timer1_Action", &Wyrmgate::Timer1_Action);
    WG_WIRE(TabPanelGameBrowser, &QTabWidget::currentChanged, Change);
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
    WG_WIRE(Checkbox_ClientExtender, &QCheckBox::toggled, Action);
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
}

#undef WG_WIRE

// The controls' Open events, raised once when the window opens, in creation order.
void Wyrmgate::openControls()
{
    using Open = void (Wyrmgate::*)();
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
    for (const auto& [name, handler] : opens) {
        runGuarded([&] {
            emit handlerRan(QString::fromLatin1(name));
            (this->*handler)();
        });
    }
}

void Wyrmgate::Event_Open()
{
    if (m_opened)
        return;
    m_opened = true;
    openControls();
    const auto loaded = qScopeGuard([this] { bLoading = false; });
    bLoading = true;

    // The page background: out of any container, over the pages, under the panel.
    QFrame* pageBackground = ui->TabPanelGameBrowser_Rect;
    pageBackground->setParent(ui->centralwidget);
    pageBackground->setGeometry(9, 22, 545, 346);
    pageBackground->stackUnder(ui->TabPanelGameBrowser);
    pageBackground->setVisible(true);

    // One core box per processor, at most four.
    const int processors = qBound(1, QThread::idealThreadCount(), 4);
    for (int index = 1; index <= 4; ++index)
        Checkbox_Core(index)->setVisible(index <= processors);
    ui->Bevel_CreateShortCut->setEnabled(false);
    ui->Bevel_CreateDMCShortCut->setEnabled(false);

    HideOrShowNWN1Options();
    HideOrShowCameraOptions();
    HideOrShowPlayerOptions();
    HideOrShowGraphicsOptions();
}

// ---- Methods whose subsystems have not landed yet: they do nothing. ----------
void Wyrmgate::MyTimerEvents() {}
void Wyrmgate::HideOrShowNWN1Options() {}
void Wyrmgate::HideOrShowCameraOptions() {}
void Wyrmgate::HideOrShowPlayerOptions() {}
void Wyrmgate::HideOrShowGraphicsOptions() {}

void Wyrmgate::Timer1_Action()
{
    MyTimerEvents();
}

void Wyrmgate::Bevel_BuyGame_Action() {}
void Wyrmgate::TabPanelGameBrowser_Change() {}
bool Wyrmgate::ListboxSPList_CompareRows(int, int, int, int&) { return false; }
void Wyrmgate::ListboxSPList_CellAction(int, int) {}
bool Wyrmgate::ListboxSPList_CellClick(int, int, int, int) { return false; }
void Wyrmgate::ListboxSPList_MouseEnter() {}
void Wyrmgate::ListboxSPList_MouseExit() {}
bool Wyrmgate::ListboxSPList_KeyDown(const QString&) { return false; }
bool Wyrmgate::ListboxMPList_CellClick(int, int, int, int) { return false; }
bool Wyrmgate::ListboxMPList_CompareRows(int, int, int, int&) { return false; }
void Wyrmgate::ListboxMPList_MouseEnter() {}
void Wyrmgate::ListboxMPList_Change() {}
bool Wyrmgate::ListboxMPList_KeyDown(const QString&) { return false; }
bool Wyrmgate::ListboxModList_CellClick(int, int, int, int) { return false; }
bool Wyrmgate::ListboxModList_CompareRows(int, int, int, int&) { return false; }
void Wyrmgate::ListboxModList_MouseEnter() {}
void Wyrmgate::ListboxModList_Change() {}
bool Wyrmgate::ListboxModList_KeyDown(const QString&) { return false; }
void Wyrmgate::BevelButton_ReloadList_Action() {}
void Wyrmgate::BevelButton16_Action() {}
void Wyrmgate::BevelButton17_Action() {}
void Wyrmgate::BevelButton18_Action() {}
void Wyrmgate::BevelButton19_Action() {}
void Wyrmgate::BevelButton20_Action() {}
void Wyrmgate::ButtonClose_Action() { WindowWyrmgatePrefs::showSingle(); }
void Wyrmgate::BevelButton_DirectConnect_Action() {}
void Wyrmgate::BevelButton_DirectConnect1_Action() {}
void Wyrmgate::BevelButton_TestNWN1Update_Open() {}
void Wyrmgate::BevelButton_TestNWN1Update_Action() {}
void Wyrmgate::BevelButton_pingServer_Open() {}
void Wyrmgate::BevelButton_pingServer_Action() {}
void Wyrmgate::BevelButton_UPNPTest_Open() {}
void Wyrmgate::BevelButton_UPNPTest_Action() {}
void Wyrmgate::BevelButton_TestNWN1Update1_Open() {}
void Wyrmgate::BevelButton_TestNWN1Update1_Action() {}
void Wyrmgate::BevelButton_TestNWN2CE_Open() {}
void Wyrmgate::BevelButton_TestNWN2CE_Action() {}
void Wyrmgate::BevelButton_TestNWNCX_Open() {}
void Wyrmgate::BevelButton_TestNWNCX_Action() {}
void Wyrmgate::BevelButton_TestNWN2CE1_Open() {}
void Wyrmgate::BevelButton_TestNWN2CE1_Action() {}
void Wyrmgate::Bevel_testingpackageloading_Open() {}
void Wyrmgate::Bevel_testingpackageloading_Action() {}
void Wyrmgate::BevelButton_TestNWNCX1_Open() {}
void Wyrmgate::BevelButton_TestNWNCX1_Action() {}
void Wyrmgate::BevelButton_TestStorage_Open() {}
void Wyrmgate::BevelButton_TestStorage_Action() {}
void Wyrmgate::BevelButton_TestStorage1_Open() {}
void Wyrmgate::BevelButton_TestStorage1_Action() {}
void Wyrmgate::BevelButton_gzip_Open() {}
void Wyrmgate::BevelButton_gzip_Action() {}
void Wyrmgate::BevelButton_TestStorage2_Open() {}
void Wyrmgate::BevelButton_TestStorage2_Action() {}
void Wyrmgate::Popup_filterselect_Change() {}
void Wyrmgate::Popup_filterselect_Open() {}
void Wyrmgate::Popup_filtercategory_Change() {}
void Wyrmgate::Popup_downloadselect_Change() {}
void Wyrmgate::RadioAppName_Action(int) {}
void Wyrmgate::Bevel_StartGame_Action() {}
void Wyrmgate::Bevel_StartDMClient_Action() {}
void Wyrmgate::Bevel_CreateShortCut_Action() {}
void Wyrmgate::Bevel_CreateDMCShortCut_Action() {}
void Wyrmgate::Bevel_ShowPlayerFolder_Action() {}
void Wyrmgate::Bevel_ShowAppFolder_Action() {}
void Wyrmgate::Checkbox_ClientExtender_Action() {}
void Wyrmgate::Checkbox_FullScreen_Action() {}
void Wyrmgate::Checkbox_Core_Action(int) {}
void Wyrmgate::Bevel_SelectPlayerFolder_Action() {}
void Wyrmgate::FieldPlayerFolder_TextChange() {}
void Wyrmgate::Checkbox_PlayOptions_Action() {}
void Wyrmgate::Bevel_AddPlayerConfig_Action() {}
void Wyrmgate::PlayerConfigPopupMenu_Change() {}
void Wyrmgate::Bevel_EditPlayerConfig_Action() {}
void Wyrmgate::Checkbox_Camera_Action() {}
void Wyrmgate::Bevel_AddCameraConfig_Action() {}
void Wyrmgate::CameraConfigPopupMenu_Change() {}
void Wyrmgate::Bevel_EditCameraConfig_Action() {}
void Wyrmgate::Checkbox_Graphics_Action() {}
void Wyrmgate::Bevel_AddGraphicsConfig_Action() {}
void Wyrmgate::GraphicsConfigPopupMenu_Change() {}
void Wyrmgate::Bevel_EditGraphicsConfig_Action() {}
void Wyrmgate::Checkbox_LocalServer_Action() {}
void Wyrmgate::Bevel_StartSelectedGame_Action() {}
void Wyrmgate::Bevel_StartDMSelectedGame_Action() {}
void Wyrmgate::Button_SelectedShowWebsite_Action() {}
void Wyrmgate::Button_SelectedEdit_Action() {}
void Wyrmgate::ModulePopupMenu_Change() {}
void Wyrmgate::Bevel_AddServerConfig_Action() {}
void Wyrmgate::ServerConfigPopupMenu_Change() {}
void Wyrmgate::Bevel_EditServerConfig_Action() {}
void Wyrmgate::Bevel_StartServer_Action() {}
void Wyrmgate::Bevel_StopServer_Action() {}
void Wyrmgate::NilObject_Action() {}

} // namespace wg
