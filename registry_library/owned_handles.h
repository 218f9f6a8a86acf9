// Owners of what the library takes from the system for the length of one call: key
// handles, the process token and blocks of the process heap. Internal only.
#pragma once

#include <win32.h>

#include "unique_handle.h"

namespace KPWinRegistry {

struct KeyTraits {
  using Handle = HKEY;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle key) { RegCloseKey(key); }
};
using UniqueKey = UniqueHandle<KeyTraits>;

struct TokenTraits {
  using Handle = HANDLE;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle token) { CloseHandle(token); }
};
using UniqueToken = UniqueHandle<TokenTraits>;

struct HeapTraits {
  using Handle = void*;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle block) { HeapFree(GetProcessHeap(), 0, block); }
};

// A block of the process heap: the heap a host frees handed-out blocks on.
class HeapBlock {
 public:
  HeapBlock() = default;
  // Zero-filled, or left as the heap gives it for a block that is written in full anyway;
  // empty (false) when the heap refuses.
  static HeapBlock Allocate(SIZE_T bytes, bool zero_filled = true) {
    HeapBlock block;
    *block.owner_.Receive() = HeapAlloc(GetProcessHeap(), zero_filled ? HEAP_ZERO_MEMORY : 0, bytes);
    return block;
  }
  // Takes over a block of the process heap.
  static HeapBlock Adopt(void* block) {
    HeapBlock owned;
    *owned.owner_.Receive() = block;
    return owned;
  }
  explicit operator bool() const { return static_cast<bool>(owner_); }
  template <class T = BYTE>
  T* As() const {
    return static_cast<T*>(owner_.get());
  }
  // Hands the block to the caller, who frees it with HeapFree(GetProcessHeap(), 0, p).
  void* Release() { return owner_.Release(); }

 private:
  UniqueHandle<HeapTraits> owner_;
};

// The key an operation works on: the caller's own, or one it opened for itself. Only the
// latter is closed at the end. A system may hand back the caller's own handle for an
// empty sub-key name; that one stays the caller's.
class TargetKey {
 public:
  TargetKey() = default;
  static TargetKey Callers(HKEY key) {
    TargetKey target;
    target.key_ = key;
    return target;
  }
  static TargetKey Opened(HKEY opened, HKEY callers) {
    TargetKey target;
    target.key_ = opened;
    if (opened != callers) *target.owned_.Receive() = opened;
    return target;
  }
  explicit operator bool() const { return key_ != nullptr; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
  UniqueKey owned_;
};

}  // namespace KPWinRegistry
