// The URL series generator: the number fill, the placeholders, the window's
// fields and the refusal of series too long to hold.
#include "tools/UrlSeriesGenerator.h"

#include "support/ScriptedDialogService.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace wg {
namespace {

// Checks how a number is padded, how the placeholders of a pattern are filled, and how the window
// feeds its fields into both. The two table tests call the static functions directly, while the
// fixture drives a real window: it sets the line edits by object name, clicks the button and reads
// the text edit. The dialog service is shared between tests, so the fixture resets it before and
// after each one.
TEST(UrlSeriesGeneratorFill, NumberTextTable)
{
    struct Case {
        QString fill;
        qint32 number;
        QString text;
    };
    // The text is the end of fill plus number, as long as the fill: "ab" and 5 make "ab5", cut to
    // "b5", and "000" and -3 make "000-3", cut to "0-3". A number longer than the fill is never
    // cut, so 1234 stays whole.
    const Case cases[] = {
        {u"000"_s, 7, u"007"_s},  {u"000"_s, 42, u"042"_s}, {u"000"_s, 1234, u"1234"_s},
        {u"000"_s, -3, u"0-3"_s}, {u"ab"_s, 5, u"b5"_s},    {QString(), 7, u"7"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UrlSeriesGenerator::numberText(c.number, c.fill), c.text) << c.fill.toStdString() << ' ' << c.number;
}

TEST(UrlSeriesGeneratorStrings, SeriesTable)
{
    struct Case {
        QString pattern;
        qint32 start, end;
        QString fill, keyword;
        QString result;
    };
    // Lines are joined by \r with none at the end, and a start above the end gives nothing. The
    // keyword goes in before the number: "k[999]" lands in the pattern first and its own
    // placeholder is then filled, giving k1/1. An empty line result gives an empty series, not
    // bare separators. The last case ends at the largest qint32, where a counter of that type
    // cannot step past the end.
    const Case cases[] = {
        {u"p[999].html"_s, 1, 3, u"00"_s, QString(), u"p01.html\rp02.html\rp03.html"_s},
        {u"p[999]"_s, 4, 4, QString(), QString(), u"p4"_s},
        {u"p[999]"_s, 5, 4, QString(), QString(), QString()},
        {u"same"_s, 1, 3, QString(), QString(), u"same\rsame\rsame"_s},
        {QString(), 1, 3, QString(), QString(), QString()},
        {u"[AAA]"_s, 1, 3, QString(), QString(), QString()},
        {u"[aaa]/[999]"_s, 1, 2, QString(), u"k[999]"_s, u"k1/1\rk2/2"_s},
        {u"[AAA]"_s, 1, 1, QString(), u"[AAA]"_s, u"[AAA]"_s},
        {u"x[999]"_s, 2147483646, 2147483647, QString(), QString(), u"x2147483646\rx2147483647"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern.toStdString());
        EXPECT_EQ(UrlSeriesGenerator::GenerateStrings(c.pattern, c.start, c.end, c.fill, c.keyword), c.result);
    }
}

class UrlSeriesGeneratorWindow : public testing::Test {
protected:
    void SetUp() override
    {
        ScriptedDialogService::installed().reset();
        window = new UrlSeriesGenerator();
        window->show();
    }
    void TearDown() override
    {
        delete window.data();
        ScriptedDialogService::installed().reset();
    }
    // Null for a name the form does not have; the callers use the result unchecked, so the names
    // must match the form's object names.
    QLineEdit* field(const char* name) { return window->findChild<QLineEdit*>(QString::fromLatin1(name)); }
    QPlainTextEdit* result() { return window->findChild<QPlainTextEdit*>(u"EditGeneratedURLS"_s); }
    void generate() { window->findChild<QPushButton*>(u"Generate"_s)->click(); }
    // Turns null by itself if the window is destroyed, and the delete in TearDown then does
    // nothing.
    QPointer<UrlSeriesGenerator> window;
};

TEST_F(UrlSeriesGeneratorWindow, GenerateReadsTheFieldsLeniently)
{
    EXPECT_EQ(window->windowTitle(), u"URL Series Generator"_s);
    field("EditURLTarget")->setText(u"http://127.0.0.1/[999]-[AAA]"_s);
    // Text with no leading digits counts as 0 and "2x" as 2, so the series runs from 0 to 2; the
    // fill "00" makes that 00, 01 and 02.
    field("EditStartNumber")->setText(u"abc"_s);
    field("EditEndNumber")->setText(u"2x"_s);
    field("EditPrefill")->setText(u"00"_s);
    field("EditKeyword")->setText(u"kw"_s);
    generate();
    // The series is built with \r, but the text edit hands its line breaks back as \n.
    EXPECT_EQ(result()->toPlainText(),
              u"http://127.0.0.1/00-kw\nhttp://127.0.0.1/01-kw\nhttp://127.0.0.1/02-kw"_s);
    field("EditStartNumber")->setText(u"12abc"_s);
    field("EditEndNumber")->setText(u"12"_s);
    generate();
    EXPECT_EQ(result()->toPlainText(), u"http://127.0.0.1/12-kw"_s);
    // The start field still holds "12abc", read as 12, so the series 12 to 4 is empty and must
    // also clear the list shown before.
    field("EditEndNumber")->setText(u"4"_s);
    generate();
    EXPECT_TRUE(result()->toPlainText().isEmpty());
}

TEST_F(UrlSeriesGeneratorWindow, OverAMillionLinesIsRefused)
{
    field("EditURLTarget")->setText(u"p[999]"_s);
    field("EditStartNumber")->setText(u"1"_s);
    field("EditEndNumber")->setText(u"2"_s);
    // Leaves a short list in the window, so that the refusal below has something it could wrongly
    // wipe.
    generate();
    // From 1 to 1000001 there are 1,000,001 lines, one more than the message allows.
    field("EditEndNumber")->setText(u"1000001"_s);
    generate();
    ASSERT_EQ(ScriptedDialogService::installed().asked.size(), 1);
    EXPECT_EQ(ScriptedDialogService::installed().asked.at(0).text,
              u"A series of more than 1,000,000 addresses is too long to build."_s);
    EXPECT_EQ(ScriptedDialogService::installed().asked.at(0).icon, DialogIcon::Caution);
    EXPECT_EQ(result()->toPlainText(), u"p1\np2"_s);  // the earlier list stays
}

} // namespace
} // namespace wg
