// The program's code as written: every tooltip or what's-this text it sets,
// every tip a model answers and every window title it sets is either the
// program's own words or goes through the routine that shows outside text as
// written (PlainText for tips, WindowTitle for titles). A new call that puts a
// name, a cell or a server's text there unguarded fails here.
#include "TestPaths.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

struct Site {
    QRegularExpression call;  // where the text goes
    QString guard;            // the routine that makes outside text safe there
};

// Qt takes a tip that looks like markup as rich text, and reads "[*]" in a
// title as the modified mark.
const Site& tipSite()
{
    static const Site site{QRegularExpression(QStringLiteral(R"(\bset\w*(ToolTip|WhatsThis)\s*\(|\bQToolTip::showText\s*\(|\bQt::(ToolTipRole|WhatsThisRole)\b)")),
                           QStringLiteral("PlainText::")};
    return site;
}
const Site& titleSite()
{
    static const Site site{QRegularExpression(QStringLiteral(R"(\bsetWindowTitle\s*\()")), QStringLiteral("WindowTitle::")};
    return site;
}

// The argument of the call that starts at `open` (just past its "("), up to its closing parenthesis.
QString argumentAt(const QString& line, qsizetype open)
{
    int depth = 1;
    bool quoted = false;
    for (qsizetype i = open; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u'"' && (i == 0 || line[i - 1] != u'\\'))
            quoted = !quoted;
        if (quoted)
            continue;
        if (c == u'(')
            ++depth;
        else if (c == u')' && --depth == 0)
            return line.mid(open, i - open).trimmed();
    }
    return line.mid(open).trimmed();
}

// A text the program writes itself: a literal, none, or a conditional of those.
bool isOwnWords(const QString& argument)
{
    static const QRegularExpression literal(
        QStringLiteral(R"(^(QString\(\)|\{\}|QStringLiteral\("[^"]*"\)|u"[^"]*"_s|tr\("[^"]*"\)|QLatin1String\("[^"]*"\)))"
                       R"((\s*\+\s*(QStringLiteral\("[^"]*"\)|u"[^"]*"_s))*$)"));
    return literal.match(argument).hasMatch();
}

// Whether one line of a file (`text` its whole text, `next` the line after it)
// gives outside text to the site unguarded.
bool unguarded(const Site& site, const QString& line, const QString& text, const QString& next = {})
{
    const QRegularExpressionMatch found = site.call.match(line);
    if (!found.hasMatch() || line.contains(site.guard))
        return false;
    if (!found.captured(0).endsWith(u'('))
        return !next.contains(site.guard);  // a role answered on its line or the next
    const QString argument = argumentAt(line, found.capturedEnd(0));
    if (isOwnWords(argument))
        return false;
    // A name this file made safe before: "const QString tip = ... PlainText::toolTip(...)".
    static const QRegularExpression name(QStringLiteral(R"(^\w+$)"));
    if (name.match(argument).hasMatch()) {
        const QRegularExpression made(QStringLiteral(R"(\b%1\s*=[^=].*%2)")
                                          .arg(argument, QRegularExpression::escape(site.guard)));
        return !made.match(text).hasMatch();
    }
    return true;
}

QStringList unguardedLines(const Site& site, const QString& path, const QString& text)
{
    QStringList out;
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.startsWith(QStringLiteral("//")))
            continue;
        if (unguarded(site, line, text, i + 1 < lines.size() ? lines[i + 1] : QString()))
            out << QStringLiteral("%1:%2: %3").arg(path).arg(i + 1).arg(line);
    }
    return out;
}

} // namespace

// The census itself tells an unguarded site from a guarded one.
TEST(ProgramTips, TheCensusTellsUnguardedOutsideText)
{
    struct Case {
        const char* line;
        bool tip;  // else a title
        bool flagged;
    };
    const Case cases[] = {
        {"    return m_names[row];  // Qt::ToolTipRole", true, true},
        {"    if (role == Qt::ToolTipRole) return name;", true, true},
        {"    if (role == Qt::ToolTipRole) return PlainText::toolTip(name);", true, false},
        {"    item->setToolTip(0, entry.name);", true, true},
        {"    action->setWhatsThis(server.motd);", true, true},
        {"    tabs->setTabToolTip(1, file);", true, true},
        {"    QToolTip::showText(at, cell, this);", true, true},
        {"    label->setToolTip(QStringLiteral(\"Keys: Enter searches\"));", true, false},
        {"    label->setToolTip(QString());", true, false},
        {"    label->setToolTip(PlainText::toolTip(text));", true, false},
        {"    label.setToolTip(made);", true, true},
        {"    setWindowTitle(name + QStringLiteral(\"[*]\"));", false, true},
        {"    setWindowTitle(DialogSubject::titleFor(parent, title));", false, true},
        {"    setWindowTitle(u\"Untitled[*]\"_s);", false, false},
        {"    setWindowTitle(WindowTitle::literal(title));", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const QString line = QString::fromLatin1(c.line).trimmed();
        EXPECT_EQ(unguarded(c.tip ? tipSite() : titleSite(), line, line), c.flagged);
    }
    // A role answered on the next line.
    EXPECT_TRUE(unguarded(tipSite(), QStringLiteral("if (role == Qt::ToolTipRole)"), {}, QStringLiteral("return name;")));
    EXPECT_FALSE(unguarded(tipSite(), QStringLiteral("if (role == Qt::ToolTipRole)"), {},
                           QStringLiteral("return PlainText::toolTip(name);")));
    // A name made safe earlier in the file passes; the same name made otherwise does not.
    const QString safe = QStringLiteral("const QString tip = PlainText::toolTip(whole);\nlabel.setToolTip(tip);");
    EXPECT_FALSE(unguarded(tipSite(), QStringLiteral("label.setToolTip(tip);"), safe));
    const QString bare = QStringLiteral("const QString tip = whole;\nlabel.setToolTip(tip);");
    EXPECT_TRUE(unguarded(tipSite(), QStringLiteral("label.setToolTip(tip);"), bare));
}

TEST(ProgramTips, EveryTipAndTitleOfTheProgramShowsOutsideTextAsWritten)
{
    int files = 0;
    int sites = 0;
    QDirIterator it(QStringLiteral(WG_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The two routines themselves.
        if (path.contains(QStringLiteral("/platform/gui/PlainText.")) || path.contains(QStringLiteral("/platform/gui/WindowTitle.")))
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        ++files;
        for (const Site* site : {&tipSite(), &titleSite()}) {
            sites += int(text.count(site->call));
            const QStringList bad = unguardedLines(*site, path.mid(int(sizeof(WG_SOURCE_DIR))), text);
            EXPECT_TRUE(bad.isEmpty()) << bad.join(u'\n').toStdString();
        }
    }
    EXPECT_GT(files, 100);
    EXPECT_GT(sites, 10);  // the census found the program's calls
}
