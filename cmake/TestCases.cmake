# Read by ctest (not by cmake): lists the cases of one GoogleTest binary and
# adds a test for each of its suites. A suite's cases run in one process,
# one after the other: most cases take milliseconds, and a process of their
# own would cost far more than the case (and the web engine's start, for
# the cases that show pages, several times the case). The suites that match
# VEXO_LONG_SUITES (those that start the web engine) take seconds: they are
# scheduled first, so that the short ones fill the cores around them.
#
# Set by the include file that names the binary: VEXO_TEST_BINARY,
# VEXO_TEST_PREFIX, VEXO_TEST_DIR, VEXO_LONG_SUITES, VEXO_TEST_ENV,
# VEXO_TEST_TIMEOUT.

if(NOT EXISTS "${VEXO_TEST_BINARY}")
  add_test("${VEXO_TEST_PREFIX}.NOT_BUILT" "${VEXO_TEST_BINARY}")
  return()
endif()

execute_process(COMMAND "${VEXO_TEST_BINARY}" --gtest_list_tests
                WORKING_DIRECTORY "${VEXO_TEST_DIR}"
                TIMEOUT 60
                OUTPUT_VARIABLE listing
                ERROR_VARIABLE listing_errors
                RESULT_VARIABLE listed)
if(NOT listed EQUAL 0)
  # A test that fails and says why, rather than no tests at all.
  add_test("${VEXO_TEST_PREFIX}.LISTING_FAILED" "${VEXO_TEST_BINARY}" --gtest_list_tests)
  return()
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suite "")
set(suites "")
foreach(line IN LISTS lines)
  # A suite is a line "Suite." (maybe "  # TypeParam = ..." after it), its
  # cases the indented lines under it.
  string(REGEX REPLACE " *#.*$" "" line "${line}")
  if(line MATCHES "^([^ ].*)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
  endif()
endforeach()

foreach(suite IN LISTS suites)
  set(name "${VEXO_TEST_PREFIX}.${suite}")
  add_test("${name}" "${VEXO_TEST_BINARY}" "--gtest_filter=${suite}.*")
  set(cost 1)
  set(timeout "${VEXO_TEST_TIMEOUT}")
  if(suite MATCHES "${VEXO_LONG_SUITES}")
    # A limit only a hang reaches, on a slow machine under the sanitizers.
    set(cost 1000)
    math(EXPR timeout "${timeout} * 3")
  endif()
  set_tests_properties("${name}" PROPERTIES
    WORKING_DIRECTORY "${VEXO_TEST_DIR}"
    ENVIRONMENT "${VEXO_TEST_ENV}"
    TIMEOUT "${timeout}"
    COST ${cost})
endforeach()
