#include "platform/gui/QtDialogService.h"

#include "platform/SpecialFolders.h"
#include "platform/gui/LongMessageDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include <pwd.h>


using namespace wg;

namespace {
QMessageBox* openMessageBox()
{
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
        return box;
    // Offscreen, a shown box is not always made the active modal widget.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    }
    return nullptr;
}

// Clicks the button of that caption once the message box is open, retrying
// a bounded number of times; if the box never shows its button, it closes the
// box so that the test fails instead of hanging.
void clickWhenShown(const QString& caption, int triesLeft = 50)
{
    QTimer::singleShot(triesLeft == 50 ? 0 : 20, [caption, triesLeft] {
        QMessageBox* box = openMessageBox();
        if (box) {
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == caption) {
                    button->click();
                    return;
                }
            }
        }
        if (triesLeft > 0) {
            clickWhenShown(caption, triesLeft - 1);
        } else if (box) {
            ADD_FAILURE() << "no button " << caption.toStdString();
            box->done(-1);
        } else {
            ADD_FAILURE() << "no message box appeared";
        }
    });
}
} // namespace

TEST(QtDialogService, ShowMessageNamesTheButtonClicked)
{
    MessageDialogRequest request;
    request.title = QStringLiteral("Unsaved changes");
    request.message = QStringLiteral("Save changes to \"spells.2da\" before closing?");
    request.explanation = QStringLiteral("Your changes will be lost if you don't save them.");
    request.icon = DialogIcon::Caution;
    request.actionCaption = QStringLiteral("Save");
    request.cancelCaption = QStringLiteral("Cancel");
    request.alternateCaption = QStringLiteral("Don't Save");

    struct Case { QString caption; DialogButton expected; };
    const Case cases[] = {
        {QStringLiteral("Save"), DialogButton::Action},
        {QStringLiteral("Don't Save"), DialogButton::Alternate},
        {QStringLiteral("Cancel"), DialogButton::Cancel},
    };
    QtDialogService dialogs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        clickWhenShown(c.caption);
        EXPECT_EQ(dialogs.showMessage(request), c.expected);
    }
}

TEST(QtDialogService, ShowMessageWithOnlyAnActionButton)
{
    MessageDialogRequest request;
    request.message = QStringLiteral("Done.");
    QtDialogService dialogs;
    clickWhenShown(QStringLiteral("OK"));
    EXPECT_EQ(dialogs.showMessage(request), DialogButton::Action);
}

namespace {
// The open folder chooser, or nullptr.
QFileDialog* openFolderChooser()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// The names the chooser's list shows for its current folder, once it lists `known`.
QStringList listedNames(QFileDialog& dialog, const QString& known)
{
    auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    if (!view)
        return {};
    const auto names = [view] {
        QStringList out;
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row)
            out << view->model()->index(row, 0, root).data().toString();
        return out;
    };
    (void)QTest::qWaitFor([&] { return names().contains(known); }, 5000);
    return names();
}
} // namespace

TEST(QtDialogService, FolderChooserListsDotFoldersOnlyWhenAsked)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral(".wine/drive_c")));
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Games")));
    QtDialogService dialogs;
    for (const bool showHidden : {false, true}) {
        SCOPED_TRACE(showHidden ? "dot-folders asked for" : "plain chooser");
        QStringList listed;
        QTimer::singleShot(0, [&] {
            QFileDialog* dialog = nullptr;
            (void)QTest::qWaitFor([&] { return (dialog = openFolderChooser()) != nullptr; }, 5000);
            ASSERT_NE(dialog, nullptr);
            listed = listedNames(*dialog, QStringLiteral("Games"));
            if (showHidden) {
                dialog->setDirectory(home.path() + QStringLiteral("/.wine"));  // as a double click enters it
                static_cast<QDialog*>(dialog)->accept();  // the chooser's own accept, as its button runs it
            } else {
                dialog->reject();
            }
        });
        FileDialogRequest request;
        request.title = QStringLiteral("Neverwinter Nights 2 Folder");
        request.startFolder = home.path();
        request.showHidden = showHidden;
        const std::optional<QString> chosen = dialogs.chooseFolder(request);
        EXPECT_TRUE(listed.contains(QStringLiteral("Games"))) << listed.join(u',').toStdString();
        EXPECT_EQ(listed.contains(QStringLiteral(".wine")), showHidden) << listed.join(u',').toStdString();
        if (showHidden)
            EXPECT_EQ(chosen, std::optional<QString>(home.path() + QStringLiteral("/.wine/")));
        else
            EXPECT_EQ(chosen, std::nullopt);
    }
}

namespace {
// Runs `work` on the first shown file dialog once it is open.
void onFileDialog(const std::function<void(QFileDialog&)>& work)
{
    QTimer::singleShot(0, [work] {
        QFileDialog* dialog = nullptr;
        (void)QTest::qWaitFor([&] { return (dialog = openFolderChooser()) != nullptr; }, 5000);
        if (!dialog) {
            ADD_FAILURE() << "no file dialog appeared";
            return;
        }
        work(*dialog);
    });
}

QString canonical(const QString& folder) { return QDir(folder).canonicalPath(); }
} // namespace

// The user types "spells-copy" under the filter "*.2da": the table is written
// as "spells-copy.2da"; a name with a known extension keeps it, and one with a
// dot and another ending ("my.table") gets the extension too.
TEST(QtDialogService, SaveAddsTheChosenFiltersExtension)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QtDialogService dialogs;
    const std::pair<const char*, const char*> cases[] = {
        {"spells-copy", "spells-copy.2da"}, {"notes.txt", "notes.txt"}, {"my.table", "my.table.2da"}};
    for (const auto& [typed, written] : cases) {
        SCOPED_TRACE(typed);
        onFileDialog([typed = QString::fromLatin1(typed)](QFileDialog& dialog) {
            auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(typed);
            static_cast<QDialog&>(dialog).accept();
        });
        FileDialogRequest request;
        request.startFolder = folder.path();
        request.suggestedName = QStringLiteral("spells.2da");
        request.filter = QStringLiteral("2DA tables (*.2da *.3da)");
        request.knownExtensions = QStringList{QStringLiteral("2da"), QStringLiteral("txt")};
        EXPECT_EQ(dialogs.chooseSaveFile(request), std::optional<QString>(folder.filePath(QString::fromLatin1(written))));
    }
}

namespace {
// Clicks into the chooser's name field and types `typed` over its text key
// by key, as a user does (the chooser completes and selects as the keys come).
void typeName(QFileDialog& dialog, const QString& typed)
{
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    // The chooser is the window the user types in (after a message box it showed, too).
    dialog.activateWindow();
    (void)QTest::qWaitForWindowActive(&dialog);
    QTest::mouseClick(name, Qt::LeftButton, {}, name->rect().center());
    EXPECT_TRUE(name->hasFocus());
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(name, Qt::Key_Delete);
    QTest::keyClicks(name, typed);
    if (QCompleter* completer = name->completer(); completer && completer->popup())
        completer->popup()->hide();
}

// The chooser's accept button, whichever caption it shows.
QPushButton* acceptButton(QFileDialog& dialog)
{
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    return buttons ? buttons->button(QDialogButtonBox::Save) : nullptr;
}

// Clicks where the row `row` of the chooser's list is drawn.
void clickRow(QFileDialog& dialog, const QString& row)
{
    auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(listedNames(dialog, row).contains(row)) << row.toStdString();
    const QModelIndex root = view->rootIndex();
    for (int i = 0; i < view->model()->rowCount(root); ++i) {
        const QModelIndex index = view->model()->index(i, 0, root);
        if (index.data().toString() == row) {
            view->scrollTo(index);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
            return;
        }
    }
}

// Answers the message box the next step shows with the button of that
// caption ('&' aside), keeping what it said; closes a box without one.
void answerWhenShown(const QString& caption, QString* told, int triesLeft = 50)
{
    QTimer::singleShot(triesLeft == 50 ? 0 : 20, [caption, told, triesLeft] {
        if (QMessageBox* box = openMessageBox()) {
            *told = box->text();
            for (QAbstractButton* button : box->buttons()) {
                if (button->text().remove(u'&') == caption) {
                    button->click();
                    return;
                }
            }
            ADD_FAILURE() << "no button " << caption.toStdString();
            box->done(-1);
        } else if (triesLeft > 0) {
            answerWhenShown(caption, told, triesLeft - 1);
        } else {
            ADD_FAILURE() << "no message box appeared";
        }
    });
}

// Types `typed` into the chooser's name field key by key, as a user does
// (the chooser completes and selects as the keys come), and clicks Save.
void typeAndSave(QFileDialog& dialog, const QString& typed)
{
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    typeName(dialog, typed);
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QPushButton* save = buttons ? buttons->button(QDialogButtonBox::Save) : nullptr;
    ASSERT_NE(save, nullptr);
    // Where the chooser has its button disabled, the user presses Return.
    if (save->isVisible() && save->isEnabled())
        QTest::mouseClick(save, Qt::LeftButton);
    else
        QTest::keyClick(name, Qt::Key_Return);
}
} // namespace

// Names typed into the real save chooser are judged as typed, before its
// completion and its default suffix change them: ".." goes one folder up and
// "." stays where it is (the chooser stays open, nothing is saved), an
// existing folder's name goes into it, and spaces after a name are dropped
// before the ending is added. The rules for endings hold as before.
TEST(QtDialogService, SaveJudgesTheNameAsTyped)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder = root.filePath(QStringLiteral("modules"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub")));
    // A hidden file whose name the completion could pick for "..".
    QFile hidden(folder + QStringLiteral("/...mod"));
    ASSERT_TRUE(hidden.open(QIODevice::WriteOnly));
    hidden.close();
    struct Case {
        QStringList typed;    ///< one after another in the same chooser, Save clicked after each
        QString written;      ///< relative to the root; empty: the chooser is closed unsaved
    };
    const Case cases[] = {
        {{QStringLiteral("x ")}, QStringLiteral("modules/x.mod")},
        {{QStringLiteral("x.hak  ")}, QStringLiteral("modules/x.hak")},
        {{QStringLiteral(".."), QStringLiteral("up")}, QStringLiteral("up.mod")},
        {{QStringLiteral(".. "), QStringLiteral("up2 ")}, QStringLiteral("up2.mod")},
        {{QStringLiteral("."), QStringLiteral("here")}, QStringLiteral("modules/here.mod")},
        {{QStringLiteral("sub"), QStringLiteral("inner")}, QStringLiteral("modules/sub/inner.mod")},
        {{QStringLiteral("sub/.."), QStringLiteral("back")}, QStringLiteral("modules/back.mod")},
        {{QStringLiteral("sub/deep")}, QStringLiteral("modules/sub/deep.mod")},
        {{QStringLiteral("wrong.2da")}, QStringLiteral("modules/wrong.2da.mod")},
        {{QStringLiteral(".mod")}, QStringLiteral("modules/.mod")},
        {{QStringLiteral(".."), QStringLiteral(".."), QString()}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.join(QStringLiteral(" | ")).toStdString());
        QStringList shownFolders;
        bool stayedOpen = true;
        QStringList shownText;
        onFileDialog([&c, &shownFolders, &stayedOpen, &shownText](QFileDialog& dialog) {
            for (const QString& typed : c.typed) {
                if (typed.isEmpty()) {
                    dialog.reject();
                    return;
                }
                if (!dialog.isVisible()) {
                    stayedOpen = false;
                    return;
                }
                typeAndSave(dialog, typed);
                if (dialog.isVisible())
                    shownText.append(dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text());
                shownFolders.append(QDir(dialog.directory().absolutePath()).canonicalPath());
            }
        });
        QtDialogService dialogs;  // a chooser of its own, which remembers no folder
        FileDialogRequest request;
        request.startFolder = folder;
        request.suggestedName = QStringLiteral("demo.mod");
        request.filter = QStringLiteral("Module (*.mod)");
        request.defaultExtension = QStringLiteral("mod");
        request.knownExtensions = QStringList{QStringLiteral("erf"), QStringLiteral("mod"), QStringLiteral("hak")};
        const std::optional<QString> chosen = dialogs.chooseSaveFile(request);
        EXPECT_TRUE(stayedOpen) << shownText.join(u'|').toStdString();
        if (c.written.isEmpty()) {
            EXPECT_EQ(chosen, std::nullopt);
            ASSERT_EQ(shownFolders.size(), 2);
            EXPECT_EQ(shownFolders.at(0), QDir(root.path()).canonicalPath());
        } else {
            ASSERT_TRUE(chosen.has_value());
            EXPECT_EQ(QFileInfo(*chosen).absoluteFilePath().toStdString(),
                      QFileInfo(root.filePath(c.written)).absoluteFilePath().toStdString());
        }
    }

    // What the user does in the chooser, one step after another.
    struct Step {
        enum class Do { Save, Type, ClickRow, ClickAccept };
        Do act;
        QString text;         ///< typed, or the row clicked
        QString answer = {};  ///< the button clicked in the box the step shows
        QString told = {};    ///< what that box says ("%1": the chooser's first folder)
        QString field = {};   ///< the name field's text after the step, where checked
    };
    using Do = Step::Do;
    struct Run {
        std::vector<Step> steps;
        QString written;  ///< relative to the root, or absolute
    };
    QFile taken(folder + QStringLiteral("/taken.mod"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    const QString replace = QStringLiteral("taken.mod already exists.\nDo you want to replace it?");
    std::vector<Run> runs = {
        // A folder clicked in the list is gone into by the button, which says so; the name stays.
        {{{Do::ClickRow, "sub"}, {Do::ClickAccept, {}, {}, {}, "demo.mod"}, {Do::ClickAccept, {}}}, "modules/sub/demo.mod"},
        {{{Do::Type, "mine"}, {Do::ClickRow, "sub"}, {Do::ClickAccept, {}, {}, {}, "mine"}, {Do::ClickAccept, {}}},
         "modules/sub/mine.mod"},
        {{{Do::Type, ""}, {Do::ClickRow, "sub"}, {Do::ClickAccept, {}}, {Do::Save, "inner"}}, "modules/sub/inner.mod"},
        // Typed after a folder was clicked, the name is what counts.
        {{{Do::ClickRow, "sub"}, {Do::Save, "after"}}, "modules/after.mod"},
        // Quotes are part of the name written.
        {{{Do::Save, "a\"b"}}, "modules/a\"b.mod"},
        {{{Do::Save, "\"a\" \"b\""}}, "modules/\"a\" \"b\".mod"},
        {{{Do::Save, "\"sub\""}}, "modules/\"sub\".mod"},
        // The chooser asks before a file is replaced.
        {{{Do::Save, "taken", "No", replace}, {Do::Save, "taken", "Yes", replace}}, "modules/taken.mod"},
        {{{Do::Save, "taken.mod ", "Yes", replace}}, "modules/taken.mod"},
        // A folder that does not exist is told, and the text stays to be mended.
        {{{Do::Save, "nosuch/", "OK", "The folder \"%1/nosuch\" does not exist.", "nosuch/"}, {Do::Save, "x"}},
         "modules/x.mod"},
        {{{Do::Save, "nosuch/x", "OK", "The folder \"%1/nosuch\" does not exist.", "nosuch/x"}, {Do::Save, "y"}},
         "modules/y.mod"},
    };
    // "~user" is that user's home folder, where there is one.
    if (const passwd* user = ::getpwnam("root"); user && QFileInfo(QString::fromLocal8Bit(user->pw_dir)).isDir())
        runs.push_back({{{Do::Save, "~root"}, {Do::Save, "inner"}},
                        QDir::cleanPath(QString::fromLocal8Bit(user->pw_dir) + QStringLiteral("/inner.mod"))});
    for (const Run& run : runs) {
        QStringList trace;
        for (const Step& step : run.steps)
            trace << QString::number(static_cast<int>(step.act)) + u':' + step.text;
        SCOPED_TRACE(trace.join(QStringLiteral(" | ")).toStdString());
        bool stayedOpen = true;
        onFileDialog([&run, &stayedOpen](QFileDialog& dialog) {
            const QString start = dialog.directory().absolutePath();
            auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            for (const Step& step : run.steps) {
                if (!dialog.isVisible()) {
                    stayedOpen = false;
                    return;
                }
                QString told;
                if (!step.answer.isEmpty())
                    answerWhenShown(step.answer, &told);
                QPushButton* button = acceptButton(dialog);
                ASSERT_NE(button, nullptr);
                switch (step.act) {
                case Do::Save: typeAndSave(dialog, step.text); break;
                case Do::Type: typeName(dialog, step.text); break;
                case Do::ClickRow:
                    clickRow(dialog, step.text);
                    EXPECT_EQ(button->text(), QStringLiteral("&Open"));
                    EXPECT_TRUE(button->isEnabled());
                    break;
                case Do::ClickAccept: QTest::mouseClick(button, Qt::LeftButton); break;
                }
                if (!step.answer.isEmpty())
                    EXPECT_EQ(told, step.told.contains(QStringLiteral("%1")) ? step.told.arg(start) : step.told);
                if (!step.field.isEmpty() && dialog.isVisible())
                    EXPECT_EQ(name->text(), step.field);
            }
            if (dialog.isVisible()) {
                ADD_FAILURE() << "the chooser is still open";
                dialog.reject();
            }
        });
        QtDialogService dialogs;
        FileDialogRequest request;
        request.startFolder = folder;
        request.suggestedName = QStringLiteral("demo.mod");
        request.filter = QStringLiteral("Module (*.mod)");
        request.defaultExtension = QStringLiteral("mod");
        request.knownExtensions = QStringList{QStringLiteral("erf"), QStringLiteral("mod"), QStringLiteral("hak")};
        const std::optional<QString> chosen = dialogs.chooseSaveFile(request);
        EXPECT_TRUE(stayedOpen);
        ASSERT_TRUE(chosen.has_value());
        const QString expected = run.written.startsWith(u'/') ? run.written : root.filePath(run.written);
        EXPECT_EQ(QFileInfo(*chosen).absoluteFilePath().toStdString(), QFileInfo(expected).absoluteFilePath().toStdString());
    }
}

// A second File > Open starts in the folder of the file opened first, even
// where the request names another; a chooser never used starts at the request's
// folder, and one with neither at home.
TEST(QtDialogService, ChoosersStartWhereTheUserLastWas)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("tables")));
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("setting")));
    const QString table = root.filePath(QStringLiteral("tables/spells.2da"));
    QFile file(table);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QtDialogService dialogs;
    FileDialogRequest open;
    open.chooser = QStringLiteral("FileOpen");
    open.startFolder = root.filePath(QStringLiteral("setting"));

    QString shownFolder;
    onFileDialog([&](QFileDialog& dialog) {
        shownFolder = dialog.directory().path();
        dialog.selectFile(table);
        static_cast<QDialog&>(dialog).accept();
    });
    EXPECT_EQ(dialogs.chooseOpenFile(open), std::optional<QString>(table));
    EXPECT_EQ(canonical(shownFolder), canonical(root.filePath(QStringLiteral("setting"))));

    onFileDialog([&](QFileDialog& dialog) {
        shownFolder = dialog.directory().path();
        dialog.reject();
    });
    EXPECT_EQ(dialogs.chooseOpenFile(open), std::nullopt);
    EXPECT_EQ(canonical(shownFolder), canonical(root.filePath(QStringLiteral("tables"))));

    // Another chooser remembers for itself.
    FileDialogRequest other;
    other.chooser = QStringLiteral("ResourceImport");
    onFileDialog([&](QFileDialog& dialog) {
        shownFolder = dialog.directory().path();
        dialog.reject();
    });
    EXPECT_EQ(dialogs.chooseOpenFile(other), std::nullopt);
    if (QFileInfo(SpecialFolders::Home()).isDir())
        EXPECT_EQ(canonical(shownFolder), canonical(SpecialFolders::Home()));
}

// The KEY export's report of many missing BIFs scrolls inside a dialog that
// fits the screen, with the warning icon and its OK button.
TEST(QtDialogService, LongReportScrollsInsideTheScreen)
{
    QStringList lines{QStringLiteral("The export wrote 2 of 40000 entries; these it could not write:")};
    for (int i = 0; i < 60; ++i)
        lines << QStringLiteral("BIF file \"data\\\\bif%1.bif\" is missing or damaged: 1200 entries not written.").arg(i);
    MessageDialogRequest request;
    request.message = lines.join(u'\r');
    request.icon = DialogIcon::Caution;
    QtDialogService dialogs;
    bool checked = false;
    QTimer::singleShot(0, [&] {
        LongMessageDialog* dialog = nullptr;
        (void)QTest::qWaitFor([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<LongMessageDialog*>(w); d && d->isVisible())
                    dialog = d;
            return dialog != nullptr;
        }, 5000);
        if (!dialog) {
            ADD_FAILURE() << "no scrolling message dialog appeared";
            if (QMessageBox* box = openMessageBox())
                box->done(0);
            return;
        }
        const QRect screen = dialog->screen()->availableGeometry();
        EXPECT_LE(dialog->frameGeometry().height(), screen.height());
        EXPECT_GT(dialog->messageField()->verticalScrollBar()->maximum(), 0);
        EXPECT_EQ(dialog->messageField()->document()->blockCount(), 61);
        auto* icon = dialog->findChild<QLabel*>(QStringLiteral("IconLabel"));
        ASSERT_NE(icon, nullptr);
        EXPECT_FALSE(icon->pixmap().isNull());
        checked = true;
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
            if (button->text() == u"OK")
                button->click();
    });
    EXPECT_EQ(dialogs.showMessage(request), DialogButton::Action);
    EXPECT_TRUE(checked);
}
