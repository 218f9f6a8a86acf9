# kp_readme_block(<readme> <name> <out>): the text of the fenced block that follows the line
# "<!-- test: <name> -->" in the kit's README, so that the tests run what the README says.
function(kp_readme_block readme name out)
  file(READ ${readme} text)
  string(FIND "${text}" "<!-- test: ${name} -->\n```" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${readme} has no block marked <!-- test: ${name} -->")
  endif()
  string(SUBSTRING "${text}" ${at} -1 text)
  # Past the marker's line and the opening fence's line.
  foreach(line IN ITEMS marker fence)
    string(FIND "${text}" "\n" line_end)
    math(EXPR line_end "${line_end} + 1")
    string(SUBSTRING "${text}" ${line_end} -1 text)
  endforeach()
  string(FIND "${text}" "\n```" close)
  math(EXPR close "${close} + 1")
  string(SUBSTRING "${text}" 0 ${close} text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# kp_run_readme_block(<readme> <name> <directory> [ENV NAME=VALUE...]): runs the block's
# commands with sh -eu in <directory>, with the given environment, and fails with their
# output when they fail.
function(kp_run_readme_block readme name directory)
  cmake_parse_arguments(ARG "" "" "ENV" ${ARGN})
  kp_readme_block(${readme} ${name} commands)
  file(WRITE ${directory}/${name}.sh "${commands}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${ARG_ENV} sh -eu ${directory}/${name}.sh
                  WORKING_DIRECTORY ${directory} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the README's commands \"${name}\" failed:\n${commands}\n${out}")
  endif()
endfunction()
