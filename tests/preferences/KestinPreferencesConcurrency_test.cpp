// The store shared by two threads, and a writer killed in the middle of a
// write: the file must always read back whole.
#include "preferences/KestinPreferences.h"

#include "support/TempRoot.h"
#include "TestTargetPaths.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

namespace wg {
namespace {

class KestinPreferencesConcurrencyTest : public TempRootTest {
protected:
    QString prefsPath() const { return root() + u"Preferences/WyrmgatePrefs.dat"_s; }
};

TEST_F(KestinPreferencesConcurrencyTest, ReaderThreadAndWriterThreadShareOneStore)
{
    constexpr int kRounds = 150;
    constexpr int kMaxReads = 200000;
    KestinPreferences prefs;
    std::atomic<bool> written{false};
    std::atomic<bool> ordered{true};
    std::atomic<bool> wellFormed{true};

    std::thread writer([&] {
        for (int i = 0; i < kRounds; ++i) {
            prefs.SetStringValue(u"Counter"_s, QString::number(i), false);
            prefs.GameApplicationFolder(u"NWN1"_s, u"/games/"_s + QString::number(i) + u'/');
        }
        written = true;
    });
    std::thread reader([&] {
        int last = -1;
        for (int reads = 0; !written && reads < kMaxReads; ++reads) {
            const int value = prefs.GetStringValue(u"Counter"_s, u"-1"_s, false).toInt();
            if (value < last)
                ordered = false;
            last = value;
            const QString folder = prefs.GameApplicationFolder(u"NWN1"_s);
            if (!folder.isEmpty() && !(folder.startsWith(u"/games/") && folder.endsWith(u'/')))
                wellFormed = false;
        }
    });
    writer.join();
    reader.join();

    EXPECT_TRUE(ordered);
    EXPECT_TRUE(wellFormed);
    KestinPreferences reread;
    EXPECT_EQ(reread.GetStringValue(u"Counter"_s, {}, false), u"149"_s);
    EXPECT_EQ(reread.GameApplicationFolder(u"NWN1"_s), u"/games/149/"_s);
}

// A child process rewrites the file in a loop and is killed with SIGKILL at
// a different point each round; the parent then loads what is on disk.
TEST_F(KestinPreferencesConcurrencyTest, WriterKilledMidWriteLeavesTheFileWhole)
{
    constexpr int kRounds = 5;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        QProcess child;
        child.setProgram(QStringLiteral(WG_PREFS_WRITE_LOOP));
        child.setArguments({root()});
        child.start();
        ASSERT_TRUE(child.waitForStarted(10000));
        const int wanted = 2 + round * 3;
        int finished = 0;
        while (finished < wanted && (child.canReadLine() || child.waitForReadyRead(10000))) {
            while (child.canReadLine()) {
                child.readLine();
                ++finished;
            }
        }
        ASSERT_GE(finished, wanted);
        child.kill(); // SIGKILL
        ASSERT_TRUE(child.waitForFinished(10000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

        KestinPreferences prefs;
        const QString payload = prefs.GetStringValue(u"Payload"_s, u"missing"_s, false);
        qsizetype letters = 0;
        while (letters < payload.size() && payload.at(letters) == u'x')
            ++letters;
        bool isNumber = false;
        const qlonglong writtenRound = payload.mid(letters).toLongLong(&isNumber);
        ASSERT_TRUE(isNumber) << payload.right(40).toStdString();
        EXPECT_EQ(letters, 20000 + writtenRound % 1000);

        // A whole file reads and writes back byte for byte, with no damaged copy.
        const QByteArray onDisk = readFile(prefsPath());
        prefs.WriteOut();
        EXPECT_EQ(readFile(prefsPath()), onDisk);
        EXPECT_FALSE(QFile::exists(prefsPath() + u".damaged"_s));
    }
}

} // namespace
} // namespace wg
