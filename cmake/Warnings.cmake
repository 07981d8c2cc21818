# Compiler flags shared by every target of the project.
add_compile_options(-Wall -Wextra)
# Release at -O2: at -O3 g++ 12 inlines libstdc++'s vector growth far enough to raise false
# -Wstringop-overflow and -Warray-bounds reports on plain byte appends.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
# The sanitizer builds (the test configuration, the thread tests and the fuzz targets) compile at
# -Og with line tables only (-g1): their reports and a debugger's stacks still name functions,
# files and lines, the code still runs the tests at a usable speed, and the build, which is most
# of CI's time on a small machine, takes about a fifth less compiler time than at -O1 (and about
# half of what -O2 with full debug data took). GoogleTest's assertion-heavy test functions gain
# most: -O1 spends far longer optimising them than they take to run.
if(TAVRIK_SANITIZE OR TAVRIK_TSAN)
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-Og -g1 -DNDEBUG")
  set(CMAKE_C_FLAGS_RELWITHDEBINFO "-Og -g1 -DNDEBUG")
endif()

# The fuzz targets' coverage feedback comes from every engine library they link, not only from the
# targets themselves. The window, the tools and the test programs, which no fuzz target links, are
# left uninstrumented: the instrumentation costs them a fifth more compiler time for nothing.
function(tavrik_fuzz_coverage target)
  if(TAVRIK_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

if(TAVRIK_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(TAVRIK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Each folder is one static library over all its sources; tests and tools link them by name.
# EXCLUDE names subfolders that are libraries of their own (with their own CMakeLists.txt).
function(tavrik_library name)
  cmake_parse_arguments(ARG "" "" "LINKS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  foreach(subfolder IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${subfolder}/")
  endforeach()
  # A folder whose sources have not come yet is an interface library, so its dependants build.
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
    tavrik_precompile(${name})
    tavrik_fuzz_coverage(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${name} INTERFACE ${ARG_LINKS})
  endif()
endfunction()

# The test binary of one folder: every *.cpp under tests/<folder>/, linked with GoogleTest.
# Tests find the shared real data through TAVRIK_SHARED_DATA and skip when it is missing.
function(tavrik_test_binary name)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  if(TAVRIK_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock GTest::gtest_main)
  tavrik_precompile(${name} <gtest/gtest.h> <gmock/gmock.h>)
  # Under the sanitizers the test functions themselves compile without optimisation: optimising
  # GoogleTest's assertion-heavy code took half of their compile time and gains their run little,
  # which is spent in the libraries.
  if(TAVRIK_SANITIZE OR TAVRIK_TSAN)
    target_compile_options(${name} PRIVATE -O0)
  endif()
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}")
  target_compile_definitions(${name} PRIVATE
    TAVRIK_SHARED_DATA="${TAVRIK_SHARED_DATA}"
    TAVRIK_BINARY_DIR="${CMAKE_BINARY_DIR}"
    TAVRIK_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # One ctest entry per binary: the suites that compare with GDAL share its output within one
  # process, which a process per test case would repeat hundreds of times.
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  tavrik_test_cost(${name})
endfunction()
