# Runs at install time: writes the polkit actions of the two programs pkexec
# runs, "Tools/ReplaceFile" and the Updater, with their installed paths, so
# the prompt names what the rights are for. polkit reads actions only from
# /usr/share/polkit-1/actions: an install under another prefix must copy or
# link the file there.
cmake_policy(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/InstallFiles.cmake")
if(NOT DEFINED WG_INSTALL_APPDIR)
    set(WG_INSTALL_APPDIR "lib/wyrmgate")
endif()
set(app "${CMAKE_INSTALL_PREFIX}/${WG_INSTALL_APPDIR}")

function(wg_xml_text out text)
    string(REPLACE "&" "&amp;" text "${text}")
    string(REPLACE "<" "&lt;" text "${text}")
    string(REPLACE ">" "&gt;" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()
wg_xml_text(WG_REPLACE_FILE "${app}/Tools/ReplaceFile")
wg_xml_text(WG_UPDATER "${app}/Tools/Updater.app/Contents/MacOS/Updater")

file(READ "${CMAKE_CURRENT_LIST_DIR}/../dist/linux/wyrmgate.policy.in" policy)
string(REPLACE "@WG_REPLACE_FILE@" "${WG_REPLACE_FILE}" policy "${policy}")
string(REPLACE "@WG_UPDATER@" "${WG_UPDATER}" policy "${policy}")
wg_install_file(TEXT "share/polkit-1/actions/org.wyrmgate.policy" "${policy}")
