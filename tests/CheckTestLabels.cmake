# Checks that the labels split the tests (tests/CMakeLists.txt): `ctest -L unit`,
# `ctest -L engine` and `ctest -L desktop` each select some of them, and every test is selected
# by exactly one. Lists the tests that are not, with the labels that select them.
#   cmake -D CTEST=<ctest> -D BUILD_DIR=<build folder> -D WORK_DIR=<folder> -P CheckTestLabels.cmake
# ctest runs in WORK_DIR, on a test file that takes in every test of BUILD_DIR: even a listing
# writes ctest's log, and the one of the run that runs this check stays whole.

cmake_minimum_required(VERSION 3.25)
set(labels unit engine desktop)
file(MAKE_DIRECTORY ${WORK_DIR})
file(WRITE ${WORK_DIR}/CTestTestfile.cmake "subdirs(\"${BUILD_DIR}\")\n")

# The names of the tests that `ctest -N` lists with the further arguments given.
function(lumetra_listed_tests variable)
  execute_process(COMMAND ${CTEST} --test-dir ${WORK_DIR} -N ${ARGN}
                  OUTPUT_VARIABLE output ERROR_VARIABLE error RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "ctest -N ${ARGN} failed (${result}): ${error}")
  endif()
  string(REGEX MATCHALL "Test +#[0-9]+: [^\n]+" lines "${output}")
  list(TRANSFORM lines REPLACE "^Test +#[0-9]+: " "")
  set(${variable} ${lines} PARENT_SCOPE)
endfunction()

lumetra_listed_tests(all)
if(NOT all)
  message(FATAL_ERROR "ctest lists no test in ${BUILD_DIR}")
endif()
foreach(label IN LISTS labels)
  lumetra_listed_tests(selected_by_${label} -L ${label})
  if(NOT selected_by_${label})
    message(FATAL_ERROR "ctest -L ${label} selects no test")
  endif()
endforeach()

set(wrong)
foreach(test IN LISTS all)
  set(selecting)
  foreach(label IN LISTS labels)
    if(test IN_LIST selected_by_${label})
      list(APPEND selecting ${label})
    endif()
  endforeach()
  list(LENGTH selecting count)
  if(NOT count EQUAL 1)
    if(count EQUAL 0)
      set(selecting "no label")
    endif()
    string(REPLACE ";" ", " selecting "${selecting}")
    string(APPEND wrong "\n  ${test}: ${selecting}")
  endif()
endforeach()
list(LENGTH all total)
string(JOIN ", " label_names ${labels})
if(wrong)
  message(FATAL_ERROR "Of ${total} tests, these have no label or more than one of "
                      "${label_names} (tests/CMakeLists.txt):${wrong}")
endif()
message(STATUS "Each of ${total} tests has one label")
