/*
 * Drives a TextFieldFloat in a shown window by two routes: key clicks, which pass the field's key
 * filter, and text set by code, which the field turns into a plain number and limits. The focus
 * decides when that happens: typed text stays as it is until the field loses the focus, so the
 * tests call focusField() before typing and leaveField() before setting values. FieldWindow
 * records the field's text at each TextChange, which lets the tests check the order of changes as
 * well as the result. The last two tests check the NumberText conversions directly, without a
 * window.
 */
#include "editors/TextFieldFloat.h"

#include "editors/NumberText.h"
#include "platform/gui/ControlValues.h"

#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace wg;
using namespace Qt::StringLiterals;

namespace {

// A window holding the field under test, a neighbour to move the focus to and
// two limit fields.
struct FieldWindow {
    FieldWindow()
    {
        window.resize(300, 200);
        field = new TextFieldFloat(&window);
        other = new QLineEdit(&window);
        minField = new QLineEdit(&window);
        maxField = new QLineEdit(&window);
        field->move(0, 0);
        other->move(0, 40);
        // The handler stores the text the field holds at that moment, so a nested change and the
        // change around it can record the same final text. It captures this, so a FieldWindow must
        // stay where it was built.
        QObject::connect(field, &TextFieldFloat::TextChange, [this] { changes.append(field->text()); });
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        // The keyboard focus only arrives in an active window; without this the waits in
        // focusField() would run out.
        QApplication::setActiveWindow(&window);
    }
    // Waits up to two seconds on the field's own hasFocus flag. The result is dropped, so a
    // timeout shows up in the expectations of the calling test.
    void focusField()
    {
        field->setFocus();
        (void)QTest::qWaitFor([&] { return field->hasFocus; }, 2000);
    }
    // Returns at once when the field does not have the focus, so tests also use it to make sure of
    // the unfocused state before setting text by code.
    void leaveField()
    {
        other->setFocus();
        (void)QTest::qWaitFor([&] { return !field->hasFocus; }, 2000);
    }
    // Declared before the window: the window's hiding moves the focus out
    // of the field, which may still report a change.
    QStringList changes;
    QWidget window;
    // The four fields are children of the window and are deleted with it.
    TextFieldFloat* field;
    QLineEdit* other;
    QLineEdit* minField;
    QLineEdit* maxField;
};

TEST(TextFieldFloatKeys, FilterTable)
{
    struct Case {
        const char* name;
        QString before;
        Qt::Key key;
        char text;
        QString after;
    };
    // A refused key leaves the text untouched: a point needs a digit before it and may occur once,
    // so "1" becomes "1." but "1.5" stays. Signs are refused when typed, although code may set
    // "-3".
    const Case cases[] = {
        {"point into empty field", QString(), Qt::Key_Period, '.', QString()},
        {"point after a digit", u"1"_s, Qt::Key_Period, '.', u"1."_s},
        {"second point", u"1.5"_s, Qt::Key_Period, '.', u"1.5"_s},
        {"digit", u"1"_s, Qt::Key_7, '7', u"17"_s},
        {"minus", u"1"_s, Qt::Key_Minus, '-', u"1"_s},
        {"plus", u"1"_s, Qt::Key_Plus, '+', u"1"_s},
        {"space", u"1"_s, Qt::Key_Space, ' ', u"1"_s},
        {"letter", u"1"_s, Qt::Key_A, 'a', u"1"_s},
        {"backspace", u"12"_s, Qt::Key_Backspace, '\b', u"1"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FieldWindow w;
        w.focusField();
        w.field->setText(c.before);
        // With the cursor at the end a digit is appended and Backspace takes the last character:
        // "12" becomes "1".
        w.field->end(false);
        QTest::keyClick(w.field, c.key, Qt::NoModifier);
        EXPECT_EQ(w.field->text(), c.after);
    }
}

// Delete at the start of "123" is filtered out, while Right passes and moves the cursor behind the
// "1", which Backspace then removes.
TEST(TextFieldFloatKeys, ForwardDeleteAndArrows)
{
    FieldWindow w;
    w.focusField();
    w.field->setText(u"123"_s);
    w.field->home(false);
    QTest::keyClick(w.field, Qt::Key_Delete);
    EXPECT_EQ(w.field->text(), u"123"_s);
    QTest::keyClick(w.field, Qt::Key_Right);
    QTest::keyClick(w.field, Qt::Key_Backspace);
    EXPECT_EQ(w.field->text(), u"23"_s);
}

TEST(TextFieldFloatKeys, OwnerMaySwallowAPassedKey)
{
    FieldWindow w;
    QStringList seen;
    // Returning true swallows the key. Of "45a6" the "5" is taken here and the "a" is stopped
    // earlier, which leaves "46".
    w.field->KeyDown = [&](const QString& key) {
        seen.append(key);
        return key == u"5";
    };
    w.focusField();
    QTest::keyClicks(w.field, u"45a6"_s);
    EXPECT_EQ(w.field->text(), u"46"_s);
    EXPECT_EQ(seen, (QStringList{u"4"_s, u"5"_s, u"6"_s})) << "a filtered key never reaches the owner";
}

TEST(TextFieldFloatValidation, ValuesSetByCode)
{
    struct Case {
        QString min;
        QString max;
        double fixedMax;
        QString input;
        QString shown;
    };
    // The maximum is applied before the minimum: with limits 8 and 4 the input 6 first drops to 4
    // and then rises to 8. A fixed maximum of 0 means no limit, so 150 stays.
    const Case cases[] = {
        {QString(), QString(), 0, u"5.000000"_s, u"5"_s},
        {QString(), QString(), 0, u"2.50"_s, u"2.5"_s},
        {QString(), QString(), 0, u"."_s, u"0"_s},
        {QString(), QString(), 0, u"abc"_s, u"0"_s},
        {QString(), QString(), 0, u"12abc"_s, u"12"_s},
        {QString(), QString(), 0, u"-3"_s, u"-3"_s},
        {u"1"_s, u"10"_s, 0, u"12"_s, u"10"_s},
        {u"1"_s, u"10"_s, 0, u"0.5"_s, u"1"_s},
        {u"1"_s, u"10"_s, 0, u"7"_s, u"7"_s},
        {u"8"_s, u"4"_s, 0, u"6"_s, u"8"_s},
        {u"1"_s, u""_s, 0, u"6"_s, u"1"_s}, // an empty maximum field limits to 0, then the minimum applies
        {QString(), QString(), 100, u"150"_s, u"100"_s},
        {QString(), QString(), 0, u"150"_s, u"150"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.min + u'/' + c.max + u' ' + c.input).toStdString());
        FieldWindow w;
        w.leaveField();
        // Tests for null, not for empty: the row with u""_s must still link its empty maximum
        // field, while the QString() rows leave the field without limit fields.
        if (!c.min.isNull() || !c.max.isNull()) {
            w.minField->setText(c.min);
            w.maxField->setText(c.max);
            w.field->minValueField = w.minField;
            w.field->maxValueField = w.maxField;
        }
        w.field->maxValue = c.fixedMax;
        w.field->setText(c.input);
        EXPECT_EQ(w.field->text(), c.shown);
        // last() must not be called on an empty list, so the test stops here if no change was
        // heard.
        ASSERT_FALSE(w.changes.isEmpty());
        EXPECT_EQ(w.changes.last(), c.shown) << "the owner hears the final text last";
    }
}

TEST(TextFieldFloatValidation, NormalTextIsNeverRewritten)
{
    FieldWindow w;
    w.leaveField();
    w.field->setText(u"7"_s);
    w.changes.clear();
    ControlValues::setText(w.field, u"7"_s);
    EXPECT_EQ(w.changes, QStringList{u"7"_s}) << "one change, no rewrite loop";
    w.changes.clear();
    w.field->setText(u"5.000000"_s);
    // The rewrite is heard (nested) and then the outer change, both final.
    EXPECT_EQ(w.changes, (QStringList{u"5"_s, u"5"_s}));
}

TEST(TextFieldFloatValidation, TypingIsValidatedWhenTheFocusLeaves)
{
    FieldWindow w;
    w.maxField->setText(u"10"_s);
    w.field->maxValueField = w.maxField;
    w.focusField();
    QTest::keyClicks(w.field, u"12."_s);
    EXPECT_EQ(w.field->text(), u"12."_s);
    EXPECT_EQ(w.changes.last(), u"12."_s);
    bool lost = false;
    // The text is compared inside the handler, since a check after leaveField() could not tell
    // whether the signal came before or after the rewrite to "10".
    QObject::connect(w.field, &TextFieldFloat::LostFocus, [&] { lost = w.field->text() == u"10"; });
    w.leaveField();
    EXPECT_EQ(w.field->text(), u"10"_s);
    EXPECT_TRUE(lost) << "LostFocus comes after the validation";

    w.focusField();
    w.field->selectAll();
    QTest::keyClick(w.field, Qt::Key_Backspace);
    EXPECT_EQ(w.field->text(), QString());
    w.leaveField();
    EXPECT_EQ(w.field->text(), u"0"_s);
}

TEST(NumberText, ValStrFormat)
{
    struct ValCase {
        QString text;
        double value;
    };
    // Val() reads the leading number after spaces and ignores the rest. An unfinished exponent is
    // dropped, so "1e" is 1, and an overflowing "1e999" gives 0, not infinity.
    const ValCase vals[] = {{u""_s, 0},    {u"."_s, 0},      {u"  2.5x"_s, 2.5}, {u"-4"_s, -4},
                            {u"+4"_s, 4},  {u"1e3"_s, 1000}, {u"1e"_s, 1},       {u"0.500000"_s, 0.5},
                            {u"1,5"_s, 1}, {u"abc"_s, 0},    {u"-"_s, 0},        {u"1e999"_s, 0}};
    for (const ValCase& c : vals) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(NumberText::Val(c.text), c.value);
    }
    EXPECT_EQ(NumberText::Str(5), u"5"_s);
    EXPECT_EQ(NumberText::Str(-0.0), u"0"_s);
    EXPECT_EQ(NumberText::Str(0.1), u"0.1"_s);
    EXPECT_EQ(NumberText::Str(1234567), u"1234567"_s);
    // The comparison is exact, so Str() has to write enough digits for the same double to come
    // back, even for 1.0 / 3.
    for (double v : {0.1, 1.0 / 3, 1e20, 1e-7, 123.456, -2.5}) {
        const QString text = NumberText::Str(v);
        EXPECT_EQ(NumberText::Val(text), v) << text.toStdString();
        EXPECT_EQ(NumberText::Str(NumberText::Val(text)), text);
    }
    EXPECT_EQ(NumberText::Format(1.5, u"####.000000"_s), u"1.500000"_s);
    EXPECT_EQ(NumberText::Format(0.5, u"####.000000"_s), u"0.500000"_s);
    EXPECT_EQ(NumberText::Format(2, u"####.00"_s), u"2.00"_s);
    // Rounding to two places leaves zero, which must not keep the minus sign.
    EXPECT_EQ(NumberText::Format(-0.0000001, u"####.00"_s), u"0.00"_s);
}

TEST(NumberText, DecimalPointIsThePointInEveryLocale)
{
    const QLocale before;
    // German writes a decimal comma, so code that followed the default locale would give
    // "0,500000" here and read "2,5" as 2.5.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(NumberText::Format(0.5, u"####.000000"_s), u"0.500000"_s);
    EXPECT_EQ(NumberText::Str(2.5), u"2.5"_s);
    EXPECT_EQ(NumberText::Val(u"2.5"_s), 2.5);
    EXPECT_EQ(NumberText::Val(u"2,5"_s), 2);
    // The default locale belongs to the whole process, so it is put back for the tests that run
    // later.
    QLocale::setDefault(before);
}

} // namespace
