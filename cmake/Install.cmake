# The installation, laid out as Linux lays out programs:
#   PREFIX/lib/wyrmgate/ (WG_INSTALL_APPDIR): the application folder, as the
#     build tree has it beside the program: the bundle
#     "Wyrmgate.app/Contents/MacOS/Wyrmgate" (src/app),
#     "Tools/Updater.app/..." (src/updater), "Tools/ReplaceFile"
#     (src/platform), and here the shipped Data, the configuration-set folders
#     and the archive tool. The Updater swaps the bundle inside this folder.
#   PREFIX/bin/wyrmgate: the command, a relative link to the program.
#   PREFIX/share/: the desktop entry, the file types, the icon, the polkit
#     actions.
# The folders a user writes (packages, vault contents, input, backup) are
# kept in the user's data folder when the application folder is not theirs
# (SpecialFolders::PerUserFolders).
set(WG_APP "${WG_INSTALL_APPDIR}")
install(DIRECTORY "${PROJECT_SOURCE_DIR}/data/" DESTINATION ${WG_APP}/Data COMPONENT application)
foreach(folder Configs Configs_Camera Configs_Graphics Configs_Server)
    install(DIRECTORY DESTINATION ${WG_APP}/${folder} COMPONENT application)
endforeach()
# The scripts below run in the install step's own scope: they learn the
# application folder from here.
install(CODE "set(WG_INSTALL_APPDIR \"${WG_APP}\")" COMPONENT application)
# The system's 7za, linked into Tools as in the build tree (p7zip-full).
if(WG_SYSTEM_7ZA)
    install(CODE "
        include(\"${PROJECT_SOURCE_DIR}/cmake/InstallFiles.cmake\")
        wg_install_file(LINK \"${WG_APP}/Tools/7za\" \"${WG_SYSTEM_7ZA}\")"
        COMPONENT application)
endif()
install(SCRIPT "${PROJECT_SOURCE_DIR}/cmake/InstallCommand.cmake" COMPONENT application)
# The removal, the modes tool run as Tools/Uninstall, which removes what the
# install wrote and made (by its record, Tools/Uninstall.list) and what the
# Updater left, is put in place whole by the modes step's start, before
# anything else is written (cmake/InstallModes.cmake). Every file written
# here is named in cmake/InstallPlan.cmake.
install(FILES "${PROJECT_SOURCE_DIR}/dist/linux/wyrmgate.svg" DESTINATION share/icons/hicolor/scalable/apps
    COMPONENT application)
foreach(size 48 256)
    install(FILES "${PROJECT_SOURCE_DIR}/dist/linux/wyrmgate-${size}.png"
        DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME wyrmgate.png COMPONENT application)
endforeach()
install(SCRIPT "${PROJECT_SOURCE_DIR}/cmake/InstallDesktopEntry.cmake" COMPONENT application)
# The polkit actions of the programs run with rights (ReplaceFile, the Updater).
install(SCRIPT "${PROJECT_SOURCE_DIR}/cmake/InstallPolkitPolicy.cmake" COMPONENT application)
