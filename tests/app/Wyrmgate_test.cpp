/*
 * Checks the main window against a table of expected controls, then exercises its behaviour: fixed
 * size, group boxes, control arrays, the open event, the timer and the handler behind each wired
 * control. The fixture builds a fresh window per test on a temporary root, and controls are looked
 * up by object name, so renaming one breaks the lookup here. Handler tests listen to the window's
 * handlerRan signal, which carries the handler's name, instead of looking at what the handler did.
 * Geometry is written in content-area coordinates and converted to parent coordinates before
 * comparing.
 */
#include "app/shell/Wyrmgate.h"
#include "platform/ServiceAddresses.h"

#include "foundation_gui/ListBox.h"
#include "support/TempRoot.h"
#include "support/Screenshots.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace wg {
namespace {

// Where the tab pages start inside the window's content area: the panel at
// 9, 8 and its tab bar (the test platform's style).
constexpr QPoint kPageOrigin(11, 34);

// One expected control. Name and index together pick the widget; the remaining fields are compared
// with what the window built. The elements of a control array share one object name, so each needs
// its own row and index.
struct ControlRow {
    const char* name;
    int index;            ///< element of a control array, -1 for none
    // Object name of the direct parent widget, not of some outer ancestor.
    const char* container;
    // Not relative to the container, so a control in a group box must be shifted by originOf()
    // before it can be compared with geometry().
    QRect bounds;         ///< in the window's content area
    // The control's own flag only: a button in a hidden group box still has false here, as
    // Bevel_StartGame does.
    bool hidden;
    bool disabled;
    const char* caption;  ///< nullptr: the control shows no caption
};

// Every placed control with its bounds as the window's layout gives them.
const ControlRow kControls[] = {
    {"Groupbox_GameVersion", -1, "centralwidget", {711, 23, 181, 31}, true, false, nullptr},
    {"Label_Version", -1, "Groupbox_GameVersion", {711, 28, 181, 20}, false, false, ""},
    {"Bevel_BuyGame", -1, "Groupbox_GameVersion", {725, 26, 150, 25}, true, false, "Buy Game"},
    {"TabPanelGameBrowser_Rect", -1, "centralwidget", {81, -55, 25, 25}, true, false, nullptr},
    {"ProgressWorking", -1, "centralwidget", {11, 385, 549, 20}, true, false, nullptr},
    {"Label_SystemInfo", -1, "centralwidget", {1499, 431, 473, 217}, false, false, ""},
    {"TabPanelGameBrowser", -1, "centralwidget", {9, 8, 545, 360}, false, false, nullptr},
    {"ListboxSPList", -1, "TabPanelGameBrowserPage4", {15, 44, 535, 296}, false, false, nullptr},
    {"ListboxMPList", -1, "TabPanelGameBrowserPage3", {14, 40, 535, 278}, false, false, nullptr},
    {"BevelButton_ReloadList", -1, "TabPanelGameBrowserPage3", {16, 320, 98, 22}, false, false, "Reload List"},
    {"LabelTotalPlayers", -1, "TabPanelGameBrowserPage3", {16, 341, 486, 20}, false, false, ""},
    {"BevelButton16", -1, "TabPanelGameBrowserPage1", {180, 47, 197, 48}, false, false, "Single Player"},
    {"BevelButton17", -1, "TabPanelGameBrowserPage1", {180, 99, 197, 48}, false, false, "Multi Player"},
    {"BevelButton18", -1, "TabPanelGameBrowserPage1", {180, 151, 197, 48}, false, false, "Build - Toolset"},
    {"BevelButton19", -1, "TabPanelGameBrowserPage1", {180, 203, 197, 48}, false, false, "Update - Configure Game"},
    {"BevelButton20", -1, "TabPanelGameBrowserPage1", {180, 307, 197, 48}, false, false, "Exit"},
    {"BevelButton21", -1, "TabPanelGameBrowserPage1", {180, 255, 197, 48}, false, false, "Manage Custom Content"},
    {"ListboxModList", -1, "TabPanelGameBrowserPage2", {16, 44, 535, 292}, false, false, nullptr},
    {"ButtonClose", -1, "TabPanelGameBrowserPage1", {461, 323, 75, 34}, false, false, "Prefs"},
    {"BevelButton_DirectConnect", -1, "TabPanelGameBrowserPage3", {395, 320, 107, 22}, false, false, "Direct Connect"},
    {"BevelButton_DirectConnect1", -1, "TabPanelGameBrowserPage1", {16, 56, 115, 22}, false, false, "Direct Connect"},
    {"Popup_filterselect", -1, "TabPanelGameBrowserPage3", {121, 320, 114, 20}, false, false, "Full"},
    {"Popup_filtercategory", -1, "TabPanelGameBrowserPage3", {240, 320, 150, 20}, true, false, "Action"},
    {"Popup_downloadselect", -1, "TabPanelGameBrowserPage4", {15, 342, 177, 20}, false, false, "Module"},
    {"BevelButton_TestStorage1", -1, "TabPanelGameBrowserPage1", {409, 284, 133, 34}, true, false, "Contact Scrape"},
    {"Groupbox_GameSelect_Rect", -1, "centralwidget", {564, 23, 136, 31}, false, false, nullptr},
    {"RadioAppName", 0, "Groupbox_GameSelect_Rect", {574, 28, 62, 20}, false, false, "NWN1"},
    {"RadioAppName", 1, "Groupbox_GameSelect_Rect", {638, 28, 60, 20}, false, false, "NWN2"},
    {"Groupbox_PlayButtons_Rect", -1, "centralwidget", {564, 62, 329, 124}, true, false, nullptr},
    {"Bevel_StartGame", -1, "Groupbox_PlayButtons_Rect", {577, 69, 145, 56}, false, false, "Play"},
    {"Bevel_StartDMClient", -1, "Groupbox_PlayButtons_Rect", {729, 69, 145, 56}, false, false, "DM"},
    {"Bevel_CreateShortCut", -1, "Groupbox_PlayButtons_Rect", {577, 130, 145, 20}, false, false, "Create ShortCut"},
    {"Bevel_CreateDMCShortCut", -1, "Groupbox_PlayButtons_Rect", {729, 130, 145, 20}, false, false, "Create ShortCut"},
    {"Bevel_ShowPlayerFolder", -1, "Groupbox_PlayButtons_Rect", {579, 155, 144, 25}, false, false, "Show Player Folder"},
    {"Bevel_ShowAppFolder", -1, "Groupbox_PlayButtons_Rect", {729, 155, 145, 25}, false, false, "Show App Folder"},
    {"Groupbox_PlayOptions_Rect", -1, "centralwidget", {564, 197, 329, 172}, true, false, nullptr},
    {"Checkbox_ClientExtender", -1, "Groupbox_PlayOptions_Rect", {769, 199, 118, 20}, false, false, "Client Extender"},
    {"Checkbox_Core", 4, "Groupbox_PlayOptions_Rect", {709, 221, 31, 20}, true, false, "4"},
    {"Checkbox_Core", 3, "Groupbox_PlayOptions_Rect", {676, 221, 31, 20}, true, false, "3"},
    {"Checkbox_Core", 2, "Groupbox_PlayOptions_Rect", {643, 221, 31, 20}, true, false, "2"},
    {"Checkbox_Core", 1, "Groupbox_PlayOptions_Rect", {611, 220, 31, 20}, false, false, "1"},
    {"Label11", -1, "Groupbox_PlayOptions_Rect", {572, 220, 37, 20}, false, false, "Core:"},
    {"Label22", -1, "Groupbox_PlayOptions_Rect", {575, 197, 113, 20}, false, false, "Play Options"},
    {"Bevel_SelectPlayerFolder", -1, "Groupbox_PlayOptions_Rect", {569, 242, 102, 26}, false, false, "Player Folder:"},
    {"FieldPlayerFolder", -1, "Groupbox_PlayOptions_Rect", {674, 243, 217, 25}, false, false, ""},
    {"PlayerConfigPopupMenu", -1, "Groupbox_PlayOptions_Rect", {717, 277, 131, 20}, false, false, "****"},
    {"Bevel_AddPlayerConfig", -1, "Groupbox_PlayOptions_Rect", {673, 274, 40, 26}, false, false, "Add"},
    {"Checkbox_PlayOptions", -1, "Groupbox_PlayOptions_Rect", {569, 278, 103, 20}, false, false, "Play Options"},
    {"Checkbox_FullScreen", -1, "Groupbox_PlayOptions_Rect", {769, 221, 121, 20}, false, false, "Full Screen"},
    {"Checkbox_Camera", -1, "Groupbox_PlayOptions_Rect", {569, 309, 78, 20}, false, false, "Camera"},
    {"Bevel_AddCameraConfig", -1, "Groupbox_PlayOptions_Rect", {648, 306, 40, 26}, false, false, "Add"},
    {"CameraConfigPopupMenu", -1, "Groupbox_PlayOptions_Rect", {691, 308, 155, 20}, false, false, "****"},
    {"Checkbox_Graphics", -1, "Groupbox_PlayOptions_Rect", {569, 340, 78, 20}, false, false, "Graphics"},
    {"Bevel_AddGraphicsConfig", -1, "Groupbox_PlayOptions_Rect", {648, 337, 40, 26}, false, false, "Add"},
    {"GraphicsConfigPopupMenu", -1, "Groupbox_PlayOptions_Rect", {691, 340, 155, 20}, false, false, "****"},
    {"Bevel_EditPlayerConfig", -1, "Groupbox_PlayOptions_Rect", {851, 274, 40, 26}, false, false, "Edit"},
    {"Bevel_EditCameraConfig", -1, "Groupbox_PlayOptions_Rect", {851, 306, 40, 26}, false, false, "Edit"},
    {"Bevel_EditGraphicsConfig", -1, "Groupbox_PlayOptions_Rect", {851, 337, 40, 26}, false, false, "Edit"},
    {"Checkbox_LocalServer", -1, "centralwidget", {882, 628, 171, 20}, false, true, "Play Via Local Server"},
    {"Groupbox_SelectedModule_Rect", -1, "centralwidget", {566, 374, 328, 93}, true, false, nullptr},
    {"Label_SelectedModuleServer", -1, "Groupbox_SelectedModule_Rect", {572, 377, 305, 20}, false, false, "Selected Module"},
    {"Label_SelectedMapName", -1, "Groupbox_SelectedModule_Rect", {572, 396, 305, 20}, false, false, "Map Name"},
    {"Label_SelectedAddress", -1, "Groupbox_SelectedModule_Rect", {572, 415, 305, 20}, false, false, "99.99.99.99:port"},
    {"Label_SelectedDescription", -1, "Groupbox_SelectedModule_Rect", {884, 380, 7, 84}, true, false, ""},
    {"Bevel_StartSelectedGame", -1, "Groupbox_SelectedModule_Rect", {572, 437, 78, 27}, false, false, "Play"},
    {"Bevel_StartDMSelectedGame", -1, "Groupbox_SelectedModule_Rect", {654, 437, 57, 27}, false, false, "DM"},
    {"Button_SelectedShowWebsite", -1, "Groupbox_SelectedModule_Rect", {714, 437, 111, 27}, false, true, "Show Website"},
    {"Button_SelectedEdit", -1, "Groupbox_SelectedModule_Rect", {828, 437, 52, 27}, true, true, "Edit"},
    {"Groupbox_Messages_Rect", -1, "centralwidget", {13, 421, 529, 43}, true, false, nullptr},
    {"Messages_LabelText", -1, "Groupbox_Messages_Rect", {23, 429, 510, 26}, true, false, "Some Text"},
    {"ProgressWorkingWheel", -1, "Groupbox_Messages_Rect", {148, 426, 44, 31}, true, false, nullptr},
    {"NilObject", -1, "centralwidget", {290, 594, 220, 38}, false, false, ""},
    {"StaticText26111113111211", -1, "centralwidget", {640, 582, 97, 20}, false, false, "Module"},
    {"StaticText261111131112111", -1, "centralwidget", {640, 635, 147, 20}, false, false, "Server Configuration"},
    {"Bevel_AddServerConfig", -1, "centralwidget", {640, 658, 40, 26}, false, false, "Add"},
    {"Bevel_StopServer", -1, "centralwidget", {755, 696, 106, 55}, false, false, "Stop Server"},
    {"Bevel_StartServer", -1, "centralwidget", {640, 696, 112, 55}, false, false, "Start Server"},
    {"ModulePopupMenu", -1, "centralwidget", {640, 603, 221, 20}, false, false, "****"},
    {"Bevel_EditServerConfig", -1, "centralwidget", {823, 657, 40, 26}, false, false, "Edit"},
    {"ServerConfigPopupMenu", -1, "centralwidget", {683, 661, 137, 20}, false, false, "****"},
};

// Finds the widget for a row anywhere below the window. With index -1 the first widget of that
// name is taken; otherwise the dynamic property "controlIndex" must match. A missing property
// reads as 0, so an element without it would pass for element 0. Returns null when nothing fits,
// which the caller has to check.
QWidget* control(const QWidget* window, const ControlRow& row)
{
    const QList<QWidget*> named = window->findChildren<QWidget*>(QString::fromLatin1(row.name));
    for (QWidget* widget : named) {
        if (row.index < 0 || widget->property("controlIndex").toInt() == row.index)
            return widget;
    }
    return nullptr;
}

// Reads the visible text by widget type. QAbstractButton covers push buttons, check boxes and
// radio buttons alike, and a popup answers with its chosen entry. Other types give a marker that
// matches no caption in the table, so a row that expects even an empty caption fails on them.
QString captionOf(const QWidget* widget)
{
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (auto* popup = qobject_cast<const QComboBox*>(widget))
        return popup->currentText();
    if (auto* field = qobject_cast<const QLineEdit*>(widget))
        return field->text();
    return QStringLiteral("<no caption>");
}

// Gives the container's top left corner in content coordinates, the amount to take off a row's
// bounds.
QPoint originOf(const Wyrmgate& window, const QString& container)
{
    if (container == u"centralwidget")
        return {0, 0};
    // All four pages share one origin, so the tab number in the name does not matter.
    if (container.startsWith(u"TabPanelGameBrowserPage"))
        return kPageOrigin;
    // pos() is relative to the container's parent. That equals content coordinates only because
    // the group boxes in the table sit directly on centralwidget; a box nested in another would
    // need the offsets added up. The container must exist, as the result is used without a null
    // check.
    return window.findChild<QWidget*>(container)->pos();
}

// On a temporary root: the "Prefs" button opens the preferences window, which
// reads and fills the preferences file.
class WyrmgateLayout : public TempRootTest {
protected:
    // Builds the window after the base has set up the temporary root. The timer is left running,
    // which the handler test relies on when it checks that it is active.
    void SetUp() override
    {
        TempRootTest::SetUp();
        window = new Wyrmgate;
    }
    void TearDown() override
    {
        // The preferences window is a top-level widget, so it is looked for and deleted
        // separately; otherwise it would still be counted in a later test. topLevelWidgets()
        // returns a list by value, so deleting widgets does not change the list being walked. The
        // temporary root goes last, after the windows that use it.
        delete window.data();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("WindowWyrmgatePrefs"))
                delete top;
        TempRootTest::TearDown();
    }
    // Looks up a descendant by object name and type. The result is null both when the name is
    // unknown and when the widget is of another type, so naming T also checks the type. For
    // control arrays it gives just one element; use the window's indexed accessors there.
    template <class T = QWidget>
    T* named(const char* name) const
    {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    // Becomes null by itself if the window is destroyed during a test, so the delete in TearDown
    // cannot hit it twice.
    QPointer<Wyrmgate> window;
};

// Walks the table on a window that was never shown, so it checks the state the constructor leaves,
// before the open event changes anything.
TEST_F(WyrmgateLayout, EveryControlHasItsContainerBoundsStateAndCaption)
{
    for (const ControlRow& row : kControls) {
        // Puts the row into each failure message, for example "Checkbox_Core[4]", or the bare name
        // for a control outside an array.
        SCOPED_TRACE(std::string(row.name) + (row.index >= 0 ? "[" + std::to_string(row.index) + "]" : ""));
        QWidget* widget = control(window, row);
        // An ASSERT ends the whole test at the first missing control, since the lines below use
        // the pointer. The EXPECTs after it let the remaining rows be checked too.
        ASSERT_NE(widget, nullptr);
        ASSERT_NE(widget->parentWidget(), nullptr);
        EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromLatin1(row.container));
        const QPoint origin = originOf(*window, QString::fromLatin1(row.container));
        // geometry() is relative to the parent. Bevel_StartGame has bounds at 577, 69 and its box
        // starts at 564, 62, so the widget must stand at 13, 7. BevelButton16 at 180, 47 on a page
        // with origin 11, 34 must stand at 169, 13. Width and height stay as they are.
        EXPECT_EQ(widget->geometry(), row.bounds.translated(-origin));
        EXPECT_EQ(widget->isHidden(), row.hidden);
        // Unlike isHidden(), isEnabled() also turns false when an ancestor is disabled, so a row
        // with disabled set to false vouches for its containers as well.
        EXPECT_EQ(!widget->isEnabled(), row.disabled);
        // A null caption skips the check, while "" demands an empty text.
        if (row.caption) {
            EXPECT_EQ(captionOf(widget), QString::fromUtf8(row.caption));
        }
    }
}

TEST_F(WyrmgateLayout, WindowIsFixedAtItsSizeBelowTheSharedMenuBar)
{
    window->show();
    // Waits until the window is on screen, so that layouts have settled before sizes and the page
    // origin are measured.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Wyrmgate"));
    const QWidget* content = named("centralwidget");
    // The size of the central widget alone; the menu bar takes its height on top of the 476.
    EXPECT_EQ(content->size(), QSize(900, 476));
    // Equal minimum and maximum sizes are what keeps the user from resizing the window.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_EQ(window->palette().color(QPalette::Window), QColor(229, 229, 229));
    QStringList menus;
    for (QAction* action : window->menuBar()->actions())
        menus << action->text();
    EXPECT_EQ(menus, (QStringList{QStringLiteral("&File"), QStringLiteral("&Edit"), QStringLiteral("Compare"),
                                  QStringLiteral("Columns"), QStringLiteral("Windows")}));
    // The page origin the form's positions assume holds for this style.
    EXPECT_EQ(named("TabPanelGameBrowserPage1")->mapTo(content, QPoint(0, 0)), kPageOrigin);
}

// Checks the tab panel and its lists as constructed, without the open event. Indices count from 0,
// so the other tests reach "Multiplayer" as 2 and "Download" as 3.
TEST_F(WyrmgateLayout, TabPanelStartsOnStartWithFourPagesAndEmptyLists)
{
    auto* tabs = named<QTabWidget>("TabPanelGameBrowser");
    ASSERT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->currentIndex(), 0);
    const char* captions[] = {"Start", "Modules", "Multiplayer", "Download"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tabs->tabText(i), QString::fromLatin1(captions[i]));
    for (const char* name : {"ListboxSPList", "ListboxMPList", "ListboxModList"}) {
        SCOPED_TRACE(name);
        auto* list = named<ListBox>(name);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->ColumnCount(), 1);
        EXPECT_FALSE(list->HasHeading());
        EXPECT_EQ(list->ListCount(), 0);
        EXPECT_EQ(list->SelectionType(), ListBox::SelectionKind::Single);
        EXPECT_TRUE(list->ColumnsResizable());
        EXPECT_FALSE(list->Hierarchical());
        // -1 means that no column is sorted.
        EXPECT_EQ(list->SortedColumn(), -1);
        EXPECT_EQ(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }
    EXPECT_EQ(named<QComboBox>("Popup_filtercategory")->count(), 13);
    // Index 12 is the last of the 13 entries, so count and last text together catch an entry
    // added, dropped or moved to the end. The download popup is probed at 14, the last but one of
    // its 16.
    EXPECT_EQ(named<QComboBox>("Popup_filtercategory")->itemText(12), QStringLiteral("Tech Support"));
    EXPECT_EQ(named<QComboBox>("Popup_downloadselect")->count(), 16);
    EXPECT_EQ(named<QComboBox>("Popup_downloadselect")->itemText(14), QStringLiteral("Visual Effect"));
    EXPECT_EQ(named<QComboBox>("Popup_filterselect")->currentText(), QStringLiteral("Full"));
}

TEST_F(WyrmgateLayout, ControlArraysHoldTheirElementsOnly)
{
    EXPECT_EQ(window->findChildren<QCheckBox*>(QStringLiteral("Checkbox_Core")).size(), 4);
    // The check boxes are numbered from 1 to 4, so there is no element 0 and the accessor answers
    // null instead of failing. RadioAppName counts from 0 and ends at 1, hence the null for 2
    // below.
    EXPECT_EQ(window->Checkbox_Core(0), nullptr);
    for (int index = 1; index <= 4; ++index) {
        ASSERT_NE(window->Checkbox_Core(index), nullptr);
        EXPECT_EQ(window->Checkbox_Core(index)->text(), QString::number(index));
        EXPECT_FALSE(window->Checkbox_Core(index)->isChecked());
    }
    // Only the first core box starts out shown; the table has 2 to 4 hidden.
    EXPECT_FALSE(window->Checkbox_Core(1)->isHidden());
    EXPECT_EQ(window->findChildren<QRadioButton*>(QStringLiteral("RadioAppName")).size(), 2);
    EXPECT_EQ(window->RadioAppName(0)->text(), QStringLiteral("NWN1"));
    EXPECT_EQ(window->RadioAppName(1)->text(), QStringLiteral("NWN2"));
    EXPECT_FALSE(window->RadioAppName(0)->isChecked());
    // NWN2 is the game chosen at the start, which makes the click on NWN1 below a real change.
    EXPECT_TRUE(window->RadioAppName(1)->isChecked());
    EXPECT_EQ(window->RadioAppName(2), nullptr);
    // One group: choosing NWN1 clears NWN2.
    window->RadioAppName(0)->click();
    EXPECT_FALSE(window->RadioAppName(1)->isChecked());
}

// Tests two things group boxes do for their children: showing and hiding them together, and
// stretching the ones anchored to the right or bottom edge when the box is resized. The expected
// numbers follow from the bounds in the table.
TEST_F(WyrmgateLayout, GroupBoxesCarryTheirControlsAndStretchTheAnchoredOnes)
{
    window->show();
    // isVisible() needs a shown window; without this the button would count as invisible even with
    // its box shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QWidget* content = named("centralwidget");

    // A control with its own flag on is seen only while its group box is.
    auto* play = named<QPushButton>("Bevel_StartGame");
    EXPECT_FALSE(play->isHidden());
    EXPECT_FALSE(play->isVisible());
    named("Groupbox_PlayButtons_Rect")->show();
    EXPECT_TRUE(play->isVisible());
    named("Groupbox_PlayButtons_Rect")->hide();
    EXPECT_FALSE(play->isVisible());
    // Hiding the box leaves the button's own flag alone, so showing the box again is enough to
    // bring it back.
    EXPECT_FALSE(play->isHidden());

    // Moved and sized while shown, as the window's own methods do.
    named("Groupbox_SelectedModule_Rect")->show();
    // The box goes from x 566 to 13 and from 328 to 872 wide, 544 more.
    named("Groupbox_SelectedModule_Rect")->setGeometry(13, 374, 872, 93);
    const QWidget* mapName = named("Label_SelectedMapName");
    // The label starts 6 to the right of its box (572 - 566), so it lands at 13 + 6 = 19. It is
    // not anchored to the right edge and keeps its width of 305.
    EXPECT_EQ(mapName->mapTo(content, QPoint(0, 0)).x(), 19);
    EXPECT_EQ(mapName->width(), 305);
    const QWidget* description = named("Label_SelectedDescription");
    // Offset 884 - 566 = 318, so x becomes 13 + 318 = 331. This label takes up all of the box's
    // growth: 7 + 544 = 551.
    EXPECT_EQ(description->mapTo(content, QPoint(0, 0)).x(), 331);
    EXPECT_EQ(description->width(), 551);

    auto* messages = named("Groupbox_Messages_Rect");
    messages->show();
    // The box is laid out 529 wide with a text of 510. At 814 it gains 285, giving 795; at 479 it
    // is 50 below the layout, giving 460. The text thus keeps a fixed gap to the edge in both
    // directions, however often the box is resized.
    messages->resize(814, 43);
    EXPECT_EQ(named("Messages_LabelText")->width(), 795);
    messages->resize(479, 43);
    EXPECT_EQ(named("Messages_LabelText")->width(), 460);
    messages->resize(479, 63);
    // The same for the height: 43 to 63 adds 20 to the text's 26.
    EXPECT_EQ(named("Messages_LabelText")->height(), 46);
}

// Runs the open event before showing the window, then checks what it leaves: hidden test buttons,
// controls outside the content area, refilled popups and the page background in its place.
TEST_F(WyrmgateLayout, HiddenAndOffScreenControlsStayOutOfSight)
{
    window->Event_Open();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QRect content = named("centralwidget")->rect();
    // Brings the first page to the front, so that a button on it would be seen if its own flag
    // were on.
    named<QTabWidget>("TabPanelGameBrowser")->setCurrentIndex(0);
    for (const char* name : {"BevelButton_TestNWN1Update", "BevelButton_pingServer", "BevelButton_UPNPTest",
                             "BevelButton_TestNWN1Update1", "BevelButton_TestNWN2CE", "BevelButton_TestNWNCX",
                             "BevelButton_TestNWN2CE1", "Bevel_testingpackageloading", "BevelButton_TestNWNCX1",
                             "BevelButton_TestStorage", "BevelButton_TestStorage1", "BevelButton_gzip",
                             "BevelButton_TestStorage2"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(named(name), nullptr);
        EXPECT_FALSE(named(name)->isVisible());
    }
    // The strip and the developer's nil-object button lie below the bottom edge.
    for (const char* name : {"StaticText26111113111211", "ModulePopupMenu", "StaticText261111131112111", "Bevel_AddServerConfig",
                             "ServerConfigPopupMenu", "Bevel_EditServerConfig", "Bevel_StartServer", "Bevel_StopServer",
                             "Checkbox_LocalServer", "NilObject", "Label_SystemInfo"}) {
        SCOPED_TRACE(name);
        // geometry() can be compared with the content rectangle because these controls are direct
        // children of centralwidget. Most clear it by their y, such as NilObject at 594 against a
        // height of 476; Label_SystemInfo starts at y 431 and stays out by its x of 1499.
        EXPECT_FALSE(content.intersects(named(name)->geometry()));
    }
    // The open event refilled the module popup: no second game's modules here.
    EXPECT_EQ(named<QComboBox>("ModulePopupMenu")->currentText(), QString());
    // The open event refills the set popups from the sets on disk: none here.
    EXPECT_EQ(named<QComboBox>("ServerConfigPopupMenu")->count(), 0);
    // The check box also reaches past the right edge: 882 + 171 - 1 = 1052.
    EXPECT_GT(named("Checkbox_LocalServer")->geometry().right(), 900);

    // The open event lays the page background over the pages, under the panel.
    QWidget* background = named("TabPanelGameBrowser_Rect");
    EXPECT_TRUE(background->isVisible());
    // The layout puts this widget at 81, -55 with a size of 25 by 25, so the open event must have
    // moved and sized it. Its bottom, 22 + 346 = 368, meets the panel's, 8 + 360; its top is 14
    // lower.
    EXPECT_EQ(background->geometry(), QRect(9, 22, 545, 346));
    const QObjectList stack = named("centralwidget")->children();
    // For sibling widgets Qt keeps the children list in stacking order, the lowest first, so a
    // smaller index means painted underneath.
    EXPECT_LT(stack.indexOf(background), stack.indexOf(named("TabPanelGameBrowser")));
    // Both shortcut buttons are enabled in the table; it is the open event that turns them off.
    EXPECT_FALSE(named("Bevel_CreateShortCut")->isEnabled());
    EXPECT_FALSE(named("Bevel_CreateDMCShortCut")->isEnabled());
}

// Triggers each wired event and checks the name of the first handler it reaches. The steps share
// one window and one spy, so whatever a step leaves in the spy must be cleared before the next
// one.
TEST_F(WyrmgateLayout, EveryControlEventReachesItsNamedHandler)
{
    // The browser's requests go to closed ports of 127.0.0.1: the lists stay empty.
    ServiceAddresses::setOverride(ServiceAddress::MasterServer, QStringLiteral("127.0.0.1:9"));
    ServiceAddresses::setOverride(ServiceAddress::VaultApi, QStringLiteral("http://127.0.0.1:9/"));
    // Declared right after the overrides so that they are cleared even if an ASSERT leaves the
    // test early.
    const auto restore = qScopeGuard([] { ServiceAddresses::clearOverrides(); });
    QSignalSpy ran(window.data(), &Wyrmgate::handlerRan);
    // The handler the event reached first; the ones it ran in turn (a page
    // change after "Single Player") are passed over.
    const auto last = [&] {
        const QString first = ran.isEmpty() ? QString() : ran.first().at(0).toString();
        ran.clear();
        return first;
    };
    const auto clicks = [&](const char* name) {
        auto* button = named<QAbstractButton>(name);
        // The selected-game panel disables its buttons with itself while nothing is selected.
        for (QWidget* w = button; w; w = w->parentWidget())
            w->setEnabled(true);
        button->click();
        return last();
    };
    for (const char* name :
         {"Bevel_BuyGame", "BevelButton_ReloadList", "BevelButton16", "BevelButton17", "BevelButton18", "BevelButton19",
          "BevelButton20", "ButtonClose", "BevelButton_DirectConnect", "BevelButton_DirectConnect1", "BevelButton_TestNWN1Update",
          "BevelButton_pingServer", "BevelButton_UPNPTest", "BevelButton_TestNWN1Update1", "BevelButton_TestNWN2CE",
          "BevelButton_TestNWNCX", "BevelButton_TestNWN2CE1", "Bevel_testingpackageloading", "BevelButton_TestNWNCX1",
          "BevelButton_TestStorage", "BevelButton_TestStorage1", "BevelButton_gzip", "BevelButton_TestStorage2", "Bevel_StartGame",
          "Bevel_StartDMClient", "Bevel_CreateShortCut", "Bevel_CreateDMCShortCut", "Bevel_ShowPlayerFolder", "Bevel_ShowAppFolder",
          "Bevel_SelectPlayerFolder", "Bevel_AddPlayerConfig", "Bevel_EditPlayerConfig", "Bevel_AddCameraConfig",
          "Bevel_EditCameraConfig", "Bevel_AddGraphicsConfig", "Bevel_EditGraphicsConfig", "Bevel_StartSelectedGame",
          "Bevel_StartDMSelectedGame", "Button_SelectedShowWebsite", "Button_SelectedEdit", "NilObject", "Bevel_AddServerConfig",
          "Bevel_EditServerConfig", "Bevel_StartServer", "Bevel_StopServer", "Checkbox_ClientExtender", "Checkbox_FullScreen",
          "Checkbox_PlayOptions", "Checkbox_Camera", "Checkbox_Graphics", "Checkbox_LocalServer"}) {
        // Relies on the naming rule object name plus "_Action", so "BevelButton16" must report
        // "BevelButton16_Action".
        EXPECT_EQ(clicks(name), QString::fromLatin1(name) + QStringLiteral("_Action"));
    }
    // "Manage Custom Content" has no handler.
    named<QPushButton>("BevelButton21")->click();
    EXPECT_TRUE(ran.isEmpty());

    for (const char* name : {"Popup_filterselect", "Popup_filtercategory", "Popup_downloadselect", "PlayerConfigPopupMenu",
                             "CameraConfigPopupMenu", "GraphicsConfigPopupMenu", "ModulePopupMenu", "ServerConfigPopupMenu"}) {
        auto* popup = named<QComboBox>(name);
        popup->addItem(QStringLiteral("another"));
        // Choosing the entry just added makes sure that the index changes; choosing the current
        // one again would raise no event.
        popup->setCurrentIndex(popup->count() - 1);
        EXPECT_EQ(last(), QString::fromLatin1(name) + QStringLiteral("_Change"));
    }
    named<QLineEdit>("FieldPlayerFolder")->setText(QStringLiteral("/home/player"));
    EXPECT_EQ(last(), QStringLiteral("FieldPlayerFolder_TextChange"));
    // The tab widget reports a change only when the index differs from the current one, so the
    // page picked here must not be the one already open.
    named<QTabWidget>("TabPanelGameBrowser")->setCurrentIndex(3);
    EXPECT_EQ(last(), QStringLiteral("TabPanelGameBrowser_Change"));
    for (int index = 1; index <= 4; ++index) {
        // The four elements share one handler, so the name reported carries no index.
        window->Checkbox_Core(index)->click();
        EXPECT_EQ(last(), QStringLiteral("Checkbox_Core_Action"));
    }
    ran.clear();
    window->RadioAppName(0)->click();
    // The game change also restores the browser's popups, whose handlers run after it.
    ASSERT_FALSE(ran.isEmpty());
    EXPECT_EQ(ran.first().at(0).toString(), QStringLiteral("RadioAppName_Action"));
    ran.clear();

    for (const char* name : {"ListboxSPList", "ListboxMPList", "ListboxModList"}) {
        auto* list = named<ListBox>(name);
        const QString base = QString::fromLatin1(name);
        int result = 0;
        // CellClick, CompareRows and KeyDown are called like methods and return a bool, so the
        // false result and the handler's run are checked separately. The mouse events are plain
        // signals, which a test may emit itself.
        EXPECT_FALSE(list->CellClick(0, 0, 1, 1));
        EXPECT_EQ(last(), base + QStringLiteral("_CellClick"));
        EXPECT_FALSE(list->CompareRows(0, 1, 0, result));
        EXPECT_EQ(last(), base + QStringLiteral("_CompareRows"));
        EXPECT_FALSE(list->KeyDown(QStringLiteral("a")));
        EXPECT_EQ(last(), base + QStringLiteral("_KeyDown"));
        emit list->MouseEnter();
        EXPECT_EQ(last(), base + QStringLiteral("_MouseEnter"));
    }
    // From here on the lists differ: the layout wires MouseExit and CellAction for ListboxSPList,
    // and Change for the other two. The emits further down cover combinations that are not wired.
    emit named<ListBox>("ListboxSPList")->MouseExit();
    EXPECT_EQ(last(), QStringLiteral("ListboxSPList_MouseExit"));
    emit named<ListBox>("ListboxSPList")->CellAction(0, 7);
    EXPECT_EQ(last(), QStringLiteral("ListboxSPList_CellAction"));
    emit named<ListBox>("ListboxMPList")->Change();
    EXPECT_EQ(last(), QStringLiteral("ListboxMPList_Change"));
    emit named<ListBox>("ListboxModList")->Change();
    EXPECT_EQ(last(), QStringLiteral("ListboxModList_Change"));
    // Events the layout gives no handler reach none.
    ran.clear();
    emit named<ListBox>("ListboxSPList")->Change();
    emit named<ListBox>("ListboxMPList")->MouseExit();
    emit named<ListBox>("ListboxModList")->CellAction(0, 0);
    EXPECT_TRUE(ran.isEmpty());

    // The timer repeats every 3000 ms and reaches Timer1_Action.
    QTimer* timer = window->Timer1();
    // Interval and state have to be read before start(1), which replaces the 3000 ms with 1 ms.
    EXPECT_EQ(timer->interval(), 3000);
    EXPECT_FALSE(timer->isSingleShot());
    EXPECT_TRUE(timer->isActive());
    timer->start(1);
    // Runs the event loop until the signal comes, for at most 2000 ms, which the timer's regular
    // interval would overrun. The spy was empty before, so its first entry belongs to the timer.
    ASSERT_TRUE(ran.wait(2000));
    EXPECT_EQ(ran.first().at(0).toString(), QStringLiteral("Timer1_Action"));
}

// Calls the open event twice and expects the controls' own open events from one round only.
TEST_F(WyrmgateLayout, OpenEventRaisesTheControlsOpenEventsOnce)
{
    QSignalSpy ran(window.data(), &Wyrmgate::handlerRan);
    window->Event_Open();
    window->Event_Open();
    QStringList names;
    for (const QList<QVariant>& call : std::as_const(ran))
        names << call.at(0).toString();
    // Counts the names that contain "_Open". A second round would bring the 14 to 28.
    EXPECT_EQ(names.filter(QStringLiteral("_Open")).size(), 14);
    EXPECT_TRUE(names.contains(QStringLiteral("Popup_filterselect_Open")));
    EXPECT_TRUE(names.contains(QStringLiteral("BevelButton_TestStorage1_Open")));
    // The loading flag must be down again once the open event is through.
    EXPECT_FALSE(window->bLoading);
}

// Uses no fixture: the window lives on the stack and closes at the end of the test. The pictures
// are saved for people to look at; the test itself checks only their size and that saving works.
TEST(WyrmgateScreenshot, RendersTheMainWindowToAPicture)
{
    Wyrmgate window;
    window.Event_Open();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QImage picture = window.grab().toImage();
    // Lower bounds, since the picture includes the menu bar above the content and its size counts
    // device pixels, which can exceed the logical 900 by 476.
    EXPECT_GE(picture.width(), 900);
    EXPECT_GE(picture.height(), 476);
    const QString path = test::screenshotPath(QStringLiteral("Wyrmgate"));
    ASSERT_TRUE(picture.save(path));
    EXPECT_TRUE(QFileInfo(path).size() > 0);

    // A second picture of the play panel as the Multiplayer page shows it.
    window.findChild<QTabWidget*>(QStringLiteral("TabPanelGameBrowser"))->setCurrentIndex(2);
    // The layout keeps these boxes hidden, so they are shown by hand; their buttons and labels
    // appear with them.
    for (const char* box : {"Groupbox_PlayButtons_Rect", "Groupbox_PlayOptions_Rect", "Groupbox_SelectedModule_Rect"})
        window.findChild<QWidget*>(QString::fromLatin1(box))->show();
    const QString playPanel = test::screenshotPath(QStringLiteral("Wyrmgate-PlayPanel"));
    ASSERT_TRUE(window.grab().toImage().save(playPanel));
}


// Clicks the button named ButtonClose, captioned "Prefs", twice and expects the second click to
// leave a single window.
TEST_F(WyrmgateLayout, PrefsButtonOpensOnePreferencesWindow)
{
    // Counts by object name among the top-level widgets and takes visible ones only, so a
    // preferences window that is closed but still alive does not count.
    const auto preferencesWindows = [] {
        int count = 0;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("WindowWyrmgatePrefs") && top->isVisible())
                ++count;
        return count;
    };
    named<QPushButton>("ButtonClose")->click();
    EXPECT_EQ(preferencesWindows(), 1);
    named<QPushButton>("ButtonClose")->click();
    EXPECT_EQ(preferencesWindows(), 1);
}

} // namespace
} // namespace wg
