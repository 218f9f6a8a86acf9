// A generated call sequence: what the driver calls, the same on both builds for one seed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One call of an export. Arguments are texts (UTF-8) in the driver's notation:
//   "(null)"   a null pointer;  "#N" the string-resource number N (a low pointer);
//   "K"        the test key's handle, "$N" the handle of the N-th open or create of the
//              sequence, HKCU / HKLM a predefined root;  "<key>" inside a text: the test
//              key's path below HKCU;  "hex:..." bytes;  "a|b|" a multi-string list;
//   numbers in decimal.
struct Call {
  std::string name;
  std::vector<std::string> args;
};

// Sequence `number` of the run with this seed.
std::vector<Call> GenerateSequence(uint64_t seed, uint64_t number);

// The names of the exports the generator draws from (all of them).
std::vector<std::string> GeneratedExports();
