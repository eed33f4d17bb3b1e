# The labels and time-outs of the tests, read when the build is configured (for the tests of
# tests/layering and tests/programs) and when ctest reads the tree, where it also adds the
# GoogleTest tests that each test program listed after its link (list_tests.cmake).
#
# Every test is labelled with its folder (core, cdf, geo, graphics, fields, point, gridio,
# sounding, gridcalc, plot, profiler, layering, programs) and, where it is of a slow kind, with
# the kind:
#   x11      it needs an X server: it opens a display or a window, reads a window back, or runs
#            a program that does (or starts an X server of its own);
#   program  it runs one of the project's programs in a process of its own, as a user does
#            (prfdisp, prfgen, a driver of tests/tools), or builds the project;
#   fault    it makes a fault of the system it runs on: a full or failing disk or a hidden /proc
#            (a mount namespace), a refused system call (a seccomp filter), another user's
#            identity.  These are the tests that skip where the fault cannot be made.
# A test's kinds go by its test suite (the name before the '.', without an instantiation's
# prefix) or, where the suite's tests differ, by its own name (suite.test); the lists below
# name them.  A new test in a listed suite takes the suite's kinds; a new suite of a slow kind
# is added to its list.
#
# A test's time-out is the longest of its labels' (VYK_TEST_TIMEOUT_<label>), else that of a
# test of no slow kind.  A time-out catches a test that hangs: each is several times the
# longest time its tests took in the sanitizer tree on two loaded processors.
#
# A test that GoogleTest skipped is reported as skipped, not passed.
#
# Which GoogleTest tests share a process.  Starting a test program costs more than most of its
# tests (under the sanitizers a tenth of a second or more: the shared libraries, the
# sanitizers' set-up and the leak check at the end), so the tests of a suite that have the
# same kinds run together, in one process, as one test of ctest: named after the suite (or the
# instance, prefix/suite), followed by its kind where it has one ("GrdCmd:program"), with
# their labels, in a shuffled order (vyk_test_seed); it passes when all of its tests pass.
# The programs' main starts every test from the library's fresh state and fails one that
# leaves something open behind (tests/common/test_main.cpp), so that no test counts on the
# ones before it.  Apart, each in a process of its own under its own name, run:
#   - the tests of the x11, fault and build kinds: an X test changes the state of its display
#     and of the library's windows, a fault test's skip is reported, a build keeps its own
#     time-out;
#   - the tests listed in VYK_TESTS_alone (test_kinds.cmake), each with the reason it needs a
#     process of its own.
# A test that fails with its suite but passes alone is a fault of the test that ran before it
# (what it left behind) or of a reset: the suite's output names the seed that shows it.  A test
# that can skip is of the fault kind: one that skipped among its suite's would fail the suite.

set(VYK_TEST_TIMEOUT 240)
set(VYK_TEST_TIMEOUT_x11 300)
set(VYK_TEST_TIMEOUT_program 600)
set(VYK_TEST_TIMEOUT_fault 300)
# The install and the subdirectory build configure and build the project again.
set(VYK_TEST_TIMEOUT_build 1800)
# The tests of a suite that run together, whatever their kinds.
set(VYK_TEST_TIMEOUT_suite 900)

set(VYK_TEST_KINDS x11 program fault build)

include(${CMAKE_CURRENT_LIST_DIR}/test_kinds.cmake)

# ctest reads this file without the project's policies: the functions take theirs from here.
cmake_policy(PUSH)
cmake_policy(SET CMP0057 NEW)  # if(IN_LIST)

# Gives the labels and the time-out of the test NAME of FOLDER.
function(vyk_test_labels name folder labels_var timeout_var)
  set(labels ${folder})
  set(keys)
  if(name MATCHES "^([^.]*)\\.([^/ ]*)")
    set(suite ${CMAKE_MATCH_1})
    set(test ${CMAKE_MATCH_2})
    string(REGEX REPLACE "^.*/" "" bare ${suite})
    list(APPEND keys ${suite} ${bare} ${suite}.${test} ${bare}.${test})
  endif()
  set(alone OFF)
  if(name IN_LIST VYK_TESTS_alone)
    set(alone ON)
  endif()
  set(timeout ${VYK_TEST_TIMEOUT})
  foreach(kind IN LISTS VYK_TEST_KINDS)
    foreach(key IN LISTS keys)
      if(key IN_LIST VYK_TESTS_${kind})
        list(APPEND labels ${kind})
        if(VYK_TEST_TIMEOUT_${kind} GREATER timeout)
          set(timeout ${VYK_TEST_TIMEOUT_${kind}})
        endif()
        break()
      endif()
    endforeach()
  endforeach()
  set(${labels_var} ${labels} PARENT_SCOPE)
  set(${timeout_var} ${timeout} PARENT_SCOPE)
  set(vyk_test_alone ${alone} PARENT_SCOPE)
endfunction()

# Labels the test NAME (of FOLDER), which runs alone.
function(vyk_label_test name folder labels timeout)
  set_tests_properties("${name}" PROPERTIES LABELS "${labels}" TIMEOUT ${timeout}
    SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
  # The builds run for minutes: started first, they overlap the other tests instead of
  # running alone at the end.
  if("build" IN_LIST labels)
    set_tests_properties("${name}" PROPERTIES COST 10000)
  endif()
endfunction()

# Labels the tests NAMES of FOLDER, added by their CMakeLists.txt.
function(vyk_label_tests folder)
  foreach(name IN LISTS ARGN)
    vyk_test_labels("${name}" ${folder} labels timeout)
    vyk_label_test("${name}" ${folder} "${labels}" ${timeout})
  endforeach()
endfunction()

# The seed of the order in which the tests of a suite run together: VYK_TEST_SEED from the
# environment of ctest (1 to 99999), else the day's (the same all day, another tomorrow).
# GoogleTest prints it at the head of the suite's output ("Randomizing tests' orders with a
# seed of N"), and VYK_TEST_SEED=N ctest ... runs the same order again.
function(vyk_test_seed seed_var)
  set(seed "$ENV{VYK_TEST_SEED}")
  if(NOT seed MATCHES "^[1-9][0-9]?[0-9]?[0-9]?[0-9]?$")
    string(TIMESTAMP seconds "%s" UTC)
    math(EXPR seed "${seconds} / 86400 % 99999 + 1")
  endif()
  set(${seed_var} ${seed} PARENT_SCOPE)
endfunction()

# Adds the GoogleTest tests NAMES of FOLDER's test program PROGRAM, run in DIR: those that run
# apart one by one, then one test for each suite's others of the same kinds.
function(vyk_add_tests folder program dir)
  set(groups)
  foreach(name IN LISTS ARGN)
    string(REGEX REPLACE "\\..*" "" suite "${name}")
    vyk_test_labels("${name}" ${folder} labels timeout)
    if(vyk_test_alone OR "x11" IN_LIST labels OR "fault" IN_LIST labels OR
       "build" IN_LIST labels)
      add_test("${name}" "${program}" "--gtest_filter=${name}" --gtest_also_run_disabled_tests)
      set_tests_properties("${name}" PROPERTIES WORKING_DIRECTORY "${dir}")
      vyk_label_test("${name}" ${folder} "${labels}" ${timeout})
    else()
      set(group ${suite})
      set(kinds ${labels})
      list(REMOVE_AT kinds 0)
      if(kinds)
        list(JOIN kinds "+" joined)
        string(APPEND group ":${joined}")
      endif()
      if(NOT group IN_LIST groups)
        list(APPEND groups ${group})
        set(labels_${group} ${labels})
        set(tests_${group})
      endif()
      list(APPEND tests_${group} ${name})
    endif()
  endforeach()
  vyk_test_seed(seed)
  foreach(group IN LISTS groups)
    list(JOIN tests_${group} ":" filter)
    add_test("${group}" "${program}" "--gtest_filter=${filter}" --gtest_also_run_disabled_tests
      --gtest_shuffle --gtest_random_seed=${seed})
    list(LENGTH tests_${group} count)
    # The larger groups start first, so that none is left to run alone at the end.
    set_tests_properties("${group}" PROPERTIES WORKING_DIRECTORY "${dir}"
      LABELS "${labels_${group}}" TIMEOUT ${VYK_TEST_TIMEOUT_suite}
      FAIL_REGULAR_EXPRESSION "\\[  SKIPPED \\]" COST ${count})
  endforeach()
endfunction()

cmake_policy(POP)
