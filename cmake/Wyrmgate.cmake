# Shared build helpers: one static library per area, sources found by folder.

set(WG_COMMON_DEFINITIONS
    QT_NO_CAST_FROM_BYTEARRAY
    QT_RESTRICTED_CAST_FROM_ASCII
    QT_NO_URL_CAST_FROM_STRING)

function(wg_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

# wg_add_library(<name> DIR <folder> [RECURSE] [DEPS <targets>...] [PCH <headers>...])
# Every .cpp, .h and .ui in the folder belongs to the library, so adding a file
# needs no edit here.
function(wg_add_library name)
    cmake_parse_arguments(ARG "RECURSE" "DIR" "DEPS;PCH" ${ARGN})
    if(ARG_RECURSE)
        set(glob GLOB_RECURSE)
    else()
        set(glob GLOB)
    endif()
    file(${glob} sources CONFIGURE_DEPENDS
        "${ARG_DIR}/*.cpp" "${ARG_DIR}/*.h" "${ARG_DIR}/*.ui" "${ARG_DIR}/*.qrc")
    if(NOT sources)
        # An area whose first sources have not landed yet: keep its name usable.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}/src")
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
        return()
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_compile_definitions(${name} PUBLIC ${WG_COMMON_DEFINITIONS})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    set_target_properties(${name} PROPERTIES AUTOUIC_SEARCH_PATHS "${ARG_DIR}")
    wg_warnings(${name})
    if(ARG_PCH)
        target_precompile_headers(${name} PRIVATE ${ARG_PCH})
    endif()
endfunction()

set(WG_PCH_CORE <QString> <QByteArray> <QList> <QHash> <QMap> <QVariant> <QDateTime>
    <QFile> <QDir> <QFileInfo> <memory> <optional> <vector> <functional>)
set(WG_PCH_GUI ${WG_PCH_CORE} <QWidget> <QMainWindow> <QDialog> <QPushButton> <QLabel>)

# wg_add_test(<name> DIR <folder> LIBS <targets>...)
# One test executable per subsystem; GoogleTest cases are listed to ctest one by one.
function(wg_add_test name)
    cmake_parse_arguments(ARG "" "DIR" "LIBS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp" "${ARG_DIR}/*.h" "${ARG_DIR}/*.ui")
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE wg_test_support ${ARG_LIBS} GTest::gtest GTest::gmock)
    wg_warnings(${name})
    target_precompile_headers(${name} REUSE_FROM wg_test_support)
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
