// CoTaskMemAlloc and CoTaskMemFree, and the task memory of the layer's own objects.
#include <cstdlib>
#include <cstring>

#include "com_internal.h"

using namespace w32layer;
using namespace w32layer::detail;

namespace {

// Every block carries a mark, so that a pointer that is not a live task block is refused
// instead of being handed to free().
struct alignas(16) TaskHeader {
  std::size_t bytes;
  unsigned long long mark;
};
constexpr unsigned long long kTaskMark = 0x4B50434F54534B31ULL;
constexpr std::size_t kLargestBlock = std::size_t{1} << 40;

TaskHeader* HeaderOf(void* block) {
  auto* h = static_cast<TaskHeader*>(block) - 1;
  return h->mark == kTaskMark ? h : nullptr;
}

}  // namespace

namespace w32layer::detail {

void* TaskAlloc(std::size_t bytes) {
  if (bytes > kLargestBlock) return nullptr;
  auto* h = static_cast<TaskHeader*>(std::malloc(sizeof(TaskHeader) + bytes));
  if (!h) return nullptr;
  h->bytes = bytes;
  h->mark = kTaskMark;
  Adjust(Resource::CoTaskMemBlock, +1);
  return h + 1;
}

void TaskFree(void* block) {
  if (!block) return;
  TaskHeader* h = HeaderOf(block);
  if (!h) return;  // not a task block: left alone, so the counters show the caller's fault
  h->mark = 0;
  std::free(h);
  Adjust(Resource::CoTaskMemBlock, -1);
}

WCHAR* TaskCopy(std::u16string_view text) {
  auto* copy = static_cast<WCHAR*>(TaskAlloc((text.size() + 1) * sizeof(WCHAR)));
  if (!copy) return nullptr;
  std::memcpy(copy, text.data(), text.size() * sizeof(WCHAR));
  copy[text.size()] = 0;
  return copy;
}

}  // namespace w32layer::detail

extern "C" {

LPVOID WINAPI CoTaskMemAlloc(SIZE_T bytes) {
  if (Enter("CoTaskMemAlloc", bytes)) return nullptr;
  // A request for 0 bytes still gives a block of its own, as Windows does.
  return TaskAlloc(bytes);
}

void WINAPI CoTaskMemFree(LPVOID block) {
  Enter("CoTaskMemFree", static_cast<const void*>(block));  // cannot fail: a fault is ignored
  TaskFree(block);
}

}  // extern "C"
