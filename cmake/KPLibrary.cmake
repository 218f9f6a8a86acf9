include(${CMAKE_CURRENT_LIST_DIR}/KPVersion.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/KPDebugInfo.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/KPImportLibraries.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/KPDefNames.cmake)

# kp_shared_library(<target> DEF <file.def> [RC <file.rc>] OBJECTS <object libraries...>)
# Builds one deliverable: on Windows a DLL whose exports and ordinals are exactly those of
# the .def file; elsewhere a .so that exports exactly the same names and nothing else.
function(kp_shared_library target)
  cmake_parse_arguments(ARG "" "DEF;RC" "OBJECTS" ${ARGN})
  add_library(${target} SHARED)
  target_link_libraries(${target} PRIVATE kp_platform ${ARG_OBJECTS})
  if(WIN32)
    target_sources(${target} PRIVATE ${ARG_DEF} ${ARG_RC})
    set_target_properties(${target} PROPERTIES PREFIX "" IMPORT_PREFIX "lib")
    target_link_libraries(${target} PRIVATE kernel32 user32 advapi32 shell32 ole32)
    # The version block takes the release's version from kp_version.h.
    target_include_directories(${target} PRIVATE ${KP_GENERATED_DIR})
    kp_msvc_import_library(${target} ${ARG_DEF})
  else()
    kp_export_names(${ARG_DEF} names)
    set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
    list(JOIN names ";\n    " body)
    # Written only when it changes: a rewritten map would relink the library on every configure.
    file(CONFIGURE OUTPUT ${map} CONTENT "{\n  global:\n    ${body};\n  local: *;\n};\n")
    target_link_options(${target} PRIVATE -Wl,--version-script=${map} -Wl,--no-undefined)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
    # The public headers take their types from the layer, and the library needs it.
    target_link_libraries(${target} INTERFACE w32layer)
  endif()
  kp_split_debug_info(${target} OBJECTS ${ARG_OBJECTS})
endfunction()

# The export names of a .def file, in file order.
function(kp_export_names def out)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def})
  kp_def_names(${def} names)
  set(${out} ${names} PARENT_SCOPE)
endfunction()
