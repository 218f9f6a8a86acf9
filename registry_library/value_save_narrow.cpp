// The narrow text saves: the text is widened byte for byte, like the names. A narrow
// text is one text, so the narrow list save stores a list of one.
#include <cstring>
#include <string>

#include "entry_frame.h"
#include "narrow_arguments.h"
#include "value_operations.h"

namespace KPWinRegistry {
namespace {

// The narrow text after the names; a null text is handed on as null, which the wide
// work refuses without a registry call.
template <class Work>
DWORD WithWideTexts(LPCSTR subkey, LPCSTR value, LPCSTR text, Work&& work) {
  return WithWideNames(subkey, value, [&](LPCWSTR s, LPCWSTR v) {
    return WithWideText(text, [&](LPCWSTR t) { return work(s, v, t); });
  });
}

// The text, its zero and the zero that closes the list.
DWORD SaveOneTextList(HKEY key, LPCWSTR subkey, LPCWSTR value, LPCWSTR text) {
  if (!text) return kRefusedArgument;
  const std::size_t units = std::char_traits<WCHAR>::length(text);
  HeapBlock list = HeapBlock::Allocate((units + 2) * sizeof(WCHAR));  // zero-filled
  if (!list) return ERROR_NOT_ENOUGH_MEMORY;
  std::memcpy(list.As(), text, units * sizeof(WCHAR));
  return SaveTextList(key, subkey, value, list.As<WCHAR>());
}

}  // namespace
}  // namespace KPWinRegistry

using namespace KPWinRegistry;

// Flag results, full width, and the last error on failure: see entry_frame.h.
extern "C" {

Flag KPREG_SaveStringA(HKEY key, LPCSTR subkey, LPCSTR value, LPCSTR text) {
  return FlagEntry<CRegA>([&] {
    return WithWideTexts(subkey, value, text,
                        [&](LPCWSTR s, LPCWSTR v, LPCWSTR t) { return SaveText(key, s, v, REG_SZ, t); });
  });
}

Flag KPREG_SaveExpandedStringA(HKEY key, LPCSTR subkey, LPCSTR value, LPCSTR text) {
  return FlagEntry<CRegA>([&] {
    return WithWideTexts(subkey, value, text,
                        [&](LPCWSTR s, LPCWSTR v, LPCWSTR t) { return SaveText(key, s, v, REG_EXPAND_SZ, t); });
  });
}

Flag KPREG_SaveMultiStringA(HKEY key, LPCSTR subkey, LPCSTR value, LPCSTR text) {
  return FlagEntry<CRegA>([&] {
    return WithWideTexts(subkey, value, text,
                        [&](LPCWSTR s, LPCWSTR v, LPCWSTR t) { return SaveOneTextList(key, s, v, t); });
  });
}

}  // extern "C"
