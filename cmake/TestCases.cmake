# Read by ctest (not by cmake): lists the cases of one GoogleTest binary and
# adds its tests. A suite's cases run in one process, one after the other:
# most cases take milliseconds, and a process of their own would cost far
# more than the case (and the web engine's start, for the cases that show
# pages, several times the case). The short suites go further: up to
# VEXO_SHORT_BATCH of them, in their order, run in one process (a test
# named "prefix.SuiteA+SuiteB+..."), since what a process of the app's
# screens does once (fonts, the first text laid out, the bundle's pictures)
# costs more than most suites' own cases: one run of every short suite on
# its own took nearly twice the CPU of the same suites in batches. The
# suites that match VEXO_LONG_SUITES (those that start the web engine) take
# seconds: they are scheduled first, so that the short ones fill the cores
# around them. Each case of theirs shows a page of its own, a web process
# started for it, and each process of theirs starts the engine once (GTK,
# the web context and its network process: most of a second of CPU on its
# own, more with the cores busy). So only a suite of more than
# VEXO_LONG_SUITE_CASES cases is cut into parts (tests "Suite#1",
# "Suite#2", ...): cutting every suite into parts of six cases cost more
# engine starts than it won back in packing (the whole suite took 66-69 s
# on two cores and 41-47 s on eight, against 57-58 s and 38-40 s uncut).
#
# Each test asks for slots of a resource "half_cores" (RESOURCE_GROUPS): a
# suite of the web engine three (it keeps its own process, the page's and
# the network's busy), any other two, so that a run given a resource spec
# (scripts/test writes one) starts fewer web suites at once than other
# tests; without a spec, -j alone limits the run.
#
# The listing is kept beside the binary (<binary>.cases) until the binary
# changes: ctest reads this file on every run.
#
# Set by the include file that names the binary: VEXO_TEST_BINARY,
# VEXO_TEST_PREFIX, VEXO_TEST_DIR, VEXO_LONG_SUITES, VEXO_TEST_ENV,
# VEXO_TEST_TIMEOUT.

if(NOT DEFINED VEXO_LONG_SUITE_CASES)
  set(VEXO_LONG_SUITE_CASES 24)
endif()
if(NOT DEFINED VEXO_SHORT_BATCH)
  set(VEXO_SHORT_BATCH 12)
endif()

if(NOT EXISTS "${VEXO_TEST_BINARY}")
  add_test("${VEXO_TEST_PREFIX}.NOT_BUILT" "${VEXO_TEST_BINARY}")
  return()
endif()

set(cases_file "${VEXO_TEST_BINARY}.cases")
if(EXISTS "${cases_file}" AND NOT "${VEXO_TEST_BINARY}" IS_NEWER_THAN "${cases_file}")
  file(READ "${cases_file}" listing)
else()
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
  # Written whole, then renamed: a run beside this one reads all or nothing.
  string(RANDOM LENGTH 8 tag)
  file(WRITE "${cases_file}.${tag}" "${listing}")
  file(RENAME "${cases_file}.${tag}" "${cases_file}")
endif()

# A note after a name ("  # GetParam() = ...") may hold anything, a
# bracket too, which would hold the lines after it together as one item of
# a list: the notes go before the text is cut into lines.
string(REGEX REPLACE " *#[^\n]*" "" listing "${listing}")
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suite "")
set(suites "")
set(short_suites "")
foreach(line IN LISTS lines)
  # A suite is a line "Suite.", its cases the indented lines under it.
  if(line MATCHES "^([^ ].*)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set("cases_of_${suite}" "")
  elseif(line MATCHES "^  +([^ ]+)$" AND NOT suite STREQUAL "")
    list(APPEND "cases_of_${suite}" "${CMAKE_MATCH_1}")
  endif()
endforeach()

# Sets `out` to the ranges "first-last" (indices from 0, both included) of
# `count` items cut into as few parts as hold at most `size` each, of
# (nearly) equal counts, in their order.
function(vexo_parts out count size)
  math(EXPR parts "(${count} + ${size} - 1) / ${size}")
  set(ranges "")
  set(first 0)
  foreach(part RANGE 1 ${parts})
    math(EXPR end "${count} * ${part} / ${parts}")
    math(EXPR last "${end} - 1")
    list(APPEND ranges "${first}-${last}")
    set(first ${end})
  endforeach()
  set(${out} "${ranges}" PARENT_SCOPE)
endfunction()

# Adds the test `name` running `filter` of the binary.
function(vexo_suite_test name filter long)
  add_test("${name}" "${VEXO_TEST_BINARY}" "--gtest_filter=${filter}")
  set(cost 1)
  set(timeout "${VEXO_TEST_TIMEOUT}")
  set(half_cores 2)
  if(long)
    # A limit only a hang reaches, on a slow machine under the sanitizers.
    set(cost 1000)
    math(EXPR timeout "${timeout} * 3")
    set(half_cores 3)
  endif()
  set_tests_properties("${name}" PROPERTIES
    WORKING_DIRECTORY "${VEXO_TEST_DIR}"
    ENVIRONMENT "${VEXO_TEST_ENV}"
    TIMEOUT "${timeout}"
    COST ${cost}
    RESOURCE_GROUPS "half_cores:${half_cores}")
endfunction()

foreach(suite IN LISTS suites)
  set(name "${VEXO_TEST_PREFIX}.${suite}")
  set(cases ${cases_of_${suite}})
  list(LENGTH cases count)
  if(NOT suite MATCHES "${VEXO_LONG_SUITES}")
    list(APPEND short_suites "${suite}")
  elseif(count LESS_EQUAL VEXO_LONG_SUITE_CASES)
    vexo_suite_test("${name}" "${suite}.*" TRUE)
  else()
    vexo_parts(ranges ${count} ${VEXO_LONG_SUITE_CASES})
    set(part 0)
    foreach(range IN LISTS ranges)
      math(EXPR part "${part} + 1")
      string(REPLACE "-" ";" range "${range}")
      list(GET range 0 first)
      list(GET range 1 last)
      set(filter "")
      foreach(i RANGE ${first} ${last})
        list(GET cases ${i} case)
        list(APPEND filter "${suite}.${case}")
      endforeach()
      string(REPLACE ";" ":" filter "${filter}")
      vexo_suite_test("${name}#${part}" "${filter}" TRUE)
    endforeach()
  endif()
endforeach()

# The short suites in batches.
list(LENGTH short_suites count)
if(count GREATER 0)
  vexo_parts(ranges ${count} ${VEXO_SHORT_BATCH})
  foreach(range IN LISTS ranges)
    string(REPLACE "-" ";" range "${range}")
    list(GET range 0 first)
    list(GET range 1 last)
    set(names "")
    set(filter "")
    foreach(i RANGE ${first} ${last})
      list(GET short_suites ${i} suite)
      list(APPEND names "${suite}")
      list(APPEND filter "${suite}.*")
    endforeach()
    string(REPLACE ";" "+" names "${names}")
    string(REPLACE ";" ":" filter "${filter}")
    vexo_suite_test("${VEXO_TEST_PREFIX}.${names}" "${filter}" FALSE)
  endforeach()
endif()
