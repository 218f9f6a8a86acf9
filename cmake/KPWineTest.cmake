# kp_wine_test(<name> <command...>): a test that runs Wine programs, with its Unix working
# directory in a canary folder of its own that must be unchanged afterwards.
function(kp_wine_test name)
  add_test(NAME ${name} COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/wine-canary.sh
                                ${CMAKE_BINARY_DIR}/canaries/${name} ${ARGN})
endfunction()
