# Runs at install time: writes the desktop entry that starts the installed
# command (PREFIX/bin/wyrmgate) with the files a file manager hands it,
# installs the file types it opens, and updates the desktop's databases when
# installing in place. The entry names the command by its full path: a
# prefix such as /opt/wyrmgate has no bin folder on the search path.
cmake_policy(VERSION 3.25)
set(WG_APP_ROOT "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(WG_PROGRAM "${CMAKE_INSTALL_PREFIX}/bin/wyrmgate")
include("${CMAKE_CURRENT_LIST_DIR}/InstallFiles.cmake")

# Exec quoting: inside double quotes, \ " ` $ take a backslash, which the
# entry's own string escaping doubles; a literal % is written %%.
set(quoted "${WG_PROGRAM}")
string(REPLACE "\\" "\\\\\\\\" quoted "${quoted}")
string(REPLACE "\"" "\\\\\"" quoted "${quoted}")
string(REPLACE "`" "\\\\`" quoted "${quoted}")
string(REPLACE "$" "\\\\$" quoted "${quoted}")
string(REPLACE "%" "%%" quoted "${quoted}")
set(WG_DESKTOP_EXEC "\"${quoted}\"")

file(READ "${CMAKE_CURRENT_LIST_DIR}/../dist/linux/wyrmgate.desktop.in" entry)
string(REPLACE "@WG_DESKTOP_EXEC@" "${WG_DESKTOP_EXEC}" entry "${entry}")
wg_install_file(TEXT "share/applications/wyrmgate.desktop" "${entry}")
file(READ "${CMAKE_CURRENT_LIST_DIR}/../dist/linux/wyrmgate-mime.xml" types)
wg_install_file(TEXT "share/mime/packages/wyrmgate.xml" "${types}")

if("$ENV{DESTDIR}" STREQUAL "")
    # The databases are remade whole, every package's entries in them: with
    # the installing umask they would close to other users what they held.
    set(open_umask sh -c "umask 022 && exec \"$@\"" sh)
    find_program(WG_UPDATE_MIME update-mime-database)
    find_program(WG_UPDATE_DESKTOP update-desktop-database)
    find_program(WG_UPDATE_ICONS gtk-update-icon-cache)
    if(WG_UPDATE_MIME)
        execute_process(COMMAND ${open_umask} "${WG_UPDATE_MIME}" "${WG_APP_ROOT}/share/mime" OUTPUT_QUIET ERROR_QUIET)
    endif()
    # What the tools remade, which the modes step closes to others as it
    # closes the install's own files (an access list the prefix hands down
    # outweighs the umask): "T" a database folder, "C" a cache file (none
    # when its tool is missing; made again, not removed, by the removal when
    # it was there before), as cmake/InstallPlan.cmake names them.
    list(APPEND WG_INSTALL_REMADE ${WG_INSTALL_DATABASES})
    if(WG_UPDATE_DESKTOP)
        execute_process(COMMAND ${open_umask} "${WG_UPDATE_DESKTOP}" "${WG_APP_ROOT}/share/applications" OUTPUT_QUIET ERROR_QUIET)
    endif()
    # Only a theme folder that has an index: the cache tool refuses others.
    if(WG_UPDATE_ICONS AND EXISTS "${WG_APP_ROOT}/share/icons/hicolor/index.theme")
        execute_process(COMMAND ${open_umask} "${WG_UPDATE_ICONS}" -q -t "${WG_APP_ROOT}/share/icons/hicolor" OUTPUT_QUIET ERROR_QUIET)
    endif()
endif()
