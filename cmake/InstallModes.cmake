# Runs at install time, twice: first (WG_INSTALL_MODES_STEP "begin") before
# anything is installed, last ("end") after everything; the wg-install-modes
# tool (src/platform/installmodes) does the work by handles, never through a
# link, with no shell, pattern or argument list that grows with the tree.
# - begin: refuses a root (DESTDIR and the prefix) that another user or group
#   may change, or that has a folder above it they may change; makes what is
#   missing of it; takes the install's lock in it (a second install of the
#   root waits for the first to end); notes the way to it and which folders
#   are there (by device and inode) below it where the install writes and the application folder's
#   own folders, and whether the desktop's caches were there; closes the
#   application folder and its own folders (0755, the
#   installing user's) before anything in them changes, taking away what of
#   another user's is in those folders (the install writes it anew); then
#   puts the removal (Tools/Uninstall, this very tool) and its record in
#   place, the record naming every file the install is to write
#   (cmake/InstallPlan.cmake) and every folder on their way that is not
#   there yet, so an install that stops part-way is removed whole. A default
#   access list that hands others write to what is made, at the root or
#   below it, and a missing folder in one others may add names to, are
#   refused.
# - end: from the very root "begin" opened (any change on the way to it is
#   refused) and from CMake's manifest of what this install wrote (final paths; the
#   scripts' files included, cmake/InstallFiles.cmake), every file (never
#   one of another user's, which is refused) gets 0755
#   when it is a program, else 0644, and the installing user as owner, no
#   access list; so does the file-type database the install remade; every
#   folder the install made and every folder of the
#   application folder on the way gets 0755. A folder that was there before
#   (a user's ~/.local/share, the system's /usr/local/bin) keeps its mode and
#   owner exactly, and so does what the program itself keeps in its
#   application folder (packages, installers). A link below the prefix that
#   was not there before, where the install writes, is refused, and so is a
#   file written, or a folder made beside the way, that the plan does not
#   name. It writes the record of the install anew (Tools/Uninstall.list: the files written, the folders made,
#   an earlier install's too) that Tools/Uninstall removes by.
cmake_policy(VERSION 3.25)
set(WG_INSTALL_ROOT "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
if(NOT DEFINED WG_INSTALL_APPDIR)
    set(WG_INSTALL_APPDIR "lib/wyrmgate")
endif()
if(WG_INSTALL_MODES_STEP STREQUAL "begin")
    # CMake's manifest is a list: a path holding its separator would name other files.
    string(FIND "${WG_INSTALL_ROOT}" ";" semicolon)
    if(NOT semicolon EQUAL -1)
        message(FATAL_ERROR "The install's root \"${WG_INSTALL_ROOT}\" holds a \";\", which CMake's lists of "
                            "installed files cannot hold: nothing was installed. Install into a prefix without one "
                            "(a link of yours without \";\" that leads to the folder will do).")
    endif()
    # CMake makes a backslash in a path a folder separator of its own: it would write elsewhere.
    string(FIND "${WG_INSTALL_ROOT}" "\\" backslash)
    if(NOT backslash EQUAL -1)
        message(FATAL_ERROR "The install's root \"${WG_INSTALL_ROOT}\" holds a \"\\\", which CMake takes for a "
                            "folder separator: nothing was installed. Install into a prefix without one (a link of "
                            "yours without \"\\\" that leads to the folder will do).")
    endif()
    # Every file the install writes (cmake/InstallPlan.cmake): the folders on
    # their way that are there keep their modes, and the removal's record
    # names them all before the first is written.
    set(folders "")
    foreach(written IN LISTS WG_INSTALL_PLAN)
        list(APPEND folders "file:${written}")
    endforeach()
    # What the install's tools remake in place: the file-type database, whose
    # folders that are there keep their modes, and the desktop's caches, each
    # noted as there or not so the removal remakes one that was there
    # (another package's too) rather than removing it.
    if("$ENV{DESTDIR}" STREQUAL "")
        foreach(database IN LISTS WG_INSTALL_DATABASES)
            string(SUBSTRING "${database}" 0 1 kind)
            string(SUBSTRING "${database}" 2 -1 relative)
            if(kind STREQUAL "T")
                list(APPEND folders "tree:${relative}")
            else()
                list(APPEND folders "cache:${relative}")
            endif()
        endforeach()
    endif()
    list(APPEND folders "own:${WG_INSTALL_APPDIR}")
    foreach(own IN LISTS WG_INSTALL_OWN_FOLDERS)
        list(APPEND folders "own:${WG_INSTALL_APPDIR}/${own}")
    endforeach()
    # The step waits while another install of this prefix runs: said first,
    # since its own words come only once it has ended.
    message(STATUS "Taking the install's lock ${WG_INSTALL_ROOT}/.wyrmgate-install.lock: an install of this prefix "
                   "under way is waited for")
    execute_process(COMMAND "${WG_INSTALL_MODES_TOOL}" begin "${WG_INSTALL_ROOT}" ${folders}
                    OUTPUT_VARIABLE WG_INSTALL_NOTES RESULT_VARIABLE failed ERROR_VARIABLE why)
    if(NOT failed EQUAL 0)
        if(why STREQUAL "")
            set(why "the modes step stopped (${failed})")
        endif()
        message(FATAL_ERROR "The install's folders could not be looked at or closed to other users, or its removal "
                            "not put in place: ${why}")
    endif()
    # What the start took away of another user's in the program's own folders.
    if(NOT why STREQUAL "")
        string(STRIP "${why}" why)
        message(STATUS "${why}")
    endif()
    message(STATUS "Installing: ${WG_INSTALL_ROOT}/${WG_INSTALL_APPDIR}/Tools/Uninstall")
    message(STATUS "The removal Tools/Uninstall and its record are in place: should the install stop part-way, "
                   "it removes what was written")
    return()
endif()

if(NOT WG_INSTALL_NOTES)
    message(FATAL_ERROR "The install's modes step did not begin")
endif()
set(app "${WG_INSTALL_ROOT}/${WG_INSTALL_APPDIR}")
set(list "A ${app}\nD ${app}\n")
foreach(own IN LISTS WG_INSTALL_OWN_FOLDERS)
    string(APPEND list "D ${app}/${own}\n")
endforeach()
foreach(remade IN LISTS WG_INSTALL_REMADE)
    string(SUBSTRING "${remade}" 0 1 kind)
    string(SUBSTRING "${remade}" 2 -1 relative)
    string(APPEND list "${kind} ${WG_INSTALL_ROOT}/${relative}\n")
endforeach()
file(WRITE "${WG_INSTALL_NOTES}/list" "${list}")
# The manifest as one string: split by the tool on ";" alone, as CMake's list
# rules would take a "[" or a "\" in the prefix for more than a name.
file(WRITE "${WG_INSTALL_NOTES}/manifest" "${CMAKE_INSTALL_MANIFEST_FILES}")
execute_process(COMMAND "${WG_INSTALL_MODES_TOOL}" end "${WG_INSTALL_NOTES}" "${WG_INSTALL_ROOT}" "${WG_INSTALL_NOTES}/list"
                RESULT_VARIABLE failed ERROR_VARIABLE why)
file(REMOVE_RECURSE "${WG_INSTALL_NOTES}")
# The removal and the record of the install it reads, written by the tool.
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_PREFIX}/${WG_INSTALL_APPDIR}/Tools/Uninstall"
     "${CMAKE_INSTALL_PREFIX}/${WG_INSTALL_APPDIR}/Tools/Uninstall.list")
if(NOT failed EQUAL 0)
    if(why STREQUAL "")
        set(why "the modes step stopped (${failed})")
    endif()
    message(FATAL_ERROR "The installed files could not all be given their modes and owner: ${why}")
endif()
