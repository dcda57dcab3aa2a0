/*
 * Exercises the player settings window: its defaults, the mapping between controls and stored
 * values, and the ways a document is saved, closed, reverted or filled from a game folder. A set
 * is written to disk, opened through DocumentController and then changed by clicks, key presses or
 * popup choices. Results are read from the controls and BaseCFG, and after a save by parsing the
 * file again. Answers to questions are queued on dialogs() before the call that asks them, and the
 * questions recorded there show what the user would have seen.
 */
#include "editors/WindDocPlayerCFG.h"

#include "documents/DocumentTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace wg;
using namespace Qt::StringLiterals;

namespace {

// Lists the sixteen check boxes by object name. A box added to the window needs an entry here, and
// the saved key count in the defaults test has to grow with it.
const char* const kBoxes[] = {
    "CBPauseOnLoseFocus",    "CBClientChatLogging",    "CBSpellTargetVisuals", "CBShowHealthNumbers",
    "CBQuickSpellAutoClose", "CBAutoSetCurrentTarget", "CBAutoRunAction",      "CBBuySellConfirm",
    "CBDebugText",           "CBEnableIntroMovies",    "CBShowModebar",        "CBShowMinimap",
    "CBEnableHotbar_0",      "CBEnableHotbar_1",       "CBEnableHotbar_2",     "CBEnableHotbar_3"};

class WindDocPlayerCFGTest : public DocumentTest {
protected:
    // Every call uses the same path. A test that opens a second set therefore has to get rid of
    // the first window beforehand.
    WindDocPlayerCFG* open(const QByteArray& content)
    {
        setPath = makeFile(u"Application/Configs/Mine.client.cfg"_s, content);
        DocumentController::OpenDocument(setPath, false);
        auto* window = qobject_cast<WindDocPlayerCFG*>(DocumentController::registeredWindow(setPath));
        EXPECT_NE(window, nullptr) << "a player set opens in its own window";
        return window;
    }
    // The type defaults to QWidget for checks such as isEnabled(), where the exact kind of control
    // doesn't matter. A missing name is reported as a failure and comes back as null.
    template <class T = QWidget> T* named(WindDocPlayerCFG* window, const char* name)
    {
        T* control = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    QString setPath;
};

TEST_F(WindDocPlayerCFGTest, NewSetOpensWithDefaultsAndSavesTheBoxKeys)
{
    WindDocPlayerCFG* window = open("\r\n[Main]\r\nPlayerFolder=C:\\NWN2Playing\r\n");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title(), u"Mine.client.cfg"_s);
    EXPECT_EQ(window->size(), QSize(518, 363));
    // Boxes ticked when their keys are missing from the file; the remaining six must start
    // unticked.
    const QSet<QString> ticked = {u"CBPauseOnLoseFocus"_s, u"CBClientChatLogging"_s, u"CBSpellTargetVisuals"_s,
                                  u"CBAutoRunAction"_s,    u"CBBuySellConfirm"_s,    u"CBDebugText"_s,
                                  u"CBEnableHotbar_0"_s,   u"CBShowModebar"_s,       u"CBShowMinimap"_s,
                                  u"CBEnableIntroMovies"_s};
    for (const char* name : kBoxes) {
        SCOPED_TRACE(name);
        EXPECT_EQ(named<QCheckBox>(window, name)->checkState(),
                  ticked.contains(QString::fromLatin1(name)) ? Qt::Checked : Qt::Unchecked);
    }
    EXPECT_EQ(named<QComboBox>(window, "PopupMenuDifficulty")->currentText(), u"Normal"_s);
    EXPECT_EQ(named<QLineEdit>(window, "PlayerFolder")->text(), u"C:\\NWN2Playing"_s);
    EXPECT_FALSE(window->GetDocumentEdited());
    // With nothing edited there is nothing to save, so the button starts disabled.
    EXPECT_FALSE(named(window, "BevelSave")->isEnabled());

    window->SaveDocument();
    const QMap<QString, QString> saved = readWithConfigParser(setPath);
    // Sixteen box keys and PlayerFolder make seventeen. The boxes' defaults are written out
    // although the opened file had none of them.
    EXPECT_EQ(saved.size(), 17);
    EXPECT_EQ(saved.value(u"Main/PlayerFolder"_s), u"C:\\NWN2Playing"_s);
    // The intro movies box is ticked, but its key says "disable", so the stored value is 0.
    EXPECT_EQ(saved.value(u"Display Options/Disable Intro Movies"_s), u"0"_s);
    EXPECT_EQ(saved.value(u"Game Options/Pause On Lose Focus"_s), u"1"_s);
    EXPECT_EQ(saved.value(u"Game Options/Show Health Numbers"_s), u"0"_s);
    EXPECT_EQ(saved.value(u"Game Options/EnableHotbar_3"_s), u"0"_s);
    EXPECT_EQ(saved.value(u"Game Options/ShowMinimap"_s), u"1"_s);
    // Normal is just what the popup shows when the key is missing; no code is saved until the user
    // picks one.
    EXPECT_FALSE(saved.contains(u"Game Options/Difficulty Level"_s));
}

TEST_F(WindDocPlayerCFGTest, DifficultyCodes)
{
    struct Case {
        QByteArray stored;
        QString shown;
    };
    // Codes 1 to 4 have rows of their own. Values outside that range (0 and 5), a word and an
    // empty value are all shown as Normal.
    const Case cases[] = {{"4", u"Very Difficult"_s}, {"3", u"Hardcore"_s}, {"1", u"Easy"_s},      {"2", u"Normal"_s},
                          {"0", u"Normal"_s},         {"5", u"Normal"_s},   {"Hard", u"Normal"_s}, {"", u"Normal"_s}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        WindDocPlayerCFG* window = open("[Game Options]\r\nDifficulty Level=" + c.stored + "\r\n");
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(named<QComboBox>(window, "PopupMenuDifficulty")->currentText(), c.shown);
        // The value stays as it was read: a stored 5 is still 5 while the popup shows Normal, so
        // looking at a set doesn't alter it.
        EXPECT_EQ(window->BaseCFG->Value(u"Game Options"_s, u"Difficulty Level"_s).value_or(QString()),
                  QString::fromLatin1(c.stored))
            << "the load writes nothing";
        // The next case reuses this path, so the window and the controller's state are cleared
        // first.
        delete window;
        DocumentController::reset();
    }
}

TEST_F(WindDocPlayerCFGTest, ChoosingADifficultyStoresItsCode)
{
    WindDocPlayerCFG* window = open("[Game Options]\r\nDifficulty Level=2\r\n");
    ASSERT_NE(window, nullptr);
    auto* popup = named<QComboBox>(window, "PopupMenuDifficulty");
    // Normal is already the current row, and Qt reports no index change for choosing it again, so
    // the document stays unedited.
    popup->setCurrentIndex(popup->findText(u"Normal"_s));
    EXPECT_FALSE(window->GetDocumentEdited());
    popup->setCurrentIndex(popup->findText(u"Very Difficult"_s));
    // The row's code is stored, not its text: Very Difficult becomes 4.
    EXPECT_EQ(window->BaseCFG->Value(u"Game Options"_s, u"Difficulty Level"_s).value_or(QString()), u"4"_s);
    EXPECT_TRUE(window->GetDocumentEdited());
    EXPECT_TRUE(named(window, "BevelSave")->isEnabled());
}

TEST_F(WindDocPlayerCFGTest, IntroMoviesBoxIsInverted)
{
    // The key disables what the box enables, so 1 leaves the box unticked. The first click ticks
    // it and stores 0, the second stores 1 again.
    WindDocPlayerCFG* window = open("[Display Options]\r\nDisable Intro Movies=1\r\n");
    ASSERT_NE(window, nullptr);
    auto* box = named<QCheckBox>(window, "CBEnableIntroMovies");
    EXPECT_EQ(box->checkState(), Qt::Unchecked);
    box->click();
    EXPECT_EQ(window->BaseCFG->Value(u"Display Options"_s, u"Disable Intro Movies"_s).value_or(QString()), u"0"_s);
    box->click();
    EXPECT_EQ(window->BaseCFG->Value(u"Display Options"_s, u"Disable Intro Movies"_s).value_or(QString()), u"1"_s);
}

TEST_F(WindDocPlayerCFGTest, FolderField)
{
    WindDocPlayerCFG* window = open("[Main]\r\nPlayerFolder=/games/p\r\n");
    ASSERT_NE(window, nullptr);
    auto* field = named<QLineEdit>(window, "PlayerFolder");
    // The chooser cancelled: the field stays as it was.
    named<QPushButton>(window, "BtnDialogTLKPath")->click();
    EXPECT_EQ(field->text(), u"/games/p"_s);
    // The chooser is recorded even though it was cancelled, which proves that the button really
    // asked.
    EXPECT_EQ(dialogs().asked.last().text, u"Player Folder"_s);
    EXPECT_FALSE(window->GetDocumentEdited());
    // Typing marks the document edited even when typed back to the stored text.
    field->setFocus();
    // The field passes through a longer text and returns to the old one, so comparing the final
    // text with the stored one would miss the edit.
    QTest::keyClick(field, Qt::Key_A);
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), u"/games/p"_s);
    EXPECT_TRUE(window->GetDocumentEdited());
    EXPECT_TRUE(named(window, "BevelSave")->isEnabled());
}

TEST_F(WindDocPlayerCFGTest, CancelAndClose)
{
    const QByteArray content = "[Game Options]\r\nDebug Text=1\r\n";
    WindDocPlayerCFG* window = open(content);
    ASSERT_NE(window, nullptr);
    // A QPointer becomes null when its object is destroyed, so the test can watch the window go
    // without touching freed memory.
    QPointer<WindDocPlayerCFG> alive(window);
    named<QCheckBox>(window, "CBDebugText")->click();
    named<QPushButton>(window, "BevelCancel")->click();
    // The window need not be gone when the click returns, so events are processed for up to two
    // seconds until it is.
    EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 2000));
    EXPECT_EQ(readFile(setPath), content);
    EXPECT_TRUE(dialogs().asked.isEmpty()) << "Cancel asks nothing";

    // The first window is gone by now, so the same path can be opened again with the original
    // content.
    window = open(content);
    ASSERT_NE(window, nullptr);
    alive = window;
    named<QCheckBox>(window, "CBDebugText")->click();
    // Unlike Cancel, Close saves the change first, as the 0 read back from the file shows.
    named<QPushButton>(window, "BevelClose")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 2000));
    EXPECT_TRUE(dialogs().asked.isEmpty()) << "a saved document closes without a question";
    EXPECT_EQ(readWithConfigParser(setPath).value(u"Game Options/Debug Text"_s), u"0"_s);
}

TEST_F(WindDocPlayerCFGTest, SaveAsLeavesTheOpenedSet)
{
    const QByteArray content = "[Game Options]\r\nDebug Text=1\r\n";
    WindDocPlayerCFG* window = open(content);
    ASSERT_NE(window, nullptr);
    named<QCheckBox>(window, "CBDebugText")->click();
    const QString other = root() + u"Application/Configs/Other.client.cfg"_s;
    // The new path is queued first. After the save the window belongs to that file, and the opened
    // one keeps its original bytes.
    dialogs().answer(other);
    window->SaveDocumentAs();
    EXPECT_EQ(window->title(), u"Other.client.cfg"_s);
    EXPECT_EQ(readWithConfigParser(other).value(u"Game Options/Debug Text"_s), u"0"_s);
    EXPECT_EQ(readFile(setPath), content);
}

TEST_F(WindDocPlayerCFGTest, ImportKeepsTheFolder)
{
    WindDocPlayerCFG* window = open("[Main]\r\nPlayerFolder=/games/p\r\n[Game Options]\r\nDebug Text=1\r\n");
    ASSERT_NE(window, nullptr);
    // The import brings a changed box, a difficulty and a different player folder. The first two
    // must be taken over, but the folder must keep the opened set's value in both the field and
    // BaseCFG.
    writeFile(u"game/nwn2.ini"_s, "[Game Options]\r\nDebug Text=0\r\nDifficulty Level=3\r\n");
    writeFile(u"game/nwn2player.ini"_s, "[Main]\r\nPlayerFolder=/elsewhere\r\n");
    dialogs().answer(root() + u"game/"_s);
    named<QPushButton>(window, "BevelImportSettings")->click();
    EXPECT_EQ(named<QLineEdit>(window, "PlayerFolder")->text(), u"/games/p"_s);
    EXPECT_EQ(window->BaseCFG->Value(u"Main"_s, u"PlayerFolder"_s).value_or(QString()), u"/games/p"_s);
    EXPECT_EQ(named<QCheckBox>(window, "CBDebugText")->checkState(), Qt::Unchecked);
    EXPECT_EQ(named<QComboBox>(window, "PopupMenuDifficulty")->currentText(), u"Hardcore"_s);
    EXPECT_EQ(window->BaseCFG->Value(u"Game Options"_s, u"Difficulty Level"_s).value_or(QString()), u"3"_s);
    EXPECT_TRUE(window->GetDocumentEdited());
    // ImportCFG must be false once the import is over.
    EXPECT_FALSE(window->ImportCFG);
    EXPECT_EQ(dialogs().asked.last().text, u"Successfully Imported Settings, Make Sure You Save Document"_s);
}

TEST_F(WindDocPlayerCFGTest, ImportOfNeitherFileRestoresDefaultsSilently)
{
    WindDocPlayerCFG* window = open("[Game Options]\r\nShow Health Numbers=1\r\nDifficulty Level=4\r\n");
    ASSERT_NE(window, nullptr);
    // An unrelated file makes the folder exist while it holds neither of the game's ini files.
    writeFile(u"empty/other.txt"_s, "x");
    dialogs().answer(root() + u"empty/"_s);
    named<QPushButton>(window, "BevelImportSettings")->click();
    // The set was opened with 1 and 4, so the unticked box and Normal show that importing from
    // such a folder resets values and doesn't keep the old ones.
    EXPECT_EQ(named<QCheckBox>(window, "CBShowHealthNumbers")->checkState(), Qt::Unchecked);
    EXPECT_EQ(named<QComboBox>(window, "PopupMenuDifficulty")->currentText(), u"Normal"_s);
    // The folder chooser is recorded too, so the list isn't empty; the loop rules out just entries
    // of the message kind.
    for (const auto& question : std::as_const(dialogs().asked))
        EXPECT_NE(question.kind, u"message"_s);
}

TEST_F(WindDocPlayerCFGTest, UntitledSetStartsFromDefaultsAndSavesWhereChosen)
{
    // The name ending in .client.cfg is given because the general type document/cfg alone doesn't
    // say which settings window is meant.
    DocumentController::NewDocument(u"document/cfg"_s, QString(), u"Fresh.client.cfg"_s);
    auto* window = qobject_cast<WindDocPlayerCFG*>(DocumentController::CurrentDocument());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(named<QCheckBox>(window, "CBDebugText")->checkState(), Qt::Checked);
    EXPECT_FALSE(window->GetDocumentEdited());
    named<QCheckBox>(window, "CBShowHealthNumbers")->click();
    EXPECT_TRUE(window->GetDocumentEdited());
    const QString chosen = root() + u"Fresh.client.cfg"_s;
    // An untitled document has no path yet, so a plain SaveDocument asks for one and takes this
    // answer.
    dialogs().answer(chosen);
    window->SaveDocument();
    EXPECT_FALSE(window->GetDocumentEdited());
    EXPECT_EQ(readWithConfigParser(chosen).value(u"Game Options/Show Health Numbers"_s), u"1"_s);
}

TEST_F(WindDocPlayerCFGTest, RevertReadsTheFileAgain)
{
    WindDocPlayerCFG* window = open("[Game Options]\r\nDebug Text=1\r\n");
    ASSERT_NE(window, nullptr);
    auto* box = named<QCheckBox>(window, "CBDebugText");
    box->click();
    EXPECT_EQ(box->checkState(), Qt::Unchecked);
    // Reverting asks for confirmation, and the Action button agrees to it.
    dialogs().answer(DialogButton::Action);
    window->RevertDocument();
    // The tick, the value in BaseCFG and the edited mark must all return to the file's state
    // together.
    EXPECT_EQ(box->checkState(), Qt::Checked);
    EXPECT_EQ(window->BaseCFG->Value(u"Game Options"_s, u"Debug Text"_s).value_or(QString()), u"1"_s);
    EXPECT_FALSE(window->GetDocumentEdited());
}

} // namespace
