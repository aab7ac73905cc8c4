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
#                                build runs in CI), but for those that
#                                tests/threads/<program>.txt names as
#                                threadless (see nyx_test_program)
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
# in a queued slot of ours is still reported with these options). The
# copies of a queued call's arguments are left alone by the suppressions
# that name Qt's copy functions, which match only when the writer's stack
# can still be restored: a thread that emits thousands of calls outruns
# the default history (a report with "failed to restore the stack" on the
# writer's side), so these tests keep eight times as much of it.
set(NYX_QT_TSAN_OPTIONS "ignore_noninstrumented_modules=1 history_size=5")

#   nyx_qt_tsan_environment(<test>...)
# Gives the tests the options above, added to the TSAN_OPTIONS of the run
# (the suppressions): nothing outside the ThreadSanitizer build.
function(nyx_qt_tsan_environment)
  if(NYX_TSAN)
    set_tests_properties(${ARGN} PROPERTIES ENVIRONMENT_MODIFICATION
      "TSAN_OPTIONS=string_append: ${NYX_QT_TSAN_OPTIONS}")
  endif()
endfunction()

# ctest reads the lists of threadless tests through this function (see
# nyx_test_program): each line names a test or, as "Suite.*", a suite.
set(NYX_THREADLESS_READER ${CMAKE_BINARY_DIR}/nyx_threadless_reader.cmake)
file(WRITE ${NYX_THREADLESS_READER} [=[
function(nyx_read_threadless file prefix)
  if(NOT EXISTS "${file}")
    return()
  endif()
  file(STRINGS "${file}" lines)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*" "" line "${line}")
    string(STRIP "${line}" line)
    if(line)
      set("${prefix}_${line}" 1 PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

# A test that runs several processes of ours at once (engines, clients, the
# media server) counts as that many of ctest's -j slots, so that a run
# starts no more of them than the cores carry: <file> has "<regex>
# <slots>" a line (# comments); the first regex a test name matches gives
# its slots.
function(nyx_weigh_tests file)
  if(NOT EXISTS "${file}")
    return()
  endif()
  file(STRINGS "${file}" lines)
  set(left ${ARGN})
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*" "" line "${line}")
    string(STRIP "${line}" line)
    if(NOT line MATCHES "^([^ ]+) +([0-9]+)$")
      continue()
    endif()
    set(re "${CMAKE_MATCH_1}")
    set(slots "${CMAKE_MATCH_2}")
    set(heavy)
    set(rest)
    foreach(t IN LISTS left)
      if(t MATCHES "${re}")
        list(APPEND heavy "${t}")
      else()
        list(APPEND rest "${t}")
      endif()
    endforeach()
    set(left ${rest})
    if(heavy)
      set_tests_properties(${heavy} PROPERTIES PROCESSORS ${slots})
    endif()
  endforeach()
endfunction()
]=])

# ctest reads the labels nyx_test_labels gives single tests from here.
set(NYX_TEST_LABELS_FILE ${CMAKE_BINARY_DIR}/nyx_test_labels.cmake)

#   nyx_test_labels(<exe> <label> <test>...)
# Gives the tests named ("Suite.Name") of the GoogleTest program <exe>
# (declared with nyx_test_program, in any folder, before or after this
# call) <label> beside their own. Such a label picks out a few tests of
# another kind for a stage that runs them with the unit tests (-L
# 'unit|asan' in the AddressSanitizer stage), so its build target
# tests_<label> builds what the unit tests need, the program and what the
# program's tests need.
function(nyx_test_labels exe label)
  foreach(t IN LISTS ARGN)
    set_property(GLOBAL APPEND PROPERTY NYX_TEST_LABELS "${exe}|${t}|${label}")
  endforeach()
  set_property(GLOBAL APPEND PROPERTY NYX_LABELLED_PROGRAMS_${label} ${exe})
  set_property(GLOBAL APPEND PROPERTY NYX_EXTRA_LABELS ${label})
endfunction()

#   nyx_timing_tests(<exe> <test>...)
#   nyx_timing_tests(TESTS <test>...)
# Gives tests whose bound is a wall-clock rate or gap (frames a second, a
# tone within so long, a meeting's pace) the label "timing" beside their
# own. scripts/test runs them after every other test of its selection, and
# CI with the next stage's build stopped meanwhile, so that the bound
# measures the product, not the build beside it. The first form names
# tests of the GoogleTest program <exe> (declared with nyx_test_program, in
# any folder, before or after this call), each "Suite.Name" or "Suite.*"
# for a whole suite; one the program does not have is a failing test
# "<exe>.missing.<test>" of the label. The second names tests of add_test
# in the current folder, declared before this call.
function(nyx_timing_tests first)
  if(first STREQUAL "TESTS")
    foreach(t IN LISTS ARGN)
      set_property(TEST ${t} APPEND PROPERTY LABELS timing)
    endforeach()
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY NYX_TIMING_${first} ${ARGN})
  set_property(GLOBAL APPEND PROPERTY NYX_TIMING_PROGRAMS ${first})
endfunction()

#   nyx_long_test(<exe> <name> FILTER <gtest filter> [ENV VAR=value...]
#                 [TIMEOUT seconds])
# A long form of tests of the GoogleTest program <exe> (declared with
# nyx_test_program): the ctest test <exe>.long.<name> runs the tests the
# filter picks with the group's TEST_ENV declared so far, NYX_LONG_RUN=1
# and the variables given, which the tests
# read to run for minutes instead of seconds. It carries the label "long"
# alone, which no stage of CI runs: scripts/test leaves such tests out unless
# its label selection names "long" (scripts/test -L long [-R name]); run it
# in a sanitizer build folder for its sanitizer's form.
function(nyx_long_test exe name)
  cmake_parse_arguments(A "" "FILTER;TIMEOUT" "ENV" ${ARGN})
  if(NOT A_FILTER)
    message(FATAL_ERROR "nyx_long_test(${exe} ${name}): no FILTER")
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 1800)
  endif()
  # The environment of the program's group as far as declared (the
  # fixtures' folder ...), then the long run's own.
  string(REGEX REPLACE "_(unit|integration)_?tests$" "" group "${exe}")
  get_property(group_env GLOBAL PROPERTY NYX_${group}_TEST_ENV)
  add_test(NAME ${exe}.long.${name}
    COMMAND $<TARGET_FILE:${exe}> --gtest_filter=${A_FILTER})
  set_tests_properties(${exe}.long.${name} PROPERTIES LABELS long
    TIMEOUT ${A_TIMEOUT} ENVIRONMENT "${group_env};NYX_LONG_RUN=1;${A_ENV}")
  nyx_label_needs(long ${exe})
  set_property(GLOBAL APPEND PROPERTY NYX_EXTRA_LABELS long)
endfunction()

#   nyx_precompile(<target> <header>...)
# Parses the headers most of the target's C++ sources include once, into a
# precompiled header that each of them starts with (with g++; the fuzz
# build's clang goes without). Reading the standard library, GoogleTest or
# Qt is a third to a half of the work of compiling a source.
set(NYX_PCH OFF)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(NYX_PCH ON)
endif()
function(nyx_precompile target)
  if(NYX_PCH)
    foreach(h IN LISTS ARGN)
      string(REPLACE ">" "$<ANGLE-R>" h "${h}")
      target_precompile_headers(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${h}>")
    endforeach()
  endif()
endfunction()

#   nyx_test_pch(<name> [LIBS lib...] [HEADERS header...])
# Makes the precompiled header the test programs of nyx_test_program start
# from: GoogleTest's and the standard library's, and HEADERS, made once a
# build. A folder's programs take the one that NYX_TEST_PCH_TARGET names
# there (nyx_test_pch, made here, by default). g++ takes a precompiled
# header only where it was made with the same code options and the same
# definitions of the macros its headers look at, so its owner is a test
# program of its own (never run, linking LIBS as the programs do) and every
# user compiles position-independent, as the programs that link Qt must,
# with -pthread. A source it does not suit is compiled from the headers'
# text instead (-Winvalid-pch says so), so each of them must be on the
# include path of every program that takes it.
set(NYX_TEST_PCH_HEADERS <gtest/gtest.h> <gmock/gmock.h> <algorithm> <atomic>
  <chrono> <functional> <map> <memory> <mutex> <sstream> <string> <thread>
  <vector>)
function(nyx_test_pch name)
  cmake_parse_arguments(A "" "" "LIBS;HEADERS" ${ARGN})
  if(NOT NYX_PCH)
    return()
  endif()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/nyx_test_pch.cc
    CONTENT "int main() { return 0; }\n")
  add_executable(${name} EXCLUDE_FROM_ALL ${CMAKE_BINARY_DIR}/nyx_test_pch.cc)
  set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  target_compile_options(${name} PRIVATE ${NYX_TEST_COMPILE_OPTIONS} -fPIC -pthread)
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gmock GTest::gtest Threads::Threads)
  nyx_precompile(${name} ${NYX_TEST_PCH_HEADERS} ${A_HEADERS})
endfunction()
nyx_test_pch(nyx_test_pch)
set(NYX_TEST_PCH_TARGET nyx_test_pch)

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
    nyx_test_program(${exe} ${label} THREADS NEEDS ${test_env})
  else()
    nyx_test_program(${exe} ${label} NEEDS ${test_env})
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

#   nyx_test_program(<exe> <label> [THREADS] [NEEDS text...])
# Declares a GoogleTest program whose discovered tests (in the current
# folder) carry <label>. With THREADS its tests start threads of ours and
# also carry the label "threads", but for those that tests/threads/<exe>.txt
# names (a test "Suite.Name" or a whole suite "Suite.*" a line, # comments),
# which start none. In the plain build the program links the thread watch
# (tests/threads/thread_watch.cc) and every test without the label
# "threads" runs with NYX_THREADLESS=1: it fails if it starts a thread or
# a program of this build, so the label cannot drift from what the tests do.
# tests/threads/audit writes the lists from a run that records what every
# test started. The program joins the build target of each label it
# carries (tests_<label>, see nyx_label_targets), with the programs NEEDS
# names as $<TARGET_FILE:...> (its tests' environment, say).
function(nyx_test_program exe label)
  cmake_parse_arguments(A "THREADS" "" "NEEDS" ${ARGN})
  target_compile_options(${exe} PRIVATE ${NYX_TEST_COMPILE_OPTIONS})
  if(NYX_PCH)
    target_compile_options(${exe} PRIVATE -fPIC -pthread)
    target_precompile_headers(${exe} REUSE_FROM ${NYX_TEST_PCH_TARGET})
    get_target_property(sources ${exe} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.c$")
    if(sources)
      # A C source (a header's check that it compiles as C) takes none.
      set_property(SOURCE ${sources} TARGET_DIRECTORY ${exe}
        PROPERTY SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endif()
  target_link_options(${exe} PRIVATE ${NYX_TEST_LINK_OPTIONS})
  if(TARGET nyx_thread_watch_gtest)
    target_link_libraries(${exe} PRIVATE nyx_thread_watch_gtest)
  endif()
  set(labels ${label})
  if(A_THREADS)
    list(APPEND labels threads)
  endif()
  nyx_label_needs("${labels}" ${exe} ${A_NEEDS})
  # What a label given to some of its tests (nyx_test_labels) needs.
  set_property(GLOBAL PROPERTY NYX_PROGRAM_NEEDS_${exe} ${exe} ${A_NEEDS})
  # tests/threads/audit reads which programs carry THREADS from here.
  set_property(GLOBAL APPEND PROPERTY NYX_TEST_PROGRAMS "${exe} ${label} ${A_THREADS}")
  set(list_file ${PROJECT_SOURCE_DIR}/tests/threads/${exe}.txt)
  if(NOT A_THREADS AND EXISTS ${list_file})
    message(FATAL_ERROR "${exe}: tests/threads/${exe}.txt lists threadless "
      "tests of a program whose tests carry no label \"threads\"")
  endif()
  # The discovered tests exist only once ctest has read the discovery's
  # file, so their labels are set by a file read after it. It reads the
  # list each time, so an edited list needs no new configure.
  set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${exe}_labels.cmake)
  set(text "if(${exe}_TESTS)\n  set(nyx_threaded)\n  set(nyx_threadless)\n")
  if(A_THREADS)
    string(APPEND text
      "  nyx_read_threadless(\"${list_file}\" nyx_tl_${exe})\n"
      "  foreach(t IN LISTS ${exe}_TESTS)\n"
      "    string(REGEX REPLACE \"\\\\..*\" \"\" suite \"\${t}\")\n"
      "    if(DEFINED \"nyx_tl_${exe}_\${t}\" OR DEFINED \"nyx_tl_${exe}_\${suite}.*\")\n"
      "      list(APPEND nyx_threadless \"\${t}\")\n"
      "    else()\n"
      "      list(APPEND nyx_threaded \"\${t}\")\n"
      "    endif()\n"
      "  endforeach()\n"
      "  if(nyx_threaded)\n"
      "    set_tests_properties(\${nyx_threaded} PROPERTIES LABELS \"${label};threads\")\n"
      "  endif()\n")
  else()
    string(APPEND text "  set(nyx_threadless \${${exe}_TESTS})\n")
  endif()
  if(TARGET nyx_thread_watch_gtest)
    string(APPEND text
      "  if(nyx_threadless)\n"
      "    set_tests_properties(\${nyx_threadless} PROPERTIES ENVIRONMENT_MODIFICATION\n"
      "      \"NYX_THREADLESS=set:1\")\n"
      "  endif()\n")
  endif()
  # The labels nyx_test_labels gave single tests, from the file
  # nyx_label_targets writes: a test named there that the program does not
  # have is a failing test of those labels, not a silent miss.
  string(APPEND text
    "  foreach(t IN LISTS nyx_more_${exe})\n"
    "    list(FIND ${exe}_TESTS \"\${t}\" nyx_found)\n"
    "    list(FIND nyx_threaded \"\${t}\" nyx_in_threads)\n"
    "    if(nyx_found GREATER -1)\n"
    "      set(nyx_labels ${label})\n"
    "      if(nyx_in_threads GREATER -1)\n"
    "        list(APPEND nyx_labels threads)\n"
    "      endif()\n"
    "      set_tests_properties(\"\${t}\" PROPERTIES LABELS\n"
    "        \"\${nyx_labels};\${nyx_more_${exe}_\${t}}\")\n"
    "    else()\n"
    "      add_test(\"${exe}.missing.\${t}\" \"${CMAKE_COMMAND}\" -E false)\n"
    "      set_tests_properties(\"${exe}.missing.\${t}\" PROPERTIES LABELS\n"
    "        \"\${nyx_more_${exe}_\${t}}\")\n"
    "    endif()\n"
    "  endforeach()\n")
  # The timing tests of nyx_timing_tests, from the same file: their labels
  # are the ones given above and "timing".
  string(APPEND text
    "  foreach(t IN LISTS nyx_timing_${exe})\n"
    "    set(nyx_matched)\n"
    "    if(t MATCHES \"\\\\.\\\\*$\")\n"
    "      string(REGEX REPLACE \"\\\\*$\" \"\" nyx_suite \"\${t}\")\n"
    "      foreach(u IN LISTS ${exe}_TESTS)\n"
    "        string(FIND \"\${u}\" \"\${nyx_suite}\" nyx_at)\n"
    "        if(nyx_at EQUAL 0)\n"
    "          list(APPEND nyx_matched \"\${u}\")\n"
    "        endif()\n"
    "      endforeach()\n"
    "    else()\n"
    "      list(FIND ${exe}_TESTS \"\${t}\" nyx_found)\n"
    "      if(nyx_found GREATER -1)\n"
    "        set(nyx_matched \"\${t}\")\n"
    "      endif()\n"
    "    endif()\n"
    "    if(NOT nyx_matched)\n"
    "      string(REPLACE \"*\" \"all\" nyx_missing \"\${t}\")\n"
    "      add_test(\"${exe}.missing.\${nyx_missing}\" \"${CMAKE_COMMAND}\" -E false)\n"
    "      set_tests_properties(\"${exe}.missing.\${nyx_missing}\" PROPERTIES LABELS\n"
    "        \"${label};timing\")\n"
    "    endif()\n"
    "    foreach(u IN LISTS nyx_matched)\n"
    "      set(nyx_labels ${label})\n"
    "      list(FIND nyx_threaded \"\${u}\" nyx_in_threads)\n"
    "      if(nyx_in_threads GREATER -1)\n"
    "        list(APPEND nyx_labels threads)\n"
    "      endif()\n"
    "      list(APPEND nyx_labels \${nyx_more_${exe}_\${u}} timing)\n"
    "      set_tests_properties(\"\${u}\" PROPERTIES LABELS \"\${nyx_labels}\")\n"
    "    endforeach()\n"
    "  endforeach()\n")
  string(APPEND text
    "  nyx_weigh_tests(\"${PROJECT_SOURCE_DIR}/tests/weights.txt\" \${${exe}_TESTS})\n")
  string(APPEND text "endif()\n")
  file(WRITE ${labels_file} "${text}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
    ${NYX_THREADLESS_READER} ${NYX_TEST_LABELS_FILE} ${labels_file})
endfunction()

#   nyx_label_needs(<labels> <target>... [texts...])
# The build target of each label (tests_unit, tests_threads) builds the
# targets named, and every target a text names as $<TARGET_FILE:name>: what
# the tests of that label run or start.
function(nyx_label_needs labels)
  set(targets)
  foreach(item IN LISTS ARGN)
    string(REGEX MATCHALL "\\$<TARGET_FILE:[^>]+>" refs "${item}")
    if(refs)
      foreach(ref IN LISTS refs)
        string(REGEX REPLACE "^\\$<TARGET_FILE:([^>]+)>$" "\\1" t "${ref}")
        list(APPEND targets ${t})
      endforeach()
    elseif(TARGET ${item} OR NOT item MATCHES "[=/ ]")
      list(APPEND targets ${item})
    endif()
  endforeach()
  foreach(l IN LISTS labels)
    set_property(GLOBAL APPEND PROPERTY NYX_LABEL_NEEDS_${l} ${targets})
  endforeach()
endfunction()

# Stops the configure when <exe> is no program of nyx_test_program: <what>
# names it so.
function(_nyx_require_program exe what)
  get_property(known GLOBAL PROPERTY NYX_PROGRAM_NEEDS_${exe} SET)
  if(NOT known)
    message(FATAL_ERROR "${what}, but ${exe} is no program of nyx_test_program")
  endif()
endfunction()

#   nyx_label_targets()
# Called once, after every folder: makes the targets tests_unit and
# tests_threads, which build what the tests of that label need and nothing
# else (the sanitizer stages of CI build only these; scripts/test builds
# one when its ctest arguments select that label alone), and tests_<label>
# of each label nyx_test_labels gave; writes the file that gives those.
function(nyx_label_targets)
  get_property(entries GLOBAL PROPERTY NYX_TEST_LABELS)
  get_property(extra GLOBAL PROPERTY NYX_EXTRA_LABELS)
  list(REMOVE_DUPLICATES extra)
  list(REMOVE_ITEM extra unit threads)
  # Read once for every folder with tests: it only sets.
  set(labelled)
  foreach(entry IN LISTS entries)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 exe)
    list(GET parts 1 t)
    list(GET parts 2 l)
    list(APPEND labelled ${exe})
    list(APPEND tests_of_${exe} "${t}")
    list(APPEND "labels_of_${exe}_${t}" ${l})
  endforeach()
  list(REMOVE_DUPLICATES labelled)
  set(text "")
  foreach(exe IN LISTS labelled)
    list(REMOVE_DUPLICATES tests_of_${exe})
    string(APPEND text "set(nyx_more_${exe} \"${tests_of_${exe}}\")\n")
    foreach(t IN LISTS tests_of_${exe})
      list(REMOVE_DUPLICATES "labels_of_${exe}_${t}")
      string(APPEND text
        "set(\"nyx_more_${exe}_${t}\" \"${labels_of_${exe}_${t}}\")\n")
    endforeach()
  endforeach()
  get_property(timing GLOBAL PROPERTY NYX_TIMING_PROGRAMS)
  list(REMOVE_DUPLICATES timing)
  foreach(exe IN LISTS timing)
    _nyx_require_program(${exe} "nyx_timing_tests names tests of ${exe}")
    get_property(names GLOBAL PROPERTY NYX_TIMING_${exe})
    list(REMOVE_DUPLICATES names)
    string(APPEND text "set(nyx_timing_${exe} \"${names}\")\n")
  endforeach()
  file(WRITE ${NYX_TEST_LABELS_FILE} "${text}")
  foreach(l IN LISTS extra)
    get_property(programs GLOBAL PROPERTY NYX_LABELLED_PROGRAMS_${l})
    list(REMOVE_DUPLICATES programs)
    foreach(exe IN LISTS programs)
      _nyx_require_program(${exe} "tests of ${exe} are labelled ${l}")
      get_property(needs GLOBAL PROPERTY NYX_PROGRAM_NEEDS_${exe})
      nyx_label_needs(${l} ${needs})
    endforeach()
  endforeach()
  foreach(l unit threads ${extra})
    get_property(needs GLOBAL PROPERTY NYX_LABEL_NEEDS_${l})
    list(REMOVE_DUPLICATES needs)
    foreach(t IN LISTS needs)
      if(NOT TARGET ${t})
        message(FATAL_ERROR "tests labelled ${l} need ${t}, which is no target")
      endif()
    endforeach()
    add_custom_target(tests_${l})
    if(needs)
      add_dependencies(tests_${l} ${needs})
    endif()
    if(NOT l MATCHES "^(unit|threads)$")
      add_dependencies(tests_${l} tests_unit)
    endif()
  endforeach()
  get_property(programs GLOBAL PROPERTY NYX_TEST_PROGRAMS)
  string(REPLACE ";" "\n" programs "${programs}")
  file(WRITE ${CMAKE_BINARY_DIR}/nyx_test_programs.txt "${programs}\n")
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
  target_compile_options(${fuzzer}_replay PRIVATE ${NYX_TEST_COMPILE_OPTIONS})
  target_link_options(${fuzzer}_replay PRIVATE ${NYX_TEST_LINK_OPTIONS})
  add_test(NAME fuzz.${short} COMMAND ${fuzzer}_replay ${seeds})
  # A fuzz target of a group whose fuzz kind starts threads is threaded
  # unless tests/threads/fuzz.txt names it; the watch checks the others.
  if(threads)
    file(STRINGS ${PROJECT_SOURCE_DIR}/tests/threads/fuzz.txt threadless REGEX "^fuzz\\.")
    if("fuzz.${short}" IN_LIST threadless)
      set(threads FALSE)
    endif()
  endif()
  if(TARGET nyx_thread_watch)
    target_link_libraries(${fuzzer}_replay PRIVATE nyx_thread_watch)
    target_compile_definitions(${fuzzer}_replay PRIVATE NYX_THREAD_WATCH=1)
    if(NOT threads)
      set_tests_properties(fuzz.${short} PROPERTIES ENVIRONMENT NYX_THREADLESS=1)
    endif()
  endif()
  if(threads)
    nyx_label_needs("unit;threads" ${fuzzer}_replay)
  else()
    nyx_label_needs(unit ${fuzzer}_replay)
  endif()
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
    get_property(qt_queue GLOBAL PROPERTY NYX_${group}_QT_EVENT_QUEUE)
    foreach(fuzzer IN LISTS fuzzers)
      _nyx_fuzzer(${fuzzer} ${name}_static "${fuzz_libs}" ${fuzz_threads})
      if(qt_queue)
        # The replay runs the group's Qt code as its tests do.
        get_filename_component(short ${fuzzer} NAME_WE)
        string(REGEX REPLACE "_fuzzer$" "" short ${short})
        nyx_qt_tsan_environment(fuzz.${short})
      endif()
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
