; The registry macros' value names and lists, against the DLLs under Wine: the unnamed value,
; "(null)", of every value macro acts on that value alone, and only the key-deletion macros
; delete a key; a list with an empty text, which the zero it makes would cut, is refused.
; Writes "ok" or "FAIL" a line to KP_LOG and "passed" or "FAILED n" at the end.
;
;   makensis -DKP_DLL_DIR=<directory of the DLLs> -DKP_KEY=<key below HKCU> -DKP_LOG=<log>
;            -DOUTFILE=<installer> nsis_arguments.nsi
Unicode true
Target amd64-unicode

!addincludedir "${__FILEDIR__}/../../bindings/nsis"
!include "LogicLib.nsh"
!include "KPLibraries.nsh"

Name "KP libraries: value names and lists"
OutFile "${OUTFILE}"
RequestExecutionLevel user
SilentInstall silent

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

; After each row: the key still holds its sub-key and its value "named".
!macro KeyStays WHAT
  ${KPREG_OpenW} ${KP_HKCU} "${KP_KEY}\sub" ${KP_KEY_READ} $R8
  ${KPREG_CloseW} $R8
  ${IfThen} $R8 != 0 ${|} StrCpy $R8 1 ${|}
  ${KPREG_LoadNumberW} ${KP_HKCU} "${KP_KEY}" "named" $R9 $R7
  ${Expect} "$R8 $R7 $R9" "1 1 7" "${WHAT}: the key keeps its sub-key and value"
!macroend
!define KeyStays "!insertmacro KeyStays"

; A list with an empty text: refused with 87 before anything is made, the sub-key included.
!macro RefusedList LIST
  ${KPREG_SaveMultiStringW} ${KP_HKCU} "${KP_KEY}\list" "texts" "${LIST}" "|" $0
  ${KP_LastError} $1
  ${KPREG_OpenW} ${KP_HKCU} "${KP_KEY}\list" ${KP_KEY_READ} $2
  ${KP_LastError} $3
  ${KPREG_CloseW} $2
  ${Expect} "$0 $1 $2 $3" "0 87 0 2" "KPREG_SaveMultiStringW refuses [${LIST}] (87), makes nothing"
!macroend
!define RefusedList "!insertmacro RefusedList"

Section
  ${KP_InitLibraries} "${KP_DLL_DIR}"
  StrCpy $Failures 0
  FileOpen $Log "${KP_LOG}" w
  Push "stack mark"

  ${KPREG_CreateW} ${KP_HKCU} "${KP_KEY}\sub" ${KP_KEY_ALL_ACCESS} $6
  ${KPREG_CloseW} $6
  ${KPREG_SaveNumberW} ${KP_HKCU} "${KP_KEY}" "named" 7 $0
  ${KPREG_OpenW} ${KP_HKCU} "${KP_KEY}" ${KP_KEY_ALL_ACCESS} $6
  ${KeyStays} "the fixture"

  ; ---- "(null)" as the value name of each value macro: the unnamed value ----
  ; Each row below the root by name and on the key's own handle (SUBKEY "(null)").
  ${KPREG_SaveStringW} ${KP_HKCU} "${KP_KEY}" "(null)" "s" $0
  ${KPREG_LoadStringW} $6 "(null)" "(null)" $1 $2
  ${KPREG_LoadNewStringW} ${KP_HKCU} "${KP_KEY}" "(null)" $3 $4 $5
  ${Expect} "$0 $2 $1 $5 $3 $4" "1 1 s 1 s 4" "KPREG_SaveStringW, KPREG_LoadStringW, KPREG_LoadNewStringW"
  ${KeyStays} "string W"
  ${KPREG_SaveStringA} $6 "(null)" "(null)" "a" $0
  ${KPREG_LoadStringA} ${KP_HKCU} "${KP_KEY}" "(null)" $1 $2
  ${KPREG_LoadNewStringA} $6 "(null)" "(null)" $3 $4 $5
  ${Expect} "$0 $2 $1 $5 $3" "1 1 a 1 a" "KPREG_SaveStringA, KPREG_LoadStringA, KPREG_LoadNewStringA"
  ${KeyStays} "string A"
  ${KPREG_SaveExpandedStringW} $6 "(null)" "(null)" "%x%" $0
  ${KPREG_SaveExpandedStringA} ${KP_HKCU} "${KP_KEY}" "(null)" "%y%" $1
  ${KPREG_LoadStringW} $6 "(null)" "(null)" $2 $3
  ${Expect} "$0 $1 $3 $2" "1 1 1 %y%" "KPREG_SaveExpandedStringW, KPREG_SaveExpandedStringA"
  ${KeyStays} "expanded string"
  ${KPREG_SaveMultiStringW} ${KP_HKCU} "${KP_KEY}" "(null)" "a|b" "|" $0
  ${KPREG_LoadMultiString} $6 "(null)" "(null)" "," $1 $2 $3
  ${KPREG_PushMultiString} ${KP_HKCU} "${KP_KEY}" "(null)" $4 $5
  Pop $R1
  Pop $R2
  ${Expect} "$0 $3 $2 $1 $5 $4 $R1 $R2" "1 1 2 a,b 1 2 a b" "KPREG_SaveMultiStringW, KPREG_LoadMultiString, KPREG_PushMultiString"
  ${KeyStays} "multi-string W"
  ${KPREG_SaveMultiStringA} $6 "(null)" "(null)" "one" $0
  ${KPREG_LoadMultiString} ${KP_HKCU} "${KP_KEY}" "(null)" "," $1 $2 $3
  ${Expect} "$0 $3 $1" "1 1 one" "KPREG_SaveMultiStringA"
  ${KeyStays} "multi-string A"
  ${KPREG_SaveNumberW} $6 "(null)" "(null)" 5 $0
  ${KPREG_LoadNumberW} ${KP_HKCU} "${KP_KEY}" "(null)" $1 $2
  ${KPREG_SaveNumberA} ${KP_HKCU} "${KP_KEY}" "(null)" 6 $3
  ${KPREG_LoadNumberA} $6 "(null)" "(null)" $4 $5
  ${Expect} "$0 $2 $1 $3 $5 $4" "1 1 5 1 1 6" "KPREG_SaveNumberW/A, KPREG_LoadNumberW/A"
  ${KeyStays} "number"
  ${KPREG_SaveQwordW} ${KP_HKCU} "${KP_KEY}" "(null)" 1099511627776 $1 $0
  ${KPREG_LoadQwordW} $6 "(null)" "(null)" $2 $1 $3
  ${KPREG_SaveQwordA} $6 "(null)" "(null)" 3 $1 $4
  ${KPREG_LoadQwordA} ${KP_HKCU} "${KP_KEY}" "(null)" $5 $1 $R1
  ${Expect} "$0 $3 $2 $4 $R1 $5" "1 1 1099511627776 1 1 3" "KPREG_SaveQwordW/A, KPREG_LoadQwordW/A"
  ${KeyStays} "qword"
  System::Call "*(&i1 1, &i1 2) p .r7"
  ${KPREG_SaveBinaryW} $6 "(null)" "(null)" $7 2 $0
  ${KPREG_SaveBinaryA} ${KP_HKCU} "${KP_KEY}" "(null)" $7 1 $1
  System::Free $7
  ${KPREG_QueryValueW} ${KP_HKCU} "${KP_KEY}" "(null)" $2 $3 $4 $5
  ${KPREG_QueryValueA} $6 "(null)" "(null)" $R1 $R2 $R3 $R4
  ${Expect} "$0 $1 $5 $2 $3 $R4 $R1 $R2" "1 1 1 3 1 1 3 1" "KPREG_SaveBinaryW/A, KPREG_QueryValueW/A"
  ${KeyStays} "binary saves"
  System::Alloc 1
  Pop $7
  ${KPREG_LoadBinaryW} $6 "(null)" "(null)" $7 1 $0
  ${KPREG_LoadBinaryA} ${KP_HKCU} "${KP_KEY}" "(null)" $7 1 $1
  System::Call "*$7(&i1 .r2)"
  System::Free $7
  ${KPREG_LoadNewBinaryW} ${KP_HKCU} "${KP_KEY}" "(null)" $3 $4 $5
  ${KP_HeapFree} $3
  ${KPREG_LoadNewBinaryA} $6 "(null)" "(null)" $3 $R1 $R2
  ${KP_HeapFree} $3
  ${Expect} "$0 $1 $2 $5 $4 $R2 $R1" "1 1 1 1 1 1 1" "KPREG_LoadBinaryW/A, KPREG_LoadNewBinaryW/A"
  ${KeyStays} "binary loads"

  ; ---- The unnamed value's deletion: "" in the key-deletion macro; "(null)" is the key ----
  ${KPREG_DeletelKeyW} ${KP_HKCU} "${KP_KEY}" "" $0
  ${KPREG_QueryValueW} $6 "(null)" "(null)" $1 $2 $3 $4
  ${Expect} "$0 $4 $3" "1 0 2" "KPREG_DeletelKeyW of the value named empty: the unnamed value goes"
  ${KeyStays} "KPREG_DeletelKeyW of the unnamed value below a key"
  ${KPREG_SaveNumberW} $6 "(null)" "(null)" 1 $0
  ${KPREG_DeletelKeyW} $6 "(null)" "" $1
  ${KPREG_QueryValueW} $6 "(null)" "(null)" $2 $3 $4 $5
  ${Expect} "$0 $1 $5 $4" "1 1 0 2" "KPREG_DeletelKeyW of the key's own unnamed value"
  ${KeyStays} "KPREG_DeletelKeyW of the key's own unnamed value"
  ${KPREG_DeletelKeyA} ${KP_HKCU} "${KP_KEY}" "" $0
  ${KP_LastError} $1
  ${Expect} "$0 $1" "0 87" "KPREG_DeletelKeyA refuses the empty name (87)"
  ${KeyStays} "KPREG_DeletelKeyA of the empty name"

  ; ---- Lists: an empty text would end the list at its zero ----
  ${RefusedList} "a||b"
  ${RefusedList} "|a"
  ${RefusedList} "a|"
  ${RefusedList} "|"
  ${RefusedList} "a|b||c"
  ${KPREG_SaveMultiStringW} ${KP_HKCU} "${KP_KEY}\list" "texts" "a|b" "|" $0
  ${KPREG_LoadMultiString} ${KP_HKCU} "${KP_KEY}\list" "texts" "," $1 $2 $3
  ${Expect} "$0 $3 $2 $1" "1 1 2 a,b" "KPREG_SaveMultiStringW stores a list without an empty text"

  ; ---- The key's deletion, by the key-deletion macro only ----
  ${KPREG_CloseW} $6
  ${KPREG_DeletelKeyW} ${KP_HKCU} "${KP_KEY}" "(null)" $0
  ${KPREG_OpenW} ${KP_HKCU} "${KP_KEY}" ${KP_KEY_READ} $1
  ${Expect} "$0 $1" "1 0" "KPREG_DeletelKeyW with VALUE (null) deletes the key with its tree"

  ${KP_FreeLibraries}
  Pop $0
  ${Expect} $0 "stack mark" "the stack is as it was"
  ${If} $Failures == 0
    FileWrite $Log "passed$\r$\n"
  ${Else}
    FileWrite $Log "FAILED $Failures$\r$\n"
  ${EndIf}
  FileClose $Log
SectionEnd
