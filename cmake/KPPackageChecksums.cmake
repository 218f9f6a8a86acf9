# Run by CPack on the staged kit before it is packed: copies CPACK_KP_TOP_FILES (paths in
# the kit) to its top, then writes SHA256SUMS there, a line "<digest>  <path>" for every
# other file, paths relative to the top, as `sha256sum -c SHA256SUMS` reads them.
set(top ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
foreach(file IN LISTS CPACK_KP_TOP_FILES)
  file(COPY ${top}/${file} DESTINATION ${top})
endforeach()
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${top} ${top}/*)
list(REMOVE_ITEM files SHA256SUMS)
list(SORT files)
set(sums "")
foreach(file IN LISTS files)
  file(SHA256 ${top}/${file} digest)
  string(APPEND sums "${digest}  ${file}\n")
endforeach()
file(WRITE ${top}/SHA256SUMS "${sums}")
