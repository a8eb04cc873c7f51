# Common compile settings for every target of the project.
add_library(gv_options INTERFACE)
target_include_directories(gv_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(gv_options INTERFACE
  -Wall -Wextra -Wno-unused-parameter -ffp-contract=off
  $<$<BOOL:${GV_WERROR}>:-Werror>)
target_link_libraries(gv_options INTERFACE Threads::Threads)
# The test executables carry the line tables of every library they link: lld (or gold) links
# them in under half the default linker's time.
include(CheckLinkerFlag)
foreach(linker lld gold)
  check_linker_flag(CXX "-fuse-ld=${linker}" GV_HAS_LINKER_${linker})
  if(GV_HAS_LINKER_${linker})
    target_link_options(gv_options INTERFACE "-fuse-ld=${linker}")
    break()
  endif()
endforeach()
if(GV_SANITIZE)
  target_compile_options(gv_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(gv_options INTERFACE -fsanitize=address,undefined)
endif()
if(GV_FUZZ)
  # Coverage for the libraries under test too, or the fuzzers only see their own entry file;
  # the fuzz targets add the libFuzzer runtime themselves. Code no fuzzer links (the tests,
  # the scenes) sets GV_NO_FUZZ_COVERAGE and compiles without it, which is cheaper.
  target_compile_options(gv_options INTERFACE
    $<$<NOT:$<BOOL:$<TARGET_PROPERTY:GV_NO_FUZZ_COVERAGE>>>:-fsanitize=fuzzer-no-link>)
endif()

# gv_library(<name> [RECURSE] [DEPS <targets...>] [OWN_UNIT <files...>])
# A static library made of every .cpp in the calling folder (with RECURSE, its subfolders too).
# DEPS lists every library it uses, each of a lower layer: there are no cyclic link groups.
# The files are compiled in batches of sixteen (unity build): most of a file's compile is parsing
# the headers it shares with its neighbours. A batch is one translation unit, so two files of a
# library must not give file-local helpers (anonymous namespace, static) the same name; OWN_UNIT
# names files compiled on their own instead.
function(gv_library name)
  cmake_parse_arguments(ARG "RECURSE" "" "DEPS;OWN_UNIT" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  endif()
  if(NOT srcs)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// ${name} has no sources yet.\n")
    set(srcs ${stub})
  endif()
  add_library(${name} STATIC ${srcs})
  target_link_libraries(${name} PUBLIC gv_options ${ARG_DEPS})
  gv_unity_batches(${name} OWN_UNIT ${ARG_OWN_UNIT})
endfunction()

# gv_unity_batches(<target> [OWN_UNIT <files...>]): compiles the target's files in batches of
# GV_UNITY_BATCH files (unity build), OWN_UNIT ones on their own. GV_UNITY_BATCH=0 puts each
# library into one batch, which shows every clash of file-local names whatever the batches.
# Sixteen, not eight: the libraries' first build cost a sixth less CPU under gcc and under clang.
# GV_UNITY=OFF compiles every file on its own (libraries, game, scenes and tests), which shows
# a file that only compiles beside its batch neighbours (scripts/test --full builds it so).
set(GV_UNITY_BATCH 16 CACHE STRING "Files per unity batch of the libraries (0: one batch each)")
option(GV_UNITY "Compile in unity batches" ON)
function(gv_unity_batches target)
  cmake_parse_arguments(ARG "" "" "OWN_UNIT" ${ARGN})
  if(NOT GV_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${GV_UNITY_BATCH})
  if(ARG_OWN_UNIT)
    set_source_files_properties(${ARG_OWN_UNIT} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()

# What a landing re-runs in part. The longest play-through runs, plain and under the
# sanitizers, are spread over GV_TEST_SHARES shares (ctest labels share_0, share_1, ...);
# scripts/test runs the tests without a share label and one share, picked by the count of
# landings (scripts/landings), and `scripts/test --full` runs them all (scripts/test-shares
# lists each share).
set(GV_TEST_SHARES 8)

# gv_share_label(<index> <tests...>): puts the tests into share <index> modulo GV_TEST_SHARES.
function(gv_share_label index)
  math(EXPR share "${index} % ${GV_TEST_SHARES}")
  set_property(TEST ${ARGN} APPEND PROPERTY LABELS "share_${share}")
endfunction()

# gv_sanitizer_shares(<tests...>): in the sanitizer build, puts the tests into the shares in
# turn (continuing from the last call); in the plain build they run every time. For tests that
# run the programs themselves: under the sanitizers their processes cost several times as much,
# and run every time they took about half of the sanitizer run's tests' time.
function(gv_sanitizer_shares)
  if(NOT GV_SANITIZE)
    return()
  endif()
  get_property(next GLOBAL PROPERTY GV_SANITIZER_NEXT_SHARE)
  if(NOT next)
    set(next 0)
  endif()
  foreach(test IN LISTS ARGN)
    gv_share_label(${next} ${test})
    math(EXPR next "(${next} + 1) % ${GV_TEST_SHARES}")
  endforeach()
  set_property(GLOBAL PROPERTY GV_SANITIZER_NEXT_SHARE ${next})
endfunction()

# gv_plain_shares(<suite> <regex>): in the plain build, where each case of the GoogleTest
# executable <suite> is a ctest test of its own, puts the cases whose names match <regex> into
# the shares in turn. They are labelled once ctest has listed the cases (in the same folder).
function(gv_plain_shares suite regex)
  if(GV_SANITIZE)
    return()
  endif()
  set(labels ${CMAKE_CURRENT_BINARY_DIR}/${suite}_shares.cmake)
  file(WRITE ${labels} "set(share 0)
foreach(test IN LISTS ${suite}_TESTS)
  if(test MATCHES \"${regex}\")
    set_tests_properties(\"\${test}\" PROPERTIES LABELS share_\${share})
    math(EXPR share \"(\${share} + 1) % ${GV_TEST_SHARES}\")
  endif()
endforeach()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels})
endfunction()

# gv_project_libraries(<out> <targets...>): the project's static libraries among the targets and
# those they link, each once.
function(gv_project_libraries out)
  set(found)
  set(todo ${ARGN})
  while(todo)
    list(POP_FRONT todo lib)
    if(NOT TARGET ${lib} OR lib IN_LIST found)
      continue()
    endif()
    get_target_property(imported ${lib} IMPORTED)
    get_target_property(type ${lib} TYPE)
    if(imported OR NOT type STREQUAL "STATIC_LIBRARY")
      continue()
    endif()
    list(APPEND found ${lib})
    get_target_property(deps ${lib} LINK_LIBRARIES)
    if(deps)
      list(APPEND todo ${deps})
    endif()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The test runner's limit on one case (or a suite's set-up) without an end: past it the case is
# named as hung, its process ended and the cases after it run in a new one. It has room over
# the dearest case under the sanitizers on a loaded machine, and stays well below ctest's own
# limits (1,200 s a plain shard, 2,400 s under the sanitizers), so the runner speaks first.
set(GV_TEST_CASE_LIMIT 300 CACHE STRING "Seconds a unit-test case may go without an end (0: no limit)")
# ctest's limit on a test process of several cases, and the runner's own on its whole run a
# minute below it: whatever hangs (one case after another, each under the case limit), the
# runner ends it, names the case and counts what did not run before ctest would kill it
# without a word.
if(GV_SANITIZE)
  set(GV_TEST_PROCESS_TIMEOUT 2400)
else()
  set(GV_TEST_PROCESS_TIMEOUT 1200)
endif()
math(EXPR GV_TEST_RUN_LIMIT "${GV_TEST_PROCESS_TIMEOUT} - 60")
# A ctest test of one case (PLAIN_EACH, PLAIN_APART, or a case a folder's own add_test runs by
# naming the executable) runs under the runner too: ctest's limit on it is scripts/test's for a
# test without one, now its own, and the runner's a minute below it. A test with a TIMEOUT of
# its own tells the runner (GV_TEST_TIMEOUT, gv_runner_folder_end), which then ends 10 s before
# it instead. The same holds a program's run (gv_program_test).
set(GV_TEST_ONE_CASE_TIMEOUT 300)
math(EXPR GV_TEST_ONE_CASE_RUN_LIMIT "${GV_TEST_ONE_CASE_TIMEOUT} - 60")
set(GV_TEST_ONE_CASE_LIMIT ${GV_TEST_CASE_LIMIT})
if(GV_TEST_ONE_CASE_LIMIT GREATER GV_TEST_ONE_CASE_RUN_LIMIT)
  set(GV_TEST_ONE_CASE_LIMIT ${GV_TEST_ONE_CASE_RUN_LIMIT})
endif()
# The runner's place is fixed (tests/support sets it), so that it can stand in a test command
# that is made where no generator expression is read.
set(GV_TEST_RUNNER ${PROJECT_BINARY_DIR}/tests/support/gv_test_runner)

# gv_runner_folder_end(): run at the end of a folder that has tests under the runner (once:
# gv_runner_at_folder_end). Each of its tests with a TIMEOUT tells the runner that limit
# (GV_TEST_TIMEOUT), which it ends the run before: a test that runs a unit-test executable by
# its name gets the runner in front (gv_test_suite) but keeps its own limit; tests that do not
# run the runner ignore it. A program's run (gv_program_test) fails on the runner's word even
# where its output is what passes it (PASS_REGULAR_EXPRESSION), set before or after.
function(gv_runner_folder_end)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} TIMEOUT timeout)
    if(timeout)
      set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "GV_TEST_TIMEOUT=${timeout}")
    endif()
  endforeach()
  get_property(programs DIRECTORY PROPERTY GV_PROGRAM_TESTS)
  foreach(test IN LISTS programs)
    set_property(TEST ${test} APPEND PROPERTY FAIL_REGULAR_EXPRESSION "gv_test_runner: ")
  endforeach()
endfunction()
function(gv_runner_at_folder_end)
  get_property(seen DIRECTORY PROPERTY GV_RUNNER_FOLDER_END)
  if(NOT seen)
    set_property(DIRECTORY PROPERTY GV_RUNNER_FOLDER_END ON)
    cmake_language(DEFER CALL gv_runner_folder_end)
  endif()
endfunction()

# gv_program_test(NAME <name> COMMAND <program> [arguments...] [add_test's other options]):
# add_test for a test that runs the project's programs (the game, gv_play, a script that starts
# them), under gv_test_runner --program: what the run leaves running (the game a script started
# in the background, a helper of the game's) is named, ended and fails the test, and a run that
# never ends is named before ctest's limit. A program named by its target is run from its file.
# The arguments are taken one by one, so that a shell command's semicolons stay in it.
function(gv_program_test)
  set(name)
  set(command)
  set(at "")
  math(EXPR last "${ARGC} - 1")
  foreach(i RANGE ${last})
    set(arg "${ARGV${i}}")
    if(at STREQUAL "" AND arg STREQUAL "NAME")
      set(at name)
      continue()
    elseif(at STREQUAL "name")
      set(name "${arg}")
      set(at "")
      continue()
    elseif(at STREQUAL "" AND arg STREQUAL "COMMAND")
      set(at program)
      continue()
    elseif(at STREQUAL "program")
      if(TARGET "${arg}")
        set(arg "$<TARGET_FILE:${arg}>")
      endif()
      set(at command)
    endif()
    if(arg STREQUAL "")
      message(FATAL_ERROR "gv_program_test(${name}): an empty argument would be lost")
    endif()
    string(REPLACE ";" "\\;" arg "${arg}")
    list(APPEND command "${arg}")
  endforeach()
  if(NOT name OR NOT command)
    message(FATAL_ERROR "gv_program_test: NAME <name> COMMAND <program> [arguments...]")
  endif()
  add_test(NAME ${name} COMMAND ${GV_TEST_RUNNER} --program --default-run-limit=${GV_TEST_ONE_CASE_RUN_LIMIT} ${command})
  set_property(DIRECTORY APPEND PROPERTY GV_PROGRAM_TESTS ${name})
  gv_runner_at_folder_end()
endfunction()

# gv_test_suite(<name> [SANITIZE_SHARDS <n>] [SANITIZE_FILTER <gtest filter>]
#               [ROTATE_FILTER <gtest filter> ROTATE_SHARDS <m>]
#               [PLAIN_SHARDS <k>] [PLAIN_APART <gtest filter>] [PLAIN_EACH]
#               [OWN_UNIT <files...>] [EXCLUDE <files...>] [DEPS <targets...>])
# One GoogleTest executable made of every .cpp in the calling folder. In a sanitizer build its
# tests (those SANITIZE_FILTER keeps, all when not given) run in every run, in SANITIZE_SHARDS
# processes (1 when not given). ROTATE_FILTER picks the long play-through runs among them,
# which run instead in m processes of each share (m times GV_TEST_SHARES gtest shards in all);
# SANITIZE_FILTER then only leaves tests out. In the plain build the tests run in k processes
# (1 when not given), but for the PLAIN_APART ones, each a ctest test of its own; PLAIN_EACH
# makes every case a ctest test of its own. Every test of the executable runs under
# gv_test_runner (tests/support): a case that ends the process or hangs is named, and the cases
# it had not reached run in a new process; what the process leaves running is named and ended.
# The files are compiled in batches (unity build); OWN_UNIT names files whose local helpers
# share a name with another file's and are compiled on their own; EXCLUDE names files of the
# folder that are no part of the suite.
function(gv_test_suite name)
  cmake_parse_arguments(ARG "PLAIN_EACH" "SANITIZE_SHARDS;SANITIZE_FILTER;ROTATE_FILTER;ROTATE_SHARDS;PLAIN_SHARDS;PLAIN_APART"
                        "DEPS;OWN_UNIT;EXCLUDE" ${ARGN})
  if(NOT ARG_SANITIZE_SHARDS)
    set(ARG_SANITIZE_SHARDS 1)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(file IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE gv_options gv_testsupport ${ARG_DEPS} GTest::gtest GTest::gmock)
  # Every ctest test that runs the executable runs it under the runner, which names a crash, a
  # hang and what the process leaves running: CMake puts the "emulator" in front of a test
  # command that names the executable (add_test(... COMMAND <name> ...) in any folder) and of
  # each case gtest_discover_tests makes a test (CMake 3.29 on calls it the test launcher).
  set(launcher ${GV_TEST_RUNNER} --case-limit=${GV_TEST_ONE_CASE_LIMIT} --default-run-limit=${GV_TEST_ONE_CASE_RUN_LIMIT})
  if(CMAKE_VERSION VERSION_LESS 3.29)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
  else()
    set_target_properties(${name} PROPERTIES TEST_LAUNCHER "${launcher}")
  endif()
  gv_runner_at_folder_end()
  # The linker keeps the first copy it meets of an inline function (a string's compare, a map's
  # find, a widget template), and the test files' own copies are unoptimised (-O0 below): as
  # the first inputs they served the libraries' calls too, a fifth of the time of a scene test
  # under the sanitizers. The project's libraries go in first, whole, so their copies are kept.
  gv_project_libraries(whole gv_testsupport ${ARG_DEPS})
  set(whole_files)
  foreach(lib IN LISTS whole)
    list(APPEND whole_files $<TARGET_FILE:${lib}>)
  endforeach()
  target_link_options(${name} PRIVATE "LINKER:--whole-archive" ${whole_files} "LINKER:--no-whole-archive")
  # The tests' own sources are mostly gtest macros: optimising them more than doubles their
  # compile time and speeds up nothing that matters. The code they test keeps its level.
  target_compile_options(${name} PRIVATE -O0)
  set_target_properties(${name} PROPERTIES GV_NO_FUZZ_COVERAGE ON)
  # Batches of test files: the compiler parses gtest, gmock and the project's headers once
  # per batch instead of once per file, which halves the build of the tests.
  if(GV_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  endif()
  # gcc takes a fixture in an anonymous namespace of an included file for one in a header.
  target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  if(ARG_OWN_UNIT)
    set_source_files_properties(${ARG_OWN_UNIT} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  # Most of a test file's parsing is gtest and gmock: they come precompiled. gcc takes one
  # header for every suite (the suites' own -D macros do not reach gtest); clang refuses a
  # header made under other -D macros, so there each suite makes its own.
  get_property(pch_host GLOBAL PROPERTY GV_TEST_PCH_HOST)
  if(pch_host AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_precompile_headers(${name} REUSE_FROM ${pch_host})
  else()
    target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
    set_property(GLOBAL PROPERTY GV_TEST_PCH_HOST ${name})
  endif()
  if(GV_SANITIZE)
    # Under the sanitizers every test runs in every run, so that a memory fault a unit test
    # shows cannot land unseen: each executable in its own processes, side by side with the
    # others (the longest in several gtest shards, started first). Only the long play-through
    # runs are spread over the shares: shard i of them in share i modulo GV_TEST_SHARES.
    string(FIND "${ARG_SANITIZE_FILTER}" "-" dash)
    set(keep "")
    set(leave_out "")
    if(dash EQUAL -1)
      set(keep "${ARG_SANITIZE_FILTER}")
    else()
      string(SUBSTRING "${ARG_SANITIZE_FILTER}" 0 ${dash} keep)
      math(EXPR after "${dash} + 1")
      string(SUBSTRING "${ARG_SANITIZE_FILTER}" ${after} -1 leave_out)
    endif()
    set(every_filter "${ARG_SANITIZE_FILTER}")
    # The cases left out here on purpose, for scripts/test-shares (which holds every other case
    # to running in some test).
    set(left_out_file ${CMAKE_CURRENT_BINARY_DIR}/${name}.left_out)
    if(leave_out)
      file(WRITE ${left_out_file} "${leave_out}\n")
    else()
      file(REMOVE ${left_out_file})
    endif()
    if(ARG_ROTATE_FILTER)
      if(keep AND NOT keep STREQUAL "*")
        message(FATAL_ERROR "${name}: ROTATE_FILTER needs a SANITIZE_FILTER that only leaves tests out")
      endif()
      set(every_filter "-${ARG_ROTATE_FILTER}")
      if(leave_out)
        set(every_filter "-${leave_out}:${ARG_ROTATE_FILTER}")
      endif()
      set(rotate_filter "${ARG_ROTATE_FILTER}")
      if(leave_out)
        set(rotate_filter "${ARG_ROTATE_FILTER}-${leave_out}")
      endif()
      math(EXPR total "${ARG_ROTATE_SHARDS} * ${GV_TEST_SHARES}")
      math(EXPR last "${total} - 1")
      foreach(shard RANGE ${last})
        add_test(NAME ${name}_rotating_${shard} COMMAND gv_test_runner --case-limit=${GV_TEST_CASE_LIMIT} --run-limit=${GV_TEST_RUN_LIMIT} $<TARGET_FILE:${name}> --gtest_brief=1 --gtest_filter=${rotate_filter})
        set_tests_properties(${name}_rotating_${shard} PROPERTIES TIMEOUT ${GV_TEST_PROCESS_TIMEOUT}
          ENVIRONMENT "GV_BACKEND=headless;GTEST_TOTAL_SHARDS=${total};GTEST_SHARD_INDEX=${shard}")
        gv_share_label(${shard} ${name}_rotating_${shard})
      endforeach()
    endif()
    set(filter)
    if(every_filter)
      set(filter "--gtest_filter=${every_filter}")
    endif()
    math(EXPR last "${ARG_SANITIZE_SHARDS} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${name}_${shard} COMMAND gv_test_runner --case-limit=${GV_TEST_CASE_LIMIT} --run-limit=${GV_TEST_RUN_LIMIT} $<TARGET_FILE:${name}> --gtest_brief=1 ${filter})
      set_tests_properties(${name}_${shard} PROPERTIES TIMEOUT ${GV_TEST_PROCESS_TIMEOUT}
        ENVIRONMENT "GV_BACKEND=headless;GTEST_TOTAL_SHARDS=${ARG_SANITIZE_SHARDS};GTEST_SHARD_INDEX=${shard}")
      if(ARG_SANITIZE_SHARDS GREATER 1)
        set_tests_properties(${name}_${shard} PROPERTIES COST 50)
      endif()
    endforeach()
  elseif(ARG_PLAIN_EACH)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT ${GV_TEST_ONE_CASE_TIMEOUT} ENVIRONMENT "GV_BACKEND=headless")
  else()
    # The plain run runs an executable's tests in PLAIN_SHARDS processes too: a process of
    # its own for each case cost more than most cases (two thousand of them), and each game
    # start paid again what one process reads once. PLAIN_APART cases (a gtest filter) stay a
    # ctest test each, for gv_plain_shares.
    if(NOT ARG_PLAIN_SHARDS)
      set(ARG_PLAIN_SHARDS 1)
    endif()
    set(filter)
    if(ARG_PLAIN_APART)
      set(filter "--gtest_filter=-${ARG_PLAIN_APART}")
      gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_FILTER "${ARG_PLAIN_APART}"
        PROPERTIES TIMEOUT ${GV_TEST_ONE_CASE_TIMEOUT} ENVIRONMENT "GV_BACKEND=headless")
    endif()
    math(EXPR last "${ARG_PLAIN_SHARDS} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${name}_${shard} COMMAND gv_test_runner --case-limit=${GV_TEST_CASE_LIMIT} --run-limit=${GV_TEST_RUN_LIMIT} $<TARGET_FILE:${name}> --gtest_brief=1 ${filter})
      # The limit only ends a hung shard.
      set_tests_properties(${name}_${shard} PROPERTIES TIMEOUT ${GV_TEST_PROCESS_TIMEOUT} COST 50
        ENVIRONMENT "GV_BACKEND=headless;GTEST_TOTAL_SHARDS=${ARG_PLAIN_SHARDS};GTEST_SHARD_INDEX=${shard}")
    endforeach()
  endif()
endfunction()

# gv_install_program(<target>): installs a program into the bin folder without its debug
# info (a player's copy needs none: 75 MB against 5.5 MB for the game). A packager that keeps
# the debug info apart turns GV_INSTALL_STRIP off and strips in its own way.
option(GV_INSTALL_STRIP "Strip the programs as they are installed" ON)
function(gv_install_program target)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(GV_INSTALL_STRIP AND CMAKE_STRIP)
    install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>\" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR \"cannot strip $<TARGET_FILE_NAME:${target}>\")
endif()")
  endif()
endfunction()
