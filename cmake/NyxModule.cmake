# How source folders declare what they build.
#
#   nyx_sources(<group>
#     SOURCES a.cc b.cc          library sources (relative or absolute)
#     TESTS a_unittest.cc        unit tests (ctest label "unit")
#     INTEGRATION_TESTS x.cc     tests with outside peers (label "integration")
#     BENCHMARKS a_benchmark.cc  Google Benchmark programs, built (not under a
#                                sanitizer), not run by ctest
#     FUZZERS name_fuzzer.cc     fuzz targets (LLVMFuzzerTestOneInput); seeds in
#                                testdata/fuzz/name/ beside the file. Under g++
#                                each is a unit test that replays its seeds and a
#                                bounded, seeded mutation loop; with NYX_FUZZ
#                                (clang) each is also a libFuzzer program.
#     INCLUDE_DIRS dir           extra include folders of the group (public)
#     LIBS lib                   libraries the sources link
#     TEST_LIBS lib              extra libraries the tests link
#     BENCHMARK_LIBS lib         extra libraries the benchmarks link (their
#                                references: libcurl, ...)
#     TEST_ENV VAR=value         environment of the group's tests (one variable a group)
#     THREADS unit integration fuzz
#                                the group's test programs of these kinds start
#                                threads of ours: their tests also carry the
#                                label "threads" (what the ThreadSanitizer
#                                build runs in CI)
#     DEPENDS target             targets to build before any source of the group
#                                (code generators)
#     QT_EVENT_QUEUE)            the group's tests hand work between threads
#                                through Qt's event queue: under ThreadSanitizer
#                                they run with NYX_QT_TSAN_OPTIONS
#
# A group is compiled into every deliverable that names it (the runtime base
# goes into both nyxbase and recbox); its tests are built once, against the
# static twin of the first deliverable that names it.

# Qt (a Debian build, not instrumented) hands queued signals, posted
# events and its network manager's work between threads under its own
# locks, which ThreadSanitizer cannot see: it then reports Qt's malloc,
# free and memcpy on both sides of each hand-over. The runtime leaves the
# calls made from uninstrumented libraries alone; every access made by our
# own code is still checked (client/testing/qt_tsan_canary.cc proves a race
# in a queued slot of ours is still reported with these options).
set(NYX_QT_TSAN_OPTIONS "ignore_noninstrumented_modules=1")

#   nyx_qt_tsan_environment(<test>...)
# Gives the tests the options above, added to the TSAN_OPTIONS of the run
# (the suppressions): nothing outside the ThreadSanitizer build.
function(nyx_qt_tsan_environment)
  if(NYX_TSAN)
    set_tests_properties(${ARGN} PROPERTIES ENVIRONMENT_MODIFICATION
      "TSAN_OPTIONS=string_append: ${NYX_QT_TSAN_OPTIONS}")
  endif()
endfunction()

function(nyx_sources group)
  cmake_parse_arguments(A "QT_EVENT_QUEUE" ""
    "SOURCES;TESTS;INTEGRATION_TESTS;BENCHMARKS;FUZZERS;INCLUDE_DIRS;LIBS;TEST_LIBS;BENCHMARK_LIBS;TEST_ENV;DEPENDS;THREADS" ${ARGN})
  foreach(kind IN LISTS A_THREADS)
    if(NOT kind MATCHES "^(unit|integration|fuzz)$")
      message(FATAL_ERROR "${group}: THREADS takes unit, integration or fuzz, not ${kind}")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY NYX_${group}_THREADS ${A_THREADS})
  if(A_QT_EVENT_QUEUE)
    set_property(GLOBAL PROPERTY NYX_${group}_QT_EVENT_QUEUE TRUE)
  endif()
  foreach(kind SOURCES TESTS INTEGRATION_TESTS BENCHMARKS FUZZERS INCLUDE_DIRS)
    set(abs)
    foreach(f IN LISTS A_${kind})
      if(IS_ABSOLUTE "${f}")
        list(APPEND abs "${f}")
      else()
        list(APPEND abs "${CMAKE_CURRENT_SOURCE_DIR}/${f}")
      endif()
    endforeach()
    set_property(GLOBAL APPEND PROPERTY NYX_${group}_${kind} ${abs})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY NYX_${group}_LIBS ${A_LIBS})
  set_property(GLOBAL APPEND PROPERTY NYX_${group}_TEST_LIBS ${A_TEST_LIBS})
  set_property(GLOBAL APPEND PROPERTY NYX_${group}_BENCHMARK_LIBS ${A_BENCHMARK_LIBS})
  set_property(GLOBAL APPEND PROPERTY NYX_${group}_TEST_ENV ${A_TEST_ENV})
  set_property(GLOBAL APPEND PROPERTY NYX_${group}_DEPENDS ${A_DEPENDS})
endfunction()

function(_nyx_group_tests group static_lib kind label)
  get_property(files GLOBAL PROPERTY NYX_${group}_${kind})
  if(NOT files)
    return()
  endif()
  get_property(test_libs GLOBAL PROPERTY NYX_${group}_TEST_LIBS)
  get_property(test_env GLOBAL PROPERTY NYX_${group}_TEST_ENV)
  if(kind STREQUAL "TESTS")
    set(exe ${group}_unittests)
  else()
    set(exe ${group}_integration_tests)
  endif()
  add_executable(${exe} ${files})
  target_link_libraries(${exe} PRIVATE ${static_lib} ${test_libs} GTest::gmock GTest::gtest_main)
  # gtest_discover_tests expands its properties more than once, so a list
  # value loses all but its first entry: a group's tests get one variable.
  list(REMOVE_DUPLICATES test_env)
  list(LENGTH test_env env_count)
  if(env_count GREATER 1)
    message(FATAL_ERROR "${group}: one TEST_ENV entry per group, got ${test_env}")
  endif()
  # Test names keep the case index, not the printed parameter: a printed
  # value may hold pointers and change from one run to the next.
  gtest_discover_tests(${exe}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    NO_PRETTY_VALUES
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS ${label} ENVIRONMENT "${test_env}")
  get_property(threads GLOBAL PROPERTY NYX_${group}_THREADS)
  if(label IN_LIST threads)
    nyx_threads_label(${exe} ${label})
  endif()
  get_property(qt_queue GLOBAL PROPERTY NYX_${group}_QT_EVENT_QUEUE)
  if(qt_queue AND NYX_TSAN)
    # The discovered tests exist only once ctest has read the discovery's
    # file, so their environment is set by a file read after it.
    set(env_file ${CMAKE_CURRENT_BINARY_DIR}/${exe}_tsan_env.cmake)
    file(WRITE ${env_file}
      "if(${exe}_TESTS)\n"
      "  set_tests_properties(\${${exe}_TESTS} PROPERTIES ENVIRONMENT_MODIFICATION\n"
      "    \"TSAN_OPTIONS=string_append: ${NYX_QT_TSAN_OPTIONS}\")\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
  endif()
endfunction()

#   nyx_threads_label(<exe> <label>)
# Gives the tests that gtest_discover_tests found in <exe> (in the current
# folder) the labels <label> and "threads". A second label is a list, which
# the discovery's PROPERTIES would lose: the labels are set by a file that
# ctest reads after the discovered tests.
function(nyx_threads_label exe label)
  set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${exe}_labels.cmake)
  file(WRITE ${labels_file}
    "if(${exe}_TESTS)\n"
    "  set_tests_properties(\${${exe}_TESTS} PROPERTIES LABELS \"${label};threads\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
endfunction()

# One fuzz target: its replay test always, its libFuzzer program under
# NYX_FUZZ.
function(_nyx_fuzzer file static_lib test_libs threads)
  get_filename_component(fuzzer ${file} NAME_WE)
  get_filename_component(dir ${file} DIRECTORY)
  string(REGEX REPLACE "_fuzzer$" "" short ${fuzzer})
  set(seeds ${dir}/testdata/fuzz/${short})
  add_executable(${fuzzer}_replay ${file} ${PROJECT_SOURCE_DIR}/tests/fuzz/replay_main.cc)
  target_link_libraries(${fuzzer}_replay PRIVATE ${static_lib} ${test_libs})
  add_test(NAME fuzz.${short} COMMAND ${fuzzer}_replay ${seeds})
  if(NYX_ASAN)
    # The mutations reach outside libraries' own leaks (Qt's JSON reader
    # loses a container on a repeated key). Those libraries have no frame
    # pointers: only the full unwinder gets an allocation's stack past them
    # to the library function the leak checker's suppressions name.
    set_tests_properties(fuzz.${short} PROPERTIES
      ENVIRONMENT ASAN_OPTIONS=fast_unwind_on_malloc=0)
  endif()
  if(threads)
    set_tests_properties(fuzz.${short} PROPERTIES LABELS "unit;threads")
  else()
    set_tests_properties(fuzz.${short} PROPERTIES LABELS unit)
  endif()
  if(NYX_FUZZ)
    add_executable(${fuzzer} ${file})
    target_link_libraries(${fuzzer} PRIVATE ${static_lib} ${test_libs})
    target_link_options(${fuzzer} PRIVATE -fsanitize=fuzzer)
    # scripts/fuzz finds every libFuzzer program in one folder.
    set_target_properties(${fuzzer} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    set_property(GLOBAL APPEND PROPERTY NYX_FUZZ_TARGETS "${fuzzer}=${seeds}")
  endif()
endfunction()

#   nyx_deliverable(<name> GROUPS g... [DEFINITIONS d...] [INCLUDE_DIRS dir...] [LIBS lib...]
#                   [STATIC_ONLY])
# Builds the shared library <name> and its static twin <name>_static, which
# unit tests link. STATIC_ONLY builds the static library alone: the areas of
# a program, which the program and its tests link.
function(nyx_deliverable name)
  cmake_parse_arguments(A "STATIC_ONLY" "" "GROUPS;DEFINITIONS;INCLUDE_DIRS;LIBS" ${ARGN})
  set(sources)
  set(includes ${A_INCLUDE_DIRS})
  set(libs ${A_LIBS})
  set(depends)
  foreach(group IN LISTS A_GROUPS)
    get_property(d GLOBAL PROPERTY NYX_${group}_DEPENDS)
    list(APPEND depends ${d})
    get_property(s GLOBAL PROPERTY NYX_${group}_SOURCES)
    get_property(i GLOBAL PROPERTY NYX_${group}_INCLUDE_DIRS)
    get_property(l GLOBAL PROPERTY NYX_${group}_LIBS)
    list(APPEND sources ${s})
    list(APPEND includes ${i})
    list(APPEND libs ${l})
  endforeach()
  list(REMOVE_DUPLICATES sources)

  # Sources compile once; the shared library and its static twin share the
  # objects.
  add_library(${name}_objects OBJECT ${sources})
  target_compile_definitions(${name}_objects PUBLIC ${A_DEFINITIONS})
  target_include_directories(${name}_objects PUBLIC ${includes})
  target_link_libraries(${name}_objects PUBLIC ${libs})
  if(depends)
    add_dependencies(${name}_objects ${depends})
  endif()
  add_library(${name}_static STATIC $<TARGET_OBJECTS:${name}_objects>)
  target_link_libraries(${name}_static PUBLIC ${name}_objects)
  if(NOT A_STATIC_ONLY)
    add_library(${name} SHARED $<TARGET_OBJECTS:${name}_objects>)
    target_link_libraries(${name} PUBLIC ${name}_objects)
    target_link_options(${name} PRIVATE ${NYX_NO_UNDEFINED_LINK_OPTION})
  endif()

  foreach(group IN LISTS A_GROUPS)
    get_property(done GLOBAL PROPERTY NYX_${group}_TESTS_BUILT)
    if(done)
      continue()
    endif()
    set_property(GLOBAL PROPERTY NYX_${group}_TESTS_BUILT TRUE)
    _nyx_group_tests(${group} ${name}_static TESTS unit)
    _nyx_group_tests(${group} ${name}_static INTEGRATION_TESTS integration)
    get_property(fuzzers GLOBAL PROPERTY NYX_${group}_FUZZERS)
    get_property(fuzz_libs GLOBAL PROPERTY NYX_${group}_TEST_LIBS)
    get_property(threads GLOBAL PROPERTY NYX_${group}_THREADS)
    set(fuzz_threads FALSE)
    if("fuzz" IN_LIST threads)
      set(fuzz_threads TRUE)
    endif()
    foreach(fuzzer IN LISTS fuzzers)
      _nyx_fuzzer(${fuzzer} ${name}_static "${fuzz_libs}" ${fuzz_threads})
    endforeach()
    get_property(benches GLOBAL PROPERTY NYX_${group}_BENCHMARKS)
    get_property(bench_libs GLOBAL PROPERTY NYX_${group}_BENCHMARK_LIBS)
    if(benches AND benchmark_FOUND AND NYX_BUILD_BENCHMARKS)
      foreach(bench IN LISTS benches)
        get_filename_component(bench_name ${bench} NAME_WE)
        add_executable(${bench_name} ${bench})
        target_link_libraries(${bench_name} PRIVATE ${name}_static benchmark::benchmark
                              ${bench_libs})
      endforeach()
    endif()
  endforeach()
  if(NOT A_STATIC_ONLY)
    set_property(GLOBAL APPEND PROPERTY NYX_DELIVERABLES ${name})
  endif()
endfunction()
