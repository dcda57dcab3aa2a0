# Runs at install time: PREFIX/bin/wyrmgate, a relative link to the program in
# the application folder, so the command is on the usual search path and the
# program still finds its folder (the link is resolved to the real file) and
# an installed tree moves as a whole.
cmake_policy(VERSION 3.25)
if(NOT DEFINED WG_INSTALL_APPDIR)
    set(WG_INSTALL_APPDIR "lib/wyrmgate")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/InstallFiles.cmake")
file(RELATIVE_PATH target "${CMAKE_INSTALL_PREFIX}/bin"
     "${CMAKE_INSTALL_PREFIX}/${WG_INSTALL_APPDIR}/Wyrmgate.app/Contents/MacOS/Wyrmgate")
wg_install_link("bin/wyrmgate" "${target}")
