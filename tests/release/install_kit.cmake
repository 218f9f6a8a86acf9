cmake_minimum_required(VERSION 3.25)
# cmake -DBUILD_DIR=<build> -DPREFIX=<dir> -P install_kit.cmake
# Installs the build into a fresh prefix of the release tests.
include(${CMAKE_CURRENT_LIST_DIR}/run_program.cmake)
file(REMOVE_RECURSE ${PREFIX})
kp_run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX})
