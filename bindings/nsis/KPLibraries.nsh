;; KPFileop64 and KPRegistry64 for NSIS installers (Unicode, amd64-unicode target), through
;; the System plug-in.
;;
;;   Unicode true
;;   Target amd64-unicode                          ; before the !include: any other stops
;;   !include "KPLibraries.nsh"
;;   Section
;;     ${KP_InitLibraries} "path\to\dlls"          ; extracts both DLLs to $PLUGINSDIR
;;     ${KP_CreateDirectoryW} "$INSTDIR\data" $0   ; $0: nonzero when created
;;     ${KP_LastError} $1                          ; $1: why not (0 when created)
;;     ${KPREG_SaveStringW} ${KP_HKCU} "Software\Example" "Name" "Value" $0   ; $0: 1 or 0
;;     ${KP_FreeLibraries}                         ; last: $PLUGINSDIR can go
;;   SectionEnd
;;
;; Every export has a macro of the same name; the result goes to the last argument. Beyond
;; them: KP_LastError, KP_FreeLibraries, KP_HeapFree, and the whole-list reads
;; KPREG_LoadMultiString and KPREG_PushMultiString. Texts may hold any character of an
;; NSIS string (no backticks). The file library's results are 32-bit integers (nonzero:
;; success or yes); the registry's flags are read as the one byte they are ("b"; the DLL
;; keeps the whole register at 1 or 0, so "i" reads them right too), its handles as
;; pointers ("p"), its export result as a system error code.
;;
;; In the registry macros a text argument "(null)", exactly so, passes a null pointer: a null sub-key is
;; the key itself. A VALUE "(null)" of a value macro is the key's unnamed value, which goes
;; to the wide exports as the empty name, so that no value macro ever reaches a key's
;; deletion: only the key-deletion macros, KPREG_DeletelKeyW/A with VALUE "(null)", delete
;; the sub-key with its tree (there "" is the unnamed value). Texts are copied for the call
;; and freed. An NSIS text holds no zero character; in a multi-string list an empty text
;; would make one, and is refused.
;; The narrow (A) macros hand the system plug-in's ANSI conversion of the text on: use them
;; with ASCII only, as the libraries read each byte as the character of its value.
;; Buffers that the path-name and string-load macros fill hold ${NSIS_MAX_STRLEN} units.
;;
;; Numbers read back unsigned, as ReadRegDWORD gives them: a REG_DWORD 0xFFFFFFFF is
;; 4294967295, a REG_QWORD from 2^63 on its decimal text up to 18446744073709551615
;; (NSIS's 64-bit instructions, Int64Cmp and IntPtrOp, read such a text as the same 64 bits:
;; compare it with Int64CmpU). The save macros take either form, and hexadecimal.
;;
;; The last error: right after any macro, ${KP_LastError} $0 puts in $0 0 when the result
;; means success (a nonzero file-library result, 0 from KP_EnumerateKnownFoldersW, a
;; registry flag 1, a handle, 0 from KPREG_ExportKey), and otherwise the thread's last
;; error as the call left it (the export's code for KPREG_ExportKey). The registry
;; macros of ordinals 35 on hand it back in their ERROR argument too. KPREG_Close has no
;; result and leaves it as it was; a "yes" from the Exist and IsDirEmpty macros is a
;; success, so a path that cannot be listed (IsDirEmpty 1) gives 0.
;;
;; ${KP_FreeLibraries} unloads both DLLs, so that NSIS can delete $PLUGINSDIR when the
;; installer or uninstaller ends; a macro called after it loads them again.

!ifndef KPLIBRARIES_NSH
!define KPLIBRARIES_NSH
!include "LogicLib.nsh"

;; The DLLs are 64-bit and take UTF-16 texts: any other target would build and then fail
;; at run time.
!define _KP_TARGET_ERROR "KPLibraries.nsh needs a 64-bit Unicode installer: put 'Unicode true' and 'Target amd64-unicode' before its !include"
!macro _KP_RequireTarget
  !if ${NSIS_PTR_SIZE} != 8
    !error "${_KP_TARGET_ERROR}"
  !else if ${NSIS_CHAR_SIZE} != 2
    !error "${_KP_TARGET_ERROR}"
  !endif
!macroend
!insertmacro _KP_RequireTarget

!ifndef KP_FILEOP_DLL
!define KP_FILEOP_DLL "$PLUGINSDIR\KPFileop64.dll"
!endif
!ifndef KP_REGISTRY_DLL
!define KP_REGISTRY_DLL "$PLUGINSDIR\KPRegistry64.dll"
!endif

;; Predefined root keys, sign-extended as on 64-bit Windows; the zero-extended forms
;; (0x80000001) are accepted too.
!define KP_HKCR 0xFFFFFFFF80000000
!define KP_HKCU 0xFFFFFFFF80000001
!define KP_HKLM 0xFFFFFFFF80000002
!define KP_HKU 0xFFFFFFFF80000003
!define KP_HKCC 0xFFFFFFFF80000005
!define KP_KEY_READ 0x20019
!define KP_KEY_WRITE 0x20006
!define KP_KEY_ALL_ACCESS 0xF003F
!define KP_DELETE 0x10000

;; Extracts both DLLs from DIR (on the compiling machine) to $PLUGINSDIR.
!macro KP_InitLibraries DIR
  !insertmacro _KP_RequireTarget
  InitPluginsDir
  File "/oname=$PLUGINSDIR\KPFileop64.dll" "${DIR}\KPFileop64.dll"
  File "/oname=$PLUGINSDIR\KPRegistry64.dll" "${DIR}\KPRegistry64.dll"
!macroend
!define KP_InitLibraries "!insertmacro KP_InitLibraries"

;; Frees a block that KPREG_LoadNewBinaryW/A handed out (the process heap's).
!macro KP_HeapFree BLOCK
  Push `${BLOCK}`
  System::Store S
  Pop $0
  System::Call "kernel32::GetProcessHeap() p .r1"
  System::Call "kernel32::HeapFree(p r1, i 0, p r0) i"
  System::Store L
!macroend
!define KP_HeapFree "!insertmacro KP_HeapFree"

;; IN (a register holding a text) as a pointer to a new copy of WIDTH w or m, or 0 for
;; "(null)", in OUT. The copy is freed with System::Free.
!macro _KP_Text WIDTH IN OUT
  ${If} ${IN} S== "(null)"
    StrCpy ${OUT} 0
  ${Else}
    StrLen ${OUT} ${IN}
    IntOp ${OUT} ${OUT} + 1
    Push ${IN}
    System::Call "*(&${WIDTH}${OUT} s) p .s"
    Pop ${OUT}
  ${EndIf}
!macroend

;; A value name for the value macros, as _KP_Text: the unnamed value, "(null)", goes to a wide
;; export as the empty name, never as a null pointer, which KPREG_DeletelKeyW takes for the
;; deletion of the key. The narrow exports refuse the empty name (87) and take the null
;; pointer for the unnamed value; none of them deletes a key for it. IN may be changed.
!macro _KP_ValueName WIDTH IN OUT
  !if "${WIDTH}" == "w"
    ${If} ${IN} S== "(null)"
      StrCpy ${IN} ""
    ${EndIf}
  !endif
  !insertmacro _KP_Text ${WIDTH} ${IN} ${OUT}
!macroend

;; Unloads both DLLs: FreeLibrary until the system no longer has them loaded (the System
;; plug-in loads each once and never frees it).
!macro KP_FreeLibraries
  System::Store S
  Push "${KP_REGISTRY_DLL}"
  Push "${KP_FILEOP_DLL}"
  ${For} $1 1 2
    Pop $2
    ; Bounded, in case a module stays however often it is freed.
    ${For} $3 1 64
      System::Call "kernel32::GetModuleHandleW(w r2) p .r0"
      ${IfThen} $0 == 0 ${|} ${ExitFor} ${|}
      System::Call "kernel32::FreeLibrary(p r0) i .r0"
      ${IfThen} $0 == 0 ${|} ${ExitFor} ${|}
    ${Next}
  ${Next}
  System::Store L
!macroend
!define KP_FreeLibraries "!insertmacro KP_FreeLibraries"

;; $_KP_LastError, declared where a macro first needs it (a script that uses none gets no
;; warning of an unused variable).
!macro _KP_DeclareError
  !ifndef _KP_LASTERROR_DECLARED
    !define _KP_LASTERROR_DECLARED
    Var /GLOBAL _KP_LastError
  !endif
!macroend

;; VAR: the last error of the macro just before (0 after a success).
!macro KP_LastError VAR
  !insertmacro _KP_DeclareError
  StrCpy ${VAR} $_KP_LastError
!macroend
!define KP_LastError "!insertmacro KP_LastError"

;; After a System::Call with ?e: keeps the error it pushed, or 0 when "RESULT OP OK" holds.
!macro _KP_Error RESULT OP OK
  !insertmacro _KP_DeclareError
  Pop $_KP_LastError
  ${If} ${RESULT} ${OP} ${OK}
    StrCpy $_KP_LastError 0
  ${EndIf}
!macroend

;; _KP_Error for a call whose result (below the error) goes to RESULT.
!macro _KP_PopResult RESULT OP OK
  Exch
  Pop ${RESULT}
  !insertmacro _KP_Error ${RESULT} ${OP} ${OK}
!macroend

;; A call whose result is a system error code: that code is the last error.
!macro _KP_ErrorCode RESULT
  !insertmacro _KP_DeclareError
  StrCpy $_KP_LastError ${RESULT}
!macroend

;; NUMBER: the unsigned decimal text of the 8 bytes at BLOCK, read as two 32-bit halves
;; (the System plug-in prints 2^63 wrong): the tenth of u = hi*2^32 + lo is (u >> 1) / 5,
;; below 2^63; its last digit (hi*6 + lo) mod 10, as 2^32 ends in 6. Uses $R7 to $R9
;; (inside System::Store).
!macro _KP_Unsigned64 BLOCK NUMBER
  System::Call "*${BLOCK}(i .R8, i .R9)"
  IntPtrOp $R8 $R8 & 0xFFFFFFFF
  IntPtrOp $R9 $R9 & 0xFFFFFFFF
  IntPtrOp $R7 $R9 << 31
  IntPtrOp ${NUMBER} $R8 >> 1
  IntPtrOp ${NUMBER} ${NUMBER} | $R7
  IntPtrOp ${NUMBER} ${NUMBER} / 5
  IntPtrOp $R9 $R9 % 10
  IntPtrOp $R9 $R9 * 6
  IntPtrOp $R8 $R8 % 10
  IntPtrOp $R9 $R9 + $R8
  IntPtrOp $R9 $R9 % 10
  ${If} ${NUMBER} == 0
    StrCpy ${NUMBER} $R9
  ${Else}
    StrCpy ${NUMBER} "${NUMBER}$R9"
  ${EndIf}
!macroend

;; ---- KPFileop64 ----

;; Nonzero when copied; FAIL_IF_EXISTS 1 refuses an existing target.
!macro KP_CopyFileA EXISTING NEW FAIL_IF_EXISTS RESULT
  Push `${FAIL_IF_EXISTS}`
  Push `${NEW}`
  Push `${EXISTING}`
  System::Call "${KP_FILEOP_DLL}::KP_CopyFileA(m s, m s, i s) i .s ?e"
  !insertmacro _KP_PopResult ${RESULT} != 0
!macroend
!define KP_CopyFileA "!insertmacro KP_CopyFileA"

!macro KP_CopyFileW EXISTING NEW FAIL_IF_EXISTS RESULT
  Push `${FAIL_IF_EXISTS}`
  Push `${NEW}`
  Push `${EXISTING}`
  System::Call "${KP_FILEOP_DLL}::KP_CopyFileW(w s, w s, i s) i .s ?e"
  !insertmacro _KP_PopResult ${RESULT} != 0
!macroend
!define KP_CopyFileW "!insertmacro KP_CopyFileW"

;; Creates the directory with its missing parents; 0 also when all of it exists.
!macro KP_CreateDirectoryA PATH RESULT
  Push `${PATH}`
  System::Call "${KP_FILEOP_DLL}::KP_CreateDirectoryA(m s, p 0) i .s ?e"
  !insertmacro _KP_PopResult ${RESULT} != 0
!macroend
!define KP_CreateDirectoryA "!insertmacro KP_CreateDirectoryA"

!macro KP_CreateDirectoryW PATH RESULT
  Push `${PATH}`
  System::Call "${KP_FILEOP_DLL}::KP_CreateDirectoryW(w s, p 0) i .s ?e"
  !insertmacro _KP_PopResult ${RESULT} != 0
!macroend
!define KP_CreateDirectoryW "!insertmacro KP_CreateDirectoryW"

;; No owner window, no title: no dialog. 1 also for an unforced, non-empty directory (kept).
!macro KP_DeleteDirectoryA PATH FORCE RESULT
  Push `${FORCE}`
  Push `${PATH}`
  System::Call "${KP_FILEOP_DLL}::KP_DeleteDirectoryA(m s, i s, p 0, p 0) i .s ?e"
  !insertmacro _KP_PopResult ${RESULT} != 0
!macroend
!define KP_DeleteDirectoryA "!insertmacro KP_DeleteDirectoryA"

!macro KP_DeleteDirectoryW PATH FORCE RESULT
  Push `${FORCE}`
  Push `${PATH}`
  System::Call "${KP_FILEOP_DLL}::KP_DeleteDirectoryW(w s, i s, p 0, p 0) i .s ?e"
  !insertmacro _KP_PopResult ${RESULT} != 0
!macroend
!define KP_DeleteDirectoryW "!insertmacro KP_DeleteDirectoryW"

;; Nonzero when deleted.
!macro KP_DeleteFileA PATH RESULT
  Push `${PATH}`
  System::Call "${KP_FILEOP_DLL}::KP_DeleteFileA(m s) i .s ?e"
  !insertmacro _KP_PopResult ${RESULT} != 0
!macroend
!define KP_DeleteFileA "!insertmacro KP_DeleteFileA"

!macro KP_DeleteFileW PATH RESULT
  Push `${PATH}`
  System::Call "${KP_FILEOP_DLL}::KP_DeleteFileW(w s) i .s ?e"
  !insertmacro _KP_PopResult ${RESULT} != 0
!macroend
!define KP_DeleteFileW "!insertmacro KP_DeleteFileW"

;; 1: a directory is there.
!macro KP_DirExistA PATH RESULT
  Push `${PATH}`
  System::Call "${KP_FILEOP_DLL}::KP_DirExistA(m s) i .s ?e"
  !insertmacro _KP_PopResult ${RESULT} != 0
!macroend
!define KP_DirExistA "!insertmacro KP_DirExistA"

!macro KP_DirExistW PATH RESULT
  Push `${PATH}`
  System::Call "${KP_FILEOP_DLL}::KP_DirExistW(w s) i .s ?e"
  !insertmacro _KP_PopResult ${RESULT} != 0
!macroend
!define KP_DirExistW "!insertmacro KP_DirExistW"

;; 1 unless the system reports the path missing (or invalid).
!macro KP_FileExistA PATH RESULT
  Push `${PATH}`
  System::Call "${KP_FILEOP_DLL}::KP_FileExistA(m s) i .s ?e"
  !insertmacro _KP_PopResult ${RESULT} != 0
!macroend
!define KP_FileExistA "!insertmacro KP_FileExistA"

!macro KP_FileExistW PATH RESULT
  Push `${PATH}`
  System::Call "${KP_FILEOP_DLL}::KP_FileExistW(w s) i .s ?e"
  !insertmacro _KP_PopResult ${RESULT} != 0
!macroend
!define KP_FileExistW "!insertmacro KP_FileExistW"

;; 1: empty, or the path cannot be listed.
!macro KP_IsDirEmptyA PATH RESULT
  Push `${PATH}`
  System::Call "${KP_FILEOP_DLL}::KP_IsDirEmptyA(m s) i .s ?e"
  !insertmacro _KP_PopResult ${RESULT} != 0
!macroend
!define KP_IsDirEmptyA "!insertmacro KP_IsDirEmptyA"

!macro KP_IsDirEmptyW PATH RESULT
  Push `${PATH}`
  System::Call "${KP_FILEOP_DLL}::KP_IsDirEmptyW(w s) i .s ?e"
  !insertmacro _KP_PopResult ${RESULT} != 0
!macroend
!define KP_IsDirEmptyW "!insertmacro KP_IsDirEmptyW"

;; Calls back per known folder. The amd64 System plug-in of NSIS 3.08 passes a null pointer
;; for a "k" callback, so the call answers 1 (cannot begin) there without calling back;
;; CALLBACK is a System::Get handle of the form "(p, p) v" (user value, record).
!macro KP_EnumerateKnownFoldersW CALLBACK RESULT
  Push `${CALLBACK}`
  System::Call "${KP_FILEOP_DLL}::KP_EnumerateKnownFoldersW(k s, p 0) i .s ?e"
  !insertmacro _KP_PopResult ${RESULT} == 0
!macroend
!define KP_EnumerateKnownFoldersW "!insertmacro KP_EnumerateKnownFoldersW"

;; TEXT: what follows the last "."; RESULT 0 when it does not fit.
!macro KP_GetFileExtA PATH TEXT RESULT
  Push `${PATH}`
  System::Call "${KP_FILEOP_DLL}::KP_GetFileExtA(m s, m .s, *l ${NSIS_MAX_STRLEN}) i .s ?e"
  !insertmacro _KP_PopResult ${RESULT} != 0
  Pop ${TEXT}
!macroend
!define KP_GetFileExtA "!insertmacro KP_GetFileExtA"

!macro KP_GetFileExtW PATH TEXT RESULT
  Push `${PATH}`
  System::Call "${KP_FILEOP_DLL}::KP_GetFileExtW(w s, w .s, *l ${NSIS_MAX_STRLEN}) i .s ?e"
  !insertmacro _KP_PopResult ${RESULT} != 0
  Pop ${TEXT}
!macroend
!define KP_GetFileExtW "!insertmacro KP_GetFileExtW"

;; TEXT: what follows the last "\".
!macro KP_GetFileNameA PATH TEXT RESULT
  Push `${PATH}`
  System::Call "${KP_FILEOP_DLL}::KP_GetFileNameA(m s, m .s, *l ${NSIS_MAX_STRLEN}) i .s ?e"
  !insertmacro _KP_PopResult ${RESULT} != 0
  Pop ${TEXT}
!macroend
!define KP_GetFileNameA "!insertmacro KP_GetFileNameA"

!macro KP_GetFileNameW PATH TEXT RESULT
  Push `${PATH}`
  System::Call "${KP_FILEOP_DLL}::KP_GetFileNameW(w s, w .s, *l ${NSIS_MAX_STRLEN}) i .s ?e"
  !insertmacro _KP_PopResult ${RESULT} != 0
  Pop ${TEXT}
!macroend
!define KP_GetFileNameW "!insertmacro KP_GetFileNameW"

;; TEXT: PATH cut before its last "."; in place in a buffer of NSIS_MAX_STRLEN units.
!macro KP_RemoveExtA PATH TEXT RESULT
  Push `${PATH}`
  System::Store S
  Pop $0
  System::Call "${KP_FILEOP_DLL}::KP_RemoveExtA(m r0 r1, l ${NSIS_MAX_STRLEN}) i .r2 ?e"
  !insertmacro _KP_Error $2 != 0
  Push $1
  Push $2
  System::Store L
  Pop ${RESULT}
  Pop ${TEXT}
!macroend
!define KP_RemoveExtA "!insertmacro KP_RemoveExtA"

!macro KP_RemoveExtW PATH TEXT RESULT
  Push `${PATH}`
  System::Store S
  Pop $0
  System::Call "${KP_FILEOP_DLL}::KP_RemoveExtW(w r0 r1, l ${NSIS_MAX_STRLEN}) i .r2 ?e"
  !insertmacro _KP_Error $2 != 0
  Push $1
  Push $2
  System::Store L
  Pop ${RESULT}
  Pop ${TEXT}
!macroend
!define KP_RemoveExtW "!insertmacro KP_RemoveExtW"

;; TEXT: PATH cut before its last "\".
!macro KP_RemoveFileNameA PATH TEXT RESULT
  Push `${PATH}`
  System::Store S
  Pop $0
  System::Call "${KP_FILEOP_DLL}::KP_RemoveFileNameA(m r0 r1, l ${NSIS_MAX_STRLEN}) i .r2 ?e"
  !insertmacro _KP_Error $2 != 0
  Push $1
  Push $2
  System::Store L
  Pop ${RESULT}
  Pop ${TEXT}
!macroend
!define KP_RemoveFileNameA "!insertmacro KP_RemoveFileNameA"

!macro KP_RemoveFileNameW PATH TEXT RESULT
  Push `${PATH}`
  System::Store S
  Pop $0
  System::Call "${KP_FILEOP_DLL}::KP_RemoveFileNameW(w r0 r1, l ${NSIS_MAX_STRLEN}) i .r2 ?e"
  !insertmacro _KP_Error $2 != 0
  Push $1
  Push $2
  System::Store L
  Pop ${RESULT}
  Pop ${TEXT}
!macroend
!define KP_RemoveFileNameW "!insertmacro KP_RemoveFileNameW"

;; ---- KPRegistry64 ----

!macro KPREG_CloseA KEY
  Push `${KEY}`
  System::Call "${KP_REGISTRY_DLL}::KPREG_CloseA(p s) v"
!macroend
!define KPREG_CloseA "!insertmacro KPREG_CloseA"

!macro KPREG_CloseW KEY
  Push `${KEY}`
  System::Call "${KP_REGISTRY_DLL}::KPREG_CloseW(p s) v"
!macroend
!define KPREG_CloseW "!insertmacro KPREG_CloseW"

;; A handle of ROOT on MACHINE ("(null)": this one), 0 on failure; close it with KPREG_CloseW.
!macro KPREG_ConnectA ROOT MACHINE RESULT
  Push `${MACHINE}`
  Push `${ROOT}`
  System::Store S
  Pop $0
  Pop $1
  !insertmacro _KP_Text m $1 $5
  System::Call "${KP_REGISTRY_DLL}::KPREG_ConnectA(p r0, p r5) p .r4 ?e"
  !insertmacro _KP_Error $4 != 0
  System::Free $5
  Push $4
  System::Store L
  Pop ${RESULT}
!macroend
!define KPREG_ConnectA "!insertmacro KPREG_ConnectA"

!macro KPREG_ConnectW ROOT MACHINE RESULT
  Push `${MACHINE}`
  Push `${ROOT}`
  System::Store S
  Pop $0
  Pop $1
  !insertmacro _KP_Text w $1 $5
  System::Call "${KP_REGISTRY_DLL}::KPREG_ConnectW(p r0, p r5) p .r4 ?e"
  !insertmacro _KP_Error $4 != 0
  System::Free $5
  Push $4
  System::Store L
  Pop ${RESULT}
!macroend
!define KPREG_ConnectW "!insertmacro KPREG_ConnectW"

;; Opens or creates SUBKEY with ACCESS: a handle, or 0.
!macro KPREG_CreateA KEY SUBKEY ACCESS RESULT
  Push `${ACCESS}`
  Push `${SUBKEY}`
  Push `${KEY}`
  System::Store S
  Pop $0
  Pop $1
  Pop $2
  !insertmacro _KP_Text m $1 $5
  System::Call "${KP_REGISTRY_DLL}::KPREG_CreateA(p r0, p r5, i r2) p .r4 ?e"
  !insertmacro _KP_Error $4 != 0
  System::Free $5
  Push $4
  System::Store L
  Pop ${RESULT}
!macroend
!define KPREG_CreateA "!insertmacro KPREG_CreateA"

!macro KPREG_CreateW KEY SUBKEY ACCESS RESULT
  Push `${ACCESS}`
  Push `${SUBKEY}`
  Push `${KEY}`
  System::Store S
  Pop $0
  Pop $1
  Pop $2
  !insertmacro _KP_Text w $1 $5
  System::Call "${KP_REGISTRY_DLL}::KPREG_CreateW(p r0, p r5, i r2) p .r4 ?e"
  !insertmacro _KP_Error $4 != 0
  System::Free $5
  Push $4
  System::Store L
  Pop ${RESULT}
!macroend
!define KPREG_CreateW "!insertmacro KPREG_CreateW"

;; Opens SUBKEY with ACCESS: a handle, or 0.
!macro KPREG_OpenA KEY SUBKEY ACCESS RESULT
  Push `${ACCESS}`
  Push `${SUBKEY}`
  Push `${KEY}`
  System::Store S
  Pop $0
  Pop $1
  Pop $2
  !insertmacro _KP_Text m $1 $5
  System::Call "${KP_REGISTRY_DLL}::KPREG_OpenA(p r0, p r5, i r2) p .r4 ?e"
  !insertmacro _KP_Error $4 != 0
  System::Free $5
  Push $4
  System::Store L
  Pop ${RESULT}
!macroend
!define KPREG_OpenA "!insertmacro KPREG_OpenA"

!macro KPREG_OpenW KEY SUBKEY ACCESS RESULT
  Push `${ACCESS}`
  Push `${SUBKEY}`
  Push `${KEY}`
  System::Store S
  Pop $0
  Pop $1
  Pop $2
  !insertmacro _KP_Text w $1 $5
  System::Call "${KP_REGISTRY_DLL}::KPREG_OpenW(p r0, p r5, i r2) p .r4 ?e"
  !insertmacro _KP_Error $4 != 0
  System::Free $5
  Push $4
  System::Store L
  Pop ${RESULT}
!macroend
!define KPREG_OpenW "!insertmacro KPREG_OpenW"

;; Removes every sub-key of KEY with its tree; KEY and its values stay.
!macro KPREG_DeleteSubKeysA KEY RESULT
  Push `${KEY}`
  System::Store S
  Pop $0
  System::Call "${KP_REGISTRY_DLL}::KPREG_DeleteSubKeysA(p r0) b .r4 ?e"
  !insertmacro _KP_Error $4 == 1
  Push $4
  System::Store L
  Pop ${RESULT}
!macroend
!define KPREG_DeleteSubKeysA "!insertmacro KPREG_DeleteSubKeysA"

!macro KPREG_DeleteSubKeysW KEY RESULT
  Push `${KEY}`
  System::Store S
  Pop $0
  System::Call "${KP_REGISTRY_DLL}::KPREG_DeleteSubKeysW(p r0) b .r4 ?e"
  !insertmacro _KP_Error $4 == 1
  Push $4
  System::Store L
  Pop ${RESULT}
!macroend
!define KPREG_DeleteSubKeysW "!insertmacro KPREG_DeleteSubKeysW"

;; The key-deletion macros. VALUE "(null)", exactly so: deletes SUBKEY with its tree (SUBKEY
;; "(null)": KEY itself). Any other VALUE deletes only that value, and SUBKEY stays; the
;; unnamed value is "" (KPREG_DeletelKeyW; the narrow export refuses it with 87).
!macro KPREG_DeletelKeyA KEY SUBKEY VALUE RESULT
  Push `${VALUE}`
  Push `${SUBKEY}`
  Push `${KEY}`
  System::Store S
  Pop $0
  Pop $1
  Pop $2
  !insertmacro _KP_Text m $1 $5
  !insertmacro _KP_Text m $2 $6
  System::Call "${KP_REGISTRY_DLL}::KPREG_DeletelKeyA(p r0, p r5, p r6) b .r4 ?e"
  !insertmacro _KP_Error $4 == 1
  System::Free $5
  System::Free $6
  Push $4
  System::Store L
  Pop ${RESULT}
!macroend
!define KPREG_DeletelKeyA "!insertmacro KPREG_DeletelKeyA"

!macro KPREG_DeletelKeyW KEY SUBKEY VALUE RESULT
  Push `${VALUE}`
  Push `${SUBKEY}`
  Push `${KEY}`
  System::Store S
  Pop $0
  Pop $1
  Pop $2
  !insertmacro _KP_Text w $1 $5
  !insertmacro _KP_Text w $2 $6
  System::Call "${KP_REGISTRY_DLL}::KPREG_DeletelKeyW(p r0, p r5, p r6) b .r4 ?e"
  !insertmacro _KP_Error $4 == 1
  System::Free $5
  System::Free $6
  Push $4
  System::Store L
  Pop ${RESULT}
!macroend
!define KPREG_DeletelKeyW "!insertmacro KPREG_DeletelKeyW"

;; Saves KEY with its tree to a new hive FILE: 0, or a system error code (183: FILE exists).
!macro KPREG_ExportKeyA KEY FILE RESULT
  Push `${FILE}`
  Push `${KEY}`
  System::Store S
  Pop $0
  Pop $1
  !insertmacro _KP_Text m $1 $5
  System::Call "${KP_REGISTRY_DLL}::KPREG_ExportKeyA(p r0, p r5, p 0) i .r4"
  !insertmacro _KP_ErrorCode $4
  System::Free $5
  Push $4
  System::Store L
  Pop ${RESULT}
!macroend
!define KPREG_ExportKeyA "!insertmacro KPREG_ExportKeyA"

!macro KPREG_ExportKeyW KEY FILE RESULT
  Push `${FILE}`
  Push `${KEY}`
  System::Store S
  Pop $0
  Pop $1
  !insertmacro _KP_Text w $1 $5
  System::Call "${KP_REGISTRY_DLL}::KPREG_ExportKeyW(p r0, p r5, p 0) i .r4"
  !insertmacro _KP_ErrorCode $4
  System::Free $5
  Push $4
  System::Store L
  Pop ${RESULT}
!macroend
!define KPREG_ExportKeyW "!insertmacro KPREG_ExportKeyW"

;; Copies a REG_BINARY value into BUFFER (a pointer, e.g. from System::Alloc) of CAPACITY bytes.
!macro KPREG_LoadBinaryA KEY SUBKEY VALUE BUFFER CAPACITY RESULT
  Push `${CAPACITY}`
  Push `${BUFFER}`
  Push `${VALUE}`
  Push `${SUBKEY}`
  Push `${KEY}`
  System::Store S
  Pop $0
  Pop $1
  Pop $2
  Pop $3
  Pop $R0
  !insertmacro _KP_Text m $1 $5
  !insertmacro _KP_ValueName m $2 $6
  System::Call "${KP_REGISTRY_DLL}::KPREG_LoadBinaryA(p r0, p r5, p r6, p r3, i R0) b .r4 ?e"
  !insertmacro _KP_Error $4 == 1
  System::Free $5
  System::Free $6
  Push $4
  System::Store L
  Pop ${RESULT}
!macroend
!define KPREG_LoadBinaryA "!insertmacro KPREG_LoadBinaryA"

!macro KPREG_LoadBinaryW KEY SUBKEY VALUE BUFFER CAPACITY RESULT
  Push `${CAPACITY}`
  Push `${BUFFER}`
  Push `${VALUE}`
  Push `${SUBKEY}`
  Push `${KEY}`
  System::Store S
  Pop $0
  Pop $1
  Pop $2
  Pop $3
  Pop $R0
  !insertmacro _KP_Text w $1 $5
  !insertmacro _KP_ValueName w $2 $6
  System::Call "${KP_REGISTRY_DLL}::KPREG_LoadBinaryW(p r0, p r5, p r6, p r3, i R0) b .r4 ?e"
  !insertmacro _KP_Error $4 == 1
  System::Free $5
  System::Free $6
  Push $4
  System::Store L
  Pop ${RESULT}
!macroend
!define KPREG_LoadBinaryW "!insertmacro KPREG_LoadBinaryW"

;; BLOCK: a new block with the bytes, SIZE their number; free BLOCK with ${KP_HeapFree}.
!macro KPREG_LoadNewBinaryA KEY SUBKEY VALUE BLOCK SIZE RESULT
  Push `${VALUE}`
  Push `${SUBKEY}`
  Push `${KEY}`
  System::Store S
  Pop $0
  Pop $1
  Pop $2
  !insertmacro _KP_Text m $1 $5
  !insertmacro _KP_ValueName m $2 $6
  System::Call "${KP_REGISTRY_DLL}::KPREG_LoadNewBinaryA(p r0, p r5, p r6, *p .r8, *i .r9) b .r4 ?e"
  !insertmacro _KP_Error $4 == 1
  System::Free $5
  System::Free $6
  Push $9
  Push $8
  Push $4
  System::Store L
  Pop ${RESULT}
  Pop ${BLOCK}
  Pop ${SIZE}
!macroend
!define KPREG_LoadNewBinaryA "!insertmacro KPREG_LoadNewBinaryA"

!macro KPREG_LoadNewBinaryW KEY SUBKEY VALUE BLOCK SIZE RESULT
  Push `${VALUE}`
  Push `${SUBKEY}`
  Push `${KEY}`
  System::Store S
  Pop $0
  Pop $1
  Pop $2
  !insertmacro _KP_Text w $1 $5
  !insertmacro _KP_ValueName w $2 $6
  System::Call "${KP_REGISTRY_DLL}::KPREG_LoadNewBinaryW(p r0, p r5, p r6, *p .r8, *i .r9) b .r4 ?e"
  !insertmacro _KP_Error $4 == 1
  System::Free $5
  System::Free $6
  Push $9
  Push $8
  Push $4
  System::Store L
  Pop ${RESULT}
  Pop ${BLOCK}
  Pop ${SIZE}
!macroend
!define KPREG_LoadNewBinaryW "!insertmacro KPREG_LoadNewBinaryW"

;; After System::Store S with KEY, SUBKEY and VALUE on the stack: the export's result in
;; $4, its block in $8 and length in $9 (see KPREG_LoadNewString).
!macro _KP_LoadNewString X WIDTH
  Pop $0
  Pop $1
  Pop $2
  !insertmacro _KP_Text ${WIDTH} $1 $5
  !insertmacro _KP_ValueName ${WIDTH} $2 $6
  System::Call "${KP_REGISTRY_DLL}::KPREG_LoadNewString${X}(p r0, p r5, p r6, *p .r8, *i .r9) b .r4 ?e"
  !insertmacro _KP_Error $4 == 1
  System::Free $5
  System::Free $6
!macroend

;; Frees the process-heap block at $8.
!macro _KP_FreeBlock
  System::Call "kernel32::GetProcessHeap() p .R7"
  System::Call "kernel32::HeapFree(p R7, i 0, p r8) i"
!macroend

;; TEXT: the first text of a string value of any kind; LENGTH as the export gives it (W: bytes, A: characters). The block is freed here.
!macro KPREG_LoadNewStringA KEY SUBKEY VALUE TEXT LENGTH RESULT
  Push `${VALUE}`
  Push `${SUBKEY}`
  Push `${KEY}`
  System::Store S
  !insertmacro _KP_LoadNewString A m
  ${If} $4 == 1
    System::Call "kernel32::lstrcpynA(m .r6, p r8, i ${NSIS_MAX_STRLEN})"
    !insertmacro _KP_FreeBlock
  ${Else}
    StrCpy $6 ""
  ${EndIf}
  Push $9
  Push $6
  Push $4
  System::Store L
  Pop ${RESULT}
  Pop ${TEXT}
  Pop ${LENGTH}
!macroend
!define KPREG_LoadNewStringA "!insertmacro KPREG_LoadNewStringA"

!macro KPREG_LoadNewStringW KEY SUBKEY VALUE TEXT LENGTH RESULT
  Push `${VALUE}`
  Push `${SUBKEY}`
  Push `${KEY}`
  System::Store S
  !insertmacro _KP_LoadNewString W w
  ${If} $4 == 1
    System::Call "kernel32::lstrcpynW(w .r6, p r8, i ${NSIS_MAX_STRLEN})"
    !insertmacro _KP_FreeBlock
  ${Else}
    StrCpy $6 ""
  ${EndIf}
  Push $9
  Push $6
  Push $4
  System::Store L
  Pop ${RESULT}
  Pop ${TEXT}
  Pop ${LENGTH}
!macroend
!define KPREG_LoadNewStringW "!insertmacro KPREG_LoadNewStringW"

;; Walks the texts of the list in the block at $8 ($9 bytes, a zero unit behind them), up
;; to the empty text that ends it: ACTION runs with $R1 pointing at a text and $R2 its
;; length in units; $7 counts the texts before it. ACTION sets $4 to 0 to stop.
!macro _KP_EachText ACTION
  StrCpy $7 0
  StrCpy $R3 0
  ${DoWhile} $R3 < $9
    IntPtrOp $R1 $8 + $R3
    System::Call "kernel32::lstrlenW(p R1) i .R2"
    ${IfThen} $R2 == 0 ${|} ${ExitDo} ${|}
    !insertmacro ${ACTION}
    ${IfThen} $4 != 1 ${|} ${ExitDo} ${|}
    IntOp $7 $7 + 1
    IntOp $R4 $R2 + 1
    IntOp $R4 $R4 * 2
    IntOp $R3 $R3 + $R4
  ${Loop}
!macroend

;; Stops the walk: the text or list does not fit in an NSIS string (ERROR_MORE_DATA).
!macro _KP_TooLong
  StrCpy $4 0
  StrCpy $_KP_LastError 234
!macroend

;; _KP_EachText action: appends the text to $6, after the separator $3.
!macro _KP_JoinText
  StrLen $R4 $6
  ${If} $7 != 0
    StrLen $R5 $3
    IntOp $R4 $R4 + $R5
  ${EndIf}
  IntOp $R4 $R4 + $R2
  ${If} $R4 >= ${NSIS_MAX_STRLEN}
    !insertmacro _KP_TooLong
  ${Else}
    System::Call "kernel32::lstrcpynW(w .R5, p R1, i ${NSIS_MAX_STRLEN})"
    ${If} $7 == 0
      StrCpy $6 $R5
    ${Else}
      StrCpy $6 "$6$3$R5"
    ${EndIf}
  ${EndIf}
!macroend

;; The whole list of a REG_MULTI_SZ value (another string value is a list of its one
;; text), up to its first empty text: LIST the texts joined by SEPARATOR (any text, also
;; empty), COUNT their number. RESULT 0 with LIST "" and COUNT 0 on failure, also with
;; last error 234 when the list does not fit in ${NSIS_MAX_STRLEN} units.
!macro KPREG_LoadMultiString KEY SUBKEY VALUE SEPARATOR LIST COUNT RESULT
  Push `${SEPARATOR}`
  Push `${VALUE}`
  Push `${SUBKEY}`
  Push `${KEY}`
  System::Store S
  !insertmacro _KP_LoadNewString W w
  Pop $3
  StrCpy $6 ""
  StrCpy $7 0
  ${If} $4 == 1
    !insertmacro _KP_EachText _KP_JoinText
    !insertmacro _KP_FreeBlock
  ${EndIf}
  ${If} $4 != 1
    StrCpy $6 ""
    StrCpy $7 0
  ${EndIf}
  Push $7
  Push $6
  Push $4
  System::Store L
  Pop ${RESULT}
  Pop ${LIST}
  Pop ${COUNT}
!macroend
!define KPREG_LoadMultiString "!insertmacro KPREG_LoadMultiString"

;; _KP_EachText action: keeps the text's address in the array at $R6.
!macro _KP_KeepText
  ${If} $R2 >= ${NSIS_MAX_STRLEN}
    !insertmacro _KP_TooLong
  ${Else}
    IntOp $R4 $7 * 8
    IntPtrOp $R4 $R6 + $R4
    System::Call "*$R4(p R1)"
  ${EndIf}
!macroend

;; The texts of the list as KPREG_LoadMultiString reads them, pushed on the stack with
;; the first on top; COUNT their number. On failure (RESULT 0) nothing is pushed; 234 when
;; a text does not fit in ${NSIS_MAX_STRLEN} units.
!macro KPREG_PushMultiString KEY SUBKEY VALUE COUNT RESULT
  Push `${VALUE}`
  Push `${SUBKEY}`
  Push `${KEY}`
  System::Store S
  !insertmacro _KP_LoadNewString W w
  StrCpy $7 0
  ${If} $4 == 1
    ; Room for the most texts $9 bytes can hold: a character and its zero each.
    IntOp $R6 $9 / 4
    IntOp $R6 $R6 + 1
    IntOp $R6 $R6 * 8
    System::Alloc $R6
    Pop $R6
    !insertmacro _KP_EachText _KP_KeepText
    ${IfThen} $4 != 1 ${|} StrCpy $7 0 ${|}
    ; The last text first, so that the first ends on top.
    IntOp $R3 $7 - 1
    ${DoWhile} $R3 >= 0
      IntOp $R4 $R3 * 8
      IntPtrOp $R4 $R6 + $R4
      System::Call "*$R4(p .R1)"
      System::Call "kernel32::lstrcpynW(w .R5, p R1, i ${NSIS_MAX_STRLEN})"
      Push $R5
      IntOp $R3 $R3 - 1
    ${Loop}
    System::Free $R6
    !insertmacro _KP_FreeBlock
  ${EndIf}
  Push $7
  Push $4
  System::Store L
  Pop ${RESULT}
  Pop ${COUNT}
!macroend
!define KPREG_PushMultiString "!insertmacro KPREG_PushMultiString"

;; NUMBER: a REG_DWORD value.
!macro KPREG_LoadNumberA KEY SUBKEY VALUE NUMBER RESULT
  Push `${VALUE}`
  Push `${SUBKEY}`
  Push `${KEY}`
  System::Store S
  Pop $0
  Pop $1
  Pop $2
  !insertmacro _KP_Text m $1 $5
  !insertmacro _KP_ValueName m $2 $6
  System::Call "${KP_REGISTRY_DLL}::KPREG_LoadNumberA(p r0, p r5, p r6, *i .r8) b .r4 ?e"
  !insertmacro _KP_Error $4 == 1
  IntFmt $8 "%u" $8
  System::Free $5
  System::Free $6
  Push $8
  Push $4
  System::Store L
  Pop ${RESULT}
  Pop ${NUMBER}
!macroend
!define KPREG_LoadNumberA "!insertmacro KPREG_LoadNumberA"

!macro KPREG_LoadNumberW KEY SUBKEY VALUE NUMBER RESULT
  Push `${VALUE}`
  Push `${SUBKEY}`
  Push `${KEY}`
  System::Store S
  Pop $0
  Pop $1
  Pop $2
  !insertmacro _KP_Text w $1 $5
  !insertmacro _KP_ValueName w $2 $6
  System::Call "${KP_REGISTRY_DLL}::KPREG_LoadNumberW(p r0, p r5, p r6, *i .r8) b .r4 ?e"
  !insertmacro _KP_Error $4 == 1
  IntFmt $8 "%u" $8
  System::Free $5
  System::Free $6
  Push $8
  Push $4
  System::Store L
  Pop ${RESULT}
  Pop ${NUMBER}
!macroend
!define KPREG_LoadNumberW "!insertmacro KPREG_LoadNumberW"

;; TEXT: the (first) text of a string value, in a buffer of NSIS_MAX_STRLEN units.
!macro KPREG_LoadStringA KEY SUBKEY VALUE TEXT RESULT
  Push `${VALUE}`
  Push `${SUBKEY}`
  Push `${KEY}`
  System::Store S
  Pop $0
  Pop $1
  Pop $2
  !insertmacro _KP_Text m $1 $5
  !insertmacro _KP_ValueName m $2 $6
  System::Call "${KP_REGISTRY_DLL}::KPREG_LoadStringA(p r0, p r5, p r6, m .r8, i ${NSIS_MAX_STRLEN}) b .r4 ?e"
  !insertmacro _KP_Error $4 == 1
  System::Free $5
  System::Free $6
  Push $8
  Push $4
  System::Store L
  Pop ${RESULT}
  Pop ${TEXT}
!macroend
!define KPREG_LoadStringA "!insertmacro KPREG_LoadStringA"

!macro KPREG_LoadStringW KEY SUBKEY VALUE TEXT RESULT
  Push `${VALUE}`
  Push `${SUBKEY}`
  Push `${KEY}`
  System::Store S
  Pop $0
  Pop $1
  Pop $2
  !insertmacro _KP_Text w $1 $5
  !insertmacro _KP_ValueName w $2 $6
  System::Call "${KP_REGISTRY_DLL}::KPREG_LoadStringW(p r0, p r5, p r6, w .r8, i ${NSIS_MAX_STRLEN}) b .r4 ?e"
  !insertmacro _KP_Error $4 == 1
  System::Free $5
  System::Free $6
  Push $8
  Push $4
  System::Store L
  Pop ${RESULT}
  Pop ${TEXT}
!macroend
!define KPREG_LoadStringW "!insertmacro KPREG_LoadStringW"

;; Stores SIZE bytes at DATA (a pointer) as REG_BINARY; a missing sub-key is created.
!macro KPREG_SaveBinaryA KEY SUBKEY VALUE DATA SIZE RESULT
  Push `${SIZE}`
  Push `${DATA}`
  Push `${VALUE}`
  Push `${SUBKEY}`
  Push `${KEY}`
  System::Store S
  Pop $0
  Pop $1
  Pop $2
  Pop $3
  Pop $R0
  !insertmacro _KP_Text m $1 $5
  !insertmacro _KP_ValueName m $2 $6
  System::Call "${KP_REGISTRY_DLL}::KPREG_SaveBinaryA(p r0, p r5, p r6, p r3, i R0) b .r4 ?e"
  !insertmacro _KP_Error $4 == 1
  System::Free $5
  System::Free $6
  Push $4
  System::Store L
  Pop ${RESULT}
!macroend
!define KPREG_SaveBinaryA "!insertmacro KPREG_SaveBinaryA"

!macro KPREG_SaveBinaryW KEY SUBKEY VALUE DATA SIZE RESULT
  Push `${SIZE}`
  Push `${DATA}`
  Push `${VALUE}`
  Push `${SUBKEY}`
  Push `${KEY}`
  System::Store S
  Pop $0
  Pop $1
  Pop $2
  Pop $3
  Pop $R0
  !insertmacro _KP_Text w $1 $5
  !insertmacro _KP_ValueName w $2 $6
  System::Call "${KP_REGISTRY_DLL}::KPREG_SaveBinaryW(p r0, p r5, p r6, p r3, i R0) b .r4 ?e"
  !insertmacro _KP_Error $4 == 1
  System::Free $5
  System::Free $6
  Push $4
  System::Store L
  Pop ${RESULT}
!macroend
!define KPREG_SaveBinaryW "!insertmacro KPREG_SaveBinaryW"

;; Stores TEXT as REG_EXPAND_SZ (not expanded).
!macro KPREG_SaveExpandedStringA KEY SUBKEY VALUE TEXT RESULT
  Push `${TEXT}`
  Push `${VALUE}`
  Push `${SUBKEY}`
  Push `${KEY}`
  System::Store S
  Pop $0
  Pop $1
  Pop $2
  Pop $3
  !insertmacro _KP_Text m $1 $5
  !insertmacro _KP_ValueName m $2 $6
  !insertmacro _KP_Text m $3 $7
  System::Call "${KP_REGISTRY_DLL}::KPREG_SaveExpandedStringA(p r0, p r5, p r6, p r7) b .r4 ?e"
  !insertmacro _KP_Error $4 == 1
  System::Free $5
  System::Free $6
  System::Free $7
  Push $4
  System::Store L
  Pop ${RESULT}
!macroend
!define KPREG_SaveExpandedStringA "!insertmacro KPREG_SaveExpandedStringA"

!macro KPREG_SaveExpandedStringW KEY SUBKEY VALUE TEXT RESULT
  Push `${TEXT}`
  Push `${VALUE}`
  Push `${SUBKEY}`
  Push `${KEY}`
  System::Store S
  Pop $0
  Pop $1
  Pop $2
  Pop $3
  !insertmacro _KP_Text w $1 $5
  !insertmacro _KP_ValueName w $2 $6
  !insertmacro _KP_Text w $3 $7
  System::Call "${KP_REGISTRY_DLL}::KPREG_SaveExpandedStringW(p r0, p r5, p r6, p r7) b .r4 ?e"
  !insertmacro _KP_Error $4 == 1
  System::Free $5
  System::Free $6
  System::Free $7
  Push $4
  System::Store L
  Pop ${RESULT}
!macroend
!define KPREG_SaveExpandedStringW "!insertmacro KPREG_SaveExpandedStringW"

;; Stores TEXT as a REG_MULTI_SZ list of one text.
!macro KPREG_SaveMultiStringA KEY SUBKEY VALUE TEXT RESULT
  Push `${TEXT}`
  Push `${VALUE}`
  Push `${SUBKEY}`
  Push `${KEY}`
  System::Store S
  Pop $0
  Pop $1
  Pop $2
  Pop $3
  !insertmacro _KP_Text m $1 $5
  !insertmacro _KP_ValueName m $2 $6
  !insertmacro _KP_Text m $3 $7
  System::Call "${KP_REGISTRY_DLL}::KPREG_SaveMultiStringA(p r0, p r5, p r6, p r7) b .r4 ?e"
  !insertmacro _KP_Error $4 == 1
  System::Free $5
  System::Free $6
  System::Free $7
  Push $4
  System::Store L
  Pop ${RESULT}
!macroend
!define KPREG_SaveMultiStringA "!insertmacro KPREG_SaveMultiStringA"

;; Stores the texts of LIST, separated by the one character SEPARATOR ("a|b|c" with "|"), as
;; REG_MULTI_SZ: each text with its zero, and one more zero behind the last. An empty LIST
;; is the empty list. An empty text in the list ("a||b", "|a", "a|") would end the list
;; there and lose what follows: such a list is refused (0, last error 87), nothing stored.
!macro KPREG_SaveMultiStringW KEY SUBKEY VALUE LIST SEPARATOR RESULT
  Push `${SEPARATOR}`
  Push `${LIST}`
  Push `${VALUE}`
  Push `${SUBKEY}`
  Push `${KEY}`
  System::Store S
  Pop $0
  Pop $1
  Pop $2
  Pop $3
  Pop $R0
  !insertmacro _KP_Text w $1 $5
  !insertmacro _KP_ValueName w $2 $6
  ; The list: its units, a zero for each separator, and two zeros behind.
  StrLen $R1 $3
  IntOp $R2 $R1 + 2
  IntOp $R2 $R2 * 2
  System::Alloc $R2
  Pop $7
  Push $3
  System::Call "*$7(&w$R1 s)"
  ; $R5: the units of the text being read; $4 becomes 0 at an empty text.
  StrCpy $R2 0
  StrCpy $R5 0
  StrCpy $4 1
  ${DoWhile} $R2 < $R1
    StrCpy $R3 $3 1 $R2
    ${If} $R3 S== $R0
      ${IfThen} $R5 == 0 ${|} StrCpy $4 0 ${|}
      StrCpy $R5 0
      IntOp $R4 $R2 * 2
      IntPtrOp $R4 $7 + $R4
      System::Call "*$R4(&i2 0)"
    ${Else}
      IntOp $R5 $R5 + 1
    ${EndIf}
    IntOp $R2 $R2 + 1
  ${Loop}
  ${If} $R1 != 0
  ${AndIf} $R5 == 0
    StrCpy $4 0
  ${EndIf}
  !insertmacro _KP_DeclareError
  ${If} $4 == 1
    System::Call "${KP_REGISTRY_DLL}::KPREG_SaveMultiStringW(p r0, p r5, p r6, p r7) b .r4 ?e"
    !insertmacro _KP_Error $4 == 1
  ${Else}
    StrCpy $_KP_LastError 87
  ${EndIf}
  System::Free $5
  System::Free $6
  System::Free $7
  Push $4
  System::Store L
  Pop ${RESULT}
!macroend
!define KPREG_SaveMultiStringW "!insertmacro KPREG_SaveMultiStringW"

;; Stores NUMBER as REG_DWORD.
!macro KPREG_SaveNumberA KEY SUBKEY VALUE NUMBER RESULT
  Push `${NUMBER}`
  Push `${VALUE}`
  Push `${SUBKEY}`
  Push `${KEY}`
  System::Store S
  Pop $0
  Pop $1
  Pop $2
  Pop $3
  !insertmacro _KP_Text m $1 $5
  !insertmacro _KP_ValueName m $2 $6
  System::Call "${KP_REGISTRY_DLL}::KPREG_SaveNumberA(p r0, p r5, p r6, i r3) b .r4 ?e"
  !insertmacro _KP_Error $4 == 1
  System::Free $5
  System::Free $6
  Push $4
  System::Store L
  Pop ${RESULT}
!macroend
!define KPREG_SaveNumberA "!insertmacro KPREG_SaveNumberA"

!macro KPREG_SaveNumberW KEY SUBKEY VALUE NUMBER RESULT
  Push `${NUMBER}`
  Push `${VALUE}`
  Push `${SUBKEY}`
  Push `${KEY}`
  System::Store S
  Pop $0
  Pop $1
  Pop $2
  Pop $3
  !insertmacro _KP_Text w $1 $5
  !insertmacro _KP_ValueName w $2 $6
  System::Call "${KP_REGISTRY_DLL}::KPREG_SaveNumberW(p r0, p r5, p r6, i r3) b .r4 ?e"
  !insertmacro _KP_Error $4 == 1
  System::Free $5
  System::Free $6
  Push $4
  System::Store L
  Pop ${RESULT}
!macroend
!define KPREG_SaveNumberW "!insertmacro KPREG_SaveNumberW"

;; Stores TEXT as REG_SZ.
!macro KPREG_SaveStringA KEY SUBKEY VALUE TEXT RESULT
  Push `${TEXT}`
  Push `${VALUE}`
  Push `${SUBKEY}`
  Push `${KEY}`
  System::Store S
  Pop $0
  Pop $1
  Pop $2
  Pop $3
  !insertmacro _KP_Text m $1 $5
  !insertmacro _KP_ValueName m $2 $6
  !insertmacro _KP_Text m $3 $7
  System::Call "${KP_REGISTRY_DLL}::KPREG_SaveStringA(p r0, p r5, p r6, p r7) b .r4 ?e"
  !insertmacro _KP_Error $4 == 1
  System::Free $5
  System::Free $6
  System::Free $7
  Push $4
  System::Store L
  Pop ${RESULT}
!macroend
!define KPREG_SaveStringA "!insertmacro KPREG_SaveStringA"

!macro KPREG_SaveStringW KEY SUBKEY VALUE TEXT RESULT
  Push `${TEXT}`
  Push `${VALUE}`
  Push `${SUBKEY}`
  Push `${KEY}`
  System::Store S
  Pop $0
  Pop $1
  Pop $2
  Pop $3
  !insertmacro _KP_Text w $1 $5
  !insertmacro _KP_ValueName w $2 $6
  !insertmacro _KP_Text w $3 $7
  System::Call "${KP_REGISTRY_DLL}::KPREG_SaveStringW(p r0, p r5, p r6, p r7) b .r4 ?e"
  !insertmacro _KP_Error $4 == 1
  System::Free $5
  System::Free $6
  System::Free $7
  Push $4
  System::Store L
  Pop ${RESULT}
!macroend
!define KPREG_SaveStringW "!insertmacro KPREG_SaveStringW"

;; ---- KPRegistry64 from ordinal 35 on ----
;; These say why they failed: ERROR is the thread's last error after a failure (RESULT 0),
;; 0 after a success. Names fill a buffer of ${NSIS_MAX_STRLEN} units.

;; _KP_Error for a flag RESULT, with the error in ERROR too.
!macro _KP_FlagError RESULT ERROR
  !insertmacro _KP_Error ${RESULT} == 1
  StrCpy ${ERROR} $_KP_LastError
!macroend

;; KPREG_DeleteKeyIfEmpty: the key only when it has no sub-keys and no values; ERROR 1020 when it has.
!macro KPREG_DeleteKeyIfEmptyA KEY SUBKEY ERROR RESULT
  Push `${SUBKEY}`
  Push `${KEY}`
  System::Store S
  Pop $0
  Pop $1
  !insertmacro _KP_Text m $1 $5
  System::Call "${KP_REGISTRY_DLL}::KPREG_DeleteKeyIfEmptyA(p r0, p r5) b .r4 ?e"
  !insertmacro _KP_FlagError $4 $9
  System::Free $5
  Push $9
  Push $4
  System::Store L
  Pop ${RESULT}
  Pop ${ERROR}
!macroend
!define KPREG_DeleteKeyIfEmptyA "!insertmacro KPREG_DeleteKeyIfEmptyA"

!macro KPREG_DeleteKeyIfEmptyW KEY SUBKEY ERROR RESULT
  Push `${SUBKEY}`
  Push `${KEY}`
  System::Store S
  Pop $0
  Pop $1
  !insertmacro _KP_Text w $1 $5
  System::Call "${KP_REGISTRY_DLL}::KPREG_DeleteKeyIfEmptyW(p r0, p r5) b .r4 ?e"
  !insertmacro _KP_FlagError $4 $9
  System::Free $5
  Push $9
  Push $4
  System::Store L
  Pop ${RESULT}
  Pop ${ERROR}
!macroend
!define KPREG_DeleteKeyIfEmptyW "!insertmacro KPREG_DeleteKeyIfEmptyW"

;; KPREG_EnumSubKey: NAME: the INDEX-th sub-key's name; ERROR 259 after the last.
!macro KPREG_EnumSubKeyA KEY SUBKEY INDEX NAME ERROR RESULT
  Push `${INDEX}`
  Push `${SUBKEY}`
  Push `${KEY}`
  System::Store S
  Pop $0
  Pop $1
  Pop $2
  !insertmacro _KP_Text m $1 $5
  System::Call "${KP_REGISTRY_DLL}::KPREG_EnumSubKeyA(p r0, p r5, i r2, m .r8, i ${NSIS_MAX_STRLEN}, *i .r7) b .r4 ?e"
  !insertmacro _KP_FlagError $4 $9
  System::Free $5
  Push $8
  Push $9
  Push $4
  System::Store L
  Pop ${RESULT}
  Pop ${ERROR}
  Pop ${NAME}
!macroend
!define KPREG_EnumSubKeyA "!insertmacro KPREG_EnumSubKeyA"

!macro KPREG_EnumSubKeyW KEY SUBKEY INDEX NAME ERROR RESULT
  Push `${INDEX}`
  Push `${SUBKEY}`
  Push `${KEY}`
  System::Store S
  Pop $0
  Pop $1
  Pop $2
  !insertmacro _KP_Text w $1 $5
  System::Call "${KP_REGISTRY_DLL}::KPREG_EnumSubKeyW(p r0, p r5, i r2, w .r8, i ${NSIS_MAX_STRLEN}, *i .r7) b .r4 ?e"
  !insertmacro _KP_FlagError $4 $9
  System::Free $5
  Push $8
  Push $9
  Push $4
  System::Store L
  Pop ${RESULT}
  Pop ${ERROR}
  Pop ${NAME}
!macroend
!define KPREG_EnumSubKeyW "!insertmacro KPREG_EnumSubKeyW"

;; KPREG_EnumValue: NAME and TYPE of the INDEX-th value; ERROR 259 after the last.
!macro KPREG_EnumValueA KEY SUBKEY INDEX NAME TYPE ERROR RESULT
  Push `${INDEX}`
  Push `${SUBKEY}`
  Push `${KEY}`
  System::Store S
  Pop $0
  Pop $1
  Pop $2
  !insertmacro _KP_Text m $1 $5
  System::Call "${KP_REGISTRY_DLL}::KPREG_EnumValueA(p r0, p r5, i r2, m .r8, i ${NSIS_MAX_STRLEN}, *i .r7, *i .r3) b .r4 ?e"
  !insertmacro _KP_FlagError $4 $9
  System::Free $5
  Push $8
  Push $3
  Push $9
  Push $4
  System::Store L
  Pop ${RESULT}
  Pop ${ERROR}
  Pop ${TYPE}
  Pop ${NAME}
!macroend
!define KPREG_EnumValueA "!insertmacro KPREG_EnumValueA"

!macro KPREG_EnumValueW KEY SUBKEY INDEX NAME TYPE ERROR RESULT
  Push `${INDEX}`
  Push `${SUBKEY}`
  Push `${KEY}`
  System::Store S
  Pop $0
  Pop $1
  Pop $2
  !insertmacro _KP_Text w $1 $5
  System::Call "${KP_REGISTRY_DLL}::KPREG_EnumValueW(p r0, p r5, i r2, w .r8, i ${NSIS_MAX_STRLEN}, *i .r7, *i .r3) b .r4 ?e"
  !insertmacro _KP_FlagError $4 $9
  System::Free $5
  Push $8
  Push $3
  Push $9
  Push $4
  System::Store L
  Pop ${RESULT}
  Pop ${ERROR}
  Pop ${TYPE}
  Pop ${NAME}
!macroend
!define KPREG_EnumValueW "!insertmacro KPREG_EnumValueW"

;; KPREG_LoadQword: NUMBER: a REG_QWORD of 8 bytes; ERROR 13 for another type or size.
!macro KPREG_LoadQwordA KEY SUBKEY VALUE NUMBER ERROR RESULT
  Push `${VALUE}`
  Push `${SUBKEY}`
  Push `${KEY}`
  System::Store S
  Pop $0
  Pop $1
  Pop $2
  !insertmacro _KP_Text m $1 $5
  !insertmacro _KP_ValueName m $2 $6
  System::Call "*(l 0) p .r7"
  System::Call "${KP_REGISTRY_DLL}::KPREG_LoadQwordA(p r0, p r5, p r6, p r7) b .r4 ?e"
  !insertmacro _KP_FlagError $4 $9
  !insertmacro _KP_Unsigned64 $7 $8
  System::Free $7
  System::Free $5
  System::Free $6
  Push $8
  Push $9
  Push $4
  System::Store L
  Pop ${RESULT}
  Pop ${ERROR}
  Pop ${NUMBER}
!macroend
!define KPREG_LoadQwordA "!insertmacro KPREG_LoadQwordA"

!macro KPREG_LoadQwordW KEY SUBKEY VALUE NUMBER ERROR RESULT
  Push `${VALUE}`
  Push `${SUBKEY}`
  Push `${KEY}`
  System::Store S
  Pop $0
  Pop $1
  Pop $2
  !insertmacro _KP_Text w $1 $5
  !insertmacro _KP_ValueName w $2 $6
  System::Call "*(l 0) p .r7"
  System::Call "${KP_REGISTRY_DLL}::KPREG_LoadQwordW(p r0, p r5, p r6, p r7) b .r4 ?e"
  !insertmacro _KP_FlagError $4 $9
  !insertmacro _KP_Unsigned64 $7 $8
  System::Free $7
  System::Free $5
  System::Free $6
  Push $8
  Push $9
  Push $4
  System::Store L
  Pop ${RESULT}
  Pop ${ERROR}
  Pop ${NUMBER}
!macroend
!define KPREG_LoadQwordW "!insertmacro KPREG_LoadQwordW"

;; KPREG_QueryValue: TYPE and SIZE (bytes) of a value, without its data; ERROR 2 when it is missing.
!macro KPREG_QueryValueA KEY SUBKEY VALUE TYPE SIZE ERROR RESULT
  Push `${VALUE}`
  Push `${SUBKEY}`
  Push `${KEY}`
  System::Store S
  Pop $0
  Pop $1
  Pop $2
  !insertmacro _KP_Text m $1 $5
  !insertmacro _KP_ValueName m $2 $6
  System::Call "${KP_REGISTRY_DLL}::KPREG_QueryValueA(p r0, p r5, p r6, *i .r8, *i .r7) b .r4 ?e"
  !insertmacro _KP_FlagError $4 $9
  System::Free $5
  System::Free $6
  Push $8
  Push $7
  Push $9
  Push $4
  System::Store L
  Pop ${RESULT}
  Pop ${ERROR}
  Pop ${SIZE}
  Pop ${TYPE}
!macroend
!define KPREG_QueryValueA "!insertmacro KPREG_QueryValueA"

!macro KPREG_QueryValueW KEY SUBKEY VALUE TYPE SIZE ERROR RESULT
  Push `${VALUE}`
  Push `${SUBKEY}`
  Push `${KEY}`
  System::Store S
  Pop $0
  Pop $1
  Pop $2
  !insertmacro _KP_Text w $1 $5
  !insertmacro _KP_ValueName w $2 $6
  System::Call "${KP_REGISTRY_DLL}::KPREG_QueryValueW(p r0, p r5, p r6, *i .r8, *i .r7) b .r4 ?e"
  !insertmacro _KP_FlagError $4 $9
  System::Free $5
  System::Free $6
  Push $8
  Push $7
  Push $9
  Push $4
  System::Store L
  Pop ${RESULT}
  Pop ${ERROR}
  Pop ${SIZE}
  Pop ${TYPE}
!macroend
!define KPREG_QueryValueW "!insertmacro KPREG_QueryValueW"

;; KPREG_SaveQword: stores NUMBER as REG_QWORD.
!macro KPREG_SaveQwordA KEY SUBKEY VALUE NUMBER ERROR RESULT
  Push `${NUMBER}`
  Push `${VALUE}`
  Push `${SUBKEY}`
  Push `${KEY}`
  System::Store S
  Pop $0
  Pop $1
  Pop $2
  Pop $3
  !insertmacro _KP_Text m $1 $5
  !insertmacro _KP_ValueName m $2 $6
  System::Call "${KP_REGISTRY_DLL}::KPREG_SaveQwordA(p r0, p r5, p r6, l r3) b .r4 ?e"
  !insertmacro _KP_FlagError $4 $9
  System::Free $5
  System::Free $6
  Push $9
  Push $4
  System::Store L
  Pop ${RESULT}
  Pop ${ERROR}
!macroend
!define KPREG_SaveQwordA "!insertmacro KPREG_SaveQwordA"

!macro KPREG_SaveQwordW KEY SUBKEY VALUE NUMBER ERROR RESULT
  Push `${NUMBER}`
  Push `${VALUE}`
  Push `${SUBKEY}`
  Push `${KEY}`
  System::Store S
  Pop $0
  Pop $1
  Pop $2
  Pop $3
  !insertmacro _KP_Text w $1 $5
  !insertmacro _KP_ValueName w $2 $6
  System::Call "${KP_REGISTRY_DLL}::KPREG_SaveQwordW(p r0, p r5, p r6, l r3) b .r4 ?e"
  !insertmacro _KP_FlagError $4 $9
  System::Free $5
  System::Free $6
  Push $9
  Push $4
  System::Store L
  Pop ${RESULT}
  Pop ${ERROR}
!macroend
!define KPREG_SaveQwordW "!insertmacro KPREG_SaveQwordW"

!endif
