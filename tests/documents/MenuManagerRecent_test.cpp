/*
 * Exercises the recent-files list from end to end: entries added in memory, their byte format on
 * disk, loading and saving under read and write failures, and the Open Recent submenu built from
 * them. The list and the open handler are static state of MenuManager, so the exact lists expected
 * here hold only when a test starts with an empty list. Tests of persistence save, clear the
 * memory and load again, so that what they check came from the file. Tests that set an open
 * handler remove it before they end, because it refers to a local variable.
 */
#include "DocumentTestSupport.h"

#include "platform/SpecialFolders.h"

#include "platform/gui/MenuDispatch.h"
#include "platform/gui/PlainText.h"
#include "platform/gui/WindowMenuBar.h"
#include "support/FileSizeLimit.h"
#include "support/ReadFault.h"
#include "support/ShownToolTip.h"

#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

using namespace wg;

namespace {
using MenuManagerRecent = DocumentTest;

// Gives the display names in list order, top entry first, so one comparison checks both content
// and order.
QStringList recentNames()
{
    QStringList names;
    for (const MenuManager::RecentEntry& entry : MenuManager::recentItems())
        names.append(entry.name);
    return names;
}

// The name is appended without a separator, so Preferences() has to end in one. Tests also write
// this file as "Preferences/Wyrmgate Recent Items" through writeFile, and both spellings must
// reach the same file.
QString recentFile() { return SpecialFolders::Preferences() + QStringLiteral("Wyrmgate Recent Items"); }
} // namespace

TEST_F(MenuManagerRecent, OpeningAListedFileMovesItToTheTop)
{
    const QString a = makeFile(QStringLiteral("a.txt"));
    const QString b = makeFile(QStringLiteral("b.txt"));
    MenuManager::RecentAdd(a);
    MenuManager::RecentAdd(b);
    // Adding a listed file again moves its entry instead of making a second one: b, a becomes a,
    // b.
    MenuManager::RecentAdd(a);
    EXPECT_EQ(recentNames(), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    // Reserving a file while it loads leaves the list alone; registering its window puts it at the top.
    DocumentController::RegisterOpenedDocument(b, nullptr);
    EXPECT_EQ(recentNames(), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    FakeDocument window;
    DocumentController::RegisterOpenedDocument(b, &window);
    EXPECT_EQ(recentNames(), (QStringList{QStringLiteral("b.txt"), QStringLiteral("a.txt")}));
    // The controller was handed the address of a local window, so it is reset while that window
    // still exists.
    DocumentController::reset();
}

TEST_F(MenuManagerRecent, TheListKeepsFifteenNewestEntries)
{
    // One more than the list holds: f16 ends on top and the oldest, f1, drops off the bottom,
    // leaving f2 last.
    for (int i = 1; i <= 16; ++i)
        MenuManager::RecentAdd(makeFile(QStringLiteral("f%1.txt").arg(i)));
    const QStringList names = recentNames();
    ASSERT_EQ(names.size(), 15);
    EXPECT_EQ(names.first(), QStringLiteral("f16.txt"));
    EXPECT_EQ(names.last(), QStringLiteral("f2.txt"));
}

TEST_F(MenuManagerRecent, PathsDifferingInCaseAreTwoFiles)
{
    // Needs a file system that tells case apart; elsewhere the second call would reach the first
    // file.
    MenuManager::RecentAdd(makeFile(QStringLiteral("Same.txt")));
    MenuManager::RecentAdd(makeFile(QStringLiteral("same.txt")));
    EXPECT_EQ(recentNames(), (QStringList{QStringLiteral("same.txt"), QStringLiteral("Same.txt")}));
}

TEST_F(MenuManagerRecent, TheFileRoundTripsInOrder)
{
    const QString a = makeFile(QStringLiteral("a.txt"));
    // The subfolder shows that the entry's name is the bare file name, while saveInfo is what
    // locates the file.
    const QString b = makeFile(QStringLiteral("sub/b.2da"));
    MenuManager::RecentAdd(a);
    MenuManager::RecentAdd(b);
    MenuManager::RecentSave();
    // Without this, entries left in memory could pass for loaded ones.
    MenuManager::clearRecentItems();
    MenuManager::RecentLoad();
    EXPECT_EQ(recentNames(), (QStringList{QStringLiteral("b.2da"), QStringLiteral("a.txt")}));
    EXPECT_EQ(MenuManager::recentItems().at(0).saveInfo, DocumentController::saveInfoOf(b));
}

TEST_F(MenuManagerRecent, AnEmptyListWritesAnEmptyFile)
{
    // Earlier content makes the empty result meaningful: saving no entries has to replace these
    // bytes, not skip the write.
    writeFile(QStringLiteral("Preferences/Wyrmgate Recent Items"), "old bytes");
    MenuManager::RecentSave();
    EXPECT_TRUE(QFileInfo::exists(recentFile()));
    EXPECT_EQ(readFile(recentFile()), QByteArray());
    MenuManager::RecentLoad();
    EXPECT_TRUE(MenuManager::recentItems().isEmpty());
}

TEST_F(MenuManagerRecent, AFullDiskLeavesTheOldList)
{
    writeFile(QStringLiteral("Preferences/Wyrmgate Recent Items"), "old bytes");
    // Every path contains a folder name of 200 characters, so the 15 records need over 3000 bytes
    // and cannot fit under the 1024-byte limit set below. The files are made before the limit
    // applies.
    for (int i = 1; i <= 15; ++i)
        MenuManager::RecentAdd(makeFile(QStringLiteral("%1/f%2.txt").arg(QString(200, u'd')).arg(i)));
    bool saved = true;
    {
        const FileSizeLimit full(1024);
        saved = MenuManager::RecentSave();
    }
    EXPECT_FALSE(saved);
    // The old content survives only if the save does not truncate the file before the new bytes
    // are fully written.
    EXPECT_EQ(readFile(recentFile()), "old bytes");
}

TEST_F(MenuManagerRecent, RecordsAreALengthByteNameAndABigEndianSaveInfo)
{
    // The initializer gives saveInfo first and the name second, but the record stores the name
    // first. The bytes are 1 for the name's length, 5 for the name, 4 for the length of saveInfo
    // and 8 for saveInfo, 18 in all. The size is passed explicitly because the data contains zero
    // bytes.
    const QByteArray bytes = MenuManager::encodeRecentItems({{QStringLiteral("/x/a.txt"), QStringLiteral("a.txt")}});
    EXPECT_EQ(bytes, QByteArray("\x05" "a.txt" "\x00\x00\x00\x08" "/x/a.txt", 1 + 5 + 4 + 8));
    // A name longer than 255 bytes is cut to whole characters.
    const QString longName = QString(200, QChar(0x00E9));  // 400 bytes in UTF-8
    const QByteArray cut = MenuManager::encodeRecentItems({{QStringLiteral("/y"), longName}});
    // Each character takes 2 bytes, so 255 bytes would split the 128th; 127 whole characters make
    // 254.
    EXPECT_EQ(quint8(cut.at(0)), 254);
    // The length byte must match the shortened name, or decoding would look for saveInfo at the
    // wrong offset.
    EXPECT_EQ(MenuManager::decodeRecentItems(cut).at(0).saveInfo, QStringLiteral("/y"));
}

// A list whose read fails part-way gives none of its records, never the first ones.
TEST_F(MenuManagerRecent, AListThatCannotBeReadWholeGivesNoEntries)
{
    for (int i = 0; i < 12; ++i)
        MenuManager::RecentAdd(makeFile(QStringLiteral("f%1.txt").arg(i)));
    MenuManager::RecentSave();
    // Half the size puts the fault after several complete records, so a loader that kept what it
    // had decoded so far would return some of them.
    const qint64 size = QFileInfo(recentFile()).size();
    for (const test::ReadFault::Kind kind : {test::ReadFault::Error, test::ReadFault::Short}) {
        const test::ReadFault fault(recentFile(), size / 2, kind);
        MenuManager::clearRecentItems();
        MenuManager::RecentLoad();
        EXPECT_TRUE(MenuManager::recentItems().isEmpty());
    }
    // The fault ended with its scope, so this load shows that the failed ones neither changed the
    // file nor block a later read.
    MenuManager::RecentLoad();
    EXPECT_EQ(MenuManager::recentItems().size(), 12);
}

// A list that could not be read is never written over by the few entries
// added since: the save waits, the user is told once, and once the file reads
// again its entries join the new ones.
TEST_F(MenuManagerRecent, AListThatCouldNotBeReadIsNotWrittenOver)
{
    for (int i = 0; i < 12; ++i)
        MenuManager::RecentAdd(makeFile(QStringLiteral("f%1.txt").arg(i)));
    ASSERT_TRUE(MenuManager::RecentSave());
    const QByteArray before = readFile(recentFile());
    MenuManager::clearRecentItems();
    {
        const test::ReadFault fault(recentFile(), before.size() / 2, test::ReadFault::Error);
        // This failed load is what makes the saves below hold back; a save with no failed load
        // before it, as in AnEmptyListWritesAnEmptyFile, replaces the old bytes.
        MenuManager::RecentLoad();
        MenuManager::RecentAdd(makeFile(QStringLiteral("new.txt")));
        EXPECT_FALSE(MenuManager::RecentSave());
        MenuManager::RecentAdd(makeFile(QStringLiteral("newer.txt")));
        EXPECT_FALSE(MenuManager::RecentSave());
    }
    // Checked outside the block, because the fault would also affect this read.
    EXPECT_EQ(readFile(recentFile()), before);
    // One message covers the failed load and both refused saves.
    ASSERT_EQ(dialogs().asked.size(), 1);
    EXPECT_TRUE(dialogs().asked.front().text.startsWith(
        QStringLiteral("The file \"Wyrmgate Recent Items\" could not be read: Input/output error.")))
        << dialogs().asked.front().text.toStdString();

    // The file reads again, so this save merges before it writes: 2 new entries above the 12 old
    // ones make 14, still under the limit of 15. The names read next show that the list in memory
    // is merged as well.
    ASSERT_TRUE(MenuManager::RecentSave());
    const QStringList names = recentNames();
    ASSERT_EQ(names.size(), 14);
    EXPECT_EQ(names.first(), QStringLiteral("newer.txt"));
    EXPECT_EQ(names.at(1), QStringLiteral("new.txt"));
    EXPECT_EQ(names.last(), QStringLiteral("f0.txt"));
    // Loading afresh proves that the merged list reached the file and not only the memory.
    MenuManager::clearRecentItems();
    MenuManager::RecentLoad();
    EXPECT_EQ(recentNames(), names);
}

TEST_F(MenuManagerRecent, ADamagedFileIsReadUpToItsFirstBadRecord)
{
    // The literals are split after each hex escape because "\x01a" would be read as one longer
    // escape. This record is 8 bytes long and decodes to the name "a" and the saveInfo "/a".
    const QByteArray good("\x01" "a" "\x00\x00\x00\x02" "/a", 1 + 1 + 4 + 2);
    struct Case {
        const char* what;
        QByteArray tail;
    };
    // The last three tails keep the name intact and vary the length of saveInfo: -1 as a signed
    // 32-bit number, 256 with only 10 bytes left, and the largest signed 32-bit value, which would
    // overflow if added to an offset in 32 bits.
    const Case cases[] = {
        {"truncated name", QByteArray("\x09" "abc", 4)},
        {"truncated length", QByteArray("\x01" "b" "\x00\x00", 4)},
        {"negative length", QByteArray("\x01" "b" "\xFF\xFF\xFF\xFF" "/b", 8)},
        {"length past the end", QByteArray("\x01" "b" "\x00\x00\x01\x00" "/b", 8)},
        {"huge length", QByteArray("\x01" "b" "\x7F\xFF\xFF\xFF" "/b", 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The good record after the tail must not be found, since decoding stops at the bad one.
        // It also lends bytes to the short tails: "truncated length" reads 00 00 01 61, which is
        // 353, with 6 bytes left, and "truncated name" fills its 9 bytes but then finds only 2 of
        // the 4 length bytes.
        const QList<MenuManager::RecentEntry> entries = MenuManager::decodeRecentItems(good + c.tail + good);
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(entries.at(0).saveInfo, QStringLiteral("/a"));
        EXPECT_EQ(entries.at(0).name, QStringLiteral("a"));
    }
}

TEST_F(MenuManagerRecent, LoadingSkipsGoneFilesAndKeepsALaterDuplicateOnce)
{
    const QString a = makeFile(QStringLiteral("a.txt"));
    const QString b = makeFile(QStringLiteral("b.txt"));
    const QString gone = root() + QStringLiteral("gone.txt");
    QList<MenuManager::RecentEntry> records;
    // The records stand in the file as a, gone, b, a, top entry first.
    for (const QString& file : {a, gone, b, a})
        records.append({DocumentController::saveInfoOf(file), QFileInfo(file).fileName()});
    writeFile(QStringLiteral("Preferences/Wyrmgate Recent Items"), MenuManager::encodeRecentItems(records));
    MenuManager::RecentLoad();
    // Of the two records for a, the later one decides its place; keeping the first would give a,
    // b.
    EXPECT_EQ(recentNames(), (QStringList{QStringLiteral("b.txt"), QStringLiteral("a.txt")}));
}

TEST_F(MenuManagerRecent, MoreThanFifteenRecordsGiveTheFirstFifteen)
{
    // The records are encoded directly because RecentAdd stops at 15 entries and could not produce
    // a file with 17.
    QList<MenuManager::RecentEntry> records;
    for (int i = 1; i <= 17; ++i) {
        const QString file = makeFile(QStringLiteral("r%1.txt").arg(i));
        records.append({DocumentController::saveInfoOf(file), QFileInfo(file).fileName()});
    }
    writeFile(QStringLiteral("Preferences/Wyrmgate Recent Items"), MenuManager::encodeRecentItems(records));
    MenuManager::RecentLoad();
    const QStringList names = recentNames();
    ASSERT_EQ(names.size(), 15);
    // The file lists the top entry first, so the surplus r16 and r17 at its end are the ones
    // dropped.
    EXPECT_EQ(names.first(), QStringLiteral("r1.txt"));
    EXPECT_EQ(names.last(), QStringLiteral("r15.txt"));
}

TEST_F(MenuManagerRecent, ADeletedFileLeavesAtMenuEnablingAndEntriesReopen)
{
    const QString kept = makeFile(QStringLiteral("kept.txt"));
    const QString deleted = makeFile(QStringLiteral("deleted.txt"));
    MenuManager::RecentAdd(kept);
    MenuManager::RecentAdd(deleted);
    // The file existed when it was added, so its entry has to go when RecentEnable runs, not at
    // the time of adding.
    QFile::remove(deleted);
    MenuManager::RecentEnable();
    EXPECT_EQ(recentNames(), QStringList{QStringLiteral("kept.txt")});
}

TEST_F(MenuManagerRecent, TheOpenRecentSubmenuShowsTheList)
{
    ScopedMenuBar menus;
    MenuItem* fileMenu = menus.addMenu(QStringLiteral("FileMenu"), {QStringLiteral("FileOpenRecent")});
    MenuItem* openRecent = fileMenu->Child(QStringLiteral("FileOpenRecent"));
    const QString a = makeFile(QStringLiteral("a.txt"));
    const QString b = makeFile(QStringLiteral("b.txt"));
    const QString c = makeFile(QStringLiteral("c.txt"));
    MenuManager::RecentAdd(a);
    MenuManager::RecentAdd(b);
    MenuManager::RecentAdd(c);
    // Adding a again lifts it from the bottom, so the submenu changes from c, b, a to a, c, b
    // without a duplicate item.
    MenuManager::RecentAdd(a);
    ASSERT_EQ(openRecent->Count(), 3);
    EXPECT_EQ(openRecent->Item(0)->Text(), QStringLiteral("a.txt"));
    EXPECT_EQ(openRecent->Item(1)->Text(), QStringLiteral("c.txt"));
    EXPECT_EQ(openRecent->Item(2)->Text(), QStringLiteral("b.txt"));

    // A file deleted while the program runs leaves at the next enable pass.
    QFile::remove(c);
    MenuDispatch::enablePass(menus.bar, nullptr);
    // Qt destroys objects released with deleteLater() only when their deferred-delete events are
    // delivered. This test runs no event loop, so they are delivered by hand before the items are
    // counted.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(openRecent->Count(), 2);
    EXPECT_EQ(recentNames(), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));

    QStringList opened;
    MenuManager::setOpenDocumentHandler([&opened](const QString& file) { opened.append(file); });
    MenuDispatch::choose(menus.bar, openRecent->Item(1), nullptr);
    MenuManager::setOpenDocumentHandler(nullptr);
    // The handler receives the entry's saveInfo, not the name shown in the menu. It takes the
    // place of opening the file, so b stays at index 1 for the next choice.
    EXPECT_EQ(opened, QStringList{DocumentController::saveInfoOf(b)});

    // Choosing an entry with no handler set opens the file through the controller.
    MenuDispatch::choose(menus.bar, openRecent->Item(1), nullptr);
    ASSERT_NE(DocumentController::CurrentDocument(), nullptr);
    EXPECT_EQ(DocumentController::CurrentDocument()->title(), QStringLiteral("b.txt"));
    // A real opening registers the document, which moves its entry to the top.
    EXPECT_EQ(openRecent->Item(0)->Text(), QStringLiteral("b.txt"));

    // A name with "&" is listed as written: no letter of it becomes an access key.
    const QString ampersand = makeFile(QStringLiteral("a&b.txt"));
    MenuManager::RecentAdd(ampersand);
    EXPECT_EQ(openRecent->Item(0)->Text(), QStringLiteral("a&b.txt"));
    // In Qt menu text a single "&" marks the next letter as the access key and "&&" draws one "&",
    // so only the caption is doubled while Text() keeps the name as it is.
    EXPECT_EQ(openRecent->Item(0)->shownCaption(), QStringLiteral("a&&b.txt"));
}

// A file named "-", with the modified-mark placeholder or with a tab or line
// end is an entry of Open Recent, shown as written between the program's own
// entries (a tab or line end as its symbol, on the entry's one line), and
// choosing it in a window's menu opens that file.
TEST_F(MenuManagerRecent, OddNamesAreEntriesThatOpenTheirFiles)
{
    ScopedMenuBar menus;
    MenuItem* fileMenu = menus.addMenu(QStringLiteral("FileMenu"), {QStringLiteral("FileOpenRecent")});
    MenuItem* openRecent = fileMenu->Child(QStringLiteral("FileOpenRecent"));
    QMainWindow main;
    // The window's menu is built before any file is added, so the actions counted below show that
    // it follows later changes to the list.
    WindowMenuBar* built = WindowMenuBar::attach(&main, &menus.bar);
    ASSERT_NE(built, nullptr);
    const QStringList names{QStringLiteral("-"), QStringLiteral("skills[*]v2.2da"), QStringLiteral("plain.txt"),
                            QStringLiteral("alpha\tbeta.2da"), QStringLiteral("two\nlines.txt")};
    for (const QString& name : names)
        MenuManager::RecentAdd(makeFile(name));
    ASSERT_EQ(openRecent->Count(), names.size());
    QMenu* shown = built->menu(QStringLiteral("FileOpenRecent"));
    ASSERT_NE(shown, nullptr);
    const QList<QAction*> actions = shown->actions();
    ASSERT_EQ(actions.size(), names.size());
    QStringList opened;
    MenuManager::setOpenDocumentHandler([&opened](const QString& file) { opened.append(file); });
    // A failed ASSERT returns from the test at once, so the handler is removed by a guard. The
    // guard is declared after the list the handler refers to, and therefore runs before that list
    // is destroyed.
    const auto reset = qScopeGuard([] { MenuManager::setOpenDocumentHandler(nullptr); });
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString name = names[names.size() - 1 - i];  // the newest on top
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(openRecent->Item(i)->isSeparator());
        ASSERT_FALSE(actions[i]->isSeparator());
        // With no icon text set, Qt derives iconText() from the action's text without its
        // access-key marks, which allows a comparison with the plain caption.
        EXPECT_EQ(actions[i]->iconText(), PlainText::menuText(name));
        // Qt shows what follows a tab in an action's text in the shortcut column, which would
        // split the name.
        EXPECT_FALSE(actions[i]->text().contains(u'\t'));
        opened.clear();
        actions[i]->trigger();
        ASSERT_EQ(opened.size(), 1);
        // Symbols stand in for the tab and line end only in the caption; the path handed on keeps
        // the real characters.
        EXPECT_EQ(QFileInfo(opened.constFirst()).fileName(), name);
    }
}

// Files whose names differ only by a bidi control or an invisible character,
// or only in the middle of a name too long for the menu, are told apart in
// Open Recent: the controls written out (never reordering the caption), the
// long names whole in the tip shown as the pointer rests on them; each entry
// still opens its own file.
TEST_F(MenuManagerRecent, NamesThatDifferOnlyUnseenShowApartAndOpenTheirFiles)
{
    ScopedMenuBar menus;
    menus.addMenu(QStringLiteral("FileMenu"), {QStringLiteral("FileOpenRecent")});
    QMainWindow main;
    WindowMenuBar* built = WindowMenuBar::attach(&main, &menus.bar);
    ASSERT_NE(built, nullptr);
    const QString n120(120, u'n');
    const QString n126(126, u'n');
    struct Case {
        QString name;
        QString shown;  // the caption, as the menu draws it ("" for one shortened)
        QString tip;    // the tip shown as the pointer rests on it, its line breaks left out
    };
    const Case cases[] = {
        {QStringLiteral("rlo\u202Egpj.txt"), QStringLiteral("rlo\\u202Egpj.txt"), QString()},
        {QStringLiteral("a\u200Db.txt"), QStringLiteral("a\\u200Db.txt"), QString()},
        {QStringLiteral("ab.txt"), QStringLiteral("ab.txt"), QString()},
        {QStringLiteral("\u2067iso\u2069\u00AD\u009B.txt"), QStringLiteral("\\u2067iso\\u2069\\xAD\\x9B.txt"), QString()},
        {n120 + u'A' + n126 + QStringLiteral(".txt"), QString(), n120 + u'A' + n126 + QStringLiteral(".txt")},
        {n120 + u'B' + n126 + QStringLiteral(".txt"), QString(), n120 + u'B' + n126 + QStringLiteral(".txt")},
    };
    for (const Case& c : cases)
        MenuManager::RecentAdd(makeFile(c.name));
    QMenu* shown = built->menu(QStringLiteral("FileOpenRecent"));
    ASSERT_NE(shown, nullptr);
    // Taken once for the whole loop. The handler set below only records the path, so triggering an
    // action opens nothing that would reorder the list.
    const QList<QAction*> actions = shown->actions();
    ASSERT_EQ(actions.size(), std::size(cases));
    // The tips are read from the menu on screen, so it has to be shown before the loop starts.
    shown->popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
    QStringList opened;
    MenuManager::setOpenDocumentHandler([&opened](const QString& file) { opened.append(file); });
    const auto reset = qScopeGuard([] { MenuManager::setOpenDocumentHandler(nullptr); });
    QSet<QString> seen;
    for (qsizetype i = 0; i < actions.size(); ++i) {
        const Case& c = cases[std::size(cases) - 1 - i];  // the newest on top
        SCOPED_TRACE(c.name.left(40).toStdString());
        if (!c.shown.isEmpty()) {
            EXPECT_EQ(actions[i]->iconText(), c.shown);
        }
        // A long tip is broken into lines, so the breaks are removed before it is compared with
        // the whole name.
        EXPECT_EQ(test::toolTipShownAt(*shown, actions[i]).remove(u'\n'), c.tip);
        // Caption and tip together form the key, so two long names shortened to the same caption
        // still count as distinct through their tips.
        seen.insert(actions[i]->iconText() + u'|' + c.tip);
        opened.clear();
        actions[i]->trigger();
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(QFileInfo(opened.constFirst()).fileName(), c.name);
    }
    EXPECT_EQ(seen.size(), std::size(cases));
    // The tool tip belongs to the whole application, so the last one is taken down here along with
    // the popup.
    QToolTip::hideText();
    shown->hide();
}
