cmake_minimum_required(VERSION 3.25)
# cmake -DKPHOST=<program> [-DRUNNER=<a|b|c>] -DOUT=<dir> -P check_kphost.cmake
# kphost's command line as a script meets it: help, and every kind of wrong command line
# gives a message that names the expected form and exit status 2. Output goes to files
# (a Wine program's services inherit a pipe).
string(REPLACE "|" ";" runner "${RUNNER}")
file(MAKE_DIRECTORY ${OUT})
set(failures 0)

# check(<status> <text expected in stdout+stderr> ARGS...)
function(check status expected)
  execute_process(COMMAND ${runner} ${KPHOST} ${ARGN} RESULT_VARIABLE rc
                  OUTPUT_FILE ${OUT}/out.txt ERROR_FILE ${OUT}/err.txt)
  file(READ ${OUT}/out.txt out)
  file(READ ${OUT}/err.txt err)
  string(FIND "${out}${err}" "${expected}" at)
  if(NOT rc STREQUAL "${status}" OR at EQUAL -1)
    message(SEND_ERROR "kphost ${ARGN}: status ${rc} (expected ${status}), output:\n${out}${err}\n"
                       "expected it to contain: ${expected}")
  endif()
endfunction()

check(0 "kphost call KP_GetFileExtW PATH" help KP_GetFileExtW)
check(0 "KPREG_SaveMultiStringW ROOT[\\PATH] SUBKEY VALUE TEXT [TEXT...]" help)
check(2 "unknown entry point KP_Nothing" help KP_Nothing)
check(2 "unknown entry point KP_Nothing" call KP_Nothing x)
check(2 "usage: kphost call KP_DirExistW PATH" call KP_DirExistW)
check(2 "usage: kphost call KP_DirExistW PATH" call KP_DirExistW a b)
check(2 "usage: kphost call KPREG_SaveNumberW ROOT[\\PATH] SUBKEY VALUE NUMBER"
      call KPREG_SaveNumberW HKCU "(null)" v 12x)
check(2 "not a number" call KPREG_SaveNumberW HKCU "(null)" v 4294967296)
check(2 "unknown root key HKXX" call KPREG_LoadNumberW HKXX "(null)" v)
check(2 "bytes are pairs of hex digits" call KPREG_SaveBinaryW HKCU "(null)" v 1)
check(2 "below 65536" call KP_GetFileNameW "#65536")
check(2 "not a number" call --capacity -1 KP_GetFileNameW x)
check(2 "usage: kphost tour" nonsense)
# Results print the same on both builds: a handle is not shown by value.
check(0 "result: a key handle" call KPREG_OpenW HKCU "(null)")
# The calls that say why they failed print the last error.
check(0 "KPREG_EnumSubKeyW ROOT[\\PATH] SUBKEY INDEX" help)
check(2 "usage: kphost call KPREG_EnumValueW ROOT[\\PATH] SUBKEY INDEX" call KPREG_EnumValueW HKCU "(null)")
check(0 "error: 259" call KPREG_EnumSubKeyW HKLM "(null)" 4000000000)
check(0 "error: 5" call KPREG_DeleteKeyIfEmptyW HKLM SOFTWARE)
check(0 "text: \"txt\"" call KP_GetFileExtW "C:\\dir\\file.txt")
