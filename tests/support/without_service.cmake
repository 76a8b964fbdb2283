# Runs a test program as on a machine that lacks one service program, and checks the tests' rule
# for a missing service: every test that needs it skips (exit 0, or 77 for a CTest skip), and
# fails once VIMO_TESTS_REQUIRE_SERVICES is set. A stand-in that cannot start shadows the program
# on PATH.
#   cmake -DSERVICE=<program> -DSCRATCH=<folder> -DCOMMAND=<program|arguments...> -P without_service.cmake
foreach(variable SERVICE SCRATCH COMMAND)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "without_service.cmake needs -D${variable}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
file(WRITE ${SCRATCH}/${SERVICE} "#!/bin/sh\necho \"${SERVICE}: not installed\" >&2\nexit 127\n")
file(CHMOD ${SCRATCH}/${SERVICE} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)
set(ENV{PATH} "${SCRATCH}:$ENV{PATH}")
string(REPLACE "|" ";" COMMAND "${COMMAND}")

function(run_without_service required)
  if(required)
    set(ENV{VIMO_TESTS_REQUIRE_SERVICES} 1)
  else()
    unset(ENV{VIMO_TESTS_REQUIRE_SERVICES})
  endif()
  execute_process(COMMAND ${COMMAND} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(result ${result} PARENT_SCOPE)
  set(output "${output}" PARENT_SCOPE)
endfunction()

run_without_service(OFF)
if(NOT (result STREQUAL "0" OR result STREQUAL "77") OR output MATCHES "\\[  FAILED  \\]"
   OR NOT output MATCHES "missing service")
  message(FATAL_ERROR "Without ${SERVICE} the tests that need it must skip (exit ${result}):\n${output}")
endif()

run_without_service(ON)
if(result STREQUAL "0" OR result STREQUAL "77" OR NOT output MATCHES "missing service")
  message(FATAL_ERROR
    "Without ${SERVICE} and with VIMO_TESTS_REQUIRE_SERVICES set, the tests must fail (exit ${result}):\n${output}")
endif()
message(STATUS "Without ${SERVICE}: skipped, and failed where required")
