// Procedures of ntdll that the libraries call, found by name at run time: the libraries
// import nothing from ntdll, and no system header of theirs declares these.
#pragma once

#include <win32.h>

// The procedure of that name in ntdll, or null when it cannot be found. Looked up on
// every call, so that a failed look-up is never remembered.
FARPROC FindNtdllProcedure(const char* name);

template <class Function>
Function FindNtdll(const char* name) {
  // Through the type of a function without parameters, which converts to every other.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(FindNtdllProcedure(name)));
}
