// The play panel of the main window: starting a game, the message panel and
// the core boxes.
#include "editors/DocumentWindowClasses.h"
#include "app/shell/Wyrmgate.h"

#include "documents/DocumentController.h"
#include "documents/DocumentWindow.h"
#include "gamesettings/ConfigurationSet.h"
#include "foundation/BugReporterModule.h"
#include "platform/DialogService.h"
#include "platform/ProcessRunner.h"
#include "platform/Services.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "support/FakeProcessRunner.h"
#include "support/FakeUrlOpener.h"
#include "platform/ServiceAddresses.h"
#include "platform/UrlOpener.h"
#include "games/NeverwinterFunctions.h"
#include "support/ScriptedDialogService.h"
#include "support/Screenshots.h"
#include "support/TempRoot.h"
#include "tools/BugReporter.h"
#include "tools/WindowWyrmgatePrefs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace wg {
namespace {

// Drives a real main window through its named child widgets and public members, then checks three
// things: what the panel shows, what the preferences hold and what the outside services were asked
// to do. The fixture builds a new window for each test on top of a temporary root folder, and the
// tests lay out game installations there as plain files. Process starts, opened addresses and
// dialogs go to fakes, which a test installs or scripts before the click that needs them. Start-up
// work such as Event_Open is left to the tests that want it, so the others begin with a window
// that has loaded no stored choice.
class WyrmgatePlay : public TempRootTest {
protected:
    // The base set-up has to come first, because the window is built on the folders and services
    // it prepares. The document window classes are registered before a test can add or edit a set,
    // since both end in opening a window of such a class.
    void SetUp() override
    {
        TempRootTest::SetUp();
        registerDocumentWindowClasses();  // as start-up does
        window = new Wyrmgate;
        window->Timer1()->stop();  // the test ticks itself
    }
    // The window goes before the base tears down, so its destructor still runs with the test's
    // folders and services in place. If a test has already destroyed the window, the QPointer is
    // null and the delete does nothing.
    void TearDown() override
    {
        delete window.data();
        TempRootTest::TearDown();
    }
    // Searches the whole tree of children by object name and type. A wrong name or a type that
    // does not match gives null, and the callers use the result unchecked, so renaming a widget in
    // the form means renaming it here as well.
    template <class T = QWidget>
    T* named(const char* name) const
    {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    QStringList activity;
    QPointer<Wyrmgate> window;
};

// The window is not shown in this test, so isVisible would be false for its children whatever the
// code did. isHidden reads the widget's own flag and still tells a hidden panel from one that
// merely waits for its window.
TEST_F(WyrmgatePlay, MessagePanelShowsHidesAndMakesRoom)
{
    window->ShowMessageBox(QStringLiteral("Launching Game"), true);
    EXPECT_TRUE(window->Message_Shown);
    EXPECT_FALSE(named("Groupbox_Messages_Rect")->isHidden());
    EXPECT_EQ(named<QLabel>("Messages_LabelText")->text(), QStringLiteral("Launching Game"));
    EXPECT_EQ(named("Groupbox_Messages_Rect")->width(), 814);
    // The flag is set by hand, and the call without arguments then lays the panel out again for
    // it: 814 shrinks to 479. The label has to shrink in the same call, to 460, which leaves it 19
    // narrower than its panel.
    window->Selected_Shown = true;
    window->ShowMessageBox();
    EXPECT_EQ(named("Groupbox_Messages_Rect")->width(), 479);
    // The label follows its panel (it used to keep 510 and ran out of it).
    EXPECT_EQ(named("Messages_LabelText")->width(), 460);
    // Closing has to do more than hide the panel: the flag drops, the kept text is emptied and the
    // label is hidden in its own right. A label that merely vanished with its parent would still
    // answer false to isHidden.
    window->ShowMessageBox(false);
    EXPECT_FALSE(window->Message_Shown);
    EXPECT_EQ(window->Message_Text, QString());
    EXPECT_TRUE(named("Groupbox_Messages_Rect")->isHidden());
    EXPECT_TRUE(named("Messages_LabelText")->isHidden());
}

// True when every line of the label's text, wrapped as the label wraps it,
// lies within the label: nothing runs out at the side or the bottom.
bool wholeTextShows(const QLabel& label)
{
    // The text is laid out a second time with the label's own font, alignment and width, so the
    // answer depends on the fonts of the machine and not on fixed pixel counts.
    QTextLayout layout(label.text(), label.font());
    QTextOption option(label.alignment());
    // WordWrap breaks a line at the permitted places and nowhere else. A stretch without such a
    // place that is wider than the label therefore stays whole, and the width check below catches
    // it.
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    const qreal width = label.contentsRect().width();
    qreal height = 0;
    bool fits = true;
    layout.beginLayout();
    // createLine hands out an invalid line once the text is used up, which ends the loop. The
    // width must be set before the next line is asked for, because it decides how much text this
    // line takes and where the next one starts.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // Once one line is too wide the result stays false, whatever the later lines measure.
        fits = fits && line.naturalTextWidth() <= width;
        height += line.height();
    }
    layout.endLayout();
    // Line heights are summed without extra leading. Three lines of 15, for instance, make 45 and
    // would not fit a label with 43 of inner height.
    return fits && height <= label.contentsRect().height();
}

// This test needs a window that is really exposed, since it checks isVisible and saves a picture
// of the window as it stands.
TEST_F(WyrmgatePlay, LongMessagesWrapWithinTheWindow)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    QWidget* box = named("Groupbox_Messages_Rect");
    auto* label = named<QLabel>("Messages_LabelText");
    const QString folder = root() + QStringLiteral("Home/.local/share/Steam/steamapps/common/Neverwinter Nights");
    const QString longPath = QStringLiteral("/home/player/.local/share/Steam/steamapps/compatdata/704450/pfx/"
                                            "drive_c/users/steamuser/Documents/Neverwinter Nights 2/modules/");
    struct Case {
        const char* name;
        bool selectedShown;
        QString text;
    };
    const Case cases[] = {
        {"short", false, QStringLiteral("Launching Game")},
        {"beside the selected listing", true,
         QStringLiteral("Program does not exist: ") + folder + QStringLiteral(" holds no Neverwinter Nights installation")},
        {"a path without blanks", true, QStringLiteral("Chosen Player Home Folder was not found: ") + longPath},
        {"across the window", false,
         QStringLiteral("Program does not exist: no Neverwinter Nights 2 installation was found in ") + longPath +
             QStringLiteral(", ") + folder + QStringLiteral(" or ") + longPath},
    };
    // A widget's geometry is given in its parent's coordinates, so the panel is compared with a
    // rectangle that starts at 0,0 and not with the window's place on the screen.
    const QRect content = named("centralwidget")->rect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A listed server of the chosen game narrows the panel to make room for it.
        window->Selected_Address = c.selectedShown ? QStringLiteral("PW:NWN2:play.example.org:5121") : QString();
        window->Selected_GameType = QStringLiteral("NWN2");
        window->Selected_ServerName = QStringLiteral("Harbour Keep");
        // Here the flag is not set by hand: UpdateShownGame works it out from the address, game
        // type and server name given above. The assertion after it checks that premise first,
        // because the expected width of 479 or 814 depends on it.
        window->UpdateShownGame();
        ASSERT_EQ(window->Selected_Shown, c.selectedShown);
        window->ShowMessageBox(c.text, true);
        EXPECT_TRUE(label->isVisible());
        EXPECT_EQ(box->width(), c.selectedShown ? 479 : 814);
        // The label lies inside its panel, the panel inside the window and below the browser tabs.
        EXPECT_TRUE(box->rect().contains(label->geometry())) << label->geometry().width();
        EXPECT_TRUE(content.contains(box->geometry()));
        EXPECT_GE(box->y(), named("TabPanelGameBrowser")->geometry().bottom());
        // QRect::bottom is top + height - 1, so the form's panel at 421 with height 43 ends at
        // 463. A panel that needs more lines has to grow upwards: with height 60 it would start at
        // 404 and still end at 463.
        EXPECT_EQ(box->geometry().bottom(), 463);  // the bottom edge stays where the form puts it
        EXPECT_TRUE(wholeTextShows(*label)) << label->size().width() << " x " << label->size().height();
        // What the program keeps is the text as given.
        EXPECT_EQ(window->Message_Text, c.text);
        if (c.selectedShown)
            EXPECT_TRUE(test::saveScreenshot(*window, QStringLiteral("Wyrmgate-LongMessage")));
    }
    // A short text takes the panel back to the form's height.
    window->ShowMessageBox(QStringLiteral("Launching Game"), true);
    // The last case was a long text with no listing beside it, so the width is already back at 814
    // and what this checks is the height. The panel must shrink again after growing, not keep the
    // tallest size it has had.
    EXPECT_EQ(box->geometry(), QRect(13, 421, 814, 43));
}

// Clicks a check box or radio button on its indicator, where a user clicks it.
void clickBox(QAbstractButton* box)
{
    // Without a point QTest::mouseClick aims at the centre of the widget. On a wide box that can
    // lie beyond the indicator and its text, where a click does not toggle it, so the point is
    // kept 8 pixels from the left edge.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

TEST_F(WyrmgatePlay, VersionLineAndButtonsFollowTheGameFolderChosenInPreferences)
{
    // Each game where none of its usual places looks.
    writeFile(QStringLiteral("Games/nwn/nwmain"), "x");
    // These files decide the version line. With xp1.key and xp2.key both present the first game
    // reads ( SOU HOTU ) and no notice is due, while the second game gets nothing but its program
    // below and so reads ( OC Only ) with the notice about expansions.
    for (const char* key : {"chitin.key", "xp1.key", "xp2.key"})
        writeFile(QStringLiteral("Games/nwn/") + QLatin1String(key), "KEY V1  ");
    writeFile(QStringLiteral("Games/nwn2/drive_c/NWN2/nwn2main.exe"), "MZ");
    struct Case {
        int radio;
        const char* buy;
        QString folder;
        QString version;
        QString notice;
    };
    const Case cases[] = {
        {0, "Buy NWN 1", root() + QStringLiteral("Games/nwn/"), QStringLiteral(" ( SOU HOTU )"), QString()},
        {1, "Buy NWN 2", root() + QStringLiteral("Games/nwn2/drive_c/NWN2/"), QStringLiteral(" ( OC Only )"),
         QStringLiteral("You need to install all the expansions for NWN2")},
    };
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    auto* version = named<QLabel>("Label_Version");
    auto* buy = named<QPushButton>("Bevel_BuyGame");
    const QList<QPushButton*> play = {named<QPushButton>("Bevel_StartGame"), named<QPushButton>("Bevel_StartDMClient")};
    const auto playable = [&] { return play.at(0)->isEnabled() && play.at(1)->isEnabled(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buy);
        // At this point the game is in none of its usual places, so the purchase button stands
        // where the version line would be. The checks after the click fix that starting state,
        // without which the later change would prove nothing.
        clickBox(window->RadioAppName(c.radio));
        ASSERT_TRUE(buy->isVisible());
        EXPECT_EQ(buy->text(), QLatin1String(c.buy));
        EXPECT_FALSE(version->isVisible());
        EXPECT_FALSE(playable());

        // Preferences, showing the same game: tick the alternate folder and browse to the game.
        QPointer<WindowWyrmgatePrefs> prefs = WindowWyrmgatePrefs::showSingle();
        // The guard deletes the preferences window at the end of each turn, also when an assertion
        // leaves the test early. It is declared after the pointer it captures, so it runs while
        // that pointer still exists, and the next turn opens a window for its own game.
        const auto closePrefs = qScopeGuard([&] { delete prefs.data(); });
        ASSERT_TRUE(QTest::qWaitForWindowExposed(prefs.data()));
        ASSERT_EQ(prefs->currentDisplayedGameVersion(), c.radio == 0 ? QStringLiteral("NWN1") : QStringLiteral("NWN2"));
        clickBox(prefs->findChild<QCheckBox*>(QStringLiteral("Checkbox_UseAltGameFolder")));
        // The answer must be waiting before the click, because the Browse button asks the dialog
        // service during the click and takes the folder from there.
        ScriptedDialogService::installed().answer(c.folder);
        QTest::mouseClick(prefs->findChild<QPushButton*>(QStringLiteral("ButtonBrowseApplication")), Qt::LeftButton);

        // The main window follows at once, without switching games.
        EXPECT_TRUE(version->isVisible());
        EXPECT_EQ(version->text(), c.version);
        EXPECT_FALSE(buy->isVisible());
        EXPECT_TRUE(playable());
        // The notice column serves both checks: an empty text means that no message may be open,
        // as for the first game, and any other text must be open and match exactly.
        EXPECT_EQ(window->Message_Shown, !c.notice.isEmpty());
        EXPECT_EQ(window->Message_Text, c.notice);

        // Unticking gives the game back to its usual places, and the main window the purchase button.
        clickBox(prefs->findChild<QCheckBox*>(QStringLiteral("Checkbox_UseAltGameFolder")));
        EXPECT_TRUE(buy->isVisible());
        EXPECT_FALSE(version->isVisible());
        EXPECT_FALSE(playable());
        EXPECT_FALSE(window->Message_Shown);
        // Clears the script, so that nothing asked or left unanswered in this turn is carried into
        // the next.
        ScriptedDialogService::installed().reset();
    }
}

TEST_F(WyrmgatePlay, MissingGameIsReportedAndTheButtonsComeBack)
{
    FakeProcessRunner runner;
    // Puts the fake in place of the process service while the test runs. The runner is declared
    // before the guard, so it is destroyed after it and the service does not point at a dead
    // object in between.
    const ScopedService<ProcessRunner> guard(&runner, Services::setProcesses, Services::installedProcesses);
    window->RadioAppName(1)->setChecked(true);
    // A ticked extender box that is hidden (no extender) counts as unticked:
    // the plain game is looked for, and it is missing too.
    named<QCheckBox>("Checkbox_ClientExtender")->setChecked(true);
    named<QCheckBox>("Checkbox_ClientExtender")->setHidden(true);
    // click() does nothing on a disabled button, so the message below can appear only if Start is
    // still enabled when it is clicked, although no game is installed.
    named<QPushButton>("Bevel_StartGame")->click();
    // The missing program has to be noticed before the process service is asked for anything; a
    // request here would mean that a path which does not exist was handed on.
    EXPECT_TRUE(runner.requests().isEmpty());
    EXPECT_TRUE(window->Message_Shown);
    // The message names where the game was looked for.
    EXPECT_TRUE(window->Message_Text.startsWith(
        QStringLiteral("Program does not exist: no Neverwinter Nights 2 installation was found in ")))
        << window->Message_Text.toStdString();
    EXPECT_TRUE(window->Message_Text.contains(root() + QStringLiteral("Home/.wine/")));
    // Starting may switch the buttons off while it runs, but a failed start must leave them
    // usable, both the plain one and the one for the selected server.
    EXPECT_TRUE(named<QPushButton>("Bevel_StartGame")->isEnabled());
    EXPECT_TRUE(named<QPushButton>("Bevel_StartSelectedGame")->isEnabled());
}

TEST_F(WyrmgatePlay, LinuxInstallsShowTheirExpansionsAndStartTheirProgram)
{
    FakeProcessRunner runner;
    const ScopedService<ProcessRunner> guard(&runner, Services::setProcesses, Services::installedProcesses);
    // The Enhanced Edition from Steam: its expansions belong to the base game.
    const QString ee = root() + QStringLiteral("Home/.local/share/Steam/steamapps/common/Neverwinter Nights/");
    const QString program = installFakeProgram(
        QStringLiteral("Home/.local/share/Steam/steamapps/common/Neverwinter Nights/bin/linux-x86/nwmain-linux"));
    writeFile(QStringLiteral("Home/.local/share/Steam/steamapps/common/Neverwinter Nights/data/nwn_base.key"), "x");

    window->RadioAppName(0)->click();
    EXPECT_EQ(named<QLabel>("Label_Version")->text(), QStringLiteral(" ( SOU HOTU )"));
    EXPECT_FALSE(window->Message_Shown);
    ASSERT_TRUE(named("Bevel_StartGame")->isEnabled());
    // The address carries two leading fields before the host. StartGame drops them and passes the
    // rest as one argument, so PW:NWN1:play.example.org:5121 becomes +connect followed by
    // play.example.org:5121.
    window->Selected_Address = QStringLiteral("PW:NWN1:play.example.org:5121");
    // As Direct Connect starts it: the game with the selected listing.
    window->StartGame(true);
    ASSERT_EQ(runner.requests().size(), 1) << window->Message_Text.toStdString();
    const ProcessRequest request = runner.requests().first();
    EXPECT_EQ(request.program, program);
    EXPECT_EQ(request.arguments, (QStringList{QStringLiteral("+connect"), QStringLiteral("play.example.org:5121")}));
    // The program is started from the folder it lies in, not from the top of the installation.
    // Being a Linux program it needs no addition to the environment, hence the empty list checked
    // next.
    EXPECT_EQ(request.workingDirectory, ee + QStringLiteral("bin/linux-x86"));
    EXPECT_TRUE(request.environment.isEmpty());

    // The second game in a Wine prefix, with no wine to run it.
    const QString exe =
        writeFile(QStringLiteral("Home/.wine/drive_c/Program Files (x86)/Atari/Neverwinter Nights 2/nwn2main.exe"), "MZ");
    window->RadioAppName(1)->click();
    EXPECT_EQ(named<QLabel>("Label_Version")->text(), QStringLiteral(" ( OC Only )"));
    EXPECT_EQ(window->Message_Text, QStringLiteral("You need to install all the expansions for NWN2"));
    named<QPushButton>("Bevel_StartGame")->click();
    EXPECT_EQ(window->Message_Text,
              QStringLiteral("wine was not found: it is needed to start ") + exe +
                  QStringLiteral(". Install Wine (Debian's package \"wine\") so that \"wine\" is on the PATH."));
    // The count is still the one from the first game: with wine missing, the start ends in the
    // message and no request is made.
    EXPECT_EQ(runner.requests().size(), 1);

    // With wine: "wine nwn2main.exe", in the game's folder, in its prefix.
    const QString wine = installFakeProgram(QStringLiteral("bin/wine"));
    named<QPushButton>("Bevel_StartGame")->click();
    ASSERT_EQ(runner.requests().size(), 2);
    const ProcessRequest second = runner.requests().last();
    EXPECT_EQ(second.program, wine);
    // The bare file name is enough because the working directory is the folder of the executable.
    // The prefix is the folder that holds drive_c: for Home/.wine/drive_c/Program Files (x86)/...
    // it is Home/.wine.
    EXPECT_EQ(second.arguments, QStringList{QStringLiteral("nwn2main.exe")});
    EXPECT_EQ(second.workingDirectory, QFileInfo(exe).path());
    EXPECT_EQ(second.environment, QStringList{QStringLiteral("WINEPREFIX=") + root() + QStringLiteral("Home/.wine")});
}

// A crash log the program will not read (past the size cap, a pipe, a link)
// no longer stops Play: it is reported once, in one message, put aside, and
// the game starts; the next Play starts it without a word.
TEST_F(WyrmgatePlay, AnOddCrashLogIsReportedOnceAndTheGameStarts)
{
    FakeProcessRunner runner;
    const ScopedService<ProcessRunner> guard(&runner, Services::setProcesses, Services::installedProcesses);
    // The cast is unchecked, so it relies on the fixture having installed the scripted dialog
    // service.
    auto& dialogs = *static_cast<ScriptedDialogService*>(Services::installedDialogs());
    const QString program = installFakeProgram(
        QStringLiteral("Home/.local/share/Steam/steamapps/common/Neverwinter Nights/bin/linux-x86/nwmain-linux"));
    writeFile(QStringLiteral("Home/.local/share/Steam/steamapps/common/Neverwinter Nights/data/nwn_base.key"), "x");
    // The chosen game is the process's: the next test finds the second one again.
    const auto chooseSecondAgain =
        qScopeGuard([] { NeverwinterFunctions::SetSelectedNWNGameVersion(QStringLiteral("NWN2")); });
    window->RadioAppName(0)->click();
    // The log's path is built from the folder the program itself finds, so the odd files are sure
    // to lie where Play looks for them. A null folder would give a meaningless path, hence the
    // assertion before Child is used.
    const FolderItem gameFolder = NeverwinterFunctions::GetNWN1AppFolder();
    ASSERT_FALSE(gameFolder.isNull());
    const QString log = gameFolder.Child(QStringLiteral("nwn_errorlog.txt")).path();
    // Each odd file is made by a function, not in advance, because all three share one path and
    // can exist only one after the other.
    struct Case {
        const char* name;
        std::function<bool()> make;
        QString reason;
    };
    // Two of these would not merely be misread if the program opened them without looking: opening
    // a pipe for reading waits until something writes to it, and /dev/zero has no end. The kind of
    // file therefore has to be found out before it is opened.
    const Case cases[] = {
        {"a 17 MB log",
         [&] {
             // resize sets the length without the test having to write the bytes. 17 shifted by 20
             // is 17,825,792 bytes, which is over the 16 MB named in the expected message.
             QFile f(log);
             return f.open(QIODevice::WriteOnly) && f.resize(qint64(17) << 20);
         },
         QStringLiteral(" is larger than 16 MB.")},
        {"a pipe", [&] { return ::mkfifo(QFile::encodeName(log).constData(), 0600) == 0; },
         QStringLiteral(" is not a regular file.")},
        {"a link", [&] { return QFile::link(QStringLiteral("/dev/zero"), log); }, QStringLiteral(" is a link.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.make());
        dialogs.reset();
        // The runner keeps its requests from turn to turn, so the count is taken first and the two
        // clicks are measured against it: 0 becomes 2, then 4, then 6.
        const qsizetype started = runner.requests().size();

        QTest::mouseClick(named<QPushButton>("Bevel_StartGame"), Qt::LeftButton);
        QTest::mouseClick(named<QPushButton>("Bevel_StartGame"), Qt::LeftButton);

        ASSERT_EQ(runner.requests().size(), started + 2) << window->Message_Text.toStdString();
        EXPECT_EQ(runner.requests().last().program, program);
        // Two starts but one dialog: the first click reports the log and renames it, and the
        // second finds no log under the old name.
        ASSERT_EQ(dialogs.asked.size(), 1);
        EXPECT_EQ(dialogs.asked.first().text,
                  QStringLiteral("The crash log ") + log + c.reason +
                      QStringLiteral(" It was renamed to nwn_errorlog.txt.unread and is not read."));
        // Removing the renamed file leaves that name free for the next turn, and since unlink
        // fails on a missing file it also proves that the rename took place. For the link case it
        // removes the link itself and leaves /dev/zero alone.
        ASSERT_EQ(::unlink(QFile::encodeName(log + QStringLiteral(".unread")).constData()), 0);
    }
}

TEST_F(WyrmgatePlay, CoreBoxesTickOneAndStoreTheChoice)
{
    // idealThreadCount gives 1 when the number of processors cannot be found out, so the test is
    // skipped then too.
    if (QThread::idealThreadCount() < 3)
        GTEST_SKIP() << "needs three processors";
    window->Checkbox_Core(3)->setVisible(true);
    window->Checkbox_Core(1)->setChecked(true);
    window->Checkbox_Core(3)->setChecked(true);
    EXPECT_FALSE(window->Checkbox_Core(1)->isChecked());
    // Core n is bit n - 1 of the mask, so core 3 gives 1 shifted by 2, which is 4. Ticking box 3
    // has to untick box 1, or the mask would be 5.
    EXPECT_EQ(window->GetSelectedCoreMask(), 4);
    EXPECT_EQ(App::kestinPreferences().KestinGetNWNLaunchCore(), QStringLiteral("3"));
    // Unlike radio buttons, these boxes may all be off. The mask is then 0, while the stored core
    // stays at 3.
    window->Checkbox_Core(3)->setChecked(false);
    EXPECT_EQ(window->GetSelectedCoreMask(), 0);
    EXPECT_EQ(App::kestinPreferences().KestinGetNWNLaunchCore(), QStringLiteral("3"));

    // With the loading flag up, a box can be ticked in code without counting as the user's choice,
    // so the stored core does not move to 2.
    window->bLoading = true;
    window->Checkbox_Core(2)->setChecked(true);
    EXPECT_EQ(App::kestinPreferences().KestinGetNWNLaunchCore(), QStringLiteral("3"));
    window->bLoading = false;
    window->SetSelectedCore(0);
    // The boxes are numbered from 1 to match the cores, and core 0 stands for no choice, so
    // setting it must clear all four.
    for (int index = 1; index <= 4; ++index)
        EXPECT_FALSE(window->Checkbox_Core(index)->isChecked());
}

TEST_F(WyrmgatePlay, ChoosingAPlayerSetLoadsItAndAVanishedOneKeepsTheEarlier)
{
    ASSERT_TRUE(ConfigurationSet::folder(ConfigurationSet::Kind::Player).CreateAsFolder());
    FolderItem alpha;
    FolderItem beta;
    ASSERT_EQ(ConfigurationSet::Create(ConfigurationSet::Kind::Player, QStringLiteral("Alpha"), &alpha),
              ConfigurationSet::CreateResult::Created);
    ASSERT_EQ(ConfigurationSet::Create(ConfigurationSet::Kind::Player, QStringLiteral("Beta"), &beta),
              ConfigurationSet::CreateResult::Created);
    // The set controls depend on this permission for the second game, so it is given before the
    // game is chosen and the options box is ticked.
    App::kestinPreferences().GameAllowConfigModification(QStringLiteral("NWN2"), true);
    window->RadioAppName(1)->setChecked(true);
    named<QCheckBox>("Checkbox_PlayOptions")->setChecked(true);
    EXPECT_TRUE(App::kestinPreferences().KestinGetNWNLaunchPlayerOptions());

    auto* popup = named<QComboBox>("PlayerConfigPopupMenu");
    {
        // Adding items to an empty combo box selects the first one and signals it, which would
        // load Alpha before the test has chosen anything. The index is then put at -1 so that
        // choosing 0 below is a real change, and the braces end the blocking before that happens.
        const QSignalBlocker quiet(popup);
        popup->clear();
        popup->addItems({QStringLiteral("Alpha"), QStringLiteral("Beta")});
        popup->setCurrentIndex(-1);
    }
    popup->setCurrentIndex(0);
    EXPECT_EQ(window->fPlayerConfigFile, alpha);
    EXPECT_EQ(App::kestinPreferences().KestinGetPlayerConfigSet(), QStringLiteral("Alpha"));
    // The test wrote no folder into Alpha, so this is the default value. Loading a set fills the
    // field and stores the folder as well, not just the name of the set.
    EXPECT_EQ(named<QLineEdit>("FieldPlayerFolder")->text(), QStringLiteral("C:\\NWN2Playing"));
    EXPECT_EQ(App::kestinPreferences().KestinGetNWNLaunchPlayerFolder(), QStringLiteral("C:\\NWN2Playing"));
    EXPECT_FALSE(named("Bevel_EditPlayerConfig")->isHidden());

    // The file goes while the popup still lists the name. Choosing it must hide the Edit button
    // and leave the earlier set in place, so that nothing later works on a file that is gone. The
    // name Beta is stored all the same, as the check further down shows.
    ASSERT_TRUE(beta.Delete());
    popup->setCurrentIndex(1);
    EXPECT_TRUE(named("Bevel_EditPlayerConfig")->isHidden());
    EXPECT_EQ(window->fPlayerConfigFile, alpha);

    // While the window loads, a choice stores and loads nothing.
    window->bLoading = true;
    popup->setCurrentIndex(0);
    named<QLineEdit>("FieldPlayerFolder")->setText(QStringLiteral("/elsewhere"));
    window->bLoading = false;
    EXPECT_EQ(App::kestinPreferences().KestinGetPlayerConfigSet(), QStringLiteral("Beta"));
    EXPECT_EQ(App::kestinPreferences().KestinGetNWNLaunchPlayerFolder(), QStringLiteral("C:\\NWN2Playing"));

    // The first game chosen: a load leaves Edit hidden.
    window->RadioAppName(0)->setChecked(true);
    // For the first game this call leaves the folder field alone too: /elsewhere, typed while the
    // window was loading, is still there although Alpha was loaded with another folder before.
    window->LoadSelectionFromPlayerConfigMenu(QStringLiteral("Alpha"), false);
    EXPECT_TRUE(named("Bevel_EditPlayerConfig")->isHidden());
    EXPECT_EQ(named<QLineEdit>("FieldPlayerFolder")->text(), QStringLiteral("/elsewhere"));
}

TEST_F(WyrmgatePlay, AddingAPlayerSetCreatesAndChoosesIt)
{
    auto& dialogs = *static_cast<ScriptedDialogService*>(Services::installedDialogs());
    dialogs.reset();
    ASSERT_TRUE(ConfigurationSet::folder(ConfigurationSet::Kind::Player).CreateAsFolder());
    ASSERT_EQ(ConfigurationSet::Create(ConfigurationSet::Kind::Player, QStringLiteral("Default")),
              ConfigurationSet::CreateResult::Created);
    // A value of its own, so that a failed or cancelled attempt which touches the field would
    // show.
    named<QLineEdit>("FieldPlayerFolder")->setText(QStringLiteral("/kept"));

    // The answers are used in order by the three clicks below. The cancelled one asks a single
    // question, Default asks and then warns that the set exists, and a/b asks and is turned down
    // without a message. That makes 1 + 2 + 1 = 4 entries, with the warning at index 2.
    dialogs.answer(QVariant());  // cancelled
    dialogs.answer(QStringLiteral("Default"));
    dialogs.answer(QStringLiteral("a/b"));
    named<QPushButton>("Bevel_AddPlayerConfig")->click();
    named<QPushButton>("Bevel_AddPlayerConfig")->click();
    named<QPushButton>("Bevel_AddPlayerConfig")->click();
    ASSERT_EQ(dialogs.asked.size(), 4);
    EXPECT_EQ(dialogs.asked.at(2).text, QStringLiteral("Default.client.cfg already exists"));
    EXPECT_EQ(dialogs.asked.at(2).icon, DialogIcon::Caution);
    EXPECT_EQ(dialogs.asked.at(0).text, QStringLiteral("Please Enter A Configuration Name"));
    EXPECT_EQ(named<QLineEdit>("FieldPlayerFolder")->text(), QStringLiteral("/kept"));
    EXPECT_TRUE(window->fPlayerConfigFile.isNull());

    dialogs.answer(QStringLiteral("New One"));
    named<QPushButton>("Bevel_AddPlayerConfig")->click();
    const FolderItem created = ConfigurationSet::setFile(ConfigurationSet::Kind::Player, QStringLiteral("New One"));
    // The set opens in a window of its own that the fixture does not delete. The guard is set up
    // before the first assertion that could leave the test, and a lookup that finds nothing gives
    // null, which delete ignores.
    const auto closeIt = qScopeGuard([&] { delete DocumentController::getDocumentByName(created.Name()); });
    ASSERT_TRUE(created.Exists());
    // The set's window saved its defaults into the new set and left it marked edited.
    const QByteArray saved = readFile(created.path());
    EXPECT_TRUE(saved.startsWith("\r\n[Main]\r\nPlayerFolder=C:\\NWN2Playing\r\n")) << saved.constData();
    EXPECT_TRUE(saved.contains("\r\n[Display Options]\r\nDisable Intro Movies=0\r\n"));
    EXPECT_TRUE(saved.contains("\r\nShowMinimap=1\r\n"));
    EXPECT_FALSE(saved.contains("Difficulty"));
    ASSERT_NE(DocumentController::getDocumentByName(created.Name()), nullptr);
    EXPECT_TRUE(DocumentController::getDocumentByName(created.Name())->GetDocumentEdited());
    EXPECT_EQ(window->fPlayerConfigFile, created);
    auto* popup = named<QComboBox>("PlayerConfigPopupMenu");
    EXPECT_EQ(popup->currentText(), QStringLiteral("New One"));
    // Default was created after the main window was built, and the test did not put it into the
    // popup. A count of 2 therefore means that adding a set reads the list from the folder again.
    EXPECT_EQ(popup->count(), 2);
    EXPECT_EQ(App::kestinPreferences().KestinGetPlayerConfigSet(), QStringLiteral("New One"));
    EXPECT_EQ(named<QLineEdit>("FieldPlayerFolder")->text(), QStringLiteral("C:\\NWN2Playing"));
    EXPECT_EQ(App::kestinPreferences().KestinGetNWNLaunchPlayerFolder(), QStringLiteral("C:\\NWN2Playing"));
    EXPECT_NE(DocumentController::getDocumentByName(created.Name()), nullptr);
}

TEST_F(WyrmgatePlay, EditButtonsOpenSetsInTheirSettingsWindows)
{
    struct Case {
        ConfigurationSet::Kind kind;
        // A pointer to member lets one loop fill a different field of the window for each kind of
        // set. The window is dereferenced first where it is used, since QPointer has no operator
        // for member pointers.
        FolderItem Wyrmgate::*file;
        const char* button;
        const char* windowClass;
    };
    const Case cases[] = {
        {ConfigurationSet::Kind::Player, &Wyrmgate::fPlayerConfigFile, "Bevel_EditPlayerConfig", "wg::WindDocPlayerCFG"},
        {ConfigurationSet::Kind::Graphics, &Wyrmgate::fGraphicsConfigFile, "Bevel_EditGraphicsConfig", "wg::WindDocGraphicsCFG"},
        {ConfigurationSet::Kind::Camera, &Wyrmgate::fCameraConfigFile, "Bevel_EditCameraConfig", "wg::WindDocCameraCFG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windowClass);
        ASSERT_TRUE(ConfigurationSet::folder(c.kind).CreateAsFolder());
        FolderItem file;
        ASSERT_EQ(ConfigurationSet::Create(c.kind, QStringLiteral("Edited"), &file), ConfigurationSet::CreateResult::Created);
        (*window).*c.file = file;
        named<QPushButton>(c.button)->click();
        DocumentWindow* opened = DocumentController::registeredWindow(file.path());
        ASSERT_NE(opened, nullptr);
        EXPECT_STREQ(opened->metaObject()->className(), c.windowClass);
        // Opening an existing set must not mark it as changed, unlike adding one, where the window
        // writes defaults and stays marked as edited.
        EXPECT_FALSE(opened->GetDocumentEdited());
        // The window is deleted and the controller's records are cleared, so the next kind of set
        // starts with no document open.
        delete opened;
        DocumentController::reset();
    }
}

TEST_F(WyrmgatePlay, PanelByGameWithItsVersionLine)
{
    writeFile(QStringLiteral("Applications/Neverwinter Nights/Neverwinter Nights.app/Contents/Info.plist"),
              "<dict><key>CFBundleVersion</key><string>1.69</string></dict>");
    // One expansion file of two is laid out, so the line takes 1.69 from the bundle's Info.plist,
    // adds HOTU alone and the notice about missing expansions appears.
    writeFile(QStringLiteral("Applications/Neverwinter Nights/xp2.key"), "x");
    auto* version = named<QLabel>("Label_Version");
    auto* buy = named<QPushButton>("Bevel_BuyGame");

    window->RadioAppName(0)->click();
    EXPECT_EQ(App::kestinPreferences().KestinGetNWNLaunchAppName(), QStringLiteral("NWN1"));
    EXPECT_EQ(version->text(), QStringLiteral("1.69 ( HOTU )"));
    EXPECT_FALSE(version->isHidden());
    EXPECT_TRUE(buy->isHidden());
    EXPECT_EQ(window->Message_Text, QStringLiteral("You need to install all the expansions for NWN1"));
    // The first game has no player folder row, so the box is 56 high. The second game brings that
    // row and needs 172.
    EXPECT_EQ(named("Groupbox_PlayOptions_Rect")->height(), 56);
    EXPECT_TRUE(named("FieldPlayerFolder")->isHidden());
    EXPECT_TRUE(named("Bevel_ShowPlayerFolder")->isHidden());
    EXPECT_EQ(named<QCheckBox>("Checkbox_ClientExtender")->text(), QStringLiteral("NWNCX"));
    EXPECT_TRUE(named("Checkbox_ClientExtender")->isHidden());
    EXPECT_TRUE(named("Bevel_StartGame")->isEnabled());
    EXPECT_TRUE(named("PlayerConfigPopupMenu")->isHidden());

    // The second game not installed: the purchase button and no play.
    window->RadioAppName(1)->click();
    EXPECT_EQ(App::kestinPreferences().KestinGetNWNLaunchAppName(), QStringLiteral("NWN2"));
    EXPECT_TRUE(version->isHidden());
    EXPECT_FALSE(buy->isHidden());
    EXPECT_EQ(buy->text(), QStringLiteral("Buy NWN 2"));
    // No word of expansions for a game that is not there.
    EXPECT_FALSE(window->Message_Shown);
    EXPECT_FALSE(named("Bevel_StartGame")->isEnabled());
    EXPECT_FALSE(named("Bevel_StartDMSelectedGame")->isEnabled());
    EXPECT_FALSE(named("Bevel_ShowPlayerFolder")->isHidden());
    EXPECT_FALSE(named("Bevel_ShowPlayerFolder")->isEnabled());
    EXPECT_EQ(named("Groupbox_PlayOptions_Rect")->height(), 172);
    EXPECT_FALSE(named("FieldPlayerFolder")->isHidden());
    EXPECT_TRUE(named("Checkbox_PlayOptions")->isHidden());  // sets may not be changed
    EXPECT_TRUE(named("Checkbox_Camera")->isHidden());
    EXPECT_EQ(named<QCheckBox>("Checkbox_ClientExtender")->text(), QStringLiteral("Client Extender"));

    // Installed with both expansions, sets allowed.
    writeFile(QStringLiteral("Applications/Neverwinter Nights 2/Neverwinter Nights 2.app/Contents/Info.plist"),
              "<key>CFBundleShortVersionString</key><string>1.23</string>");
    // These two archives stand for the two expansions. With both present the line names SOZ and
    // MOTB and the notice stays away; with the bare program, as in other tests, it would read ( OC
    // Only ).
    writeFile(QStringLiteral("Applications/Neverwinter Nights 2/Data/Data/2DA_X1.zip"), "x");
    writeFile(QStringLiteral("Applications/Neverwinter Nights 2/Data/Data/2DA_X2.zip"), "x");
    App::kestinPreferences().GameAllowConfigModification(QStringLiteral("NWN2"), true);
    // The files were added after the game was chosen, so the panel has to be brought up to date by
    // hand here. Otherwise it would still show the purchase button.
    window->HideOrShowNWN1Options();
    EXPECT_EQ(version->text(), QStringLiteral("1.23 ( SOZ MOTB )"));
    EXPECT_FALSE(window->Message_Shown);
    EXPECT_EQ(window->Message_Text, QString());
    EXPECT_FALSE(named("Checkbox_PlayOptions")->isHidden());
    EXPECT_FALSE(named("Checkbox_Graphics")->isHidden());
    EXPECT_TRUE(named("Bevel_ShowPlayerFolder")->isEnabled());

    // The enabling rule of a row follows its box.
    named<QCheckBox>("Checkbox_Camera")->setChecked(true);
    EXPECT_TRUE(named("CameraConfigPopupMenu")->isEnabled());
    named<QCheckBox>("Checkbox_Camera")->setChecked(false);
    EXPECT_FALSE(named("Bevel_AddCameraConfig")->isEnabled());
}

TEST_F(WyrmgatePlay, OpenEventFillsThePanelAndStoresNoChoice)
{
    KestinPreferences& prefs = App::kestinPreferences();
    // The small letters are deliberate. The open event must still recognise the game, and because
    // choosing a game stores it as NWN1, a write-back during opening would show as a change of
    // case.
    prefs.KestinSetNWNLaunchAppName(QStringLiteral("nwn1"));
    prefs.KestinSetNWNLaunchPlayerFolder(QStringLiteral("/players/me"));
    prefs.KestinSetNWNLaunchCore(QStringLiteral("1"));
    prefs.KestinSetNWNLaunchGraphics(true);
    // The name points to a set that is not on disk. The popup can then select nothing, but the
    // stored name must survive, or merely opening the window would lose the user's choice.
    prefs.KestinSetPlayerConfigSet(QStringLiteral("Default"));
    window->Event_Open();
    EXPECT_FALSE(window->bLoading);
    EXPECT_TRUE(window->RadioAppName(0)->isChecked());
    EXPECT_EQ(named<QLineEdit>("FieldPlayerFolder")->text(), QStringLiteral("/players/me"));
    EXPECT_TRUE(window->Checkbox_Core(1)->isChecked());
    EXPECT_TRUE(named<QCheckBox>("Checkbox_Graphics")->isChecked());
    EXPECT_EQ(named<QComboBox>("PlayerConfigPopupMenu")->currentIndex(), -1);  // no "Default" set on disk
    // Nothing the open event set was written back.
    EXPECT_EQ(prefs.KestinGetNWNLaunchAppName(), QStringLiteral("nwn1"));
    EXPECT_EQ(prefs.KestinGetNWNLaunchPlayerFolder(), QStringLiteral("/players/me"));
    EXPECT_EQ(prefs.KestinGetPlayerConfigSet(), QStringLiteral("Default"));
    EXPECT_EQ(prefs.KestinGetNWNLaunchCore(), QStringLiteral("1"));
}

TEST_F(WyrmgatePlay, WithNoStoredChoiceItOpensOnTheInstalledGame)
{
    const QString debian = QStringLiteral("Home/.steam/debian-installation");
    const QString enhanced = debian + QStringLiteral("/steamapps/common/Neverwinter Nights/");
    const QString wine = QStringLiteral("Home/.wine/drive_c/Program Files (x86)/Atari/Neverwinter Nights 2/");
    struct Case {
        const char* what;
        bool first;          ///< the Enhanced Edition of Debian's Steam, reached through ~/.steam/steam
        bool second;         ///< the second game under Wine
        const char* stored;  ///< the stored choice, or none
        int shown;           ///< the game the window opens on
        const char* version; ///< the version line, or nullptr for the purchase button
        const char* buy;
        const char* prefsLine; ///< how Preferences' version line begins
    };
    // The case with a stored choice has to stay last: the loop sets that preference and does not
    // clear it, so a case without one placed after it would open on the stored game.
    const Case cases[] = {
        {"only the first game", true, false, nullptr, 0, " ( SOU HOTU )", nullptr, "Installed NWN1 Version: "},
        {"only the second game", false, true, nullptr, 1, " ( OC Only )", nullptr, "Installed NWN2 Version: "},
        {"both games", true, true, nullptr, 0, " ( SOU HOTU )", nullptr, "Installed NWN1 Version: "},
        {"neither game", false, false, nullptr, 0, nullptr, "Buy NWN 1", "NWN 1 Application Not Present"},
        {"a stored choice wins", true, false, "NWN2", 1, nullptr, "Buy NWN 2", "NWN 2 Application Not Present"},
    };
    KestinPreferences& prefs = App::kestinPreferences();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Wipes what the previous case installed, so that each case finds exactly the games it
        // lays out.
        QDir(root() + QStringLiteral("Home")).removeRecursively();
        if (c.first) {
            writeFile(enhanced + QStringLiteral("bin/linux-x86/nwmain-linux"), "x");
            writeFile(enhanced + QStringLiteral("data/nwn_base.key"), "x");
            // The link is made after the files, because writing them also creates the .steam
            // folder it goes into. The first argument is the target and the second the name of the
            // link.
            ASSERT_TRUE(QFile::link(root() + debian, root() + QStringLiteral("Home/.steam/steam")));
        }
        if (c.second) {
            writeFile(wine + QStringLiteral("nwn2main.exe"), "MZ");
            writeFile(wine + QStringLiteral("Data/2DA.zip"), "x");
        }
        if (c.stored)
            prefs.KestinSetNWNLaunchAppName(QString::fromLatin1(c.stored));

        // The case uses a window of its own, built once the files and preferences are in place,
        // and not the fixture's, which was built before them. It is destroyed at the end of the
        // turn.
        Wyrmgate opened;
        opened.Timer1()->stop();
        opened.Event_Open();
        opened.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&opened));
        EXPECT_TRUE(opened.RadioAppName(c.shown)->isChecked());
        EXPECT_EQ(NeverwinterFunctions::GetSelectedNWNGameVersion(), c.shown == 0 ? QStringLiteral("NWN1")
                                                                                   : QStringLiteral("NWN2"));
        auto* version = opened.findChild<QLabel*>(QStringLiteral("Label_Version"));
        auto* buy = opened.findChild<QPushButton*>(QStringLiteral("Bevel_BuyGame"));
        EXPECT_EQ(version->isVisible(), c.version != nullptr);
        EXPECT_EQ(buy->isVisible(), c.buy != nullptr);
        if (c.version)
            EXPECT_EQ(version->text(), QString::fromLatin1(c.version));
        if (c.buy)
            EXPECT_EQ(buy->text(), QString::fromLatin1(c.buy));
        // Opening chooses without storing: the choice follows what is installed.
        EXPECT_EQ(prefs.KestinHasNWNLaunchAppName(), c.stored != nullptr);
        // Activation chooses the stored game again, so with nothing stored it must keep to the
        // game found at opening and still not write it down.
        opened.Event_Activate();
        EXPECT_TRUE(opened.RadioAppName(c.shown)->isChecked());
        EXPECT_EQ(prefs.KestinHasNWNLaunchAppName(), c.stored != nullptr);

        // Preferences, opened from the main window, shows the same game and stores nothing either.
        auto* prefsButton = opened.findChild<QPushButton*>(QStringLiteral("ButtonClose"));
        ASSERT_TRUE(prefsButton && prefsButton->isVisible());
        QTest::mouseClick(prefsButton, Qt::LeftButton);
        QPointer<WindowWyrmgatePrefs> prefsWindow;
        // The click returns nothing, so the preferences window is looked for among the visible
        // top-level windows. The guard after the loop then deletes it, so that the next turn
        // cannot find this one again.
        for (QWidget* shown : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<WindowWyrmgatePrefs*>(shown); found && found->isVisible())
                prefsWindow = found;
        }
        const auto closePrefs = qScopeGuard([&] { delete prefsWindow.data(); });
        ASSERT_TRUE(prefsWindow);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(prefsWindow.data()));
        EXPECT_EQ(prefsWindow->findChild<QComboBox*>(QStringLiteral("AppNamePopupMenu"))->currentText(),
                  c.shown == 0 ? QStringLiteral("NWN1") : QStringLiteral("NWN2"));
        EXPECT_TRUE(prefsWindow->findChild<QLabel*>(QStringLiteral("Label_InstalledVersion"))
                        ->text()
                        .startsWith(QString::fromLatin1(c.prefsLine)));
        EXPECT_EQ(prefs.KestinHasNWNLaunchAppName(), c.stored != nullptr);
    }
    // The user's pick is stored and wins from then on.
    prefs.DeleteStringValue(QStringLiteral("NWNLaunchAppName"));
    Wyrmgate opened;
    opened.Timer1()->stop();
    opened.Event_Open();
    opened.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&opened));
    ASSERT_TRUE(opened.RadioAppName(0)->isChecked());
    QTest::mouseClick(opened.RadioAppName(1), Qt::LeftButton, {}, QPoint(6, opened.RadioAppName(1)->height() / 2));
    EXPECT_TRUE(opened.RadioAppName(1)->isChecked());
    EXPECT_EQ(prefs.KestinGetNWNLaunchAppName(), QStringLiteral("NWN2"));
}

TEST_F(WyrmgatePlay, SmallButtonsOpenPagesAndFoldersOrSayWhatIsMissing)
{
    FakeUrlOpener opener;
    const ScopedService<UrlOpener> guard(&opener, Services::setUrlOpener, Services::installedUrlOpener);
    const QString base = ServiceAddresses::address(ServiceAddress::VaultApi);

    // The buy button goes by the selected game version, so this is set directly and no radio
    // button is needed. The button may well be hidden here; click() asks only that it be enabled.
    NeverwinterFunctions::SetSelectedNWNGameVersion(QStringLiteral("NWN2"));
    named<QPushButton>("Bevel_BuyGame")->click();
    NeverwinterFunctions::SetSelectedNWNGameVersion(QStringLiteral("NWN1"));
    named<QPushButton>("Bevel_BuyGame")->click();
    NeverwinterFunctions::SetSelectedNWNGameVersion(QStringLiteral("NWN2"));
    EXPECT_EQ(opener.urls(), (QList<QUrl>{QUrl(base + QStringLiteral("?service=buynwn2")),
                                          QUrl(base + QStringLiteral("?service=buynwn1"))}));

    window->RadioAppName(1)->setChecked(true);
    auto* showPlayer = named<QPushButton>("Bevel_ShowPlayerFolder");
    // The second game is not installed, which disables this button, and click() on a disabled
    // button does nothing. Enabling it by hand lets the test reach the handler's own checks.
    showPlayer->setEnabled(true);
    // The path exists but is a file, so a mere test for existence would not be enough: it must be
    // refused as not being a folder.
    named<QLineEdit>("FieldPlayerFolder")->setText(writeFile(QStringLiteral("a file"), "x"));
    showPlayer->click();
    EXPECT_EQ(window->Message_Text, QStringLiteral("Chosen Player Home Folder was not found"));
    named<QLineEdit>("FieldPlayerFolder")->setText(QString());
    // Closing the old message first matters because the same words are expected again; otherwise
    // the text left from the file case would satisfy the check.
    window->ShowMessageBox(false);
    showPlayer->click();  // no default player folder either
    EXPECT_EQ(window->Message_Text, QStringLiteral("Chosen Player Home Folder was not found"));
    ASSERT_TRUE(QDir().mkpath(root() + QStringLiteral("Documents/Neverwinter Nights 2")));
    window->ShowMessageBox(false);
    // With the field empty the handler falls back to the game's folder under Documents. The same
    // click failed before that folder was made and now opens it.
    showPlayer->click();
    EXPECT_FALSE(window->Message_Shown);
    EXPECT_EQ(opener.folders(), QStringList{root() + QStringLiteral("Documents/Neverwinter Nights 2")});

    window->RadioAppName(0)->setChecked(true);
    named<QPushButton>("Bevel_ShowAppFolder")->setEnabled(true);
    named<QPushButton>("Bevel_ShowAppFolder")->click();
    EXPECT_EQ(window->Message_Text, QStringLiteral("NWN1 Application Folder was not found"));

    named<QPushButton>("Bevel_StartServer")->setEnabled(true);
    named<QPushButton>("Bevel_StartServer")->click();
    EXPECT_TRUE(window->Message_Text.startsWith(
        QStringLiteral("Program does not exist: no Neverwinter Nights installation was found in ")));

    auto* shortcut = named<QPushButton>("Bevel_CreateShortCut");
    shortcut->setEnabled(true);
    shortcut->click();
    EXPECT_TRUE(shortcut->isEnabled());

    window->Selected_URL.clear();
    named<QPushButton>("Button_SelectedShowWebsite")->setEnabled(true);
    named<QPushButton>("Button_SelectedShowWebsite")->click();
    // The two addresses are the purchase pages from the start of the test, so an empty website
    // address must add none.
    EXPECT_EQ(opener.urls().size(), 2);

    auto* extender = named<QCheckBox>("Checkbox_ClientExtender");
    // The box signals a change only when its state really changes. Unticking it first makes sure
    // that the tick which follows reaches the handler that stores it.
    extender->setChecked(false);
    extender->setChecked(true);
    EXPECT_TRUE(App::kestinPreferences().KestinGetNWNLaunchClientExtender());
    extender->setChecked(false);
    EXPECT_FALSE(App::kestinPreferences().KestinGetNWNLaunchClientExtender());
}

TEST_F(WyrmgatePlay, BackdropNarrowAgainstTheRightEdgeWideFromTheLeft)
{
    window->Event_Open();
    EXPECT_TRUE(window->backdrop().isNull());  // no picture beside the application

    const FolderItem folder = NeverwinterFunctions::GetWyrmgateDir();
    ASSERT_FALSE(folder.isNull());
    // The backdrop is 900 wide, so 300 is narrower and 1000 is wider than the window, one width
    // for each way of placing the picture.
    for (const int width : {300, 1000}) {
        SCOPED_TRACE(width);
        QImage picture(width, 100, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        // The picture is blue except for this one pixel. It marks where the picture lands, and
        // since it is the only red in it, red elsewhere in the backdrop shows that the
        // surroundings are filled with the colour found at 5,5.
        picture.setPixelColor(5, 5, Qt::red);
        ASSERT_TRUE(picture.save(folder.path() + QStringLiteral("/Background.bmp"), "BMP"));
        Wyrmgate other;
        other.Timer1()->stop();
        other.Event_Open();
        const QImage backdrop = other.backdrop();
        ASSERT_EQ(backdrop.size(), QSize(900, 476));
        // The narrow picture starts at 900 - 300 = 600, so its marker lands at 605,5. Column 599
        // still has the fill colour, and so does row 200, because the picture is only 100 high.
        if (width == 300) {
            EXPECT_EQ(backdrop.pixelColor(0, 0), QColor(Qt::red));
            EXPECT_EQ(backdrop.pixelColor(599, 0), QColor(Qt::red));
            EXPECT_EQ(backdrop.pixelColor(600, 0), QColor(Qt::blue));
            EXPECT_EQ(backdrop.pixelColor(605, 5), QColor(Qt::red));
            EXPECT_EQ(backdrop.pixelColor(899, 200), QColor(Qt::red));
        } else {
            // The wide picture starts at 0,0, so the marker keeps its place and columns 900 to 999
            // are cut off.
            EXPECT_EQ(backdrop.pixelColor(0, 0), QColor(Qt::blue));
            EXPECT_EQ(backdrop.pixelColor(5, 5), QColor(Qt::red));
            EXPECT_EQ(backdrop.pixelColor(899, 99), QColor(Qt::blue));
        }
    }
}

TEST_F(WyrmgatePlay, ActivationChoosesTheStoredGameAgain)
{
    window->Event_Open();
    App::kestinPreferences().KestinSetNWNLaunchAppName(QStringLiteral("NWN1"));
    window->Event_Activate();
    EXPECT_TRUE(window->RadioAppName(0)->isChecked());
    // A stored name that matches neither game leads to the second one. The first game was chosen
    // just before, so the radio button really has to move.
    App::kestinPreferences().KestinSetNWNLaunchAppName(QStringLiteral("other"));
    window->Event_Activate();
    EXPECT_TRUE(window->RadioAppName(1)->isChecked());
}

TEST_F(WyrmgatePlay, DungeonMasterStartMovesTheCrashLogOnceAndOffersIt)
{
    FakeProcessRunner runner;
    const ScopedService<ProcessRunner> guard(&runner, Services::setProcesses, Services::installedProcesses);
    NeverwinterFunctions::SetSelectedNWNGameVersion(QStringLiteral("NWN2"));
    App::kestinPreferences().PrefEmailBugs(true);
    const QString log = writeFile(QStringLiteral("Applications/Neverwinter Nights 2/nwn2_errorlog.txt"), "crash");
    QStringList titles;
    // The recorder takes the place of the report window, which is modal and would hold up the test
    // until it was answered.
    window->setCrashReportOffer([&](const QString& title, const QString&, const QString&) { titles << title; });
    window->RadioAppName(1)->setChecked(true);
    // No program is installed, so the button is enabled by hand. The crash log is dealt with all
    // the same: it leaves the game's folder, one file arrives under logs/errors, and the offer is
    // made once.
    named<QPushButton>("Bevel_StartDMClient")->setEnabled(true);
    named<QPushButton>("Bevel_StartDMClient")->click();
    EXPECT_FALSE(QFileInfo::exists(log));
    EXPECT_EQ(titles, QStringList{QStringLiteral("NWN2 Error Log")});
    const FolderItem errors(NeverwinterFunctions::GetWyrmgateDir().path() + QStringLiteral("/logs/errors"));
    EXPECT_EQ(errors.Count(), 1);
}

// The crash report offered at a start is modal: it sits on the main window
// while that is on the screen, else on the window in front (a game start may
// find the main window hidden or minimized), never on no window or a
// minimized one, where it could sink behind the window it blocks.
TEST_F(WyrmgatePlay, TheOfferedCrashReportSitsOnAShownWindow)
{
    FakeProcessRunner runner;
    const ScopedService<ProcessRunner> guard(&runner, Services::setProcesses, Services::installedProcesses);
    NeverwinterFunctions::SetSelectedNWNGameVersion(QStringLiteral("NWN2"));
    App::kestinPreferences().PrefEmailBugs(true);
    // Declared outside the loop, so the same second window serves as the one in front for both the
    // minimized and the hidden case.
    QWidget front;
    front.setWindowTitle(QStringLiteral("front"));
    enum class Main { Shown, Minimized, Hidden };
    const struct {
        const char* name;
        Main main;
    } cases[] = {{"main window shown", Main::Shown}, {"main window minimized", Main::Minimized},
                 {"main window hidden", Main::Hidden}};
    int crash = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A crash log of its own each time: one already moved is not offered again.
        (void)writeFile(QStringLiteral("Applications/Neverwinter Nights 2/nwn2_errorlog.txt"),
                        QByteArray("crash ") + QByteArray::number(++crash));
        QWidget* const expected = c.main == Main::Shown ? static_cast<QWidget*>(window.data()) : &front;
        // Undoes the previous turn, which may have left the main window minimized or hidden.
        window->showNormal();
        if (c.main == Main::Minimized)
            window->showMinimized();
        else if (c.main == Main::Hidden)
            window->hide();
        if (c.main != Main::Shown)
            front.show();
        expected->activateWindow();
        // Activation comes from the window system and takes time. The report's parent is chosen
        // during the click, so the click has to wait until the expected window really is the
        // active one.
        ASSERT_TRUE(QTest::qWaitForWindowActive(expected));
        QWidget* parent = nullptr;
        QWindow* transientParent = nullptr;
        bool offered = false;
        // The click on the start button does not return while the modal report is open, so the
        // answer has to come from inside its event loop. The timer looks every 10 ms for a visible
        // report and ends with the turn.
        QTimer answer;  // the user's Cancel, once the offer is up
        QObject::connect(&answer, &QTimer::timeout, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* reporter = qobject_cast<BugReporter*>(top);
                if (!reporter || !reporter->isVisible() || offered)
                    continue;
                offered = true;
                // Both parents are noted before Cancel is pressed, because the report may not
                // outlast its answer. The flag set above keeps later ticks from overwriting them.
                parent = reporter->parentWidget();
                transientParent = reporter->windowHandle() ? reporter->windowHandle()->transientParent() : nullptr;
                reporter->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
            }
        });
        answer.start(10);
        window->RadioAppName(1)->setChecked(true);
        named<QPushButton>("Bevel_StartDMClient")->setEnabled(true);
        named<QPushButton>("Bevel_StartDMClient")->click();
        ASSERT_TRUE(offered);
        EXPECT_EQ(parent, expected);
        // The parent widget is Qt's own relation, while the transient parent is what the window
        // system goes by when it stacks windows. Both have to point at the same shown window.
        EXPECT_EQ(transientParent, expected->windowHandle());
    }
}

// An installed program, its folder another account's and read-only: Play
// with a crash log present, a new set of each kind and an error report each
// write under the user's data folder and show what they made (the crash
// report offered, the set chosen in its popup beside the shipped ones and
// open in its window, the report's file named); nothing is made beside the
// program.
TEST_F(WyrmgatePlay, AnInstalledProgramKeepsWhatItMakesInTheUsersFolder)
{
    FakeProcessRunner runner;
    const ScopedService<ProcessRunner> guard(&runner, Services::setProcesses, Services::installedProcesses);
    auto& dialogs = *static_cast<ScriptedDialogService*>(Services::installedDialogs());
    dialogs.reset();
    struct Case {
        ConfigurationSet::Kind kind;
        const char* button;
        const char* popup;
    };
    const Case cases[] = {
        {ConfigurationSet::Kind::Player, "Bevel_AddPlayerConfig", "PlayerConfigPopupMenu"},
        {ConfigurationSet::Kind::Camera, "Bevel_AddCameraConfig", "CameraConfigPopupMenu"},
        {ConfigurationSet::Kind::Graphics, "Bevel_AddGraphicsConfig", "GraphicsConfigPopupMenu"},
        {ConfigurationSet::Kind::Server, "Bevel_AddServerConfig", "ServerConfigPopupMenu"},
    };
    // The shipped sets must be written before the folder is locked. The listing is taken after
    // that, so they count as part of the state which has to be unchanged at the end.
    for (const Case& c : cases)
        writeFile(QStringLiteral("Application/") + ConfigurationSet::folderName(c.kind) + QStringLiteral("/Shipped") +
                      ConfigurationSet::suffix(c.kind),
                  "");
    lockApplicationFolder();
    const QStringList before = applicationFolderListing();
    const QString user = root() + QStringLiteral("UserData/");

    NeverwinterFunctions::SetSelectedNWNGameVersion(QStringLiteral("NWN2"));
    App::kestinPreferences().PrefEmailBugs(true);
    const QString log = writeFile(QStringLiteral("Applications/Neverwinter Nights 2/nwn2_errorlog.txt"), "crash");
    QStringList offered;
    window->setCrashReportOffer([&](const QString&, const QString& text, const QString&) { offered << text; });
    window->RadioAppName(1)->setChecked(true);
    named<QPushButton>("Bevel_StartDMClient")->setEnabled(true);
    named<QPushButton>("Bevel_StartDMClient")->click();
    EXPECT_FALSE(QFileInfo::exists(log));
    EXPECT_EQ(offered, QStringList{QStringLiteral("crash")});
    const QStringList copies = QDir(user + QStringLiteral("logs/errors")).entryList(QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(readFile(user + QStringLiteral("logs/errors/") + copies.first()), QByteArray("crash"));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        dialogs.reset();
        dialogs.answer(QStringLiteral("Mine"));
        named<QPushButton>(c.button)->click();
        // For the player set this comes to UserData/Configs/Mine.client.cfg: the same folder name
        // and ending as beside the program, but under the user's folder.
        const QString made = user + ConfigurationSet::folderName(c.kind) + QStringLiteral("/Mine") +
                             ConfigurationSet::suffix(c.kind);
        EXPECT_TRUE(QFileInfo(made).isFile());
        // One entry is the question for the name. A second would be an error message, for example
        // about a folder that cannot be written, and its text is printed if the check fails.
        EXPECT_EQ(dialogs.asked.size(), 1) << dialogs.asked.last().text.toStdString();
        auto* popup = named<QComboBox>(c.popup);
        EXPECT_EQ(popup->currentText(), QStringLiteral("Mine"));
        // findText gives -1 for a missing entry, so 0 or more means that the shipped set is still
        // listed next to the user's own.
        EXPECT_GE(popup->findText(QStringLiteral("Shipped")), 0);
        DocumentWindow* opened = DocumentController::registeredWindow(made);
        EXPECT_NE(opened, nullptr);
        delete opened;
        DocumentController::reset();
    }
    // The player set's window saved its defaults into the new set.
    EXPECT_TRUE(readFile(user + QStringLiteral("Configs/Mine.client.cfg")).contains("PlayerFolder=C:\\NWN2Playing"));

    // Compares the first characters of the returned path with the user's folder, which leaves the
    // name of the report file open.
    EXPECT_EQ(BugReporterModule::SaveErrorLogText(QStringLiteral("report")).left(user.size()), user);
    EXPECT_EQ(applicationFolderListing(), before);
}

// The second game installed as a fake program that keeps running: the start
// passes its arguments as a list, the window answers events while the game
// runs, and the timer's watch reports it started.
TEST_F(WyrmgatePlay, StartsTheSecondGameAndWatchesIt)
{
    const QString macOS = QStringLiteral("Applications/Neverwinter Nights 2/Neverwinter Nights 2.app/Contents/MacOS/");
    const QString program = installFakeProgram(macOS + QStringLiteral("Neverwinter Nights 2"));
    // This file has to be there before the start: it makes the fake program keep running until the
    // .stop file appears. The guard below writes that file on any way out of the test, so the
    // process does not stay behind.
    writeFile(macOS + QStringLiteral("Neverwinter Nights 2.waitstop"), "");
    const auto stop = qScopeGuard([&] { writeFile(macOS + QStringLiteral("Neverwinter Nights 2.stop"), ""); });

    QSignalSpy logged(window.data(), &Wyrmgate::activityLogged);
    QSignalSpy ran(window.data(), &Wyrmgate::handlerRan);
    window->RadioAppName(1)->setChecked(true);
    named<QCheckBox>("Checkbox_ClientExtender")->setChecked(false);
    const QString player = root() + QStringLiteral("My Player");
    named<QLineEdit>("FieldPlayerFolder")->setText(player);
    window->Selected_Address = QStringLiteral("PW:NWN2:play.example.org:5121");
    named<QPushButton>("Bevel_StartSelectedGame")->setEnabled(true);
    named<QPushButton>("Bevel_StartSelectedGame")->click();

    EXPECT_FALSE(window->Message_Shown) << window->Message_Text.toStdString();
    ASSERT_FALSE(logged.isEmpty());
    EXPECT_EQ(logged.first().at(0).toString(), QStringLiteral("Starting NWN 2."));
    // The program runs as a process of its own and writes its logs in its own time. The closing
    // line break shows that the folder log is complete, and the argument log is read once that is
    // there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return readFile(program + QStringLiteral(".cwd.log")).endsWith('\n'); }, 10000));
    // Each argument has a line of its own. The player folder has a blank in its name on purpose:
    // if the arguments were joined and split again, My Player would fall apart into two lines.
    EXPECT_EQ(readFile(program + QStringLiteral(".argv.log")),
              QStringLiteral("--- Neverwinter Nights 2\n-home\n%1\n+connect\nplay.example.org:5121\n").arg(player).toUtf8());
    EXPECT_EQ(readFile(program + QStringLiteral(".cwd.log")).trimmed(),
              (root() + QStringLiteral("Applications/Neverwinter Nights 2")).toUtf8());

    // The window answers while the game runs.
    ran.clear();
    // The game is still held by its waiting file here, so a handler that runs now proves that the
    // start did not block the window. The spy was emptied just before, so the one entry belongs to
    // this click.
    named<QCheckBox>("Checkbox_FullScreen")->setEnabled(true);
    named<QCheckBox>("Checkbox_FullScreen")->click();
    EXPECT_EQ(ran.size(), 1);

    // The fixture stopped the window's timer, so the tick is made by hand until the watch has
    // nothing pending, for at most ten seconds.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            window->MyTimerEvents();
            return !window->startWatch().waitingPending();
        },
        10000));
    EXPECT_EQ(logged.last().at(0).toString(), QStringLiteral("Started NWN 2"));
    EXPECT_TRUE(logged.last().at(1).toBool());
}

} // namespace
} // namespace wg
