/*
 * Drives the graphics settings window through its own controls and checks the places where a
 * setting lives: the control on screen, the window's BaseCFG and the saved file. Each test starts
 * from the text of a set that the fixture writes to disk and opens through DocumentController. It
 * then changes controls, imports from a game folder or saves, and compares what is shown with what
 * is stored, because the two can differ. An import needs its folder queued on dialogs() before the
 * button is clicked; a click with nothing queued counts as a cancelled chooser.
 */
#include "editors/WindDocGraphicsCFG.h"

#include "documents/DocumentTestSupport.h"
#include "gamesettings/NWN2IniManager.h"
#include "platform/FolderItem.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace wg;
using namespace Qt::StringLiterals;

namespace {

class WindDocGraphicsCFGTest : public DocumentTest {
protected:
    // The window is looked up by path after opening, so a set that opens in another kind of window
    // gives null here. Tests assert on the result before they use it.
    WindDocGraphicsCFG* open(const QByteArray& content)
    {
        setPath = makeFile(u"Application/Configs_Graphics/Fast.graphics.cfg"_s, content);
        DocumentController::OpenDocument(setPath, false);
        auto* window = qobject_cast<WindDocGraphicsCFG*>(DocumentController::registeredWindow(setPath));
        EXPECT_NE(window, nullptr) << "a graphics set opens in its own window";
        return window;
    }
    // Finds a control by its Qt object name, so renaming a control in the window breaks these
    // tests at run time, not at compile time. EXPECT is used because a fatal gtest assertion can't
    // stand in a function that returns a value.
    template <class T = QWidget> T* named(WindDocGraphicsCFG* window, const char* name)
    {
        T* control = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    // Reads the configuration held in memory, not the file. The marker keeps a missing key apart
    // from a key whose value is empty.
    static QString stored(WindDocGraphicsCFG* window, const QString& section, const QString& key)
    {
        return window->BaseCFG->Value(section, key).value_or(u"<absent>"_s);
    }
    QString setPath;
};

TEST_F(WindDocGraphicsCFGTest, EmptySetShowsDefaultsAndFallbackRows)
{
    WindDocGraphicsCFG* window = open("");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(544, 470));
    EXPECT_EQ(named<QComboBox>(window, "PopupMenuSoundProvider")->currentText(),
              u"DirectSound3D 7+ Software - Full HRTF"_s);
    EXPECT_EQ(named<QComboBox>(window, "PopupMenuViolence")->currentText(), u"Low"_s);
    EXPECT_EQ(named<QComboBox>(window, "PopupMenuMultiSampleType")->currentText(), u"2x"_s);
    // All three shadow map popups show the same row when their keys are missing.
    for (const char* name : {"PopupMenuHiRezShadowMapSize", "PopupMenuLowRezShadowMapSize",
                             "PopupMenuCharacterAndPointLightShadowMapSize"})
        EXPECT_EQ(named<QComboBox>(window, name)->currentText(), u"4096"_s) << name;
    EXPECT_EQ(named<QLineEdit>(window, "fieldWidth")->text(), u"1280"_s);
    EXPECT_EQ(named<QCheckBox>(window, "CBTexturePack")->checkState(), Qt::Unchecked);
    EXPECT_EQ(named<QCheckBox>(window, "CBEnableGrass")->checkState(), Qt::Checked);
    // The HDR box is disabled, yet its key is still saved as 1 further down, so being disabled
    // doesn't keep a setting out of the file.
    EXPECT_FALSE(named(window, "CBUseHDRIfAvailable")->isEnabled());
    EXPECT_FALSE(window->GetDocumentEdited());
    window->SaveDocument();
    const QByteArray saved = readFile(setPath);
    // One equals sign stands for one saved key, so this fixes the number of defaults that opening
    // and saving an empty set writes.
    EXPECT_EQ(saved.count("="), 20) << saved.constData();
    // These popups showed a row above although no value was stored, and saving must not turn that
    // display fallback into a setting. The text ShadowMapSize matches any key containing it, so
    // one entry covers the whole group.
    for (const char* key : {"3D Provider", "Memory Access", "MultiSampleType", "ShadowMapSize"})
        EXPECT_FALSE(saved.contains(key)) << key;
    EXPECT_TRUE(saved.contains("\r\nUseHDRIfAvailable=1\r\n"));
    EXPECT_TRUE(saved.contains("\r\nRefreshRate=60\r\n"));
}

TEST_F(WindDocGraphicsCFGTest, OddValuesAreShownAndKept)
{
    // Three kinds of odd input: a number without a row of its own (7), a truth value written as a
    // word (TRUE), and a key the window has no use for (Bloom).
    WindDocGraphicsCFG* window = open("[Game Options]\r\nMemory Access=7\r\n"
                                      "[Graphics Options]\r\nShadows=TRUE\r\nBloom=1\r\nHiRezShadowMapSize=2048\r\n");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(named<QComboBox>(window, "PopupMenuViolence")->currentText(), u"Low"_s);
    EXPECT_EQ(named<QComboBox>(window, "PopupMenuHiRezShadowMapSize")->currentText(), u"2048"_s);
    EXPECT_EQ(named<QCheckBox>(window, "CBShadows")->checkState(), Qt::Checked);
    // TRUE becomes 1 in memory during the load, and that rewriting doesn't count as an edit. The 7
    // is treated differently: the popup falls back to Low while the stored 7 survives the save.
    EXPECT_EQ(stored(window, u"Graphics Options"_s, u"Shadows"_s), u"1"_s);
    EXPECT_FALSE(window->GetDocumentEdited());
    window->SaveDocument();
    const QByteArray saved = readFile(setPath);
    EXPECT_TRUE(saved.contains("\r\nMemory Access=7\r\n"));
    EXPECT_TRUE(saved.contains("\r\nShadows=1\r\n"));
    EXPECT_FALSE(saved.contains("Bloom"));
}

TEST_F(WindDocGraphicsCFGTest, UnknownSoundProviderBecomesARowAfterOneSeparator)
{
    WindDocGraphicsCFG* window = open("[Character Mode Options]\r\n3D Provider=Creative EAX\r\n");
    ASSERT_NE(window, nullptr);
    auto* popup = named<QComboBox>(window, "PopupMenuSoundProvider");
    // Five built-in rows at 0 to 4, the separator at 5 and the unknown provider at 6 make seven.
    EXPECT_EQ(popup->count(), 7);
    EXPECT_EQ(popup->itemText(5), u"-"_s);
    EXPECT_EQ(popup->currentText(), u"Creative EAX"_s);

    writeFile(u"game/nwn2.ini"_s, "[Character Mode Options]\r\n3D Provider=Another One\r\n");
    dialogs().answer(root() + u"game/"_s);
    named<QPushButton>(window, "BevelImportSettings")->click();
    // The second unknown name adds a row but no second separator: 7 + 1 = 8, with the new name at
    // index 7.
    EXPECT_EQ(popup->count(), 8);
    EXPECT_EQ(popup->itemText(7), u"Another One"_s);
    EXPECT_EQ(popup->currentText(), u"Another One"_s);
    EXPECT_EQ(stored(window, u"Character Mode Options"_s, u"3D Provider"_s), u"Another One"_s);

    // Choosing a built-in row stores its text as the value. findText gives -1 for a missing text,
    // which would clear the selection and fail the next check.
    popup->setCurrentIndex(popup->findText(u"RAD Game Tools RSX 3D Audio"_s));
    EXPECT_EQ(stored(window, u"Character Mode Options"_s, u"3D Provider"_s), u"RAD Game Tools RSX 3D Audio"_s);
}

TEST_F(WindDocGraphicsCFGTest, ImportedAntialiasingOutsideTheListGivesTwo)
{
    WindDocGraphicsCFG* window = open("[Graphics Options]\r\nMultiSampleType=4\r\n");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(named<QComboBox>(window, "PopupMenuMultiSampleType")->currentText(), u"4x"_s);
    // The value 8 has no row. After an import the fallback is written to the configuration as 2,
    // whereas opening a set without the key shows 2x and stores nothing.
    writeFile(u"game/nwn2.ini"_s, "[Graphics Options]\r\nMultiSampleType=8\r\n");
    dialogs().answer(root() + u"game/"_s);
    named<QPushButton>(window, "BevelImportSettings")->click();
    EXPECT_EQ(named<QComboBox>(window, "PopupMenuMultiSampleType")->currentText(), u"2x"_s);
    EXPECT_EQ(stored(window, u"Graphics Options"_s, u"MultiSampleType"_s), u"2"_s);
    EXPECT_TRUE(window->GetDocumentEdited());
}

TEST_F(WindDocGraphicsCFGTest, FieldsStoreTheirTextAsTyped)
{
    WindDocGraphicsCFG* window = open("");
    ASSERT_NE(window, nullptr);
    auto* width = named<QLineEdit>(window, "fieldWidth");
    // Each text change goes straight into BaseCFG with no check that it is a number.
    width->setText(u"abc"_s);
    EXPECT_EQ(stored(window, u"Display Options"_s, u"Width"_s), u"abc"_s);
    width->clear();
    // An empty field leaves the key present with an empty value; a removed key would give the
    // marker from stored() instead.
    EXPECT_EQ(stored(window, u"Display Options"_s, u"Width"_s), QString());
    window->SaveDocument();
    // The old window has to go before the same path is opened again, so that the next one is built
    // from the file and not from values in memory. The emptied width then comes back as the
    // default 1280, both shown and stored.
    delete window;
    DocumentController::reset();
    DocumentController::OpenDocument(setPath, false);
    window = qobject_cast<WindDocGraphicsCFG*>(DocumentController::registeredWindow(setPath));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(named<QLineEdit>(window, "fieldWidth")->text(), u"1280"_s);
    EXPECT_EQ(stored(window, u"Display Options"_s, u"Width"_s), u"1280"_s);
}

TEST_F(WindDocGraphicsCFGTest, CancelledImportKeepsEverything)
{
    WindDocGraphicsCFG* window = open("[Game Options]\r\nMemory Access=2\r\n");
    ASSERT_NE(window, nullptr);
    // An edit made before the import shows that cancelling discards nothing: the tick and the
    // edited mark both survive.
    named<QCheckBox>(window, "CBSafeMovie")->click();
    named<QPushButton>(window, "BevelImportSettings")->click();
    EXPECT_EQ(named<QComboBox>(window, "PopupMenuViolence")->currentText(), u"Full"_s);
    EXPECT_EQ(named<QCheckBox>(window, "CBSafeMovie")->checkState(), Qt::Checked);
    EXPECT_TRUE(window->GetDocumentEdited());
}

TEST_F(WindDocGraphicsCFGTest, ImportFromTheGamesDefaultFiles)
{
    WindDocGraphicsCFG* window = open("");
    ASSERT_NE(window, nullptr);
    const FolderItem game(root() + u"game/"_s);
    ASSERT_TRUE(game.CreateAsFolder());
    // The manager writes the game's own default files, so the values below follow from its
    // defaults and not from text in this test. The folder has to exist first.
    NWN2IniManager defaults;
    defaults.CreateDefaultNWN2ini(game);
    defaults.CreateDefaultNWN2Playerini(game);
    dialogs().answer(game.path());
    named<QPushButton>(window, "BevelImportSettings")->click();
    // The game's default width is 1024 and the window's own is 1280, so this can pass only if the
    // import really replaced the value.
    EXPECT_EQ(named<QLineEdit>(window, "fieldWidth")->text(), u"1024"_s);
    EXPECT_EQ(named<QLineEdit>(window, "fieldHeight")->text(), u"768"_s);
    EXPECT_EQ(named<QCheckBox>(window, "CBShadows")->checkState(), Qt::Unchecked);
    EXPECT_EQ(named<QComboBox>(window, "PopupMenuMultiSampleType")->currentText(), u"0x"_s);
    EXPECT_EQ(named<QComboBox>(window, "PopupMenuCharacterAndPointLightShadowMapSize")->currentText(), u"1024"_s);
    EXPECT_EQ(stored(window, u"Graphics Options"_s, u"HiRezShadowMapSize"_s), u"2048"_s);
    EXPECT_EQ(stored(window, u"Graphics Options"_s, u"UseHDRIfAvailable"_s), u"0"_s);
    EXPECT_FALSE(window->BaseCFG->HasKey(u"Graphics Options"_s, u"Bloom"_s)) << "only bound keys are taken";
    EXPECT_TRUE(window->GetDocumentEdited());
    EXPECT_EQ(dialogs().asked.last().text, u"Successfully Imported Settings, Make Sure You Save Document"_s);
}

} // namespace
