# The installed application folder, laid out as the build tree has it beside
# the program: the bundle "Wyrmgate.app/Contents/MacOS/Wyrmgate" (src/app),
# "Tools/Updater.app/..." (src/updater), "Tools/ReplaceFile" (src/platform),
# and here the shipped Data, the configuration-set folders, the archive tool
# and the desktop entry with the program's file types.
install(DIRECTORY "${PROJECT_SOURCE_DIR}/data/" DESTINATION Data COMPONENT application)
foreach(folder Configs Configs_Camera Configs_Graphics Configs_Server)
    install(DIRECTORY DESTINATION ${folder} COMPONENT application)
endforeach()
# The system's 7za, linked into Tools as in the build tree (p7zip-full).
if(WG_SYSTEM_7ZA)
    install(CODE "
        file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/Tools\")
        file(REMOVE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/Tools/7za\")
        file(CREATE_LINK \"${WG_SYSTEM_7ZA}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/Tools/7za\" SYMBOLIC)
        message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/Tools/7za\")"
        COMPONENT application)
endif()
install(SCRIPT "${PROJECT_SOURCE_DIR}/cmake/InstallDesktopEntry.cmake" COMPONENT application)
# The polkit actions of the programs run with rights (ReplaceFile, the Updater).
install(SCRIPT "${PROJECT_SOURCE_DIR}/cmake/InstallPolkitPolicy.cmake" COMPONENT application)
