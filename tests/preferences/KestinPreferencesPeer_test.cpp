// The store against an independent reader and writer of the record layout
// (prefs_reader.py, Python's struct), run as a separate program.
#include "preferences/KestinPreferences.h"

#include "TestPaths.h"
#include "support/TempRoot.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace wg {
namespace {

// Both tests cross the process boundary in opposite directions, so an error that the store makes
// the same way in writing and in reading still shows up. Each test uses one file under the
// temporary root and expects the peer to speak JSON.
class KestinPreferencesPeerTest : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        m_python = QStandardPaths::findExecutable(u"python3"_s);
        // Skipping in SetUp also keeps the test body from running, so a machine without the
        // interpreter reports a skip, not a failure.
        if (m_python.isEmpty())
            GTEST_SKIP() << "python3 is not installed";
    }

    // The store is never handed a path, so this one has to match the location it picks itself.
    // root() must end in a slash, since none is added here.
    QString prefsPath() const { return root() + u"Preferences/WyrmgatePrefs.dat"_s; }

    // Runs the peer with an argument list; its standard output, or a failure.
    QByteArray runPeer(const QStringList& arguments)
    {
        QProcess peer;
        // Arguments go to the process as a list with no shell between, so JSON full of quotes and
        // spaces arrives as one intact argument.
        peer.start(m_python, QStringList{QStringLiteral(WG_TESTS_DIR "/preferences/prefs_reader.py")} + arguments);
        // A failed start also lands here, not just a run over 30 seconds. The failure is non-fatal
        // and the caller gets an empty array, so its later checks still run.
        if (!peer.waitForFinished(30000)) {
            ADD_FAILURE() << "the peer did not finish";
            peer.kill();
            peer.waitForFinished(5000);
            return {};
        }
        EXPECT_EQ(peer.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(peer.exitCode(), 0) << peer.readAllStandardError().toStdString();
        return peer.readAllStandardOutput();
    }

private:
    QString m_python;
};

TEST_F(KestinPreferencesPeerTest, PeerReadsWhatTheStoreWrote)
{
    {
        // The inner scope destroys the store before the peer opens the file.
        KestinPreferences prefs;
        // Nothing sets this value, yet a record for it is expected below, as the string "3":
        // reading the setting is enough to store it.
        EXPECT_EQ(prefs.NetworkGlobalTimeout(), 3);
        prefs.SetNumberValue(u"N"_s, -3.5, false);
        prefs.SetColorValue(u"C"_s, 0x102030, false);
        prefs.SetStringValue(u"FH"_s, u"abc"_s, true);
        prefs.SetBooleanValue(u"AllowVersionCheck"_s, true, false);
        prefs.SetStringValue(u"Snow"_s, u"\u2603 \u00e9"_s, false);
        prefs.GameAutoLoadResources(u"NWN1"_s, false);
    }
    const QByteArray output = runPeer({u"read"_s, prefsPath()});
    const QJsonArray expected = QJsonDocument::fromJson(R"([
        {"type": 1, "encoded": false, "name": "AllowVersionCheck", "value": true},
        {"type": 1, "encoded": false, "name": "GameNWN1GameAutoLoadResources", "value": false},
        {"type": 5, "encoded": false, "name": "NetworkGlobalTimeout", "value": "3"},
        {"type": 5, "encoded": true, "name": "FH", "value": "abc"},
        {"type": 5, "encoded": false, "name": "Snow", "value": "\u2603 \u00e9"},
        {"type": 6, "encoded": false, "name": "C", "value": [16, 32, 48]},
        {"type": 7, "encoded": false, "name": "N", "value": [-3, 5]}
    ])")
                                    .array();
    EXPECT_EQ(QJsonDocument::fromJson(output).array(), expected) << output.toStdString();
}

TEST_F(KestinPreferencesPeerTest, StoreReadsWhatThePeerWrote)
{
    // Types are deliberately mixed in order here, and 2, 3 and 4 all carry whole numbers that are
    // read back through GetNumberValue.
    const QByteArray records = R"([
        {"type": 5, "encoded": false, "name": "ToolsPath", "value": "/opt/tools/"},
        {"type": 1, "encoded": false, "name": "AllowVersionCheck", "value": false},
        {"type": 5, "encoded": true, "name": "Secretish", "value": "plain again"},
        {"type": 4, "encoded": false, "name": "Small", "value": -2},
        {"type": 3, "encoded": false, "name": "Tiny", "value": -1},
        {"type": 2, "encoded": false, "name": "Big", "value": 123456},
        {"type": 7, "encoded": false, "name": "Quarter", "value": [3, 25]},
        {"type": 6, "encoded": true, "name": "Colour", "value": [1, 2, 3]},
        {"type": 5, "encoded": false, "name": "GameNWN2MPFilterSelect", "value": "Name"}
    ])";
    // No store has run yet in this test, so the folder is created by hand before the peer writes
    // into it.
    ASSERT_TRUE(QDir().mkpath(root() + u"Preferences"_s));
    runPeer({u"write"_s, prefsPath(), QString::fromUtf8(records)});

    KestinPreferences prefs;
    EXPECT_EQ(prefs.ToolsFolder(), u"/opt/tools/"_s);
    EXPECT_FALSE(prefs.AllowVersionCheck());
    // The last argument is false although this record and Colour are marked encoded; the plain
    // value must come back all the same.
    EXPECT_EQ(prefs.GetStringValue(u"Secretish"_s, {}, false), u"plain again"_s);
    EXPECT_EQ(prefs.GetNumberValue(u"Small"_s, 0, false), -2.0);
    EXPECT_EQ(prefs.GetNumberValue(u"Tiny"_s, 0, false), -1.0);
    EXPECT_EQ(prefs.GetNumberValue(u"Big"_s, 0, false), 123456.0);
    // The second half of the pair holds the decimal digits: 3 and 25 give 3.25.
    EXPECT_EQ(prefs.GetNumberValue(u"Quarter"_s, 0, false), 3.25);
    EXPECT_EQ(prefs.GetColorValue(u"Colour"_s, 0, false), 0x010203u);
    // The game id is placed inside the record name: NWN2 leads to GameNWN2MPFilterSelect.
    EXPECT_EQ(prefs.GameMPFilterSelect(u"NWN2"_s), u"Name"_s);
}

} // namespace
} // namespace wg
