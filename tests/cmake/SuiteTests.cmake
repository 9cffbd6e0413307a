# Turns the list a test program gives (--gtest_list_tests) into one ctest
# test per test suite, so that Qt (and Qt WebEngine) start once per suite
# rather than once per test. Read by ctest before it runs the tests, and only
# again when the program is newer than the list it wrote. Every suite runs
# with the tests' environment (their own font configuration, a sanitizer
# build's options), a list of NAME=VALUE.
function(tavolin_write_suite_tests exe ctest_file workdir label environment)
  execute_process(
    COMMAND "${exe}" --gtest_list_tests
    WORKING_DIRECTORY "${workdir}"
    TIMEOUT 300
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${exe} failed (${rc}):\n${out}\n${err}")
  endif()
  string(REPLACE ";" "\\;" out "${out}")
  string(REPLACE "\n" ";" lines "${out}")
  set(suites)
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( *#.*)?$")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
      set(count_${suite} 0)
    elseif(line MATCHES "^  ([^ ]+)" AND NOT suite STREQUAL "")
      if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
        math(EXPR count_${suite} "${count_${suite}} + 1")
      endif()
    endif()
  endforeach()
  set(script "")
  foreach(suite IN LISTS suites)
    # Suites that need a real X server run only in their XServer entries
    # (XServerTests.cmake).
    if(suite MATCHES "OnXServer$")
      continue()
    endif()
    # A hang still ends, and only a hang: a suite that takes a minute alone
    # takes many times that on a busy machine of two cores running suites
    # side by side. Twenty minutes for a suite, and a minute more for each
    # further test in it. Bigger suites start first (until ctest has timed
    # them once), so that the run does not end waiting on one of them.
    math(EXPR timeout "1200 + 60 * (${count_${suite}} - 1)")
    if(timeout LESS 1200)
      set(timeout 1200)
    endif()
    # The page imports wait out their time limits on purpose, and on a busy
    # machine run again with longer ones; the others draw each exported page
    # in a second browser: ten minutes more for all of them, and three
    # minutes more for each of their tests (a page laid out in two browsers
    # takes a loaded machine that long).
    if(suite MATCHES "^PageImport")
      math(EXPR timeout "${timeout} + 600 + 180 * ${count_${suite}}")
    endif()
    string(APPEND script
      "add_test([==[${suite}]==] [==[${exe}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${workdir}]==]"
      " TIMEOUT ${timeout} COST ${count_${suite}} LABELS [==[${label}]==]"
      " ENVIRONMENT [==[${environment}]==])\n")
    if(suite MATCHES "^DISABLED_" OR count_${suite} EQUAL 0)
      string(APPEND script "set_tests_properties([==[${suite}]==] PROPERTIES DISABLED TRUE)\n")
    endif()
  endforeach()
  file(WRITE "${ctest_file}" "${script}")
endfunction()
