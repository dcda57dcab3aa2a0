/*
 * Drives the server configuration window through its own controls and compares what the controls
 * show, the sectioned key set held in memory, the edited mark, and the bytes and permissions on
 * disk. A test writes a starting file, opens it through the document controller, then types,
 * clicks or picks as a user would. Bound controls write to the set as they change, while the file
 * changes on a save or a closing save, so set and file can be checked apart. Dialogs are scripted:
 * an answer has to be queued before the action that asks for it, and a file or folder dialog with
 * no answer queued counts as cancelled.
 */
#include "documents/DocumentTestSupport.h"

#include "editors/DocumentWindowClasses.h"
#include "editors/ServerCFGBindings.h"
#include "editors/WindDocServerCFG.h"
#include "documents/WindFindReplace.h"
#include "TestPaths.h"
#include "support/Screenshots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>

namespace wg {
namespace {

// A UTF-16 literal converts straight to the QStringView that value() takes for its section.
constexpr auto kOptions = u"Server Options";

// Fixture whose helpers look controls up by type and object name on each call, so no widget
// pointer outlives the window it came from unless a test keeps one itself.
class WindDocServerCFGTest : public DocumentTest {
protected:
    // The base set-up runs first, and the window classes are registered before any test body opens
    // a file. Without the registration, open() could not count on getting a window of the class it
    // casts to.
    void SetUp() override
    {
        DocumentTest::SetUp();
        registerDocumentWindowClasses();
    }
    // Returns the path of the new file. Tests that need several sets side by side pass their own
    // names, because the default name would give them all the same path.
    QString setFile(const QByteArray& bytes, const QString& name = QStringLiteral("Test.server.cfg"))
    {
        return makeFile(QStringLiteral("Configs_Server/") + name, bytes);
    }
    // Yields whichever document is current after the call, or null when there is none or it is of
    // another class. Callers therefore assert the result before touching it.
    WindDocServerCFG* open(const QString& file)
    {
        DocumentController::OpenDocument(file);
        return qobject_cast<WindDocServerCFG*>(DocumentController::CurrentDocument());
    }
    // Uses EXPECT rather than ASSERT, since ASSERT may only be used in functions that return void.
    // A missing control records a failure and still returns null.
    template <class T>
    static T* control(const WindDocServerCFG* window, const QString& name)
    {
        T* found = window->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    // The lookup matches the class as well as the name, so a label or button called the same would
    // not be returned as a line edit.
    static QLineEdit* field(const WindDocServerCFG* w, const char* name)
    {
        return control<QLineEdit>(w, QString::fromLatin1(name));
    }
    static QCheckBox* box(const WindDocServerCFG* w, const char* name)
    {
        return control<QCheckBox>(w, QString::fromLatin1(name));
    }
    static QComboBox* popup(const WindDocServerCFG* w, const char* name)
    {
        return control<QComboBox>(w, QString::fromLatin1(name));
    }
    // The set's value in memory; "<absent>" for a missing key.
    static QString value(const WindDocServerCFG* w, QStringView section, const char* key)
    {
        // The marker keeps a missing key apart from a key stored empty: a cleared Max Players
        // field reads as "", an SQLite file that was not chosen reads as "<absent>".
        return w->BaseCFG->Value(section.toString(), QString::fromLatin1(key)).value_or(QStringLiteral("<absent>"));
    }
    // Selecting everything first makes the first key replace the old text; otherwise the keys
    // would be added to what is there. Each character is a separate key event, so the window sees
    // the steps in between: typing 5122 passes through 5, 51 and 512.
    static void type(QLineEdit* field, const QString& text)
    {
        field->selectAll();
        QTest::keyClicks(field, text);
    }
};

TEST_F(WindDocServerCFGTest, FormHoldsEveryBoundControl)
{
    WindDocServerCFG* w = open(setFile(""));
    ASSERT_NE(w, nullptr);
    // Walks the binding table itself, so a row added there without a matching control in the form
    // fails here under the traced name.
    for (const ServerCFGBinding& row : ServerCFGBindings::all()) {
        const QString name = row.control.toString();
        SCOPED_TRACE(name.toStdString());
        // Both branches are cast to QWidget* because the conditional operator needs one common
        // type. Any kind other than Text is expected to be a check box.
        QWidget* found = row.kind == ServerCFGBinding::Kind::Text
                             ? static_cast<QWidget*>(w->findChild<QLineEdit*>(name))
                             : static_cast<QWidget*>(w->findChild<QCheckBox*>(name));
        ASSERT_NE(found, nullptr);
        // Counts widgets of every class with this name. A second one, even a label, would make
        // lookups by name depend on the order of the children.
        EXPECT_EQ(w->findChildren<QWidget*>(name).size(), 1);
        // Only the download address cannot be edited.
        EXPECT_EQ(found->isEnabled(), name != u"fieldPWCURL");
    }
    auto* tabs = control<QTabWidget>(w, QStringLiteral("TabPanel1"));
    ASSERT_NE(tabs, nullptr);
    const QStringList pages{QStringLiteral("Play Options"), QStringLiteral("Plugins"), QStringLiteral("AutoDownloader"),
                            QStringLiteral("Server Management"), QStringLiteral("Logging")};
    // Has to stop the test on a mismatch, because pages.at(i) in the loop below must not run past
    // the end of the list.
    ASSERT_EQ(tabs->count(), pages.size());
    for (int i = 0; i < tabs->count(); ++i)
        EXPECT_EQ(tabs->tabText(i), pages.at(i));
    EXPECT_EQ(tabs->currentIndex(), 0);
    // The text area lies outside the window's fixed content area.
    auto* text = control<QPlainTextEdit>(w, QStringLiteral("FldText"));
    ASSERT_NE(text, nullptr);
    const QWidget* content = text->parentWidget();
    EXPECT_EQ(content->size(), QSize(755, 624));
    // Both rectangles are in the coordinates of the content widget: geometry() is relative to the
    // parent, and rect() starts at 0,0. They can be compared without mapping.
    EXPECT_FALSE(text->geometry().intersects(content->rect()));
    // These fields hold secrets and must show placeholder characters instead of the typed text.
    for (const char* name : {"fieldServerAdminPassword", "fieldDMPassword", "fieldPlayerPassword", "fieldpassword",
                             "fieldClientCachePassphrase"})
        EXPECT_EQ(field(w, name)->echoMode(), QLineEdit::Password) << name;
}

TEST_F(WindDocServerCFGTest, EmptySetShowsDefaultsUnedited)
{
    // The path is kept because the second half of the test reads back the file that the save
    // writes.
    const QString path = setFile("");
    WindDocServerCFG* w = open(path);
    ASSERT_NE(w, nullptr);
    struct Text { const char* field; const char* shown; };
    // What each field shows when its key is missing. An empty string means the field has no
    // default text, as with the passwords and the SQLite file.
    const Text texts[] = {
        {"fieldServerName", "YourServerName"}, {"fieldMaxPlayers", "15"}, {"fieldMinCharLevel", "1"},
        {"fieldMaxCharLevel", "30"}, {"fieldGamePort", "5121"}, {"fieldServerAdminPassword", ""},
        {"fieldDMPassword", ""}, {"fieldPlayerPassword", ""}, {"fieldGameObjUpdateTime", "300000"},
        {"fieldMinScriptSizeToJIT", "1024"}, {"fieldMinFreeMemoryToJIT", "268435456"}, {"fielduser", "root"},
        {"fieldport", "3306"}, {"fieldserver", "127.0.0.1"}, {"fieldsqlitefile", ""}, {"initTimeout", "30000"},
        {"gracefulShutdownMessage", "Server is shutting down NOW!"}, {"fieldAutoSaveInterval", "0"},
        {"restartCmd", ""}, {"nwn2temp", ""},
    };
    for (const Text& t : texts)
        EXPECT_EQ(field(w, t.field)->text(), QString::fromLatin1(t.shown)) << t.field;
    // Checks just the end of the address, so the test does not depend on the host part.
    EXPECT_TRUE(field(w, "fieldPWCURL")->text().endsWith(u"/downloadpath"));
    // CBDisableAutoSave works the other way round from its name: checked means autosaving is on,
    // which is stored as "Disable AutoSave=0", as the saved lines below show.
    for (const char* name : {"CBMPEnabled", "CBGameSpyEnabled", "CBReplaceNetLayer", "CBDisableServerCompression",
                             "CBLoadDebugSymbols", "CBDodgeCapFix", "CBAbilityCapFix", "CBClientSyncRequired",
                             "CBDisableAutoSave", "CBprocessWatchdog"})
        EXPECT_EQ(box(w, name)->checkState(), Qt::Checked) << name;
    for (const char* name : {"CBInstall_xpbugfix", "CBInstall_xpcraft", "CBCDBannedBehavior", "CBgamespyWatchdog",
                             "CBScriptsPrintToLog"})
        EXPECT_EQ(box(w, name)->checkState(), Qt::Unchecked) << name;
    EXPECT_EQ(popup(w, "PopupMenuDatabase")->currentText(), u"None");
    EXPECT_EQ(popup(w, "PopupMenuLoglevel")->currentText(), u"Only Errors");
    // Filling in defaults must not count as a change by the user, so the mark stays off and the
    // save button has nothing to offer yet.
    EXPECT_FALSE(w->IsDocumentEdited());
    EXPECT_FALSE(control<QPushButton>(w, QStringLiteral("BevelSave"))->isEnabled());

    // A save writes the defaults, the port mirror and the database keys, and
    // no password key; the file is the owner's alone.
    w->SaveDocument();
    const QByteArray saved = readFile(path);
    // Each entry is searched for in the whole file, not in a particular section. "loglevel=1" is
    // the stored form of "Only Errors", and "gamespyPort=5121" is copied from the game port.
    for (const char* line : {"[Server Options]", "Server Name=YourServerName", "Max Players=15", "Game Port=5121",
                             "[nwnx.ini]", "gamespyPort=5121", "processWatchdog=1", "[xp_mysql.ini]", "class=SQLoff",
                             "loglevel=1", "[xp_sqlite.ini]", "[InstalledPlugins]", "xp_craft=0",
                             "CD Banned Behavior=0", "Disable AutoSave=0"})
        EXPECT_TRUE(saved.contains(line)) << line;
    // Empty secrets and an empty SQLite path leave no key behind at all. The plain search for
    // "file=" also rules out any other key whose name ends in those letters.
    for (const char* key : {"ServerAdminPassword", "DMPassword", "PlayerPassword", "file="})
        EXPECT_FALSE(saved.contains(key)) << key;
    const QFileDevice::Permissions mode = QFileInfo(path).permissions();
    // testFlags() needs every listed flag to be set, while testAnyFlags() below is true as soon as
    // one is. Together they demand owner access and forbid group and other access.
    EXPECT_TRUE(mode.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_FALSE(mode.testAnyFlags(QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                                   QFileDevice::WriteOther));
}

// Reads a saved set with an independent INI parser, to show that the format holds up outside this
// program.
TEST_F(WindDocServerCFGTest, SavedSetReadsInPython)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    // The semicolon and the percent sign are the hard cases: some INI readers take the first as
    // the start of a comment and the second as the start of an interpolation.
    const QString path = setFile("[Server Options]\r\nDMPassword=se;cr%et\r\n");
    WindDocServerCFG* w = open(path);
    ASSERT_NE(w, nullptr);
    type(field(w, "fieldServerName"), QStringLiteral("Moonwell Keep"));
    w->SaveDocument();
    QProcess p;
    // RawConfigParser does no interpolation, so "%" comes through as it is. Setting optionxform to
    // str keeps the case of the keys; by default they are lowercased and "Server Name" would not
    // be found in the JSON.
    p.start(python, {QStringLiteral("-c"),
                     QStringLiteral("import configparser, json, sys\n"
                                    "c = configparser.RawConfigParser(); c.optionxform = str\n"
                                    "c.read(sys.argv[1])\n"
                                    "print(json.dumps({s: dict(c[s]) for s in c.sections()}))\n"),
                     path});
    ASSERT_TRUE(p.waitForFinished(20000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Output that is not valid JSON becomes an empty object, so the lookups below give empty
    // strings and the comparisons fail without a separate parse check.
    const QJsonObject sets = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    const QJsonObject options = sets.value(u"Server Options").toObject();
    EXPECT_EQ(options.value(u"Server Name").toString(), u"Moonwell Keep");
    EXPECT_EQ(options.value(u"DMPassword").toString(), u"se;cr%et");
    // This key is not in the starting file; it is there because a save writes defaults too.
    EXPECT_EQ(options.value(u"Disable log in heal").toString(), u"1");
    EXPECT_EQ(sets.value(u"nwnx.ini").toObject().value(u"gracefulShutdownMessage").toString(),
              u"Server is shutting down NOW!");
    EXPECT_EQ(sets.value(u"xp_bugfixl.ini").toObject().value(u"GameObjUpdateTime").toString(), u"300000");
}

TEST_F(WindDocServerCFGTest, PortFeedsBothKeys)
{
    // The two ports disagree on purpose, so the check after opening can tell which one wins: 5121
    // replaces 7777.
    const QString path = setFile("[Server Options]\r\nGame Port=5121\r\n[nwnx.ini]\r\ngamespyPort=7777\r\n");
    WindDocServerCFG* w = open(path);
    ASSERT_NE(w, nullptr);
    // The extender's port follows the game port at opening, unedited.
    EXPECT_EQ(value(w, u"nwnx.ini", "gamespyPort"), u"5121");
    // The set in memory now differs from the file, yet the correction made while opening is not
    // counted as an edit.
    EXPECT_FALSE(w->IsDocumentEdited());
    type(field(w, "fieldGamePort"), QStringLiteral("5122"));
    EXPECT_EQ(value(w, kOptions, "Game Port"), u"5122");
    EXPECT_EQ(value(w, u"nwnx.ini", "gamespyPort"), u"5122");
    EXPECT_TRUE(w->IsDocumentEdited());
    // Letters are stored as typed.
    type(field(w, "fieldGamePort"), QStringLiteral("51x"));
    EXPECT_EQ(value(w, u"nwnx.ini", "gamespyPort"), u"51x");
}

TEST_F(WindDocServerCFGTest, DatabaseChoiceShowsItsRowsAndStoresBothClasses)
{
    WindDocServerCFG* w = open(setFile(""));
    ASSERT_NE(w, nullptr);
    // For each choice: the class stored for either plug-in, then whether the log level, the MySQL
    // rows and the SQLite row are shown.
    struct Case { const char* choice; const char* mySQL; const char* sqlite; bool level; bool mySQLRows; bool sqliteRow; };
    // At most one plug-in has the class "SQL" at a time. MySQL comes a second time after "None" to
    // prove that rows hidden before are shown again.
    const Case cases[] = {
        {"MySQL", "SQL", "SQLoff", true, true, false},
        {"SQLite", "SQLoff", "SQL", true, false, true},
        {"None", "SQLoff", "SQLoff", false, false, false},
        {"MySQL", "SQL", "SQLoff", true, true, false},
    };
    // Typed while the choice is still "None", so the MySQL rows are hidden. The text has to
    // survive all four switches below.
    type(field(w, "fieldserver"), QStringLiteral("db.example"));
    QComboBox* database = popup(w, "PopupMenuDatabase");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        // findText() gives -1 for an unknown name, which would clear the selection, so a renamed
        // entry shows up in the class checks that follow.
        database->setCurrentIndex(database->findText(QString::fromLatin1(c.choice)));
        EXPECT_EQ(value(w, u"xp_mysql.ini", "class"), QString::fromLatin1(c.mySQL));
        EXPECT_EQ(value(w, u"xp_sqlite.ini", "class"), QString::fromLatin1(c.sqlite));
        // isHidden() looks at the widget's own state. isVisible() would also be false for a widget
        // whose window is not shown or whose tab page is not the current one.
        EXPECT_EQ(!popup(w, "PopupMenuLoglevel")->isHidden(), c.level);
        EXPECT_EQ(!w->findChild<QWidget*>(QStringLiteral("Labelloglevel"))->isHidden(), c.level);
        for (const char* name : {"fieldserver", "Labelserver", "fielduser", "Labeluser", "fieldpassword",
                                 "Labelpassword", "fieldschema", "Labelschema", "fieldport", "Labelport"})
            EXPECT_EQ(!w->findChild<QWidget*>(QString::fromLatin1(name))->isHidden(), c.mySQLRows) << name;
        for (const char* name : {"fieldsqlitefile", "Labelsqlitefile", "Btnsqlitefile"})
            EXPECT_EQ(!w->findChild<QWidget*>(QString::fromLatin1(name))->isHidden(), c.sqliteRow) << name;
    }
    // Hidden rows keep their text and keys.
    EXPECT_EQ(field(w, "fieldserver")->text(), u"db.example");
    EXPECT_EQ(value(w, u"xp_mysql.ini", "server"), u"db.example");

    // The level goes to both plug-ins, although at this point MySQL is the one switched on.
    popup(w, "PopupMenuLoglevel")->setCurrentIndex(2);
    EXPECT_EQ(value(w, u"xp_mysql.ini", "loglevel"), u"2");
    EXPECT_EQ(value(w, u"xp_sqlite.ini", "loglevel"), u"2");
}

TEST_F(WindDocServerCFGTest, DatabaseAndLogLevelAtOpening)
{
    // The input bytes, the two popup texts expected after opening, and the classes the set must
    // then hold.
    struct Case { QByteArray set; const char* choice; const char* level; const char* mySQLClass; const char* sqliteClass; };
    // The level is taken from MySQL when MySQL is chosen, and otherwise from SQLite. In the first
    // case SQLite's 5 matches no entry and falls back to "Only Errors", ignoring MySQL's 2. In the
    // second both classes are on and MySQL wins, so its 0 gives "Nothing" and SQLite is switched
    // off. In the last neither is on, and SQLite's 0 beats MySQL's 2.
    const Case cases[] = {
        {"[xp_sqlite.ini]\r\nclass=SQL\r\nloglevel=5\r\n[xp_mysql.ini]\r\nclass=SQLoff\r\nloglevel=2\r\n",
         "SQLite", "Only Errors", "SQLoff", "SQL"},
        {"[xp_sqlite.ini]\r\nclass=SQL\r\n[xp_mysql.ini]\r\nclass=SQL\r\nloglevel=0\r\n",
         "MySQL", "Nothing", "SQL", "SQLoff"},
        // Blanks around the class, as an extender file's "class = SQL" reads.
        {"[xp_mysql.ini]\r\nclass= SQL \r\nloglevel= 2\r\n", "MySQL", "Everything", "SQL", "SQLoff"},
        {"[xp_mysql.ini]\r\nloglevel=2\r\n[xp_sqlite.ini]\r\nloglevel=0\r\n", "None", "Nothing", "SQLoff", "SQLoff"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set.toStdString());
        // The earlier windows stay open during the loop, so the names db1 to db4 give each case a
        // file and a document of its own.
        WindDocServerCFG* w = open(setFile(c.set, QStringLiteral("db%1.server.cfg").arg(++n)));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(popup(w, "PopupMenuDatabase")->currentText(), QString::fromLatin1(c.choice));
        EXPECT_EQ(popup(w, "PopupMenuLoglevel")->currentText(), QString::fromLatin1(c.level));
        EXPECT_EQ(value(w, u"xp_mysql.ini", "class"), QString::fromLatin1(c.mySQLClass));
        EXPECT_EQ(value(w, u"xp_sqlite.ini", "class"), QString::fromLatin1(c.sqliteClass));
        // Both plug-ins get the level shown.
        const QString level = ServerCFGBindings::logLevelValue(QString::fromLatin1(c.level));
        EXPECT_EQ(value(w, u"xp_mysql.ini", "loglevel"), level);
        EXPECT_EQ(value(w, u"xp_sqlite.ini", "loglevel"), level);
        EXPECT_FALSE(w->IsDocumentEdited());
        // The rule ran for "None" too: no MySQL row stays on show.
        EXPECT_EQ(w->findChild<QWidget*>(QStringLiteral("fieldserver"))->isHidden(),
                  QString::fromLatin1(c.choice) != u"MySQL");
    }
}

TEST_F(WindDocServerCFGTest, RealExtenderFolderImportsSQLite)
{
    const QString realdata = QStringLiteral(WG_REALDATA_DIR "/ini/");
    // Probes one of the two samples. Once it is there, the other must be too, because its copy is
    // asserted below.
    if (!QFileInfo::exists(realdata + QStringLiteral("nwnx4_2008_xp_sqlite.ini")))
        GTEST_SKIP() << "real data is not available";
    const QString folder = root() + QStringLiteral("extender/");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The samples are copied under the plain names nwnx.ini and xp_sqlite.ini. No xp_mysql.ini is
    // put there, so SQLite is the one database the folder can switch on.
    ASSERT_TRUE(QFile::copy(realdata + QStringLiteral("nwnx4_current_nwnx.ini"), folder + QStringLiteral("nwnx.ini")));
    ASSERT_TRUE(QFile::copy(realdata + QStringLiteral("nwnx4_2008_xp_sqlite.ini"), folder + QStringLiteral("xp_sqlite.ini")));

    const QString path = setFile("[Server Options]\r\nServer Name=Keep\r\n");
    WindDocServerCFG* w = open(path);
    ASSERT_NE(w, nullptr);
    // Must be queued before the click, because click() runs the handler at once and the folder
    // dialog is asked inside it.
    dialogs().answer(folder);
    control<QPushButton>(w, QStringLiteral("BevelImportSettings"))->click();

    EXPECT_EQ(popup(w, "PopupMenuDatabase")->currentText(), u"SQLite");
    EXPECT_EQ(value(w, u"xp_sqlite.ini", "class"), u"SQL");
    EXPECT_EQ(value(w, u"xp_mysql.ini", "class"), u"SQLoff");
    // The sample's level 3 is no level of the popup.
    EXPECT_EQ(popup(w, "PopupMenuLoglevel")->currentText(), u"Only Errors");
    EXPECT_EQ(value(w, u"xp_sqlite.ini", "loglevel"), u"1");
    EXPECT_EQ(value(w, u"xp_mysql.ini", "loglevel"), u"1");
    EXPECT_TRUE(field(w, "fieldsqlitefile")->text().contains(u"sqlite.db"));
    EXPECT_FALSE(field(w, "fieldsqlitefile")->isHidden());
    // The import held no "Server Options": the name falls back to its default.
    EXPECT_EQ(field(w, "fieldServerName")->text(), u"YourServerName");
    // Unlike the corrections made at opening, an import counts as an edit, since the file on disk
    // no longer matches.
    EXPECT_TRUE(w->IsDocumentEdited());
    ASSERT_FALSE(dialogs().asked.isEmpty());
    EXPECT_EQ(dialogs().asked.last().text, u"Successfully Imported Settings, Make Sure You Save Document");
    // Nothing reaches the file before a save.
    EXPECT_EQ(readFile(path), QByteArray("[Server Options]\r\nServer Name=Keep\r\n"));
}

// Cancels twice, once on an untouched set and once on an edited one, because a cancelled import
// must neither set the edited mark nor clear it.
TEST_F(WindDocServerCFGTest, CancelledImportKeepsTheSetAndItsMark)
{
    WindDocServerCFG* w = open(setFile("[Server Options]\r\nServer Name=Keep\r\n"));
    ASSERT_NE(w, nullptr);
    control<QPushButton>(w, QStringLiteral("BevelImportSettings"))->click();  // no answer: cancelled
    EXPECT_EQ(field(w, "fieldServerName")->text(), u"Keep");
    EXPECT_FALSE(w->IsDocumentEdited());
    type(field(w, "fieldMaxPlayers"), QStringLiteral("40"));
    control<QPushButton>(w, QStringLiteral("BevelImportSettings"))->click();
    EXPECT_TRUE(w->IsDocumentEdited());
    // The typed value is still in the set, so the cancelled import did not refill it.
    EXPECT_EQ(value(w, kOptions, "Max Players"), u"40");
}

TEST_F(WindDocServerCFGTest, AutosaveIntervalShownWithTheBox)
{
    // "Disable AutoSave=1" means the box is off, which also hides the interval. The 12 must be
    // kept all the same.
    WindDocServerCFG* w = open(setFile("[Server Options]\r\nDisable AutoSave=1\r\nAuto Save Interval=12\r\n"));
    ASSERT_NE(w, nullptr);
    QCheckBox* autosave = box(w, "CBDisableAutoSave");
    QLineEdit* interval = field(w, "fieldAutoSaveInterval");
    QWidget* label = w->findChild<QWidget*>(QStringLiteral("LabelAutoSaveInterval"));
    EXPECT_EQ(autosave->checkState(), Qt::Unchecked);
    EXPECT_TRUE(interval->isHidden());
    EXPECT_TRUE(label->isHidden());
    autosave->click();
    // Turning the box on stores 0, because the key says the opposite of the box.
    EXPECT_EQ(value(w, kOptions, "Disable AutoSave"), u"0");
    EXPECT_FALSE(interval->isHidden());
    EXPECT_FALSE(label->isHidden());
    EXPECT_EQ(interval->text(), u"12");
    autosave->click();
    EXPECT_EQ(value(w, kOptions, "Disable AutoSave"), u"1");
    EXPECT_TRUE(interval->isHidden());
    EXPECT_EQ(value(w, kOptions, "Auto Save Interval"), u"12");

    // With the key missing, the default is 0: autosaving is on and the interval is shown.
    WindDocServerCFG* fresh = open(setFile("", QStringLiteral("fresh.server.cfg")));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(box(fresh, "CBDisableAutoSave")->checkState(), Qt::Checked);
    EXPECT_FALSE(field(fresh, "fieldAutoSaveInterval")->isHidden());
    EXPECT_EQ(value(fresh, kOptions, "Disable AutoSave"), u"0");
}

// The file suffix is matched without regard to case; a document opened in another kind of window
// would make open() return null.
TEST_F(WindDocServerCFGTest, CapitalSuffixOpensInThisWindow)
{
    EXPECT_NE(open(setFile("", QStringLiteral("LOUD.SERVER.CFG"))), nullptr);
}

TEST_F(WindDocServerCFGTest, WatchdogBoxesStoreLikeTheOthers)
{
    WindDocServerCFG* w = open(setFile(""));
    ASSERT_NE(w, nullptr);
    struct Case { const char* box; const char* key; const char* after; };
    // Each value is the opposite of the default, since one click toggles the box: processWatchdog
    // goes from 1 to 0, gamespyWatchdog from 0 to 1. These boxes store 1 for checked, with no
    // inversion.
    const Case cases[] = {
        {"CBprocessWatchdog", "processWatchdog", "0"},
        {"CBgamespyWatchdog", "gamespyWatchdog", "1"},
        {"CBnoGPFaultErrorBox", "noGPFaultErrorBox", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        box(w, c.box)->click();
        EXPECT_EQ(value(w, u"nwnx.ini", c.key), QString::fromLatin1(c.after));
    }
    EXPECT_TRUE(w->IsDocumentEdited());
}

TEST_F(WindDocServerCFGTest, UnboundControlsChangeNothing)
{
    const QString path = setFile("[Server Options]\r\nGame Type=3\r\n");
    WindDocServerCFG* w = open(path);
    ASSERT_NE(w, nullptr);
    // These popups have no key in the set, so they must neither look usable nor mark the document
    // edited.
    for (const char* name : {"PopupMenu6", "PopupMenu5", "PopupMenu9", "PopupMenuCores", "PopupMenu8", "PopupMenu10"}) {
        SCOPED_TRACE(name);
        QComboBox* p = popup(w, name);
        // Shown disabled, so no choice seems kept.
        EXPECT_FALSE(p->isEnabled());
        EXPECT_EQ(p->currentIndex(), 0);
        // A disabled combo box still takes an index set by code, so a change handler connected to
        // it would run here and show up in the edited mark below.
        p->setCurrentIndex(p->count() - 1);
    }
    for (const char* name : {"BtnrestartCmdPath", "Btnnwn2tempDirPath", "BtncrashDumpDirPath", "BtnlogPacketDirPath"})
        control<QPushButton>(w, QString::fromLatin1(name))->click();
    EXPECT_FALSE(box(w, "CheckBox22")->isEnabled());
    EXPECT_FALSE(box(w, "CheckBox44")->isEnabled());
    EXPECT_FALSE(w->IsDocumentEdited());
    // None of the four path buttons clicked above may open a dialog.
    EXPECT_TRUE(dialogs().asked.isEmpty());
    // A key that no control shows is not kept by a save.
    w->SaveDocument();
    EXPECT_FALSE(readFile(path).contains("Game Type"));
}

TEST_F(WindDocServerCFGTest, SQLiteFileChooser)
{
    WindDocServerCFG* w = open(setFile("[xp_sqlite.ini]\r\nclass=SQL\r\n"));
    ASSERT_NE(w, nullptr);
    QPushButton* choose = control<QPushButton>(w, QStringLiteral("Btnsqlitefile"));
    QLineEdit* file = field(w, "fieldsqlitefile");
    // Cancelled with an empty field: the field stays empty, nothing stored.
    choose->click();
    EXPECT_EQ(file->text(), u"");
    EXPECT_EQ(value(w, u"xp_sqlite.ini", "file"), u"<absent>");
    EXPECT_FALSE(w->IsDocumentEdited());
    // A path in another form stays as it was typed.
    type(file, QStringLiteral("D:\\nwnx\\sqlite.db"));
    choose->click();
    EXPECT_EQ(file->text(), u"D:\\nwnx\\sqlite.db");
    // A chosen file is shown and stored.
    const QString chosen = root() + QStringLiteral("data/world.db");
    dialogs().answer(chosen);
    choose->click();
    EXPECT_EQ(file->text(), chosen);
    EXPECT_EQ(value(w, u"xp_sqlite.ini", "file"), chosen);
    ASSERT_FALSE(dialogs().asked.isEmpty());
    EXPECT_EQ(dialogs().asked.last().kind, u"open");
}

// The old and the new password differ in nothing but case, so the set must keep the letters as
// typed and not treat the two as equal.
TEST_F(WindDocServerCFGTest, CaseOnlyEditOfAPasswordIsAnEdit)
{
    WindDocServerCFG* w = open(setFile("[Server Options]\r\nDMPassword=dragon\r\n"));
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->IsDocumentEdited());
    type(field(w, "fieldDMPassword"), QStringLiteral("DRAGON"));
    EXPECT_EQ(value(w, kOptions, "DMPassword"), u"DRAGON");
    EXPECT_TRUE(w->IsDocumentEdited());
}

TEST_F(WindDocServerCFGTest, CancelAbandonsAndCloseSaves)
{
    const QByteArray original("[Server Options]\r\nMax Players=8\r\n");
    const QString path = setFile(original);
    // QPointer turns null when the window is destroyed, which lets the test see the deletion
    // without touching a dangling pointer.
    QPointer<WindDocServerCFG> w = open(path);
    ASSERT_NE(w, nullptr);
    type(field(w, "fieldMaxPlayers"), QStringLiteral("9"));
    control<QPushButton>(w, QStringLiteral("BevelCancel"))->click();
    // A test body runs no event loop, so a deletion that was posted for later has to be delivered
    // by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    // Cancel throws the edit away without asking, even though the document was marked edited.
    EXPECT_TRUE(dialogs().asked.isEmpty());
    EXPECT_EQ(readFile(path), original);

    w = open(path);
    ASSERT_NE(w, nullptr);
    type(field(w, "fieldMaxPlayers"), QStringLiteral("9"));
    // The same edit as before, but this button writes it to the file before the window goes.
    control<QPushButton>(w, QStringLiteral("BevelClose"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(readFile(path).contains("Max Players=9"));
}

TEST_F(WindDocServerCFGTest, SaveAsAndSaveToWriteOnlyTheChosenFile)
{
    const QByteArray original("[Server Options]\r\nMax Players=8\r\n");
    const QString path = setFile(original);
    WindDocServerCFG* w = open(path);
    ASSERT_NE(w, nullptr);
    type(field(w, "fieldMaxPlayers"), QStringLiteral("9"));

    const QString copy = root() + QStringLiteral("Configs_Server/Copy.server.cfg");
    dialogs().answer(copy);
    // Writes a copy and leaves the document where it was: its path stays the original, and it is
    // still edited because that file does not have the change.
    w->SaveDocumentTo();
    EXPECT_TRUE(readFile(copy).contains("Max Players=9"));
    EXPECT_EQ(readFile(path), original);
    EXPECT_EQ(w->file(), path);
    EXPECT_TRUE(w->IsDocumentEdited());

    const QString renamed = root() + QStringLiteral("Configs_Server/Renamed.server.cfg");
    dialogs().answer(renamed);
    // Moves the document to the new file, so the path changes and the edited mark is cleared. The
    // original keeps Max Players=8.
    w->SaveDocumentAs();
    EXPECT_TRUE(readFile(renamed).contains("Max Players=9"));
    EXPECT_EQ(readFile(path), original);
    EXPECT_EQ(w->file(), renamed);
    EXPECT_FALSE(w->IsDocumentEdited());
    // Both ways of writing to a new file must keep it from group and others, since a set can hold
    // passwords.
    for (const QString& written : {copy, renamed})
        EXPECT_FALSE(QFileInfo(written).permissions().testAnyFlags(QFileDevice::ReadGroup | QFileDevice::ReadOther))
            << written.toStdString();
}

TEST_F(WindDocServerCFGTest, ExistingSetBecomesOwnerOnlyOnSave)
{
    const QString path = setFile("[Server Options]\r\nPlayerPassword=x\r\n");
    // Opens the file up to group and others first, so the check after the save proves that
    // existing permissions are tightened and not carried over.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                                QFileDevice::ReadOther));
    WindDocServerCFG* w = open(path);
    ASSERT_NE(w, nullptr);
    // Nothing was edited, but an explicit save still writes the file and sets its permissions.
    w->SaveDocument();
    EXPECT_FALSE(QFileInfo(path).permissions().testAnyFlags(QFileDevice::ReadGroup | QFileDevice::ReadOther));
    EXPECT_TRUE(readFile(path).contains("PlayerPassword=x"));
}

TEST_F(WindDocServerCFGTest, ContentsFindAndPrintUseTheHiddenText)
{
    WindDocServerCFG* w = open(setFile(""));
    ASSERT_NE(w, nullptr);
    // Printing the empty text area gives one empty page.
    const QString pdf = root() + QStringLiteral("empty.pdf");
    // Sends the page to a PDF file, so no real printer is needed. The lambda refers to the local
    // path, so it may run only while this test body is active.
    dialogs().printerSetup = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
    };
    // Accepts the print dialog.
    dialogs().answer(true);
    w->PrintDocument();
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    EXPECT_FALSE(w->IsDocumentEdited());

    w->setContents(QStringLiteral("one\rtwo"));
    // The carriage return comes back as a newline, because the text area stores it as a paragraph
    // break.
    EXPECT_EQ(w->getContents(), u"one\ntwo");
    EXPECT_TRUE(w->IsDocumentEdited());
    w->_EditFind_Action();
    // The find window is reached through instance() and does not belong to the document, so it is
    // closed here to keep it from staying open into later tests.
    WindFindReplace::instance()->close();
}

TEST_F(WindDocServerCFGTest, RevertRefillsFromTheFile)
{
    WindDocServerCFG* w = open(setFile("[Server Options]\r\nServer Name=Keep\r\n"));
    ASSERT_NE(w, nullptr);
    type(field(w, "fieldServerName"), QStringLiteral("Tower"));
    box(w, "CBMPEnabled")->click();
    // Confirms the revert question; it has to be queued before RevertDocument() asks.
    dialogs().answer(DialogButton::Action);
    w->RevertDocument();
    EXPECT_EQ(field(w, "fieldServerName")->text(), u"Keep");
    EXPECT_EQ(value(w, kOptions, "Server Name"), u"Keep");
    // MPEnabled is not in the file, so the revert must bring back defaults as well as the keys the
    // file holds.
    EXPECT_EQ(box(w, "CBMPEnabled")->checkState(), Qt::Checked);
}

// An import replaces the whole set rather than merging into it: with no files in the folder, every
// value checked here goes back to its default, including ones the opened file had set.
TEST_F(WindDocServerCFGTest, ImportOfAnEmptyFolderResetsToDefaults)
{
    const QString folder = root() + QStringLiteral("nothing/");
    ASSERT_TRUE(QDir().mkpath(folder));
    WindDocServerCFG* w = open(setFile("[Server Options]\r\nServer Name=Keep\r\nMPEnabled=0\r\n"
                                       "[xp_mysql.ini]\r\nclass=SQL\r\nuser=admin\r\n"));
    ASSERT_NE(w, nullptr);
    // Makes sure the starting state differs from the default, or the later check for "None" would
    // prove nothing.
    EXPECT_EQ(popup(w, "PopupMenuDatabase")->currentText(), u"MySQL");
    dialogs().answer(folder);
    control<QPushButton>(w, QStringLiteral("BevelImportSettings"))->click();
    EXPECT_EQ(field(w, "fieldServerName")->text(), u"YourServerName");
    EXPECT_EQ(value(w, kOptions, "Server Name"), u"YourServerName");
    EXPECT_EQ(box(w, "CBMPEnabled")->checkState(), Qt::Checked);
    EXPECT_EQ(value(w, u"xp_mysql.ini", "user"), u"root");
    EXPECT_EQ(popup(w, "PopupMenuDatabase")->currentText(), u"None");
    EXPECT_EQ(value(w, u"xp_mysql.ini", "class"), u"SQLoff");
    EXPECT_TRUE(w->IsDocumentEdited());
    // Only the folder was asked for: no file was read, so no message.
    ASSERT_EQ(dialogs().asked.size(), 1);
    EXPECT_EQ(dialogs().asked.first().kind, u"folder");
    // The next fill reads the set again.
    EXPECT_EQ(w->ImportCFG, nullptr);
}

// Plug-in boxes store into InstalledPlugins, while the settings of a plug-in live in its own
// section; the test changes both and follows them into the file.
TEST_F(WindDocServerCFGTest, PluginBoxesAndTheirSettings)
{
    const QString path = setFile("[InstalledPlugins]\r\nxp_time=1\r\n[xp_bugfixl.ini]\r\nReplaceNetLayer=0\r\n");
    WindDocServerCFG* w = open(path);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(box(w, "CBInstall_xptime")->checkState(), Qt::Checked);
    EXPECT_EQ(box(w, "CBReplaceNetLayer")->checkState(), Qt::Unchecked);
    // xp_craft is missing from the file and defaults to 0, so a single click makes it 1.
    box(w, "CBInstall_xpcraft")->click();
    EXPECT_EQ(value(w, u"InstalledPlugins", "xp_craft"), u"1");
    box(w, "CBReplaceNetLayer")->click();
    EXPECT_EQ(value(w, u"xp_bugfixl.ini", "ReplaceNetLayer"), u"1");
    // A box does not switch its plug-in's settings off.
    EXPECT_TRUE(field(w, "fieldGameObjUpdateTime")->isEnabled());
    // Typed text is stored keystroke by keystroke, as typed.
    type(field(w, "fieldMinFreeMemoryToJIT"), QStringLiteral("lots"));
    EXPECT_EQ(value(w, u"AuroraServerNWScript.ini", "MinFreeMemoryToJIT"), u"lots");
    w->SaveDocument();
    const QByteArray saved = readFile(path);
    for (const char* line : {"xp_time=1", "xp_craft=1", "ReplaceNetLayer=1", "MinFreeMemoryToJIT=lots"})
        EXPECT_TRUE(saved.contains(line)) << line;
}

TEST_F(WindDocServerCFGTest, ClearedFieldStoresEmptyAndReopensWithItsDefault)
{
    const QString path = setFile("[Server Options]\r\nMax Players=40\r\n");
    WindDocServerCFG* w = open(path);
    ASSERT_NE(w, nullptr);
    // clear() changes the text without any key event, so storing must react to changes made by
    // code as well as to typing.
    field(w, "fieldMaxPlayers")->clear();
    EXPECT_EQ(value(w, kOptions, "Max Players"), u"");
    // The download address comes only from the file or its placeholder.
    EXPECT_TRUE(value(w, kOptions, "PWCURL").endsWith(u"/downloadpath"));
    control<QPushButton>(w, QStringLiteral("BevelClose"))->click();
    // The empty value is written as a key with nothing after the equals sign, and the line ends in
    // CRLF.
    EXPECT_TRUE(readFile(path).contains("Max Players=\r\n"));
    WindDocServerCFG* again = open(path);
    ASSERT_NE(again, nullptr);
    // On reading, an empty value counts as missing, so the default 15 is shown, again without
    // marking the document edited.
    EXPECT_EQ(field(again, "fieldMaxPlayers")->text(), u"15");
    EXPECT_FALSE(again->IsDocumentEdited());
}

TEST_F(WindDocServerCFGTest, ScreenshotsOfEveryPage)
{
    // Opened with MySQL switched on, so its rows appear in the pictures.
    WindDocServerCFG* w = open(setFile("[xp_mysql.ini]\r\nclass=SQL\r\n"));
    ASSERT_NE(w, nullptr);
    w->show();
    // The window has to be on screen before it is captured, so the test stops here if that does
    // not happen in time.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    auto* tabs = control<QTabWidget>(w, QStringLiteral("TabPanel1"));
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->parentWidget()->size(), QSize(755, 624));
    for (int page = 0; page < tabs->count(); ++page) {
        tabs->setCurrentIndex(page);
        // The first page takes the plain window name and the others add the page's object name, so
        // each page gets a picture file of its own.
        const QString name = page == 0 ? QStringLiteral("WindDocServerCFG")
                                        : QStringLiteral("WindDocServerCFG-") + tabs->widget(page)->objectName();
        EXPECT_TRUE(test::saveScreenshot(*w, name));
    }
    // Switching pages changes nothing in the set.
    EXPECT_FALSE(w->IsDocumentEdited());
}

} // namespace
} // namespace wg
