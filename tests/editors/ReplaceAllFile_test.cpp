/*
 * Checks the way from a search definition's XML to a rewritten text. Parsing gives an optional
 * list: no value means the bytes are not a usable definition, while an empty list means a
 * definition without patterns. Replacing gives an optional text, with no value when a pattern is
 * refused. The applyAll helper joins both steps so that the tables can compare plain input and
 * output, and the last test goes through a file on disk to cover reading.
 */
#include "editors/ReplaceAllFile.h"

#include "platform/FolderItem.h"
#include "platform/RuntimeException.h"
#include "support/ReadFault.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace wg {
namespace {

// Applies the file's patterns in order, stopping at the first one the engine rejects.
QString applyAll(const QByteArray& xml, const QString& text, int* applied = nullptr)
{
    const auto patterns = ReplaceAllFile::parse(xml);
    EXPECT_TRUE(patterns.has_value());
    QString out = text;
    int count = 0;
    // EXPECT_TRUE only records a failed parse and carries on, so the empty fallback list lets the
    // helper return the text unchanged instead of reading a missing value.
    for (const auto& p : patterns.value_or(QList<ReplaceAllFile::Pattern>{})) {
        const auto next = ReplaceAllFile::replace(out, p);
        if (!next)
            break;
        // Each pattern works on the result of the one before it. The text is replaced only after a
        // success, so a refused pattern leaves what the earlier ones made.
        out = *next;
        ++count;
    }
    if (applied)
        *applied = count;
    return out;
}

TEST(ReplaceAllFile, PatternOptions)
{
    struct Case { const char* pattern; const char* text; const char* expected; };
    // Matching ignores case and replaces every match unless an attribute says otherwise; "yes"
    // does not count as true, but "FALSE" does count as false. In the capture row, f(1) gives the
    // groups f and 1, so \2-\1 writes 1-f. A missing or empty find or replace leaves the text
    // alone. With two finds the later one, z, is used, which turns xz into xy.
    const Case cases[] = {
        {R"(<pattern><find>a</find><replace>b</replace></pattern>)", "a A a", "b b b"},
        {R"(<pattern replaceallmatches="false"><find>a</find><replace>b</replace></pattern>)", "xa A a", "xb A a"},
        {R"(<pattern casesensitive="true"><find>a</find><replace>b</replace></pattern>)", "a A a", "b A b"},
        {R"(<pattern casesensitive="yes"><find>a</find><replace>b</replace></pattern>)", "a A", "b b"},
        {R"(<pattern replaceallmatches="FALSE"><find>(\w+)\((\d)\)</find><replace>\2-\1</replace></pattern>)",
         "f(1) g(2)", "1-f g(2)"},
        {R"(<pattern><find>x</find><replace></replace></pattern>)", "x", "x"},
        {R"(<pattern><find></find><replace>y</replace></pattern>)", "x", "x"},
        {R"(<pattern><replace>y</replace></pattern>)", "x", "x"},
        {R"(<pattern><FIND>x</FIND><other>q</other><Replace>y</Replace><find>z</find></pattern>)", "xz", "xy"},
        // Blanks only are a real find and replace text.
        {R"(<pattern><find>  </find><replace> </replace></pattern>)", "a  b", "a b"},
        // A find over several lines keeps its line ends and indentation.
        {"<pattern><find>a\n  b</find><replace>ab</replace></pattern>", "a\n  b a\nb", "ab a\nb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(applyAll(QByteArray("<SearchDefinition>") + c.pattern + "</SearchDefinition>",
                           QString::fromUtf8(c.text)),
                  QString::fromUtf8(c.expected));
    }
}

TEST(ReplaceAllFile, PatternsChainAndAnInvalidOneStops)
{
    int applied = 0;
    // Traced: one becomes two, the pattern inside the ignored element is passed over, and two
    // becomes three. The unclosed group in (bad then ends the run, so three never becomes four and
    // the count stays at 2.
    const QString out = applyAll("<searchdefinition>"
                                 "<pattern><find>one</find><replace>two</replace></pattern>"
                                 "<ignored><find>two</find><replace>zzz</replace></ignored>"
                                 "<pattern><find>two</find><replace>three</replace></pattern>"
                                 "<pattern><find>(bad</find><replace>x</replace></pattern>"
                                 "<pattern><find>three</find><replace>four</replace></pattern>"
                                 "</searchdefinition>",
                                 QStringLiteral("one"), &applied);
    EXPECT_EQ(out, u"three");
    EXPECT_EQ(applied, 2);
}

TEST(ReplaceAllFile, WrongFiles)
{
    // A foreign root, XML cut off in the middle and no bytes at all each give no value, unlike the
    // bare root element below, which gives an empty list.
    EXPECT_FALSE(ReplaceAllFile::parse("<Other><pattern><find>a</find><replace>b</replace></pattern></Other>"));
    EXPECT_FALSE(ReplaceAllFile::parse("<SearchDefinition><pattern>"));
    EXPECT_FALSE(ReplaceAllFile::parse(""));
    const auto empty = ReplaceAllFile::parse("<?xml version=\"1.0\"?><SearchDefinition/>");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
}

// A definition whose read fails part-way raises with the reason, never giving
// the patterns of the part that came; a missing file gives none.
TEST(ReplaceAllFile, FileThatCannotBeReadWholeRaises)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("ReplaceAll.xml"));
    QByteArray xml = "<SearchDefinition>";
    // With 500 patterns, a cut at half the size leaves many complete patterns before it, so a
    // reader that kept the part it got would have a plausible list to return.
    for (int i = 0; i < 500; ++i)
        xml += "<pattern><find>a" + QByteArray::number(i) + "</find><replace>b</replace></pattern>";
    xml += "</SearchDefinition>";
    {
        // The inner block closes the file, which flushes the buffered bytes before anything reads
        // them back.
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(xml), xml.size());
    }
    {
        // The fault lives only in this block, so the same path can be read whole afterwards and
        // give all 500 patterns.
        const test::ReadFault fault(path, xml.size() / 2, test::ReadFault::Error);
        EXPECT_THROW((void)ReplaceAllFile::read(FolderItem(path)), IOException);
    }
    const auto patterns = ReplaceAllFile::read(FolderItem(path));
    ASSERT_TRUE(patterns);
    EXPECT_EQ(patterns->size(), 500);
    EXPECT_FALSE(ReplaceAllFile::read(FolderItem(dir.filePath(QStringLiteral("gone.xml")))));
}

} // namespace
} // namespace wg
