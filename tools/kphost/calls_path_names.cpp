// kphost call for the path-name entry points.
#include <KPFileop64.h>

#include <vector>

#include "arguments.h"
#include "calls.h"

namespace {

template <class Ch>
using GetPart = int(const Ch*, Ch*, UINT64*);
template <class Ch>
using RemovePart = int(Ch*, UINT64);

void NeedArguments(const Invocation& call, std::size_t n) {
  if (call.args.size() != n) throw UsageError("wrong number of arguments");
}

// Asks for the length first, then delivers into a buffer of length + 1 (or --capacity).
template <class Ch>
int RunGet(const Library& library, const char* name, const Invocation& call) {
  NeedArguments(call, 1);
  TextArgument<Ch> path(call.args[0]);
  auto* get = library.Get<GetPart<Ch>>(name);
  UINT64 length = 0;
  int query = get(path.get(), nullptr, &length);
  call.out << "size query: " << query << ", length " << length << "\n";
  const UINT64 capacity = call.capacity.value_or(query ? length + 1 : 1);
  std::vector<Ch> buffer(capacity + 1, 0);
  UINT64 size = capacity;
  int result = get(path.get(), buffer.data(), &size);
  call.out << "result: " << result << "\n";
  call.out << "text: " << Show(buffer.data()) << "\n";
  return 0;
}

template <class Ch>
int RunRemove(const Library& library, const char* name, const Invocation& call) {
  NeedArguments(call, 1);
  TextArgument<Ch> path(call.args[0]);
  auto* remove = library.Get<RemovePart<Ch>>(name);
  const UINT64 capacity = call.capacity.value_or(path.IsText() ? path.text().size() + 1 : 0);
  int result = remove(path.mutable_get(), capacity);
  call.out << "result: " << result << "\n";
  if (path.IsText()) call.out << "text: " << Show(path.get()) << "\n";
  return 0;
}

#define KP_GET(name, Ch) \
  {#name, "KPFileop64", "PATH", [](const Library& l, const Invocation& c) { return RunGet<Ch>(l, #name, c); }}
#define KP_REMOVE(name, Ch) \
  {#name, "KPFileop64", "PATH", [](const Library& l, const Invocation& c) { return RunRemove<Ch>(l, #name, c); }}

const CallEntry kCalls[] = {
    KP_GET(KP_GetFileExtA, char),        KP_GET(KP_GetFileExtW, WCHAR),
    KP_GET(KP_GetFileNameA, char),       KP_GET(KP_GetFileNameW, WCHAR),
    KP_REMOVE(KP_RemoveExtA, char),      KP_REMOVE(KP_RemoveExtW, WCHAR),
    KP_REMOVE(KP_RemoveFileNameA, char), KP_REMOVE(KP_RemoveFileNameW, WCHAR),
};

}  // namespace

std::span<const CallEntry> PathNameCalls() { return kCalls; }
