// The arguments of kphost's registry calls: KEY is a root key, HKCR, HKCU, HKLM, HKU or
// HKCC, optionally followed by a path below it (HKCU\Software\Example), opened through the
// library's own KPREG_OpenW for the call and closed with KPREG_CloseW afterwards.
#pragma once

#include <KPRegistry64.h>

#include <ostream>
#include <stdexcept>
#include <string>

#include "arguments.h"
#include "calls.h"

namespace registry_calls {

inline void NeedArguments(const Invocation& call, std::size_t least, std::size_t most) {
  if (call.args.size() < least || call.args.size() > most)
    throw UsageError("wrong number of arguments");
}

inline HKEY RootKey(const std::string& name) {
  static const struct {
    const char* name;
    HKEY key;
  } kRoots[] = {
      {"HKCR", HKEY_CLASSES_ROOT}, {"HKCU", HKEY_CURRENT_USER},   {"HKLM", HKEY_LOCAL_MACHINE},
      {"HKU", HKEY_USERS},         {"HKCC", HKEY_CURRENT_CONFIG},
  };
  for (const auto& root : kRoots)
    if (name == root.name) return root.key;
  throw UsageError("unknown root key " + name + " (HKCR, HKCU, HKLM, HKU or HKCC)");
}

// The KEY argument as a handle for the length of one call.
class KeyArgument {
 public:
  KeyArgument(const Library& library, const std::string& arg, REGSAM access)
      : close_(library.Get<decltype(KPREG_CloseW)>("KPREG_CloseW")) {
    const std::size_t separator = arg.find('\\');
    key_ = RootKey(arg.substr(0, separator));
    if (separator == std::string::npos || separator + 1 == arg.size()) return;
    const WideText path = ToWide(arg.substr(separator + 1));
    key_ = library.Get<decltype(KPREG_OpenW)>("KPREG_OpenW")(key_, path.c_str(), access);
    if (!key_) throw std::runtime_error("cannot open " + arg);
    opened_ = true;
  }
  ~KeyArgument() {
    if (opened_) close_(key_);
  }
  KeyArgument(const KeyArgument&) = delete;
  KeyArgument& operator=(const KeyArgument&) = delete;

  HKEY get() const { return key_; }
  // The caller takes over the handle (KPREG_Close closes it itself).
  HKEY Release() {
    opened_ = false;
    return key_;
  }

 private:
  decltype(KPREG_CloseW)* close_;
  HKEY key_ = nullptr;
  bool opened_ = false;
};

// Handle values differ from one system to the other; the output does not.
inline std::string HandleText(HKEY key) { return key ? "a key handle" : "NULL"; }

inline void PrintFlag(const Invocation& call, unsigned char flag) { call.out << "result: " << int{flag} << "\n"; }

// Loads and saves: KEY SUBKEY VALUE and what the entry point takes after them.
template <class Ch>
struct ValueCall {
  ValueCall(const Library& library, const Invocation& call, REGSAM access, std::size_t least, std::size_t most)
      : key(library, (NeedArguments(call, least, most), call.args[0]), access),
        subkey(call.args[1]),
        value(call.args[2]) {}
  KeyArgument key;
  TextArgument<Ch> subkey, value;
};

}  // namespace registry_calls

// One registry entry of a call table.
#define KP_REG(name, usage, runner, Ch) \
  {#name, "KPRegistry64", usage, [](const Library& l, const Invocation& c) { return runner<Ch>(l, #name, c); }}
