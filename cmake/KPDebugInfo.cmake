# kp_split_debug_info(<target> [OBJECTS <object libraries...>])
# Windows builds other than Debug: the target's code is compiled with debug information,
# which is then moved out of the binary after the link into <binary>.debug beside it; the
# binary keeps a debug link to that file (name and checksum), so that a debugger reading a
# crash finds it. The binaries in bin/ are then the stripped ones that ship.
function(kp_split_debug_info target)
  cmake_parse_arguments(ARG "" "" "OBJECTS" ${ARGN})
  if(NOT WIN32 OR CMAKE_BUILD_TYPE STREQUAL "Debug")
    return()
  endif()
  if(NOT CMAKE_OBJCOPY)
    message(FATAL_ERROR "kp_split_debug_info: the toolchain has no objcopy")
  endif()
  # Source names relative to the checkout: the shipped debug files name no build machine's
  # directories.
  foreach(compiled IN ITEMS ${target} ${ARG_OBJECTS})
    target_compile_options(${compiled} PRIVATE -g -ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)
  endforeach()
  set(binary $<TARGET_FILE_NAME:${target}>)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${binary} ${binary}.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${binary}.debug ${binary}
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    COMMENT "Moving the debug information of ${target} into its .debug file"
    VERBATIM)
  set_target_properties(${target} PROPERTIES KP_DEBUG_FILE $<TARGET_FILE:${target}>.debug)
endfunction()
