# The kits: `cpack` in the Windows build makes <build>/release/KPHelpers-<version>-win64.zip,
# in a Linux build <build>/release/KPHelpers-<version>-linux-x86_64.tar.gz, each from the
# install tree under one top folder of the same name, with a SHA256SUMS file at its top
# (and the README there too on Linux, where the install tree keeps it with the documents).
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "The KPHelpers developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "File, directory, path-name and registry helpers for 64-bit Windows hosts")
# The kits' names, KP_KIT_WIN64 and KP_KIT_LINUX, come from the install rules, which
# configure them into the kit's README.
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ${KP_KIT_WIN64})
  set(kp_package_extension .zip)
else()
  set(CPACK_GENERATOR TGZ)
  set(CPACK_PACKAGE_FILE_NAME ${KP_KIT_LINUX})
  set(kp_package_extension .tar.gz)
  set(CPACK_KP_TOP_FILES ${CMAKE_INSTALL_DOCDIR}/README.md)
endif()
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/release)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_VERBATIM_VARIABLES ON)
# A source package is the checkout without its builds, temporary files and history.
set(CPACK_SOURCE_IGNORE_FILES "/build/" "/\\.tmp/" "/\\.git/")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/KPPackageChecksums.cmake)
set(KP_PACKAGE_FILE ${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}${kp_package_extension})
include(CPack)
