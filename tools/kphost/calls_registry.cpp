// kphost call for the registry entry points.
//
// KEY is a root key, HKCR, HKCU, HKLM, HKU or HKCC, optionally followed by a path below
// it: HKCU\Software\Example. With a path, kphost first opens that key through the
// library's own KPREG_OpenW (with the access the entry point needs), passes the new
// handle, and closes it with KPREG_CloseW afterwards. Handles that open, create and
// connect return are printed and closed again.
#include <KPRegistry64.h>

#include <cctype>
#include <cstdio>
#include <vector>

#include "arguments.h"
#include "calls.h"
#include "registry_call_arguments.h"

namespace {

using namespace registry_calls;

// Open and create: KEY SUBKEY [ACCESS]; the new handle is closed again.
template <class Ch>
int RunOpen(const Library& library, const char* name, const Invocation& call) {
  NeedArguments(call, 2, 3);
  KeyArgument key(library, call.args[0], KEY_READ);
  TextArgument<Ch> subkey(call.args[1]);
  const REGSAM access = call.args.size() > 2 ? static_cast<REGSAM>(NumberArgument(call.args[2], 0xFFFFFFFF)) : KEY_READ;
  HKEY handle = library.Get<HKEY(HKEY, const Ch*, REGSAM)>(name)(key.get(), subkey.get(), access);
  call.out << "result: " << HandleText(handle) << "\n";
  if (handle) library.Get<decltype(KPREG_CloseW)>("KPREG_CloseW")(handle);
  return 0;
}

// ROOT MACHINE
template <class Ch>
int RunConnect(const Library& library, const char* name, const Invocation& call) {
  NeedArguments(call, 2, 2);
  TextArgument<Ch> machine(call.args[1]);
  HKEY handle = library.Get<HKEY(HKEY, const Ch*)>(name)(RootKey(call.args[0]), machine.get());
  call.out << "result: " << HandleText(handle) << "\n";
  if (handle) library.Get<decltype(KPREG_CloseW)>("KPREG_CloseW")(handle);
  return 0;
}

template <class Ch>
int RunClose(const Library& library, const char* name, const Invocation& call) {
  NeedArguments(call, 1, 1);
  KeyArgument key(library, call.args[0], KEY_READ);
  library.Get<void(HKEY)>(name)(key.Release());
  call.out << "closed\n";
  return 0;
}

template <class Ch>
int RunDeleteSubKeys(const Library& library, const char* name, const Invocation& call) {
  NeedArguments(call, 1, 1);
  KeyArgument key(library, call.args[0], KEY_READ | KEY_WRITE);
  PrintFlag(call, library.Get<unsigned char(HKEY)>(name)(key.get()));
  return 0;
}

// KEY SUBKEY VALUE; the key may be deleted itself, so it is opened with DELETE too.
template <class Ch>
int RunDelete(const Library& library, const char* name, const Invocation& call) {
  NeedArguments(call, 3, 3);
  KeyArgument key(library, call.args[0], KEY_READ | KEY_WRITE | DELETE);
  TextArgument<Ch> subkey(call.args[1]), value(call.args[2]);
  PrintFlag(call, library.Get<unsigned char(HKEY, const Ch*, const Ch*)>(name)(key.get(), subkey.get(), value.get()));
  return 0;
}

std::string HexBytes(const BYTE* data, std::size_t size) {
  std::string out;
  char byte[4];
  for (std::size_t i = 0; i < size; ++i) {
    std::snprintf(byte, sizeof byte, i ? " %02x" : "%02x", data[i]);
    out += byte;
  }
  return out.empty() ? "(none)" : out;
}

// "01 ab ff" or "01abff"; "" is no bytes.
std::vector<BYTE> BytesArgument(const std::string& arg) {
  std::string digits;
  for (char c : arg)
    if (!std::isspace(static_cast<unsigned char>(c))) digits += c;
  if (digits.size() % 2 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    throw UsageError("bytes are pairs of hex digits: " + arg);
  std::vector<BYTE> bytes;
  for (std::size_t i = 0; i < digits.size(); i += 2)
    bytes.push_back(static_cast<BYTE>(std::stoul(digits.substr(i, 2), nullptr, 16)));
  return bytes;
}

// The texts of a stored list (or one text), each shown in quotes.
template <class Ch>
std::string ShowTexts(const Ch* data, std::size_t units) {
  std::string out;
  for (std::size_t at = 0; at < units && data[at];) {
    std::basic_string<Ch> text;
    while (at < units && data[at]) text += data[at++];
    ++at;
    if (!out.empty()) out += ' ';
    out += Show(text.c_str());
  }
  return out.empty() ? "(empty)" : out;
}

template <class Ch>
int RunLoadNumber(const Library& library, const char* name, const Invocation& call) {
  ValueCall<Ch> v(library, call, KEY_READ, 3, 3);
  DWORD number = 0;
  const unsigned char flag =
      library.Get<unsigned char(HKEY, const Ch*, const Ch*, DWORD*)>(name)(v.key.get(), v.subkey.get(), v.value.get(), &number);
  PrintFlag(call, flag);
  if (flag) call.out << "number: " << number << "\n";
  return 0;
}

// --capacity N: characters (W) or bytes (A), 256 unless given.
template <class Ch>
int RunLoadString(const Library& library, const char* name, const Invocation& call) {
  ValueCall<Ch> v(library, call, KEY_READ, 3, 3);
  const DWORD capacity = static_cast<DWORD>(call.capacity.value_or(256));
  std::vector<Ch> buffer(capacity + 1, 0);
  const unsigned char flag = library.Get<unsigned char(HKEY, const Ch*, const Ch*, Ch*, DWORD)>(name)(
      v.key.get(), v.subkey.get(), v.value.get(), buffer.data(), capacity);
  PrintFlag(call, flag);
  if (flag) call.out << "text: " << ShowTexts(buffer.data(), capacity) << "\n";
  return 0;
}

// --capacity N bytes, 16 unless given; the whole buffer is shown, as the call does not
// tell how many bytes it read.
template <class Ch>
int RunLoadBinary(const Library& library, const char* name, const Invocation& call) {
  ValueCall<Ch> v(library, call, KEY_READ, 3, 3);
  const DWORD capacity = static_cast<DWORD>(call.capacity.value_or(16));
  std::vector<BYTE> buffer(capacity, 0);
  const unsigned char flag = library.Get<unsigned char(HKEY, const Ch*, const Ch*, BYTE*, DWORD)>(name)(
      v.key.get(), v.subkey.get(), v.value.get(), buffer.data(), capacity);
  PrintFlag(call, flag);
  if (flag) call.out << "buffer: " << HexBytes(buffer.data(), buffer.size()) << "\n";
  return 0;
}

template <class Ch>
int RunLoadNewBinary(const Library& library, const char* name, const Invocation& call) {
  ValueCall<Ch> v(library, call, KEY_READ, 3, 3);
  BYTE* block = nullptr;
  DWORD size = 0;
  const unsigned char flag = library.Get<unsigned char(HKEY, const Ch*, const Ch*, BYTE**, DWORD*)>(name)(
      v.key.get(), v.subkey.get(), v.value.get(), &block, &size);
  PrintFlag(call, flag);
  if (!flag) return 0;
  call.out << "size: " << size << "\nbytes: " << HexBytes(block, size) << "\n";
  HeapFree(GetProcessHeap(), 0, block);
  return 0;
}

// The length is in bytes (W) or in stored characters (A).
template <class Ch>
int RunLoadNewString(const Library& library, const char* name, const Invocation& call) {
  ValueCall<Ch> v(library, call, KEY_READ, 3, 3);
  Ch* block = nullptr;
  DWORD length = 0;
  const unsigned char flag = library.Get<unsigned char(HKEY, const Ch*, const Ch*, Ch**, DWORD*)>(name)(
      v.key.get(), v.subkey.get(), v.value.get(), &block, &length);
  PrintFlag(call, flag);
  if (!flag) return 0;
  const std::size_t units = sizeof(Ch) == 1 ? std::char_traits<Ch>::length(block) : length / sizeof(Ch);
  call.out << "length: " << length << "\ntext: " << ShowTexts(block, units) << "\n";
  HeapFree(GetProcessHeap(), 0, block);
  return 0;
}

template <class Ch>
int RunSaveNumber(const Library& library, const char* name, const Invocation& call) {
  ValueCall<Ch> v(library, call, KEY_WRITE, 4, 4);
  const DWORD number = static_cast<DWORD>(NumberArgument(call.args[3], 0xFFFFFFFF));
  PrintFlag(call, library.Get<unsigned char(HKEY, const Ch*, const Ch*, DWORD)>(name)(v.key.get(), v.subkey.get(),
                                                                                     v.value.get(), number));
  return 0;
}

template <class Ch>
int RunSaveString(const Library& library, const char* name, const Invocation& call) {
  ValueCall<Ch> v(library, call, KEY_WRITE, 4, 4);
  TextArgument<Ch> text(call.args[3]);
  PrintFlag(call, library.Get<unsigned char(HKEY, const Ch*, const Ch*, const Ch*)>(name)(
                      v.key.get(), v.subkey.get(), v.value.get(), text.get()));
  return 0;
}

// The wide form takes each further argument as one more text of the list.
template <class Ch>
int RunSaveMultiString(const Library& library, const char* name, const Invocation& call) {
  ValueCall<Ch> v(library, call, KEY_WRITE, 4, sizeof(Ch) == 1 ? 4 : 64);
  std::basic_string<Ch> list;
  for (std::size_t i = 3; i < call.args.size(); ++i) list += TextArgument<Ch>(call.args[i]).text() + Ch{0};
  PrintFlag(call, library.Get<unsigned char(HKEY, const Ch*, const Ch*, const Ch*)>(name)(
                      v.key.get(), v.subkey.get(), v.value.get(), list.c_str()));
  return 0;
}

template <class Ch>
int RunSaveBinary(const Library& library, const char* name, const Invocation& call) {
  ValueCall<Ch> v(library, call, KEY_WRITE, 4, 4);
  const std::vector<BYTE> bytes = BytesArgument(call.args[3]);
  PrintFlag(call, library.Get<unsigned char(HKEY, const Ch*, const Ch*, const BYTE*, DWORD)>(name)(
                      v.key.get(), v.subkey.get(), v.value.get(), bytes.data(), static_cast<DWORD>(bytes.size())));
  return 0;
}

// ROOT[\PATH] FILE, or ROOT SUBKEY FILE: the key to save is opened for the call.
template <class Ch>
int RunExport(const Library& library, const char* name, const Invocation& call) {
  NeedArguments(call, 2, 3);
  const bool split = call.args.size() == 3;
  KeyArgument key(library, split ? call.args[0] + "\\" + call.args[1] : call.args[0], KEY_READ);
  TextArgument<Ch> file(call.args.back());
  const LONG result =
      library.Get<LONG(HKEY, const Ch*, LPSECURITY_ATTRIBUTES)>(name)(key.get(), file.get(), nullptr);
  call.out << "result: " << result << "\n";
  return 0;
}

const CallEntry kCalls[] = {
    KP_REG(KPREG_CloseA, "ROOT\\PATH (ROOT: HKCR HKCU HKLM HKU HKCC; a PATH is opened with KPREG_OpenW for the call)", RunClose, char),
    KP_REG(KPREG_CloseW, "ROOT\\PATH", RunClose, WCHAR),
    KP_REG(KPREG_ConnectA, "ROOT MACHINE", RunConnect, char),
    KP_REG(KPREG_ConnectW, "ROOT MACHINE", RunConnect, WCHAR),
    KP_REG(KPREG_CreateA, "ROOT[\\PATH] SUBKEY [ACCESS]", RunOpen, char),
    KP_REG(KPREG_CreateW, "ROOT[\\PATH] SUBKEY [ACCESS]", RunOpen, WCHAR),
    KP_REG(KPREG_DeleteSubKeysA, "ROOT[\\PATH]", RunDeleteSubKeys, char),
    KP_REG(KPREG_DeleteSubKeysW, "ROOT[\\PATH]", RunDeleteSubKeys, WCHAR),
    KP_REG(KPREG_DeletelKeyA, "ROOT[\\PATH] SUBKEY VALUE", RunDelete, char),
    KP_REG(KPREG_DeletelKeyW, "ROOT[\\PATH] SUBKEY VALUE", RunDelete, WCHAR),
    KP_REG(KPREG_ExportKeyA, "ROOT[\\PATH] FILE, or ROOT SUBKEY FILE", RunExport, char),
    KP_REG(KPREG_ExportKeyW, "ROOT[\\PATH] FILE, or ROOT SUBKEY FILE", RunExport, WCHAR),
    KP_REG(KPREG_LoadBinaryA, "ROOT[\\PATH] SUBKEY VALUE (--capacity: bytes, all shown)", RunLoadBinary, char),
    KP_REG(KPREG_LoadBinaryW, "ROOT[\\PATH] SUBKEY VALUE (--capacity: bytes, all shown)", RunLoadBinary, WCHAR),
    KP_REG(KPREG_LoadNewBinaryA, "ROOT[\\PATH] SUBKEY VALUE", RunLoadNewBinary, char),
    KP_REG(KPREG_LoadNewBinaryW, "ROOT[\\PATH] SUBKEY VALUE", RunLoadNewBinary, WCHAR),
    KP_REG(KPREG_LoadNewStringA, "ROOT[\\PATH] SUBKEY VALUE", RunLoadNewString, char),
    KP_REG(KPREG_LoadNewStringW, "ROOT[\\PATH] SUBKEY VALUE", RunLoadNewString, WCHAR),
    KP_REG(KPREG_LoadNumberA, "ROOT[\\PATH] SUBKEY VALUE", RunLoadNumber, char),
    KP_REG(KPREG_LoadNumberW, "ROOT[\\PATH] SUBKEY VALUE", RunLoadNumber, WCHAR),
    KP_REG(KPREG_LoadStringA, "ROOT[\\PATH] SUBKEY VALUE (--capacity: bytes)", RunLoadString, char),
    KP_REG(KPREG_LoadStringW, "ROOT[\\PATH] SUBKEY VALUE (--capacity: characters)", RunLoadString, WCHAR),
    KP_REG(KPREG_OpenA, "ROOT[\\PATH] SUBKEY [ACCESS]", RunOpen, char),
    KP_REG(KPREG_OpenW, "ROOT[\\PATH] SUBKEY [ACCESS]", RunOpen, WCHAR),
    KP_REG(KPREG_SaveBinaryA, "ROOT[\\PATH] SUBKEY VALUE HEXBYTES", RunSaveBinary, char),
    KP_REG(KPREG_SaveBinaryW, "ROOT[\\PATH] SUBKEY VALUE HEXBYTES", RunSaveBinary, WCHAR),
    KP_REG(KPREG_SaveExpandedStringA, "ROOT[\\PATH] SUBKEY VALUE TEXT", RunSaveString, char),
    KP_REG(KPREG_SaveExpandedStringW, "ROOT[\\PATH] SUBKEY VALUE TEXT", RunSaveString, WCHAR),
    KP_REG(KPREG_SaveMultiStringA, "ROOT[\\PATH] SUBKEY VALUE TEXT", RunSaveMultiString, char),
    KP_REG(KPREG_SaveMultiStringW, "ROOT[\\PATH] SUBKEY VALUE TEXT [TEXT...]", RunSaveMultiString, WCHAR),
    KP_REG(KPREG_SaveNumberA, "ROOT[\\PATH] SUBKEY VALUE NUMBER", RunSaveNumber, char),
    KP_REG(KPREG_SaveNumberW, "ROOT[\\PATH] SUBKEY VALUE NUMBER", RunSaveNumber, WCHAR),
    KP_REG(KPREG_SaveStringA, "ROOT[\\PATH] SUBKEY VALUE TEXT", RunSaveString, char),
    KP_REG(KPREG_SaveStringW, "ROOT[\\PATH] SUBKEY VALUE TEXT", RunSaveString, WCHAR),
};

}  // namespace

std::span<const CallEntry> RegistryCalls() { return kCalls; }
