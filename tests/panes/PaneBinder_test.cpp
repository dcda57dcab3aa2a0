#include "panes/PaneBinder.h"

#include "formats/TwoDayer.h"
#include "panes/CodeTable.h"
#include "panes/PaneCells.h"
#include "platform/RuntimeException.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace wg {

namespace {

// Cells of one row of a table, with every write recorded.
class RecordingCells : public PaneCells {
public:
    explicit RecordingCells(const QByteArray& text)
    {
        QBuffer buffer;
        buffer.setData(text);
        buffer.open(QIODevice::ReadOnly);
        EXPECT_TRUE(table.Read(buffer, QStringLiteral("test.2da")));
    }
    bool& loadingFlag() override { return loading; }
    QString cell(const QString& column) const override
    {
        if (failOn == column)
            throw RuntimeException(QStringLiteral("cannot read"));
        return table.getValue(row, column, true);
    }
    QString rowLabel() const override { return table.getValue(row, 0, true); }
    bool hasColumn(const QString& column) const override { return table.getColumnId(column) >= 0; }
    void writeText(const QString& column, const QString& value) override { log << column + u'=' + value; }
    void writeFlag(const QString& column, bool value) override
    {
        log << column + (value ? QStringLiteral("=true") : QStringLiteral("=false"));
    }
    void refreshGridRow() override { log << QStringLiteral("grid row"); }
    void toggleTalkTable(QLineEdit* field, bool custom) override
    {
        log << QStringLiteral("toggle %1 %2").arg(field->objectName()).arg(custom);
    }
    void updateTalkTable(QLineEdit* field, QCheckBox*, QLabel* preview) override
    {
        log << QStringLiteral("update %1 loading=%2").arg(field->objectName()).arg(loading);
        preview->setText(QStringLiteral("text of ") + field->text());
    }

    TwoDayer table;
    qint32 row = 0;
    bool loading = true;
    QString failOn;
    QStringList log;
};

const QByteArray kTable = "2DA V2.0\n\n"
                          "   LABEL  WALKDIST HASARMS MOVERATE STRING_REF\n"
                          "0  Dwarf  1.2      1       NORM     100\n"
                          "1  ****   ****     2       walk     16777217\n";

const CodeTable kMoveRate({{"Very Slow", "VSLOW"}, {"Normal", "NORM"}, {"Very Fast", "VFAST"}});

class PaneBinderTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"RowField", "LABELField", "WALKDISTField", "RUNDISTField", "STRING_REFField"})
            add<QLineEdit>(name);
        add<QCheckBox>("CBHasArms");
        add<QCheckBox>("CBStringRefCustomTlk");
        add<QLabel>("StringRefFieldPreview");
        auto* popup = add<QComboBox>("MoveRatePopupMenu");
        popup->addItems(kMoveRate.captions());
    }

    template <class T>
    T* add(const char* name)
    {
        auto* control = new T(&form);
        control->setObjectName(QString::fromLatin1(name));
        return control;
    }
    template <class T>
    T* get(const char* name) const
    {
        return form.findChild<T*>(QString::fromLatin1(name));
    }

    QList<PaneBinding> table()
    {
        return {
            {BindKind::RowLabel, {}, "RowField", {}},
            {BindKind::Text, "LABEL", "LABELField", "LABELField_TextChange", nullptr, BindOption::RefreshGridRow},
            {BindKind::Text, "WALKDIST", "WALKDISTField", "WALKDISTField_TextChange"},
            {BindKind::Text, "RUNDIST", "RUNDISTField", "RUNDISTField_TextChange"},
            {BindKind::TalkTableTriple, "STRING_REF", "STRING_REFField", "STRING_REFField_TextChange", nullptr, {},
             "CBStringRefCustomTlk", "StringRefFieldPreview",
             {{"STRING_REFField", "LostFocus", "STRING_REFField_LostFocus", [this] { binder->updateTalkTables(); }},
              {"CBStringRefCustomTlk", "Action", "CBStringRefCustomTlk_Action", [this] {
                   if (!cells.loading)
                       cells.toggleTalkTable(get<QLineEdit>("STRING_REFField"),
                                             get<QCheckBox>("CBStringRefCustomTlk")->isChecked());
               }}}},
            {BindKind::TickBox, "HASARMS", "CBHasArms", "CBHasArms_Action"},
            {BindKind::CodePopup, "MOVERATE", "MoveRatePopupMenu", "MoveRatePopupMenu_Change", &kMoveRate},
        };
    }

    void makeBinder()
    {
        binder = new PaneBinder(form, cells, table());
        binder->addRefresh([this] { binder->updateTalkTables(); });
    }

    QWidget form;
    RecordingCells cells{kTable};
    PaneBinder* binder = nullptr;  // child of the form
};

} // namespace

TEST_F(PaneBinderTest, LoadFillsEveryKindThenRefreshesAndWritesNothing)
{
    makeBinder();
    binder->load();
    EXPECT_EQ(get<QLineEdit>("RowField")->text(), "0");
    EXPECT_EQ(get<QLineEdit>("LABELField")->text(), "Dwarf");
    EXPECT_EQ(get<QLineEdit>("WALKDISTField")->text(), "1.2");
    EXPECT_TRUE(get<QCheckBox>("CBHasArms")->isChecked());
    EXPECT_EQ(get<QComboBox>("MoveRatePopupMenu")->currentText(), "Normal");
    EXPECT_EQ(get<QLabel>("StringRefFieldPreview")->text(), "text of 100");
    // The one entry is the refresh, run once the loading flag was clear.
    EXPECT_EQ(cells.log, QStringList({"update STRING_REFField loading=0"}));
    EXPECT_FALSE(cells.loading);

    cells.log.clear();
    cells.row = 1;
    binder->load();
    EXPECT_EQ(get<QLineEdit>("RowField")->text(), "1");
    EXPECT_EQ(get<QLineEdit>("LABELField")->text(), "");
    EXPECT_FALSE(get<QCheckBox>("CBHasArms")->isChecked());  // "2" is not ticked
    auto* popup = get<QComboBox>("MoveRatePopupMenu");
    EXPECT_EQ(popup->currentText(), "walk");
    EXPECT_EQ(popup->count(), 6);  // "-" then "walk" appended
    EXPECT_EQ(popup->itemText(4), "-");
    EXPECT_EQ(cells.log, QStringList({"update STRING_REFField loading=0"}));
}

TEST_F(PaneBinderTest, EachEditWritesItsColumnOnceTheRowIsLoaded)
{
    makeBinder();
    auto* walk = get<QLineEdit>("WALKDISTField");
    QTest::keyClicks(walk, "9");  // before the first load: nothing
    EXPECT_TRUE(cells.log.isEmpty());

    binder->load();
    cells.log.clear();
    walk->clear();
    QTest::keyClicks(walk, "12");
    QTest::keyClicks(get<QLineEdit>("LABELField"), "s");
    get<QCheckBox>("CBHasArms")->click();
    get<QComboBox>("MoveRatePopupMenu")->setCurrentIndex(3);
    get<QComboBox>("MoveRatePopupMenu")->setCurrentIndex(0);
    EXPECT_EQ(cells.log, QStringList({"WALKDIST=", "WALKDIST=1", "WALKDIST=12", "LABEL=Dwarfs", "grid row",
                                      "HASARMS=false", "MOVERATE=VFAST", "MOVERATE=****"}));
}

TEST_F(PaneBinderTest, MembersRunOnTheirOwnEvents)
{
    makeBinder();
    binder->load();
    cells.log.clear();
    auto* field = get<QLineEdit>("STRING_REFField");
    auto* other = get<QLineEdit>("WALKDISTField");
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    field->setFocus();
    QTest::keyClicks(field, "5");
    other->setFocus();
    get<QCheckBox>("CBStringRefCustomTlk")->click();
    EXPECT_EQ(cells.log, QStringList({"STRING_REF=1005", "update STRING_REFField loading=0",
                                      "toggle STRING_REFField 1"}));
    EXPECT_EQ(binder->handlerNames(),
              QStringList({"LABELField_TextChange", "WALKDISTField_TextChange", "RUNDISTField_TextChange",
                           "STRING_REFField_TextChange", "STRING_REFField_LostFocus", "CBStringRefCustomTlk_Action",
                           "CBHasArms_Action", "MoveRatePopupMenu_Change"}));
}

TEST_F(PaneBinderTest, ControlOfAMissingColumnIsDisabled)
{
    makeBinder();
    binder->load();
    EXPECT_FALSE(get<QLineEdit>("RUNDISTField")->isEnabled());
    EXPECT_TRUE(get<QLineEdit>("WALKDISTField")->isEnabled());
    EXPECT_TRUE(get<QCheckBox>("CBStringRefCustomTlk")->isEnabled());
}

TEST_F(PaneBinderTest, SeparatorRowCannotBeChosen)
{
    makeBinder();
    cells.row = 1;
    binder->load();
    auto* popup = get<QComboBox>("MoveRatePopupMenu");
    auto* model = qobject_cast<QStandardItemModel*>(popup->model());
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->item(4)->isSelectable());
    EXPECT_FALSE(model->item(4)->isEnabled());
    // Keys step over it.
    cells.log.clear();
    popup->setCurrentIndex(3);
    cells.log.clear();
    QTest::keyClick(popup, Qt::Key_Down);
    EXPECT_EQ(popup->currentText(), "walk");
    EXPECT_EQ(cells.log, QStringList({"MOVERATE=walk"}));
}

TEST_F(PaneBinderTest, LoadingFlagClearsWhenFillingFails)
{
    makeBinder();
    cells.failOn = QStringLiteral("HASARMS");
    EXPECT_THROW(binder->load(), RuntimeException);
    EXPECT_FALSE(cells.loading);
    cells.log.clear();
    QTest::keyClicks(get<QLineEdit>("WALKDISTField"), "3");
    EXPECT_EQ(cells.log, QStringList({"WALKDIST=1.23"}));
}

TEST_F(PaneBinderTest, FormWithoutABoundControlIsRefused)
{
    delete get<QCheckBox>("CBHasArms");
    EXPECT_THROW(PaneBinder(form, cells, table()), NilObjectException);
    add<QLineEdit>("CBHasArms");
    EXPECT_THROW(PaneBinder(form, cells, table()), RuntimeException);
}

} // namespace wg

namespace wg {

TEST_F(PaneBinderTest, OptionsWriteOnFocusOutAfterTheBoxAndKeepAppendedCase)
{
    QByteArray text = kTable;
    text.replace("walk", "Walk");
    QBuffer buffer(&text);
    buffer.open(QIODevice::ReadOnly);
    ASSERT_TRUE(cells.table.Read(buffer, QStringLiteral("test.2da")));
    QList<PaneBinding> rows = table();
    rows[4].options = BindOption::WriteOnLostFocus | BindOption::WriteAfterBoxAction;
    rows[6].options = BindOption::KeepAppendedCase;
    rows[2].members = {{"WALKDISTField", "GotFocus", "WALKDISTField_GotFocus", [this] { cells.log << "got focus"; }}};
    binder = new PaneBinder(form, cells, rows);
    cells.row = 1;
    binder->load();
    EXPECT_EQ(get<QComboBox>("MoveRatePopupMenu")->currentText(), "Walk");
    cells.log.clear();

    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    get<QLineEdit>("STRING_REFField")->setFocus();
    get<QLineEdit>("WALKDISTField")->setFocus();
    get<QCheckBox>("CBStringRefCustomTlk")->click();
    EXPECT_EQ(cells.log, QStringList({"STRING_REF=16777217", "update STRING_REFField loading=0", "got focus",
                                      "toggle STRING_REFField 1", "STRING_REF=16777217"}));
}

} // namespace wg

namespace wg {

TEST_F(PaneBinderTest, UnboundControlsAreGuardedAndWriteNothing)
{
    auto* notes = add<QLineEdit>("NotesField");
    auto* ticked = add<QCheckBox>("CheckBox7");
    auto* choice = add<QComboBox>("KindPopup");
    choice->addItems({"NA", "Small", "Large"});
    int runs = 0;
    QList<PaneBinding> rows = table();
    rows << PaneBinding{BindKind::Unbound, {}, "NotesField", "NotesField_TextChange", nullptr, {}, {}, {},
                        {{"NotesField", "LostFocus", "NotesField_LostFocus", [&runs] { ++runs; }}}}
         << PaneBinding{BindKind::Unbound, {}, "CheckBox7", "CheckBox7_Action"}
         << PaneBinding{BindKind::Unbound, {}, "KindPopup", "KindPopup_Change"};
    binder = new PaneBinder(form, cells, rows);
    EXPECT_EQ(binder->handlerNames().mid(8), QStringList({"NotesField_TextChange", "NotesField_LostFocus",
                                                          "CheckBox7_Action", "KindPopup_Change"}));

    QTest::keyClicks(notes, "typed early");
    binder->load();
    // A load leaves what the user set, enabled, though the table has no such column.
    EXPECT_EQ(notes->text(), "typed early");
    EXPECT_TRUE(notes->isEnabled());
    EXPECT_TRUE(ticked->isEnabled());
    EXPECT_TRUE(choice->isEnabled());
    cells.log.clear();

    QTest::keyClicks(notes, "!");
    ticked->click();
    choice->setCurrentIndex(2);
    cells.row = 1;
    binder->load();
    EXPECT_EQ(notes->text(), "typed early!");
    EXPECT_TRUE(ticked->isChecked());
    EXPECT_EQ(choice->currentText(), "Large");
    EXPECT_TRUE(cells.log.isEmpty()) << cells.log.join(u',').toStdString();

    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    notes->setFocus();
    get<QLineEdit>("WALKDISTField")->setFocus();
    EXPECT_EQ(runs, 1);

    // Only fields, boxes and popups can stand unbound.
    add<QLabel>("NoteLabel");
    rows << PaneBinding{BindKind::Unbound, {}, "NoteLabel", "NoteLabel_Change"};
    EXPECT_THROW(PaneBinder(form, cells, rows), RuntimeException);
}

} // namespace wg
