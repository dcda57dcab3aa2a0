// The default player folder of the second game and its two default ini files.
#include "gamesettings/NWN2IniManager.h"

#include <cstddef>
#include <exception>

#include "formats/INI.h"
#include "platform/DialogService.h"
#include "platform/Services.h"

namespace wg {

namespace {

struct Default {
    const char16_t* section;
    const char16_t* key;
    const char16_t* value;
};

// The game's own defaults, in the order they are set (and written).
const Default kNWN2Ini[] = {
    {u"Sound Options", u"Duck Time", u"0.500000"},
    {u"Sound Options", u"Duck Scale SFX", u"0.500000"},
    {u"Sound Options", u"Duck Scale Music", u"0.500000"},
    {u"Sound Options", u"Duck Audio In Cutscenes", u"1"},
    {u"Graphics Options", u"SEFCacheTimeout", u"500"},
    {u"Graphics Options", u"SEFCacheSize", u"20"},
    {u"Graphics Options", u"Bloom", u"0"},
    {u"Graphics Options", u"EnableVsync", u"0"},
    {u"Graphics Options", u"Shadows", u"0"},
    {u"Graphics Options", u"EnvironmentShadows", u"0"},
    {u"Graphics Options", u"CharacterDropShadows", u"1"},
    {u"Graphics Options", u"SoftShadows", u"0"},
    {u"Graphics Options", u"FarShadows", u"0"},
    {u"Graphics Options", u"PointLightShadows", u"0"},
    {u"Graphics Options", u"UseHardwareShadowMapsIfAvailable", u"1"},
    {u"Graphics Options", u"NormalMappedTerrain", u"0"},
    {u"Graphics Options", u"NumberOfTextureMipLevelsToSkip", u"1"},
    {u"Graphics Options", u"UseHDRIfAvailable", u"0"},
    {u"Graphics Options", u"MultiSampleType", u"0"},
    {u"Graphics Options", u"ScreenshotFormat", u"jpg"},
    {u"Graphics Options", u"WaterReflections", u"0"},
    {u"Graphics Options", u"WaterRefraction", u"0"},
    {u"Graphics Options", u"RenderGrass", u"1"},
    {u"Graphics Options", u"HiRezShadowMapSize", u"2048"},
    {u"Graphics Options", u"LowRezShadowMapSize", u"2048"},
    {u"Graphics Options", u"CharacterAndPointLightShadowMapSize", u"1024"},
    {u"Graphics Options", u"TextureMinFilterMode", u"3"},
    {u"Graphics Options", u"TextureMagFilterMode", u"3"},
    {u"Graphics Options", u"TextureMipFilterMode", u"2"},
    {u"Graphics Options", u"TextureMaxAnisoTropy", u"16"},
    {u"Graphics Options", u"FarClipPlaneModifier", u"1.000000"},
    {u"Graphics Options", u"ATIWorkAroundForPointLightShadows", u"1"},
    {u"Graphics Options", u"SoftwareSkinning", u"0"},
    {u"Graphics Options", u"FirstRunAutoDetect", u"0"},
    {u"Graphics Options", u"LightsPerObject", u"1000"},
    {u"Display Options", u"FullScreen", u"1"},
    {u"Display Options", u"Width", u"1024"},
    {u"Display Options", u"Height", u"768"},
    {u"Display Options", u"RefreshRate", u"60"},
    {u"Display Options", u"Gamma", u"1.000000"},
};

const Default kNWN2PlayerIni[] = {
    {u"Game Options", u"Pause On Lose Focus", u"1"},
    {u"Game Options", u"Client Mode", u"2"},
    {u"Game Options", u"Spell Target Visuals", u"1"},
    {u"Game Options", u"Show Health Numbers", u"0"},
    {u"Game Options", u"Show Weapon Trail", u"1"},
    {u"Game Options", u"QuickSpellAutoClose", u"0"},
    {u"Game Options", u"AutoSetCurrentTarget", u"0"},
    {u"Game Options", u"AutoRunAction", u"1"},
    {u"Game Options", u"BuySellConfirm", u"1"},
    {u"Game Options", u"EnableHotbar_0", u"1"},
    {u"Game Options", u"EnableHotbar_1", u"0"},
    {u"Game Options", u"EnableHotbar_2", u"0"},
    {u"Game Options", u"EnableHotbar_3", u"0"},
    {u"Game Options", u"ShowModebar", u"1"},
    {u"Game Options", u"ShowMinimap", u"1"},
    {u"Game Options", u"InvertMousePitch", u"0"},
    {u"Game Options", u"InvertMouseYaw", u"0"},
    {u"Game Options", u"AlwaysDrawTransitions", u"0"},
    {u"Game Options", u"DriveCameraCamera", u"1"},
    {u"Game Options", u"TooltipDelay", u"0"},
    {u"Game Options", u"ContextMenuDelay", u"0.3"},
    {u"Game Options", u"Object Selection Mode", u"3"},
    {u"Character Mode Options", u"Mousewheel_Speed_Min", u"1.000000"},
    {u"Character Mode Options", u"Mousewheel_Speed_Max", u"10.000000"},
    {u"Character Mode Options", u"Mousewheel_Speed_Default", u"5.050000"},
    {u"Character Mode Options", u"Mousewheel_Speed_Current", u"5.050000"},
    {u"Character Mode Options", u"Mouse_Turn_Min", u"0.010000"},
    {u"Character Mode Options", u"Mouse_Turn_Max", u"3.000000"},
    {u"Character Mode Options", u"Mouse_Turn_Default", u"1.000000"},
    {u"Character Mode Options", u"Mouse_Turn_Current", u"1.000000"},
    {u"Character Mode Options", u"Edge_Turn_Min", u"0.500000"},
    {u"Character Mode Options", u"Edge_Turn_Max", u"10.000000"},
    {u"Character Mode Options", u"Edge_Turn_Default", u"5.000000"},
    {u"Character Mode Options", u"Edge_Turn_Current", u"5.000000"},
    {u"Character Mode Options", u"Camera_Lag_Min", u"0.500000"},
    {u"Character Mode Options", u"Camera_Lag_Max", u"30.000000"},
    {u"Character Mode Options", u"Camera_Lag_Default", u"5.000000"},
    {u"Character Mode Options", u"Camera_Lag_Current", u"5.000000"},
    {u"Character Mode Options", u"Fade Objects", u"1"},
    {u"Character Mode Options", u"Show Move Cursor", u"1"},
    {u"Character Mode Options", u"Mouseover Highlight Flags", u"74"},
    {u"Character Mode Options", u"CameraMode", u"0"},
    {u"Character Mode Options", u"LeftClickAction", u"1"},
    {u"Character Mode Options", u"Ceiling Draw Mode", u"1"},
    {u"Character Mode Options", u"PossessAsDefault", u"0"},
    {u"Character Mode Options", u"CameraFollowAlways", u"0"},
    {u"Character Mode Options", u"MouseMovement", u"0"},
    {u"Character Mode Options", u"Enable ScreenEdgeCameraTurn", u"1"},
    {u"Strategy Mode Options", u"Mousewheel_Speed_Min", u"11.000000"},
    {u"Strategy Mode Options", u"Mousewheel_Speed_Max", u"75.000000"},
    {u"Strategy Mode Options", u"Mousewheel_Speed_Default", u"25.000000"},
    {u"Strategy Mode Options", u"Mousewheel_Speed_Current", u"25.000000"},
    {u"Strategy Mode Options", u"Mouse_Turn_Min", u"0.010000"},
    {u"Strategy Mode Options", u"Mouse_Turn_Max", u"8.000000"},
    {u"Strategy Mode Options", u"Mouse_Turn_Default", u"3.500000"},
    {u"Strategy Mode Options", u"Mouse_Turn_Current", u"3.500000"},
    {u"Strategy Mode Options", u"Edge_Turn_Min", u"0.500000"},
    {u"Strategy Mode Options", u"Edge_Turn_Max", u"10.000000"},
    {u"Strategy Mode Options", u"Edge_Turn_Default", u"5.000000"},
    {u"Strategy Mode Options", u"Edge_Turn_Current", u"5.000000"},
    {u"Strategy Mode Options", u"Edge_Move_Min", u"0.010000"},
    {u"Strategy Mode Options", u"Edge_Move_Max", u"6.000000"},
    {u"Strategy Mode Options", u"Edge_Move_Default", u"3.000000"},
    {u"Strategy Mode Options", u"Edge_Move_Current", u"3.000000"},
    {u"Strategy Mode Options", u"Keyboard_Move_Min", u"1.000000"},
    {u"Strategy Mode Options", u"Keyboard_Move_Max", u"10.000000"},
    {u"Strategy Mode Options", u"Keyboard_Move_Default", u"5.000000"},
    {u"Strategy Mode Options", u"Keyboard_Move_Current", u"5.000000"},
    {u"Strategy Mode Options", u"Fade Objects", u"1"},
    {u"Strategy Mode Options", u"Show Move Cursor", u"1"},
    {u"Strategy Mode Options", u"Mouseover Highlight Flags", u"32767"},
    {u"Strategy Mode Options", u"CameraMode", u"4"},
    {u"Strategy Mode Options", u"LeftClickAction", u"3"},
    {u"Strategy Mode Options", u"Ceiling Draw Mode", u"2"},
    {u"Strategy Mode Options", u"PossessAsDefault", u"1"},
    {u"Strategy Mode Options", u"CameraFollowAlways", u"0"},
    {u"Strategy Mode Options", u"MouseMovement", u"1"},
    {u"Strategy Mode Options", u"Enable ScreenEdgeCameraTurn", u"0"},
    {u"Strategy Mode Options", u"AutoCenterFreeCam", u"1"},
    {u"Strategy Mode Options", u"SelectedCharacterCursor", u"1"},
    {u"Strategy Mode Options", u"Enable ScreenEdgeCameraMove", u"1"},
    {u"Exploration Mode Options", u"Mousewheel_Speed_Min", u"11.000000"},
    {u"Exploration Mode Options", u"Mousewheel_Speed_Max", u"75.000000"},
    {u"Exploration Mode Options", u"Mousewheel_Speed_Default", u"25.000000"},
    {u"Exploration Mode Options", u"Mousewheel_Speed_Current", u"25.000000"},
    {u"Exploration Mode Options", u"Mouse_Turn_Min", u"0.010000"},
    {u"Exploration Mode Options", u"Mouse_Turn_Max", u"8.000000"},
    {u"Exploration Mode Options", u"Mouse_Turn_Default", u"3.500000"},
    {u"Exploration Mode Options", u"Mouse_Turn_Current", u"3.500000"},
    {u"Exploration Mode Options", u"Edge_Turn_Min", u"0.500000"},
    {u"Exploration Mode Options", u"Edge_Turn_Max", u"10.000000"},
    {u"Exploration Mode Options", u"Edge_Turn_Default", u"5.000000"},
    {u"Exploration Mode Options", u"Edge_Turn_Current", u"5.000000"},
    {u"Exploration Mode Options", u"Edge_Move_Min", u"0.010000"},
    {u"Exploration Mode Options", u"Edge_Move_Max", u"6.000000"},
    {u"Exploration Mode Options", u"Edge_Move_Default", u"3.000000"},
    {u"Exploration Mode Options", u"Edge_Move_Current", u"3.000000"},
    {u"Exploration Mode Options", u"Keyboard_Move_Min", u"1.000000"},
    {u"Exploration Mode Options", u"Keyboard_Move_Max", u"10.000000"},
    {u"Exploration Mode Options", u"Keyboard_Move_Default", u"5.000000"},
    {u"Exploration Mode Options", u"Keyboard_Move_Current", u"5.000000"},
    {u"Exploration Mode Options", u"Fade Objects", u"1"},
    {u"Exploration Mode Options", u"Show Move Cursor", u"1"},
    {u"Exploration Mode Options", u"Mouseover Highlight Flags", u"32767"},
    {u"Exploration Mode Options", u"CameraMode", u"0"},
    {u"Exploration Mode Options", u"LeftClickAction", u"1"},
    {u"Exploration Mode Options", u"Ceiling Draw Mode", u"2"},
    {u"Exploration Mode Options", u"PossessAsDefault", u"1"},
    {u"Exploration Mode Options", u"CameraFollowAlways", u"0"},
    {u"Exploration Mode Options", u"MouseMovement", u"1"},
    {u"Exploration Mode Options", u"Enable ScreenEdgeCameraTurn", u"1"},
    {u"Exploration Mode Options", u"Enable ScreenEdgeCameraMove", u"1"},
    {u"Autodownloader", u"ProxyServer", u""},
    {u"Autodownloader", u"ProxyPort", u""},
    {u"Autodownloader", u"ProxyUsername", u""},
    {u"Autodownloader", u"ProxyPassword", u""},
    {u"Keymapping_1", u"Action37", u"40"},
    {u"Keymapping_1", u"Action38", u"41"},
    {u"Keymapping_1", u"Action39", u"42"},
    {u"Keymapping_1", u"Action40", u"43"},
    {u"Keymapping_1", u"Action41", u"44"},
    {u"Keymapping_1", u"Action42", u"45"},
    {u"Keymapping_1", u"Action56", u"51"},
    {u"Keymapping_1", u"Action57", u"52"},
    {u"Keymapping_1", u"Action58", u"49"},
    {u"Keymapping_1", u"Action59", u"50"},
    {u"Keymapping_1", u"Action61", u"86"},
    {u"Keymapping_1", u"Action63", u"87"},
    {u"Keymapping_1", u"Action64", u"100"},
    {u"Keymapping_1", u"Action65", u"88"},
    {u"Keymapping_1", u"Action66", u"81"},
    {u"Keymapping_1", u"Action67", u"80"},
    {u"Keymapping_1", u"Action68", u"91"},
    {u"Keymapping_1", u"Action69", u"94"},
    {u"Keymapping_1", u"Action73", u"75"},
    {u"Keymapping_1", u"Action74", u"76"},
    {u"Keymapping_1", u"Action87", u"79"},
    {u"Keymapping_1", u"Action88", u"82"},
    {u"Keymapping_1", u"Action90", u"101"},
    {u"Keymapping_1", u"Action91", u"97"},
    {u"Keymapping_1", u"Action92", u"95"},
    {u"Keymapping_1", u"Action93", u"83"},
    {u"Keymapping_1", u"Action94", u"48"},
    {u"Keymapping_1", u"Action96", u"78"},
    {u"Keymapping_1", u"Action97", u"104"},
    {u"Keymapping_1", u"Action102", u"103"},
    {u"Keymapping_1", u"Action103", u"47"},
    {u"Keymapping_1", u"Action104", u"46"},
    {u"Keymapping_1", u"Action105", u"70"},
    {u"Keymapping_1", u"Action106", u"71"},
    {u"Keymapping_1", u"Action107", u"96"},
    {u"Keymapping_1", u"Action108", u"84"},
    {u"Keymapping_1", u"Action109", u"72"},
    {u"Keymapping_1", u"Action110", u"68"},
    {u"Keymapping_1", u"Action111", u"85"},
    {u"Keymapping_1", u"Action112", u"69"},
    {u"Keymapping_1", u"Action114", u"92"},
    {u"Keymapping_1", u"Action115", u"102"},
    {u"Keymapping_1", u"Action116", u"109"},
    {u"Keymapping_1", u"Action117", u"108"},
    {u"Keymapping_1", u"Action118", u"64"},
    {u"Keymapping_1", u"Console", u"`"},
    {u"Keymapping_2", u"Action37", u"40"},
    {u"Keymapping_2", u"Action38", u"41"},
    {u"Keymapping_2", u"Action39", u"42"},
    {u"Keymapping_2", u"Action40", u"43"},
    {u"Keymapping_2", u"Action41", u"44"},
    {u"Keymapping_2", u"Action42", u"45"},
    {u"Keymapping_2", u"Action56", u"51"},
    {u"Keymapping_2", u"Action57", u"52"},
    {u"Keymapping_2", u"Action58", u"49"},
    {u"Keymapping_2", u"Action59", u"50"},
    {u"Keymapping_2", u"Action61", u"86"},
    {u"Keymapping_2", u"Action63", u"87"},
    {u"Keymapping_2", u"Action64", u"100"},
    {u"Keymapping_2", u"Action65", u"88"},
    {u"Keymapping_2", u"Action66", u"81"},
    {u"Keymapping_2", u"Action67", u"80"},
    {u"Keymapping_2", u"Action68", u"91"},
    {u"Keymapping_2", u"Action69", u"94"},
    {u"Keymapping_2", u"Action73", u"75"},
    {u"Keymapping_2", u"Action74", u"76"},
    {u"Keymapping_2", u"Action87", u"95"},
    {u"Keymapping_2", u"Action88", u"83"},
    {u"Keymapping_2", u"Action90", u"101"},
    {u"Keymapping_2", u"Action91", u"97"},
    {u"Keymapping_2", u"Action92", u"79"},
    {u"Keymapping_2", u"Action93", u"82"},
    {u"Keymapping_2", u"Action94", u"48"},
    {u"Keymapping_2", u"Action96", u"78"},
    {u"Keymapping_2", u"Action97", u"104"},
    {u"Keymapping_2", u"Action102", u"103"},
    {u"Keymapping_2", u"Action103", u"47"},
    {u"Keymapping_2", u"Action104", u"46"},
    {u"Keymapping_2", u"Action105", u"70"},
    {u"Keymapping_2", u"Action106", u"71"},
    {u"Keymapping_2", u"Action107", u"96"},
    {u"Keymapping_2", u"Action108", u"84"},
    {u"Keymapping_2", u"Action109", u"72"},
    {u"Keymapping_2", u"Action110", u"68"},
    {u"Keymapping_2", u"Action111", u"85"},
    {u"Keymapping_2", u"Action112", u"69"},
    {u"Keymapping_2", u"Action114", u"92"},
    {u"Keymapping_2", u"Action115", u"102"},
    {u"Keymapping_2", u"Action116", u"109"},
    {u"Keymapping_2", u"Action117", u"108"},
    {u"Keymapping_2", u"Action118", u"64"},
    {u"Keymapping_3", u"Action37", u"40"},
    {u"Keymapping_3", u"Action38", u"41"},
    {u"Keymapping_3", u"Action39", u"42"},
    {u"Keymapping_3", u"Action40", u"43"},
    {u"Keymapping_3", u"Action41", u"44"},
    {u"Keymapping_3", u"Action42", u"45"},
    {u"Keymapping_3", u"Action56", u"51"},
    {u"Keymapping_3", u"Action57", u"52"},
    {u"Keymapping_3", u"Action58", u"49"},
    {u"Keymapping_3", u"Action59", u"50"},
    {u"Keymapping_3", u"Action61", u"86"},
    {u"Keymapping_3", u"Action63", u"87"},
    {u"Keymapping_3", u"Action64", u"100"},
    {u"Keymapping_3", u"Action65", u"88"},
    {u"Keymapping_3", u"Action66", u"81"},
    {u"Keymapping_3", u"Action67", u"80"},
    {u"Keymapping_3", u"Action68", u"91"},
    {u"Keymapping_3", u"Action69", u"94"},
    {u"Keymapping_3", u"Action73", u"75"},
    {u"Keymapping_3", u"Action74", u"76"},
    {u"Keymapping_3", u"Action87", u"95"},
    {u"Keymapping_3", u"Action88", u"83"},
    {u"Keymapping_3", u"Action90", u"101"},
    {u"Keymapping_3", u"Action91", u"97"},
    {u"Keymapping_3", u"Action92", u"79"},
    {u"Keymapping_3", u"Action93", u"82"},
    {u"Keymapping_3", u"Action94", u"48"},
    {u"Keymapping_3", u"Action96", u"78"},
    {u"Keymapping_3", u"Action97", u"104"},
    {u"Keymapping_3", u"Action102", u"103"},
    {u"Keymapping_3", u"Action103", u"47"},
    {u"Keymapping_3", u"Action104", u"46"},
    {u"Keymapping_3", u"Action105", u"70"},
    {u"Keymapping_3", u"Action106", u"71"},
    {u"Keymapping_3", u"Action107", u"96"},
    {u"Keymapping_3", u"Action108", u"84"},
    {u"Keymapping_3", u"Action109", u"72"},
    {u"Keymapping_3", u"Action110", u"68"},
    {u"Keymapping_3", u"Action111", u"85"},
    {u"Keymapping_3", u"Action112", u"69"},
    {u"Keymapping_3", u"Action114", u"92"},
    {u"Keymapping_3", u"Action115", u"102"},
    {u"Keymapping_3", u"Action116", u"109"},
    {u"Keymapping_3", u"Action117", u"108"},
    {u"Keymapping_3", u"Action118", u"64"},
};

// Made directly inside the player folder, in this order.
const char16_t* const kPlayerSubfolders[] = {
    u"music_X2", u"music_X1", u"override", u"pwc",       u"data",       u"music",    u"movies",    u"ambient_X2",
    u"ambient_X1", u"ambient", u"texturepacks", u"tlk", u"nwm",        u"patch",    u"hak",       u"servervault",
    u"dmvault",  u"localvault", u"modules",    u"database", u"portraits", u"Campaigns", u"saves"};

template <std::size_t N>
void writeDefaults(const FolderItem& folder, const QString& name, const Default (&defaults)[N])
{
    if (folder.isNull())
        return;
    const FolderItem file = folder.Child(name);
    if (file.isNull())
        return;
    INI ini;
    if (!ini.Open(file, true))
        return;
    for (const Default& d : defaults)
        ini.Value(QString::fromUtf16(d.section), QString::fromUtf16(d.key), QString::fromUtf16(d.value));
    if (!ini.Save(false) && !ini.handedToPrivilegedWrite())
        Services::dialogs().failureBox(
            QStringLiteral("The settings file %1 could not be saved: %2").arg(file.NativePath(), ini.saveError()));
}

void makeFolder(const FolderItem& folder)
{
    if (!folder.isNull() && !folder.Exists())
        (void)folder.CreateAsFolder();
}

} // namespace

bool NWN2IniManager::CreateDefaultPlayerFolder()
{
    try {
        if (fPlayerFolder.isNull())
            return false;
        // Only this one level: a missing parent means a wrong path, not a folder to build.
        const FolderItem parent = fPlayerFolder.Parent();
        if (!fPlayerFolder.Exists() && (parent.isNull() || !parent.Exists()))
            return false;
        makeFolder(fPlayerFolder);
        if (!fPlayerFolder.Exists() || !fPlayerFolder.Directory())
            return false;
        for (const char16_t* name : kPlayerSubfolders)
            makeFolder(fPlayerFolder.Child(QString::fromUtf16(name)));
        const FolderItem saves = fPlayerFolder.Child(QStringLiteral("saves"));
        if (saves.Exists())
            makeFolder(saves.Child(QStringLiteral("multiplayer")));
        const FolderItem ui = fPlayerFolder.Child(QStringLiteral("ui"));
        makeFolder(ui);
        if (ui.Exists()) {
            makeFolder(ui.Child(QStringLiteral("custom")));
            makeFolder(ui.Child(QStringLiteral("default")));
        }
        CreateDefaultNWN2ini(fPlayerFolder);
        CreateDefaultNWN2Playerini(fPlayerFolder);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void NWN2IniManager::CreateDefaultNWN2ini(const FolderItem& folder)
{
    try {
        writeDefaults(folder, QStringLiteral("nwn2.ini"), kNWN2Ini);
    } catch (const std::exception&) {
    }
}

void NWN2IniManager::CreateDefaultNWN2Playerini(const FolderItem& folder)
{
    try {
        writeDefaults(folder, QStringLiteral("nwn2player.ini"), kNWN2PlayerIni);
    } catch (const std::exception&) {
    }
}

} // namespace wg
