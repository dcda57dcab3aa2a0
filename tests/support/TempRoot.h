#pragma once

#include "platform/SpecialFolders.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace wg {

// A test fixture whose special folders (Preferences, Desktop, Documents,
// Applications, temporary, the application folder) all live under a fresh
// temporary folder, removed after the test.
class TempRootTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SpecialFolders::setRoot(m_dir.path());
    }
    void TearDown() override
    {
        unlockApplicationFolder();
        SpecialFolders::setRoot(QString());
    }

    [[nodiscard]] QString root() const { return m_dir.path() + u'/'; }
    // Writes a file under the root (parents created) and returns its path.
    QString writeFile(const QString& relativePath, const QByteArray& bytes);
    [[nodiscard]] static QByteArray readFile(const QString& path);
    // Copies the build's fake program (tests/support/programs) to a path under
    // the root, executable, and returns that path. Its script files sit beside
    // it: "<path>.stdout", "<path>.exit", "<path>.sleep", and the log
    // "<path>.argv.log". The test executable must depend on wg_fake_program.
    QString installFakeProgram(const QString& relativePath);
    // Makes the application folder what an installed program's is to its
    // user: read-only (mode 0555) and, when the tests run as root, another
    // account's. TearDown gives it back.
    void lockApplicationFolder();
    // Every file and folder below the application folder, relative to it,
    // sorted: compared before and after to show nothing was made there.
    [[nodiscard]] static QStringList applicationFolderListing();

private:
    void unlockApplicationFolder();
    QTemporaryDir m_dir;
    QString m_lockedApplicationFolder;
};

} // namespace wg
