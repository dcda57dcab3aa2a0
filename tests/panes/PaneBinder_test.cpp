/*
 * Drives a binder that ties form controls to the columns of one table row, and compares the exact
 * sequence of writes it makes. A stand-alone form holds the controls, a list of bindings says
 * which control serves which column, and a recording cell source answers reads from a real table
 * while it logs writes. Tests build the binder, load a row, clear the log, then type or click and
 * compare. The shared loading flag decides whether a control's change counts as an edit, so much
 * of the checking is about when it is set and cleared.
 */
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
#include <QPushButton>
#include <QValidator>
#include <QStandardItemModel>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace wg {

namespace {

// Cells of one row of a table, with every write recorded.
class RecordingCells : public PaneCells {
public:
    // The buffer can be local because the table is filled within the constructor. EXPECT_TRUE is
    // used since the ASSERT macros return from the function, which a constructor does not allow.
    explicit RecordingCells(const QByteArray& text)
    {
        QBuffer buffer;
        buffer.setData(text);
        buffer.open(QIODevice::ReadOnly);
        EXPECT_TRUE(table.Read(buffer, QStringLiteral("test.2da")));
    }
    // Hands out a reference, so the binder sets and clears the same variable that the tests read
    // and sometimes set themselves.
    bool& loadingFlag() override { return loading; }
    QString cell(const QString& column) const override
    {
        // Lets a test make the read of one chosen column fail, which breaks off a load halfway
        // through the bindings.
        if (failOn == column)
            throw RuntimeException(QStringLiteral("cannot read"));
        return table.getValue(row, column, true);
    }
    // Column 0 of the table holds the row label, so the first named column has index 1.
    QString rowLabel() const override { return table.getValue(row, 0, true); }
    bool hasColumn(const QString& column) const override { return table.getColumnId(column) >= 0; }
    // A write goes to the log and leaves the table alone. Loading the same row again therefore
    // gives the original cells, and a binder that compares with the cell keeps seeing the loaded
    // value.
    void writeText(const QString& column, const QString& value) override { log << column + u'=' + value; }
    // Flags are logged as true or false, which tells a tick box write apart from text such as "1"
    // written through writeText.
    void writeFlag(const QString& column, bool value) override
    {
        log << column + (value ? QStringLiteral("=true") : QStringLiteral("=false"));
    }
    void refreshGridRow() override { log << QStringLiteral("grid row"); }
    // The caller chooses whether "****" comes back as stored or as an empty text, and the row
    // reference tests depend on that difference.
    QString cellOfRow(qint32 other, const QString& column, bool starsAsEmpty) const override
    {
        return table.getValue(other, column, starsAsEmpty);
    }
    void showRow(qint32 other) override { log << QStringLiteral("show row %1").arg(other); }
    void toggleTalkTable(QLineEdit* field, bool custom) override
    {
        log << QStringLiteral("toggle %1 %2").arg(field->objectName()).arg(custom);
    }
    // The flag goes into the log entry, so a test can prove that the refresh ran after loading had
    // ended, not during it. The preview text is made from the field's current text and shows which
    // value was used.
    void updateTalkTable(QLineEdit* field, QCheckBox*, QLabel* preview) override
    {
        log << QStringLiteral("update %1 loading=%2").arg(field->objectName()).arg(loading);
        preview->setText(QStringLiteral("text of ") + field->text());
    }

    TwoDayer table;
    qint32 row = 0;
    // Starts set, so whatever is typed before the first load is not taken for an edit.
    bool loading = true;
    QString failOn;
    QStringList log;
};

// There is no RUNDIST column, so the field bound to it has nothing to show. Row 1 holds values off
// the usual path: "****" cells, a "2" under a tick box and a "walk" that the code list lacks.
const QByteArray kTable = "2DA V2.0\n\n"
                          "   LABEL  WALKDIST HASARMS MOVERATE STRING_REF\n"
                          "0  Dwarf  1.2      1       NORM     100\n"
                          "1  ****   ****     2       walk     16777217\n";

// The popup puts a "****" entry in front of these three pairs. Index 0 therefore stands for
// "****", 2 for "Normal" and 3 for "Very Fast", which the index numbers in the tests rely on.
const CodeTable kMoveRate({{"Very Slow", "VSLOW"}, {"Normal", "NORM"}, {"Very Fast", "VFAST"}});

// SetUp creates the controls but no binder, so a test can still change the bindings, the row or
// the form before it builds one.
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

    // The form owns each control made here, and the object name is what both the binder and the
    // tests use to find it.
    template <class T>
    T* add(const char* name)
    {
        auto* control = new T(&form);
        control->setObjectName(QString::fromLatin1(name));
        return control;
    }
    // Gives null when no child has both this name and this type.
    template <class T>
    T* get(const char* name) const
    {
        return form.findChild<T*>(QString::fromLatin1(name));
    }

    // The order matters to the tests: some change rows 2, 4 and 6 or the last row by position, and
    // handler names are expected in this order. The lambdas look at the binder pointer when an
    // event runs them, so the list can be built before that pointer is set.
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
                   // The member tests the loading flag itself, so a box set from code during a
                   // load does not toggle anything.
                   if (!cells.loading)
                       cells.toggleTalkTable(get<QLineEdit>("STRING_REFField"),
                                             get<QCheckBox>("CBStringRefCustomTlk")->isChecked());
               }}}},
            {BindKind::TickBox, "HASARMS", "CBHasArms", "CBHasArms_Action"},
            {BindKind::CodePopup, "MOVERATE", "MoveRatePopupMenu", "MoveRatePopupMenu_Change", &kMoveRate},
        };
    }

    // Deleting the selected text raises one change to empty, and each key then raises one more.
    // Retyping "12" is thus seen as "", "1" and "12".
    void retypeInto(const char* name, const QString& text)
    {
        auto* field = get<QLineEdit>(name);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }

    void makeBinder()
    {
        // The refresh is added after construction and runs at the end of each load.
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
    // Loading a tick box compares the cell with "1"; the second row below has "2" and stays clear.
    EXPECT_TRUE(get<QCheckBox>("CBHasArms")->isChecked());
    EXPECT_EQ(get<QComboBox>("MoveRatePopupMenu")->currentText(), "Normal");
    EXPECT_EQ(get<QLabel>("StringRefFieldPreview")->text(), "text of 100");
    // The one entry is the refresh, run once the loading flag was clear.
    EXPECT_EQ(cells.log, QStringList({"update STRING_REFField loading=0"}));
    EXPECT_FALSE(cells.loading);

    // Emptying the log here makes the second comparison cover the second load alone.
    cells.log.clear();
    cells.row = 1;
    binder->load();
    EXPECT_EQ(get<QLineEdit>("RowField")->text(), "1");
    EXPECT_EQ(get<QLineEdit>("LABELField")->text(), "");
    EXPECT_FALSE(get<QCheckBox>("CBHasArms")->isChecked());  // "2" is not ticked
    auto* popup = get<QComboBox>("MoveRatePopupMenu");
    EXPECT_EQ(popup->currentText(), "walk");
    // Four entries were there at first: "****" and the three captions. The unlisted "walk" adds a
    // separator at index 4 and itself at index 5, which makes six.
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
    // Clearing the field is a change of its own and accounts for the "WALKDIST=" entry ahead of
    // the two keystrokes.
    walk->clear();
    QTest::keyClicks(walk, "12");
    // LABEL carries the option to refresh the grid row, so its write is followed by a "grid row"
    // entry that the WALKDIST writes do not have.
    QTest::keyClicks(get<QLineEdit>("LABELField"), "s");
    get<QCheckBox>("CBHasArms")->click();
    get<QComboBox>("MoveRatePopupMenu")->setCurrentIndex(3);
    // Index 0 is the "****" entry, and choosing it writes the four stars rather than an empty
    // text.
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
    // Focus events need an active window, so the test stops here if the form does not become
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    field->setFocus();
    // The field gets focus without its text being selected, so the key is added to the loaded
    // "100" and a single write of "1005" follows.
    QTest::keyClicks(field, "5");
    // Moving the focus away is what runs the LostFocus member; no further write of STRING_REF
    // comes with it.
    other->setFocus();
    get<QCheckBox>("CBStringRefCustomTlk")->click();
    EXPECT_EQ(cells.log, QStringList({"STRING_REF=1005", "update STRING_REFField loading=0",
                                      "toggle STRING_REFField 1"}));
    // Each binding's own handler comes first and its members follow. The row label field has no
    // handler name and so does not appear.
    EXPECT_EQ(binder->handlerNames(),
              QStringList({"LABELField_TextChange", "WALKDISTField_TextChange", "RUNDISTField_TextChange",
                           "STRING_REFField_TextChange", "STRING_REFField_LostFocus", "CBStringRefCustomTlk_Action",
                           "CBHasArms_Action", "MoveRatePopupMenu_Change"}));
}

TEST_F(PaneBinderTest, ControlOfAMissingColumnIsDisabled)
{
    makeBinder();
    binder->load();
    // RUNDIST is bound but absent from the table, which disables its field. The custom box belongs
    // to STRING_REF, a column that exists, so it stays enabled.
    EXPECT_FALSE(get<QLineEdit>("RUNDISTField")->isEnabled());
    EXPECT_TRUE(get<QLineEdit>("WALKDISTField")->isEnabled());
    EXPECT_TRUE(get<QCheckBox>("CBStringRefCustomTlk")->isEnabled());
}

TEST_F(PaneBinderTest, SeparatorRowCannotBeChosen)
{
    makeBinder();
    // Row 1 holds the unlisted "walk", and loading it is what adds the separator at index 4.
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
    // Selecting index 3 has just written "VFAST". That entry is dropped so that the log shows what
    // the Down key alone causes: a jump from 3 to 5 with one write.
    cells.log.clear();
    QTest::keyClick(popup, Qt::Key_Down);
    EXPECT_EQ(popup->currentText(), "walk");
    EXPECT_EQ(cells.log, QStringList({"MOVERATE=walk"}));
}

TEST_F(PaneBinderTest, LoadingFlagClearsWhenFillingFails)
{
    makeBinder();
    // HASARMS is bound after WALKDIST, so the walk field has already received "1.2" when the load
    // fails. Typing "3" then gives "1.23". Had the flag stayed set, the pane would ignore all
    // further edits.
    cells.failOn = QStringLiteral("HASARMS");
    EXPECT_THROW(binder->load(), RuntimeException);
    EXPECT_FALSE(cells.loading);
    cells.log.clear();
    QTest::keyClicks(get<QLineEdit>("WALKDISTField"), "3");
    EXPECT_EQ(cells.log, QStringList({"WALKDIST=1.23"}));
}

TEST_F(PaneBinderTest, WhileLoadingClearsTheFlagAlsoOnAnError)
{
    makeBinder();
    binder->load();
    cells.log.clear();
    bool seen = false;
    // The callback notes the flag while it runs, changes a field to show that nothing is written,
    // and then throws. The flag must be cleared on the way out just as on a normal return.
    EXPECT_THROW(binder->whileLoading([&] {
        seen = cells.loading;
        get<QLineEdit>("WALKDISTField")->setText("7");  // writes nothing
        throw RuntimeException(QStringLiteral("decoder failed"));
    }),
                 RuntimeException);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(cells.loading);
    EXPECT_TRUE(cells.log.isEmpty());
}

TEST_F(PaneBinderTest, FormWithoutABoundControlIsRefused)
{
    // With the box gone, the name is not found and the constructor throws NilObjectException. A
    // line edit of the same name is found but has the wrong type for a tick box, which raises
    // RuntimeException instead.
    delete get<QCheckBox>("CBHasArms");
    EXPECT_THROW(PaneBinder(form, cells, table()), NilObjectException);
    add<QLineEdit>("CBHasArms");
    EXPECT_THROW(PaneBinder(form, cells, table()), RuntimeException);
}

} // namespace wg

namespace wg {

TEST_F(PaneBinderTest, OptionsWriteOnFocusOutAfterTheBoxAndKeepAppendedCase)
{
    // The table is read again with a capital "Walk", because the lower-case word in the shared
    // table could not show whether the case is kept.
    QByteArray text = kTable;
    text.replace("walk", "Walk");
    QBuffer buffer(&text);
    buffer.open(QIODevice::ReadOnly);
    ASSERT_TRUE(cells.table.Read(buffer, QStringLiteral("test.2da")));
    QList<PaneBinding> rows = table();
    // Positions 4, 6 and 2 are the talk table, popup and WALKDIST rows of the shared list.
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
    // Nothing was typed, so the first write comes from losing focus alone. It goes ahead of the
    // field's own LostFocus member, and the next field's GotFocus comes after both. For the box
    // the order is turned round: its member toggles first, then the column is written.
    EXPECT_EQ(cells.log, QStringList({"STRING_REF=16777217", "update STRING_REFField loading=0", "got focus",
                                      "toggle STRING_REFField 1", "STRING_REF=16777217"}));
}

} // namespace wg

namespace wg {

namespace {

// The rows mix usable and unusable values: PREREQ has a valid link, a "0" and a "07"; SKILL has an
// index inside the name list and one past its end; and "123" is longer than the two digits MINSTR
// accepts.
const QByteArray kFeats = "2DA V2.0\n\n"
                          "   LABEL  FEAT  PREREQ SKILL EFFECTS ALIGN MINSTR\n"
                          "0  Alert  100   1      7     5       1     12\n"
                          "1  ****   ****  0      30    -5      Walk  ****\n"
                          "2  Dodge  7     07     ****  ****    ****  123\n";

// Eight names, numbered from 0, so "7" is the last valid index and "8" already names nothing.
const QStringList kSkills{"Animal Empathy", "Concentration", "Disable Trap", "Discipline", "Heal",
                          "Hide",           "Listen",        "Lore"};
// The "-" pair has no code and serves as a separator within the list itself. Values that are not
// listed are appended exactly as the table stores them.
const CodeTable kAlign({{"Non-Law", "2"}, {"Non-Chaos", "3"}, {"-", ""}, {"Non-Good", "4"}},
                       CodeTable::Appended::AsStored);

// The kinds a feat-like form needs: a column read in one spelling and written
// in another, a masked field, a row reference, a list reference, bit boxes
// over a raw field and a popup with a fixed separator.
class PaneBinderKindsTest : public PaneBinderTest {
protected:
    // The base class creates its controls and loads its table first; the read below then replaces
    // that table with the feat rows. The earlier controls remain on the form but are not bound by
    // makeKindsBinder.
    void SetUp() override
    {
        PaneBinderTest::SetUp();
        QBuffer buffer;
        buffer.setData(kFeats);
        buffer.open(QIODevice::ReadOnly);
        ASSERT_TRUE(cells.table.Read(buffer, QStringLiteral("feat.2da")));
        for (const char* name : {"FEATField", "MINSTRField", "PREREQField", "SKILLField", "EFFECTSField"})
            add<QLineEdit>(name);
        add<QLabel>("PREREQFieldPreview");
        add<QPushButton>("PREREQFieldGo");
        add<QLabel>("Skill1Preview");
        add<QCheckBox>("CBBit0");
        add<QCheckBox>("CBBit31");
        auto* popup = add<QComboBox>("AlignPopup");
        popup->addItems(kAlign.captions());
    }

    void makeKindsBinder()
    {
        PaneBinding feat{BindKind::Text, "FEAT", "FEATField", "FEATField_TextChange"};
        // The cell is read as FEAT but written as Feat, and the log shows the column name that was
        // used for the write.
        feat.writeColumn = "Feat";
        PaneBinding strength{BindKind::Text, "MINSTR", "MINSTRField", "MINSTRField_TextChange"};
        strength.mask = "99";
        PaneBinding prereq{BindKind::RowReference, "PREREQ", "PREREQField", "PREREQField_TextChange"};
        prereq.preview = "PREREQFieldPreview";
        prereq.goButton = "PREREQFieldGo";
        prereq.lookupColumn = "LABEL";
        PaneBinding skill{BindKind::ListReference, "SKILL", "SKILLField", "SKILLField_TextChange"};
        skill.preview = "Skill1Preview";
        skill.names = &kSkills;
        PaneBinding low{BindKind::BitBox, "EFFECTS", "CBBit0", "CBBit0_Action"};
        // A bit box takes its number from the text of this raw field and puts the changed number
        // back there. The column write then comes from the field's own change.
        low.source = "EFFECTSField";
        // Just this box has a follow-up, so the log can show both that it runs after the write and
        // that the other box does without one.
        low.members = {{"CBBit0", "Action", "UpdateEffectsFields", [this] { cells.log << "follow-up"; }}};
        PaneBinding high{BindKind::BitBox, "EFFECTS", "CBBit31", "CBBit31_Action"};
        high.source = "EFFECTSField";
        // The low box leaves its bit at the default, which is 0; this one takes the top bit, where
        // the sign of a decimal comes into play.
        high.bit = 31;
        binder = new PaneBinder(form, cells,
                                {feat, strength, prereq, skill,
                                 {BindKind::Text, "EFFECTS", "EFFECTSField", "EFFECTSField_TextChange"}, low, high,
                                 {BindKind::CodePopup, "ALIGN", "AlignPopup", "AlignPopup_Change", &kAlign}});
    }
    void loadRow(qint32 row)
    {
        cells.row = row;
        binder->load();
    }
};

} // namespace

// The number of nines is the highest number of digits, not a required length, so "99" accepts an
// empty text and "42" but refuses "123". Anything that is not Acceptable counts as refused here. A
// mask that is empty or holds another character throws.
TEST(PaneBinder, DigitMasksTakeOneDigitPerNine)
{
    struct Case {
        QString mask;
        QString text;
        bool accepted;
    };
    const Case cases[] = {
        {"9", "", true},      {"9", "7", true},      {"9", "42", false},     {"99", "42", true},
        {"99", "123", false}, {"99", "-1", false},   {"99", "a", false},     {"99", " 4", false},
        {"999", "999", true}, {"999", "1000", false}, {"99999", "65535", true}, {"99999", "123456", false},
    };
    QObject owner;
    for (const Case& c : cases) {
        SCOPED_TRACE((c.mask + u' ' + c.text).toStdString());
        QValidator* validator = PaneBinder::digitMask(c.mask, &owner);
        QString text = c.text;
        int position = 0;
        EXPECT_EQ(validator->validate(text, position) == QValidator::Acceptable, c.accepted);
    }
    EXPECT_THROW((void)PaneBinder::digitMask("9a", &owner), RuntimeException);
    EXPECT_THROW((void)PaneBinder::digitMask("", &owner), RuntimeException);
}

// The two lookups apply different rules to the same text. A row reference must be exact and above
// 0, so "0" and " 7 " give -1, while the name list accepts both. "8" is a valid row but lies past
// the eight names. 4294967296 must not wrap round to 0.
TEST(PaneBinder, ReferencesNameRowsAndListEntries)
{
    struct Case {
        QString text;
        qint32 row;
        QString name;
    };
    const Case cases[] = {
        {"7", 7, "Lore"},          {" 7 ", -1, "Lore"},   {"0", -1, "Animal Empathy"},
        {"07", -1, ""},            {"-1", -1, ""},        {"+3", -1, ""},
        {"", -1, ""},              {"****", -1, ""},      {"8", 8, ""},
        {"2147483647", 2147483647, ""}, {"2147483648", -1, ""}, {"4294967296", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(PaneBinder::referencedRow(c.text), c.row);
        EXPECT_EQ(PaneBinder::listedName(kSkills, c.text), c.name);
    }
}

TEST_F(PaneBinderKindsTest, LoadShowsEveryKindAndWritesNothing)
{
    makeKindsBinder();
    auto* go = get<QPushButton>("PREREQFieldGo");
    struct Case {
        qint32 row;
        QString preview;
        bool go;
        QString skill;
        bool bit0;
        bool bit31;
        QString align;
    };
    const Case cases[] = {
        {0, "****", true, "Lore", true, false, "1"},   // row 1's label is stored "****"
        {1, "", false, "", true, true, "Walk"},        // "0" names no row; "-5" is 0xFFFFFFFB
        {2, "", false, "", false, false, "****"},      // "07" is no reference
        {5, "", false, "", false, false, "****"},      // a row past the table reads empty
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        loadRow(c.row);
        EXPECT_EQ(get<QLabel>("PREREQFieldPreview")->text(), c.preview);
        // The form is never shown here, so isVisible would be false for each button. isHidden
        // reports what the binder set on the button itself.
        EXPECT_EQ(!go->isHidden(), c.go);
        EXPECT_EQ(get<QLabel>("Skill1Preview")->text(), c.skill);
        EXPECT_EQ(get<QCheckBox>("CBBit0")->isChecked(), c.bit0);
        // The "5" of row 0 has bits 0 and 2 set, so the low box ticks and the high one does not.
        // The "-5" of row 1 has both.
        EXPECT_EQ(get<QCheckBox>("CBBit31")->isChecked(), c.bit31);
        EXPECT_EQ(get<QComboBox>("AlignPopup")->currentText(), c.align);
    }
    // The loop ended on row 5, past the table, which leaves the field empty.
    EXPECT_EQ(get<QLineEdit>("MINSTRField")->text(), "");
    loadRow(2);
    EXPECT_EQ(get<QLineEdit>("MINSTRField")->text(), "123");  // a loaded text the mask refuses still shows
    // Five loads have gone by, including some that added popup entries, and none of them wrote a
    // cell.
    EXPECT_TRUE(cells.log.isEmpty());
    // The unlisted "1" and "Walk" were appended as stored, after the list's own "-" and no second one.
    EXPECT_EQ(get<QComboBox>("AlignPopup")->count(), 7);
    EXPECT_EQ(get<QComboBox>("AlignPopup")->itemText(5), "1");
    EXPECT_EQ(get<QComboBox>("AlignPopup")->itemText(6), "Walk");
}

TEST_F(PaneBinderKindsTest, EditsWriteTheirSpellingAndFollowTheText)
{
    makeKindsBinder();
    loadRow(0);
    retypeInto("FEATField", "12");
    // The mask "99" stops the third digit, so the "5" causes no change and the log ends at
    // "MINSTR=34".
    retypeInto("MINSTRField", "345");
    retypeInto("PREREQField", "2");
    EXPECT_EQ(get<QLabel>("PREREQFieldPreview")->text(), "Dodge");
    // The button shows the row named by the field's present text, which is 2 by now and no longer
    // the loaded 1.
    get<QPushButton>("PREREQFieldGo")->click();
    retypeInto("SKILLField", "3");
    EXPECT_EQ(get<QLabel>("Skill1Preview")->text(), "Discipline");
    EXPECT_EQ(cells.log, QStringList({"Feat=", "Feat=1", "Feat=12", "MINSTR=", "MINSTR=3", "MINSTR=34", "PREREQ=",
                                      "PREREQ=2", "show row 2", "SKILL=", "SKILL=3"}));
}

TEST_F(PaneBinderKindsTest, BitBoxesRewriteTheRawFieldThenFollowUp)
{
    makeKindsBinder();
    struct Case {
        qint32 row;
        const char* box;
        QString raw;
        QStringList log;
    };
    // Row 0 holds 5. Setting bit 31 makes it 0x80000005, shown as -2147483643; clearing bit 0
    // leaves 4. In row 1, 0xFFFFFFFB without bit 0 is 0xFFFFFFFA, or -6, and without bit 31 it is
    // 0x7FFFFFFB.
    const Case cases[] = {
        {0, "CBBit31", "-2147483643", {"EFFECTS=-2147483643"}},   // bit 31 on "5"
        {0, "CBBit0", "4", {"EFFECTS=4", "follow-up"}},
        {1, "CBBit0", "-6", {"EFFECTS=-6", "follow-up"}},          // "-5" is 0xFFFFFFFB
        {1, "CBBit31", "2147483643", {"EFFECTS=2147483643"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        // Each case loads its row again, which brings back the raw text and boxes that the case
        // before had changed.
        loadRow(c.row);
        cells.log.clear();
        get<QCheckBox>(c.box)->click();
        EXPECT_EQ(get<QLineEdit>("EFFECTSField")->text(), c.raw);
        // One click gives a single EFFECTS entry: the box changes the raw field, and only that
        // field writes the column.
        EXPECT_EQ(cells.log, c.log);
    }
    // Clearing the last bit leaves the raw text empty.
    loadRow(2);
    get<QLineEdit>("EFFECTSField")->setText("1");
    // Text set in the raw field does not tick the boxes by itself, so the test ticks this one
    // under the loading flag, where the change writes nothing. The click that follows then clears
    // it.
    binder->whileLoading([this] { get<QCheckBox>("CBBit0")->setChecked(true); });
    cells.log.clear();
    get<QCheckBox>("CBBit0")->click();
    EXPECT_EQ(get<QLineEdit>("EFFECTSField")->text(), "");
    EXPECT_EQ(cells.log, QStringList({"EFFECTS=", "follow-up"}));
}

TEST_F(PaneBinderTest, UnboundControlsAreGuardedAndWriteNothing)
{
    auto* notes = add<QLineEdit>("NotesField");
    auto* ticked = add<QCheckBox>("CheckBox7");
    auto* choice = add<QComboBox>("KindPopup");
    choice->addItems({"NA", "Small", "Large"});
    int runs = 0;
    QList<PaneBinding> rows = table();
    // An unbound row has no column. It still gets a handler name and can still have members, here
    // one that counts how often the field loses focus.
    rows << PaneBinding{BindKind::Unbound, {}, "NotesField", "NotesField_TextChange", nullptr, {}, {}, {},
                        {{"NotesField", "LostFocus", "NotesField_LostFocus", [&runs] { ++runs; }}}}
         << PaneBinding{BindKind::Unbound, {}, "CheckBox7", "CheckBox7_Action"}
         << PaneBinding{BindKind::Unbound, {}, "KindPopup", "KindPopup_Change"};
    binder = new PaneBinder(form, cells, rows);
    // The shared list supplies the first eight names, so the comparison starts behind them.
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
    // Loading another row must not reset unbound controls: the text, the tick and the selection
    // all belong to the user, not to the row.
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
    // One run in total: typing and loading did not trigger the member, and the field lost focus
    // once.
    EXPECT_EQ(runs, 1);

    // Only fields, boxes and popups can stand unbound.
    add<QLabel>("NoteLabel");
    rows << PaneBinding{BindKind::Unbound, {}, "NoteLabel", "NoteLabel_Change"};
    EXPECT_THROW(PaneBinder(form, cells, rows), RuntimeException);
}

} // namespace wg

namespace wg {

// The member shares its event and name with the popup's own handler. The write must come first,
// and the joint handler must appear in the name list once.
TEST_F(PaneBinderTest, WriteBeforeMemberWritesThenRunsTheMemberAlsoWhileLoading)
{
    QList<PaneBinding> rows = table();
    PaneBinding& popupRow = rows.last();
    popupRow.options = BindOption::WriteBeforeMember;
    popupRow.members = {{"MoveRatePopupMenu", "Change", "MoveRatePopupMenu_Change", [this] {
                             cells.log << QStringLiteral("member loading=%1").arg(cells.loading);
                         }}};
    binder = new PaneBinder(form, cells, rows);
    binder->load();  // row 0 selects "Normal": the member runs, nothing is written
    // Loading moves the popup to "Normal", which counts as a change. The member sees it with the
    // flag set, while the write that would normally precede it is held back.
    EXPECT_EQ(cells.log, QStringList({"member loading=1"}));
    cells.log.clear();
    get<QComboBox>("MoveRatePopupMenu")->setCurrentIndex(3);
    EXPECT_EQ(cells.log, QStringList({"MOVERATE=VFAST", "member loading=0"}));
    EXPECT_EQ(binder->handlerNames().last(), "MoveRatePopupMenu_Change");
    EXPECT_EQ(binder->handlerNames().count("MoveRatePopupMenu_Change"), 1);
}

TEST(PaneBinder, ValueBoxTicksForItsValueAndWritesOnlyAChange)
{
    QWidget form;
    auto* box = new QCheckBox(&form);
    box->setObjectName(QStringLiteral("CBModel"));
    RecordingCells cells("2DA V2.0\n\n   Model\n0  1\n1  2\n2  ****\n");
    PaneBinding row{BindKind::ValueBox, "Model", "CBModel", "CBModel_Action"};
    // The box stands for this one value: it ticks when the cell equals "2" and writes "0" when
    // cleared.
    row.value = QStringLiteral("2");
    // Declared after the form, the binder is destroyed before it, so the form does not try to
    // delete it as a child.
    PaneBinder binder(form, cells, {row});
    struct Case {
        qint32 row;
        bool ticked;
        QStringList clicks;  // what each click writes: tick, clear, tick
    };
    // The recorded writes leave the table as it was, so every click compares
    // with the loaded cell.
    for (const Case& c : {Case{0, false, {"Model=2", "Model=0", "Model=2"}},
                          Case{1, true, {"Model=0", "Model=0"}},
                          Case{2, false, {"Model=2", "Model=0", "Model=2"}}}) {
        cells.row = c.row;
        binder.load();
        EXPECT_EQ(box->isChecked(), c.ticked) << c.row;
        cells.log.clear();
        for (int click = 0; click < 3; ++click)
            box->click();
        EXPECT_EQ(cells.log, c.clicks) << c.row;
    }
}

} // namespace wg

namespace wg {

namespace {

// Serves the tests that build their own form and so cannot use the fixture's add.
template <class T>
T* addTo(QWidget& form, const QString& name)
{
    auto* control = new T(&form);
    control->setObjectName(name);
    return control;
}

} // namespace

// Two boxes share one column, each standing for one letter in either case. The written text is put
// together from the state of both boxes and not from the cell: in row 0 the table keeps "vs"
// throughout, yet the second click writes an empty text. Letters follow the order of the bindings,
// whichever box was clicked first, and other content such as "xyz" is replaced.
TEST(PaneBinder, LetterBoxesTickByTheirLettersAndWriteThemInOrder)
{
    QWidget form;
    auto* verbal = addTo<QCheckBox>(form, "CBVerbal");
    auto* spoken = addTo<QCheckBox>(form, "CBSpoken");
    RecordingCells cells("2DA V2.0\n\n   VS\n0  vs\n1  SV\n2  V\n3  s\n4  ****\n5  -\n6  xyz\n");
    PaneBinding verbalRow{BindKind::LetterBox, "VS", "CBVerbal", "CBVerbal_Action"};
    verbalRow.value = "v";
    PaneBinding spokenRow{BindKind::LetterBox, "VS", "CBSpoken", "CBSpoken_Action"};
    spokenRow.value = "s";
    PaneBinder binder(form, cells, {verbalRow, spokenRow});
    struct Case {
        qint32 row;
        bool verbal;
        bool spoken;
        QStringList clicks;  // a click of the spoken box, then of the verbal box
    };
    const Case cases[] = {
        {0, true, true, {"VS=v", "VS="}},
        {1, true, true, {"VS=v", "VS="}},   // written lower-case, "v" first
        {2, true, false, {"VS=vs", "VS=s"}},
        {3, false, true, {"VS=", "VS=v"}},
        {4, false, false, {"VS=s", "VS=vs"}},
        {5, false, false, {"VS=s", "VS=vs"}},
        {6, false, false, {"VS=s", "VS=vs"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        cells.row = c.row;
        binder.load();
        EXPECT_EQ(verbal->isChecked(), c.verbal);
        EXPECT_EQ(spoken->isChecked(), c.spoken);
        EXPECT_TRUE(cells.log.isEmpty());
        spoken->click();
        verbal->click();
        EXPECT_EQ(cells.log, c.clicks);
        cells.log.clear();
    }
    EXPECT_EQ(binder.handlerNames(), QStringList({"CBVerbal_Action", "CBSpoken_Action"}));
    // A letter box takes exactly one letter, so a value of two is refused when the binder is
    // built.
    verbalRow.value = "vs";
    EXPECT_THROW(PaneBinder(form, cells, {verbalRow}), RuntimeException);
}

namespace {

// A raw hex field with seven boxes, bits 1 to 7, as a metamagic column has.
class PaneBinderHexTest : public testing::Test {
protected:
    void SetUp() override
    {
        raw = addTo<QLineEdit>(form, "MetaMagicField");
        QList<PaneBinding> rows{{BindKind::Text, "MetaMagic", "MetaMagicField", "MetaMagicField_TextChange"}};
        for (int bit = 1; bit <= 7; ++bit) {
            const QString name = QStringLiteral("CBBit%1").arg(bit);
            boxes << addTo<QCheckBox>(form, name);
            PaneBinding row{BindKind::BitBox, "MetaMagic", name, name + "_Action", nullptr, BindOption::HexNotation};
            row.source = "MetaMagicField";
            // Box names count from 1 and bits from 0, so CBBit1 handles bit 0 and CBBit7 bit 6.
            row.bit = bit - 1;
            rows << row;
        }
        // Row 0 is the raw field, which makes row 1 the first box. It alone has a member, and its
        // log entry must follow the write.
        rows[1].members = {{"CBBit1", "Action", "CBBit1_Action", [this] { cells.log << "member"; }}};
        binder = new PaneBinder(form, cells, rows);
    }
    // Joins the numbers of the ticked boxes in rising order, so "17" means the first and the
    // seventh.
    QString ticked() const
    {
        QString bits;
        for (int bit = 1; bit <= 7; ++bit)
            if (boxes.at(bit - 1)->isChecked())
                bits += QString::number(bit);
        return bits;
    }

    QWidget form;
    RecordingCells cells{"2DA V2.0\n\n   MetaMagic\n0  ****\n1  0x141\n2  0x1\n3  12\n4  0xFF\n5  abc\n"
                         "6  0x40\n7  &h21\n8  0x3f\n9  -5\n10 0X0a\n11 0x1FF\n"};
    QLineEdit* raw = nullptr;
    QList<QCheckBox*> boxes;
    PaneBinder* binder = nullptr;  // child of the form
};

} // namespace

TEST_F(PaneBinderHexTest, BoxesShowTheWholeRawNumberAndClicksWriteEvenUpperCaseHex)
{
    struct Case {
        qint32 row;
        QString ticked;  // the bits, 1 to 7, that the load ticks
        int click;       // the bit whose box is clicked
        QString raw;     // the raw text after the click, which the field's own change writes
    };
    // Bits without a box survive a click: 0x141 has bits 0, 6 and 8, shows boxes 1 and 7, and
    // becomes 0x0143 when box 2 adds 2. Output is padded to an even number of digits, so 13 reads
    // 0x0D. Decimal 12 is read as 8 + 4 and ticks boxes 3 and 4. "-5" counts here as 5 plus the
    // top bit, 0x80000005, unlike the two's complement reading of the decimal boxes.
    const Case cases[] = {
        {0, "", 2, "0x02"},
        {1, "17", 2, "0x0143"},  // bit 9 stays set
        {2, "1", 2, "0x03"},
        {3, "34", 1, "0x0D"},    // decimal twelve
        {4, "1234567", 1, "0xFE"},
        {5, "", 1, "0x01"},      // unreadable: nought
        {6, "7", 7, "0x00"},     // clearing the last box
        {7, "16", 2, "0x23"},
        {8, "123456", 7, "0x7F"},
        {9, "13", 2, "0x80000007"},  // "-" marks bit 32
        {10, "24", 4, "0x02"},
        {11, "1234567", 7, "0x01BF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        cells.row = c.row;
        binder->load();
        EXPECT_EQ(ticked(), c.ticked);
        EXPECT_TRUE(cells.log.isEmpty());
        boxes.at(c.click - 1)->click();
        EXPECT_EQ(raw->text(), c.raw);
        QStringList expected{"MetaMagic=" + c.raw};
        // Box 1 is the one with a member, so an extra entry is due after its write and for no
        // other box.
        if (c.click == 1)
            expected << "member";
        EXPECT_EQ(cells.log, expected);
        cells.log.clear();
    }
}

TEST_F(PaneBinderHexTest, TypedTextReachesTheBoxesOnlyWhenDecodedUnderTheLoadingFlag)
{
    binder->load();
    cells.loading = false;
    for (const char* text : {"0x", "0x4", "0x40"})
        raw->setText(QString::fromLatin1(text));
    EXPECT_EQ(cells.log, QStringList({"MetaMagic=0x", "MetaMagic=0x4", "MetaMagic=0x40"}));
    // The raw field wrote all three texts, yet no box followed; decoding is a separate step that
    // the caller has to start.
    EXPECT_EQ(ticked(), "");
    cells.log.clear();
    raw->setText("0x41");  // writes; the boxes then follow without writing or running members
    cells.log.clear();
    // 0x41 has bits 0 and 6, so boxes 1 and 7 tick. Their changes happen under the loading flag,
    // which keeps box 1's member from running.
    binder->updateBitBoxes("MetaMagicField");
    EXPECT_EQ(ticked(), "17");
    EXPECT_TRUE(cells.log.isEmpty());
    EXPECT_FALSE(cells.loading);
    // A decode also clears the flag it finds set.
    cells.loading = true;
    raw->setText("");
    binder->updateBitBoxes("MetaMagicField");
    EXPECT_EQ(ticked(), "");
    EXPECT_FALSE(cells.loading);
    EXPECT_TRUE(cells.log.isEmpty());
}

TEST(PaneBinder, RowReferencesFollowEveryLoadAndTheTableOnRefresh)
{
    QWidget form;
    // The link columns hold one form of text per row: links that work, a zero, a leading zero,
    // letters, a fraction, a negative, a row past the end, and 4294967298, which cut to 32 bits
    // would wrongly become row 2.
    RecordingCells cells("2DA V2.0\n\n   Label    Master     Sub\n"
                         "0  Fireball ****       ****\n"
                         "1  ****     2          2\n"
                         "2  Magic    1          1\n"
                         "3  Sleep    0          0\n"
                         "4  Light    012        012\n"
                         "5  Dark     12a        12a\n"
                         "6  Mist     1.5        1.5\n"
                         "7  Haste    abc        abc\n"
                         "8  Slow     -1         -1\n"
                         "9  Blur     99         99\n"
                         "10 Bless    4294967298 4294967298\n"
                         "11 Aid      2          2\n");
    QList<PaneBinding> rows;
    QList<QPushButton*> buttons;
    for (const QString& column : {QStringLiteral("Master"), QStringLiteral("Sub")}) {
        addTo<QLineEdit>(form, column + "Field");
        addTo<QLabel>(form, column + "Preview");
        buttons << addTo<QPushButton>(form, column + "FieldGo");
        // The two columns hold the same links and differ in this option alone, so a difference
        // between their previews comes from how a "****" label is read.
        PaneBinding row{BindKind::RowReference, column, column + "Field", column + "Field_TextChange", nullptr,
                        column == u"Sub" ? BindOptions(BindOption::PreviewStarsAsEmpty) : BindOptions()};
        row.preview = column + "Preview";
        row.goButton = column + "FieldGo";
        row.lookupColumn = "Label";
        rows << row;
    }
    PaneBinder binder(form, cells, rows);
    struct Case {
        qint32 row;
        QString master;
        QString sub;
    };
    const Case cases[] = {
        {0, "", ""},  // the text stays empty, yet the Go buttons the form shows are hidden
        {1, "Magic", "Magic"},
        {2, "****", ""},  // the master shows a "****" label, the others read it as empty
        {3, "", ""},  {4, "", ""},  {5, "", ""},  {6, "", ""},  {7, "", ""},
        {8, "", ""},  {9, "", ""},  {10, "", ""}, {11, "Magic", "Magic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        cells.row = c.row;
        binder.load();
        EXPECT_EQ(form.findChild<QLabel*>("MasterPreview")->text(), c.master);
        EXPECT_EQ(form.findChild<QLabel*>("SubPreview")->text(), c.sub);
        // The button follows the preview text, not the link. In row 2 both columns point to row 1,
        // but the empty preview of Sub hides its button while the "****" of Master keeps its own
        // in view.
        EXPECT_EQ(!buttons.at(0)->isHidden(), !c.master.isEmpty());
        EXPECT_EQ(!buttons.at(1)->isHidden(), !c.sub.isEmpty());
    }
    EXPECT_TRUE(cells.log.isEmpty());
    // The same link text on the next row raises no change; the refresh reads the table again.
    cells.table.setValue(2, 1, "Greater Magic", true);
    binder.refreshReferences();
    EXPECT_EQ(form.findChild<QLabel*>("MasterPreview")->text(), "Greater Magic");
    // The last case left row 11 loaded, whose Sub link is "2"; the click passes that row on.
    buttons.at(1)->click();
    EXPECT_EQ(cells.log, QStringList({"show row 2"}));
}

} // namespace wg

namespace wg {

TEST_F(PaneBinderTest, WriteControlWritesAsAChangeWouldEvenWithoutOne)
{
    makeBinder();
    binder->load();
    cells.log.clear();
    // Selecting the entry already shown would raise no change, so this call writes the control's
    // present value directly and in the same form, grid refresh included.
    binder->writeControl("MoveRatePopupMenu");  // "Normal" already shown
    binder->writeControl("CBHasArms");
    binder->writeControl("LABELField");
    EXPECT_EQ(cells.log, QStringList({"MOVERATE=NORM", "HASARMS=true", "LABEL=Dwarf", "grid row"}));
    cells.log.clear();
    // The loading flag holds back a direct write just as it does a change made by the user.
    binder->whileLoading([this] { binder->writeControl("WALKDISTField"); });
    EXPECT_TRUE(cells.log.isEmpty());
    // A name that no bound control has raises the same exception as a control absent from the
    // form.
    EXPECT_THROW(binder->writeControl("NoSuchField"), NilObjectException);
}

} // namespace wg
