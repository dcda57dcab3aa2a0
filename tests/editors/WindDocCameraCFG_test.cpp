/*
 * Drives the camera settings window through its named controls and compares what they show with
 * BaseCFG and the saved file. The window is opened by way of DocumentController, so the choice of
 * window for a camera set is tested too. The cases cover defaults, codes behind popup rows,
 * controls enabled by a camera mode, number limits and imports. A recurring distinction is when a
 * correction happens: during a load it changes BaseCFG without marking the document, while input
 * or an import marks it.
 */
#include "editors/WindDocCameraCFG.h"

#include "documents/DocumentTestSupport.h"
#include "editors/TextFieldFloat.h"
#include "gamesettings/NWN2IniManager.h"
#include "platform/FolderItem.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace wg;
using namespace Qt::StringLiterals;

namespace {

// The control names carry the same two letters as these constants, which hold the section a
// control is stored in: PopupMenuCMCameraMode belongs to CameraMode under kCM.
const QString kCM = u"Character Mode Options"_s;
const QString kSM = u"Strategy Mode Options"_s;
const QString kEM = u"Exploration Mode Options"_s;

class WindDocCameraCFGTest : public DocumentTest {
protected:
    WindDocCameraCFG* open(const QByteArray& content)
    {
        setPath = makeFile(u"Application/Configs_Camera/Mine.camera.cfg"_s, content);
        DocumentController::OpenDocument(setPath, false);
        // The cast gives null if the controller chose a window of another class. EXPECT records
        // that but does not stop, so each test asserts on the pointer before using it.
        auto* window = qobject_cast<WindDocCameraCFG*>(DocumentController::registeredWindow(setPath));
        EXPECT_NE(window, nullptr) << "a camera set opens in its own window";
        return window;
    }
    template <class T = QWidget> T* named(WindDocCameraCFG* window, const QString& name)
    {
        // The lookup goes by Qt object name and type, so renaming a control in the window breaks
        // these tests at run time, not when they are built. The default type QWidget is enough
        // where only the enabled state is asked for.
        T* control = window->findChild<T*>(name);
        EXPECT_NE(control, nullptr) << name.toStdString();
        return control;
    }
    static QString stored(WindDocCameraCFG* window, const QString& section, const QString& key)
    {
        return window->BaseCFG->Value(section, key).value_or(u"<absent>"_s);
    }
    QString setPath;
};

TEST_F(WindDocCameraCFGTest, EmptySetTakesEveryDefault)
{
    WindDocCameraCFG* window = open("");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(708, 558));
    EXPECT_FALSE(window->GetDocumentEdited());
    // Save is disabled because the defaults taken in during the load do not count as an edit.
    EXPECT_FALSE(named(window, u"BevelSave"_s)->isEnabled());
    EXPECT_EQ(named<QTabWidget>(window, u"TabPanelCameraMode"_s)->currentIndex(), 1);
    EXPECT_EQ(named<QComboBox>(window, u"PopupMenuClientMode"_s)->currentText(), u"Strategy Mode"_s);
    EXPECT_EQ(named<QLineEdit>(window, u"FieldCMMousewheel_Speed_Default"_s)->text(), u"5"_s);
    EXPECT_EQ(named<QLineEdit>(window, u"FieldEMMousewheel_Speed_Current"_s)->text(), u"23.16"_s);
    EXPECT_EQ(named<QCheckBox>(window, u"CBSMAutoCenterFreeCam"_s)->checkState(), Qt::Checked);
    EXPECT_EQ(named<QCheckBox>(window, u"CBCMCameraFollowAlways"_s)->checkState(), Qt::Unchecked);
    // The follow box is usable only with Chase Camera, while an empty set starts this mode with
    // Stiff Chase Camera, stored as 2.
    EXPECT_FALSE(named(window, u"CBCMCameraFollowAlways"_s)->isEnabled());
    EXPECT_FALSE(named(window, u"CBEnableScreenEdgeCameraTurn"_s)->isEnabled());

    window->SaveDocument();
    const QMap<QString, QString> saved = readWithConfigParser(setPath);
    // 56 speeds, 21 per-mode boxes, 3 camera modes, 13 general boxes and 7 general fields.
    EXPECT_EQ(saved.size(), 100);
    // The field shows 5 but the file holds 5.000000, as speeds are stored with six decimals. The
    // two object fade values further down use two, so the number of decimals belongs to the key.
    EXPECT_EQ(saved.value(kCM + u"/Mousewheel_Speed_Default"_s), u"5.000000"_s);
    EXPECT_EQ(saved.value(kCM + u"/Edge_Turn_Min"_s), u"0.800000"_s);
    EXPECT_EQ(saved.value(kEM + u"/Edge_Move_Current"_s), u"2.952500"_s);
    EXPECT_EQ(saved.value(kCM + u"/CameraMode"_s), u"2"_s);
    EXPECT_EQ(saved.value(kSM + u"/CameraMode"_s), u"4"_s);
    EXPECT_EQ(saved.value(kEM + u"/CameraMode"_s), u"1"_s);
    EXPECT_EQ(saved.value(u"Display Options/ObjectFade Percentage"_s), u"0.15"_s);
    EXPECT_EQ(saved.value(u"Display Options/ObjectFade Start"_s), u"0.00"_s);
    EXPECT_EQ(saved.value(u"Control Options/Zoom Speed"_s), u"3.000000"_s);
    // A disabled control still has its value saved: this box is greyed out above, and its default
    // 1 is in the file.
    EXPECT_EQ(saved.value(u"Control Options/Enable ScreenEdgeCameraTurn"_s), u"1"_s);
    // These popups show a fallback row when their key is missing but do not write its code on a
    // load. The camera mode popups differ, since their default code is stored, which is why three
    // CameraMode keys appear above.
    for (const QString& key : saved.keys()) {
        EXPECT_FALSE(key.endsWith(u"/Client Mode"_s)) << key.toStdString();
        EXPECT_FALSE(key.endsWith(u"/LeftClickAction"_s)) << key.toStdString();
        EXPECT_FALSE(key.endsWith(u"/Mouseover Highlight Flags"_s)) << key.toStdString();
    }
}

TEST_F(WindDocCameraCFGTest, CameraModesAndTheControlsTheyEnable)
{
    WindDocCameraCFG* window = open("[Character Mode Options]\r\nCameraMode=7\r\n"
                                    "[Exploration Mode Options]\r\nCameraMode=1\r\n");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(named<QComboBox>(window, u"PopupMenuCMCameraMode"_s)->currentText(), u"Stiff Chase Camera"_s);
    // Code 7 matches no row, so the mode falls back to Stiff Chase Camera and the stored 7 is
    // replaced by 2. This happens during the load, hence no mark.
    EXPECT_EQ(stored(window, kCM, u"CameraMode"_s), u"2"_s);
    EXPECT_FALSE(named(window, u"CBCMCameraFollowAlways"_s)->isEnabled());
    EXPECT_FALSE(window->GetDocumentEdited());
    // Strategy without a key: "Closeup Camera", stored as 4, its Edge Move row enabled.
    EXPECT_EQ(named<QComboBox>(window, u"PopupMenuSMCameraMode"_s)->currentText(), u"Closeup Camera"_s);
    EXPECT_EQ(stored(window, kSM, u"CameraMode"_s), u"4"_s);
    EXPECT_TRUE(named(window, u"Label_SMEdgeMove"_s)->isEnabled());
    EXPECT_TRUE(named(window, u"FieldSMEdge_Move_Default"_s)->isEnabled());

    auto* em = named<QComboBox>(window, u"PopupMenuEMCameraMode"_s);
    EXPECT_EQ(em->currentText(), u"Top Down"_s);
    const QStringList edgeRow = {u"Label_EMEdgeMove"_s, u"FieldEMEdge_Move_Current"_s, u"FieldEMEdge_Move_Min"_s,
                                 u"FieldEMEdge_Move_Max"_s, u"FieldEMEdge_Move_Default"_s};
    struct Case {
        QString row;
        QString code;
        bool edgeMove;
        bool follow;
    };
    // Each row states the stored code and what it enables. Free Camera and Closeup Camera open the
    // edge move row, Chase Camera the follow box, Top Down neither. The popup starts on Top Down,
    // so choosing Free Camera first is a real change. The dash is tried straight after Top Down
    // and must leave code 1 in place.
    const Case cases[] = {{u"Free Camera"_s, u"3"_s, true, false},
                          {u"Closeup Camera"_s, u"4"_s, true, false},
                          {u"Chase Camera"_s, u"0"_s, false, true},
                          {u"Top Down"_s, u"1"_s, false, false},
                          {u"-"_s, u"1"_s, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row.toStdString());
        em->setCurrentIndex(em->findText(c.row));
        EXPECT_EQ(stored(window, kEM, u"CameraMode"_s), c.code);
        for (const QString& name : edgeRow)
            EXPECT_EQ(named(window, name)->isEnabled(), c.edgeMove) << name.toStdString();
        EXPECT_EQ(named(window, u"CBEMCameraFollowAlways"_s)->isEnabled(), c.follow);
    }
    EXPECT_TRUE(window->GetDocumentEdited());
}

TEST_F(WindDocCameraCFGTest, UnknownCodesOfTheOtherPopupsAreKept)
{
    // The character mode codes 5 and 9 and the client mode 7 match no row, while 74 and 3 of
    // strategy mode do. The first group checks the fallback rows, the second the normal lookup.
    WindDocCameraCFG* window = open("[Character Mode Options]\r\nMouseover Highlight Flags=5\r\nLeftClickAction=9\r\n"
                                    "[Strategy Mode Options]\r\nMouseover Highlight Flags=74\r\nLeftClickAction=3\r\n"
                                    "[Game Options]\r\nClient Mode=7\r\n");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(named<QComboBox>(window, u"PopupMenuCMMouseoverHighlightFlags"_s)->currentText(), u"Nothing"_s);
    EXPECT_EQ(named<QComboBox>(window, u"PopupMenuCMLeftClickAction"_s)->currentText(), u"Move Character"_s);
    EXPECT_EQ(named<QComboBox>(window, u"PopupMenuSMMouseoverHighlightFlags"_s)->currentText(), u"Only Objects"_s);
    EXPECT_EQ(named<QComboBox>(window, u"PopupMenuSMLeftClickAction"_s)->currentText(), u"Marquee selection"_s);
    EXPECT_EQ(named<QComboBox>(window, u"PopupMenuClientMode"_s)->currentText(), u"Strategy Mode"_s);
    EXPECT_EQ(named<QTabWidget>(window, u"TabPanelCameraMode"_s)->currentIndex(), 1);
    // Saving without touching a popup must give back 5, 9 and 7. If showing the fallback row
    // counted as a choice, its code would overwrite them.
    window->SaveDocument();
    const QMap<QString, QString> saved = readWithConfigParser(setPath);
    EXPECT_EQ(saved.value(kCM + u"/Mouseover Highlight Flags"_s), u"5"_s);
    EXPECT_EQ(saved.value(kCM + u"/LeftClickAction"_s), u"9"_s);
    EXPECT_EQ(saved.value(u"Game Options/Client Mode"_s), u"7"_s);

    auto* click = named<QComboBox>(window, u"PopupMenuEMLeftClickAction"_s);
    // Only now is a row really chosen, so its code is stored. For the client mode, the choice also
    // brings the matching camera tab to the front.
    click->setCurrentIndex(click->findText(u"Marquee selection"_s));
    EXPECT_EQ(stored(window, kEM, u"LeftClickAction"_s), u"3"_s);
    auto* client = named<QComboBox>(window, u"PopupMenuClientMode"_s);
    client->setCurrentIndex(client->findText(u"Exploration Mode"_s));
    EXPECT_EQ(stored(window, u"Game Options"_s, u"Client Mode"_s), u"2"_s);
    EXPECT_EQ(named<QTabWidget>(window, u"TabPanelCameraMode"_s)->currentIndex(), 2);
    EXPECT_TRUE(window->GetDocumentEdited());
}

TEST_F(WindDocCameraCFGTest, NumbersAreHeldInTheirLimitsWithoutMarkingTheOpenedSet)
{
    // Zoom Speed 150 is over the fixed limit and becomes 100. The current turn speed 9 is held by
    // the maximum given in the same set, so it becomes 3.
    const QByteArray content = "[Control Options]\r\nZoom Speed=150\r\n"
                               "[Character Mode Options]\r\nMouse_Turn_Max=3\r\nMouse_Turn_Current=9\r\n"
                               "[Game Options]\r\nAllowPartyLights=TRUE\r\nClient Mode=2\r\n";
    WindDocCameraCFG* window = open(content);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(named<QLineEdit>(window, u"FieldZoomSpeed"_s)->text(), u"100"_s);
    EXPECT_EQ(stored(window, u"Control Options"_s, u"Zoom Speed"_s), u"100.000000"_s);
    EXPECT_EQ(named<QLineEdit>(window, u"FieldCMMouse_Turn_Current"_s)->text(), u"3"_s);
    EXPECT_EQ(stored(window, kCM, u"Mouse_Turn_Current"_s), u"3.000000"_s);
    EXPECT_EQ(stored(window, u"Game Options"_s, u"AllowPartyLights"_s), u"1"_s);
    EXPECT_EQ(named<QTabWidget>(window, u"TabPanelCameraMode"_s)->currentIndex(), 2);
    EXPECT_FALSE(window->GetDocumentEdited());
    // The pointer turns null once the window is destroyed, and the wait lets the event loop run
    // until then. Cancel must leave the file with its original bytes, although BaseCFG already
    // held the corrected numbers.
    QPointer<WindDocCameraCFG> alive(window);
    named<QPushButton>(window, u"BevelCancel"_s)->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 2000));
    EXPECT_EQ(readFile(setPath), content);
}

TEST_F(WindDocCameraCFGTest, TypedSpeedsAreStoredInTheMask)
{
    WindDocCameraCFG* window = open("[Strategy Mode Options]\r\nMouse_Turn_Current=3.500000\r\n");
    ASSERT_NE(window, nullptr);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Focus matters in this test, so the window has to be exposed and active, and the strategy tab
    // must be in front: a field on a hidden tab cannot take the focus.
    QApplication::setActiveWindow(window);
    named<QTabWidget>(window, u"TabPanelCameraMode"_s)->setCurrentIndex(1);
    auto* field = named<TextFieldFloat>(window, u"FieldSMMouse_Turn_Current"_s);
    field->setFocus();
    // hasFocus is a data member of the field here and not the function of QWidget, so it is read
    // without parentheses.
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus; }, 2000));
    field->selectAll();
    // The keys arrive one at a time, so the value passes through 3 before it is 3.5 again. The set
    // ends with the text it was opened with and still counts as edited.
    QTest::keyClicks(field, u"3.5"_s);
    EXPECT_EQ(stored(window, kSM, u"Mouse_Turn_Current"_s), u"3.500000"_s);
    EXPECT_TRUE(window->GetDocumentEdited());
    field->selectAll();
    // Limits are applied when the field loses the focus, not at each key. So 12 is stored as typed
    // at first and drops to 8 once the minimum field takes the focus, with no maximum named in the
    // set.
    QTest::keyClicks(field, u"12"_s);
    EXPECT_EQ(stored(window, kSM, u"Mouse_Turn_Current"_s), u"12.000000"_s) << "typing is not held yet";
    named<QLineEdit>(window, u"FieldSMMouse_Turn_Min"_s)->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !field->hasFocus; }, 2000));
    EXPECT_EQ(field->text(), u"8"_s);
    EXPECT_EQ(stored(window, kSM, u"Mouse_Turn_Current"_s), u"8.000000"_s);

    // Import Settings takes the focus from a field being typed in, which is checked first.
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus; }, 2000));
    field->selectAll();
    QTest::keyClicks(field, u"20"_s);
    // A click made by code does not move the focus by itself, so the window has to take it from
    // the field. That sends the typed 20 through the limit before the import starts, and
    // cancelling keeps the 8.
    named<QPushButton>(window, u"BevelImportSettings"_s)->click(); // the folder choice is cancelled
    EXPECT_FALSE(field->hasFocus);
    EXPECT_EQ(field->text(), u"8"_s);
    EXPECT_EQ(stored(window, kSM, u"Mouse_Turn_Current"_s), u"8.000000"_s);
}

TEST_F(WindDocCameraCFGTest, ImportGivesMissingKeysTheirDefaults)
{
    WindDocCameraCFG* window =
        open("[Control Options]\r\nZoom Speed=9\r\n[Character Mode Options]\r\nCameraMode=0\r\n");
    ASSERT_NE(window, nullptr);
    // The file holds one camera key, which is stored as 2.000000. The rest must not keep the
    // values of the open set: Zoom Speed goes from 9 to 3.000000 and CameraMode from 0 to 2.
    writeFile(u"game/nwn2.ini"_s, "[Control Options]\r\nCameraTurnSpeed=2\r\n[Graphics Options]\r\nOther=1\r\n");
    dialogs().answer(root() + u"game/"_s);
    named<QPushButton>(window, u"BevelImportSettings"_s)->click();
    EXPECT_EQ(stored(window, u"Control Options"_s, u"Zoom Speed"_s), u"3.000000"_s);
    EXPECT_EQ(stored(window, u"Control Options"_s, u"CameraTurnSpeed"_s), u"2.000000"_s);
    EXPECT_EQ(stored(window, kCM, u"CameraMode"_s), u"2"_s);
    EXPECT_EQ(stored(window, kCM, u"LeftClickAction"_s), u"1"_s) << "an import stores the fallback row's code";
    // The highlight popup does not follow the click popup here: its key stays absent after an
    // import as well.
    EXPECT_FALSE(window->BaseCFG->HasKey(kCM, u"Mouseover Highlight Flags"_s));
    EXPECT_TRUE(window->GetDocumentEdited());
    EXPECT_EQ(dialogs().asked.last().text, u"Successfully Imported Settings, Make Sure You Save Document"_s);
}

TEST_F(WindDocCameraCFGTest, ImportFromTheGamesDefaultFiles)
{
    WindDocCameraCFG* window = open("");
    ASSERT_NE(window, nullptr);
    const FolderItem game(root() + u"game/"_s);
    // The folder has to exist before the manager can write its two files into it.
    ASSERT_TRUE(game.CreateAsFolder());
    NWN2IniManager defaults;
    defaults.CreateDefaultNWN2ini(game);
    defaults.CreateDefaultNWN2Playerini(game);
    dialogs().answer(game.path());
    named<QPushButton>(window, u"BevelImportSettings"_s)->click();
    // An empty set starts with Stiff Chase Camera and Strategy Mode, so Chase Camera and
    // Exploration Mode here can only come from the imported files. The controls that depend on
    // them, the follow box and the front tab, must change along with them.
    EXPECT_EQ(named<QComboBox>(window, u"PopupMenuCMCameraMode"_s)->currentText(), u"Chase Camera"_s);
    EXPECT_TRUE(named(window, u"CBCMCameraFollowAlways"_s)->isEnabled());
    EXPECT_EQ(stored(window, kSM, u"CameraMode"_s), u"4"_s);
    EXPECT_EQ(stored(window, kCM, u"Mousewheel_Speed_Current"_s), u"5.050000"_s);
    EXPECT_EQ(named<QComboBox>(window, u"PopupMenuClientMode"_s)->currentText(), u"Exploration Mode"_s);
    EXPECT_EQ(stored(window, u"Game Options"_s, u"Client Mode"_s), u"2"_s);
    EXPECT_EQ(named<QTabWidget>(window, u"TabPanelCameraMode"_s)->currentIndex(), 2);
    EXPECT_TRUE(window->GetDocumentEdited());
}

} // namespace
