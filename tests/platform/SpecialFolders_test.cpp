#include "platform/SpecialFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

#include <sys/stat.h>

using namespace wg;

namespace {
struct Folder {
    const char* name;
    QString (*get)();
};
const Folder kFolders[] = {
    {"Preferences", SpecialFolders::Preferences}, {"Desktop", SpecialFolders::Desktop},
    {"Documents", SpecialFolders::Documents},     {"Applications", SpecialFolders::Applications},
    {"Temporary", SpecialFolders::Temporary},     {"Application", SpecialFolders::ApplicationFolder},
    {"Home", SpecialFolders::Home},
};

mode_t modeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}
} // namespace

TEST(SpecialFolders, SetRootPutsEveryFolderBelowTheRootAndCreatesIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ScopedSpecialFolderRoot guard(dir.path());
    for (const Folder& f : kFolders) {
        SCOPED_TRACE(f.name);
        const QString path = f.get();
        EXPECT_EQ(path, dir.path() + u'/' + QString::fromLatin1(f.name) + u'/');
        EXPECT_TRUE(QFileInfo(path).isDir());
    }
    EXPECT_EQ(modeOf(SpecialFolders::Temporary()), 0700u);
    // System-wide game folders and helper programs are looked for under the root only.
    EXPECT_EQ(SpecialFolders::SystemRoot(), dir.path() + u'/');
    EXPECT_EQ(SpecialFolders::ExecutableSearchPath(), QStringList{dir.path() + QStringLiteral("/bin/")});
}

TEST(SpecialFolders, EmptyRootRestoresTheRealFolders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        const ScopedSpecialFolderRoot guard(dir.path());
        ASSERT_TRUE(SpecialFolders::Preferences().startsWith(dir.path()));
    }
    for (const Folder& f : kFolders) {
        SCOPED_TRACE(f.name);
        EXPECT_FALSE(f.get().startsWith(dir.path()));
        EXPECT_TRUE(f.get().endsWith(u'/'));
    }
    EXPECT_EQ(SpecialFolders::Preferences(),
              QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/');
    EXPECT_EQ(SpecialFolders::Documents(), QDir::homePath() + QStringLiteral("/Documents/"));
    EXPECT_EQ(SpecialFolders::Applications(), QDir::homePath() + QStringLiteral("/Applications/"));
    EXPECT_EQ(SpecialFolders::ApplicationFolder(), QCoreApplication::applicationDirPath() + u'/');
    EXPECT_EQ(SpecialFolders::SystemRoot(), QStringLiteral("/"));
    EXPECT_TRUE(SpecialFolders::ExecutableSearchPath().isEmpty());  // the system's PATH
    // The real temporary folder is private too, and stays the same for the run.
    const QString temporary = SpecialFolders::Temporary();
    EXPECT_EQ(modeOf(temporary), 0700u);
    EXPECT_EQ(SpecialFolders::Temporary(), temporary);
}

TEST(SpecialFolders, ApplicationFolderOverrideLastsUntilTheNextRoot)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ScopedSpecialFolderRoot guard(dir.path());
    const QString chosen = dir.path() + QStringLiteral("/Install Prefix/bin");
    SpecialFolders::setApplicationFolder(chosen);
    EXPECT_EQ(SpecialFolders::ApplicationFolder(), chosen + u'/');
    EXPECT_TRUE(QFileInfo(chosen).isDir());
    EXPECT_EQ(SpecialFolders::Preferences(), dir.path() + QStringLiteral("/Preferences/"));

    SpecialFolders::setApplicationFolder(QString());
    EXPECT_EQ(SpecialFolders::ApplicationFolder(), dir.path() + QStringLiteral("/Application/"));

    SpecialFolders::setApplicationFolder(chosen);
    SpecialFolders::setRoot(dir.path());
    EXPECT_EQ(SpecialFolders::ApplicationFolder(), dir.path() + QStringLiteral("/Application/"));
}

// The private temporary folder when TMPDIR names a folder that does not
// exist: a fresh run (the folder is made once per run) must still get a
// private, writable folder in the system's temporary folder, never "/".
TEST(SpecialFolders, TemporaryFallsBackWhenTmpdirIsMissing)
{
    if (qEnvironmentVariableIsSet("WG_TEMPORARY_PROBE")) {
        SpecialFolders::setRoot(QString());
        const QString folder = SpecialFolders::Temporary();
        std::printf("TEMPORARY=%s\n", qPrintable(folder));
        EXPECT_TRUE(QFileInfo(folder).isDir());
        EXPECT_EQ(modeOf(folder), 0700u);
        QFile probe(folder + QStringLiteral("probe.txt"));
        EXPECT_TRUE(probe.open(QIODevice::WriteOnly));
        return;
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), dir.path() + QStringLiteral("/missing"));
    env.insert(QStringLiteral("WG_TEMPORARY_PROBE"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=SpecialFolders.TemporaryFallsBackWhenTmpdirIsMissing")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    const qsizetype at = output.indexOf(QStringLiteral("TEMPORARY="));
    ASSERT_GE(at, 0) << output.toStdString();
    const QString folder = output.mid(at + 10).section(u'\n', 0, 0);
    EXPECT_TRUE(folder.startsWith(QStringLiteral("/tmp/wyrmgate-"))) << folder.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/missing")));
}
