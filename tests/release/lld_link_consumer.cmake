cmake_minimum_required(VERSION 3.25)
# cmake -DSOURCE=<consumer.c> -DBINARY=<dir> -DPREFIX=<installed kit> -DCLANG=<clang>
#       -DLLD_LINK=<lld-link> -DDLLTOOL=<llvm-dlltool> -DMINGW_INCLUDE=<dir>
#       -DWINE=<loader> -DWINEPREFIX=<dir>
#       -P lld_link_consumer.cmake
# The consumer as an MSVC-style toolchain builds it: compiled for the MSVC target, linked
# by lld-link against the kit's .lib files, without a C runtime; then run under Wine.
include(${CMAKE_CURRENT_LIST_DIR}/run_program.cmake)
file(REMOVE_RECURSE ${BINARY})
file(MAKE_DIRECTORY ${BINARY})

# The MinGW-w64 headers give the Windows declarations. They take a compiler without
# __GNUC__ for one without GNU attributes and vector types; clang has both, so it says
# it is a GNU compiler too.
kp_run("compiling the consumer for the MSVC target"
  ${CLANG} --target=x86_64-pc-windows-msvc -fgnuc-version=12 -O1 -Wall -Werror
  -DKP_CONSUMER_ENTRY=ConsumerEntry -I${PREFIX}/include -isystem ${MINGW_INCLUDE}
  -c ${SOURCE} -o ${BINARY}/consumer.obj)
# The one system function the program calls, from an import library of our own.
file(WRITE ${BINARY}/kernel32.def "LIBRARY kernel32.dll\nEXPORTS\n    ExitProcess\n")
kp_run("making kernel32.lib" ${DLLTOOL} -m i386:x86-64 -d ${BINARY}/kernel32.def -l ${BINARY}/kernel32.lib)
kp_run("linking the consumer with lld-link"
  ${LLD_LINK} /nologo /nodefaultlib /entry:ConsumerEntry /subsystem:console
  /out:${BINARY}/consumer.exe ${BINARY}/consumer.obj
  ${PREFIX}/lib/KPFileop64.lib ${PREFIX}/lib/KPRegistry64.lib ${BINARY}/kernel32.lib)
file(COPY ${PREFIX}/bin/KPFileop64.dll ${PREFIX}/bin/KPRegistry64.dll DESTINATION ${BINARY})
kp_run_program(${BINARY}/consumer.exe "the consumer linked by lld-link")
