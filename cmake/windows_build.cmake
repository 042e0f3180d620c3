# The Windows build: lorvane.exe and the platform-free unit tests, cross-compiled with
# mingw-w64 (cmake/mingw-w64-x86_64.cmake) and run under Wine. scripts/setup.sh configures it
# into build-win/ after the native build, whose helpers (embed_assets, decode_icon) it uses.

list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})

set(LORVANE_HOST_TOOLS_DIR "" CACHE PATH "The native build's tools/ folder (embed_assets, decode_icon)")
if(NOT EXISTS ${LORVANE_HOST_TOOLS_DIR}/embed_assets OR NOT EXISTS ${LORVANE_HOST_TOOLS_DIR}/decode_icon)
  message(FATAL_ERROR "LORVANE_HOST_TOOLS_DIR must name the native build's tools/ folder")
endif()

# The program needs nothing beside the system's DLLs: C, C++ and thread runtimes linked in.
add_link_options(-static)
# Only what is used goes into the file: the libraries built here carry far more than we call.
add_compile_options(-ffunction-sections -fdata-sections)
add_link_options(-Wl,--gc-sections)

include(windows_dependencies)
include(webview2_sdk)

if(LORVANE_BUILD_TESTS)
  # GoogleTest from the source Debian ships for exactly this.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(target gtest gtest_main gmock gmock_main)
    target_compile_options(${target} PRIVATE -w)
  endforeach()

  # Test scripts run with Debian's Python, which has the modules the end-to-end harness uses.
  set(LORVANE_TEST_PYTHON /usr/bin/python3)

  # Every run of the tests boots one private Wine prefix, so no test sees the machine's own
  # ~/.wine or what an earlier run left behind.
  set(LORVANE_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
  set(LORVANE_WINE_ENVIRONMENT "WINEPREFIX=${LORVANE_WINE_PREFIX}" "WINEDEBUG=-all" "WINEDLLOVERRIDES=mscoree,mshtml=")
  add_test(NAME WinePrefix_Boot COMMAND bash ${PROJECT_SOURCE_DIR}/tests/wine/make_prefix.sh ${LORVANE_WINE_PREFIX})
  set_tests_properties(WinePrefix_Boot PROPERTIES FIXTURES_SETUP wine_prefix)

  # Discovering GoogleTest cases would start Wine once per case; under Wine each test
  # executable is one test that runs all its cases and prints the failures.
  function(gtest_discover_tests target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "EXTRA_ARGS")
    add_test(NAME ${target} COMMAND ${target} --gtest_brief=1 ${arg_EXTRA_ARGS})
    set_tests_properties(${target} PROPERTIES
      FIXTURES_REQUIRED wine_prefix
      ENVIRONMENT "${LORVANE_WINE_ENVIRONMENT}")
  endfunction()
endif()
