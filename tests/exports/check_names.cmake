cmake_minimum_required(VERSION 3.25)
# cmake -DSOURCE=<checkout> -DKIND=dll|so -DTOOL=<objdump or nm> "-DBINARIES=<a>|<b>" -P check_names.cmake
# Checks that every place that names the exports names the same 69 functions: the .def
# files, the public headers, the API reference, the three bindings and the built
# libraries' export tables. Removing a function from any one of them fails.
string(REPLACE "|" ";" binaries "${BINARIES}")
set(name "KP(REG)?_[A-Za-z]+")

# names_matching(<out> <file> <line regex> <group of the name>)
function(names_matching out file line_regex)
  file(STRINGS ${file} lines REGEX "${line_regex}")
  set(found)
  foreach(line IN LISTS lines)
    string(REGEX MATCHALL "${name}" names "${line}")
    list(APPEND found ${names})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# names_captured(<out> <file> <line regex> <name regex>): in every line that matches the
# line regex, the first group of the name regex.
function(names_captured out file line_regex name_regex)
  file(STRINGS ${file} lines REGEX "${line_regex}")
  set(found)
  foreach(line IN LISTS lines)
    string(REGEX MATCH "${name_regex}" _ "${line}")
    list(APPEND found ${CMAKE_MATCH_1})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

include(${SOURCE}/cmake/KPDefNames.cmake)
set(expected)
foreach(def file_library/KPFileop64.def registry_library/KPRegistry64.def)
  kp_def_names(${SOURCE}/${def} n)
  list(APPEND expected ${n})
endforeach()
list(SORT expected)
list(LENGTH expected count)
if(NOT count EQUAL 69)
  message(FATAL_ERROR "the .def files name ${count} exports, not 69")
endif()

set(sources)
# Headers: declarations at the start of a line (comments start with " *").
set(header)
foreach(h include/KPFileop64.h include/KPRegistry64.h)
  names_captured(declared ${SOURCE}/${h} "^[A-Za-z].*[ *]${name}\\(" "[ *](${name})\\(")
  list(APPEND header ${declared})
endforeach()
list(APPEND sources header)

# The API reference: one heading per function or pair.
names_matching(doc ${SOURCE}/docs/api.md "^### ${name}")
list(APPEND sources doc)

# Python: the signature tables name each A/W pair by its stem, the wide-only one in full.
names_captured(stems ${SOURCE}/bindings/python/kplibs.py "\"${name}\": \\(" "\"(${name})\"")
set(python)
foreach(stem IN LISTS stems)
  if(stem MATCHES "W$")
    list(APPEND python ${stem})
  else()
    list(APPEND python ${stem}A ${stem}W)
  endif()
endforeach()
list(APPEND sources python)

# C#: the DllImport declarations.
names_captured(csharp ${SOURCE}/bindings/dotnet/KPLibraries.cs "static extern .* ${name}\\(" " (${name})\\(")
list(APPEND sources csharp)

# NSIS: a macro per export.
names_captured(nsis ${SOURCE}/bindings/nsis/KPLibraries.nsh "^!macro ${name}[AW] " "^!macro (${name}) ")
list(APPEND sources nsis)

# The export tables of the built libraries.
set(binary)
foreach(library IN LISTS binaries)
  if(KIND STREQUAL "dll")
    execute_process(COMMAND ${TOOL} -p ${library} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
    string(FIND "${dump}" "[Ordinal/Name Pointer] Table" at)
    string(SUBSTRING "${dump}" ${at} -1 dump)
    # Brackets would bind list elements together: "[   0] KP_CopyFileA" becomes " KP_CopyFileA".
    string(REGEX REPLACE "\\[ *[0-9]+\\]" "" dump "${dump}")
    string(REGEX MATCHALL " ${name}\n" entries "${dump}")
  else()
    execute_process(COMMAND ${TOOL} -D --defined-only ${library} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
    string(REGEX MATCHALL " ${name}\n" entries "${dump}")
  endif()
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${TOOL} failed on ${library}")
  endif()
  foreach(entry IN LISTS entries)
    string(REGEX MATCH "${name}" n "${entry}")
    list(APPEND binary ${n})
  endforeach()
endforeach()
list(APPEND sources binary)

set(failed FALSE)
foreach(source IN LISTS sources)
  set(names ${${source}})
  list(SORT names)
  if(NOT names STREQUAL expected)
    set(missing ${expected})
    list(REMOVE_ITEM missing ${names})
    set(extra ${names})
    list(REMOVE_ITEM extra ${expected})
    list(LENGTH names n)
    message(SEND_ERROR "${source}: ${n} names; missing: ${missing}; not exported: ${extra}")
    set(failed TRUE)
  endif()
endforeach()
if(NOT failed)
  message(STATUS "the .def files, headers, API reference, bindings and export tables name the same 69 functions")
endif()
