cmake_minimum_required(VERSION 3.25)
# cmake -DREADME=<the kit's README> -DKIT=<unpacked kit> -DCOMMANDS=<block> -DSOURCE=<consumer.c>
#       -DWORK=<dir> [-DPROJECT=<block>] [-DTOOLCHAIN=<file>] [-DTOOLS=<dir>] [-DDLLTOOL=<llvm-dlltool>]
#       [-DENV=<NAME=VALUE|...>] [-DIMPORT_LIBRARY=<file name>] [-DPROGRAM=<path in WORK>]
#       [-DWINE=<loader> -DWINEPREFIX=<dir>] -P build_consumer.cmake
# A host built as the kit's README tells: the consumer source as host.c in a fresh folder,
# the README's project block as its CMakeLists.txt, and the README's commands run there
# with KIT and TOOLCHAIN set and TOOLS first on PATH. IMPORT_LIBRARY is the file that the
# package's KPFileop64 target must give the linker; PROGRAM then runs (under Wine when
# given), and must exit with 0.
include(${CMAKE_CURRENT_LIST_DIR}/run_program.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/readme_block.cmake)
string(REPLACE "|" ";" ENV "${ENV}")
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
configure_file(${SOURCE} ${WORK}/host.c COPYONLY)
if(PROJECT)
  kp_readme_block(${KIT}/README.md ${PROJECT} project)
  if(IMPORT_LIBRARY)
    string(APPEND project "file(GENERATE OUTPUT \${CMAKE_BINARY_DIR}/import_library.txt"
           " CONTENT \"$<TARGET_LINKER_FILE_NAME:KPHelpers::KPFileop64>\")\n")
  endif()
  file(WRITE ${WORK}/CMakeLists.txt "${project}")
endif()
# Without the MSVC libraries: the one system function the consumer calls, from an import
# library of its own.
if(DLLTOOL)
  file(WRITE ${WORK}/kernel32.def "LIBRARY kernel32.dll\nEXPORTS\n    ExitProcess\n")
  kp_run("making kernel32.lib" ${DLLTOOL} -m i386:x86-64 -d ${WORK}/kernel32.def -l ${WORK}/kernel32.lib)
  list(APPEND ENV KP_KERNEL32_LIB=${WORK}/kernel32.lib)
endif()
set(path $ENV{PATH})
if(TOOLS)
  set(path ${TOOLS}:${path})
endif()
kp_run_readme_block(${KIT}/README.md ${COMMANDS} ${WORK} ENV KIT=${KIT} TOOLCHAIN=${TOOLCHAIN} PATH=${path} ${ENV})

if(IMPORT_LIBRARY)
  file(READ ${WORK}/build/import_library.txt linked)
  if(NOT linked STREQUAL IMPORT_LIBRARY)
    message(FATAL_ERROR "the package gave the linker ${linked}, not ${IMPORT_LIBRARY}")
  endif()
endif()
if(PROGRAM)
  kp_run_program(${WORK}/${PROGRAM} "the consumer built by the README's ${COMMANDS}")
endif()
