/*
 * Checks a field that shows the code of the last key pressed in place of its text. Keys go through
 * a focused field in an active window, and each press replaces what was there and reports one
 * final text. Text set by code takes another path: it is kept unchanged, even when the focus
 * enters and leaves.
 */
#include "editors/TextFieldKeyMapper.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace wg;
using namespace Qt::StringLiterals;

namespace {

TEST(TextFieldKeyMapper, EveryKeyReplacesTheTextWithItsCode)
{
    QWidget window;
    auto* field = new TextFieldKeyMapper(&window);
    QStringList changes;
    QObject::connect(field, &TextFieldKeyMapper::TextChange, [&] { changes.append(field->text()); });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus; }, 2000));

    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString shown;
    };
    // Keys that insert no character have codes too: Backspace gives 8, Delete 127 and Left 28, and
    // they must not edit the text.
    const Case cases[] = {
        {Qt::Key_A, Qt::NoModifier, u"97"_s},        {Qt::Key_B, Qt::NoModifier, u"98"_s},
        {Qt::Key_1, Qt::NoModifier, u"49"_s},        {Qt::Key_Space, Qt::NoModifier, u"32"_s},
        {Qt::Key_Backspace, Qt::NoModifier, u"8"_s}, {Qt::Key_Delete, Qt::NoModifier, u"127"_s},
        {Qt::Key_Left, Qt::NoModifier, u"28"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        field->selectAll();
        QTest::keyClick(field, c.key, c.modifiers);
        EXPECT_EQ(field->text(), c.shown);
        EXPECT_EQ(changes.last(), c.shown);
    }
    // Nothing is selected first, yet "28" from the last case is replaced and not extended. The
    // capital gives 65 where Key_A without a modifier gave 97.
    QTest::keyClick(field, 'A');
    EXPECT_EQ(field->text(), u"65"_s);
}

TEST(TextFieldKeyMapper, TextFromCodeStaysAsItArrives)
{
    QWidget window;
    auto* field = new TextFieldKeyMapper(&window);
    auto* other = new QLineEdit(&window);
    other->move(0, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    field->setText(u"letters 12"_s);
    EXPECT_EQ(field->text(), u"letters 12"_s);
    QApplication::setActiveWindow(&window);
    field->setFocus();
    other->setFocus();
    EXPECT_EQ(field->text(), u"letters 12"_s);
}

} // namespace
