# Component helpers.
#
# Each directory under src/ is one component: a static library named like the
# directory, built from every .cpp beside its CMakeLists.txt, with its tests
# in tests/ (every tests/*.cpp is linked into one GoogleTest binary).
#
#   tavrin_component(NAME json DEPS base)             # public deps
#   tavrin_component(NAME gpu DEPS base PRIVATE_DEPS epoxy::epoxy)
#   tavrin_component(NAME app EXCLUDE main.cpp DEPS ...)  # library without main
#   tavrin_component(NAME tavrin-client EXECUTABLE NO_GLOB SOURCES main.cpp DEPS app)
#   tavrin_tests(NAME json DEPS extra_libs... [GL] [ENGINE])   # GL: runs under a display;
#                                   # ENGINE: kept at TAVRIN_TEST_ENGINE_OPT (below)
#   NO_UNITY on either: compile this target file by file (see below)
#
# Warnings are on for our own code and treated as errors.
#
# Build time (the cold build must stay small as the tree grows):
#   * Unity builds (TAVRIN_UNITY, on by default): each library and each test
#     binary is compiled as one or a few large translation units
#     (TAVRIN_UNITY_BATCH files each). A target whose
#     .cpp files define the same file-local name (anonymous namespace,
#     `static`, namespace-scope helper types) in two files cannot be merged:
#     the names would collide or, worse, quietly become overloads of each
#     other. Such targets are listed in TAVRIN_NO_UNITY below, or pass
#     NO_UNITY to tavrin_component/tavrin_tests; where only a file or two
#     collide, TAVRIN_UNITY_APART compiles just those files on their own and
#     merges the rest. A new component must build both ways;
#     `-DTAVRIN_UNITY=OFF` builds every file on its own (and so also shows a
#     file that forgot an #include it needs).
#   * Precompiled headers (TAVRIN_PCH, on by default): one header set for the
#     libraries (the standard headers most of them include, and fmt) and one
#     for the test binaries (the same plus GoogleTest and gmock), each built
#     once and reused by every target (REUSE_FROM), so all targets must keep
#     the flags of the two donor targets made in tavrin_add_components.
#   * ccache coexists with the precompiled headers through
#     CCACHE_SLOPPINESS (set in the compiler launcher, top CMakeLists.txt).

set(TAVRIN_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)

option(TAVRIN_UNITY "Build libraries and test binaries as unity builds" ON)
# The test binaries alone built file by file (the libraries stay merged):
# a test file that leans on a name or an #include another file of its unit
# supplies shows here, at a fraction of a whole build without unity units.
# scripts/check-unity-off.sh builds every test binary this way.
option(TAVRIN_UNITY_TESTS "Build the test binaries as unity builds (with TAVRIN_UNITY)" ON)
# Files per merged unit. Every unit pays for its headers once (parsing, the
# templates they instantiate, and for a test binary GoogleTest's own share,
# about a second even for an empty file), and that is most of what a unit
# of 8 files costs: at 32 nearly every target is one unit, and the cold
# build spends about a fifth less than at 8 (the largest units take about a
# minute and under 2 GB). A smaller size rebuilds less after an edit of one
# .cpp file, at the price of the cold build.
set(TAVRIN_UNITY_BATCH 32 CACHE STRING "Files per merged unit of a unity build")
option(TAVRIN_PCH "Use precompiled headers for the standard library, fmt and GoogleTest" ON)
# Test binaries are compiled at this level (their precompiled header too):
# GoogleTest's expansions cost twice as long at -O2 as at -O1, and the tests
# spend their time in the libraries, which keep the build type's level.
# The CI build type compiles them at -O0 (a fifth less than -O1 for a test
# unit; the program runs and the libraries keep -O1). Empty keeps the build
# type's level everywhere.
if(CMAKE_BUILD_TYPE STREQUAL "CI")
  set(tavrin_test_opt_default "-O0")
else()
  set(tavrin_test_opt_default "-O1")
endif()
set(TAVRIN_TEST_OPT "${tavrin_test_opt_default}" CACHE STRING "Optimisation flag of the test binaries (empty: the build type's)")
# Test binaries that pass ENGINE to tavrin_tests keep this level whatever
# TAVRIN_TEST_OPT says: the code they exercise is mostly templates that are
# compiled into the tests themselves (the table's trees, the JSON reader's
# records, the diagram's ordering), and at -O0 their long checks ran up to
# fourteen times slower (23.8 s for one case of the table's). Empty: the
# build type's level.
set(TAVRIN_TEST_ENGINE_OPT "-O1" CACHE STRING "Optimisation flag of the ENGINE test binaries (empty: the build type's)")

# Targets (library names, and <name>_tests for test binaries) whose .cpp
# files reuse one file-local name in two files, so they are built file by
# file. Keep the reason beside each entry; drop an entry once its files no
# longer collide.
# (dashboard, dashboard-gfx, tavrin-client-lib and their tests are merged in
# groups that keep such files apart: cmake/unity_targets.cmake.)
set(TAVRIN_NO_UNITY
)

# Files compiled on their own while the rest of their target is merged:
# <target>:<path under the component's directory>, each beside the name it
# shares with another file of the target (which one keeps the name in the
# merged units). Drop an entry once the name is no longer shared.
set(TAVRIN_UNITY_APART
  json:error.cpp                            # is_plain_integer (reader.cpp)
  json_tests:tests/shared_rules_test.cpp    # Pair (record_test.cpp)
  table_tests:tests/header_test.cpp         # kSep (build_test.cpp)
  table_tests:tests/view_state_test.cpp     # kSep (build_test.cpp)
  ui-shell_tests:tests/frame_tick_test.cpp  # Hooks, Content (shell_window_test.cpp, windows_test.cpp)
  ui-shell_tests:tests/windows_test.cpp     # Hooks, Content (shell_window_test.cpp)
  dashboard:direct.cpp                      # Clock (dashboard::Clock in viewer.hpp)
  tavrin-client-lib_tests:tests/first_frame_run_gl_test.cpp  # Xlib's macros (None, Status, Bool, Success)
  hub:pane_paint.cpp                        # faded (composer.cpp)
  hub:rail_popups.cpp                       # all (rail_paint.cpp)
  hub_tests:tests/pane_test.cpp             # Demo (mock_test.cpp, widgets_golden_test.cpp)
  hub_tests:tests/scan_test.cpp             # item (model_test.cpp)
)

# The components whose units compile in the heavy job pool
# (cmake/unity_targets.cmake); they are added first.
set(TAVRIN_HEAVY_COMPONENTS tavrin-client)

# Standard headers included by most of our translation units (see
# scripts/header-deps.py), plus fmt. Only headers that rarely change belong
# here: a change rebuilds everything.
set(TAVRIN_PCH_HEADERS
  <algorithm> <array> <cmath> <cstddef> <cstdint> <cstring> <expected>
  <functional> <map> <memory> <optional> <span> <string> <string_view>
  <system_error> <tuple> <unordered_map> <utility> <variant> <vector>
  <fmt/format.h>)
set(TAVRIN_TEST_PCH_HEADERS ${TAVRIN_PCH_HEADERS}
  <gtest/gtest.h> <gmock/gmock.h>)

# Unity build and precompiled header for one of our targets. kind is LIB or
# TESTS; name is the target.
function(tavrin_build_speedups target kind no_unity)
  list(FIND TAVRIN_NO_UNITY ${target} listed)
  set(unity_kind ON)
  if(kind MATCHES "TESTS$" AND NOT TAVRIN_UNITY_TESTS)
    set(unity_kind OFF)
  endif()
  if(TAVRIN_UNITY AND unity_kind AND NOT no_unity AND listed EQUAL -1)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TAVRIN_UNITY_BATCH})
    foreach(entry ${TAVRIN_UNITY_APART})
      if(entry MATCHES "^${target}:(.+)$")
        set(file ${CMAKE_CURRENT_SOURCE_DIR}/${CMAKE_MATCH_1})
        if(NOT EXISTS ${file})
          message(WARNING "TAVRIN_UNITY_APART names ${entry}, which does not exist")
          continue()
        endif()
        set_source_files_properties(${file} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endif()
  if(TAVRIN_PCH)
    # GCC drops a precompiled header when a macro the donor was compiled
    # with is missing, and fmt's (FMT_SHARED) is one the header reads: every
    # user gets it, whether or not it links fmt itself.
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:fmt::fmt,INTERFACE_COMPILE_DEFINITIONS>)
    if(kind STREQUAL "TESTS")
      target_precompile_headers(${target} REUSE_FROM tavrin_pch_tests)
    elseif(kind STREQUAL "ENGINE_TESTS")
      target_precompile_headers(${target} REUSE_FROM ${TAVRIN_PCH_ENGINE_TESTS})
    else()
      target_precompile_headers(${target} REUSE_FROM tavrin_pch_lib)
    endif()
  endif()
endfunction()

# One donor: an object library over an empty file whose precompiled header
# (`headers`) its users reuse; `libs` bring the headers' include paths and
# macros, the options are the users' own.
function(tavrin_pch_donor name stub headers libs)
  add_library(${name} OBJECT ${stub})
  target_include_directories(${name} PRIVATE ${TAVRIN_ROOT}/src)
  target_compile_options(${name} PRIVATE ${TAVRIN_WARNINGS} ${ARGN})
  target_link_libraries(${name} PRIVATE ${libs})
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

# The donor targets whose precompiled headers every library and test binary
# reuse (the libraries', the tests' and, at a level of their own, the ENGINE
# tests'). Their flags are the ones our targets compile with.
function(tavrin_pch_donors)
  if(NOT TAVRIN_PCH)
    return()
  endif()
  set(stub ${CMAKE_BINARY_DIR}/tavrin_pch_stub.cpp)
  if(NOT EXISTS ${stub})
    file(WRITE ${stub} "// Compiles the shared precompiled header once.\n")
  endif()
  tavrin_pch_donor(tavrin_pch_lib ${stub} "${TAVRIN_PCH_HEADERS}" fmt::fmt)
  if(TAVRIN_BUILD_TESTS)
    set(test_libs fmt::fmt GTest::gtest GTest::gmock)
    tavrin_pch_donor(tavrin_pch_tests ${stub} "${TAVRIN_TEST_PCH_HEADERS}" "${test_libs}" ${TAVRIN_TEST_OPT})
    # The ENGINE test binaries' own donor, when their level differs.
    if(TAVRIN_TEST_ENGINE_OPT STREQUAL TAVRIN_TEST_OPT)
      set(TAVRIN_PCH_ENGINE_TESTS tavrin_pch_tests PARENT_SCOPE)
    else()
      tavrin_pch_donor(tavrin_pch_engine_tests ${stub} "${TAVRIN_TEST_PCH_HEADERS}" "${test_libs}"
                       ${TAVRIN_TEST_ENGINE_OPT})
      set(TAVRIN_PCH_ENGINE_TESTS tavrin_pch_engine_tests PARENT_SCOPE)
    endif()
  endif()
endfunction()

# Test runs under AddressSanitizer keep LeakSanitizer's check on. Its
# suppressions name only the functions through which system libraries make
# the once-only allocations they leave for the process's end
# (cmake/lsan-suppressions.txt), never a whole library; a leak in our code,
# also of an object a library made for us, still fails its test. Every test gets it through TAVRIN_TEST_ENVIRONMENT
# (a PROPERTIES list for gtest_discover_tests: empty, or ENVIRONMENT and the
# value).
#
# fast_unwind_on_malloc=0: the suppressions name functions, which only a
# full unwind of each allocation's stack reaches (the frame-pointer unwinder
# stops in the first system library).
#
# intercept_tls_get_addr=0: the sanitizer runtime of GCC 12 records the
# thread-local blocks of libraries opened at run time (Mesa's LLVM) from its
# __tls_get_addr hook, and takes a block that begins 16 bytes into a page for
# the layout of glibc before 2.25, reading the heap chunk header before it as
# the block's start and size. The leak check at exit then scans that made-up
# range and dies ("LeakSanitizer has encountered a fatal error") in whichever
# test the block happens to land there. Nothing is lost without the hook: the
# blocks are heap blocks the dynamic loader allocates, which LeakSanitizer
# counts as live, so what they point at stays reachable
# (tools/test-support/tests: what a closed library holds in its thread storage
# is no leak; a block right after its chunk header ends the run cleanly).
#
# UndefinedBehaviorSanitizer reports and carries on (the checks are built
# recoverable), so a report in a test that still passes would go unseen: the
# runs set halt_on_error=1, and the first report ends the process with a
# failure, its stack printed (print_stacktrace=1). The runs take it through
# ENVIRONMENT_MODIFICATION, which leaves ENVIRONMENT to the leak options and
# reaches the programs a test starts (the fake back-end, which carries no
# built-in defaults, and the client).
#
# Under ThreadSanitizer the runs read cmake/tsan-suppressions.txt, which
# leaves out only the GL driver's own synchronisation, and set
# halt_on_error=1: the first report ends the process there, with exit code
# 66 and its stack. Without it a report only changed the exit code at a
# normal exit, and it went unseen where that code is not the verdict: a
# process that ends through _Exit (the scripted client's death-test child,
# ui-shell's set-up failure) leaves with its own code; a death test's child
# is judged by its matcher, its output kept in the parent; a test whose output
# carries gtest's "[  SKIPPED ]" line counts as skipped whatever its exit code
# (a report now ends the test before that line; one in the process's exit
# after it still counts as a skip).
#
# Both files and the leak option are also built into every binary
# (tavrin_sanitizer_defaults below), so a sanitizer-built client started by
# hand checks, and exits, as the test runs do.
set(TAVRIN_LSAN_SUPPRESSIONS "${CMAKE_CURRENT_LIST_DIR}/lsan-suppressions.txt")
set(TAVRIN_TSAN_SUPPRESSIONS "${CMAKE_CURRENT_LIST_DIR}/tsan-suppressions.txt")
set(TAVRIN_TEST_ENVIRONMENT "")
# A test's time limit. The sanitizers run the code several times slower (the
# program runs most: every frame is drawn by the instrumented client), so
# their builds give each test three times as long.
set(TAVRIN_TEST_TIMEOUT 300)
if(TAVRIN_SANITIZE)
  set(TAVRIN_TEST_TIMEOUT 900)
endif()
if(TAVRIN_SANITIZE MATCHES "address")
  set(TAVRIN_TEST_ENVIRONMENT ENVIRONMENT
      "LSAN_OPTIONS=suppressions=${TAVRIN_LSAN_SUPPRESSIONS}:print_suppressions=0:intercept_tls_get_addr=0:fast_unwind_on_malloc=0")
endif()
if(TAVRIN_SANITIZE MATCHES "thread")
  set(TAVRIN_TEST_ENVIRONMENT ENVIRONMENT "TSAN_OPTIONS=suppressions=${TAVRIN_TSAN_SUPPRESSIONS}:halt_on_error=1")
endif()
if(TAVRIN_SANITIZE MATCHES "undefined")
  list(APPEND TAVRIN_TEST_ENVIRONMENT ENVIRONMENT_MODIFICATION "UBSAN_OPTIONS=set:halt_on_error=1:print_stacktrace=1")
endif()

# The sanitizers' built-in defaults (cmake/sanitizer_defaults.cpp.in) for one
# executable; nothing without -DTAVRIN_SANITIZE.
function(tavrin_sanitizer_defaults target)
  if(NOT TAVRIN_SANITIZE MATCHES "address|thread|undefined")
    return()
  endif()
  if(NOT TARGET tavrin_sanitizer_defaults)
    file(READ ${TAVRIN_LSAN_SUPPRESSIONS} TAVRIN_LSAN_SUPPRESSIONS_TEXT)
    file(READ ${TAVRIN_TSAN_SUPPRESSIONS} TAVRIN_TSAN_SUPPRESSIONS_TEXT)
    set(generated ${CMAKE_BINARY_DIR}/generated/sanitizer_defaults.cpp)
    configure_file(${TAVRIN_ROOT}/cmake/sanitizer_defaults.cpp.in ${generated} @ONLY)
    set_property(DIRECTORY ${TAVRIN_ROOT} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 ${TAVRIN_LSAN_SUPPRESSIONS} ${TAVRIN_TSAN_SUPPRESSIONS})
    add_library(tavrin_sanitizer_defaults OBJECT ${generated})
  endif()
  target_link_libraries(${target} PRIVATE tavrin_sanitizer_defaults)
  # Under AddressSanitizer the binary's own __register_frame and
  # __deregister_frame take the GL driver's JIT registrations (see
  # sanitizer_defaults.cpp.in): exported, so libLLVM's calls bind to them.
  if(TAVRIN_SANITIZE MATCHES "address")
    target_link_options(${target} PRIVATE LINKER:--export-dynamic-symbol=__register_frame
                        LINKER:--export-dynamic-symbol=__deregister_frame)
  endif()
endfunction()

# The suppressions can only match a library that is still mapped when the
# check runs at exit: under AddressSanitizer every test binary links
# tools/test-support/keep_loaded.cpp, whose dlclose keeps the library mapped
# (the GL driver and the modules SDL's video driver opens and closes within a
# test). The binary must export its dlclose so that libraries opened at run
# time call it too.
function(tavrin_test_support_objects)
  if(TAVRIN_SANITIZE MATCHES "address" AND TAVRIN_BUILD_TESTS)
    add_library(tavrin_keep_loaded OBJECT ${TAVRIN_ROOT}/tools/test-support/keep_loaded.cpp)
    target_compile_options(tavrin_keep_loaded PRIVATE ${TAVRIN_WARNINGS})
  endif()
endfunction()

function(tavrin_test_support target)
  tavrin_sanitizer_defaults(${target})
  if(NOT TAVRIN_SANITIZE MATCHES "address")
    return()
  endif()
  target_link_libraries(${target} PRIVATE tavrin_keep_loaded ${CMAKE_DL_LIBS})
  target_link_options(${target} PRIVATE LINKER:--export-dynamic-symbol=dlclose)
endfunction()

function(tavrin_add_components)
  if(TAVRIN_COMPONENTS)
    set(dirs ${TAVRIN_COMPONENTS})
  else()
    file(GLOB children RELATIVE ${TAVRIN_ROOT}/src ${TAVRIN_ROOT}/src/*)
    set(dirs "")
    foreach(child ${children})
      if(IS_DIRECTORY ${TAVRIN_ROOT}/src/${child} AND EXISTS ${TAVRIN_ROOT}/src/${child}/CMakeLists.txt)
        list(APPEND dirs ${child})
      endif()
    endforeach()
  endif()
  # The components of the heaviest units come first (TAVRIN_HEAVY_TARGETS,
  # cmake/unity_targets.cmake): Ninja starts the compiles that are ready in
  # the order the build file lists them, and those units, held to a few at
  # a time, must start at once rather than end the build as its tail.
  foreach(first IN LISTS TAVRIN_HEAVY_COMPONENTS)
    list(FIND dirs ${first} at)
    if(NOT at EQUAL -1)
      list(REMOVE_AT dirs ${at})
      list(PREPEND dirs ${first})
    endif()
  endforeach()
  tavrin_pch_donors()
  tavrin_test_support_objects()
  # Components may be added in any order: CMake resolves target names at
  # generate time.
  foreach(dir ${dirs})
    add_subdirectory(${TAVRIN_ROOT}/src/${dir} ${CMAKE_BINARY_DIR}/src/${dir})
  endforeach()
endfunction()

function(tavrin_component)
  cmake_parse_arguments(C "EXECUTABLE;NO_GLOB;NO_UNITY" "NAME" "DEPS;PRIVATE_DEPS;SOURCES;EXCLUDE" ${ARGN})
  set(srcs "")
  if(NOT C_NO_GLOB)
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  endif()
  foreach(x ${C_EXCLUDE})
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${x})
  endforeach()
  foreach(x ${C_SOURCES})
    list(APPEND srcs ${CMAKE_CURRENT_SOURCE_DIR}/${x})
  endforeach()
  if(C_EXECUTABLE)
    add_executable(${C_NAME} ${srcs})
    target_link_libraries(${C_NAME} PRIVATE ${C_DEPS} ${C_PRIVATE_DEPS})
    tavrin_sanitizer_defaults(${C_NAME})
  elseif(srcs)
    add_library(${C_NAME} STATIC ${srcs})
    target_include_directories(${C_NAME} PUBLIC ${TAVRIN_ROOT}/src)
    target_link_libraries(${C_NAME} PUBLIC ${C_DEPS} PRIVATE ${C_PRIVATE_DEPS})
  else()
    add_library(${C_NAME} INTERFACE)
    target_include_directories(${C_NAME} INTERFACE ${TAVRIN_ROOT}/src)
    target_link_libraries(${C_NAME} INTERFACE ${C_DEPS})
    return()
  endif()
  target_include_directories(${C_NAME} PRIVATE ${TAVRIN_ROOT}/src)
  target_compile_options(${C_NAME} PRIVATE ${TAVRIN_WARNINGS})
  tavrin_build_speedups(${C_NAME} LIB "${C_NO_UNITY}")
endfunction()

function(tavrin_tests)
  cmake_parse_arguments(T "GL;NO_UNITY;ENGINE" "NAME" "DEPS" ${ARGN})
  if(NOT TAVRIN_BUILD_TESTS)
    return()
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT srcs)
    return()
  endif()
  set(target ${T_NAME}_tests)
  add_executable(${target} ${srcs})
  target_link_libraries(${target} PRIVATE ${T_NAME} ${T_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${target} PRIVATE ${TAVRIN_ROOT}/src ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  set(kind TESTS)
  set(opt ${TAVRIN_TEST_OPT})
  if(T_ENGINE)
    set(kind ENGINE_TESTS)
    set(opt ${TAVRIN_TEST_ENGINE_OPT})
  endif()
  target_compile_options(${target} PRIVATE ${TAVRIN_WARNINGS} ${opt})
  tavrin_build_speedups(${target} ${kind} "${T_NO_UNITY}")
  tavrin_test_support(${target})
  target_compile_definitions(${target} PRIVATE
    TAVRIN_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
    TAVRIN_SOURCE_DIR="${TAVRIN_ROOT}")
  # One label, the component's name, with "-gl" for tests that need a display
  # (`ctest -L` takes a regular expression: -L gl and -L <name> both still
  # select them). It must be a single word: the discovered tests' property
  # call takes its values as one flat list, so a second label paired with
  # the next word and every later property (the time-out, the sanitizer
  # environment) was lost.
  set(labels ${T_NAME})
  if(T_GL)
    set(labels ${T_NAME}-gl)
  endif()
  gtest_discover_tests(${target}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${labels}" TIMEOUT ${TAVRIN_TEST_TIMEOUT} ${TAVRIN_TEST_ENVIRONMENT})
endfunction()

# A Google Benchmark program in bench/.
function(tavrin_benchmark name)
  cmake_parse_arguments(B "" "" "DEPS" ${ARGN})
  add_executable(${name} ${B_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${B_DEPS} benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${TAVRIN_ROOT}/src)
  set_property(GLOBAL APPEND PROPERTY TAVRIN_BENCH_PROGRAMS ${name})
endfunction()

# A measuring program of bench/ that is not a Google Benchmark program (a
# driver against an outside anchor): built by `make bench` with the rest.
function(tavrin_bench_program name)
  set_property(GLOBAL APPEND PROPERTY TAVRIN_BENCH_PROGRAMS ${name})
endfunction()
