/*
 * Runs the base class of the settings windows through load, import and save, using a small
 * subclass with three controls. A load puts the file into BaseCFG, fill() moves its values or
 * defaults into the controls, and the controls' change handlers write back to BaseCFG, which a
 * save turns into the file. An import fills ImportCFG, which stands in for BaseCFG as the source
 * until fill() drops it. Changes made during a load leave the document unedited, while later ones
 * mark it. Dialog answers are queued before the call that asks, and the recorded questions are
 * checked afterwards.
 */
#include "editors/WindDocCFG.h"

#include "documents/DocumentTestSupport.h"
#include "documents/DocumentController.h"
#include "documents/FileTypes.h"
#include "foundation/BugReporterModule.h"
#include "platform/FolderItem.h"
#include "platform/HandlerGuard.h"
#include "platform/RuntimeException.h"
#include "support/FileSizeLimit.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace wg;
using namespace Qt::StringLiterals;

namespace {

// A settings window of one text field, one box and one inverted box, bound
// the way the real windows bind theirs.
class TestCFG : public WindDocCFG {
public:
    TestCFG()
    {
        auto* surface = new QWidget(this);
        setCentralWidget(surface);
        field = new QLineEdit(surface);
        box = new QCheckBox(surface);
        inverted = new QCheckBox(surface);
        // The handlers are connected before Constructor() loads a file because the load relies on
        // them: a box's handler is what puts 1 or 0 into BaseCFG in place of text such as TRUE.
        connectHandler(field, &QLineEdit::textChanged, this, [](TestCFG* self) {
            self->OnChangeFieldSaveIniData(self->field, u"Server"_s, u"Port"_s, QString());
        });
        connectHandler(box, &QCheckBox::stateChanged, this, [](TestCFG* self) {
            self->OnChangeFieldSaveIniData(self->box, u"Server"_s, u"Enabled"_s, false);
        });
        // The last argument turns the meaning round: a ticked box stores 0 and a cleared one 1.
        // fill() has to pass the same true for this key, or a loaded 0 would show as cleared and
        // be written back as 1.
        connectHandler(inverted, &QCheckBox::stateChanged, this, [](TestCFG* self) {
            self->OnChangeFieldSaveIniData(self->inverted, u"Display"_s, u"Disable Movies"_s, true);
        });
    }
    void fill()
    {
        LoadFieldFromIniData(field, u"Server"_s, u"Port"_s, u"15"_s);
        LoadFieldFromIniData(box, u"Server"_s, u"Enabled"_s, u"1"_s, false);
        LoadFieldFromIniData(inverted, u"Display"_s, u"Disable Movies"_s, u"0"_s, true);
        // This comes last because the loads above take their values from ImportCFG while it
        // exists. Left in place, it would go on hiding BaseCFG from later loads.
        ImportCFG.reset();
    }
    void importGame()
    {
        runImport(&WindDocCFG::ImportConfigFromFolder, [this] { fill(); });
    }
    // The marker keeps a missing key apart from a key with an empty value, a difference the tests
    // need because a mixed box stores an empty string.
    QString stored(const QString& section, const QString& key)
    {
        return BaseCFG->Value(section, key).value_or(u"<absent>"_s);
    }

    QLineEdit* field;
    QCheckBox* box;
    QCheckBox* inverted;

protected:
    bool Event_LoadDocument(const QString& file) override
    {
        // Returning true reports a failed load. Nothing may be filled in that case, since the
        // field loaders throw when no set is open.
        if (!openBaseCFG(file))
            return true;
        // bLoading is raised only around fill(), so that storing defaults and tidied values does
        // not mark a freshly opened set. The rollback restores the flag on leaving the scope, also
        // when fill() throws.
        const QScopedValueRollback loading(bLoading, true);
        fill();
        return false;
    }
    bool Event_SaveDocument(const QString& file) override { return saveBaseCFG(file); }
};

class WindDocCFGTest : public DocumentTest {
protected:
    // Each call uses the same path, so setPath and the content on disk belong to the latest call.
    // The cases that loop delete their window before opening the next one.
    TestCFG* open(const QByteArray& content)
    {
        setPath = makeFile(u"Configs/test.client.cfg"_s, content);
        auto* window = new TestCFG;
        window->Constructor(setPath, &FileTypes::ApplicationCfg());
        return window;
    }
    // A window with BaseCFG loaded but the document unedited, for marks made after the load.
    QString setPath;
};

// An empty set still ends up with values, because defaults go into BaseCFG during the load. The
// inverted box shows its default 0 as ticked, and writing that tick back gives 0 again.
TEST_F(WindDocCFGTest, DefaultIsStoredWithoutMarkAndSaved)
{
    TestCFG* window = open("");
    EXPECT_EQ(window->field->text(), u"15"_s);
    EXPECT_EQ(window->stored(u"Server"_s, u"Port"_s), u"15"_s);
    EXPECT_EQ(window->box->checkState(), Qt::Checked);
    EXPECT_EQ(window->inverted->checkState(), Qt::Checked);
    EXPECT_EQ(window->stored(u"Display"_s, u"Disable Movies"_s), u"0"_s);
    EXPECT_FALSE(window->GetDocumentEdited());
    window->SaveDocument();
    // The exact bytes pin the layout: an empty line before each section, CRLF line ends, and
    // sections and keys in the order in which fill() loads them.
    EXPECT_EQ(readFile(setPath),
              QByteArray("\r\n[Server]\r\nPort=15\r\nEnabled=1\r\n\r\n[Display]\r\nDisable Movies=0\r\n"));
}

// A set shipped beside an installed program (its folder another account's
// and read-only) is saved as the user's own set of that name, which the
// window then stands for; the shipped set stays byte for byte. The user's
// set is saved in place from then on.
TEST_F(WindDocCFGTest, AShippedSetIsSavedAsTheUsersOwn)
{
    const QByteArray shipped("[Server]\r\nPort=7\r\n");
    const QString shippedPath = makeFile(u"Application/Configs/Shipped.client.cfg"_s, shipped);
    // The shipped set has to be written before the folder is locked. The listing is taken after
    // that and compared at the end, so a stray file left beside the shipped set by either save
    // would show up.
    lockApplicationFolder();
    const QStringList before = applicationFolderListing();
    auto* window = new TestCFG;
    window->Constructor(shippedPath, &FileTypes::ApplicationCfg());
    ASSERT_EQ(window->field->text(), u"7"_s);
    window->field->setText(u"8"_s);
    window->SaveDocument();
    const QString own = root() + u"UserData/Configs/Shipped.client.cfg"_s;
    EXPECT_TRUE(readFile(own).contains("Port=8")) << readFile(own).constData();
    EXPECT_EQ(readFile(shippedPath), shipped);
    EXPECT_EQ(window->file(), own);
    // The registration has to move with the window. If the old path stayed registered, opening the
    // shipped set again would lead to a window that now stands for the user's own file.
    EXPECT_EQ(DocumentController::registeredWindow(own), window);
    EXPECT_EQ(DocumentController::registeredWindow(shippedPath), nullptr);
    EXPECT_FALSE(window->GetDocumentEdited());
    EXPECT_TRUE(dialogs().asked.isEmpty());

    window->field->setText(u"9"_s);
    window->SaveDocument();
    EXPECT_TRUE(readFile(own).contains("Port=9"));
    EXPECT_EQ(readFile(shippedPath), shipped);
    EXPECT_EQ(applicationFolderListing(), before);
    delete window;
}

TEST_F(WindDocCFGTest, EmptyDefaultCreatesNoKey)
{
    TestCFG* window = open("[Other]\r\nKeep=1\r\n");
    // This field has no handler and starts with text, so the test sees the loader alone: the
    // missing key must clear the old text, and an empty default must not leave an empty key in
    // BaseCFG.
    QLineEdit name(u"old"_s);
    window->LoadFieldFromIniData(&name, u"Server"_s, u"Name"_s, QString());
    EXPECT_EQ(name.text(), QString());
    EXPECT_FALSE(window->BaseCFG->HasKey(u"Server"_s, u"Name"_s));
    EXPECT_FALSE(window->GetDocumentEdited());
    // Keys the window never bound are dropped by the next save.
    window->SaveDocument();
    EXPECT_FALSE(readFile(setPath).contains("Keep"));
}

TEST_F(WindDocCFGTest, CheckBoxValuesAndMarks)
{
    struct Case {
        QByteArray stored;
        Qt::CheckState state;
        Qt::CheckState invertedState;
        bool edited;
        QString after; // what the box's own handler stored
    };
    // Exactly 1 and 0 pass unmarked. Other spellings of true and false are recognised whatever
    // their case or outer spaces, but are rewritten and so count as an edit. Text that is neither
    // gives a mixed box and an empty value.
    const Case cases[] = {
        {"1", Qt::Checked, Qt::Unchecked, false, u"1"_s},
        {" TRUE ", Qt::Checked, Qt::Unchecked, true, u"1"_s},
        {"true", Qt::Checked, Qt::Unchecked, true, u"1"_s},
        {"0", Qt::Unchecked, Qt::Checked, false, u"0"_s},
        {"False", Qt::Unchecked, Qt::Checked, true, u"0"_s},
        {"yes", Qt::PartiallyChecked, Qt::PartiallyChecked, true, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        TestCFG* window =
            open("[Server]\r\nEnabled=" + c.stored + "\r\n[Display]\r\nDisable Movies=" + c.stored + "\r\n");
        EXPECT_FALSE(window->GetDocumentEdited()) << "marks of the load are cleared";
        // The load has already replaced the text in BaseCFG, for instance TRUE by 1, so the raw
        // text is put back. fill() then runs outside a load, where bLoading is down and the edit
        // mark can be seen.
        window->BaseCFG->Value(u"Server"_s, u"Enabled"_s, QString::fromLatin1(c.stored));
        window->BaseCFG->Value(u"Display"_s, u"Disable Movies"_s, QString::fromLatin1(c.stored));
        // The boxes already show the right state from the load, and Qt sends stateChanged only
        // when the state changes. The value must be rewritten all the same, so a refill has to
        // bring the handler about even for an unchanged box.
        window->fill();
        EXPECT_EQ(window->box->checkState(), c.state);
        EXPECT_EQ(window->inverted->checkState(), c.invertedState);
        EXPECT_EQ(window->GetDocumentEdited(), c.edited);
        EXPECT_EQ(window->stored(u"Server"_s, u"Enabled"_s), c.after);
        delete window;
    }
}

TEST_F(WindDocCFGTest, MixedBoxStoresEmptyAndClickLeavesMixedState)
{
    TestCFG* window = open("[Server]\r\nEnabled=yes\r\n");
    EXPECT_EQ(window->box->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(window->stored(u"Server"_s, u"Enabled"_s), QString());
    // The first click takes the box from mixed to checked, the second from checked to unchecked,
    // and the handler then replaces the empty value from the load with 0.
    window->box->click();
    EXPECT_EQ(window->box->checkState(), Qt::Checked);
    window->box->click();
    EXPECT_EQ(window->box->checkState(), Qt::Unchecked) << "a user's clicks never lead back to mixed";
    EXPECT_EQ(window->stored(u"Server"_s, u"Enabled"_s), u"0"_s);
    EXPECT_TRUE(window->GetDocumentEdited());
}

TEST_F(WindDocCFGTest, StringSaverComparesExactlyAndFormats)
{
    struct Case {
        QString before;
        QString value;
        QString format;
        bool edited;
        QString after;
    };
    // The value is compared with the stored text before the format is applied. So 1.5 against
    // 1.500000 is an edit, although the formatted result equals what was there, while 1.500000 is
    // none. With a number format, text that is no number is stored as zero: abc becomes 0.000000.
    const Case cases[] = {
        {u"1.500000"_s, u"1.5"_s, u"####.000000"_s, true, u"1.500000"_s},
        {u"1.500000"_s, u"1.500000"_s, u"####.000000"_s, false, u"1.500000"_s},
        {u"1"_s, u".5"_s, u"####.000000"_s, true, u"0.500000"_s},
        {u"1"_s, u"abc"_s, u"####.000000"_s, true, u"0.000000"_s},
        {u"1"_s, u"2"_s, u"####.00"_s, true, u"2.00"_s},
        {u"ABC"_s, u"ABC"_s, QString(), false, u"ABC"_s},
        // A change of letter case alone is an edit and is stored.
        {u"ABC"_s, u"abc"_s, QString(), true, u"abc"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        TestCFG* window = open("");
        // Writing to BaseCFG directly does not touch the edit mark, as the rows that expect no
        // edit show, so a mark seen below comes from OnChangeFieldSaveIniData.
        window->BaseCFG->Value(u"S"_s, u"K"_s, c.before);
        window->OnChangeFieldSaveIniData(c.value, u"S"_s, u"K"_s, c.format);
        EXPECT_EQ(window->GetDocumentEdited(), c.edited);
        EXPECT_EQ(window->stored(u"S"_s, u"K"_s), c.after);
        delete window;
    }
}

TEST_F(WindDocCFGTest, UnchangedValueIsNotWhitelisted)
{
    TestCFG* window = open("[S]\r\nK=v\r\n");
    // A save writes only the keys the window has claimed. Handing over the value that is already
    // stored ends without claiming the key, so K is dropped from the file although it was there at
    // the load.
    window->OnChangeFieldSaveIniData(u"v"_s, u"S"_s, u"K"_s, QString());
    window->SaveDocument();
    EXPECT_FALSE(readFile(setPath).contains("K=v"));
}

TEST_F(WindDocCFGTest, LoadStringReadsImportOnlyWhileItExists)
{
    TestCFG* window = open("[S]\r\nK=base\r\n");
    EXPECT_EQ(window->LoadStringFromIniData(u"S"_s, u"K"_s), u"base"_s);
    // Even an empty ImportCFG hides BaseCFG: the answer turns from base to nothing, with no fall
    // back to the old value. This is why keys an import lacks get their defaults and do not keep
    // what the set held.
    window->ImportCFG = std::make_unique<INI>();
    EXPECT_EQ(window->LoadStringFromIniData(u"S"_s, u"K"_s), QString());
}

TEST_F(WindDocCFGTest, ReadCFGSections)
{
    TestCFG* window = open("");
    // A missing file makes ReadCFG return false, but ImportCFG is created all the same and stays
    // empty, so callers may use it without a null check.
    EXPECT_FALSE(window->ReadCFG(FolderItem(root() + u"missing.ini"_s), QString()));
    ASSERT_TRUE(window->ImportCFG);
    EXPECT_EQ(window->ImportCFG->CatCount(), 0);

    const QString file = writeFile(u"x/xp_fix.ini"_s, "top=1\r\n[Real]\r\ninner=2\r\n");
    // The second argument names the section for keys that stand above the first header. Here top
    // goes under xp_fix.ini while inner stays under Real. With an empty name, top is found in the
    // nameless section.
    EXPECT_TRUE(window->ReadCFG(FolderItem(file), u"xp_fix.ini"_s));
    EXPECT_EQ(window->ImportCFG->Value(u"xp_fix.ini"_s, u"top"_s).value_or(QString()), u"1"_s);
    EXPECT_EQ(window->ImportCFG->Value(u"Real"_s, u"inner"_s).value_or(QString()), u"2"_s);
    EXPECT_TRUE(window->ReadCFG(FolderItem(file), QString()));
    EXPECT_EQ(window->ImportCFG->Value(QString(), u"top"_s).value_or(QString()), u"1"_s);
    const QString empty = writeFile(u"x/empty.ini"_s, "; nothing\r\n");
    EXPECT_FALSE(window->ReadCFG(FolderItem(empty), u"n"_s));
}

TEST_F(WindDocCFGTest, GameImport)
{
    TestCFG* window = open("[Server]\r\nPort=99\r\nEnabled=0\r\n");
    const QString folder = root() + u"game/"_s;
    writeFile(u"game/NWN2.ini"_s, "[Server]\r\nPort=5121\r\n");
    writeFile(u"game/nwn2player.ini"_s, "[Display]\r\nDisable Movies=1\r\n");
    writeFile(u"empty/readme.txt"_s, "nothing");

    // Cancelled: nothing read, no ImportCFG, the mark put back.
    window->SetDocumentEdited(true);
    // No answer is queued at this point, so the folder dialog counts as cancelled.
    window->importGame();
    EXPECT_FALSE(window->ImportCFG);
    EXPECT_FALSE(window->bChangedini);
    EXPECT_TRUE(window->GetDocumentEdited());
    EXPECT_EQ(window->field->text(), u"99"_s);
    EXPECT_EQ(dialogs().asked.last().text, u"Select Folder Containing NWN2 Game Configuration Files"_s);

    // Both files, one named in another case, reach the controls and the document.
    window->SetDocumentEdited(false);
    dialogs().asked.clear();
    dialogs().answer(folder);
    // The set held Port 99 and Enabled 0. Port must come from the import, 5121, and Enabled must
    // not survive as 0, since the refill reads ImportCFG alone.
    window->importGame();
    EXPECT_TRUE(window->bChangedini);
    EXPECT_FALSE(window->ImportCFG);
    EXPECT_EQ(window->field->text(), u"5121"_s);
    EXPECT_EQ(window->stored(u"Server"_s, u"Port"_s), u"5121"_s);
    EXPECT_EQ(window->inverted->checkState(), Qt::Unchecked);
    // The imported files lack "Enabled": its default comes back.
    EXPECT_EQ(window->stored(u"Server"_s, u"Enabled"_s), u"1"_s);
    EXPECT_TRUE(window->GetDocumentEdited());
    ASSERT_FALSE(dialogs().asked.isEmpty());
    EXPECT_EQ(dialogs().asked.last().text, u"Successfully Imported Settings, Make Sure You Save Document"_s);

    // A second import from a folder of neither file starts empty: every default.
    window->BaseCFG->Value(u"Server"_s, u"Port"_s, u"7"_s);
    window->SetDocumentEdited(false);
    dialogs().asked.clear();
    dialogs().answer(root() + u"empty/"_s);
    window->importGame();
    // bChangedini tells whether a file was read, the edit mark whether the document changed. Here
    // they differ: nothing was read, yet the defaults replaced the earlier values, so there is
    // something to save.
    EXPECT_FALSE(window->bChangedini);
    EXPECT_EQ(window->field->text(), u"15"_s);
    EXPECT_EQ(window->inverted->checkState(), Qt::Checked);
    EXPECT_TRUE(window->GetDocumentEdited());
    // The folder question itself is recorded too, so the list is not empty. Only entries of the
    // kind used for notices are ruled out.
    for (const auto& question : std::as_const(dialogs().asked))
        EXPECT_NE(question.kind, u"message"_s) << "nothing read, nothing said";
}

TEST_F(WindDocCFGTest, GameImportStartsAtTheDefaultPlayerFolder)
{
    TestCFG* window = open("");
    writeFile(u"Documents/Neverwinter Nights 2/nwn2.ini"_s, "[Server]\r\nPort=1\r\n");
    // An invalid QVariant stands for a cancelled dialog. The player folder does hold a readable
    // nwn2.ini, and it must not be read without the user's choice.
    dialogs().answer(QVariant());
    window->ImportConfigFromFolder();
    EXPECT_TRUE(window->importCancelled());
    EXPECT_FALSE(window->ImportCFG);
}

TEST_F(WindDocCFGTest, ExtenderImport)
{
    TestCFG* window = open("");
    writeFile(u"Documents/Neverwinter Nights 2/nwn2.ini"_s, "[Server]\r\nPort=2000\r\n");
    writeFile(u"nwnx/nwnx.ini"_s, "nwn2 = C:\\Program Files\\NWN2\r\nrestartDelay = 5\r\n");
    writeFile(u"nwnx/xp_sqlite.ini"_s, "file=data.db\r\n");
    writeFile(u"plugins-only/xp_mysql.ini"_s, "server=localhost\r\n");

    // A Windows "nwn2" path resolves to nothing: the default player folder is read.
    dialogs().answer(root() + u"nwnx/"_s);
    // The import is called directly and not through runImport, so fill() does not run and
    // ImportCFG stays available for the checks.
    window->ImportNWNxConfigFromFolder();
    EXPECT_TRUE(window->bChangedini);
    EXPECT_EQ(dialogs().asked.last().text, u"Select Folder Containing NWNX 4 Configuration Files"_s);
    EXPECT_EQ(window->ImportCFG->Value(u"nwnx.ini"_s, u"restartDelay"_s).value_or(QString()), u" 5"_s)
        << "values keep their text as it stands";
    // Keys without a header are filed under the name of their own file, which keeps those of
    // nwnx.ini and of the plug-ins apart.
    EXPECT_EQ(window->ImportCFG->Value(u"xp_sqlite.ini"_s, u"file"_s).value_or(QString()), u"data.db"_s);
    EXPECT_EQ(window->ImportCFG->Value(u"Server"_s, u"Port"_s).value_or(QString()), u"2000"_s);

    // Without nwnx.ini the game files are not read; the plug-ins still are.
    window->ImportCFG.reset();
    dialogs().answer(root() + u"plugins-only/"_s);
    window->ImportNWNxConfigFromFolder();
    EXPECT_TRUE(window->bChangedini);
    EXPECT_FALSE(window->ImportCFG->HasKey(u"Server"_s, u"Port"_s));
    EXPECT_EQ(window->ImportCFG->Value(u"xp_mysql.ini"_s, u"server"_s).value_or(QString()), u"localhost"_s);
}

TEST_F(WindDocCFGTest, ExtenderImportFollowsAnExistingGameFolder)
{
    TestCFG* window = open("");
    writeFile(u"Documents/Neverwinter Nights 2/nwn2.ini"_s, "[Server]\r\nPort=2000\r\n");
    writeFile(u"elsewhere/nwn2player.ini"_s, "[Server]\r\nPort=3000\r\n");
    // Values keep the space after the equals sign, so the path lookup has to cope with it, and
    // with a folder that lacks its closing slash. The two ports tell which folder was read: 3000
    // from elsewhere, 2000 from the default player folder.
    writeFile(u"nwnx/nwnx.ini"_s, "nwn2 = " + (root() + u"elsewhere"_s).toUtf8() + "\r\n");
    dialogs().answer(root() + u"nwnx/"_s);
    window->ImportNWNxConfigFromFolder();
    EXPECT_EQ(window->ImportCFG->Value(u"Server"_s, u"Port"_s).value_or(QString()), u"3000"_s);
}

TEST_F(WindDocCFGTest, SaveAsAndSaveToWriteOnlyTheChosenFile)
{
    TestCFG* window = open("[Server]\r\nPort=1\r\n");
    const QByteArray original = readFile(setPath);
    window->field->setText(u"2"_s);
    const QString copy = root() + u"Configs/copy.client.cfg"_s;
    dialogs().answer(copy);
    // SaveDocumentTo writes a copy and leaves the window with its old file, so the edit is still
    // unsaved there and the mark stays.
    window->SaveDocumentTo();
    EXPECT_TRUE(readFile(copy).contains("Port=2"));
    EXPECT_EQ(readFile(setPath), original);
    EXPECT_TRUE(window->GetDocumentEdited());

    const QString other = root() + u"Configs/other.client.cfg"_s;
    dialogs().answer(other);
    // SaveDocumentAs moves the window to the new file. The plain save that follows shows it: 3
    // lands in the other file and the first set keeps its bytes.
    window->SaveDocumentAs();
    EXPECT_TRUE(readFile(other).contains("Port=2"));
    EXPECT_EQ(readFile(setPath), original);
    EXPECT_EQ(window->DocumentName(), u"other.client.cfg"_s);
    window->field->setText(u"3"_s);
    window->SaveDocument();
    EXPECT_TRUE(readFile(other).contains("Port=3"));
    EXPECT_EQ(readFile(setPath), original);
}

// The window tells why: a missing folder, a full disk (stood for by a
// file-size limit); the file keeps its old content.
TEST_F(WindDocCFGTest, FailedSaveKeepsTheEditAndSaysWhy)
{
    TestCFG* window = open("[Server]\r\nPort=1\r\n");
    window->field->setText(u"2"_s);
    const QString missing = root() + u"no-such-folder/x.client.cfg"_s;
    dialogs().answer(missing);
    window->SaveDocumentAs();
    EXPECT_TRUE(window->GetDocumentEdited());
    ASSERT_FALSE(dialogs().asked.isEmpty());
    EXPECT_EQ(dialogs().asked.last().text, u"The file \"x.client.cfg\" could not be saved: The folder of "_s + missing +
                                               u" could not be opened: No such file or directory."_s);

    TestCFG* full = open("[Server]\r\nPort=1\r\n");
    const QByteArray before = readFile(setPath);
    // The value alone is longer than the limit of 1024 bytes set below, so the write must fail
    // before it is complete.
    full->field->setText(QString(5000, u'9'));
    {
        // The block confines the limit to this one save.
        const FileSizeLimit disk(1024);
        full->SaveDocument();
    }
    EXPECT_TRUE(full->GetDocumentEdited());
    EXPECT_EQ(dialogs().asked.last().text, u"The file \"test.client.cfg\" could not be saved: The new content of "_s +
                                               setPath + u" could not be written: File too large."_s);
    EXPECT_EQ(readFile(setPath), before);
}

// Settings files are Windows-1252 both ways: a 0x80 shows as the euro sign,
// a typed euro sign is saved as 0x80, and a character the code page lacks
// refuses the save with the key named, leaving the file as it was.
TEST_F(WindDocCFGTest, TextIsWindows1252BothWays)
{
    TestCFG* window = open("[Server]\r\nPort=\x80\xE9\x81\r\nName=caf\xE9\r\n");
    // Code page 1252 has no character for 0x81. It is carried through as U+0081 so that such a
    // byte is not lost between load and save.
    EXPECT_EQ(window->field->text(), QStringLiteral(u"€é\u0081"));
    window->field->setText(QStringLiteral(u"Ωmega"));
    window->SaveDocument();
    ASSERT_FALSE(dialogs().asked.isEmpty());
    EXPECT_EQ(dialogs().asked.last().text,
              setPath + QStringLiteral(u": The settings file cannot be saved: the value of Port in [Server] holds \"Ωmega\", with "
                             u"characters a settings file cannot store. Nothing was written."));
    EXPECT_TRUE(window->GetDocumentEdited());
    // The comparison covers Name as well, a key this window does not bind and a completed save
    // would drop. Its presence shows that the refused save wrote nothing at all.
    EXPECT_EQ(readFile(setPath), QByteArray("[Server]\r\nPort=\x80\xE9\x81\r\nName=caf\xE9\r\n"));

    window->field->setText(QStringLiteral(u"5 €"));
    window->SaveDocument();
    EXPECT_FALSE(window->GetDocumentEdited());
    const QByteArray saved = readFile(setPath);
    EXPECT_TRUE(saved.contains("Port=5 \x80\r\n")) << saved.toStdString();
}

TEST_F(WindDocCFGTest, MissingSetFailsToLoadAndIsNotCreated)
{
    const QString missing = root() + u"Configs/gone.client.cfg"_s;
    auto* window = new TestCFG;
    window->Constructor(missing, &FileTypes::ApplicationCfg());
    // The base class opens the set before anything is filled, so a missing file ends the load
    // early. A window that filled in defaults first could leave a new set behind under the missing
    // name.
    EXPECT_FALSE(window->DocumentDidLoad());
    EXPECT_FALSE(QFileInfo::exists(missing));
    delete window;
}

TEST_F(WindDocCFGTest, OperationsWithoutDocumentReportTheirName)
{
    // Without a call to Constructor() no set is opened and BaseCFG is null. Each operation must
    // then raise NilObjectException, and the trace of the first must carry the method's name,
    // which is what a bug report shows.
    TestCFG window;
    try {
        window.LoadFieldFromIniData(window.field, u"S"_s, u"K"_s, QString());
        FAIL() << "expected a NilObjectException";
    } catch (const NilObjectException& e) {
        EXPECT_TRUE(BugReporterModule::stackTrace(e).contains(u"WindDocCFG.LoadFieldFromIniData"_s));
    }
    EXPECT_THROW(window.OnChangeFieldSaveIniData(u"v"_s, u"S"_s, u"K"_s, QString()), NilObjectException);
    EXPECT_THROW((void)window.LoadStringFromIniData(u"S"_s, u"K"_s), NilObjectException);
}

} // namespace
