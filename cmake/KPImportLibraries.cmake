# kp_msvc_import_library(<target> <file.def>)
# The import library that MSVC-style linkers expect (<target>.lib, short import members),
# made from the same .def file as the DLL, beside the MinGW one (lib<target>.dll.a).
function(kp_msvc_import_library target def)
  if(NOT WIN32)
    return()
  endif()
  find_program(KP_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 REQUIRED)
  set(out ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/${target}.lib)
  add_custom_command(OUTPUT ${out}
    COMMAND ${KP_LLVM_DLLTOOL} -m i386:x86-64 -d ${def} -l ${out}
    DEPENDS ${def}
    COMMENT "Making the MSVC-style import library ${target}.lib"
    VERBATIM)
  add_custom_target(${target}_msvc_import_library ALL DEPENDS ${out})
  set_target_properties(${target} PROPERTIES KP_MSVC_IMPORT_LIBRARY ${out})
endfunction()
