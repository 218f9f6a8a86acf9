; An example installer that uses every family of KPFileop64 and KPRegistry64 and checks
; each result, writing "ok" or "FAIL" a line to a log and "passed" or "FAILED" at the end.
;
;   makensis -DKP_DLL_DIR=<directory of the DLLs> [-DKP_ROOT=...] [-DKP_KEY=...] [-DKP_LOG=...]
;            [-DOUTFILE=...] example.nsi
;   example.exe /S
;
; It works in the directory KP_ROOT and in the key KP_KEY under HKEY_CURRENT_USER, made
; and removed here; then it installs into KP_ROOT two files, the uninstaller and the key
; that lists them. The uninstaller (uninstall.exe /S) removes the files and the key by
; that list and appends its own lines to the log, ending "uninstall passed". Both unload
; the DLLs at their end, so that NSIS can delete its plug-ins folder.
Unicode true
Target amd64-unicode

!addincludedir "${__FILEDIR__}"
!include "LogicLib.nsh"
!include "KPLibraries.nsh"

!ifndef KP_DLL_DIR
!error "give the directory of the DLLs: -DKP_DLL_DIR=..."
!endif
!ifndef KP_ROOT
!define KP_ROOT "$TEMP\kp-nsis-example"
!endif
!ifndef KP_KEY
!define KP_KEY "Software\KPNsisExample"
!endif
!ifndef KP_LOG
!define KP_LOG "$EXEDIR\kp-nsis-example.log"
!endif
!ifndef OUTFILE
!define OUTFILE "kp-nsis-example.exe"
!endif

Name "KP libraries example"
OutFile "${OUTFILE}"
RequestExecutionLevel user
SilentInstall silent
SilentUnInstall silent

Var Log
Var Failures

!macro Expect ACTUAL EXPECTED WHAT
  ${If} `${ACTUAL}` == `${EXPECTED}`
    FileWrite $Log "ok    ${WHAT}$\r$\n"
  ${Else}
    FileWrite $Log "FAIL  ${WHAT}: `${ACTUAL}`, expected `${EXPECTED}`$\r$\n"
    IntOp $Failures $Failures + 1
  ${EndIf}
!macroend
!define Expect "!insertmacro Expect"

!macro ExpectNonzero ACTUAL WHAT
  ${If} `${ACTUAL}` != 0
  ${AndIf} `${ACTUAL}` != ""
    FileWrite $Log "ok    ${WHAT}$\r$\n"
  ${Else}
    FileWrite $Log "FAIL  ${WHAT}: `${ACTUAL}`, expected nonzero$\r$\n"
    IntOp $Failures $Failures + 1
  ${EndIf}
!macroend
!define ExpectNonzero "!insertmacro ExpectNonzero"

; Neither DLL is loaded any more after KP_FreeLibraries.
!macro ExpectUnloaded WHAT
  ${KP_FreeLibraries}
  Push "${KP_REGISTRY_DLL}"
  Push "${KP_FILEOP_DLL}"
  System::Call "kernel32::GetModuleHandleW(w s) p .r0"
  System::Call "kernel32::GetModuleHandleW(w s) p .r1"
  ${Expect} "$0 $1" "0 0" "${WHAT}"
!macroend

; The stack check and the last line of the log: PREFIX "passed" or PREFIX "FAILED n".
!macro Finish PREFIX
  Pop $0
  ${Expect} $0 "stack mark" "the stack is as it was"
  ${If} $Failures == 0
    FileWrite $Log "${PREFIX}passed$\r$\n"
  ${Else}
    FileWrite $Log "${PREFIX}FAILED $Failures$\r$\n"
  ${EndIf}
  FileClose $Log
!macroend

; Stores as the list VALUE UNITS units of 0x6161 with a zero at CUT; $0 the result.
!macro SaveFilledList VALUE UNITS CUT
  IntOp $6 ${UNITS} + 2
  IntOp $6 $6 * 2
  System::Alloc $6
  Pop $5
  IntOp $6 ${UNITS} * 2
  System::Call "kernel32::RtlFillMemory(p r5, l r6, i 0x61)"
  IntOp $6 ${CUT} * 2
  IntPtrOp $6 $5 + $6
  System::Call "*$6(&i2 0)"
  System::Call "${KP_REGISTRY_DLL}::KPREG_SaveMultiStringW(p ${KP_HKCU}, w '${KP_KEY}', w '${VALUE}', p r5) i .r0"
  System::Free $5
!macroend
!define SaveFilledList "!insertmacro SaveFilledList"

; A REG_QWORD stored as STORED reads back as the unsigned EXPECTED.
!macro ExpectQword STORED EXPECTED
  ${KPREG_SaveQwordW} ${KP_HKCU} "${KP_KEY}" "Wide" ${STORED} $1 $0
  ${KPREG_LoadQwordW} ${KP_HKCU} "${KP_KEY}" "Wide" $2 $1 $3
  ${Expect} "$0 $3 $2" "1 1 ${EXPECTED}" "KPREG_LoadQwordW: ${STORED} unsigned"
!macroend
!define ExpectQword "!insertmacro ExpectQword"

Section
  ${KP_InitLibraries} "${KP_DLL_DIR}"
  StrCpy $Failures 0
  FileOpen $Log "${KP_LOG}" w
  ; Every macro leaves the stack as it found it.
  Push "stack mark"

  ; ---- Path names: text only ----
  ${KP_GetFileExtW} "C:\dir\report.txt" $1 $0
  ${Expect} "$0 $1" "1 txt" "KP_GetFileExtW"
  ${KP_GetFileExtA} "C:\dir\report.txt" $1 $0
  ${Expect} "$0 $1" "1 txt" "KP_GetFileExtA"
  ${KP_GetFileNameW} "C:\dir\r${U+00E9}port.txt" $1 $0
  ${Expect} "$0 $1" "1 r${U+00E9}port.txt" "KP_GetFileNameW"
  ${KP_GetFileNameA} "C:\dir\report.txt" $1 $0
  ${Expect} "$0 $1" "1 report.txt" "KP_GetFileNameA"
  ${KP_RemoveExtW} "C:\dir\report.txt" $1 $0
  ${Expect} "$0 $1" "1 C:\dir\report" "KP_RemoveExtW"
  ${KP_RemoveExtA} "C:\dir\report.txt" $1 $0
  ${Expect} "$0 $1" "1 C:\dir\report" "KP_RemoveExtA"
  ${KP_RemoveFileNameW} "C:\dir\report.txt" $1 $0
  ${Expect} "$0 $1" "1 C:\dir" "KP_RemoveFileNameW"
  ${KP_RemoveFileNameA} "C:\dir\report.txt" $1 $0
  ${Expect} "$0 $1" "1 C:\dir" "KP_RemoveFileNameA"

  ; ---- Directories and files ----
  ${KP_CreateDirectoryW} "${KP_ROOT}\a\b" $0
  ${ExpectNonzero} $0 "KP_CreateDirectoryW makes the tree"
  ${KP_CreateDirectoryW} "${KP_ROOT}\a\b" $0
  ${Expect} $0 0 "KP_CreateDirectoryW: 0 when it all exists"
  ${KP_CreateDirectoryA} "${KP_ROOT}\c" $0
  ${ExpectNonzero} $0 "KP_CreateDirectoryA"
  ${KP_DirExistW} "${KP_ROOT}\a\b" $0
  ${Expect} $0 1 "KP_DirExistW"
  ${KP_DirExistA} "${KP_ROOT}\missing" $0
  ${Expect} $0 0 "KP_DirExistA: missing"
  ${KP_IsDirEmptyW} "${KP_ROOT}\a\b" $0
  ${Expect} $0 1 "KP_IsDirEmptyW: empty"
  FileOpen $2 "${KP_ROOT}\a\file.txt" w
  FileWrite $2 "data"
  FileClose $2
  ${KP_FileExistW} "${KP_ROOT}\a\file.txt" $0
  ${Expect} $0 1 "KP_FileExistW"
  ${KP_FileExistA} "${KP_ROOT}\a\missing.txt" $0
  ${Expect} $0 0 "KP_FileExistA: missing"
  ${KP_CopyFileW} "${KP_ROOT}\a\file.txt" "${KP_ROOT}\a\b\copy.txt" 0 $0
  ${ExpectNonzero} $0 "KP_CopyFileW"
  ${KP_CopyFileW} "${KP_ROOT}\a\file.txt" "${KP_ROOT}\a\b\copy.txt" 1 $0
  ${Expect} $0 0 "KP_CopyFileW refuses an existing target"
  ${KP_CopyFileA} "${KP_ROOT}\a\file.txt" "${KP_ROOT}\a\copyA.txt" 1 $0
  ${ExpectNonzero} $0 "KP_CopyFileA"
  ${KP_IsDirEmptyA} "${KP_ROOT}\a\b" $0
  ${Expect} $0 0 "KP_IsDirEmptyA: not empty"
  ${KP_DeleteFileW} "${KP_ROOT}\a\copyA.txt" $0
  ${ExpectNonzero} $0 "KP_DeleteFileW"
  ${KP_DeleteFileA} "${KP_ROOT}\a\copyA.txt" $0
  ${KP_LastError} $1
  ${Expect} "$0 $1" "0 2" "KP_DeleteFileA: missing, last error 2"
  ${KP_DirExistW} "${KP_ROOT}\a" $0
  ${KP_LastError} $1
  ${Expect} "$0 $1" "1 0" "KP_DirExistW: last error 0 after a success"
  ${KP_DeleteDirectoryW} "${KP_ROOT}\a" 0 $0
  ${KP_DirExistW} "${KP_ROOT}\a\b" $1
  ${Expect} "$0 $1" "1 1" "KP_DeleteDirectoryW unforced: 1, and the directory stays"
  ${KP_DeleteDirectoryA} "${KP_ROOT}\c" 0 $0
  ${KP_DirExistW} "${KP_ROOT}\c" $1
  ${Expect} "$0 $1" "1 0" "KP_DeleteDirectoryA of an empty directory"

  ; ---- Known folders ----
  System::Get "(p .r1, p .r2) v"
  Pop $R0
  ${KP_EnumerateKnownFoldersW} $R0 $0
  System::Free $R0
  ${If} $0 == 1
    FileWrite $Log "ok    KP_EnumerateKnownFoldersW: 1, the System plug-in gave no callback$\r$\n"
  ${Else}
    ${Expect} $0 0 "KP_EnumerateKnownFoldersW"
  ${EndIf}

  ; ---- Registry values of each kind ----
  ${KPREG_SaveNumberW} ${KP_HKCU} "${KP_KEY}" "Number" 42 $0
  ${KPREG_LoadNumberW} ${KP_HKCU} "${KP_KEY}" "Number" $1 $2
  ${Expect} "$0 $2 $1" "1 1 42" "KPREG_SaveNumberW, KPREG_LoadNumberW"
  ReadRegDWORD $1 HKCU "${KP_KEY}" "Number"
  ${Expect} $1 42 "the number is in the registry"
  ${KPREG_SaveNumberA} ${KP_HKCU} "${KP_KEY}" "NumberA" 7 $0
  ${KPREG_LoadNumberA} ${KP_HKCU} "${KP_KEY}" "NumberA" $1 $2
  ${Expect} "$0 $2 $1" "1 1 7" "KPREG_SaveNumberA, KPREG_LoadNumberA"
  ; Numbers come back unsigned, as ReadRegDWORD gives them.
  ${KPREG_SaveNumberW} ${KP_HKCU} "${KP_KEY}" "Top" 0xFFFFFFFF $0
  ${KPREG_LoadNumberW} ${KP_HKCU} "${KP_KEY}" "Top" $1 $2
  ReadRegDWORD $3 HKCU "${KP_KEY}" "Top"
  ${Expect} "$0 $2 $1 $3" "1 1 4294967295 4294967295" "KPREG_LoadNumberW: 0xFFFFFFFF unsigned, as ReadRegDWORD"
  ${KPREG_SaveNumberA} ${KP_HKCU} "${KP_KEY}" "TopA" -2 $0
  ${KPREG_LoadNumberA} ${KP_HKCU} "${KP_KEY}" "TopA" $1 $2
  ${Expect} "$0 $2 $1" "1 1 4294967294" "KPREG_LoadNumberA: unsigned"

  ${KPREG_SaveStringW} ${KP_HKCU} "${KP_KEY}" "Text" "caf${U+00E9} ${U+4E2D}" $0
  ${KPREG_LoadStringW} ${KP_HKCU} "${KP_KEY}" "Text" $1 $2
  ${Expect} "$0 $2 $1" "1 1 caf${U+00E9} ${U+4E2D}" "KPREG_SaveStringW, KPREG_LoadStringW"
  ${KPREG_LoadNewStringW} ${KP_HKCU} "${KP_KEY}" "Text" $1 $3 $2
  ${Expect} "$2 $1 $3" "1 caf${U+00E9} ${U+4E2D} 14" "KPREG_LoadNewStringW: the text, 14 bytes"
  ${KPREG_SaveStringA} ${KP_HKCU} "${KP_KEY}" "TextA" "ascii" $0
  ${KPREG_LoadStringA} ${KP_HKCU} "${KP_KEY}" "TextA" $1 $2
  ${Expect} "$0 $2 $1" "1 1 ascii" "KPREG_SaveStringA, KPREG_LoadStringA"
  ${KPREG_LoadNewStringA} ${KP_HKCU} "${KP_KEY}" "TextA" $1 $3 $2
  ${Expect} "$2 $1 $3" "1 ascii 6" "KPREG_LoadNewStringA: the text, 6 characters"

  ${KPREG_SaveExpandedStringW} ${KP_HKCU} "${KP_KEY}" "Expand" "%TEMP%\x" $0
  ${KPREG_LoadStringW} ${KP_HKCU} "${KP_KEY}" "Expand" $1 $2
  ${Expect} "$0 $2 $1" "1 1 %TEMP%\x" "KPREG_SaveExpandedStringW, loaded unexpanded"
  ${KPREG_SaveExpandedStringA} ${KP_HKCU} "${KP_KEY}" "ExpandA" "%A%" $0
  ${Expect} $0 1 "KPREG_SaveExpandedStringA"

  ${KPREG_SaveMultiStringW} ${KP_HKCU} "${KP_KEY}" "List" "one|two" "|" $0
  ${KPREG_LoadNewStringW} ${KP_HKCU} "${KP_KEY}" "List" $1 $3 $2
  ${Expect} "$0 $2 $1 $3" "1 1 one 18" "KPREG_SaveMultiStringW: one, two and the closing zero, 18 bytes"
  ${KPREG_LoadMultiString} ${KP_HKCU} "${KP_KEY}" "List" ", " $1 $3 $2
  ${Expect} "$2 $3 $1" "1 2 one, two" "KPREG_LoadMultiString: the whole list, joined"
  ${KPREG_PushMultiString} ${KP_HKCU} "${KP_KEY}" "List" $3 $2
  Pop $1
  Pop $4
  ${Expect} "$2 $3 $1 $4" "1 2 one two" "KPREG_PushMultiString: the texts on the stack, the first on top"
  ${KPREG_SaveMultiStringW} ${KP_HKCU} "${KP_KEY}" "Cased" "aXbxc" "x" $0
  ${KPREG_LoadMultiString} ${KP_HKCU} "${KP_KEY}" "Cased" "|" $1 $3 $2
  ${Expect} "$0 $2 $3 $1" "1 1 2 aXb|c" "KPREG_SaveMultiStringW splits at the separator's own case only"
  ${KPREG_SaveMultiStringW} ${KP_HKCU} "${KP_KEY}" "Empty" "" "|" $0
  ${KPREG_LoadMultiString} ${KP_HKCU} "${KP_KEY}" "Empty" "|" $1 $3 $2
  ${Expect} "$0 $2 $3 [$1]" "1 1 0 []" "KPREG_LoadMultiString: an empty list"
  ${KPREG_LoadMultiString} ${KP_HKCU} "${KP_KEY}" "Text" "|" $1 $3 $2
  ${Expect} "$2 $3 $1" "1 1 caf${U+00E9} ${U+4E2D}" "KPREG_LoadMultiString: a REG_SZ is a list of one"
  ; Two texts of 700 units: each fits in an NSIS string, the two joined do not.
  ${SaveFilledList} "Long" 1401 700
  ${KPREG_LoadMultiString} ${KP_HKCU} "${KP_KEY}" "Long" "|" $1 $3 $2
  ${KP_LastError} $4
  StrLen $1 $1
  ${Expect} "$0 $2 $4 $3 $1" "1 0 234 0 0" "KPREG_LoadMultiString refuses a list too long for NSIS (234)"
  ${KPREG_PushMultiString} ${KP_HKCU} "${KP_KEY}" "Long" $3 $2
  Pop $1
  Pop $4
  StrLen $1 $1
  StrLen $4 $4
  ${Expect} "$2 $3 $1 $4" "1 2 700 700" "KPREG_PushMultiString: each text fits"
  ${SaveFilledList} "Huge" 1100 1100
  ${KPREG_PushMultiString} ${KP_HKCU} "${KP_KEY}" "Huge" $3 $2
  ${KP_LastError} $4
  ${Expect} "$0 $2 $4 $3" "1 0 234 0" "KPREG_PushMultiString refuses a text too long for NSIS, pushes nothing"
  ${KPREG_SaveMultiStringA} ${KP_HKCU} "${KP_KEY}" "ListA" "single" $0
  ${KPREG_LoadNewStringA} ${KP_HKCU} "${KP_KEY}" "ListA" $1 $3 $2
  ${Expect} "$0 $2 $1" "1 1 single" "KPREG_SaveMultiStringA"

  System::Call "*(&i1 1, &i1 2, &i1 0x7f) p .r5"
  ${KPREG_SaveBinaryW} ${KP_HKCU} "${KP_KEY}" "Bytes" $5 3 $0
  ${KPREG_SaveBinaryA} ${KP_HKCU} "${KP_KEY}" "BytesA" $5 2 $1
  ${Expect} "$0 $1" "1 1" "KPREG_SaveBinaryW, KPREG_SaveBinaryA"
  System::Free $5
  ${KPREG_LoadNewBinaryW} ${KP_HKCU} "${KP_KEY}" "Bytes" $6 $7 $0
  System::Call "*$6(&i1 .r1, &i1 .r2, &i1 .r3)"
  ${KP_HeapFree} $6
  ${Expect} "$0 $7: $1 $2 $3" "1 3: 1 2 127" "KPREG_LoadNewBinaryW, freed with HeapFree"
  ${KPREG_LoadNewBinaryA} ${KP_HKCU} "${KP_KEY}" "BytesA" $6 $7 $0
  ${KP_HeapFree} $6
  ${Expect} "$0 $7" "1 2" "KPREG_LoadNewBinaryA"
  System::Alloc 3
  Pop $5
  ${KPREG_LoadBinaryW} ${KP_HKCU} "${KP_KEY}" "Bytes" $5 3 $0
  System::Call "*$5(&i1 .r1, &i1 .r2, &i1 .r3)"
  ${KPREG_LoadBinaryA} ${KP_HKCU} "${KP_KEY}" "Bytes" $5 2 $4
  System::Free $5
  ${Expect} "$0 $1 $2 $3 $4" "1 1 2 127 0" "KPREG_LoadBinaryW; KPREG_LoadBinaryA refuses a small buffer"

  ; A host that reads the whole return register ("i") sees the failures as 0.
  System::Call "${KP_REGISTRY_DLL}::KPREG_LoadNumberW(p ${KP_HKCU}, w '${KP_KEY}', w 'Missing', *i .r1) i .r0"
  ${Expect} $0 0 "a failing flag read as a 32-bit integer"
  System::Call "${KP_REGISTRY_DLL}::KPREG_DeletelKeyW(p ${KP_HKCU}, w '${KP_KEY}', w 'Missing') i .r0"
  ${Expect} $0 0 "KPREG_DeletelKeyW of a missing value read as a 32-bit integer"

  ; ---- Listing, value types, 64-bit numbers and deleting an empty key ----
  ${KPREG_SaveQwordW} ${KP_HKCU} "${KP_KEY}\list" "Big" 1735084800123 $1 $0
  ${KPREG_LoadQwordW} ${KP_HKCU} "${KP_KEY}\list" "Big" $2 $1 $3
  ${Expect} "$0 $3 $2 $1" "1 1 1735084800123 0" "KPREG_SaveQwordW, KPREG_LoadQwordW"
  ${KPREG_SaveQwordA} ${KP_HKCU} "${KP_KEY}\list" "BigA" 5 $1 $0
  ${KPREG_LoadQwordA} ${KP_HKCU} "${KP_KEY}" "Number" $2 $1 $3
  ${Expect} "$0 $3 $1" "1 0 13" "KPREG_SaveQwordA; KPREG_LoadQwordA refuses a REG_DWORD (13)"
  ${ExpectQword} 18446744073709551615 18446744073709551615
  ${ExpectQword} 0x8000000000000000 9223372036854775808
  ${ExpectQword} -10 18446744073709551606
  ${ExpectQword} 9223372036854775807 9223372036854775807
  ${KPREG_QueryValueW} ${KP_HKCU} "${KP_KEY}\list" "Big" $1 $2 $3 $0
  ${Expect} "$0 $1 $2" "1 11 8" "KPREG_QueryValueW: REG_QWORD, 8 bytes"
  ${KPREG_QueryValueA} ${KP_HKCU} "${KP_KEY}\list" "Missing" $1 $2 $3 $0
  ${KP_LastError} $4
  ${Expect} "$0 $3 $4" "0 2 2" "KPREG_QueryValueA: a missing value (2), in KP_LastError too"
  ${KPREG_CreateW} ${KP_HKCU} "${KP_KEY}\list\one" ${KP_KEY_ALL_ACCESS} $6
  ${KPREG_CloseW} $6
  ${KPREG_CreateW} ${KP_HKCU} "${KP_KEY}\list\two" ${KP_KEY_ALL_ACCESS} $6
  ${KPREG_CloseW} $6
  ; An uninstaller's loop: every name, until the last error says there are no more.
  StrCpy $R1 0
  StrCpy $R2 ""
  ${Do}
    ${KPREG_EnumSubKeyW} ${KP_HKCU} "${KP_KEY}\list" $R1 $1 $2 $0
    ${IfThen} $0 != 1 ${|} ${ExitDo} ${|}
    StrCpy $R2 "$R2$1,"
    IntOp $R1 $R1 + 1
  ${Loop}
  ${Expect} "$R2 $2" "one,two, 259" "KPREG_EnumSubKeyW lists the sub-keys, then 259"
  StrCpy $R1 0
  StrCpy $R2 ""
  ${Do}
    ${KPREG_EnumValueA} ${KP_HKCU} "${KP_KEY}\list" $R1 $1 $3 $2 $0
    ${IfThen} $0 != 1 ${|} ${ExitDo} ${|}
    StrCpy $R2 "$R2$1:$3,"
    IntOp $R1 $R1 + 1
  ${Loop}
  ${Expect} "$R2 $2" "Big:11,BigA:11, 259" "KPREG_EnumValueA lists the values with their types"
  ${KPREG_EnumSubKeyA} ${KP_HKCU} "${KP_KEY}\list" 0 $1 $2 $0
  ${KPREG_EnumValueW} ${KP_HKCU} "${KP_KEY}\list" 0 $3 $4 $5 $6
  ${Expect} "$0 $1 $6 $3 $4" "1 one 1 Big 11" "KPREG_EnumSubKeyA, KPREG_EnumValueW"
  ${KPREG_DeleteKeyIfEmptyW} ${KP_HKCU} "${KP_KEY}\list" $1 $0
  ${Expect} "$0 $1" "0 1020" "KPREG_DeleteKeyIfEmptyW keeps a key that is not empty (1020)"
  ${KPREG_DeleteKeyIfEmptyW} ${KP_HKCU} "${KP_KEY}\list\one" $1 $0
  ${KPREG_DeleteKeyIfEmptyA} ${KP_HKCU} "${KP_KEY}\list\two" $3 $2
  ${KPREG_EnumSubKeyW} ${KP_HKCU} "${KP_KEY}\list" 0 $4 $5 $6
  ${Expect} "$0 $1 $2 $3 $6 $5" "1 0 1 0 0 259" "KPREG_DeleteKeyIfEmptyW and A delete empty keys"

  ; ---- Keys and the key export ----
  ${KPREG_CreateW} ${KP_HKCU} "${KP_KEY}\sub\deeper" ${KP_KEY_ALL_ACCESS} $6
  ${ExpectNonzero} $6 "KPREG_CreateW"
  ${KPREG_CloseW} $6
  ${KPREG_CreateA} ${KP_HKCU} "${KP_KEY}\subA" ${KP_KEY_ALL_ACCESS} $6
  ${ExpectNonzero} $6 "KPREG_CreateA"
  ${KPREG_CloseA} $6
  ${KPREG_OpenA} ${KP_HKCU} "${KP_KEY}\missing" ${KP_KEY_READ} $6
  ${KP_LastError} $1
  ${Expect} "$6 $1" "0 2" "KPREG_OpenA: a missing key, last error 2"
  ${KPREG_LoadNumberW} ${KP_HKCU} "${KP_KEY}" "Text" $1 $0
  ${KP_LastError} $2
  ${Expect} "$0 $2" "0 13" "KPREG_LoadNumberW of a text: last error 13"
  ${KPREG_ConnectW} ${KP_HKCU} "(null)" $6
  ${ExpectNonzero} $6 "KPREG_ConnectW to this machine"
  ${KPREG_CloseW} $6
  ${KPREG_ConnectA} ${KP_HKCU} "(null)" $6
  ${ExpectNonzero} $6 "KPREG_ConnectA"
  ${KPREG_CloseA} $6

  ${KPREG_OpenW} ${KP_HKCU} "${KP_KEY}" ${KP_KEY_ALL_ACCESS} $6
  ${ExpectNonzero} $6 "KPREG_OpenW"
  ${KPREG_ExportKeyW} $6 "${KP_ROOT}\export.hiv" $0
  ${KP_FileExistW} "${KP_ROOT}\export.hiv" $1
  ${Expect} "$0 $1" "0 1" "KPREG_ExportKeyW writes the hive file"
  ${KPREG_ExportKeyA} $6 "${KP_ROOT}\exportA.hiv" $0
  ${Expect} $0 0 "KPREG_ExportKeyA"
  ${KPREG_DeletelKeyW} $6 "(null)" "Number" $0
  ${KPREG_LoadNumberW} $6 "(null)" "Number" $1 $2
  ${Expect} "$0 $2" "1 0" "KPREG_DeletelKeyW deletes a value"
  ${KPREG_DeletelKeyA} $6 "(null)" "NumberA" $0
  ${Expect} $0 1 "KPREG_DeletelKeyA deletes a value"
  ; Only "(null)" itself is the null pointer: a value named "(NULL)" is a value.
  ${KPREG_SaveStringW} $6 "(null)" "(NULL)" "named so" $0
  ${KPREG_DeletelKeyW} $6 "(null)" "(NULL)" $1
  ${KPREG_QueryValueW} $6 "(null)" "Text" $2 $3 $4 $5
  ${Expect} "$0 $1 $5" "1 1 1" "KPREG_DeletelKeyW of a value named (NULL) keeps the key"
  ${KPREG_DeleteSubKeysW} $6 $0
  ${KPREG_OpenW} ${KP_HKCU} "${KP_KEY}\sub" ${KP_KEY_READ} $1
  ${Expect} "$0 $1" "1 0" "KPREG_DeleteSubKeysW removes the sub-keys"
  ${KPREG_CreateW} $6 "again" ${KP_KEY_ALL_ACCESS} $1
  ${KPREG_CloseW} $1
  ${KPREG_DeleteSubKeysA} $6 $0
  ${Expect} $0 1 "KPREG_DeleteSubKeysA"
  ${KPREG_CloseW} $6

  ; ---- Clean-up, checked too ----
  ${KPREG_DeletelKeyW} ${KP_HKCU} "${KP_KEY}" "(null)" $0
  ${KPREG_OpenW} ${KP_HKCU} "${KP_KEY}" ${KP_KEY_READ} $1
  ${Expect} "$0 $1" "1 0" "KPREG_DeletelKeyW deletes the key with its tree"
  ${KP_DeleteDirectoryW} "${KP_ROOT}" 1 $0
  ${KP_DirExistW} "${KP_ROOT}" $1
  ${Expect} "$0 $1" "1 0" "KP_DeleteDirectoryW forced"

  ; ---- Installing: two files, the uninstaller and the key that lists them ----
  ${KP_CreateDirectoryW} "${KP_ROOT}" $0
  FileOpen $2 "${KP_ROOT}\a.txt" w
  FileClose $2
  FileOpen $2 "${KP_ROOT}\b.txt" w
  FileClose $2
  WriteUninstaller "${KP_ROOT}\uninstall.exe"
  ${KPREG_SaveMultiStringW} ${KP_HKCU} "${KP_KEY}" "Files" "a.txt|b.txt" "|" $1
  ${KPREG_SaveNumberW} ${KP_HKCU} "${KP_KEY}" "Flags" 0xFFFFFFFF $2
  ${Expect} "$1 $2" "1 1" "installed: the key lists the files"

  ; ---- Unloading: NSIS deletes its plug-ins folder only when nothing holds its files ----
  !insertmacro ExpectUnloaded "KP_FreeLibraries unloads both DLLs"
  ${KP_GetFileExtW} "C:\again.txt" $1 $0
  ${Expect} "$0 $1" "1 txt" "a macro after KP_FreeLibraries loads the DLL again"
  !insertmacro ExpectUnloaded "KP_FreeLibraries again"

  !insertmacro Finish ""
SectionEnd

Section "Uninstall"
  ${KP_InitLibraries} "${KP_DLL_DIR}"
  StrCpy $Failures 0
  FileOpen $Log "${KP_LOG}" a
  FileSeek $Log 0 END
  Push "stack mark"

  ${KPREG_LoadNumberW} ${KP_HKCU} "${KP_KEY}" "Flags" $1 $0
  ${Expect} "$0 $1" "1 4294967295" "uninstaller: KPREG_LoadNumberW, unsigned"
  ; The files the installer listed, each removed.
  ${KPREG_PushMultiString} ${KP_HKCU} "${KP_KEY}" "Files" $R0 $0
  ${Expect} "$0 $R0" "1 2" "uninstaller: KPREG_PushMultiString, two files"
  ${For} $R1 1 $R0
    Pop $1
    ${KP_DeleteFileW} "$INSTDIR\$1" $0
    ${ExpectNonzero} $0 "uninstaller: KP_DeleteFileW $1"
  ${Next}
  ${KPREG_DeletelKeyW} ${KP_HKCU} "${KP_KEY}" "(null)" $0
  ${KPREG_OpenW} ${KP_HKCU} "${KP_KEY}" ${KP_KEY_READ} $1
  ${KP_LastError} $2
  ${Expect} "$0 $1 $2" "1 0 2" "uninstaller: the key is gone (opening it: last error 2)"

  ; The uninstaller and its folder go only when it runs from its copy in %TEMP% (not in
  ; place with _?=, as the test runs it).
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  !insertmacro ExpectUnloaded "uninstaller: KP_FreeLibraries"
  !insertmacro Finish "uninstall "
SectionEnd
