# Runs at install time, twice: first (WG_INSTALL_MODES_STEP "begin") before
# anything is installed, last ("end") after everything. The installed tree
# must open to every user whatever the installing umask (a hardened root's
# 027 or 077, kept by sudo): what install() copies gets its modes from the
# rules, but the folders made on the way to an installed file and the files
# the install scripts write take the umask. The last step gives group and
# others read, and execute where the owner has it (chmod go+rX, which takes no
# bit away), to every file the install wrote, to every folder between the
# prefix and those files and inside the application folder, and to the prefix
# and the folders above it that the install made. Folders that were there
# before the prefix are left as their owner set them.
cmake_policy(VERSION 3.25)
# Whether `path` lies below the folder `above` (no pattern: a prefix may hold any character).
function(wg_below out path above)
    string(LENGTH "${above}/" length)
    string(SUBSTRING "${path}" 0 ${length} start)
    if(start STREQUAL "${above}/")
        set(${out} TRUE PARENT_SCOPE)
    else()
        set(${out} FALSE PARENT_SCOPE)
    endif()
endfunction()
set(WG_INSTALL_ROOT "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
if(NOT DEFINED WG_INSTALL_APPDIR)
    set(WG_INSTALL_APPDIR "lib/wyrmgate")
endif()

if(WG_INSTALL_MODES_STEP STREQUAL "begin")
    # The nearest folder that exists now: everything below it on the way to
    # the prefix is the install's own.
    set(WG_INSTALL_KEPT_ABOVE "${WG_INSTALL_ROOT}")
    while(NOT IS_DIRECTORY "${WG_INSTALL_KEPT_ABOVE}")
        get_filename_component(parent "${WG_INSTALL_KEPT_ABOVE}" DIRECTORY)
        if(parent STREQUAL WG_INSTALL_KEPT_ABOVE)
            break()
        endif()
        set(WG_INSTALL_KEPT_ABOVE "${parent}")
    endwhile()
    return()
endif()

set(paths "")
# The prefix and the folders above it that this install made.
if(DEFINED WG_INSTALL_KEPT_ABOVE)
    set(folder "${WG_INSTALL_ROOT}")
    wg_below(below "${folder}" "${WG_INSTALL_KEPT_ABOVE}")
    while(below)
        list(APPEND paths "${folder}")
        get_filename_component(folder "${folder}" DIRECTORY)
        wg_below(below "${folder}" "${WG_INSTALL_KEPT_ABOVE}")
    endwhile()
endif()
# Every installed file (the scripts' files are in the manifest too) and the
# folders between it and the prefix.
foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    wg_below(below "${file}" "${WG_INSTALL_ROOT}")
    if(NOT below OR NOT (EXISTS "${file}" OR IS_SYMLINK "${file}"))
        continue()
    endif()
    # A link's mode is not its own: chmod would change the file it names.
    if(NOT IS_SYMLINK "${file}")
        list(APPEND paths "${file}")
    endif()
    get_filename_component(folder "${file}" DIRECTORY)
    wg_below(below "${folder}" "${WG_INSTALL_ROOT}")
    while(below)
        list(APPEND paths "${folder}")
        get_filename_component(folder "${folder}" DIRECTORY)
        wg_below(below "${folder}" "${WG_INSTALL_ROOT}")
    endwhile()
endforeach()
# The application folder is the install's alone, empty folders included.
set(app "${WG_INSTALL_ROOT}/${WG_INSTALL_APPDIR}")
if(IS_DIRECTORY "${app}")
    list(APPEND paths "${app}")
    file(GLOB_RECURSE inside LIST_DIRECTORIES true "${app}/*")
    foreach(entry IN LISTS inside)
        if(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
            list(APPEND paths "${entry}")
        endif()
    endforeach()
endif()
list(REMOVE_DUPLICATES paths)
if(paths)
    find_program(WG_CHMOD chmod REQUIRED)
    execute_process(COMMAND "${WG_CHMOD}" go+rX -- ${paths} RESULT_VARIABLE failed ERROR_VARIABLE why)
    if(failed)
        message(FATAL_ERROR "The installed files could not be opened to every user: ${why}")
    endif()
endif()
