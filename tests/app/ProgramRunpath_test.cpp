// The built programs search no folder the user controls for their libraries:
// no RPATH or RUNPATH entry of theirs is empty (an empty entry is the working
// folder) or relative.
#include "TestTargetPaths.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

TEST(ProgramRunpath, NoBuiltProgramSearchesAnEmptyOrRelativeLibraryPath)
{
    const QString readelf = QStandardPaths::findExecutable(QStringLiteral("readelf"));
    if (readelf.isEmpty())
        GTEST_SKIP() << "readelf is not installed";
    const QStringList programs = QString::fromUtf8(WG_BUILT_PROGRAMS).split(u'|', Qt::SkipEmptyParts);
    ASSERT_EQ(programs.size(), 4); // the program, the Updater, the replace helper and its test build
    const QRegularExpression pathLine(QStringLiteral(R"(\((?:RPATH|RUNPATH)\)\s+Library r(?:un)?path: \[(.*)\])"));
    for (const QString& program : programs) {
        SCOPED_TRACE(program.toStdString());
        QProcess dump;
        dump.start(readelf, {QStringLiteral("-d"), program});
        ASSERT_TRUE(dump.waitForFinished(30000));
        ASSERT_EQ(dump.exitCode(), 0) << dump.readAllStandardError().toStdString();
        const QString dynamic = QString::fromUtf8(dump.readAllStandardOutput());
        auto lines = pathLine.globalMatch(dynamic);
        while (lines.hasNext()) {
            const QString paths = lines.next().captured(1);
            for (const QString& entry : paths.split(u':')) {
                EXPECT_FALSE(entry.isEmpty()) << "an empty entry in [" << paths.toStdString() << "]";
                EXPECT_TRUE(entry.isEmpty() || entry.startsWith(u'/') || entry.startsWith(u"$ORIGIN"))
                    << "a relative entry " << entry.toStdString();
            }
        }
    }
}

} // namespace
