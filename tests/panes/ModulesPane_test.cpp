/*
 * Covers a module form in which only the row label and the name are tied to the table. The name is
 * loaded, and edits to it go back to its column; the other fields, boxes, popups and buttons
 * accept input but never change a cell, and they keep their state when another row is shown. The
 * tests therefore compare the cells before and after heavy use of the form. The rest checks the
 * layout by counts, the popup entries with their separators, and that a single field marks
 * misspelled words.
 */
#include "PaneHostTest.h"

#include "foundation_gui/ListBoxWPaste.h"
#include "panes/ModulesPane.h"
#include "panes/TabPanel.h"
#include "platform/gui/SpellCheckHighlighter.h"
#include "platform/gui/SpellChecker.h"

#include <QGroupBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabBar>

#include <gtest/gtest.h>

using namespace wg;

namespace {

const QString kType = QStringLiteral("ModulesPane");

// The row labels 12 and 13 differ from the row positions 0 and 1, so a form showing the position
// instead of the label would be caught. The second name is quoted because it contains spaces, and
// the first is "****" to test an empty name.
const QByteArray kModules = QByteArrayLiteral("2DA V2.0\n\n"
                                              "   Name             ModuleName MinLevel MaxLevel URL\n"
                                              "12 ****             m12        1        3        ****\n"
                                              "13 \"Keep on Borderlands\" m13 2        5        http://x\n");

// The 20 text fields other than the name, none of them tied to a column.
const QStringList kLooseFields{"NameField1121",  "NameField1132",  "NameField113",     "NameField1131",
                               "NameField114121", "NameField114122", "NameField1141221", "NameField1",
                               "NameField11",    "NameField111",   "NameField112",     "NameField1111",
                               "NameField1122",  "NameField1141",  "NameField11411",   "NameField11412",
                               "NameField11112", "NameField11111", "NameField111111",  "NameField1141211"};

// Separators look like ordinary entries in the text, so the test asks the popup's model whether a
// row can be picked. A popup with another kind of model counts as not choosable.
bool choosable(const QComboBox* popup, int row)
{
    const auto* model = qobject_cast<const QStandardItemModel*>(popup->model());
    return model && model->item(row)->isEnabled() && model->item(row)->isSelectable();
}

class ModulesPaneTest : public PaneHostTest {
protected:
    ContainerPane* open(const QString& name = QStringLiteral("CompleteModulesNWN2.2da"))
    {
        return openText(name, kModules, kType);
    }
};

} // namespace

TEST_F(ModulesPaneTest, FormBeforeAnyRow)
{
    ModulesPane pane;
    EXPECT_EQ(pane.size(), QSize(555, 581));
    EXPECT_TRUE(PaneFormChecks::duplicateNames(pane).isEmpty());
    auto* tabs = pane.findChild<TabPanel*>(QStringLiteral("TabPanel1"));
    ASSERT_NE(tabs, nullptr);
    // The panel starts at y 347, below the header band checked further down, which ends at 4 + 339
    // = 343.
    EXPECT_EQ(tabs->geometry(), QRect(9, 347, 533, 234));
    EXPECT_EQ(PaneFormChecks::tabCaptions(*tabs),
              QStringList({"Description", "Tags", "Categories", "Categories2", "Files", "Dependencies"}));
    EXPECT_EQ(tabs->currentIndex(), 0);
    // 148 controls: the tab panel, 64 in the header and 83 on the pages; all but
    // the tab panel, the four buttons and the file list are fields, boxes, popups, labels or groups.
    EXPECT_EQ(PaneFormChecks::controlsOf(pane).size(), 142);
    int header = 0;
    // Only direct children are visited, so the controls on the tab pages stay out of the header
    // count; unnamed helper widgets are skipped for the same reason.
    for (QWidget* child : pane.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child == tabs || child->objectName().isEmpty())
            continue;
        ++header;
        // the header's band above the tab panel
        EXPECT_TRUE(QRect(11, 4, 532, 339).contains(child->geometry())) << child->objectName().toStdString();
    }
    EXPECT_EQ(header, 64);
    for (QLineEdit* edit : pane.findChildren<QLineEdit*>())
        EXPECT_EQ(edit->text(), QString()) << edit->objectName().toStdString();
    for (QCheckBox* check : pane.findChildren<QCheckBox*>())
        EXPECT_FALSE(check->isChecked()) << check->objectName().toStdString();
    EXPECT_EQ(pane.findChildren<QCheckBox*>().size(), 59);
    // An index of -1 means that nothing is chosen, which differs from showing the first entry.
    EXPECT_EQ(pane.findChild<QComboBox*>(QStringLiteral("ComboBox1"))->currentIndex(), -1);
    EXPECT_EQ(pane.findChild<QComboBox*>(QStringLiteral("ComboBox1"))->currentText(), QString());
    // Group boxes here mostly serve as plain frames; just one of the eight has a title.
    int captioned = 0;
    for (QGroupBox* group : pane.findChildren<QGroupBox*>())
        captioned += group->title().isEmpty() ? 0 : 1;
    EXPECT_EQ(pane.findChildren<QGroupBox*>().size(), 8);
    EXPECT_EQ(captioned, 1);
    EXPECT_TRUE(PaneFormChecks::saveScreenshot(pane, kType));
    // A screenshot shows only the page in front, so each page wanted has to be selected first.
    tabs->setCurrentIndex(2);
    EXPECT_TRUE(PaneFormChecks::saveScreenshot(pane, kType + QStringLiteral("Categories")));
    tabs->setCurrentIndex(3);
    EXPECT_TRUE(PaneFormChecks::saveScreenshot(pane, kType + QStringLiteral("Categories2")));
}

TEST_F(ModulesPaneTest, PopupEntries)
{
    ModulesPane pane;
    auto* vault = pane.findChild<QComboBox*>(QStringLiteral("KeyAbilityPopup1"));
    const QStringList vaultRows = rowsOf(vault);
    // Stops here if the count is off, since the rows picked by number below would then mean
    // something else.
    ASSERT_EQ(vaultRows.size(), 41);
    EXPECT_EQ(vaultRows.at(26), "-");
    EXPECT_FALSE(choosable(vault, 26));
    // The same caption occurs twice, so a choice in this popup cannot be identified by its text
    // alone, only by its index.
    EXPECT_EQ(vaultRows.count(QStringLiteral("Sounds")), 2);
    EXPECT_EQ(vaultRows.last(), "");
    // The last entry has no text but, unlike the separator, can be picked; the next lines choose
    // it to prove so.
    EXPECT_TRUE(choosable(vault, 40));
    vault->setCurrentIndex(40);
    EXPECT_EQ(vault->currentIndex(), 40);

    auto* category = pane.findChild<QComboBox*>(QStringLiteral("KeyAbilityPopup"));
    ASSERT_EQ(category->count(), 33);
    // Separators split the list into groups, and none of them may be selectable.
    for (int row : {4, 23, 27}) {
        EXPECT_EQ(category->itemText(row), "-");
        EXPECT_FALSE(choosable(category, row));
    }
    EXPECT_EQ(rowsOf(pane.findChild<QComboBox*>(QStringLiteral("KeyAbilityPopup21212"))),
              QStringList({"NA", "No DM Required", "Occasional DM Needed", "DM required", "Multiple DMs required"}));
    EXPECT_EQ(rowsOf(pane.findChild<QComboBox*>(QStringLiteral("KeyAbilityPopup211"))), QStringList({"1.69"}));
    EXPECT_EQ(rowsOf(pane.findChild<QComboBox*>(QStringLiteral("KeyAbilityPopup21"))),
              QStringList({"NWN1", "NWN2", "Any"}));
    EXPECT_EQ(pane.findChild<QComboBox*>(QStringLiteral("ComboBox1"))->count(), 14);
    EXPECT_EQ(pane.findChild<QComboBox*>(QStringLiteral("KeyAbilityPopup21212"))->currentText(), "NA");
}

TEST_F(ModulesPaneTest, LoadsOnlyTheRowLabelAndName)
{
    // The second name is all lower case, so the file name is matched without regard to case.
    for (const char* name : {"CompleteModulesNWN1.2da", "completemodulesnwn2.2da"})
        EXPECT_EQ(WindDoc2DA::paneTypeFor(QString::fromLatin1(name)), kType) << name;
    ASSERT_NE(open(), nullptr);
    // 855 is the pane's width of 555 plus 300 for the row list.
    EXPECT_EQ(window->minimumSize().width(), 855);  // the whole pane beside the list
    EXPECT_EQ(window->minimumSize().height(), 585);
    const QList<QStringList> before = allCells();
    EXPECT_EQ(field("RowField")->text(), "12");
    // An empty cell appears as an empty field, not as the four stars.
    EXPECT_EQ(field("NameField")->text(), "");
    window->ToggleDataShowRow(1);
    EXPECT_EQ(field("RowField")->text(), "13");
    EXPECT_EQ(field("NameField")->text(), "Keep on Borderlands");
    for (const QString& name : kLooseFields)
        EXPECT_EQ(field(name)->text(), QString()) << name.toStdString();  // nothing loads them
    // Compared after both rows have been shown, so a write caused by loading either of them would
    // be noticed.
    EXPECT_EQ(allCells(), before);
    EXPECT_FALSE(window->IsDocumentEdited());
}

TEST_F(ModulesPaneTest, TheNameWritesItsColumn)
{
    ASSERT_NE(open(), nullptr);
    window->ToggleDataShowRow(1);
    // The name already holds text, and the typed character lands at its end, so the cell shows
    // that the whole field is stored and not just the new part.
    QTest::keyClicks(field("NameField"), QStringLiteral("!"));
    EXPECT_EQ(cell(1, QStringLiteral("Name")), "Keep on Borderlands!");
    EXPECT_TRUE(window->IsDocumentEdited());
    // Emptying the field stores the stars, the reverse of how an empty name is loaded.
    retype(QStringLiteral("NameField"), QString());
    EXPECT_EQ(cell(1, QStringLiteral("Name")), "****");
}

TEST_F(ModulesPaneTest, EverythingElseKeepsWhatTheUserEntersAndStoresNothing)
{
    ASSERT_NE(open(), nullptr);
    const QList<QStringList> before = allCells();
    // Each field gets a text made from its own name, so two fields mixed up later would show
    // different values from those expected.
    for (const QString& name : kLooseFields)
        QTest::keyClicks(field(name), QStringLiteral("v") + name);
    // The boxes start unticked, so one click leaves each of them ticked.
    for (QCheckBox* check : window->pane(kType)->findChildren<QCheckBox*>())
        check->click();
    popup("KeyAbilityPopup212")->setCurrentIndex(3);
    popup("KeyAbilityPopup21212")->setCurrentIndex(4);
    // This popup is editable, so it accepts a text that is not among its entries.
    popup("ComboBox1")->setEditText(QStringLiteral("Spelljammer"));
    auto* tabs = control<TabPanel>(QStringLiteral("TabPanel1"));
    // The tab in front is part of the state that must survive the change of row, so it is moved
    // off the first page.
    tabs->setCurrentIndex(4);
    for (QPushButton* button : window->pane(kType)->findChildren<QPushButton*>())
        button->click();
    EXPECT_EQ(allCells(), before);
    EXPECT_FALSE(window->IsDocumentEdited());

    // Showing another row is the real test: a control tied to a column would be reloaded here and
    // lose what was entered.
    window->ToggleDataShowRow(1);
    for (const QString& name : kLooseFields)
        EXPECT_EQ(field(name)->text(), QStringLiteral("v") + name);
    for (QCheckBox* check : window->pane(kType)->findChildren<QCheckBox*>())
        EXPECT_TRUE(check->isChecked()) << check->objectName().toStdString();
    EXPECT_EQ(popup("KeyAbilityPopup212")->currentText(), "Medium");
    EXPECT_EQ(popup("KeyAbilityPopup21212")->currentText(), "Multiple DMs required");
    EXPECT_EQ(popup("ComboBox1")->currentText(), "Spelljammer");
    EXPECT_EQ(tabs->currentIndex(), 4);
    auto* files = control<ListBoxWPaste>(QStringLiteral("ListBoxWPaste1"));
    // The buttons were clicked above, yet none of them put an entry in the file list.
    EXPECT_EQ(files->model()->rowCount(), 0);
    EXPECT_EQ(files->model()->headerData(3, Qt::Horizontal).toString(), "Description");
    EXPECT_EQ(allCells(), before);
    EXPECT_FALSE(window->IsDocumentEdited());
}

TEST_F(ModulesPaneTest, OnlyTheDescriptionChecksSpelling)
{
    // Without a dictionary no word can be judged, and the expected mark would be absent for a
    // reason unrelated to the form.
    if (!SpellChecker::shared()->isAvailable())
        GTEST_SKIP() << "no Hunspell dictionary installed";
    ASSERT_NE(open(), nullptr);
    QTest::keyClicks(field("NameField1121"), QStringLiteral("the teh"));
    const QList<SpellWord> marks = spellCheckMarks(field("NameField1121"));
    // Only the second word is wrong. "the" and the space take positions 0 to 3, so the mark starts
    // at 4 and covers three letters. The assert also guards the two calls of first() below, which
    // need a list that is not empty.
    ASSERT_EQ(marks.size(), 1);
    EXPECT_EQ(marks.first().start, 4);
    EXPECT_EQ(marks.first().length, 3);
    for (QLineEdit* edit : window->pane(kType)->findChildren<QLineEdit*>()) {
        if (edit->objectName() == u"NameField1121")
            continue;
        // The leading space keeps the misspelling a separate word when the field already has text.
        QTest::keyClicks(edit, QStringLiteral(" teh"));
        // Checked besides the marks because an empty list of marks alone would not show that
        // checking is switched off.
        EXPECT_FALSE(isSpellCheckingEnabled(edit)) << edit->objectName().toStdString();
        EXPECT_TRUE(spellCheckMarks(edit).isEmpty()) << edit->objectName().toStdString();
    }
}
