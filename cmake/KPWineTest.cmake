# kp_wine_test(<name> <command...>): a test that runs Wine programs, with its Unix working
# directory in a canary folder of its own that must be unchanged afterwards, and a time
# limit of 600 s unless the caller sets its own: a Wine program that hangs fails the test.
function(kp_wine_test name)
  add_test(NAME ${name} COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/wine-canary.sh
                                ${CMAKE_BINARY_DIR}/canaries/${name} ${ARGN})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()
