cmake_minimum_required(VERSION 3.25)
# cmake -DSOURCE=<consumer project> -DBINARY=<dir> -DPREFIX=<installed kit>
#       [-DTOOLCHAIN=<file>] [-DWINE=<loader> -DWINEPREFIX=<dir>] -P build_consumer.cmake
# Configures and builds the consumer project against the installed kit, then runs it.
include(${CMAKE_CURRENT_LIST_DIR}/run_program.cmake)
file(REMOVE_RECURSE ${BINARY})
set(configure ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -DCMAKE_PREFIX_PATH=${PREFIX}
    -DCMAKE_BUILD_TYPE=Release)
if(TOOLCHAIN)
  list(APPEND configure -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
endif()
kp_run("configuring the consumer" ${configure})
kp_run("building the consumer" ${CMAKE_COMMAND} --build ${BINARY})
set(program ${BINARY}/consumer)
if(TOOLCHAIN)
  set(program ${program}.exe)
endif()
kp_run_program(${program} "the consumer built with find_package")
