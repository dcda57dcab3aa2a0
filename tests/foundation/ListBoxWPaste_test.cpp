/*
 * Checks the list's additions to a plain list box: arrow keys that wrap, a part in the Edit menu,
 * and row tags. Keys are sent to a list in a shown window, and the RowSelected signal and the beep
 * counter tell what happened. Menu checks go through MenuRouting, which asks the list what to
 * enable and offers it commands by item name. The list passes those commands to handlers that its
 * holder sets.
 */
#include "foundation_gui/ListBoxWPaste.h"

#include "platform/RuntimeException.h"
#include "platform/gui/MenuItems.h"
#include "platform/gui/SystemBeep.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace wg;

namespace {

// Stands in for the shared menu bar: every item starts disabled.
class StandInMenu final : public MenuItems {
public:
    // Answers for three item names, so a list asking about another item finds it absent.
    bool hasItem(const QString& name) const override { return kItems.contains(name); }
    // Items can be added to this set but not taken out through the interface, so the set shows
    // exactly what was enabled.
    void enable(const QString& name) override { enabled.insert(name); }
    bool isEnabled(const QString& name) const override { return enabled.contains(name); }
    QSet<QString> enabled;

private:
    const QStringList kItems = {"EditCopy", "EditCut", "EditPaste"};
};

// A window holding the list, which the tests find by its control name, as
// they would in any window that places one.
struct ShownListWPaste {
    explicit ShownListWPaste(int rows) : list(*new ListBoxWPaste(&window))
    {
        // The name must be set before found() is called further down, which looks the list up by
        // it.
        list.setObjectName(QStringLiteral("ListboxFiles"));
        for (int i = 0; i < rows; ++i)
            list.AddRow(QStringLiteral("row %1").arg(i));
        window.resize(300, 200);
        list.resize(300, 200);
        window.show();
        // Keys and focus need a window that is on screen. EXPECT is used because ASSERT returns
        // from the function, which a constructor does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        found()->setFocus();
    }
    ListBoxWPaste* found() { return window.findChild<ListBoxWPaste*>(QStringLiteral("ListboxFiles")); }
    // Declared before the list, because members are built in this order and the list takes the
    // window as its parent.
    QWidget window;
    ListBoxWPaste& list;  // owned by the window
};

} // namespace

// A press reports once, even when the selection stays put, as with a single row. Passing either
// end wraps and beeps; starting without a selection goes to row 0 silently. An empty list reports
// -1 without a beep.
TEST(ListBoxWPasteKeys, ArrowKeysMoveWrapAndReport)
{
    struct Case {
        const char* name;
        int rows;
        int selected;
        Qt::Key key;
        int selectedAfter;
        int reported;
        bool beep;
    };
    const Case cases[] = {
        {"up from the middle", 5, 3, Qt::Key_Up, 2, 2, false},
        {"up with nothing selected", 5, -1, Qt::Key_Up, 0, 0, false},
        {"up from the top wraps", 5, 0, Qt::Key_Up, 4, 4, true},
        {"down from the middle", 5, 1, Qt::Key_Down, 2, 2, false},
        {"down with nothing selected", 5, -1, Qt::Key_Down, 0, 0, false},
        {"down from the bottom wraps", 5, 4, Qt::Key_Down, 0, 0, true},
        {"one row, up", 1, 0, Qt::Key_Up, 0, 0, true},
        {"one row, down", 1, 0, Qt::Key_Down, 0, 0, true},
        {"empty list, up", 0, -1, Qt::Key_Up, -1, -1, false},
        {"empty list, down", 0, -1, Qt::Key_Down, -1, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case keeps selection and focus from carrying over.
        ShownListWPaste shown(c.rows);
        ListBoxWPaste& list = shown.list;
        list.setListIndex(c.selected);
        // Created after the selection is set, so that setting it cannot count as a report.
        QSignalSpy reported(&list, &ListBoxWPaste::RowSelected);
        // The counter runs on through the whole program, so the difference is what matters.
        const quint64 beepsBefore = SystemBeep::count();
        QTest::keyClick(shown.found(), c.key);
        ASSERT_EQ(reported.count(), 1);  // exactly once per press
        EXPECT_EQ(reported[0][0].toInt(), c.reported);
        EXPECT_EQ(list.ListIndex(), c.selectedAfter);
        EXPECT_EQ(SystemBeep::count() - beepsBefore, c.beep ? 1u : 0u);
    }
}

// Other keys still reach the holder's KeyDown, which returns false here to leave them to the list.
// The selection does not move.
TEST(ListBoxWPasteKeys, OtherKeysRaiseNothing)
{
    ShownListWPaste shown(3);
    shown.list.setListIndex(1);
    QSignalSpy reported(&shown.list, &ListBoxWPaste::RowSelected);
    QStringList holderKeys;
    shown.list.KeyDown = [&](const QString& key) {
        holderKeys << key;
        return false;
    };
    QTest::keyClick(&shown.list, Qt::Key_A);
    QTest::keyClick(&shown.list, Qt::Key_Return);
    EXPECT_EQ(reported.count(), 0);
    EXPECT_EQ(shown.list.ListIndex(), 1);
    EXPECT_EQ(holderKeys.size(), 2);
}

// Copy and cut depend on the selection alone, paste on text in the clipboard alone. The four rows
// cover both conditions in all combinations.
TEST(ListBoxWPasteMenu, EnablesCopyCutPasteBySelectionAndClipboard)
{
    struct Case {
        const char* name;
        bool selected;
        bool clipboardText;
        QSet<QString> enabled;
    };
    const Case cases[] = {
        {"nothing selected, no text", false, false, {}},
        {"nothing selected, text", false, true, {"EditPaste"}},
        {"row selected, no text", true, false, {"EditCopy", "EditCut"}},
        {"row selected, text", true, true, {"EditCopy", "EditCut", "EditPaste"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShownListWPaste shown(3);
        shown.list.setListIndex(c.selected ? 2 : -1);
        if (c.clipboardText) {
            QApplication::clipboard()->setText(QStringLiteral("pasted rows"));
        } else {
            // The clipboard outlasts a case, so content without text has to replace what the case
            // before left. The clipboard takes ownership of the object, which is why nothing
            // deletes it here.
            auto* data = new QMimeData;
            data->setData(QStringLiteral("application/octet-stream"), QByteArray("\x01\x02", 2));
            QApplication::clipboard()->setMimeData(data);
        }
        StandInMenu menu;
        MenuRouting::enableForFocus(shown.found(), menu);
        EXPECT_EQ(menu.enabled, c.enabled);
    }
}

// Nothing is selected and the clipboard is empty, so the list has no reason to enable an item. One
// that is already enabled must stay so, since other parts may share the menu.
TEST(ListBoxWPasteMenu, NeverDisablesWhatTheMenuEnabled)
{
    ShownListWPaste shown(2);
    QApplication::clipboard()->clear();
    StandInMenu menu;
    menu.enabled = {QStringLiteral("EditCopy")};
    shown.list.Event_EnableMenuItems(menu);
    EXPECT_TRUE(menu.isEnabled(QStringLiteral("EditCopy")));
}

// The result of offerToFocus is the handler's own return value, so the cut handler runs and the
// command still counts as not handled. An item without a handler, such as "EditClear", gives false
// and adds nothing to the record.
TEST(ListBoxWPasteMenu, CommandsGoToTheHolderByItemName)
{
    ShownListWPaste shown(2);
    ListBoxWPaste& list = shown.list;
    // No handler: the command is not handled.
    EXPECT_FALSE(MenuRouting::offerToFocus(&list, QStringLiteral("EditCopy")));
    EXPECT_FALSE(list._EditCut_Action());
    EXPECT_FALSE(list._EditPaste_Action());

    QStringList raised;
    list.CopyRows = [&] {
        raised << QStringLiteral("copy");
        return true;
    };
    list.CutRows = [&] {
        raised << QStringLiteral("cut");
        return false;
    };
    list.PasteRows = [&] {
        raised << QStringLiteral("paste");
        return true;
    };
    EXPECT_TRUE(MenuRouting::offerToFocus(&list, QStringLiteral("EditCopy")));
    EXPECT_FALSE(MenuRouting::offerToFocus(&list, QStringLiteral("EditCut")));
    EXPECT_TRUE(MenuRouting::offerToFocus(&list, QStringLiteral("EditPaste")));
    EXPECT_FALSE(MenuRouting::offerToFocus(&list, QStringLiteral("EditClear")));
    EXPECT_EQ(raised, (QStringList{"copy", "cut", "paste"}));

    // A widget that takes no part is never handled.
    QWidget plain;
    EXPECT_FALSE(MenuRouting::offerToFocus(&plain, QStringLiteral("EditCopy")));
    // A failing holder has run: the command counts as handled and goes no further.
    list.CopyRows = []() -> bool { throw RuntimeException(QStringLiteral("copy failed")); };
    EXPECT_TRUE(MenuRouting::offerToFocus(&list, QStringLiteral("EditCopy")));
}

// A tag may occur on several rows. "A" sits on rows 0 and 2, and the lookup gives 2; an unknown
// tag gives -1.
TEST(ListBoxWPasteTags, IndexOfRowTagFindsTheBottomMost)
{
    ListBoxWPaste list;
    EXPECT_EQ(list.IndexOfRowTag(QStringLiteral("A")), -1);  // empty list
    for (const char* tag : {"A", "B", "A"}) {
        list.AddRow(QString::fromLatin1(tag));
        // LastIndex is the row just added, so the tag goes to that row.
        list._RowTag(list.LastIndex(), QString::fromLatin1(tag));
    }
    EXPECT_EQ(list.IndexOfRowTag(QStringLiteral("A")), 2);
    EXPECT_EQ(list.IndexOfRowTag(QStringLiteral("B")), 1);
    EXPECT_EQ(list.IndexOfRowTag(QStringLiteral("C")), -1);
    EXPECT_EQ(list._RowTag(1), QVariant(QStringLiteral("B")));
}
