# Checks that the suite's tests run every GoogleTest case exactly once: for
# each test program, the cases its ctest tests select with their filters
# (cmake/TestCases.cmake cuts suites into parts and puts short ones
# together) are all the cases the program lists, none of them in two tests,
# and no test selects nothing. ctest runs it as the test cmake.TestCases:
#
#   cmake -DVEXO_CTEST=<ctest> -DVEXO_BUILD=<build folder> \
#         -P cmake/CheckTestCases.cmake <test program>...
#
# It checks the build's own tests, and the tests cmake/TestCases.cmake makes
# of a fixed listing (a program written here that only lists) in parts of
# two and batches of three: the build's programs may have no suite long
# enough to be cut, and no name with a note that holds a bracket.
#
# Filters are read as the suite writes them: "Suite.*" and whole names,
# joined by ':'. Any other form is reported, not guessed at.

cmake_minimum_required(VERSION 3.19)

if(NOT VEXO_CTEST OR NOT VEXO_BUILD)
  message(FATAL_ERROR "CheckTestCases: VEXO_CTEST and VEXO_BUILD are needed")
endif()

# The programs: the arguments after the script's name.
set(programs "")
set(first_program 0)
math(EXPR last_arg "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last_arg})
  if(first_program GREATER 0 AND i GREATER_EQUAL first_program)
    list(APPEND programs "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "-P")
    math(EXPR first_program "${i} + 2")
  endif()
endforeach()
if(NOT programs)
  message(FATAL_ERROR "CheckTestCases: no test programs given")
endif()

function(problem text)
  set_property(GLOBAL APPEND PROPERTY vexo_case_problems "${text}")
endfunction()

# Sets `out` to the full names ("Suite.Case") that `program` lists.
function(listed_cases out program)
  set(${out} "" PARENT_SCOPE)
  execute_process(COMMAND "${program}" --gtest_list_tests
                  WORKING_DIRECTORY "${VEXO_BUILD}"
                  TIMEOUT 60
                  OUTPUT_VARIABLE listing
                  ERROR_VARIABLE errors
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    problem("${program} --gtest_list_tests ended with ${status}: ${errors}")
    return()
  endif()
  # A note after a name ("  # GetParam() = ...") is no part of it, and may
  # hold anything: it goes before the text is cut into lines.
  string(REGEX REPLACE " +#[^\n]*" "" listing "${listing}")
  if(listing MATCHES "[][;\\\\]")
    problem("${program} lists a name with a character a list cannot hold")
    return()
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  set(suite "")
  set(names "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+)\\.$")
      set(suite "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^ +([^ ]+)$" AND NOT suite STREQUAL "")
      list(APPEND names "${suite}.${CMAKE_MATCH_1}")
    elseif(NOT line STREQUAL "")
      problem("${program} --gtest_list_tests: a line that is no suite or case: '${line}'")
    endif()
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# Checks the tests ctest finds in `dir` against the listings of `programs`
# (a list); `what` names the check in reports.
function(check_tests what dir programs)
  execute_process(COMMAND "${VEXO_CTEST}" --show-only=json-v1
                  WORKING_DIRECTORY "${dir}"
                  OUTPUT_VARIABLE json
                  ERROR_VARIABLE errors
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    problem("${what}: ctest --show-only ended with ${status}: ${errors}")
    return()
  endif()
  string(JSON count ERROR_VARIABLE failed LENGTH "${json}" tests)
  if(failed)
    problem("${what}: no tests in ctest's answer (${failed})")
    return()
  endif()

  # Each program's tests: the names, and their filters beside them.
  list(LENGTH programs program_count)
  math(EXPR last_program "${program_count} - 1")
  foreach(p RANGE ${last_program})
    set(tests_${p} "")
  endforeach()
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      string(JSON test GET "${json}" tests ${i})
      string(JSON name GET "${test}" name)
      string(JSON argc ERROR_VARIABLE no_command LENGTH "${test}" command)
      if(no_command)
        problem("${what}: ${name} has no command")
        continue()
      endif()
      string(JSON program GET "${test}" command 0)
      list(FIND programs "${program}" p)
      if(p LESS 0)
        continue()  # not a test program's test
      endif()
      set(filter "")
      if(argc GREATER 1)
        math(EXPR last_word "${argc} - 1")
        foreach(k RANGE 1 ${last_word})
          string(JSON word GET "${test}" command ${k})
          if(word MATCHES "^--gtest_filter=(.*)$")
            set(filter "${CMAKE_MATCH_1}")
          endif()
        endforeach()
      endif()
      if(filter STREQUAL "")
        problem("${what}: ${name} runs ${program} with no filter (all of it)")
        continue()
      endif()
      list(APPEND tests_${p} "${name}")
      set("filter_of_${name}" "${filter}")
    endforeach()
  endif()

  set(cases_total 0)
  set(tests_total 0)
  foreach(p RANGE ${last_program})
    list(GET programs ${p} program)
    listed_cases(names "${program}")
    list(LENGTH names n)
    math(EXPR cases_total "${cases_total} + ${n}")
    foreach(name IN LISTS names)
      set("runs_${name}" "")
    endforeach()
    foreach(test IN LISTS tests_${p})
      math(EXPR tests_total "${tests_total} + 1")
      string(REPLACE ":" ";" patterns "${filter_of_${test}}")
      set(selected "")
      foreach(pattern IN LISTS patterns)
        if(pattern MATCHES "^([^*?-]+\\.)\\*$")
          # A whole suite: every name that begins with "Suite.".
          set(prefix "${CMAKE_MATCH_1}")
          foreach(name IN LISTS names)
            string(FIND "${name}" "${prefix}" at)
            if(at EQUAL 0)
              list(APPEND selected "${name}")
            endif()
          endforeach()
        elseif(pattern MATCHES "^[^*?-]+$")
          list(FIND names "${pattern}" at)
          if(at LESS 0)
            problem("${what}: ${test} asks for ${pattern}, which ${program} does not list")
          else()
            list(APPEND selected "${pattern}")
          endif()
        else()
          problem("${what}: ${test} has a filter this check does not read: '${pattern}'")
        endif()
      endforeach()
      list(REMOVE_DUPLICATES selected)
      if(NOT selected)
        problem("${what}: ${test} runs no case of ${program}")
      endif()
      foreach(name IN LISTS selected)
        list(APPEND "runs_${name}" "${test}")
      endforeach()
    endforeach()
    foreach(name IN LISTS names)
      list(LENGTH "runs_${name}" times)
      if(times EQUAL 0)
        problem("${what}: no test runs ${name} (${program})")
      elseif(times GREATER 1)
        string(REPLACE ";" ", " in "${runs_${name}}")
        problem("${what}: ${name} runs in ${times} tests: ${in}")
      endif()
    endforeach()
  endforeach()
  message(STATUS "${what}: ${cases_total} cases of ${program_count} programs in ${tests_total} tests")
endfunction()

check_tests("the build's tests" "${VEXO_BUILD}" "${programs}")

# A program that only lists, with suites long and short, one long enough to
# be cut into parts of uneven size, names with parameters, and notes that
# hold a bracket and a semicolon.
set(fixture "${VEXO_BUILD}/test-cases-check")
file(REMOVE_RECURSE "${fixture}")
file(MAKE_DIRECTORY "${fixture}")
set(listing [=[
LongSuite.
  A
  B
  C
  D
  E
LongPair.
  A
  B
Param/LongTable.
  Case/Plain  # GetParam() = a note [with a bracket
  Case/Semi  # GetParam() = a; b
  Case/Last  # GetParam() = c]
  Other/0  # GetParam() = 0
  Other/1  # GetParam() = 1
Short1.
  A
Short2.
  A
  B
Typed/0.  # TypeParam = int
  Works
Typed/1.  # TypeParam = char
  Works
Short5.
  A
Short6.
  A
Short7.
  A
  B
  C
]=])
file(WRITE "${fixture}/lister" "#!/bin/sh\ncat <<'LISTING'\n${listing}LISTING\n")
file(CHMOD "${fixture}/lister" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
file(WRITE "${fixture}/CTestTestfile.cmake" "\
set(VEXO_TEST_BINARY \"${fixture}/lister\")
set(VEXO_TEST_PREFIX \"fixture\")
set(VEXO_TEST_DIR \"${fixture}\")
set(VEXO_LONG_SUITES \"^(LongSuite|LongPair|Param/LongTable)$\")
set(VEXO_TEST_ENV \"\")
set(VEXO_TEST_TIMEOUT 60)
set(VEXO_LONG_SUITE_CASES 2)
set(VEXO_SHORT_BATCH 3)
include(\"${CMAKE_CURRENT_LIST_DIR}/TestCases.cmake\")
")
check_tests("a listing cut in parts of two and batches of three" "${fixture}" "${fixture}/lister")
file(REMOVE_RECURSE "${fixture}")

get_property(problems GLOBAL PROPERTY vexo_case_problems)
if(problems)
  list(LENGTH problems n)
  list(SUBLIST problems 0 30 shown)
  string(REPLACE ";" "\n  " shown "${shown}")
  message(FATAL_ERROR "${n} problems with the suite's tests:\n  ${shown}")
endif()
