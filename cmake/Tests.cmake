# Decides whether the test suite is built: sets TB_TESTS_ENABLED and finds GoogleTest for it.
string(TOUPPER "${TB_BUILD_TESTS}" tb_tests_choice)
set(TB_TESTS_ENABLED OFF)
# A cross build's target has no GoogleTest package of its own: GoogleTest is then built from its
# sources with the project's compiler (libgtest-dev installs them in /usr/src/googletest).
set(TB_GTEST_SOURCE_DIR "" CACHE PATH
    "GoogleTest sources to build with the project (for a cross build), instead of its package")
if(TB_GTEST_SOURCE_DIR AND NOT tb_tests_choice STREQUAL "OFF")
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(${TB_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    # GoogleTest 1.11 and later name their targets so themselves.
    if(NOT TARGET GTest::gtest)
        add_library(GTest::gtest ALIAS gtest)
        add_library(GTest::gtest_main ALIAS gtest_main)
    endif()
    set(TB_TESTS_ENABLED ON)
elseif(tb_tests_choice STREQUAL "AUTO")
    find_package(GTest QUIET)
    if(GTest_FOUND)
        set(TB_TESTS_ENABLED ON)
    else()
        message(STATUS "GoogleTest not found: the tests are off (install libgtest-dev to "
                       "build them)")
    endif()
elseif(TB_BUILD_TESTS)
    find_package(GTest)
    if(NOT GTest_FOUND)
        message(FATAL_ERROR "TB_BUILD_TESTS is ON but GoogleTest was not found: install "
                            "libgtest-dev, or configure with -DTB_BUILD_TESTS=OFF")
    endif()
    set(TB_TESTS_ENABLED ON)
else()
    message(STATUS "TB_BUILD_TESTS is OFF: the tests are off")
endif()
