# Test suites that run a second time on a real X server with a window
# manager (Xvfb and openbox, through RunUnderX.sh): there the window system,
# not the test, sizes, places, activates and re-lays windows, as on a
# user's desktop. The entry is skipped only when no X server can start.
# A suite whose name ends in "OnXServer" needs the real server (it sets the
# keyboard layout or presses keys through it): it runs only in its entry here.
#
#   tavolin_x_test(NAME LAYER FILTER)
#     NAME    the ctest entry
#     LAYER   the test program's layer (test_LAYER)
#     FILTER  a gtest filter of the suites to run, e.g. "Suite.*:Other.*"
function(tavolin_x_test name layer filter)
  if(NOT TARGET test_${layer})
    return()
  endif()
  tavolin_test_environment(${layer} _env)
  add_test(NAME ${name}
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/cmake/RunUnderX.sh
            $<TARGET_FILE:test_${layer}> --gtest_filter=${filter})
  set_tests_properties(${name} PROPERTIES
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    SKIP_RETURN_CODE 77
    TIMEOUT 900
    LABELS "${layer};xserver"
    ENVIRONMENT "${_env}")
endfunction()
