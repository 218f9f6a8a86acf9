# What `cmake --install` puts into a prefix: on Windows the release kit (DLLs with their
# debug files, kphost, headers, both kinds of import library, the .def files, the CMake
# package, the bindings and the documentation); on Linux the test double (the .so files on
# our Win32 layer, the layer with its headers, the same CMake package, the bindings but
# NSIS's, and the documentation).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(KP_PACKAGE_NAME ${PROJECT_NAME})
set(KP_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/${KP_PACKAGE_NAME})
set(kp_installed_libraries KPFileop64 KPRegistry64)
set(kp_library_defs
  ${PROJECT_SOURCE_DIR}/file_library/KPFileop64.def
  ${PROJECT_SOURCE_DIR}/registry_library/KPRegistry64.def)

# The libraries, with the headers their users include.
set(kp_exported_targets ${kp_installed_libraries})
if(NOT WIN32)
  list(APPEND kp_exported_targets w32layer)
endif()
install(TARGETS ${kp_exported_targets} EXPORT KPPackageTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/KPFileop64.h ${PROJECT_SOURCE_DIR}/include/KPRegistry64.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

if(WIN32)
  install(TARGETS kphost RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Debug files beside their binaries, where the build made them (not in Debug builds).
  foreach(target IN ITEMS ${kp_installed_libraries} kphost)
    get_target_property(debug_file ${target} KP_DEBUG_FILE)
    if(debug_file)
      install(FILES ${debug_file} DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
  endforeach()
  foreach(target IN LISTS kp_installed_libraries)
    get_target_property(msvc_lib ${target} KP_MSVC_IMPORT_LIBRARY)
    install(FILES ${msvc_lib} DESTINATION ${CMAKE_INSTALL_LIBDIR})
  endforeach()
  install(FILES ${kp_library_defs} DESTINATION ${CMAKE_INSTALL_LIBDIR})
else()
  # The libraries find the layer beside them; hosts include its declarations and control
  # header to run their own tests against the double.
  set_target_properties(${kp_installed_libraries} PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/layer/include/w32layer
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  # pkg-config files for a plain compiler line: the library, the layer, and an rpath to them.
  foreach(entry IN ITEMS "KPFileop64|files, directories, path names and known folders"
                         "KPRegistry64|registry keys and values, and key export to a hive file")
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 kp_pc_library)
    list(GET entry 1 kp_pc_description)
    string(TOLOWER ${kp_pc_library} kp_pc_file)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/KPLibrary.pc.in
      ${CMAKE_BINARY_DIR}/pkgconfig/${kp_pc_file}.pc @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/pkgconfig/${kp_pc_file}.pc
      DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  endforeach()
endif()

# find_package(KPHelpers CONFIG) gives KPHelpers::KPFileop64 and KPHelpers::KPRegistry64.
install(EXPORT KPPackageTargets NAMESPACE ${KP_PACKAGE_NAME}:: FILE ${KP_PACKAGE_NAME}Targets.cmake
  DESTINATION ${KP_PACKAGE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/KPPackageConfig.cmake.in
  ${CMAKE_BINARY_DIR}/cmake-package/${KP_PACKAGE_NAME}Config.cmake
  INSTALL_DESTINATION ${KP_PACKAGE_DIR} PATH_VARS CMAKE_INSTALL_LIBDIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/cmake-package/${KP_PACKAGE_NAME}ConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/cmake-package/${KP_PACKAGE_NAME}Config.cmake
  ${CMAKE_BINARY_DIR}/cmake-package/${KP_PACKAGE_NAME}ConfigVersion.cmake
  DESTINATION ${KP_PACKAGE_DIR})

# The kit's own README (the repository's README is for its developers), the API reference
# and the licence and changes; the README also at the top of the Windows kit, beside the
# licence. On Linux these stay with the documentation, where a prefix may be /usr/local.
set(KP_KIT_WIN64 ${PROJECT_NAME}-${PROJECT_VERSION}-win64)
set(KP_KIT_LINUX ${PROJECT_NAME}-${PROJECT_VERSION}-linux-x86_64)
set(KP_KIT_README ${CMAKE_BINARY_DIR}/kit/README.md)
configure_file(${PROJECT_SOURCE_DIR}/docs/kit/README.md.in ${KP_KIT_README} @ONLY)
install(FILES ${KP_KIT_README} ${PROJECT_SOURCE_DIR}/docs/api.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
set(kp_top_dir .)
if(NOT WIN32)
  set(kp_top_dir ${CMAKE_INSTALL_DOCDIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md DESTINATION ${kp_top_dir})
if(WIN32)
  install(FILES ${KP_KIT_README} DESTINATION .)
endif()

# The bindings, each in a folder of its own below share/KPHelpers: their sources and
# examples only. NSIS builds Windows installers, so it is in the Windows kit alone.
set(kp_bindings "python|*.py" "dotnet|*.cs")
if(WIN32)
  list(APPEND kp_bindings "nsis|*.nsh|*.nsi")
endif()
foreach(binding IN LISTS kp_bindings)
  string(REPLACE "|" ";" patterns "${binding}")
  list(POP_FRONT patterns folder)
  list(TRANSFORM patterns PREPEND "PATTERN;")
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/bindings/${folder}/
    DESTINATION ${CMAKE_INSTALL_DATADIR}/${KP_PACKAGE_NAME}/${folder} FILES_MATCHING ${patterns})
endforeach()
