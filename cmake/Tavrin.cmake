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
#   tavrin_tests(NAME json DEPS extra_libs... [GL])   # GL: runs under a display
#
# Warnings are on for our own code and treated as errors.

set(TAVRIN_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)

# Test runs under AddressSanitizer keep LeakSanitizer's check on. Its
# suppressions name only system libraries whose own allocations outlive the
# process on purpose (cmake/lsan-suppressions.txt); a leak in our code still
# fails its test. Every test gets it through TAVRIN_TEST_ENVIRONMENT
# (a PROPERTIES list for gtest_discover_tests: empty, or ENVIRONMENT and the
# value).
set(TAVRIN_LSAN_SUPPRESSIONS "${CMAKE_CURRENT_LIST_DIR}/lsan-suppressions.txt")
set(TAVRIN_TEST_ENVIRONMENT "")
if(TAVRIN_SANITIZE MATCHES "address")
  set(TAVRIN_TEST_ENVIRONMENT ENVIRONMENT "LSAN_OPTIONS=suppressions=${TAVRIN_LSAN_SUPPRESSIONS}:print_suppressions=0")
endif()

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
  # Components may be added in any order: CMake resolves target names at
  # generate time.
  foreach(dir ${dirs})
    add_subdirectory(${TAVRIN_ROOT}/src/${dir} ${CMAKE_BINARY_DIR}/src/${dir})
  endforeach()
endfunction()

function(tavrin_component)
  cmake_parse_arguments(C "EXECUTABLE;NO_GLOB" "NAME" "DEPS;PRIVATE_DEPS;SOURCES;EXCLUDE" ${ARGN})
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
endfunction()

function(tavrin_tests)
  cmake_parse_arguments(T "GL" "NAME" "DEPS" ${ARGN})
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
  target_compile_options(${target} PRIVATE ${TAVRIN_WARNINGS})
  target_compile_definitions(${target} PRIVATE
    TAVRIN_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
    TAVRIN_SOURCE_DIR="${TAVRIN_ROOT}")
  set(labels ${T_NAME})
  if(T_GL)
    list(APPEND labels gl)
  endif()
  gtest_discover_tests(${target}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${labels}" TIMEOUT 300 ${TAVRIN_TEST_ENVIRONMENT})
endfunction()

# A Google Benchmark program in bench/.
function(tavrin_benchmark name)
  cmake_parse_arguments(B "" "" "DEPS" ${ARGN})
  add_executable(${name} ${B_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${B_DEPS} benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${TAVRIN_ROOT}/src)
endfunction()
