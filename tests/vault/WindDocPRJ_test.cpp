/*
 * Drives project windows through their real controls and checks both the window and the
 * ProjectItem behind it. A typical test gives a project to a window, clicks, types or selects in a
 * control found by object name, then compares the entry's values or its whole JSON text, where a
 * stray write would show. File tests go through DocumentController or SaveDocument, and a dialog's
 * answer must be queued before the call that asks for it. Failure tests damage the input, the
 * read, the permissions or the size limit, then check that the old bytes remain.
 */
#include "WindDocPRJTestSupport.h"
#include "support/FileSizeLimit.h"
#include "support/ReadFault.h"

#include "documents/FileTypes.h"
#include "platform/RuntimeException.h"
#include "web/JSONItem.h"
#include "web/PythonPeer.h"
#include "support/Screenshots.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTextEdit>
#include <QtTest/QTest>

#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace wg {
namespace {

// The exact text of an entry with nothing set. Whole strings are compared with it, so the order of
// the four keys and the lack of blanks count; flag, language and properties members appear once
// something is written to them.
const QString kEmptyProject = uR"({"projectname":"","category":"","submitted":"","updated":""})"_s;
// The JSON text of an empty project with one more member.
QString emptyProjectWith(const QString& member)
{
    // Dropping the last character removes the closing brace, which is put back after the new
    // member. The member brings its own quotes and no leading comma: "flag":{} gives
    // {...,"updated":"","flag":{}}.
    return kEmptyProject.chopped(1) + u',' + member + u'}';
}

// ---- Loading and saving --------------------------------------------------------------------------

TEST_F(WindDocPRJTest, ProjectFilesLoadWhateverTheirLineEnds)
{
    // The break inside the description is a JSON escape, a backslash and an n, not a line end
    // byte. The replacements below therefore leave it alone, and the same two-line description is
    // expected from each variant.
    const QByteArray lf = "{\n\"projectname\":\"Castle Keep\",\n\"category\":\"module\",\n\"vaultid\":\"12\",\n"
                          "\"description\":\"Two\\nlines\",\n\"flag\":{\"horror\":\"true\"}\n}";
    QByteArray crlf = lf;
    crlf.replace("\n", "\r\n");
    QByteArray cr = lf;
    cr.replace("\n", "\r");
    struct Case {
        QString name;
        QByteArray bytes;
    };
    // The last case puts blanks, a tab and a CRLF before the brace, so a project cannot be
    // recognised by its first byte alone.
    const Case cases[] = {{u"lf.prj"_s, lf}, {u"crlf.prj"_s, crlf}, {u"cr.prj"_s, cr}, {u"blanks.prj"_s, "  \r\n\t " + lf}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = writeFile(c.name, c.bytes);
        DocumentController::OpenDocument(path);
        auto* w = qobject_cast<WindDocPRJ*>(DocumentController::registeredWindow(path));
        ASSERT_NE(w, nullptr);
        // The controller made this window, so it is handed to the fixture here, once it is known
        // to exist, to be deleted with the others.
        keep(w);
        EXPECT_EQ(control<QLineEdit>(w, u"TFProjectName"_s)->text(), u"Castle Keep"_s);
        EXPECT_EQ(control<QComboBox>(w, u"PMCategory"_s)->currentText(), u"module"_s);
        EXPECT_EQ(control<QLineEdit>(w, u"TFVaultId"_s)->text(), u"12"_s);
        // The file has a vaultid but no id, and the missing number is shown as 0, not as a blank.
        EXPECT_EQ(control<QLineEdit>(w, u"TFId"_s)->text(), u"0"_s);
        EXPECT_EQ(control<QTextEdit>(w, u"TFDescription"_s)->toPlainText(), u"Two\nlines"_s);
        EXPECT_TRUE(control<QCheckBox>(w, u"CBHorror"_s)->isChecked());
        // Filling the controls fires their change handlers, and loading must not leave the
        // document marked by them.
        EXPECT_FALSE(w->IsDocumentEdited());
        EXPECT_EQ(w->title(), c.name);
    }
}

// Text that does not look like JSON is no error: it opens as an empty project, unlike the broken
// JSON in the next test, which is refused.
TEST_F(WindDocPRJTest, OtherTextOpensAnEmptyProjectAndOlderVaultPagesAreRead)
{
    const QString notes = writeFile(u"notes.prj"_s, "just some notes\n");
    DocumentController::OpenDocument(notes);
    auto* w = qobject_cast<WindDocPRJ*>(DocumentController::registeredWindow(notes));
    ASSERT_NE(w, nullptr);
    keep(w);
    ASSERT_TRUE(w->project());
    EXPECT_EQ(w->getContents(), kEmptyProject);
    // An empty category is shown as the popup's first row, while the entry itself keeps the empty
    // text.
    EXPECT_EQ(control<QComboBox>(w, u"PMCategory"_s)->currentText(), u"Select..."_s);

    // A saved page of the older vault, opened as a project document.
    const QString page = writeFile(u"entry.html"_s,
                                   "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html>"
                                   "<!------Start of Data ?UID=77&WHICHSECTION=Modules&<!------End of Data---></html>");
    // The window is built by hand here, so the two loading steps are called in their order:
    // Constructor gives it the path and the type, then DocumentDidLoad reads the page.
    WindDocPRJ* fromPage = keep(new WindDocPRJ);
    fromPage->Constructor(page, &FileTypes::DocumentPrj());
    EXPECT_TRUE(fromPage->DocumentDidLoad());
    // In the page, 77 occurs just once, as the UID in the start marker, so the field proves that
    // the marker was read.
    EXPECT_EQ(control<QLineEdit>(fromPage, u"TFVaultId"_s)->text(), u"77"_s);
    EXPECT_FALSE(fromPage->IsDocumentEdited());
}

TEST_F(WindDocPRJTest, DamagedProjectFilesAreRefusedWithTheirReasonShown)
{
    // A string cut short, a member without a value and a mismatched bracket. Each has a brace as
    // its first character after blanks, which sets it apart from the plain notes that open as an
    // empty project.
    for (const QByteArray& bytes : {QByteArray("{\"projectname\":\"Castle"), QByteArray("{\"flag\":{\"horror\":}}"),
                                    QByteArray("  {]")}) {
        SCOPED_TRACE(bytes.toStdString());
        const QString path = writeFile(u"damaged.prj"_s, bytes);
        // The record of questions grows over the whole test, so it is emptied for each pass; a
        // size of 1 then means exactly one message for this file.
        dialogs().asked.clear();
        // The parse error has to be caught and shown inside OpenDocument, because nothing may
        // reach the caller.
        EXPECT_NO_THROW(DocumentController::OpenDocument(path));
        ASSERT_EQ(dialogs().asked.size(), 1);
        EXPECT_EQ(dialogs().asked.first().kind, u"message"_s);
        EXPECT_FALSE(dialogs().asked.first().text.isEmpty());
        // A refused file must leave no window registered, or a later opening of the same path
        // would find that window.
        EXPECT_EQ(DocumentController::registeredWindow(path), nullptr);
        EXPECT_EQ(readFile(path), bytes);
    }
}

// A project file whose read fails part-way (a bad stretch of the disk) is
// refused with the system's reason, never shown as the part that came.
TEST_F(WindDocPRJTest, AProjectFileThatCannotBeReadWholeIsRefused)
{
    // The long description makes the file a little over 20000 bytes, so a fault at half its size
    // strikes after about 10000 good bytes, in the middle of a string.
    const QByteArray bytes = emptyProjectWith(u"\"description\":\""_s + QString(20000, u'd') + u'"').toUtf8();
    const QString path = writeFile(u"castle.prj"_s, bytes);
    for (const test::ReadFault::Kind kind : {test::ReadFault::Error, test::ReadFault::Short}) {
        // The fault lasts for one pass of the loop. It has to be gone before the final readFile,
        // which needs the whole file to compare it.
        const test::ReadFault fault(path, bytes.size() / 2, kind);
        dialogs().asked.clear();
        EXPECT_NO_THROW(DocumentController::OpenDocument(path));
        ASSERT_EQ(dialogs().asked.size(), 1);
        // Both kinds of fault expect the same message: a read that merely ends early is reported
        // with the EIO text too. The text is taken from strerror, as its wording depends on the
        // system.
        EXPECT_EQ(dialogs().asked.first().text, u"The file \"castle.prj\" could not be read: "_s
                                                    + QString::fromLocal8Bit(std::strerror(EIO)) + u'.');
        EXPECT_EQ(DocumentController::registeredWindow(path), nullptr);
    }
    EXPECT_EQ(readFile(path), bytes);
}

TEST_F(WindDocPRJTest, SavedFilesAreJsonWithCrLfAndNoFinalLineEnd)
{
    auto project = std::make_shared<ProjectItem>();
    project->setProjectName(u"Castle Keep"_s);
    project->setDescription(u"First line\nSecond line"_s);
    project->setFlagValue(u"sp"_s, true);
    project->setFlagValue(u"mp"_s, false);
    project->setPropertyValue(u"scope"_s, u"Large"_s);
    WindDocPRJ* w = windowWith(project);
    const QString path = root() + u"castle.prj"_s;
    // The window has no file yet, so SaveDocument asks for a path, and this queued answer supplies
    // it.
    dialogs().answer(QVariant(path));
    w->SaveDocument();
    EXPECT_FALSE(w->IsDocumentEdited());
    EXPECT_EQ(w->title(), u"castle.prj"_s);
    const QByteArray bytes = readFile(path);
    EXPECT_FALSE(bytes.endsWith('\n'));
    // The counts agree only if each line feed follows a carriage return; a single bare line feed
    // would make the first count larger.
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
    EXPECT_EQ(QString::fromUtf8(bytes), project->toJSONstring());
    // The skip leaves the test at once, so it stands after the byte checks, which then also run on
    // a machine without python3.
    if (!test::havePython())
        GTEST_SKIP() << "python3 is not installed";
    // A second JSON reader confirms the file. Python refuses raw line breaks inside strings, so
    // the description's break must have been escaped. The flags print as "true false" in lower
    // case because they are stored as text; JSON booleans would print as True and False. The path
    // goes in through standard input as one line.
    const std::optional<QByteArray> read = test::runPython(
        u"import json,sys; p=json.load(open(sys.stdin.readline().strip(), encoding='utf-8'));"
        "print(p['projectname']); print(p['description'].replace('\\n','|')); print(p['flag']['sp'], p['flag']['mp']);"
        "print(p['properties']['scope'])"_s,
        path.toUtf8() + '\n');
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, "Castle Keep\nFirst line|Second line\ntrue false\nLarge\n");
}

TEST_F(WindDocPRJTest, SavingWithoutAProjectOrOverAFolderFails)
{
    // No contents are ever set here, so the window has a type but no project to write.
    WindDocPRJ* empty = keep(new WindDocPRJ);
    empty->Constructor(QString(), &FileTypes::DocumentPrj());
    empty->SetDocumentEdited(true);
    // Taken before the attempt, to show that a failed save does not rename the document after the
    // path chosen in the dialog.
    const QString name = empty->DocumentName();
    const QString path = root() + u"nothing.prj"_s;
    dialogs().answer(QVariant(path));
    empty->SaveDocument();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(empty->IsDocumentEdited());
    EXPECT_EQ(empty->DocumentName(), name);

    // A target that is a folder cannot be written: it stays as it was.
    auto project = std::make_shared<ProjectItem>();
    project->setProjectName(u"New"_s);
    WindDocPRJ* w = windowWith(project);
    w->SetDocumentEdited(true);
    // Writing a file below taken.prj turns that name into a folder, and the file inside it shows
    // afterwards whether the folder was replaced.
    const QString folder = writeFile(u"taken.prj/inside.txt"_s, "kept");
    dialogs().answer(QVariant(root() + u"taken.prj"_s));
    w->SaveDocument();
    // The mark must survive a failed save, as it is what tells the user that the changes are not
    // on disk.
    EXPECT_TRUE(w->IsDocumentEdited());
    EXPECT_EQ(readFile(folder), "kept");
    EXPECT_TRUE(QFileInfo(root() + u"taken.prj"_s).isDir());

}

// Neither the folder nor the file may be written (a writable file in a
// locked folder is written in place).
TEST_F(WindDocPRJTest, ASaveTheFolderRefusesKeepsTheOldFile)
{
    auto project = std::make_shared<ProjectItem>();
    project->setProjectName(u"New"_s);
    WindDocPRJ* w = windowWith(project);
    w->SetDocumentEdited(true);
    const QString old = writeFile(u"locked/old.prj"_s, "{\"projectname\":\"Old\"}");
    // The file is written first and locked afterwards, then its folder. The folder keeps its
    // execute right, without which the old file could not even be reached for the comparison.
    QFile::setPermissions(old, QFileDevice::ReadOwner);
    QFile::setPermissions(root() + u"locked"_s, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // An account such as root can write whatever the permission bits say, and the save would then
    // succeed. The attempt to create a file detects this, removes what it made and skips the test.
    if (QFile probe(root() + u"locked/probe"_s); probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    }
    dialogs().answer(QVariant(old));
    w->SaveDocument();
    // Entries can be removed only from a writable folder, so the right is given back before the
    // temporary root is cleaned up.
    QFile::setPermissions(root() + u"locked"_s, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(readFile(old), "{\"projectname\":\"Old\"}");
    EXPECT_TRUE(w->IsDocumentEdited());
}

TEST_F(WindDocPRJTest, ASaveOnAFullDiskSaysSoAndKeepsTheOldFile)
{
    auto project = std::make_shared<ProjectItem>();
    // With a name of 6000 characters the JSON cannot fit under the limit of 2048 bytes set below,
    // so the save must break off part-way.
    project->setProjectName(QString(6000, u'p'));
    WindDocPRJ* w = windowWith(project);
    w->SetDocumentEdited(true);
    const QString old = writeFile(u"full/old.prj"_s, "{\"projectname\":\"Old\"}");
    dialogs().answer(QVariant(old));
    {
        // The limit covers the save alone and ends with this block, before the checks and the test
        // output.
        const FileSizeLimit full(2048);
        w->SaveDocument();
    }
    EXPECT_EQ(readFile(old), "{\"projectname\":\"Old\"}");
    EXPECT_TRUE(w->IsDocumentEdited());
    // Stops the test when nothing was asked, since last() needs a list that is not empty.
    ASSERT_FALSE(dialogs().asked.isEmpty());
    EXPECT_TRUE(dialogs().asked.last().text.startsWith(u"The project could not be saved. "_s));
    // This is the system's text for EFBIG, the error that a file size limit raises, so the message
    // must carry the actual cause after its fixed first sentence.
    EXPECT_TRUE(dialogs().asked.last().text.contains(u"File too large"_s)) << dialogs().asked.last().text.toStdString();
}

// ---- Contents ----------------------------------------------------------------------------------

TEST_F(WindDocPRJTest, AVaultListEntryIsSharedAndItsDisplayWritesNothing)
{
    auto project = std::make_shared<ProjectItem>();
    project->setProjectName(u"Castle Keep"_s);
    project->setCategory(u"model"_s);
    project->setPropertyValue(u"trickstraps"_s, u"Moderate"_s);
    project->setFlagValue(u"sp"_s, true);
    const QString before = project->toJSONstring();
    // Opens the entry as a new document: the path is empty and the title is given separately, so
    // the window has a name before any file exists.
    DocumentController::NewDocument(u"document/prj"_s, QString(), project->ProjectName() + u".prj"_s);
    auto* w = qobject_cast<WindDocPRJ*>(DocumentController::CurrentDocument());
    ASSERT_NE(w, nullptr);
    keep(w);
    w->setContents(project);
    EXPECT_EQ(project->toJSONstring(), before);
    // The mark is expected although the entry's text has not changed: here it belongs to the new
    // document and not to an altered value.
    EXPECT_TRUE(w->IsDocumentEdited());
    EXPECT_EQ(w->title(), u"Castle Keep.prj"_s);
    // Compares the pointers, so an equal copy would fail: window and list must hold the same
    // object.
    EXPECT_EQ(w->project(), project);

    // Values no row holds are appended after one separator and chosen.
    auto* category = control<QComboBox>(w, u"PMCategory"_s);
    EXPECT_EQ(category->currentText(), u"model"_s);
    // The popup has 20 rows of its own, 0 to 19. The separator takes row 20 and "model" row 21,
    // which makes 22. Row 5 reads "model " with a trailing blank, so it does not match "model" and
    // must not be chosen in its place.
    EXPECT_EQ(category->count(), 22);
    EXPECT_EQ(category->itemText(20), u"-"_s);
    EXPECT_EQ(category->itemText(5), u"model "_s);
    auto* traps = control<QComboBox>(w, u"PMTricksTraps"_s);
    EXPECT_EQ(traps->currentText(), u"Moderate"_s);
    // The same rule with a shorter list: 6 own rows, one separator and "Moderate" give 8.
    EXPECT_EQ(traps->count(), 8);

    // An edit reaches the shared entry at once.
    auto* name = control<QLineEdit>(w, u"TFProjectName"_s);
    // Moves the cursor to the end without selecting, so that the typed keys extend the name and do
    // not replace it.
    name->end(false);
    QTest::keyClicks(name, u" II"_s);
    EXPECT_EQ(project->ProjectName(), u"Castle Keep II"_s);
    // The title follows the document's name and not the project's, so typing in the field leaves
    // it alone.
    EXPECT_EQ(w->title(), u"Castle Keep.prj"_s);

    // A new display marks nothing edited and writes nothing.
    w->SetDocumentEdited(false);
    const QString shown = project->toJSONstring();
    w->DisplayProjectItemData();
    EXPECT_FALSE(w->IsDocumentEdited());
    EXPECT_EQ(project->toJSONstring(), shown);
    // Still 22: the added value must not be appended a second time when the same entry is
    // displayed again.
    EXPECT_EQ(category->count(), 22);
}

TEST_F(WindDocPRJTest, WithoutAProjectNothingIsStoredOrMarked)
{
    // The window is used as constructed, without setContents, so the handlers run with no entry to
    // write to.
    WindDocPRJ* w = keep(new WindDocPRJ);
    control<QCheckBox>(w, u"CBHorror"_s)->click();
    QTest::keyClicks(control<QLineEdit>(w, u"TFVaultId"_s), u"12"_s);
    control<QComboBox>(w, u"PMScope"_s)->setCurrentIndex(2);
    control<QPushButton>(w, u"BevelButton5"_s)->click();
    EXPECT_FALSE(w->IsDocumentEdited());
    EXPECT_FALSE(w->project());
    // No project gives an empty text, which differs from the JSON of an empty project.
    EXPECT_EQ(w->getContents(), QString());
    // The window is never shown, so isVisible() would be false for any child. isVisibleTo() asks
    // whether the group would appear if the window did.
    EXPECT_FALSE(control<QGroupBox>(w, u"GroupDownloads"_s)->isVisibleTo(w));
}

// ---- The bound controls --------------------------------------------------------------------------

TEST_F(WindDocPRJTest, EveryFlagBoxWritesExactlyItsKey)
{
    struct Case {
        const char* box;
        const char* key;
    };
    // The keys are spelled out because they cannot be derived from the box names: CBComedyLight
    // writes "comedylighthearted", CBStoneRecall "stonerecalltownportal", and CBRedistribBasis
    // "redistribasis" with a single b. They are part of the saved file, so a changed spelling
    // would lose the flag in existing projects.
    const Case cases[] = {
        {"CBNWN1", "nwn1"}, {"CBNWN2", "nwn2"},
        {"CBTacticalAction", "tacticalaction"}, {"CBRoleplay", "roleplay"}, {"CBRomance", "romance"},
        {"CBMoralChoice", "moralchoice"}, {"CBComedyLight", "comedylighthearted"}, {"CBUnrealistic", "unrealistic"},
        {"CBMysteryPuzzle", "mysterypuzzle"}, {"CBHorror", "horror"}, {"CBAnime", "anime"},
        {"CBWorldmap", "worldmap"}, {"CBCreaturesClothes", "creaturesclothes"}, {"CBOverlandMap", "overlandmap"},
        {"CBPrefabBuilderResources", "prefabbuilderresources"}, {"CBPlaceables", "placeables"},
        {"CBInteriors", "interiors"}, {"CBExteriors", "exteriors"}, {"CBCrafting", "crafting"},
        {"CBSP", "sp"}, {"CBMP", "mp"}, {"CBDMFriendly", "dmfriendly"}, {"CBDMNeeded", "dmneeded"}, {"CBPW", "pw"},
        {"CBPerformanceOpt", "performanceopt"}, {"CBCompanions", "companions"},
        {"CBCompanionFriendly", "companionfriendly"}, {"CBPlayerCreatedParty", "playercreatedparty"},
        {"CBGamePlayEffectsChanges", "gameplayeffectschanges"},
        {"CBAdultNSFW", "adultnsfw"}, {"CBCompilation", "compilation"}, {"CBStoneRecall", "stonerecalltownportal"},
        {"CBLoreFriendly", "lorefriendly"}, {"CBLoreUnfriendly", "loreunfriendly"}, {"CBDialogs", "dialogs"},
        {"CBUserInterfaces", "userinterfaces"}, {"CBSozPartyChat", "sozpartychat"}, {"CBCutscenes", "cutscenes"},
        {"CBEnvironmental", "environmental"}, {"CBWater", "water"}, {"CBDayNight", "daynight"}, {"CBSky", "sky"},
        {"CBSurvival", "survival"}, {"CBWeather", "weather"}, {"CBOtherEnviro", "otherenviro"},
        {"CBAudio", "audio"}, {"CBMusic", "music"}, {"CBSoundFX", "soundfx"}, {"CBVoicesVo", "voicesvo"},
        {"CBTutorials", "tutorials"}, {"CBModdersTutorial", "modderstutorial"},
        {"CBPlayersTutorial", "playerstutorial"}, {"CBDMTutorial", "dmtutorial"},
        {"CBUtilities", "utilities"}, {"CBModdersUtility", "moddersutility"}, {"CBPlayersUtility", "playersutility"},
        {"CBDMUtility", "dmutility"},
        {"CBRedistribBasis", "redistribasis"}, {"CBRedistribWithModif", "redistribwithmodif"},
        {"CBAllowDistribInOthers", "allowdistribinothers"},
        {"CBAllowConversionToOtherGames", "allowconversiontoothergames"}, {"CBOpenandFree", "openandfree"},
        {"CBRequestNotification", "requestnotification"}, {"CBRequirePermission", "requirepermission"},
    };
    // Guards the table itself: a row lost in an edit would otherwise leave its box untested
    // without a sign.
    ASSERT_EQ(std::size(cases), 64u);
    WindDocPRJ* w = keep(new WindDocPRJ);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        // The window is reused, but each box gets a fresh entry, so the JSON text can hold only
        // what this box wrote.
        auto project = std::make_shared<ProjectItem>();
        w->setContents(project);
        w->SetDocumentEdited(false);
        auto* box = control<QCheckBox>(w, QString::fromLatin1(c.box));
        ASSERT_FALSE(box->isChecked());
        box->click();
        EXPECT_TRUE(w->IsDocumentEdited());
        const QString key = QString::fromLatin1(c.key);
        // The whole text is compared, so a box that wrote a second key, or the wrong one, fails
        // here.
        EXPECT_EQ(project->toJSONstring(), emptyProjectWith(u"\"flag\":{\""_s + key + u"\":\"true\"}"_s));
        // Cleared between the clicks, so that unticking has to set the mark by itself.
        w->SetDocumentEdited(false);
        box->click();
        EXPECT_TRUE(w->IsDocumentEdited());
        // Unticking stores the text "false" and keeps the key. "Not set" and "set to false"
        // therefore remain different in the file.
        EXPECT_EQ(project->toJSONstring(), emptyProjectWith(u"\"flag\":{\""_s + key + u"\":\"false\"}"_s));
        // Shown again from the entry: ticked exactly when its flag is true.
        project->setFlagValue(key, true);
        w->DisplayProjectItemData();
        // The second click left the box unticked, so this tick can only come from the display of
        // the changed entry.
        EXPECT_TRUE(box->isChecked());
    }
}

TEST_F(WindDocPRJTest, LanguageBoxesWriteTheirWords)
{
    const std::pair<const char*, const char*> cases[] = {
        {"CBLangEnglish", "english"}, {"CBLangFrench", "french"}, {"CBLangGerman", "german"},
        {"CBLangItalian", "italian"}, {"CBLangSpanish", "spanish"}, {"CBLangPolish", "polish"},
        {"CBLangKorean", "korean"}, {"CBLangChinese", "chinese"}, {"CBLangJapanese", "japanese"},
        {"CBLangRussian", "russian"}, {"CBLangOther", "other"},
    };
    WindDocPRJ* w = keep(new WindDocPRJ);
    for (const auto& [boxName, word] : cases) {
        SCOPED_TRACE(boxName);
        auto project = std::make_shared<ProjectItem>();
        w->setContents(project);
        w->SetDocumentEdited(false);
        auto* box = control<QCheckBox>(w, QString::fromLatin1(boxName));
        box->click();
        // The second click brings the box back to unticked, yet its word stays in the entry with
        // "false", as with the flags.
        box->click();
        EXPECT_TRUE(w->IsDocumentEdited());
        EXPECT_EQ(project->toJSONstring(),
                  emptyProjectWith(u"\"language\":{\""_s + QString::fromLatin1(word) + u"\":\"false\"}"_s));
    }
}

TEST_F(WindDocPRJTest, RatingPopupsStoreTheirRowOrTheEmptyTextForNA)
{
    const std::pair<const char*, const char*> cases[] = {
        {"PMScope", "scope"}, {"PMContent", "content"}, {"PMTricksTraps", "trickstraps"},
        {"PMRolePlay", "roleplay"}, {"PMHackSlash", "hackslash"}, {"PMMagicLevel", "magiclevel"},
        {"PMTreasure", "treasure"},
    };
    WindDocPRJ* w = keep(new WindDocPRJ);
    for (const auto& [popupName, key] : cases) {
        SCOPED_TRACE(popupName);
        auto project = std::make_shared<ProjectItem>();
        w->setContents(project);
        w->SetDocumentEdited(false);
        auto* popup = control<QComboBox>(w, QString::fromLatin1(popupName));
        // A property that the entry lacks is shown as NA, the first row.
        EXPECT_EQ(popup->currentText(), u"NA"_s);
        // The last row is reached through the count, as the popups need not be equally long.
        popup->setCurrentIndex(popup->count() - 1);
        EXPECT_TRUE(w->IsDocumentEdited());
        EXPECT_EQ(project->PropertyValue(QString::fromLatin1(key)), popup->itemText(popup->count() - 1));
        // Going back to NA stores the empty text, not the letters "NA", and the key stays among
        // the properties.
        popup->setCurrentIndex(0);
        EXPECT_EQ(project->toJSONstring(),
                  emptyProjectWith(u"\"properties\":{\""_s + QString::fromLatin1(key) + u"\":\"\"}"_s));
    }
    // The rating and the tag of the same name are two values.
    auto project = std::make_shared<ProjectItem>();
    w->setContents(project);
    control<QComboBox>(w, u"PMRolePlay"_s)->setCurrentIndex(5);
    EXPECT_EQ(project->PropertyValue(u"roleplay"_s), u"Heavy"_s);
    // The rating is kept under "properties" and the tag under "flag", so the shared key "roleplay"
    // does not collide. Choosing Heavy must leave the tag's box unticked.
    EXPECT_FALSE(project->FlagValue(u"roleplay"_s));
    EXPECT_FALSE(control<QCheckBox>(w, u"CBRoleplay"_s)->isChecked());
}

TEST_F(WindDocPRJTest, TextFieldsStoreAsTheEntryReadsThem)
{
    // Each row names a field, the keys typed into it and a function that reads the value back
    // through the entry, so the check covers the conversion too.
    struct Case {
        const char* field;
        QString typed;
        std::function<QString(ProjectItem&)> stored;
        QString expected;
    };
    // The numeric fields take leading digits: "12x" reads as 12 and "x12" as 0. Levels and counts
    // are kept as text, so "abc" stays "abc" and "30 " keeps its trailing blank.
    const Case cases[] = {
        {"TFProjectName", u"Castle"_s, [](ProjectItem& p) { return p.ProjectName(); }, u"Castle"_s},
        {"TFVaultId", u"12x"_s, [](ProjectItem& p) { return QString::number(p.VaultId()); }, u"12"_s},
        {"TFVaultId", u"x12"_s, [](ProjectItem& p) { return QString::number(p.VaultId()); }, u"0"_s},
        {"TFNexusId", u"34"_s, [](ProjectItem& p) { return QString::number(p.NexusId()); }, u"34"_s},
        {"TFZRPId", u"56"_s, [](ProjectItem& p) { return QString::number(p.ZRPId()); }, u"56"_s},
        {"TFMinLevel", u"abc"_s, [](ProjectItem& p) { return p.LevelMin(); }, u"abc"_s},
        {"TFMaxLevel", u"2"_s, [](ProjectItem& p) { return p.LevelMax(); }, u"2"_s},
        {"TFMinNumPlayers", u"1"_s, [](ProjectItem& p) { return p.MinNumPlayers(); }, u"1"_s},
        {"TFMaxNumPlayers", u"64"_s, [](ProjectItem& p) { return p.MaxNumPlayers(); }, u"64"_s},
        {"TFNumberPlayers", u"1-4"_s, [](ProjectItem& p) { return p.PropertyValue(u"numberplayers"_s); }, u"1-4"_s},
        {"TFNumberAreas", u"30 "_s, [](ProjectItem& p) { return p.PropertyValue(u"numberareas"_s); }, u"30 "_s},
    };
    WindDocPRJ* w = keep(new WindDocPRJ);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        auto project = std::make_shared<ProjectItem>();
        w->setContents(project);
        w->SetDocumentEdited(false);
        auto* field = control<QLineEdit>(w, QString::fromLatin1(c.field));
        // Typed keys are inserted into the text already shown, so the field is emptied first.
        field->clear();
        QTest::keyClicks(field, c.typed);
        EXPECT_TRUE(w->IsDocumentEdited());
        EXPECT_EQ(c.stored(*project), c.expected);
    }
    // The description keeps its text, not its styles.
    auto project = std::make_shared<ProjectItem>();
    w->setContents(project);
    // Setting rich text fires the same change handler as typing. Two paragraphs, one of them
    // partly bold, come out as plain text with a single line feed between them.
    control<QTextEdit>(w, u"TFDescription"_s)->setHtml(u"<p><b>Bold</b> start</p><p>next</p>"_s);
    EXPECT_EQ(project->Description(), u"Bold start\nnext"_s);
}

TEST_F(WindDocPRJTest, HeaderPopupsStoreCategoryWordsAndVaultIdentifiers)
{
    auto project = std::make_shared<ProjectItem>();
    WindDocPRJ* w = windowWith(project);
    auto* category = control<QComboBox>(w, u"PMCategory"_s);
    // findText matches the whole text, so the trailing blank is needed here. The entry receives
    // the row exactly as it is spelled, blank included.
    category->setCurrentIndex(category->findText(u"model "_s));
    EXPECT_EQ(project->Category(), u"model "_s);
    category->setCurrentIndex(category->findText(u"tool"_s));
    EXPECT_EQ(project->Category(), u"tool"_s);
    // The first row is a prompt and stands for no category, so it stores the empty text.
    category->setCurrentIndex(0);
    EXPECT_EQ(project->Category(), QString());

    auto* vault = control<QComboBox>(w, u"PMVaultCategory"_s);
    EXPECT_EQ(vault->count(), 69);
    // Shown text and stored value differ in this popup: "NWN1 Modules" is stored as "Modules". The
    // rows must therefore stay matched to their identifiers when the list changes.
    vault->setCurrentIndex(vault->findText(u"NWN1 Modules"_s));
    EXPECT_EQ(project->VaultCategory(), u"Modules"_s);
    vault->setCurrentIndex(0);
    EXPECT_EQ(project->VaultCategory(), QString());
    // Separator lines cannot be chosen.
    auto* rows = qobject_cast<QStandardItemModel*>(vault->model());
    ASSERT_NE(rows, nullptr);
    EXPECT_FALSE(rows->item(1)->isEnabled());
    EXPECT_TRUE(rows->item(2)->isEnabled());
}

TEST_F(WindDocPRJTest, DisabledHeaderFieldsStoreWhatTheirHandlersName)
{
    auto project = std::make_shared<ProjectItem>();
    project->setAuthor(u"Kestin"_s);
    WindDocPRJ* w = windowWith(project);
    EXPECT_EQ(control<QLineEdit>(w, u"TFAuthor"_s)->text(), u"Kestin"_s);
    // Disabled fields take no keys, but setText still sends textChanged, so the handlers run. The
    // author's handler marks the document and leaves the entry's author as it was.
    control<QLineEdit>(w, u"TFAuthor"_s)->setText(u"Someone"_s);
    EXPECT_TRUE(w->IsDocumentEdited());
    EXPECT_EQ(project->Author(), u"Kestin"_s);

    control<QLineEdit>(w, u"TFVaultVotes"_s)->setText(u"12"_s);
    control<QLineEdit>(w, u"TFVaultRating"_s)->setText(u"9.5"_s);
    EXPECT_EQ(project->PropertyValue(u"vaultvotes"_s), u"12"_s);
    EXPECT_EQ(project->VaultRating(), u"9.5"_s);

    // The dates are written when the field loses the focus, not on each change.
    auto* submitted = control<QLineEdit>(w, u"TFSubmitted"_s);
    // Cleared first, because the changes above have already set the mark and would hide a missing
    // one here.
    w->SetDocumentEdited(false);
    submitted->setText(u"2010-05-06 07:08:09"_s);
    EXPECT_TRUE(w->IsDocumentEdited());
    EXPECT_EQ(project->Submitted(), QString());
    // A disabled field cannot receive the focus and so cannot lose it; the handler is called
    // directly.
    w->TFSubmitted_LostFocus();
    EXPECT_EQ(project->Submitted(), u"2010-05-06 07:08:09"_s);
    submitted->setText(u"no date"_s);
    w->TFSubmitted_LostFocus();
    // Text that is not a date is not stored, and the last good date stays in the entry.
    EXPECT_EQ(project->Submitted(), u"2010-05-06 07:08:09"_s);
    control<QLineEdit>(w, u"TFModified"_s)->setText(u"2011-01-02 03:04:05"_s);
    w->TFModified_LostFocus();
    // The field is named for "modified", while its value goes to the entry's "updated" member.
    EXPECT_EQ(project->Updated(), u"2011-01-02 03:04:05"_s);
}

TEST_F(WindDocPRJTest, OuterControlsOnlyMarkTheDocumentEdited)
{
    auto project = std::make_shared<ProjectItem>();
    project->setProjectName(u"Castle"_s);
    WindDocPRJ* w = windowWith(project);
    const QString before = project->toJSONstring();
    // The popups, the check box and the buttons come first and must not even set the mark; the
    // text fields further down do set it.
    for (const char* name : {"KeyAbilityPopup", "KeyAbilityPopup212121", "KeyAbilityPopup2121211", "KeyAbilityPopup21212111"})
        control<QComboBox>(w, QString::fromLatin1(name))->setCurrentIndex(2);
    control<QCheckBox>(w, u"CheckBox58"_s)->click();
    control<QComboBox>(w, u"ComboBox1"_s)->setCurrentIndex(3);
    for (const char* name : {"BevelButton4", "BevelButton1", "BevelButton2"})
        control<QPushButton>(w, QString::fromLatin1(name))->click();
    EXPECT_FALSE(w->IsDocumentEdited());
    for (const char* name : {"NameField11112", "NameField11412", "NameField1132", "NameField113", "NameField1131",
                             "NameField114122", "NameField1141221"}) {
        SCOPED_TRACE(name);
        // Reset for each field, so that one field's mark cannot stand in for another's.
        w->SetDocumentEdited(false);
        QTest::keyClicks(control<QLineEdit>(w, QString::fromLatin1(name)), u"7"_s);
        EXPECT_TRUE(w->IsDocumentEdited());
    }
    // Compared once at the end, for both groups together: none of these controls may write to the
    // entry.
    EXPECT_EQ(project->toJSONstring(), before);
}

TEST_F(WindDocPRJTest, TheFormHasItsInitialStates)
{
    WindDocPRJ* w = keep(new WindDocPRJ);
    // The search also returns the widgets that Qt builds inside its own controls, so the number is
    // a lower bound and not an exact count.
    EXPECT_EQ(w->findChildren<QWidget*>().size() >= 198, true);
    EXPECT_EQ(control<QComboBox>(w, u"KeyAbilityPopup"_s)->currentText(), u"Role-play"_s);
    EXPECT_EQ(control<QComboBox>(w, u"KeyAbilityPopup211"_s)->currentText(), u"1.69"_s);
    // An index of -1 means that no row is chosen, which is why the text is empty as well.
    EXPECT_EQ(control<QComboBox>(w, u"ComboBox1"_s)->currentIndex(), -1);
    EXPECT_EQ(control<QComboBox>(w, u"ComboBox1"_s)->currentText(), QString());
    auto* tabs = control<QTabWidget>(w, u"TabPanel1"_s);
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles.append(tabs->tabText(i));
    EXPECT_EQ(titles, (QStringList{u"Description"_s, u"Tags"_s, u"Categories"_s, u"Files"_s, u"Usage Rights"_s}));
    EXPECT_EQ(tabs->currentIndex(), 0);
    // The Tags page is expected to have no child objects at all, so a control placed on it would
    // fail here.
    EXPECT_TRUE(tabs->widget(1)->children().isEmpty());
    for (const char* name : {"TFAuthor", "TFSubmitted", "TFModified", "TFVaultVotes", "TFVaultRating", "TFId"})
        EXPECT_FALSE(control<QLineEdit>(w, QString::fromLatin1(name))->isEnabled()) << name;
    EXPECT_TRUE(control<QLineEdit>(w, u"TFId"_s)->isReadOnly());
    EXPECT_EQ(control<QPushButton>(w, u"BTLockDownloadFields"_s)->text(), u"Unlock"_s);
}

TEST_F(WindDocPRJTest, ResizingMovesNothingAndTheLargeSizeShowsEveryOuterControl)
{
    WindDocPRJ* w = keep(new WindDocPRJ);
    w->show();
    QWidget* content = w->centralWidget();
    EXPECT_EQ(content->size(), QSize(628, 649));
    QHash<QWidget*, QRect> before;
    for (QWidget* child : content->findChildren<QWidget*>())
        before.insert(child, child->geometry());
    // The differences are added to the window's own size, so whatever surrounds the content keeps
    // its room: 527 wider and 67 higher takes the content from 628 by 649 to 1155 by 716.
    w->resize(w->width() + 1155 - 628, w->height() + 716 - 649);
    // Lets pending resize and layout events be handled before the sizes are read.
    QTest::qWait(0);
    ASSERT_EQ(content->size(), QSize(1155, 716));
    // The form's controls, not the parts Qt lays out inside them on first show.
    for (QWidget* child : content->findChildren<QWidget*>()) {
        if (!child->objectName().isEmpty() && !child->objectName().startsWith(u"qt_")) {
            EXPECT_EQ(child->geometry(), before.value(child)) << child->objectName().toStdString();
        }
    }
    const QStringList outer = {
        u"LabelName11112"_s, u"NameField11112"_s, u"BevelButton4"_s, u"LabelCategory"_s, u"KeyAbilityPopup"_s,
        u"LabelCategory111"_s, u"KeyAbilityPopup211"_s, u"CheckBox58"_s, u"CheckBox59"_s,
        u"LabelCategory1121111111"_s, u"KeyAbilityPopup212121"_s, u"LabelCategory11211111111"_s,
        u"KeyAbilityPopup2121211"_s, u"LabelCategory112111111111"_s, u"KeyAbilityPopup21212111"_s,
        u"LabelAuthor1312"_s, u"NameField11412"_s, u"LabelAuthor13"_s, u"ComboBox1"_s, u"NameField1132"_s,
        u"Label1"_s, u"BevelButton1"_s, u"BevelButton2"_s, u"LabelAuthor12"_s, u"LabelAuthor121"_s,
        u"NameField113"_s, u"NameField1131"_s, u"LabelAuthor13112"_s, u"NameField114122"_s,
        u"LabelAuthor131121"_s, u"NameField1141221"_s};
    // Keeps the list complete when it is edited, as the loop below checks just the names it is
    // given.
    ASSERT_EQ(outer.size(), 31);
    const QRect area = content->rect();
    for (const QString& name : outer) {
        QWidget* c = control<QWidget>(w, name);
        ASSERT_NE(c, nullptr);
        // A common parent puts the positions in the content's coordinates; a control inside a
        // group or a tab page could not be compared with the area.
        EXPECT_EQ(c->parentWidget(), content) << name.toStdString();
        // Only "SiteURL" and its field begin above the content area.
        QRect r = c->geometry();
        // Only the top edge is moved to 0. The bottom and the sides must still lie within the
        // area.
        if (r.top() < 0)
            r.setTop(0);
        EXPECT_TRUE(area.contains(r)) << name.toStdString();
        // Uses the real position, not the trimmed one. The control must reach beyond the small
        // size at least in part, or it would not belong in this list.
        EXPECT_FALSE(QRect(0, 0, 628, 649).contains(c->geometry())) << name.toStdString();
    }
}

// Pictures of each page at the size that shows the outer controls:
// <build>/screenshots/WindDocPRJ.png (the first page) and WindDocPRJ-<page>.png.
TEST_F(WindDocPRJTest, Screenshots)
{
    auto project = std::make_shared<ProjectItem>();
    project->setProjectName(u"Castle Keep"_s);
    project->setDescription(u"A keep on a hill."_s);
    project->setDownload(u"castle.hak"_s, std::make_shared<ProjectDownload>());
    // The download is stored under its file name as the key, and its own name is then set on the
    // stored object.
    project->Download(u"castle.hak"_s)->setName(u"castle.hak"_s);
    WindDocPRJ* w = windowWith(project);
    w->show();
    // Waits until the window is on screen, so that the pictures are not taken of an unpainted
    // window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    w->resize(w->width() + 1155 - 628, w->height() + 716 - 649);
    auto* tabs = control<QTabWidget>(w, u"TabPanel1"_s);
    for (int page = 0; page < tabs->count(); ++page) {
        tabs->setCurrentIndex(page);
        // Page 0 gives the plain name, while later pages count from 1: index 1 becomes
        // "WindDocPRJ-2".
        const QString name = page == 0 ? u"WindDocPRJ"_s : u"WindDocPRJ-"_s + QString::number(page + 1);
        EXPECT_TRUE(test::saveScreenshot(*w, name));
    }
}

TEST_F(WindDocPRJTest, PrintingRendersTheFieldsAsText)
{
    auto project = std::make_shared<ProjectItem>();
    project->setProjectName(u"Castle Keep"_s);
    project->setDescription(u"A keep."_s);
    project->setFlagValue(u"horror"_s, true);
    project->setLanguage(u"german"_s, true);
    WindDocPRJ* w = windowWith(project);
    const QString text = w->printText();
    // The order of the text is fixed: the project name opens it and the description closes it
    // without a final line end. The stored words "german" and "horror" are printed as "German" and
    // "Horror".
    EXPECT_TRUE(text.startsWith(u"Project Name: Castle Keep\n"_s));
    EXPECT_TRUE(text.contains(u"\nLanguages: German\n"_s));
    EXPECT_TRUE(text.contains(u"\nTags: Horror\n"_s));
    EXPECT_TRUE(text.endsWith(u"\nA keep."_s));

    const QString pdf = root() + u"project.pdf"_s;
    // Sends the output to a PDF file, so no real printer is needed. The function refers to the
    // local path, so it has to be removed again before the test ends.
    dialogs().printerSetup = [&pdf](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
    };
    // Queued as the user's consent in the print dialog.
    dialogs().answer(true);
    w->PrintDocument();
    dialogs().printerSetup = nullptr;
    const QByteArray bytes = readFile(pdf);
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // A file header alone would satisfy the check above, so a minimum size shows that there is
    // content after it.
    EXPECT_GT(bytes.size(), 1000);
}

} // namespace
} // namespace wg
