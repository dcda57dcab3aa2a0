# Runs at install time, twice: first (WG_INSTALL_MODES_STEP "begin") before
# anything is installed, last ("end") after everything. What the install
# writes gets the same modes whatever the installing umask (000 as well as a
# hardened root's 077, kept by sudo) and whatever an earlier tree held there,
# also in a packager's staged tree (DESTDIR):
# - every file it writes: 0755 when it is a program, else 0644 (CMake sets
#   its own files' modes by the rules, but the files the install scripts
#   write, and the folders made on the way, take the umask);
# - the application folder and every folder in it, the program's own: 0755;
# - every folder it makes between an installed file and the prefix, the
#   prefix, and the folders above the prefix that it makes: 0755.
# A folder that was there before (a user's ~/.local/share or ~/.local/bin,
# the system's /usr/local/share/applications) is no folder of the install's:
# it opens to no one it did not open to. From the prefix down to an installed
# file, such a folder loses write for its group and other users, so no one
# else can replace the command, the desktop entry or the policy (a sticky
# folder, where no one may replace another's files, is left alone); above the
# prefix it keeps its mode. So do the folders of the file-type database that
# the install remakes.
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
set(app "${WG_INSTALL_ROOT}/${WG_INSTALL_APPDIR}")
# The folders below the prefix, outside the application folder, that hold
# what the install writes. The last step refuses to guess about one it
# finds that is not named here.
set(WG_INSTALL_SHARED_FOLDERS bin share/applications share/mime/packages share/polkit-1/actions
    share/icons/hicolor/scalable/apps share/icons/hicolor/48x48/apps share/icons/hicolor/256x256/apps)
get_filename_component(parent "${WG_INSTALL_APPDIR}" DIRECTORY)
if(parent)
    list(APPEND WG_INSTALL_SHARED_FOLDERS "${parent}")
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
    # Which of the shared folders, and of the folders between them and the
    # prefix, are there before the install.
    set(WG_INSTALL_NOTED "${WG_INSTALL_ROOT}")
    set(WG_INSTALL_FOUND "")
    if(IS_DIRECTORY "${WG_INSTALL_ROOT}")
        list(APPEND WG_INSTALL_FOUND "${WG_INSTALL_ROOT}")
    endif()
    foreach(relative IN LISTS WG_INSTALL_SHARED_FOLDERS)
        set(folder "${WG_INSTALL_ROOT}/${relative}")
        wg_below(below "${folder}" "${WG_INSTALL_ROOT}")
        while(below)
            list(APPEND WG_INSTALL_NOTED "${folder}")
            if(IS_DIRECTORY "${folder}" OR IS_SYMLINK "${folder}")
                list(APPEND WG_INSTALL_FOUND "${folder}")
            endif()
            get_filename_component(folder "${folder}" DIRECTORY)
            wg_below(below "${folder}" "${WG_INSTALL_ROOT}")
        endwhile()
    endforeach()
    return()
endif()

set(exact "")    # made by the install or its own: 0755 folders, 0755 or 0644 files
set(narrowed "") # there before: write for group and others taken away
# Sorts a folder from the prefix down by whether the install made it.
macro(wg_sort_folder folder)
    list(FIND WG_INSTALL_NOTED "${folder}" noted)
    if(noted LESS 0)
        message(FATAL_ERROR "The install wrote into ${folder}, which cmake/InstallModes.cmake does not name "
                            "among the folders that hold what the install writes")
    endif()
    list(FIND WG_INSTALL_FOUND "${folder}" found)
    if(found LESS 0)
        list(APPEND exact "${folder}")
    else()
        list(APPEND narrowed "${folder}")
    endif()
endmacro()

# The folders above the prefix that this install made.
if(DEFINED WG_INSTALL_KEPT_ABOVE)
    get_filename_component(folder "${WG_INSTALL_ROOT}" DIRECTORY)
    wg_below(below "${folder}" "${WG_INSTALL_KEPT_ABOVE}")
    while(below)
        list(APPEND exact "${folder}")
        get_filename_component(folder "${folder}" DIRECTORY)
        wg_below(below "${folder}" "${WG_INSTALL_KEPT_ABOVE}")
    endwhile()
endif()
wg_sort_folder("${WG_INSTALL_ROOT}")
# Every installed file, found below DESTDIR (the manifest names final paths),
# and the folders between it and the prefix.
foreach(entry IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    set(file "$ENV{DESTDIR}${entry}")
    wg_below(below "${file}" "${WG_INSTALL_ROOT}")
    if(NOT below OR NOT (EXISTS "${file}" OR IS_SYMLINK "${file}"))
        continue()
    endif()
    # A link's mode is not its own: chmod would change the file it names.
    if(NOT IS_SYMLINK "${file}")
        list(APPEND exact "${file}")
    endif()
    get_filename_component(folder "${file}" DIRECTORY)
    wg_below(below "${folder}" "${WG_INSTALL_ROOT}")
    while(below)
        wg_below(inside "${folder}/" "${app}")  # the application folder or a folder in it
        if(NOT inside)
            wg_sort_folder("${folder}")
        endif()
        get_filename_component(folder "${folder}" DIRECTORY)
        wg_below(below "${folder}" "${WG_INSTALL_ROOT}")
    endwhile()
endforeach()
# The application folder is the install's alone, empty folders included.
if(IS_DIRECTORY "${app}")
    list(APPEND exact "${app}")
    file(GLOB_RECURSE entries LIST_DIRECTORIES true "${app}/*")
    foreach(entry IN LISTS entries)
        if(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
            list(APPEND exact "${entry}")
        endif()
    endforeach()
endif()
# The folders of the file-type database, remade whole with every package's types.
file(GLOB types LIST_DIRECTORIES true "${WG_INSTALL_ROOT}/share/mime/*")
foreach(entry IN LISTS types)
    if(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
        list(APPEND narrowed "${entry}")
    endif()
endforeach()
list(REMOVE_DUPLICATES exact)
list(REMOVE_DUPLICATES narrowed)
if(exact AND narrowed)
    list(REMOVE_ITEM narrowed ${exact})
endif()

find_program(WG_CHMOD chmod REQUIRED)
find_program(WG_CHOWN chown REQUIRED)
find_program(WG_FIND find REQUIRED)
find_program(WG_ID id REQUIRED)
if(exact)
    # An earlier tree's file that is up to date is not copied again: one that
    # another user owns would stay theirs to change. Owners first, as a
    # change of owner may take bits away.
    execute_process(COMMAND "${WG_ID}" -u OUTPUT_VARIABLE user OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND "${WG_FIND}" -P ${exact} -maxdepth 0 ! -user "${user}" -exec "${WG_CHOWN}" -h "${user}" -- "{}" +
                    RESULT_VARIABLE failed ERROR_VARIABLE why)
    if(failed)
        message(FATAL_ERROR "The installed files could not all be made the installing user's: ${why}")
    endif()
    # rwX: execute for a folder and for a file that is a program (its mode
    # from the rules has execute); nothing else.
    execute_process(COMMAND "${WG_CHMOD}" u=rwX,go=rX -- ${exact} RESULT_VARIABLE failed ERROR_VARIABLE why)
    if(failed)
        message(FATAL_ERROR "The installed files could not be given their modes: ${why}")
    endif()
endif()
if(narrowed)
    # Only real folders (a link's mode is its target's) without the sticky bit.
    execute_process(COMMAND "${WG_FIND}" -P ${narrowed} -maxdepth 0 -type d ! -perm -1000 -exec "${WG_CHMOD}" go-w -- "{}" +
                    RESULT_VARIABLE failed ERROR_VARIABLE why)
    if(failed)
        message(FATAL_ERROR "The folders that hold the installed files could not be closed to other users: ${why}")
    endif()
endif()
