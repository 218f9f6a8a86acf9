// kphost call for the registry entry points from ordinal 35 on: listing, value types,
// 64-bit numbers and deleting an empty key. They say why they failed: a failure prints
// the thread's last error after the result.
#include <KPRegistry64.h>

#include <string>
#include <vector>

#include "arguments.h"
#include "calls.h"
#include "registry_call_arguments.h"

namespace {

using namespace registry_calls;

// The result, and the last error when it is a failure (read before anything else runs).
void PrintFlagAndError(const Invocation& call, unsigned char flag) {
  const DWORD error = flag ? ERROR_SUCCESS : GetLastError();
  PrintFlag(call, flag);
  if (!flag) call.out << "error: " << error << "\n";
}

// KEY SUBKEY INDEX; --capacity N units (256 unless given; 0 asks for the length only,
// with a null buffer). The length is shown also when the buffer is too small; a value's
// type with a value's name.
template <class Ch, class List>
void RunList(const Library& library, const Invocation& call, bool with_type, List&& list) {
  NeedArguments(call, 3, 3);
  KeyArgument key(library, call.args[0], KEY_READ);
  TextArgument<Ch> subkey(call.args[1]);
  const auto index = static_cast<DWORD>(NumberArgument(call.args[2], 0xFFFFFFFF));
  const auto capacity = static_cast<DWORD>(call.capacity.value_or(256));
  std::vector<Ch> buffer(capacity + 1, 0);
  DWORD length = 0, type = REG_NONE;
  const unsigned char flag = list(key.get(), subkey.get(), index, capacity ? buffer.data() : nullptr, capacity,
                                  &length, &type);
  PrintFlagAndError(call, flag);
  if (flag || length) call.out << "length: " << length << "\n";
  if (flag && capacity) call.out << "name: " << Show(buffer.data()) << "\n";
  if (flag && with_type) call.out << "type: " << type << "\n";
}

template <class Ch>
int RunEnumSubKey(const Library& library, const char* name, const Invocation& call) {
  const auto function = library.Get<unsigned char(HKEY, const Ch*, DWORD, Ch*, DWORD, DWORD*)>(name);
  RunList<Ch>(library, call, false, [&](HKEY k, const Ch* s, DWORD i, Ch* n, DWORD c, DWORD* l, DWORD*) {
    return function(k, s, i, n, c, l);
  });
  return 0;
}

template <class Ch>
int RunEnumValue(const Library& library, const char* name, const Invocation& call) {
  RunList<Ch>(library, call, true, library.Get<unsigned char(HKEY, const Ch*, DWORD, Ch*, DWORD, DWORD*, DWORD*)>(name));
  return 0;
}

template <class Ch>
int RunQueryValue(const Library& library, const char* name, const Invocation& call) {
  ValueCall<Ch> v(library, call, KEY_READ, 3, 3);
  DWORD type = REG_NONE, size = 0;
  const unsigned char flag = library.Get<unsigned char(HKEY, const Ch*, const Ch*, DWORD*, DWORD*)>(name)(
      v.key.get(), v.subkey.get(), v.value.get(), &type, &size);
  PrintFlagAndError(call, flag);
  if (flag) call.out << "type: " << type << "\nsize: " << size << "\n";
  return 0;
}

template <class Ch>
int RunLoadQword(const Library& library, const char* name, const Invocation& call) {
  ValueCall<Ch> v(library, call, KEY_READ, 3, 3);
  UINT64 number = 0;
  const unsigned char flag = library.Get<unsigned char(HKEY, const Ch*, const Ch*, UINT64*)>(name)(
      v.key.get(), v.subkey.get(), v.value.get(), &number);
  PrintFlagAndError(call, flag);
  if (flag) call.out << "number: " << number << "\n";
  return 0;
}

template <class Ch>
int RunSaveQword(const Library& library, const char* name, const Invocation& call) {
  ValueCall<Ch> v(library, call, KEY_WRITE, 4, 4);
  const UINT64 number = NumberArgument(call.args[3]);
  PrintFlagAndError(call, library.Get<unsigned char(HKEY, const Ch*, const Ch*, UINT64)>(name)(
                              v.key.get(), v.subkey.get(), v.value.get(), number));
  return 0;
}

template <class Ch>
int RunDeleteKeyIfEmpty(const Library& library, const char* name, const Invocation& call) {
  NeedArguments(call, 2, 2);
  KeyArgument key(library, call.args[0], KEY_READ);
  TextArgument<Ch> subkey(call.args[1]);
  PrintFlagAndError(call, library.Get<unsigned char(HKEY, const Ch*)>(name)(key.get(), subkey.get()));
  return 0;
}

const CallEntry kCalls[] = {
    KP_REG(KPREG_DeleteKeyIfEmptyA, "ROOT[\\PATH] SUBKEY", RunDeleteKeyIfEmpty, char),
    KP_REG(KPREG_DeleteKeyIfEmptyW, "ROOT[\\PATH] SUBKEY", RunDeleteKeyIfEmpty, WCHAR),
    KP_REG(KPREG_EnumSubKeyA, "ROOT[\\PATH] SUBKEY INDEX (--capacity: bytes, 0 asks for the length)", RunEnumSubKey, char),
    KP_REG(KPREG_EnumSubKeyW, "ROOT[\\PATH] SUBKEY INDEX (--capacity: characters, 0 asks for the length)", RunEnumSubKey,
           WCHAR),
    KP_REG(KPREG_EnumValueA, "ROOT[\\PATH] SUBKEY INDEX (--capacity: bytes, 0 asks for the length)", RunEnumValue, char),
    KP_REG(KPREG_EnumValueW, "ROOT[\\PATH] SUBKEY INDEX (--capacity: characters, 0 asks for the length)", RunEnumValue,
           WCHAR),
    KP_REG(KPREG_LoadQwordA, "ROOT[\\PATH] SUBKEY VALUE", RunLoadQword, char),
    KP_REG(KPREG_LoadQwordW, "ROOT[\\PATH] SUBKEY VALUE", RunLoadQword, WCHAR),
    KP_REG(KPREG_QueryValueA, "ROOT[\\PATH] SUBKEY VALUE", RunQueryValue, char),
    KP_REG(KPREG_QueryValueW, "ROOT[\\PATH] SUBKEY VALUE", RunQueryValue, WCHAR),
    KP_REG(KPREG_SaveQwordA, "ROOT[\\PATH] SUBKEY VALUE NUMBER", RunSaveQword, char),
    KP_REG(KPREG_SaveQwordW, "ROOT[\\PATH] SUBKEY VALUE NUMBER", RunSaveQword, WCHAR),
};

}  // namespace

std::span<const CallEntry> RegistryListingCalls() { return kCalls; }
