// The talk-table window: showing entries, the offset field and arrows, edits,
// comparison, update files, SQL export and saving.
#include "ArchiveWindowTestSupport.h"

#include "archives/gui/WindDocTLK.h"
#include "formats/Dialogger.h"
#include "platform/gui/MenuDispatch.h"
#include "support/ActingUser.h"
#include "support/EditorDrag.h"
#include "support/ScratchDisk.h"
#include "support/UnwatchedFiles.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QScopeGuard>
#include <QTest>

#include "support/FileRewrite.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace wg;
using namespace wg::test;

namespace {

constexpr qint32 kCustom = 16777216;

class WindDocTLKTest : public ArchiveWindowTest {
protected:
    QString table(const QString& relative, const QStringList& texts) { return talkTable(relative, texts); }
    WindDocTLK* openTable(const QString& file) { return open<WindDocTLK>(file); }
    static QLineEdit* offset(WindDocTLK* w) { return w->findChild<QLineEdit*>("EditOffset"); }
    static QPlainTextEdit* text(WindDocTLK* w) { return w->findChild<QPlainTextEdit*>("FldText"); }
    static QLabel* status(WindDocTLK* w) { return w->findChild<QLabel*>("StaticStatusMessage"); }
    // Types a number into the offset field and leaves it.
    static void type(WindDocTLK* w, const QString& number)
    {
        offset(w)->setText(number);
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(offset(w), &out);
    }
    const QStringList kTexts = {"one", "two", "three", "four", "five", "six"};
};

TEST_F(WindDocTLKTest, OffsetFieldShowsEntriesWithinTheTable)
{
    WindDocTLK* window = openTable(table("t.tlk", kTexts));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->DocumentDidLoad());
    EXPECT_EQ(offset(window)->text(), u"1");
    EXPECT_EQ(text(window)->toPlainText(), u"one");
    const qint32 count = window->intMaxTLKValue;
    EXPECT_EQ(count, 7);
    struct Case {
        const char* typed;
        bool custom;
        const char* field;
        qint32 index;
    };
    const Case cases[] = {
        {"0", false, "0", 1},
        {"3", false, "3", 3},
        {"16777221", false, "5", 5},
        {"5", true, "16777221", 5},
        {"16777221", true, "16777221", 5},
        {"50", false, "50", 7},                   // past the table: index = count
        {"99999999999", false, "2130706431", 7},  // beyond 32 bits: the largest number, a custom reference
        {"", false, "0", 1},
    };
    for (const Case& c : cases) {
        window->findChild<QCheckBox*>("CheckboxCustom")->setChecked(c.custom);
        type(window, QString::fromLatin1(c.typed));
        EXPECT_EQ(offset(window)->text(), QString::fromLatin1(c.field)) << c.typed;
        EXPECT_EQ(window->intCurrentOffset, c.index) << c.typed;
    }
    type(window, "50");
    EXPECT_EQ(text(window)->toPlainText(), QString());
    EXPECT_EQ(window->findChild<QLineEdit*>("EditSoundLength")->text(), u"0");
    // Unticking turns the field into the plain number without showing anything new.
    window->findChild<QCheckBox*>("CheckboxCustom")->setChecked(true);
    type(window, "5");
    window->findChild<QCheckBox*>("CheckboxCustom")->setChecked(false);
    EXPECT_EQ(offset(window)->text(), u"5");
}

TEST_F(WindDocTLKTest, ArrowsStepAndStopAtTheFirstEntry)
{
    WindDocTLK* window = openTable(table("t.tlk", kTexts));
    ASSERT_NE(window, nullptr);
    window->UpDownArrows1_Down();
    EXPECT_EQ(offset(window)->text(), u"1");
    window->UpDownArrows1_Up();
    EXPECT_EQ(offset(window)->text(), u"2");
    EXPECT_EQ(text(window)->toPlainText(), u"two");
    type(window, "7");
    window->UpDownArrows1_Up();
    EXPECT_EQ(offset(window)->text(), u"8");  // the field counts on past the table
    EXPECT_EQ(window->intCurrentOffset, 7);

    window->findChild<QCheckBox*>("CheckboxCustom")->setChecked(true);
    type(window, "1");
    EXPECT_EQ(offset(window)->text(), QString::number(kCustom + 1));
    window->UpDownArrows1_Down();
    EXPECT_EQ(offset(window)->text(), u"16777217");
    EXPECT_EQ(window->intCurrentOffset, 1);
    window->UpDownArrows1_Up();
    EXPECT_EQ(offset(window)->text(), u"16777218");
    EXPECT_EQ(text(window)->toPlainText(), u"two");
}

TEST_F(WindDocTLKTest, EditsAreStoredIncludingCaseOnlyOnesAndSaved)
{
    const QString file = table("t.tlk", kTexts);
    WindDocTLK* window = openTable(file);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->IsDocumentEdited());
    text(window)->setPlainText("One");  // letter case only
    EXPECT_TRUE(window->IsDocumentEdited());
    window->UpDownArrows1_Up();
    text(window)->setPlainText("second entry");
    window->UpDownArrows1_Down();
    EXPECT_EQ(text(window)->toPlainText(), u"One");
    window->SaveDocument();
    EXPECT_FALSE(window->IsDocumentEdited());
    window->close();

    Dialogger reread;
    ASSERT_TRUE(reread.openTLKFile(FolderItem(file)));
    EXPECT_EQ(reread.GetStringForIndex(1), u"One");
    EXPECT_EQ(reread.GetStringForIndex(2), u"second entry");
    EXPECT_EQ(reread.GetStringForIndex(3), u"three");
}

// A group member's Save of a shared talk table on a disk with too little
// room fails, says the old content was put back and leaves the window edited;
// once the member has made room the next Save goes through, with no word of a
// change on disk. Root only: a small memory disk, and the save as the user 4000.
TEST_F(WindDocTLKTest, AGroupMemberSavesAgainOnceRoomIsMadeAfterAFullDisk)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a disk and acting as another user need root";
    ASSERT_EQ(::chmod(QFile::encodeName(root()).constData(), 0755), 0);
    const GroupDisk disk(root() + "disk", 4 << 20);
    if (!disk.problem().isEmpty())
        GTEST_SKIP() << disk.problem().toStdString();
    QStringList texts;
    for (int i = 0; i < 10; ++i)
        texts << QString(10000, QChar(u'a' + i));
    const QString file = disk.place("dialog.tlk", readFile(table("made.tlk", texts)), true);
    const QString filler = disk.fillLeaving(64 << 10);
    ASSERT_FALSE(file.isEmpty() || filler.isEmpty());
    const QString special = root() + "member";
    ASSERT_TRUE(QDir().mkpath(special));
    ASSERT_EQ(::chown(QFile::encodeName(special).constData(), GroupDisk::kMember, GroupDisk::kMember), 0);

    WindDocTLK* window = openTable(file);
    ASSERT_NE(window, nullptr);
    text(window)->setPlainText(QString(100000, u'n'));
    ASSERT_TRUE(window->IsDocumentEdited());
    dialogs().reset();
    QStringList told;  // what each Save said
    {
        SpecialFolders::setRoot(special);
        const auto back = qScopeGuard([&] { SpecialFolders::setRoot(QDir(root()).path()); });
        const ActingUser member(GroupDisk::kMember, GroupDisk::kMember, {GroupDisk::kGroup});
        ASSERT_TRUE(member.ok());
        window->SaveDocument();
        told << (dialogs().asked.isEmpty() ? QString() : dialogs().asked.last().text);
        EXPECT_TRUE(window->IsDocumentEdited());
        dialogs().reset();
        ASSERT_TRUE(QFile::remove(filler));
        window->SaveDocument();
        told << (dialogs().asked.isEmpty() ? QString() : dialogs().asked.last().text);
    }
    EXPECT_TRUE(told[0].contains(QStringLiteral("Its old content was put back."))) << told[0].toStdString();
    EXPECT_EQ(told[1], QString()) << told[1].toStdString();
    EXPECT_FALSE(window->IsDocumentEdited());
    window->close();

    Dialogger reread;
    ASSERT_TRUE(reread.openTLKFile(FolderItem(file)));
    EXPECT_EQ(reread.GetStringForIndex(1), QString(100000, u'n'));
    EXPECT_EQ(reread.GetStringForIndex(2), texts[1]);
    EXPECT_EQ(reread.GetStringForIndex(10), texts[9]);
}

// Typing in an entry that holds no-break spaces keeps them: the entry saved
// is the shown text with only the typed character added.
TEST_F(WindDocTLKTest, TypingBesideNoBreakSpacesKeepsThem)
{
    const QString entry = QStringLiteral("Bonjour\u00A0! Comment \u00E7a va\u00A0?");
    const QString file = table("t.tlk", {QStringLiteral("one"), entry, QStringLiteral("\u00A0three")});
    WindDocTLK* window = openTable(file);
    ASSERT_NE(window, nullptr);
    window->show();
    window->UpDownArrows1_Up();
    ASSERT_EQ(offset(window)->text(), u"2");
    QTest::keyClick(text(window), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(text(window), QStringLiteral("!"));
    EXPECT_TRUE(window->IsDocumentEdited());
    EXPECT_EQ(window->getContents(), entry + u'!');
    window->handleMenuCommand(QStringLiteral("FileSave"));
    EXPECT_FALSE(window->IsDocumentEdited());
    window->close();

    Dialogger reread;
    ASSERT_TRUE(reread.openTLKFile(FolderItem(file)));
    EXPECT_EQ(reread.GetStringForIndex(1), u"one");
    EXPECT_EQ(reread.GetStringForIndex(2), entry + u'!');
    EXPECT_EQ(reread.GetStringForIndex(3), u"\u00A0three");
}

// A UTF-8 talk table's entry keeps its paragraph separators and frame marks
// when the user types in it or a replace-all sets it; a line typed with Enter
// is a line end.
TEST_F(WindDocTLKTest, EntriesKeepEveryCharacter)
{
    const QString entry = QStringLiteral("one\u2029two\uFDD0three\u2028four\u0085");
    const QString file = table("t.tlk", {entry, QStringLiteral("plain")});
    auto* window = openTable(file);
    ASSERT_NE(window, nullptr);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* field = text(window);
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(window->getContents(), entry);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClicks(field, QStringLiteral("!"));
    EXPECT_EQ(window->DialogObject()->GetStringForIndex(1), entry + QStringLiteral("\n!"));

    window->setContents(QStringLiteral("set\u2029by\uFDD1replace"));
    EXPECT_EQ(window->DialogObject()->GetStringForIndex(1), QStringLiteral("set\u2029by\uFDD1replace"));
    ASSERT_TRUE(window->handleMenuCommand(QStringLiteral("FileSave")));
    window->close();

    Dialogger reread;
    ASSERT_TRUE(reread.openTLKFile(FolderItem(file)));
    EXPECT_EQ(reread.GetStringForIndex(1), QStringLiteral("set\u2029by\uFDD1replace"));
    EXPECT_EQ(reread.GetStringForIndex(2), QStringLiteral("plain"));
}

// Stepping through the entries shows each as it is, whatever the entry
// before held and wherever the cursor was left in it (after a held paragraph
// separator or frame mark, where the next entry's line separators and
// replacement characters would have been taken for them); a character typed
// or committed by an input method after a held one is saved as entered.
TEST_F(WindDocTLKTest, EachEntryShownAndEditedKeepsItsOwnCharacters)
{
    const QStringList entries = {
        QStringLiteral("\u2029first"), QStringLiteral("second\u2028line"), QStringLiteral("end\u2029"),
        QStringLiteral("\u2028\uFFFD\u2028"), QStringLiteral("mark\uFDD0"), QStringLiteral("\uFFFD here"),
    };
    const QString file = table("t.tlk", entries);
    auto* window = openTable(file);
    ASSERT_NE(window, nullptr);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* field = text(window);
    ASSERT_NE(field, nullptr);
    field->setFocus();
    // Up and back down, the cursor left at the end of each entry.
    for (const bool up : {true, false}) {
        for (int i = 0; i < entries.size(); ++i) {
            const int index = up ? i : int(entries.size()) - 1 - i;
            SCOPED_TRACE(index + 1);
            ASSERT_EQ(offset(window)->text(), QString::number(index + 1));
            EXPECT_EQ(window->getContents(), entries[index]);
            QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
            if (up && i + 1 < entries.size())
                window->UpDownArrows1_Up();
            else if (!up && i + 1 < entries.size())
                window->UpDownArrows1_Down();
        }
    }
    EXPECT_FALSE(window->IsDocumentEdited());
    // Each entry edited at its end: typed, then committed by an input method.
    QStringList edited;
    for (int index = 0; index < entries.size(); ++index) {
        SCOPED_TRACE(index + 1);
        ASSERT_EQ(offset(window)->text(), QString::number(index + 1));
        QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(field, QStringLiteral("!"));
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("\u2028\uFFFD"));
        QApplication::sendEvent(field, &commit);
        edited << entries[index] + QStringLiteral("!\u2028\uFFFD");
        EXPECT_EQ(window->DialogObject()->GetStringForIndex(index + 1), edited.last());
        window->UpDownArrows1_Up();
    }
    ASSERT_TRUE(window->handleMenuCommand(QStringLiteral("FileSave")));
    EXPECT_TRUE(dialogs().asked.isEmpty()) << dialogs().asked.value(0).text.toStdString();
    window->close();

    Dialogger reread;
    ASSERT_TRUE(reread.openTLKFile(FolderItem(file)));
    for (int index = 0; index < edited.size(); ++index)
        EXPECT_EQ(reread.GetStringForIndex(index + 1), edited[index]) << index + 1;
}

// Characters an input method commits at the end of an entry (as
// Ctrl+Shift+U 2029 and Ctrl+Shift+U fdd0 do) are saved as committed, not
// as line ends.
TEST_F(WindDocTLKTest, HeldCharactersCommittedByAnInputMethodAreSavedAsCommitted)
{
    const QString file = table("t.tlk", {QStringLiteral("one"), QStringLiteral("two")});
    auto* window = openTable(file);
    ASSERT_NE(window, nullptr);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* field = text(window);
    ASSERT_NE(field, nullptr);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
    for (const QString& typed : {QStringLiteral("u2029"), QStringLiteral("ufdd0")}) {
        QInputMethodEvent preedit(typed, {});
        QApplication::sendEvent(field, &preedit);
        QInputMethodEvent commit;
        commit.setCommitString(QString(QChar(char16_t(typed.mid(1).toUShort(nullptr, 16)))));
        QApplication::sendEvent(field, &commit);
    }
    EXPECT_EQ(window->DialogObject()->GetStringForIndex(1), QStringLiteral("one\u2029\uFDD0"));
    ASSERT_TRUE(window->handleMenuCommand(QStringLiteral("FileSave")));
    EXPECT_TRUE(dialogs().asked.isEmpty()) << dialogs().asked.value(0).text.toStdString();
    window->close();

    Dialogger reread;
    ASSERT_TRUE(reread.openTLKFile(FolderItem(file)));
    EXPECT_EQ(reread.GetStringForIndex(1), QStringLiteral("one\u2029\uFDD0"));
    EXPECT_EQ(reread.GetStringForIndex(2), QStringLiteral("two"));
}

// The entry field hands its raw text to the clipboard and to drags: an
// entry cut and pasted back is saved as it was, no-break spaces and all.
TEST_F(WindDocTLKTest, CutPasteAndDragKeepNoBreakSpaces)
{
    const QString entry = QStringLiteral("Bonjour\u00A0!\nComment \u00E7a va\u00A0?\u00A0");
    const QString file = table("t.tlk", {QStringLiteral("one"), entry});
    WindDocTLK* window = openTable(file);
    ASSERT_NE(window, nullptr);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->UpDownArrows1_Up();
    ASSERT_EQ(offset(window)->text(), u"2");
    ASSERT_EQ(window->getContents(), entry);
    text(window)->setFocus();

    QTest::keyClick(text(window), Qt::Key_A, Qt::ControlModifier);
    const std::optional<QString> dragged = dragSelectionText(*text(window));
    ASSERT_TRUE(dragged.has_value());
    EXPECT_EQ(*dragged, entry);

    QTest::keyClick(text(window), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(text(window), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(window->getContents(), QString());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), entry);
    QTest::keyClick(text(window), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(window->getContents(), entry);
    window->handleMenuCommand(QStringLiteral("FileSave"));
    EXPECT_FALSE(window->IsDocumentEdited());
    window->close();

    Dialogger reread;
    ASSERT_TRUE(reread.openTLKFile(FolderItem(file)));
    EXPECT_EQ(reread.GetStringForIndex(1), u"one");
    EXPECT_EQ(reread.GetStringForIndex(2), QString(entry).replace(u'\n', u'\r'));
}

TEST_F(WindDocTLKTest, SetContentsStoresTheText)
{
    WindDocTLK* window = openTable(table("t.tlk", kTexts));
    ASSERT_NE(window, nullptr);
    window->setContents("replaced");
    EXPECT_EQ(window->getContents(), u"replaced");
    EXPECT_TRUE(window->IsDocumentEdited());
    EXPECT_EQ(window->DialogObject()->GetStringForIndex(1), u"replaced");
}

TEST_F(WindDocTLKTest, ComparisonLabelsEachShownEntry)
{
    const QString file = table("Dialog.tlk", {"same", "Case", "new here", "", "changed"});
    const QString version = root() + "Data/v1";
    table("Data/v1/dialog.tlk", {"same", "case", "", "", "original"});
    WindDocTLK* window = openTable(file);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->EnableCompareMenus());
    window->CompareMenuSelect(version);
    ASSERT_NE(window->ComparedDialogObject(), nullptr);
    EXPECT_FALSE(window->findChild<QPushButton*>("PBSaveAllDiffs")->isHidden());
    const std::pair<const char*, const char*> cases[] = {
        {"1", "Same"}, {"2", "Same"}, {"3", "Added"}, {"4", "Same"}, {"5", "Modified"}};
    for (const auto& [typed, label] : cases) {
        type(window, QString::fromLatin1(typed));
        EXPECT_EQ(status(window)->text(), QString::fromLatin1(label)) << typed;
        EXPECT_FALSE(status(window)->isHidden());
    }

    // A reference that is no talk table leaves the comparison as it was.
    writeFile("Data/v2/dialog.tlk", "not a table");
    window->CompareMenuSelect(root() + "Data/v2");
    type(window, "5");
    EXPECT_EQ(status(window)->text(), u"Modified");
    EXPECT_EQ(window->comparedFile(), QFileInfo(version + "/dialog.tlk").filePath());

    window->CompareMenuUnSelect();
    EXPECT_EQ(window->ComparedDialogObject(), nullptr);
    EXPECT_TRUE(status(window)->isHidden());
    EXPECT_TRUE(window->findChild<QPushButton*>("PBSaveAllDiffs")->isHidden());
}

// The table compared with is rewritten behind the window (same size, its
// times put back): the next entry it has not read says why instead of
// counting as added.
TEST_F(WindDocTLKTest, AComparedTableThatRefusesAReadSaysSo)
{
    WindDocTLK* window = openTable(table("Dialog.tlk", {"one", "two", "three"}));
    ASSERT_NE(window, nullptr);
    const QString compared = table("Data/v1/dialog.tlk", {"one", "two", "three"});
    const QByteArray twin = readFile(table("twin/dialog.tlk", {"ONE", "TWO", "THREE"}));
    window->CompareMenuSelect(root() + "Data/v1");
    ASSERT_NE(window->ComparedDialogObject(), nullptr);
    type(window, "1");
    EXPECT_EQ(status(window)->text(), u"Same");
    ASSERT_TRUE(test::rewriteKeepingTimes(compared, twin));
    type(window, "2");
    EXPECT_EQ(status(window)->text(), QStringLiteral("The talk table %1 cannot be read: the talk table changed on "
                                                     "disk; reopen it")
                                          .arg(QFileInfo(compared).absoluteFilePath()));
}

TEST_F(WindDocTLKTest, ShowRawValueListsCharacterCodes)
{
    WindDocTLK* window = openTable(table("t.tlk", {"Hi", ""}));
    ASSERT_NE(window, nullptr);
    window->findChild<QPushButton*>("PushButton1")->click();
    type(window, "2");
    window->findChild<QPushButton*>("PushButton1")->click();
    ASSERT_EQ(dialogs().asked.size(), 2);
    EXPECT_EQ(dialogs().asked[0].text, u"H=72   i=105   ");
    EXPECT_EQ(dialogs().asked[1].text, QString());
}

TEST_F(WindDocTLKTest, SqlExportKeepsTheTalkTableAsTheDocument)
{
    const QString file = table("custom.tlk", kTexts);
    WindDocTLK* window = openTable(file);
    ASSERT_NE(window, nullptr);
    const QString sql = root() + "export.sql";
    dialogs().answer(sql);
    EXPECT_TRUE(window->_CompareExtractSQL_Action());
    ASSERT_EQ(dialogs().asked.size(), 1);
    EXPECT_EQ(dialogs().asked[0].explanation, u"custom.sql");  // the suggested name
    EXPECT_TRUE(QFileInfo::exists(sql));
    text(window)->setPlainText("edited");
    window->SaveDocument();
    EXPECT_EQ(window->file(), file);
    Dialogger reread;
    ASSERT_TRUE(reread.openTLKFile(FolderItem(file)));
    EXPECT_EQ(reread.GetStringForIndex(1), u"edited");
    dialogs().reset();
    EXPECT_FALSE(window->_CompareExtractSQL_Action());  // cancelled
}

// Another program rewrites the open table in place while the window holds
// its stream from the first lookup. "Extract SQL", "Save All Entries" and
// "Save This Offset" write nothing and say why; the next entry looked at
// shows nothing of the other file and says why once.
TEST_F(WindDocTLKTest, ExportsAndEntryFilesRefuseATableChangedOnDisk)
{
    // Texts far longer than one read of the kept stream: later entries need reads of their own.
    QStringList mine;
    QStringList theirs;
    for (int i = 1; i < 2000; ++i) {
        mine.append(QStringLiteral("mine %1 ").arg(i) + QString(400, u'm'));
        theirs.append(QStringLiteral("theirs %1 ").arg(i) + QString(400, u't'));
    }
    const QString file = table("dialog.tlk", mine);
    const QByteArray other = readFile(table("other/dialog.tlk", theirs));
    WindDocTLK* window = openTable(file);
    ASSERT_NE(window, nullptr);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(text(window)->toPlainText(), mine[0]);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite | QIODevice::Truncate));
        ASSERT_EQ(f.write(other), other.size());
    }
    const QString changed = "the talk table changed on disk; reopen it";

    ScopedMenuBar menus;
    menus.addMenu("Compare", {"CompareExtractSQL"});
    const QString sql = root() + "dialog.sql";
    dialogs().reset();
    dialogs().answer(sql);
    EXPECT_TRUE(MenuDispatch::choose("CompareExtractSQL", window));
    EXPECT_FALSE(QFileInfo::exists(sql));
    EXPECT_EQ(dialogs().messagesShown(), QStringList({changed}));

    const QString out = QDir::cleanPath(SpecialFolders::Desktop() + "/updatingscripts/tlkdata");
    QDir().mkpath(out);
    for (const char* name : {"PBSaveAllEntries", "PBSaveThisOffset"}) {
        SCOPED_TRACE(name);
        dialogs().reset();
        dialogs().answer(out);  // the folder, should it be asked for
        QTest::mouseClick(window->findChild<QPushButton*>(QString::fromLatin1(name)), Qt::LeftButton);
        EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
        EXPECT_EQ(dialogs().messagesShown(), QStringList({changed}));
    }

    dialogs().reset();
    type(window, "1500");
    EXPECT_FALSE(text(window)->toPlainText().contains(u"theirs"));
    EXPECT_TRUE(text(window)->toPlainText().isEmpty());
    type(window, "1501");
    EXPECT_EQ(dialogs().messagesShown(), QStringList({changed}));
    EXPECT_EQ(readFile(file), other);
    window->SetDocumentEdited(false);
}

// Metadata changed under the open table with an edit in it (its mode set
// again, a backup's hard link, a tagger's attribute, the access time put
// back, a rename away and back): the next entry still shows and Save writes
// the edit. A same-size rewrite whose times were put back is still refused
// by both, and the other program's file stays as it left it. A table larger
// than the digest taken at once meets the change the moment it is open,
// before a digest would have been taken.
TEST_F(WindDocTLKTest, OnlyAChangeOfTheTablesBytesRefusesLookupAndSave)
{
    const QString changed = "the talk table changed on disk; reopen it";
    int n = 0;
    const bool watched = watchedWhereItLies(writeFile("probe.bin", "probe"));
    for (const bool big : {false, true}) {
        if (big && !watched)
            continue;  // unwatched, a large table's digest is taken on a worker, and a change before it refused
        SCOPED_TRACE(big ? "larger than the digest taken at once" : "small");
        QStringList ours = kTexts;
        QStringList theirs = {"ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX"};
        if (big) {
            ours.append(QString(FileContent::kDigestNowLimit, u'x'));
            theirs.append(QString(FileContent::kDigestNowLimit, u'X'));
        }
        const QByteArray twin = readFile(table(QStringLiteral("twin%1/dialog.tlk").arg(int(big)), theirs));
        const std::vector<DiskChangeCase> cases = metadataChangesThenRewrite(twin);
        for (const DiskChangeCase& c : cases) {
            SCOPED_TRACE(c.name);
            const QString file = table(QStringLiteral("t%1/dialog.tlk").arg(++n), ours);
            WindDocTLK* window = openTable(file);
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(text(window)->toPlainText(), u"one");
            text(window)->setPlainText("mine");
            c.change(file);
            dialogs().reset();
            window->UpDownArrows1_Up();
            EXPECT_EQ(text(window)->toPlainText(), c.refused ? QString() : QStringLiteral("two"));
            window->SaveDocument();
            const QStringList said = dialogs().messagesShown();
            EXPECT_EQ(window->IsDocumentEdited(), c.refused);
            Dialogger reread;
            ASSERT_TRUE(reread.openTLKFile(FolderItem(file)));
            if (c.refused) {
                EXPECT_EQ(said, QStringList({changed, file + QStringLiteral(": ") + changed}));
                EXPECT_EQ(readFile(file), twin);
            } else {
                EXPECT_EQ(said, QStringList());
                EXPECT_EQ(reread.GetStringForIndex(1), u"mine");
                EXPECT_EQ(reread.GetStringForIndex(6), u"six");
                if (big) {
                    EXPECT_EQ(reread.GetStringForIndex(7), ours.last());
                }
            }
            window->SetDocumentEdited(false);
            window->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

// Each entry the user steps to is an operation of its own: the file is
// checked before it, so a rewrite between two entries that one read of the
// file holds is refused there, and the user is told once.
TEST_F(WindDocTLKTest, AChangeBetweenTwoEntriesOfOneBlockIsRefused)
{
    const QString file = table("dialog.tlk", kTexts);
    const QByteArray other = readFile(table("other/dialog.tlk", {"uno", "dos", "tres", "cuatro", "cinco", "seis"}));
    WindDocTLK* window = openTable(file);
    ASSERT_NE(window, nullptr);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(text(window)->toPlainText(), u"one");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite | QIODevice::Truncate));
        ASSERT_EQ(f.write(other), other.size());
    }
    dialogs().reset();
    window->UpDownArrows1_Up();
    EXPECT_EQ(offset(window)->text(), u"2");
    EXPECT_EQ(text(window)->toPlainText(), QString());
    window->UpDownArrows1_Up();
    EXPECT_EQ(text(window)->toPlainText(), QString());
    ASSERT_EQ(dialogs().asked.size(), 1);
    EXPECT_EQ(dialogs().asked.first().text, u"the talk table changed on disk; reopen it");
    EXPECT_EQ(readFile(file), other);
}

TEST_F(WindDocTLKTest, SaveThisOffsetWritesIntoTheDesktopFolderWhenItExists)
{
    WindDocTLK* window = openTable(table("t.tlk", kTexts));
    ASSERT_NE(window, nullptr);
    type(window, "3");
    window->findChild<QPushButton*>("PBSaveThisOffset")->click();  // no folder: nothing
    const QString out = QDir::cleanPath(SpecialFolders::Desktop() + "/updatingscripts/tlkdata");
    QDir().mkpath(out);
    window->findChild<QPushButton*>("PBSaveThisOffset")->click();
    EXPECT_EQ(readFile(out + "/3.en.upt"), "three");
}

TEST_F(WindDocTLKTest, PrintingWithoutPageSetupUsesThePrintersPage)
{
    QString longText;
    for (int i = 0; i < 400; ++i)
        longText += QStringLiteral("Line %1 of a long entry.\n").arg(i);
    WindDocTLK* window = openTable(table("t.tlk", {longText}));
    ASSERT_NE(window, nullptr);
    const QString pdf = root() + "printed.pdf";
    dialogs().printerSetup = [&pdf](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
    };
    dialogs().answer(true);
    window->PrintDocument();
    const QByteArray printed = readFile(pdf);
    EXPECT_TRUE(printed.startsWith("%PDF"));
    // Several pages of the printer's own size.
    EXPECT_GT(printed.count("/Type /Page") - printed.count("/Type /Pages"), 1);
}

TEST_F(WindDocTLKTest, FailedLoadLeavesTheFieldsDisabledAndSavingFails)
{
    const QString bad = writeFile("bad.tlk", "TLK V9.9 nonsense");
    auto* window = new WindDocTLK;
    window->Constructor(bad, nullptr);
    EXPECT_FALSE(window->DocumentDidLoad());
    EXPECT_FALSE(text(window)->isEnabled());
    EXPECT_FALSE(offset(window)->isEnabled());
    EXPECT_TRUE(offset(window)->text().isEmpty());
    window->SetDocumentEdited(true);
    window->SaveDocument();
    EXPECT_TRUE(window->IsDocumentEdited());
    EXPECT_EQ(readFile(bad), "TLK V9.9 nonsense");
}

TEST_F(WindDocTLKTest, RealTableSavedAndReopenedKeepsEveryEntry)
{
    const QString source = realData("tlk/nwn2_custom_kaedrin.tlk");
    if (!QFileInfo::exists(source))
        GTEST_SKIP() << "no real talk table";
    const QString copy = root() + "kaedrin.tlk";
    ASSERT_TRUE(QFile::copy(source, copy));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    WindDocTLK* window = openTable(copy);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->DocumentDidLoad());
    text(window)->setPlainText(text(window)->toPlainText() + " (edited)");
    window->SaveDocument();
    ASSERT_FALSE(window->IsDocumentEdited());
    window->close();

    Dialogger original;
    Dialogger saved;
    ASSERT_TRUE(original.openTLKFile(FolderItem(source)));
    ASSERT_TRUE(saved.openTLKFile(FolderItem(copy)));
    ASSERT_EQ(saved.Count(), original.Count());
    for (qint32 i = 2; i < original.Count(); ++i) {
        ASSERT_EQ(saved.GetStringForIndex(i), original.GetStringForIndex(i)) << i;
        ASSERT_EQ(saved.GetResRefForIndex(i), original.GetResRefForIndex(i)) << i;
    }
    EXPECT_EQ(saved.GetStringForIndex(1), original.GetStringForIndex(1) + " (edited)");
}

} // namespace
