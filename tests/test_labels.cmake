# The labels and time-outs of the tests, read when the build is configured (for the tests of
# tests/layering and tests/programs) and when ctest reads the discovered GoogleTest tests.
#
# Every test is labelled with its folder (core, geo, graphics, fields, point, gridio, sounding,
# gridcalc, plot, profiler, layering, programs) and, where it is of a slow kind, with the kind:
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

set(VYK_TEST_TIMEOUT 240)
set(VYK_TEST_TIMEOUT_x11 300)
set(VYK_TEST_TIMEOUT_program 600)
set(VYK_TEST_TIMEOUT_fault 300)
# The install and the subdirectory build configure and build the project again.
set(VYK_TEST_TIMEOUT_build 1800)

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
endfunction()

# Labels the tests NAMES of FOLDER.
function(vyk_label_tests folder)
  foreach(name IN LISTS ARGN)
    vyk_test_labels("${name}" ${folder} labels timeout)
    set_tests_properties("${name}" PROPERTIES LABELS "${labels}" TIMEOUT ${timeout}
      SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
    # The builds run for minutes: started first, they overlap the other tests instead of
    # running alone at the end.
    if("build" IN_LIST labels)
      set_tests_properties("${name}" PROPERTIES COST 10000)
    endif()
  endforeach()
endfunction()

cmake_policy(POP)
