// The entry points that `kphost call` knows, grouped by family.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "library.h"

struct Invocation {
  std::vector<std::string> args;    // the entry point's arguments, as typed
  std::optional<uint64_t> capacity;  // --capacity N: the buffer capacity to pass
  std::ostream& out;
};

struct CallEntry {
  const char* name;     // the export's name
  const char* library;  // "KPFileop64" or "KPRegistry64"
  const char* usage;    // the arguments, for the help text
  int (*run)(const Library& library, const Invocation& call);  // yields the exit status
};

std::span<const CallEntry> PathNameCalls();
std::span<const CallEntry> FileCalls();
std::span<const CallEntry> RegistryCalls();
// From ordinal 35 on: listing, value types, 64-bit numbers, deleting an empty key.
std::span<const CallEntry> RegistryListingCalls();

// Every family's entries.
std::vector<CallEntry> AllCalls();
