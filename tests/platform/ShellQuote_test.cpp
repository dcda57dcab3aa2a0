/*
 * Quotes awkward words, passes each to /bin/sh as an argument of printf and compares what comes
 * back, so a real shell judges the quoting and not a list of expected texts.
 */
#include "platform/ShellQuote.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace wg {
namespace {

// What a shell makes of each quoted word is the word itself, whatever it holds.
TEST(ShellQuote, AShellReadsEveryQuotedWordBackAsWritten)
{
    const QString words[] = {
        QStringLiteral("/opt/Wyrmgate"),
        QStringLiteral("/opt/Wyrm gate"),
        QStringLiteral("/opt/$HOME/`id`/$(id)"),
        QStringLiteral("/opt/it's \"here\""),
        QStringLiteral("/opt/back\\slash/''"),
        QStringLiteral("/opt/line\nbreak;rm -rf x"),
        QStringLiteral("*?[a]~"),
        QString(),
    };
    for (const QString& word : words) {
        SCOPED_TRACE(word.toStdString());
        const QString quoted = ShellQuote::quoted(word);
        EXPECT_TRUE(quoted.startsWith(u'\'') && quoted.endsWith(u'\''));
        QProcess shell;
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf %s ") + quoted});
        ASSERT_TRUE(shell.waitForFinished(-1));
        // The format %s adds no newline, so the output must equal the word exactly, and the empty
        // word must give no output.
        EXPECT_EQ(QString::fromUtf8(shell.readAllStandardOutput()), word);
    }
}

} // namespace
} // namespace wg
