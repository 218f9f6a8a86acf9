// String resources of the main module, held in the system's binary block form.
#include <memory>
#include <mutex>

#include "internal.h"

using namespace w32layer;
using namespace w32layer::detail;

namespace {

constexpr ULONG_PTR kStringType = 6;  // RT_STRING

struct Block {
  WORD number;
  std::vector<BYTE> bytes;
};

struct Table {
  std::mutex mutex;
  // Blocks are never freed while the process runs: handles to them stay valid, as
  // resources of a loaded module do.
  std::vector<std::unique_ptr<Block>> all;
  std::map<WORD, Block*> current;
};
Table& Strings() {
  static Table& table = *new Table();  // never destroyed: see internal.h
  return table;
}

bool IsMain(HMODULE module) { return module == nullptr || module == MainModule(); }

Block* FindBlock(WORD number) {
  auto& t = Strings();
  std::lock_guard lock(t.mutex);
  auto it = t.current.find(number);
  return it == t.current.end() ? nullptr : it->second;
}

void Install(WORD number, std::vector<BYTE> bytes) {
  auto& t = Strings();
  std::lock_guard lock(t.mutex);
  t.all.push_back(std::make_unique<Block>(Block{number, std::move(bytes)}));
  t.current[number] = t.all.back().get();
}

// Finds entry `id` in its block: the address of its units and their count.
bool FindEntry(UINT id, const WCHAR** units, int* count) {
  if (id > 0xFFFF) return false;
  Block* block = FindBlock(static_cast<WORD>(id / 16 + 1));
  if (!block) return false;
  const std::vector<BYTE>& b = block->bytes;
  std::size_t at = 0;
  for (UINT index = 0; index <= id % 16; ++index) {
    if (at + 2 > b.size()) return false;
    WORD length = static_cast<WORD>(b[at] | (b[at + 1] << 8));
    at += 2;
    if (at + 2 * std::size_t{length} > b.size()) return false;
    if (index == id % 16) {
      *units = reinterpret_cast<const WCHAR*>(b.data() + at);
      *count = length;
      return length > 0;
    }
    at += 2 * std::size_t{length};
  }
  return false;
}

}  // namespace

namespace w32layer {

void SetMainModuleStrings(const std::map<UINT, std::u16string>& entries) {
  ClearMainModuleStrings();
  std::map<WORD, std::vector<std::u16string>> blocks;
  for (const auto& [id, text] : entries) {
    auto& block = blocks[static_cast<WORD>(id / 16 + 1)];
    block.resize(16);
    block[id % 16] = text;
  }
  for (const auto& [number, texts] : blocks) {
    std::vector<BYTE> bytes;
    for (const auto& text : texts) {
      bytes.push_back(static_cast<BYTE>(text.size() & 0xFF));
      bytes.push_back(static_cast<BYTE>(text.size() >> 8));
      for (char16_t unit : text) {
        bytes.push_back(static_cast<BYTE>(unit & 0xFF));
        bytes.push_back(static_cast<BYTE>(unit >> 8));
      }
    }
    Install(number, std::move(bytes));
  }
}

void SetMainModuleStringBlock(WORD block, std::vector<BYTE> bytes) { Install(block, std::move(bytes)); }

void ClearMainModuleStrings() {
  auto& t = Strings();
  std::lock_guard lock(t.mutex);
  t.current.clear();
}

}  // namespace w32layer

extern "C" {

HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  if (auto fault = Enter("FindResourceA", static_cast<const void*>(module), ResourceArg(name),
                         ResourceArg(type)))
    return FailWith(*fault), nullptr;
  if (!IsMain(module)) return FailWith(ERROR_RESOURCE_DATA_NOT_FOUND), nullptr;
  if (!IS_INTRESOURCE(type) || reinterpret_cast<ULONG_PTR>(type) != kStringType)
    return FailWith(ERROR_RESOURCE_TYPE_NOT_FOUND), nullptr;
  if (!IS_INTRESOURCE(name)) return FailWith(ERROR_RESOURCE_NAME_NOT_FOUND), nullptr;
  Block* block = FindBlock(static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name)));
  if (!block) return FailWith(ERROR_RESOURCE_NAME_NOT_FOUND), nullptr;
  return reinterpret_cast<HRSRC>(block);
}

DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource) {
  if (auto fault = Enter("SizeofResource", static_cast<const void*>(module),
                         static_cast<const void*>(resource)))
    return FailWith(*fault), 0;
  if (!IsMain(module) || !resource) return FailWith(ERROR_INVALID_HANDLE), 0;
  return static_cast<DWORD>(reinterpret_cast<Block*>(resource)->bytes.size());
}

int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int capacity) {
  if (auto fault = Enter("LoadStringW", static_cast<const void*>(instance), id,
                         static_cast<const void*>(buffer), capacity))
    return FailWith(*fault), 0;
  if (!buffer) return FailWith(ERROR_INVALID_PARAMETER), 0;
  const WCHAR* units = nullptr;
  int count = 0;
  const bool found = IsMain(instance) && FindEntry(id, &units, &count);
  if (capacity == 0) {  // asks for a read-only pointer to the entry itself
    *reinterpret_cast<const WCHAR**>(buffer) = found ? units : nullptr;
    return found ? count : (FailWith(ERROR_RESOURCE_NAME_NOT_FOUND), 0);
  }
  if (capacity < 0) return FailWith(ERROR_INVALID_PARAMETER), 0;
  if (!found) {
    buffer[0] = 0;
    return FailWith(ERROR_RESOURCE_NAME_NOT_FOUND), 0;
  }
  int copied = count < capacity - 1 ? count : capacity - 1;
  for (int i = 0; i < copied; ++i) buffer[i] = units[i];
  buffer[copied] = 0;
  return copied;
}

int WINAPI LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int capacity) {
  if (auto fault = Enter("LoadStringA", static_cast<const void*>(instance), id,
                         static_cast<const void*>(buffer), capacity))
    return FailWith(*fault), 0;
  if (!buffer || capacity <= 0) return FailWith(ERROR_INVALID_PARAMETER), 0;
  const WCHAR* units = nullptr;
  int count = 0;
  if (!IsMain(instance) || !FindEntry(id, &units, &count)) {
    buffer[0] = 0;
    return FailWith(ERROR_RESOURCE_NAME_NOT_FOUND), 0;
  }
  // Delivered in the ANSI code page: a unit without a byte there becomes '?'.
  int copied = count < capacity - 1 ? count : capacity - 1;
  for (int i = 0; i < copied; ++i) buffer[i] = AnsiFromUnit(units[i]);
  buffer[copied] = 0;
  return copied;
}

}  // extern "C"
