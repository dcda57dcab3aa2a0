# Included at install time by the scripts that write files of their own: the
# one way they put a file or a link in place. Each is made new, under a
# hidden name in its folder, and then takes its name, so nothing of an earlier
# file carries over (its mode, its owner, a link in its place); CMake tells
# it as it tells its own files, and the manifest names it by its final path,
# as CMake names its own (a staged install's DESTDIR is not part of it).
# InstallModes.cmake then gives it its mode.
cmake_policy(VERSION 3.25)

# Puts at `relative` (a path below the install prefix) a file holding
# `value` (kind TEXT) or a symbolic link holding `value` (kind LINK).
function(wg_install_file kind relative value)
    set(final "${CMAKE_INSTALL_PREFIX}/${relative}")
    set(staged "$ENV{DESTDIR}${final}")
    get_filename_component(folder "${staged}" DIRECTORY)
    get_filename_component(name "${staged}" NAME)
    file(MAKE_DIRECTORY "${folder}")
    file(REMOVE "${folder}/.${name}.new")
    if(kind STREQUAL "TEXT")
        file(WRITE "${folder}/.${name}.new" "${value}")
    elseif(kind STREQUAL "LINK")
        file(CREATE_LINK "${value}" "${folder}/.${name}.new" SYMBOLIC)
    else()
        message(FATAL_ERROR "wg_install_file: the kind is TEXT or LINK, not \"${kind}\"")
    endif()
    file(RENAME "${folder}/.${name}.new" "${staged}")
    message(STATUS "Installing: ${staged}")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${final}")
    set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()
