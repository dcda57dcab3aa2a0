# Runs at install time: PREFIX/bin/wyrmgate, a relative link to the program in
# the application folder, so the command is on the usual search path and the
# program still finds its folder (the link is resolved to the real file) and
# an installed tree moves as a whole. The link is read from where bin really
# is: a bin folder that is itself a link to another folder (a user's kept
# with their dotfiles) gets the way from that folder.
cmake_policy(VERSION 3.25)
if(NOT DEFINED WG_INSTALL_APPDIR)
    set(WG_INSTALL_APPDIR "lib/wyrmgate")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/InstallFiles.cmake")
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
file(MAKE_DIRECTORY "${root}/bin")
file(REAL_PATH "${root}/bin" bin)
file(REAL_PATH "${root}/${WG_INSTALL_APPDIR}/Wyrmgate.app/Contents/MacOS" program)
file(RELATIVE_PATH target "${bin}" "${program}/Wyrmgate")
wg_install_file(LINK "bin/wyrmgate" "${target}")
