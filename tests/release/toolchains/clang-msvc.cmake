# clang for the MSVC target, linking with lld-link, on a machine without the MSVC
# libraries and the Windows SDK: the MinGW-w64 headers give the Windows declarations, and
# the consumer runs without a C runtime from its own entry point (KP_CONSUMER_ENTRY),
# calling one system function from $KP_KERNEL32_LIB. Packages are searched below the
# roots alone, as in the usual cross toolchain files.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_C_COMPILER $ENV{KP_CLANG})
set(CMAKE_C_COMPILER_TARGET x86_64-pc-windows-msvc)
# The compiler checks would link a program with the C runtime.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# The MinGW-w64 headers take a compiler without __GNUC__ for one without GNU attributes
# and vector types; clang has both.
set(CMAKE_C_FLAGS_INIT "-fgnuc-version=12 -isystem /usr/x86_64-w64-mingw32/include -DKP_CONSUMER_ENTRY=ConsumerEntry")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld-link -nostdlib -Wl,/nodefaultlib,/entry:ConsumerEntry")
set(CMAKE_C_STANDARD_LIBRARIES $ENV{KP_KERNEL32_LIB})
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
