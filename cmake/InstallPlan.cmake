# What the install writes, named before anything is written (included at
# configure time by the top CMakeLists.txt, beside the install's rules):
# - WG_INSTALL_OWN_FOLDERS: the application folder's own folders, which the
#   install writes into: the bundles, the tools, the shipped data's folders,
#   the configuration sets.
# - WG_INSTALL_PLAN: every file and link the install's rules and scripts
#   write, below the prefix (a script's hidden name as well). The modes step's
#   start writes the removal and its record from this before the first file is
#   written, so an install that stops part-way (a full disk, a refusal, a
#   kill) is removed whole by Tools/Uninstall; its end refuses a file written
#   that is not named here, and a folder it made that is neither the
#   application folder's own nor on the way to a file named here. A rule
#   that writes a new file names it here; one that makes a new folder in
#   the application folder names it in WG_INSTALL_OWN_FOLDERS.
# - WG_INSTALL_DATABASES: the desktop's databases the install's tools remake
#   when installing in place: "T" a database folder, "C" a cache file.
include("${CMAKE_CURRENT_LIST_DIR}/InstallFiles.cmake")

set(WG_INSTALL_OWN_FOLDERS Wyrmgate.app Wyrmgate.app/Contents Wyrmgate.app/Contents/MacOS Tools Tools/Updater.app
    Tools/Updater.app/Contents Tools/Updater.app/Contents/MacOS Data Configs Configs_Camera Configs_Graphics
    Configs_Server)
file(GLOB_RECURSE wg_data_entries LIST_DIRECTORIES true RELATIVE "${PROJECT_SOURCE_DIR}/data" CONFIGURE_DEPENDS
     "${PROJECT_SOURCE_DIR}/data/*")
set(wg_data_files "")
foreach(entry IN LISTS wg_data_entries)
    # The plan is pasted into the install's scripts as one quoted list: a ";" would split a name (into names
    # that are not there), and a backslash, a quote or a "$" would be read as CMake's own.
    if(NOT EXISTS "${PROJECT_SOURCE_DIR}/data/${entry}" OR entry MATCHES "[\\\\\"$\n]")
        message(FATAL_ERROR "data/${entry}: a name in data/ holds a character the install's plan cannot carry "
                            "(\";\", a backslash, a quote, \"$\" or a line break). Rename it.")
    endif()
    if(IS_DIRECTORY "${PROJECT_SOURCE_DIR}/data/${entry}")
        list(APPEND WG_INSTALL_OWN_FOLDERS "Data/${entry}")
    else()
        list(APPEND wg_data_files "${WG_INSTALL_APPDIR}/Data/${entry}")
    endif()
endforeach()

set(WG_INSTALL_PLAN
    # src/app, src/updater, src/platform: the programs.
    "${WG_INSTALL_APPDIR}/Wyrmgate.app/Contents/MacOS/$<TARGET_FILE_NAME:Wyrmgate>"
    "${WG_INSTALL_APPDIR}/Tools/Updater.app/Contents/MacOS/$<TARGET_FILE_NAME:Updater>"
    "${WG_INSTALL_APPDIR}/Tools/$<TARGET_FILE_NAME:ReplaceFile>"
    # cmake/Install.cmake: the shipped data and the icons.
    ${wg_data_files}
    share/icons/hicolor/scalable/apps/wyrmgate.svg
    share/icons/hicolor/48x48/apps/wyrmgate.png
    share/icons/hicolor/256x256/apps/wyrmgate.png)
# The scripts' files (cmake/InstallFiles.cmake), the archive tool's link
# whether or not the build found one.
foreach(written "${WG_INSTALL_APPDIR}/Tools/7za" bin/wyrmgate share/applications/wyrmgate.desktop
                share/mime/packages/wyrmgate.xml share/polkit-1/actions/org.wyrmgate.policy)
    wg_install_file_names(names "${written}")
    list(APPEND WG_INSTALL_PLAN ${names})
endforeach()

set(WG_INSTALL_DATABASES "T:share/mime" "C:share/applications/mimeinfo.cache" "C:share/icons/hicolor/icon-theme.cache")
