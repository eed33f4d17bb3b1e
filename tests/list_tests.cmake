# Lists the GoogleTest tests of a test program, run after each of its links:
#   cmake -D PROGRAM=test_core -D OUTPUT=test_core_list.cmake -P list_tests.cmake
# OUTPUT sets vyk_listed to the tests' full names (suite.test, an instance's with its prefix
# and suffix), in the program's order; ctest adds them (test_labels.cmake, vyk_add_tests).
execute_process(COMMAND ${PROGRAM} --gtest_list_tests --gtest_also_run_disabled_tests
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status TIMEOUT 120)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "${PROGRAM} did not list its tests (${status}):\n${out}${err}")
endif()
# A parameter's value, shown after '#', is no part of the name.
string(REGEX REPLACE " *#[^\n]*" "" out "${out}")
string(REPLACE "\n" ";" lines "${out}")
set(tests)
set(suite)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ]+)\\.$")
    set(suite ${CMAKE_MATCH_1})
  elseif(line MATCHES "^  ([^ ]+)$" AND suite)
    list(APPEND tests ${suite}.${CMAKE_MATCH_1})
  endif()
endforeach()
if(NOT tests)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "${PROGRAM} listed no test")
endif()
file(WRITE ${OUTPUT} "set(vyk_listed \"${tests}\")\n")
