# The Windows build's tests: GoogleTest built from Debian's sources with the
# cross compiler; every test program runs under Wine (the toolchain's
# emulator).

set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_CURRENT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Fixtures that need only the core, and the raw station over Winsock; the ones
# that drive POSIX processes, the routed fake station (cpp-httplib with OpenSSL)
# and terminals stay in the Linux build.
set(TARVOX_TEST_SUPPORT_SOURCES
  support/conformance_suite.cpp support/crash_proof.cpp support/crash_states.cpp
  support/disk_fixtures_windows.cpp support/fault_platform.cpp support/hook_platform.cpp
  support/raw_station.cpp support/recording_platform.cpp support/restore_home.cpp
  support/station_socket_windows.cpp support/stub_program_windows.cpp support/temp_home.cpp)
add_library(tarvox_test_support STATIC ${TARVOX_TEST_SUPPORT_SOURCES})
target_include_directories(tarvox_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(tarvox_test_support PUBLIC tarvox_shell gtest gmock)
target_compile_definitions(tarvox_test_support PUBLIC
  TARVOX_DEFAULT_CONFORMANCE_DIR="${CMAKE_SOURCE_DIR}/../shared/testdata"
  TARVOX_BINARY="$<TARGET_FILE:tarvox-connect-console>"
  TARVOX_TEST_HELPER_DIR="${CMAKE_CURRENT_BINARY_DIR}")

# Small Windows programs that tests start as separate processes.
file(GLOB TARVOX_WINDOWS_TEST_HELPERS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/windows/helpers/*.cpp)
set(TARVOX_TEST_HELPER_TARGETS)
foreach(helper_source ${TARVOX_WINDOWS_TEST_HELPERS})
  get_filename_component(helper_name ${helper_source} NAME_WE)
  add_executable(${helper_name} ${helper_source})
  target_link_libraries(${helper_name} PRIVATE tarvox_core)
  list(APPEND TARVOX_TEST_HELPER_TARGETS ${helper_name})
endforeach()

# Of the Linux build's tests only the portable in-process ones run here
# (tests/unit/); tests/windows/ holds this build's own. The folder is the label.
foreach(folder unit windows)
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*_test.cpp)
  foreach(test_source ${test_sources})
    get_filename_component(test_name ${test_source} NAME_WE)
    add_executable(${test_name} ${test_source})
    target_link_libraries(${test_name} PRIVATE tarvox_test_support gtest_main)
    add_dependencies(${test_name} tarvox-connect-console ${TARVOX_TEST_HELPER_TARGETS})
    # One Wine process per program, not one per test case: starting a Windows
    # program under Wine costs far more than most of its cases. A failure shows
    # the program's whole output, failing cases named.
    add_test(NAME ${test_name} COMMAND ${test_name})
    set_tests_properties(${test_name} PROPERTIES TIMEOUT 600 LABELS ${folder})
  endforeach()
endforeach()

# The Windows clients' missing system DLL under Wine (tests/clients/wine), for
# the Linux build's Wine tests of the real clients: a test-only file of this
# build folder, which no package takes.
add_library(bcryptprimitives SHARED ${CMAKE_CURRENT_SOURCE_DIR}/clients/wine/bcryptprimitives.cpp)
set_target_properties(bcryptprimitives PROPERTIES PREFIX "")
target_link_libraries(bcryptprimitives PRIVATE bcrypt)

include(webview2_standin.cmake)
