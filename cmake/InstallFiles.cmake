# Included at install time by the scripts that write files of their own (and
# at configure time by the install's plan, for the names): the one way they
# put a file or a link in place. Each is made new, under a
# hidden name in its folder, and then takes its name, so nothing of an earlier
# file carries over (its mode, its owner, a link in its place); CMake tells
# it as it tells its own files, and the manifest names it by its final path,
# as CMake names its own (a staged install's DESTDIR is not part of it).
# InstallModes.cmake then gives it its mode.
cmake_policy(VERSION 3.25)

# The names wg_install_file writes for `relative` (a path below the prefix),
# into `out`: the hidden name it is made under, then its own (the install's
# plan names both, cmake/InstallPlan.cmake).
function(wg_install_file_names out relative)
    get_filename_component(folder "${relative}" DIRECTORY)
    get_filename_component(name "${relative}" NAME)
    set(${out} "${folder}/.${name}.new" "${relative}" PARENT_SCOPE)
endfunction()

# Puts at `relative` (a path below the install prefix) a file holding
# `value` (kind TEXT) or a symbolic link holding `value` (kind LINK).
function(wg_install_file kind relative value)
    set(final "${CMAKE_INSTALL_PREFIX}/${relative}")
    set(staged "$ENV{DESTDIR}${final}")
    get_filename_component(folder "${staged}" DIRECTORY)
    wg_install_file_names(names "${relative}")
    list(GET names 0 hidden)
    get_filename_component(hidden "${hidden}" NAME)
    set(hidden "${folder}/${hidden}")
    file(MAKE_DIRECTORY "${folder}")
    file(REMOVE "${hidden}")
    if(kind STREQUAL "TEXT")
        file(WRITE "${hidden}" "${value}")
    elseif(kind STREQUAL "LINK")
        file(CREATE_LINK "${value}" "${hidden}" SYMBOLIC)
    else()
        message(FATAL_ERROR "wg_install_file: the kind is TEXT or LINK, not \"${kind}\"")
    endif()
    file(RENAME "${hidden}" "${staged}")
    message(STATUS "Installing: ${staged}")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${final}")
    set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()
