// The preferences window: its controls as laid out, the load and the per-game
// view, every setting handler, the folder choosers and Show buttons, and the
// credential hash, driven headless against a store on a temporary root.
#include "tools/WindowWyrmgatePrefs.h"

#include "formats/TwoDayer.h"
#include "foundation/FileUtilities.h"
#include "games/NeverwinterFunctions.h"
#include "platform/Services.h"
#include "platform/SpecialFolders.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "support/FakeUrlOpener.h"
#include "support/ScriptedDialogService.h"
#include "support/TempRoot.h"

#include "TestPaths.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace wg {
namespace {

// Object names for findChild(), which compares them exactly, so spelling and case must match the
// window's own. The load tests loop over this list, so a box added here is also expected to start
// unticked.
const QStringList kCheckBoxes = {
    u"Checkbox_AllowVersionCheck"_s, u"Checkbox_EmailBugs"_s, u"Checkbox_Debugging"_s,
    u"Checkbox_AllowTouchingApplicationFolder"_s, u"Checkbox_AllowConfigModification"_s,
    u"Checkbox_UseAltGameFolder"_s, u"Checkbox_UseWine"_s, u"Checkbox_GameAutoLoadResources"_s,
    u"Checkbox_AlwaysCalcHashes"_s};
// The names mix "Field" and "field"; a lookup with the wrong case finds nothing.
const QStringList kFields = {
    u"FieldNetworkGlobalTimeout"_s, u"fieldGameApplicationPath"_s, u"fieldNWNxPath"_s, u"fieldToolsPath"_s,
    u"fieldPackageFolder"_s, u"fieldPackageContentLimit"_s, u"fieldPreferredMirror"_s, u"FieldLoginAPI"_s,
    u"FieldPasswordAPI"_s, u"FieldLoginNexus"_s, u"FieldPasswordNexus"_s, u"FieldLoginVault"_s,
    u"FieldPasswordVault"_s};
// The part of kFields that takes the focus by mouse click but not by the Tab key.
const QStringList kAccountFields = {u"FieldLoginAPI"_s,   u"FieldPasswordAPI"_s, u"FieldLoginNexus"_s,
                                    u"FieldPasswordNexus"_s, u"FieldLoginVault"_s, u"FieldPasswordVault"_s};

// Gives each test a temporary root, an emptied dialog script and a recording opener. The window is
// not made in SetUp(), because many tests must first store the preferences that it reads when it
// is shown.
class WindowWyrmgatePrefsTest : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        ScriptedDialogService::installed().reset();
        Services::setUrlOpener(&opener);
    }
    void TearDown() override
    {
        // The window goes first, while the opener and the base fixture's surroundings are still in
        // place. Tests that call just the static functions leave the pointer null, which delete
        // accepts.
        delete window;
        // The opener is a member of this fixture and dies with the test, so the service must not
        // keep pointing to it.
        Services::setUrlOpener(nullptr);
        TempRootTest::TearDown();
    }
    static KestinPreferences& prefs() { return App::kestinPreferences(); }
    static ScriptedDialogService& dialogs() { return ScriptedDialogService::installed(); }

    // Opens the window after the main window chose the second game.
    void openOnSecondGame()
    {
        // Stored before open(), because showing the window is what loads the game to display.
        prefs().KestinSetNWNLaunchAppName(u"NWN2"_s);
        open();
    }
    // Creates and opens the window as the program does.
    void open()
    {
        window = new WindowWyrmgatePrefs();
        // The fixture owns the window. If closing deleted it, TearDown() would delete it a second
        // time, and a test could not ask isVisible() after pressing Close.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
    }
    void activate()
    {
        // sendEvent() delivers the event before it returns, so a test can check the result on the
        // next line and needs no window manager to switch windows.
        QEvent event(QEvent::WindowActivate);
        QApplication::sendEvent(window, &event);
    }
    template <class T = QWidget>
    T* find(const QString& name) const
    {
        // EXPECT is used because ASSERT needs a function that returns void. A wrong name is
        // therefore logged and the null pointer still goes back to the caller.
        T* w = window->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QLineEdit* field(const QString& name) const { return find<QLineEdit>(name); }
    QCheckBox* box(const QString& name) const { return find<QCheckBox>(name); }
    QString label(const QString& name) const { return find<QLabel>(name)->text(); }
    // Reads the preferences from disk, so tests can tell what was really stored from what is
    // merely held in memory.
    QByteArray fileBytes() const { return readFile(prefs().filePath()); }
    // Replaces a field's text as typing would: select all, then type.
    static void retype(QLineEdit* f, const QString& text)
    {
        // Key events run through the field's input rules and emit textEdited, which setText() does
        // not. Each key counts as one edit: for "45" the first key replaces the selection and the
        // handlers see "4", then "45".
        f->setFocus();
        f->selectAll();
        // keyClicks() with an empty string sends no key, and the selected text would stay.
        // Backspace deletes the selection instead.
        if (text.isEmpty())
            QTest::keyClick(f, Qt::Key_Backspace);
        else
            QTest::keyClicks(f, text);
    }

    // Stands in for the desktop: it notes the folders that the Show buttons ask for, and tests
    // read them back through folders().
    FakeUrlOpener opener;
    // Deleted by TearDown(). A test that opens several windows in turn must delete the old one and
    // set this to null before the next open().
    WindowWyrmgatePrefs* window = nullptr;
};

// ---- Controls as laid out ----------------------------------------------------------

TEST_F(WindowWyrmgatePrefsTest, LaidOutStateBeforeLoad)
{
    window = new WindowWyrmgatePrefs(); // not shown: nothing loaded yet
    EXPECT_EQ(window->windowTitle(), u"Preferences"_s);
    EXPECT_EQ(window->size(), QSize(642, 553));
    EXPECT_EQ(window->minimumSize(), QSize(64, 64));
    const auto* tabs = find<QTabWidget>(u"TabPanel1"_s);
    // An assertion, because the tab texts and the order checked next mean nothing with another
    // number of pages.
    ASSERT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->tabText(0), u"General"_s);
    EXPECT_EQ(tabs->tabText(1), u"Folder Locations"_s);
    EXPECT_EQ(tabs->tabText(2), u"Package Management"_s);
    EXPECT_EQ(tabs->tabText(3), u"Account Settings"_s);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(find<QComboBox>(u"AppNamePopupMenu"_s)->currentText(), u"NWN1"_s);
    EXPECT_EQ(find<QComboBox>(u"popup_2daSeparator"_s)->currentText(), u"Tab"_s);
    for (const QString& name : kCheckBoxes)
        EXPECT_FALSE(box(name)->isChecked()) << name.toStdString();
    for (const QString& name : kFields)
        EXPECT_TRUE(field(name)->text().isEmpty()) << name.toStdString();
    // These are the texts of the bare layout, visible because nothing has been loaded. Once the
    // window is shown, the version line and the NWNx path are replaced, as later tests check.
    EXPECT_EQ(label(u"Label_ApplicationPath"_s), u"\\Applications\\Neverwinter Nights 2\\"_s);
    EXPECT_EQ(label(u"Label_NWNxPath"_s), u"\\Applications\\NWNx\\"_s);
    EXPECT_EQ(label(u"Label_ToolsPath"_s), u"\\Applications\\Tools\\"_s);
    EXPECT_EQ(label(u"Label_InstalledVersion"_s), u"Installed Version: "_s);

    // 75 named controls: everything below the window except the four panels.
    int controls = 0;
    // findChildren() searches at every depth, so controls nested inside the tab pages and group
    // boxes are counted too.
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        // The panels are plain widgets and match none of these types. Comparing the class name
        // admits exactly QComboBox and no subclass, and names starting with "qt_" belong to helper
        // widgets that Qt creates inside its own controls.
        if (qobject_cast<const QLabel*>(w) || qobject_cast<const QLineEdit*>(w) || qobject_cast<const QCheckBox*>(w)
            || qobject_cast<const QPushButton*>(w) || qobject_cast<const QGroupBox*>(w)
            || w->metaObject()->className() == QByteArray("QComboBox") || qobject_cast<const QTabWidget*>(w))
            if (!w->objectName().isEmpty() && !w->objectName().startsWith(u"qt_"_s))
                ++controls;
    }
    EXPECT_EQ(controls, 75);

    for (const QString& name : {u"FieldPasswordAPI"_s, u"FieldPasswordNexus"_s, u"FieldPasswordVault"_s})
        EXPECT_EQ(field(name)->echoMode(), QLineEdit::Password) << name.toStdString();
    // ClickFocus lets the mouse reach these fields while the Tab key passes them by;
    // TabKeySkipsTheAccountFields checks the effect.
    for (const QString& name : kAccountFields)
        EXPECT_EQ(field(name)->focusPolicy(), Qt::ClickFocus) << name.toStdString();
    // isHidden() reports a control that was itself hidden. isVisible() would prove nothing here,
    // since it is false for all children of a window that has not been shown.
    EXPECT_TRUE(find<QLabel>(u"Label14"_s)->isHidden());
    EXPECT_TRUE(find<QPushButton>(u"BevelButton1"_s)->isHidden());
    EXPECT_FALSE(find<QPushButton>(u"BevelButton1"_s)->isEnabled());
}

TEST_F(WindowWyrmgatePrefsTest, Screenshot)
{
    open();
    // The picture is saved in the directory of the program that WG_FAKE_PROGRAM names.
    const QString file = QFileInfo(QStringLiteral(WG_FAKE_PROGRAM)).absolutePath() + u"/WindowWyrmgatePrefs.png"_s;
    const QPixmap shot = window->grab();
    // A pixmap's size counts device pixels, so this equals the window size at a display scale of
    // one.
    EXPECT_EQ(shot.size(), QSize(642, 553));
    EXPECT_TRUE(shot.save(file)) << file.toStdString();
}

TEST_F(WindowWyrmgatePrefsTest, MasksAdmitDigitsOnlyUpToTheirLength)
{
    open();
    struct Case {
        const char* field;
        const char* typed;
        const char* shown;
    };
    // Characters other than digits are dropped, and typing stops counting at the field's length.
    // "1a2b34" gives 1, 2, 3 and then has no room for the 4; the package limit has six places, so
    // "12345678" ends at "123456".
    const Case cases[] = {
        {"FieldNetworkGlobalTimeout", "1a2b34", "123"},
        {"FieldNetworkGlobalTimeout", "x", ""},
        {"fieldPackageContentLimit", "12345678", "123456"},
        {"fieldPackageContentLimit", "9-9.9", "999"},
    };
    for (const Case& c : cases) {
        QLineEdit* f = field(QString::fromLatin1(c.field));
        // The timeout field already holds its default "3" after loading. Without emptying it
        // first, the typed digits would be added to that and "1a2b34" would show "312".
        retype(f, QString());
        QTest::keyClicks(f, QString::fromLatin1(c.typed));
        EXPECT_EQ(f->text(), QString::fromLatin1(c.shown)) << c.field << " " << c.typed;
    }
}

TEST_F(WindowWyrmgatePrefsTest, TabKeySkipsTheAccountFields)
{
    window = new WindowWyrmgatePrefs();
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    find<QTabWidget>(u"TabPanel1"_s)->setCurrentIndex(3);
    QWidget* start = find<QPushButton>(u"BevelButton2"_s);
    QWidget* w = start;
    // Follows the focus chain itself instead of pressing Tab. The chain is a ring, so the fixed
    // number of steps cannot run off its end.
    for (int i = 0; i < 40; ++i) {
        w = w->nextInFocusChain();
        // The chain also holds widgets that the Tab key does not stop at, so the policy is tested
        // first. ClickFocus lacks the TabFocus bit, so an account field reaches the check below
        // just when someone has given it Tab focus.
        if (w->focusPolicy() & Qt::TabFocus) {
            EXPECT_FALSE(kAccountFields.contains(w->objectName())) << w->objectName().toStdString();
        }
    }
}

// ---- Loading and the per-game view --------------------------------------------------------

TEST_F(WindowWyrmgatePrefsTest, NewPreferencesFileShowsDefaultsAndStoresEveryKey)
{
    open();
    // No game chosen and none installed: the first game, as the main window shows it.
    EXPECT_EQ(find<QComboBox>(u"AppNamePopupMenu"_s)->currentText(), u"NWN1"_s);
    // The displayed game is the window's own state. It is checked apart from the pop-up text
    // because the per-game keys follow it.
    EXPECT_EQ(window->currentDisplayedGameVersion(), u"NWN1"_s);
    EXPECT_EQ(field(u"FieldNetworkGlobalTimeout"_s)->text(), u"3"_s);
    EXPECT_TRUE(box(u"Checkbox_AllowVersionCheck"_s)->isChecked());
    EXPECT_EQ(find<QComboBox>(u"popup_2daSeparator"_s)->currentText(), u"Tab"_s);
    // The version check is the one box that starts ticked, so it is left out here and checked
    // above.
    for (const QString& name : kCheckBoxes) {
        if (name != u"Checkbox_AllowVersionCheck"_s) {
            EXPECT_FALSE(box(name)->isChecked()) << name.toStdString();
        }
    }
    for (const QString& name : kFields) {
        if (name != u"FieldNetworkGlobalTimeout"_s) {
            EXPECT_TRUE(field(name)->text().isEmpty()) << name.toStdString();
        }
    }
    EXPECT_FALSE(window->loading());

    // The test has changed no setting, so the keys found here were written by opening the window:
    // loading a setting that has no value yet stores its default.
    const QByteArray bytes = fileBytes();
    // These are the keys as stored, including the spelling "PacakgeAlwaysCalcHashes". Changing a
    // key would cut users off from the value they have already saved under it.
    for (const char* key :
         {"GameNWN1UseAltGameFolder", "GameNWN1ApplicationPath", "ToolsPath",
          "NetworkGlobalTimeout", "AllowVersionCheck", "PackageFolderPath", "PackagePreferredMirror",
          "PacakgeAlwaysCalcHashes", "PackageContentLimit", "PrefDebugging", "PrefEmailBugs",
          "Assembler2daSeparator", "AuthenticationFieldLoginAPI", "AuthenticationFieldLoginNexus",
          "AuthenticationFieldLoginVault"})
        EXPECT_TRUE(bytes.contains(key)) << key;
    EXPECT_FALSE(bytes.contains("GameNWN2")) << "only the shown game's keys";
    EXPECT_FALSE(bytes.contains("NWNLaunchAppName")) << "opening chooses no game for the main window";
}

TEST_F(WindowWyrmgatePrefsTest, StoredValuesOfEveryKindShowAsTheyShould)
{
    struct Case {
        const char* timeout;
        const char* timeoutShown;
        const char* separator;
        int separatorRow;
    };
    // The timeout is held between 1 and 30: "45" shows 30, while "0" and the unreadable "abc" both
    // show 1. The separator is matched without regard to case. An empty one falls back to row 0,
    // Tab, and an unknown one such as "Comma" selects no row, which is index -1.
    const Case cases[] = {
        {"45", "30", "Space", 1}, {"0", "1", "space", 1}, {"abc", "1", "", 0}, {"12", "12", "Comma", -1},
    };
    for (const Case& c : cases) {
        // The raw string setter is used so that values the window's own fields would not store,
        // such as "abc", can be placed in the file.
        prefs().SetStringValue(u"NetworkGlobalTimeout"_s, QString::fromLatin1(c.timeout));
        prefs().SetStringValue(u"Assembler2daSeparator"_s, QString::fromLatin1(c.separator));
        open();
        EXPECT_EQ(field(u"FieldNetworkGlobalTimeout"_s)->text(), QString::fromLatin1(c.timeoutShown)) << c.timeout;
        EXPECT_EQ(find<QComboBox>(u"popup_2daSeparator"_s)->currentIndex(), c.separatorRow) << c.separator;
        // A fresh window is needed for each row, because the values are loaded when it is shown.
        // Setting the pointer to null keeps TearDown() from deleting the last window again.
        delete window;
        window = nullptr;
    }
}

TEST_F(WindowWyrmgatePrefsTest, ChoosingTheOtherGameStoresItAndReloads)
{
    // The two games get different values, so the field shows which game's settings were loaded.
    prefs().NWNxFolder(u"NWN1"_s, u"/first/nwnx/"_s);
    prefs().NWNxFolder(u"NWN2"_s, u"/second/nwnx/"_s);
    prefs().GameUseWine(u"NWN1"_s, true);
    openOnSecondGame();
    EXPECT_EQ(field(u"fieldNWNxPath"_s)->text(), u"/second/nwnx/"_s);
    EXPECT_FALSE(box(u"Checkbox_UseWine"_s)->isChecked());
    // The field and the store now disagree on purpose. After the change of game the field must
    // read "/stored/tools/", which proves that the reload also covers settings shared by both
    // games.
    field(u"fieldToolsPath"_s)->setText(u"typed"_s);
    prefs().ToolsFolder(u"/stored/tools/"_s); // changed behind the window's back

    // Row 0 is NWN1 and row 1 is NWN2. The change signal runs its handler at once, so the results
    // can be checked straight after this call.
    find<QComboBox>(u"AppNamePopupMenu"_s)->setCurrentIndex(0);

    EXPECT_EQ(prefs().GetStringValue(u"NWNLaunchAppName"_s, QString()), u"NWN1"_s);
    EXPECT_EQ(NeverwinterFunctions::GetSelectedNWNGameVersion(), u"NWN1"_s);
    EXPECT_EQ(window->currentDisplayedGameVersion(), u"NWN1"_s);
    EXPECT_EQ(field(u"fieldNWNxPath"_s)->text(), u"/first/nwnx/"_s);
    EXPECT_TRUE(box(u"Checkbox_UseWine"_s)->isChecked());
    EXPECT_EQ(field(u"fieldToolsPath"_s)->text(), u"/stored/tools/"_s);
    // Refilling the fields must not write through to the game that was shown before. If
    // "/first/nwnx/" were stored while NWN2 was still the displayed game, this value would be
    // lost.
    EXPECT_EQ(prefs().NWNxFolder(u"NWN2"_s), u"/second/nwnx/"_s);
    // The test never set this value, so its key shows that the switch loaded the first game in
    // full and stored its defaults.
    EXPECT_TRUE(fileBytes().contains("GameNWN1AllowConfigModification"));
}

TEST_F(WindowWyrmgatePrefsTest, LoadStoresNothingAndActivationFollowsTheMainWindow)
{
    open();
    // Showing a game for the first time adds its missing keys to the file. Both games are
    // therefore shown once beforehand, or the activation below would add keys and the byte
    // comparison would fail for the wrong reason.
    find<QComboBox>(u"AppNamePopupMenu"_s)->setCurrentIndex(0);
    find<QComboBox>(u"AppNamePopupMenu"_s)->setCurrentIndex(1);
    // Every key of both games now exists; the main window switches the game.
    prefs().KestinSetNWNLaunchAppName(u"NWN1"_s);
    // Taken after the main window's change, so the comparison covers nothing but the activation.
    const QByteArray before = fileBytes();
    activate();
    EXPECT_EQ(window->currentDisplayedGameVersion(), u"NWN1"_s);
    EXPECT_EQ(find<QComboBox>(u"AppNamePopupMenu"_s)->currentText(), u"NWN1"_s);
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(WindowWyrmgatePrefsTest, UnknownLaunchGameOpensOnTheSecondGameAsTheMainWindowDoes)
{
    // Any name other than the two known ones would do; it has to stay in the store until the user
    // picks a game.
    prefs().KestinSetNWNLaunchAppName(u"NWN3"_s);
    prefs().ToolsFolder(u"/stored/tools/"_s);
    open();
    // The main window reads any game it does not know as the second: so does Preferences.
    EXPECT_EQ(window->currentDisplayedGameVersion(), u"NWN2"_s);
    EXPECT_EQ(field(u"fieldToolsPath"_s)->text(), u"/stored/tools/"_s);
    EXPECT_EQ(prefs().KestinGetNWNLaunchAppName(), u"NWN3"_s) << "opening stores nothing";

    // The window shows row 1, so choosing row 0 is a real change and runs the handler. Only now is
    // the unknown name replaced.
    find<QComboBox>(u"AppNamePopupMenu"_s)->setCurrentIndex(0);
    EXPECT_EQ(prefs().KestinGetNWNLaunchAppName(), u"NWN1"_s);
    EXPECT_EQ(window->currentDisplayedGameVersion(), u"NWN1"_s);
}

TEST_F(WindowWyrmgatePrefsTest, ReactivationKeepsWhatTheUserLeftInAField)
{
    open();
    // An empty field stores the lower limit 1 but stays empty on screen. The game has not changed,
    // so activation must not reload: a reload would put "1" into the field while the user is still
    // editing it.
    retype(field(u"FieldNetworkGlobalTimeout"_s), QString());
    EXPECT_EQ(prefs().NetworkGlobalTimeout(), 1);
    activate();
    EXPECT_TRUE(field(u"FieldNetworkGlobalTimeout"_s)->text().isEmpty());
}

TEST_F(WindowWyrmgatePrefsTest, VersionLines)
{
    struct Case {
        const char* game;
        bool installed;
        bool x1;
        bool x2;
        const char* line;
    };
    // The two flags carry different names for each game: SOU and HOTU for NWN1, SOZ and MOTB for
    // NWN2. With neither set the line says "OC Only". For a game that is not installed, the
    // version and both flags are ignored, as the NWN1 row with both flags set shows.
    const Case cases[] = {
        {"NWN1", true, false, false, "Installed NWN1 Version: 1.69 ( OC Only )"},
        {"NWN1", true, true, true, "Installed NWN1 Version: 1.69 ( SOU HOTU )"},
        {"NWN1", true, false, true, "Installed NWN1 Version: 1.69 ( HOTU )"},
        {"NWN2", true, true, true, "Installed NWN2 Version: 1.69 ( SOZ MOTB )"},
        {"NWN2", true, true, false, "Installed NWN2 Version: 1.69 ( SOZ )"},
        {"NWN1", false, true, true, "NWN 1 Application Not Present"},
        {"NWN2", false, false, false, "NWN 2 Application Not Present"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowWyrmgatePrefs::versionLine(QString::fromLatin1(c.game), c.installed, u"1.69"_s, c.x1, c.x2),
                  QString::fromLatin1(c.line));
}

TEST_F(WindowWyrmgatePrefsTest, InstalledGameShowsItsVersionAndAbsentGameDisablesShow)
{
    // Stages the first game as an application bundle. The property list carries its version, and
    // the two key files next to the bundle make both expansions count as present.
    writeFile(u"Applications/Neverwinter Nights/Neverwinter Nights.app/Contents/MacOS/Neverwinter Nights"_s, "x");
    writeFile(u"Applications/Neverwinter Nights/Neverwinter Nights.app/Contents/Info.plist"_s,
              "<plist><dict><key>CFBundleShortVersionString</key><string>1.69</string></dict></plist>");
    writeFile(u"Applications/Neverwinter Nights/xp1.key"_s, "x");
    writeFile(u"Applications/Neverwinter Nights/xp2.key"_s, "x");
    openOnSecondGame(); // second game: not installed
    EXPECT_EQ(label(u"Label_InstalledVersion"_s), u"NWN 2 Application Not Present"_s);
    EXPECT_FALSE(find<QPushButton>(u"ButttonOpenApplication"_s)->isEnabled());
    // The button's text names the displayed game, so it has to be set on every change of game and
    // not just once.
    EXPECT_EQ(find<QPushButton>(u"ButttonOpenApplication"_s)->text(), u"Show NWN2 Folder"_s);
    EXPECT_FALSE(label(u"Label_ApplicationPath"_s).isEmpty());
    EXPECT_EQ(label(u"Label_NWNxPath"_s), u"NWNx4 is not installed"_s);
    // isHidden() looks at the control's own state, so the result does not depend on which tab is
    // in front.
    EXPECT_TRUE(find<QGroupBox>(u"GroupBox_NWNx"_s)->isHidden());
    EXPECT_FALSE(box(u"Checkbox_UseWine"_s)->isHidden());

    find<QComboBox>(u"AppNamePopupMenu"_s)->setCurrentIndex(0);
    // The line is compared at its start and its end; the version number in between is left open.
    EXPECT_TRUE(label(u"Label_InstalledVersion"_s).startsWith(u"Installed NWN1 Version: "_s));
    EXPECT_TRUE(label(u"Label_InstalledVersion"_s).endsWith(u" ( SOU HOTU )"_s)) << label(u"Label_InstalledVersion"_s).toStdString();
    EXPECT_TRUE(find<QPushButton>(u"ButttonOpenApplication"_s)->isEnabled());
    EXPECT_EQ(label(u"Label_NWNxPath"_s), u"NWNx2 is not installed"_s);
}

// ---- Package storage folder -----------------------------------------------------------------

TEST_F(WindowWyrmgatePrefsTest, PackageFolderStateTable)
{
    struct Case {
        bool exists, directory, writeable;
        double total, free;
        const char* text;
        bool problem;
    };
    // The conditions are tried in order, and the first that fails gives the text: the second row
    // is writeable but not a folder, and the third has free space but cannot be written. Used
    // space is total minus free, so 1500 and 1000 give 500 bytes. Units step by 1000 and keep at
    // most two decimals: 499999999999 rounds to 500 GB, while 499990000000 stays 499.99 GB.
    const Case cases[] = {
        {false, false, false, 0, 0, "Package Storage Folder Is Not Valid", true},
        {true, false, true, 0, 0, "Package Storage Folder Is Not a Folder", true},
        {true, true, false, 1e9, 1e9, "Package Storage Folder Not Writeable", true},
        {true, true, true, 1500, 1000, "Drive Size: 1.5 KB\nUsed Space: 500 bytes\nRemaining Free Space: 1 KB", false},
        {true, true, true, 499999999999.0, 0, "Drive Size: 500 GB\nUsed Space: 500 GB\nRemaining Free Space: 0 bytes",
         false},
        {true, true, true, 499990000000.0, 499990000000.0,
         "Drive Size: 499.99 GB\nUsed Space: 0 bytes\nRemaining Free Space: 499.99 GB", false},
    };
    for (const Case& c : cases) {
        const auto state = WindowWyrmgatePrefs::packageFolderState(c.exists, c.directory, c.writeable, c.total, c.free);
        EXPECT_EQ(state.text, QString::fromLatin1(c.text));
        EXPECT_EQ(state.problem, c.problem) << c.text;
    }
}

TEST_F(WindowWyrmgatePrefsTest, UsablePackageFolderShowsItsPathAndFiguresInBlack)
{
    const QString folder = root() + u"Packages"_s;
    QDir().mkpath(folder);
    // Stored with a trailing slash, which the label must not show; that is why the expected text
    // uses the cleaned path.
    prefs().PackageFolderPath(folder + u'/');
    open();
    EXPECT_EQ(label(u"Label_PackageFolder"_s), u"Package Storage Folder: "_s + QDir::cleanPath(folder));
    const auto* info = find<QLabel>(u"label_DiskUsageInfo"_s);
    // The figures depend on the disk the test runs on, so only the shape of the three lines is
    // checked.
    EXPECT_TRUE(info->text().contains(QRegularExpression(u"^Drive Size: .+\nUsed Space: .+\nRemaining Free Space: .+$"_s)))
        << info->text().toStdString();
    EXPECT_EQ(info->palette().color(QPalette::WindowText), QColor(Qt::black));
}

TEST_F(WindowWyrmgatePrefsTest, ReadOnlyPackageFolderShowsTheProblemInCyan)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root, which may write any folder, so a read-only folder cannot be staged";
    // Both the chosen folder and the fallback beside the application are read-only.
    const QString app = root() + u"Application/PackageContents"_s;
    QDir().mkpath(app);
    // Leaves the owner read and enter rights without write. The stored path is empty, so the
    // window falls back to this folder and must report it as not writeable.
    QFile::setPermissions(app, QFile::ReadOwner | QFile::ExeOwner);
    prefs().PackageFolderPath(QString());
    open();
    const auto* info = find<QLabel>(u"label_DiskUsageInfo"_s);
    EXPECT_EQ(info->text(), u"Package Storage Folder Not Writeable"_s);
    // The colour follows the problem flag: cyan for a folder that cannot be used, black for one
    // that can.
    EXPECT_EQ(info->palette().color(QPalette::WindowText), QColor(0, 255, 255));
    QFile::setPermissions(app, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// ---- Setting handlers ----------------------------------------------------------------------------

TEST_F(WindowWyrmgatePrefsTest, EachFieldAndBoxWritesItsKey)
{
    openOnSecondGame(); // second game shown
    struct Case {
        const char* control;
        const char* key;
    };
    // Pairs each field with the key it must write. Only the NWNx path belongs to a game and
    // carries the "GameNWN2" prefix; the others are shared.
    const Case texts[] = {
        {"fieldNWNxPath", "GameNWN2NWNxPath"},           {"fieldToolsPath", "ToolsPath"},
        {"fieldPackageFolder", "PackageFolderPath"},     {"fieldPackageContentLimit", "PackageContentLimit"},
        {"fieldPreferredMirror", "PackagePreferredMirror"}, {"FieldLoginAPI", "AuthenticationFieldLoginAPI"},
        {"FieldLoginNexus", "AuthenticationFieldLoginNexus"}, {"FieldLoginVault", "AuthenticationFieldLoginVault"},
    };
    for (const Case& c : texts) {
        QLineEdit* f = field(QString::fromLatin1(c.control));
        f->setFocus();
        // Digits are used because the package limit accepts nothing else, so one text fits every
        // row. The fields start empty, which makes "42" the whole stored value.
        QTest::keyClicks(f, u"42"_s);
        // The fallback "missing" separates a key that was never written from one that was written
        // empty.
        EXPECT_EQ(prefs().GetStringValue(QString::fromLatin1(c.key), u"missing"_s), u"42"_s) << c.control;
    }
    EXPECT_EQ(prefs().NWNxFolder(u"NWN1"_s), QString()) << "the other game's key stays";

    // The first five boxes belong to the displayed game and the last three are shared. Control and
    // key do not always share a name: Checkbox_AllowTouchingApplicationFolder writes
    // AllowApplicationfolderModification.
    const Case boxes[] = {
        {"Checkbox_UseAltGameFolder", "GameNWN2UseAltGameFolder"},
        {"Checkbox_UseWine", "GameNWN2UseWine"},
        {"Checkbox_GameAutoLoadResources", "GameNWN2GameAutoLoadResources"},
        {"Checkbox_AllowTouchingApplicationFolder", "GameNWN2AllowApplicationfolderModification"},
        {"Checkbox_AllowConfigModification", "GameNWN2AllowConfigModification"},
        {"Checkbox_AlwaysCalcHashes", "PacakgeAlwaysCalcHashes"},
        {"Checkbox_Debugging", "PrefDebugging"},
        {"Checkbox_EmailBugs", "PrefEmailBugs"},
    };
    find<QTabWidget>(u"TabPanel1"_s)->setCurrentIndex(0);
    for (const Case& c : boxes) {
        QCheckBox* b = box(QString::fromLatin1(c.control));
        b->click();
        // The fallback is the opposite of the expected value both times. A handler that wrote no
        // key at all would therefore fail and not pass by luck.
        EXPECT_TRUE(prefs().GetBooleanValue(QString::fromLatin1(c.key), false)) << c.control;
        b->click();
        EXPECT_FALSE(prefs().GetBooleanValue(QString::fromLatin1(c.key), true)) << c.control;
    }
    // This box starts ticked, so its first click turns it off. That is why it stands outside the
    // table, which expects the first click to turn a box on.
    box(u"Checkbox_AllowVersionCheck"_s)->click();
    EXPECT_FALSE(prefs().AllowVersionCheck());

    // Choosing a separator stores it, and the next 2DA save takes it.
    QComboBox* separator = find<QComboBox>(u"popup_2daSeparator"_s);
    separator->setFocus();
    // The arrow key moves the choice by one row, from Tab to Space, as a user at the keyboard
    // would.
    QTest::keyClick(separator, Qt::Key_Down);
    EXPECT_EQ(separator->currentText(), u"Space"_s);
    EXPECT_EQ(prefs().Assembler2daSeparator(), u"Space"_s);
    // A newly made TwoDayer has to report the new separator, which shows that the choice reaches
    // the code that writes tables and not merely the preferences.
    EXPECT_EQ(TwoDayer().getColumnSeparator(), u"Space"_s);
    QTest::keyClick(separator, Qt::Key_Up);
    EXPECT_EQ(prefs().Assembler2daSeparator(), u"Tab"_s);
    EXPECT_EQ(TwoDayer().getColumnSeparator(), u"Tab"_s);
}

TEST_F(WindowWyrmgatePrefsTest, TimeoutStoresEachKeystrokeClamped)
{
    open();
    QLineEdit* f = field(u"FieldNetworkGlobalTimeout"_s);
    retype(f, QString());
    EXPECT_EQ(prefs().NetworkGlobalTimeout(), 1);
    // The value is stored after every key and not when the field loses the focus: "1" is in the
    // file before the "5" makes it "15".
    QTest::keyClick(f, Qt::Key_1);
    EXPECT_EQ(prefs().GetStringValue(u"NetworkGlobalTimeout"_s, QString()), u"1"_s);
    QTest::keyClick(f, Qt::Key_5);
    EXPECT_EQ(prefs().GetStringValue(u"NetworkGlobalTimeout"_s, QString()), u"15"_s);
    // Passes through "4" and then "45", which is stored as 30. The limit applies to the stored
    // value alone; rewriting the field during typing would disturb the user's input.
    retype(f, u"45"_s);
    EXPECT_EQ(prefs().NetworkGlobalTimeout(), 30);
    EXPECT_EQ(f->text(), u"45"_s) << "the field keeps what was typed";
    retype(f, u"0"_s);
    EXPECT_EQ(prefs().NetworkGlobalTimeout(), 1);
    retype(f, u"7"_s);
    EXPECT_EQ(prefs().NetworkGlobalTimeout(), 7);
}

TEST_F(WindowWyrmgatePrefsTest, AlternateFolderBoxShowsThePathAndKeepsItWhenUnticked)
{
    prefs().GameApplicationFolder(u"NWN2"_s, u"/alt/nwn2/"_s);
    prefs().GameUseAltGameFolder(u"NWN2"_s, true);
    openOnSecondGame();
    // The path field and its Browse button are meant to show just while the box is ticked.
    // isHidden() is asked because a control on a tab that is not in front is never visible.
    EXPECT_FALSE(field(u"fieldGameApplicationPath"_s)->isHidden());
    EXPECT_FALSE(find<QPushButton>(u"ButtonBrowseApplication"_s)->isHidden());
    box(u"Checkbox_UseAltGameFolder"_s)->click();
    EXPECT_TRUE(field(u"fieldGameApplicationPath"_s)->isHidden());
    EXPECT_TRUE(find<QPushButton>(u"ButtonBrowseApplication"_s)->isHidden());
    // Unticking the box stops the use of the folder but must not erase it, so that ticking it
    // again brings the same path back.
    EXPECT_EQ(prefs().GameApplicationFolder(u"NWN2"_s), u"/alt/nwn2/"_s);
    // Coming back to the window must not bring the hidden path field back.
    activate();
    EXPECT_TRUE(field(u"fieldGameApplicationPath"_s)->isHidden());
}

TEST_F(WindowWyrmgatePrefsTest, AlternateFolderTickTakesEffectAtOnce)
{
    // The second game in a folder of the user's own; a usual place holds nothing.
    const QString chosen = QFileInfo(writeFile(u"Games/nwn2/drive_c/NWN2/nwn2main.exe"_s, "MZ")).path();
    writeFile(u"Games/nwn2/drive_c/NWN2/Data/2DA_X1.zip"_s, "x");
    prefs().GameApplicationFolder(u"NWN2"_s, chosen + u'/');
    prefs().GameUseAltGameFolder(u"NWN2"_s, true);
    openOnSecondGame();
    EXPECT_EQ(label(u"Label_ApplicationPath"_s), chosen);
    // No version is known for this staged game, so its place is empty and two spaces stand before
    // the bracket. The single X1 archive shows up as MOTB.
    EXPECT_EQ(label(u"Label_InstalledVersion"_s), u"Installed NWN2 Version:  ( MOTB )"_s);

    box(u"Checkbox_UseAltGameFolder"_s)->click();
    EXPECT_FALSE(prefs().GameUseAltGameFolder(u"NWN2"_s));
    // With the box off, the label falls back to the usual place under Wine and names it even
    // though nothing is installed there. The version line and the Show button must follow at the
    // same moment, without a reload or a new activation.
    EXPECT_EQ(label(u"Label_ApplicationPath"_s),
              root() + u"Home/.wine/drive_c/Program Files (x86)/Atari/Neverwinter Nights 2/"_s);
    EXPECT_EQ(label(u"Label_InstalledVersion"_s), u"NWN 2 Application Not Present"_s);
    EXPECT_FALSE(find<QPushButton>(u"ButttonOpenApplication"_s)->isEnabled());

    box(u"Checkbox_UseAltGameFolder"_s)->click();
    EXPECT_EQ(label(u"Label_ApplicationPath"_s), chosen);
    EXPECT_TRUE(find<QPushButton>(u"ButttonOpenApplication"_s)->isEnabled());
}

TEST_F(WindowWyrmgatePrefsTest, PasswordsNeverReachTheFileAndClosingStoresNothing)
{
    open();
    for (const QString& name : {u"FieldPasswordAPI"_s, u"FieldPasswordNexus"_s, u"FieldPasswordVault"_s}) {
        field(name)->setFocus();
        QTest::keyClicks(field(name), u"Sw0rdfish!"_s);
    }
    // The typed password is held by the running preferences, where other code can get it, while
    // the file must not contain it.
    EXPECT_EQ(prefs().AuthenticationFieldPasswordAPI(), u"Sw0rdfish!"_s);
    EXPECT_EQ(prefs().AuthenticationFieldPasswordVault(), u"Sw0rdfish!"_s);
    // The exclamation mark is left out of the search, so the check does not depend on how the file
    // would write that character.
    EXPECT_FALSE(fileBytes().contains("Sw0rdfish"));
    const QByteArray before = fileBytes();
    // Closing must not act as a save: the bytes before and after are the same, and the settings
    // were already stored while typing.
    find<QPushButton>(u"ButtonClose"_s)->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(fileBytes(), before);
}

// ---- Choosers and Show buttons ------------------------------------------------------------------------

TEST_F(WindowWyrmgatePrefsTest, ChoosersSetTheFieldOrKeepItOnCancel)
{
    const QString chosen = root() + u"Chosen"_s;
    QDir().mkpath(chosen);
    openOnSecondGame();
    auto* tools = field(u"fieldToolsPath"_s);

    // An invalid QVariant is the script's form of a cancelled dialog.
    dialogs().answer(QVariant()); // cancel on an empty field
    find<QPushButton>(u"ButtonBrowseTools"_s)->click();
    EXPECT_TRUE(tools->text().isEmpty());
    ASSERT_EQ(dialogs().asked.size(), 1);
    EXPECT_EQ(dialogs().asked.at(0).text, u"Tools Folder"_s);

    dialogs().answer(chosen);
    find<QPushButton>(u"ButtonBrowseTools"_s)->click();
    // Only the start is compared, because the field may hold the folder with a trailing separator.
    // The next check ties the stored value to the exact text of the field.
    EXPECT_TRUE(tools->text().startsWith(QDir::cleanPath(chosen))) << tools->text().toStdString();
    EXPECT_EQ(prefs().ToolsFolder(), tools->text());
    const QString kept = tools->text();
    // Cancelling with a folder already set is a separate case from cancelling on an empty field:
    // the earlier choice has to survive.
    dialogs().answer(QVariant());
    find<QPushButton>(u"ButtonBrowseTools"_s)->click();
    EXPECT_EQ(tools->text(), kept);

    // Empties the list of asked dialogs, so the positions checked below count from the next click.
    dialogs().reset();
    find<QPushButton>(u"ButtonBrowseNWNx"_s)->click(); // cancelled by the script
    find<QComboBox>(u"AppNamePopupMenu"_s)->setCurrentIndex(0);
    find<QPushButton>(u"ButtonBrowseNWNx"_s)->click();
    // Ticked for the first game, since the box is stored per game and the game was changed just
    // before.
    box(u"Checkbox_UseAltGameFolder"_s)->click();
    find<QPushButton>(u"ButtonBrowseApplication"_s)->click();
    ASSERT_EQ(dialogs().asked.size(), 3);
    // The titles follow the game displayed at the moment of the click: NWNx4 for the second game,
    // then NWNx2 after the switch to the first.
    EXPECT_EQ(dialogs().asked.at(0).text, u"NWNx4 Folder"_s);
    EXPECT_EQ(dialogs().asked.at(1).text, u"NWNx2 Folder"_s);
    EXPECT_EQ(dialogs().asked.at(2).text, u"Neverwinter Nights 1 Folder"_s);
    EXPECT_TRUE(field(u"fieldNWNxPath"_s)->text().isEmpty());
    EXPECT_TRUE(field(u"fieldGameApplicationPath"_s)->text().isEmpty());
}

TEST_F(WindowWyrmgatePrefsTest, GameFolderChoosersListDotFolders)
{
    // The games lie under "~/.wine", "~/.local/share" and "~/.steam": their
    // choosers list dot-folders; the program's own folders need not.
    openOnSecondGame();
    // The Browse button for the game folder is hidden until this box is ticked.
    box(u"Checkbox_UseAltGameFolder"_s)->click();
    struct Case {
        QString button;
        QString title;
        bool showHidden;
    };
    const Case cases[] = {
        {u"ButtonBrowseApplication"_s, u"Neverwinter Nights 2 Folder"_s, true},
        {u"ButtonBrowseNWNx"_s, u"NWNx4 Folder"_s, true},
        {u"ButtonBrowseTools"_s, u"Tools Folder"_s, false},
        {u"ButtonBrowsePackageFolder"_s, u"Package Storage Folder"_s, false},
    };
    for (const Case& c : cases) {
        // The same checks run for four buttons, so a failure has to name the button it belongs to.
        SCOPED_TRACE(c.button.toStdString());
        // Without the reset, at(0) would still be the first button's dialog and the size would
        // grow with each pass.
        dialogs().reset();
        QPushButton* button = find<QPushButton>(c.button);
        if (button->isVisible())
            QTest::mouseClick(button, Qt::LeftButton);
        else
            button->click();  // the NWNx group is hidden here; its handler is reached all the same
        ASSERT_EQ(dialogs().asked.size(), 1);
        EXPECT_EQ(dialogs().asked.at(0).kind, u"folder"_s);
        EXPECT_EQ(dialogs().asked.at(0).text, c.title);
        EXPECT_EQ(dialogs().asked.at(0).showHidden, c.showHidden);
    }
}

TEST_F(WindowWyrmgatePrefsTest, CancelledPackageChooserFillsAnEmptyFieldWithTheDefault)
{
    open();
    // The package folder differs from the tools and NWNx folders here: cancelling on an empty
    // field fills in the default place and also stores it.
    dialogs().answer(QVariant());
    find<QPushButton>(u"ButtonBrowsePackageFolder"_s)->click();
    const QString expected = QDir::cleanPath(root() + u"Application/PackageContents"_s);
    EXPECT_TRUE(field(u"fieldPackageFolder"_s)->text().startsWith(expected)) << field(u"fieldPackageFolder"_s)->text().toStdString();
    EXPECT_EQ(prefs().PackageFolderPath(), field(u"fieldPackageFolder"_s)->text());
}

TEST_F(WindowWyrmgatePrefsTest, ShowButtonsOpenOnlyExistingFolders)
{
    open();
    find<QPushButton>(u"ButttonOpenTools"_s)->click(); // no tools folder
    find<QPushButton>(u"ButttonOpenNWNx"_s)->click();  // no NWNx folder
    // A Show button whose folder does not exist does nothing at all; the last check of this test
    // confirms that no message appears either.
    EXPECT_TRUE(opener.folders().isEmpty());
    find<QPushButton>(u"ButtonOpenPackageFolder"_s)->click();
    ASSERT_EQ(opener.folders().size(), 1);
    // No package folder was chosen, so the button opens the default one beside the application.
    EXPECT_EQ(opener.folders().at(0), QDir::cleanPath(root() + u"Application/PackageContents"_s));
    EXPECT_TRUE(dialogs().asked.isEmpty());
}

// A new user of an installation an administrator owns (as root, another
// user's folder; otherwise one the user may not write): the package folder is
// the user's own in their data folder, shown as valid, and "Show Package
// Folder" opens it. Nothing is made beside the program.
TEST_F(WindowWyrmgatePrefsTest, PackageFolderOfAnInstallNotTheUsersIsInTheUsersDataFolder)
{
    const QString installed = root() + u"usr/lib/wyrmgate"_s;
    SpecialFolders::setApplicationFolder(installed);
    const QByteArray path = QFile::encodeName(installed);
    // Permission bits do not hold root back, so as root the folder is given to another user id
    // instead. Otherwise mode 0555 takes the write right away from its owner. Both calls fail if
    // the folder does not exist yet, and the assertions stop the test in that case.
    if (::geteuid() == 0)
        ASSERT_EQ(::chown(path.constData(), 65534, 65534), 0);
    else
        ASSERT_EQ(::chmod(path.constData(), 0555), 0);
    // Gives the write right back on every way out, including an assertion that fails further down.
    const auto restore = qScopeGuard([&] { ::chmod(path.constData(), 0755); });
    open();
    const QString folder = root() + u"UserData/PackageContents"_s;
    EXPECT_EQ(label(u"Label_PackageFolder"_s), u"Package Storage Folder: "_s + folder);
    const auto* info = find<QLabel>(u"label_DiskUsageInfo"_s);
    // A text that starts with the drive size is the one for a usable folder; the problem texts
    // start differently.
    EXPECT_TRUE(info->text().startsWith(u"Drive Size: "_s)) << info->text().toStdString();
    EXPECT_EQ(info->palette().color(QPalette::WindowText), QColor(Qt::black));
    find<QPushButton>(u"ButtonOpenPackageFolder"_s)->click();
    ASSERT_EQ(opener.folders().size(), 1);
    EXPECT_EQ(opener.folders().at(0), folder);
    EXPECT_TRUE(dialogs().asked.isEmpty());
    // Hidden entries are listed as well, so even a dot-file left over from testing for write
    // access would be noticed.
    EXPECT_TRUE(QDir(installed).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    // A folder the settings name still counts first.
    const QString chosen = root() + u"Elsewhere"_s;
    QDir().mkpath(chosen);
    // Asked through the function directly, with the window still open: the new setting must count
    // at once and win over the folder in the user's data.
    prefs().PackageFolderPath(chosen + u'/');
    EXPECT_EQ(FileUtilities::PosixPath(NeverwinterFunctions::GetPackageStorageFolder()), chosen);
}

// ---- Credential hash -----------------------------------------------------------------------------------

QString sha1sum(const QByteArray& text)
{
    // Works out the expected hash with the system's own command, so the window's result is checked
    // against a separate implementation. If the command cannot run, the result is empty and the
    // comparison fails.
    QProcess process;
    process.start(u"sha1sum"_s, {});
    process.write(text);
    // Marks the end of the input; sha1sum prints nothing until it has read everything.
    process.closeWriteChannel();
    process.waitForFinished();
    // The digest is the first 40 characters, followed by a marker for the input name. The command
    // prints small letters and the window copies capitals.
    return QString::fromLatin1(process.readAllStandardOutput().left(40)).toUpper();
}

TEST_F(WindowWyrmgatePrefsTest, CopyHashRefusesOrCopiesTheHash)
{
    open();
    struct Case {
        const char* login;
        const char* password;
        const char* message; ///< nullptr: copied
        const char* stored;  ///< the password field afterwards
    };
    // The login is checked before the password. The password is trimmed and stored back even when
    // the copy is refused: "  abcdefg " becomes "abcdefg". Six characters are refused and seven
    // accepted, and the word "PASSWORD" is refused in spite of its length. The login is not
    // trimmed, so two spaces count as a login.
    const Case cases[] = {
        {"", "", "Please enter a valid Login ( should match your  Old Vault user name )", ""},
        {"", "  abcdefg ", "Please enter a valid Login ( should match your  Old Vault user name )", "abcdefg"},
        {"login", "   ", "Please enter a Password", ""},
        {"login", "abcdef", "Please enter a good Password", "abcdef"},
        {"login", "PASSWORD", "Please enter a good Password", "PASSWORD"},
        {"login", "abcdefg", nullptr, "abcdefg"},
        {"  ", " secret-pass", nullptr, "secret-pass"},
    };
    for (const Case& c : cases) {
        dialogs().reset();
        // A known text on the clipboard shows that a refusal leaves it alone, and that a success
        // really replaces it.
        QGuiApplication::clipboard()->setText(u"before"_s);
        field(u"FieldLoginAPI"_s)->setText(QString::fromLatin1(c.login));
        field(u"FieldPasswordAPI"_s)->setText(QString::fromLatin1(c.password));
        find<QPushButton>(u"BevelButton2"_s)->click();
        EXPECT_EQ(field(u"FieldPasswordAPI"_s)->text(), QString::fromLatin1(c.stored)) << c.password;
        EXPECT_EQ(prefs().AuthenticationFieldPasswordAPI(), QString::fromLatin1(c.stored)) << c.password;
        if (c.message) {
            ASSERT_EQ(dialogs().asked.size(), 1) << c.password;
            EXPECT_EQ(dialogs().asked.at(0).text, QString::fromLatin1(c.message));
            EXPECT_EQ(QGuiApplication::clipboard()->text(), u"before"_s);
        } else {
            EXPECT_TRUE(dialogs().asked.isEmpty());
            const QString hash = QGuiApplication::clipboard()->text();
            EXPECT_TRUE(QRegularExpression(u"^[0-9A-F]{40}$"_s).match(hash).hasMatch()) << hash.toStdString();
            // The hash covers the login, a colon and the trimmed password, for example
            // "login:abcdefg". In the last row the two spaces of the login are part of it, giving
            // "  :secret-pass".
            EXPECT_EQ(hash, sha1sum(QByteArray(c.login) + ':' + QByteArray(c.stored)));
        }
    }
}

} // namespace
} // namespace wg
