# kp_run_program(<program> <what>): runs a program of a release test, under Wine when WINE
# (the loader) and WINEPREFIX are given, and fails unless it exits with 0. Its output goes
# to a file beside it: Wine's first process hands its output on to services that outlive it.
function(kp_run_program program what)
  set(command ${program})
  if(WINE)
    # In a canary working directory of its own, which must be unchanged afterwards.
    set(command sh ${CMAKE_CURRENT_LIST_DIR}/../../cmake/wine-canary.sh ${program}.canary
        ${CMAKE_COMMAND} -E env WINEPREFIX=${WINEPREFIX} HOME=${WINEPREFIX}/home WINEDEBUG=-all
        WINEDLLOVERRIDES=mscoree,mshtml= LC_ALL=C.UTF-8 ${WINE} ${program})
  endif()
  execute_process(COMMAND ${command} RESULT_VARIABLE rc
                  OUTPUT_FILE ${program}.out ERROR_FILE ${program}.out)
  if(NOT rc EQUAL 0)
    file(READ ${program}.out output)
    message(FATAL_ERROR "${what} failed (exit code ${rc}: the number of the failed check)\n${output}")
  endif()
  message(STATUS "${what}: every check held")
endfunction()

# kp_run(<what> COMMAND...): runs a build step and fails with its output when it fails.
function(kp_run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed:\n${out}")
  endif()
endfunction()
