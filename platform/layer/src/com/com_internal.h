// What the COM calls and the known-folder objects share: GUID text for the trace, the
// failure an injected fault turns into, task memory taken by the layer itself, and
// whether the calling thread may use COM.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "internal.h"

namespace w32layer::detail {

// "{4DF0C730-DF9D-4AE3-9153-AA6B82E9795A}", as the trace shows identifiers.
std::string GuidText(const GUID& guid);
inline auto GuidArg(const GUID& guid) { return Deferred{[&guid] { return GuidText(guid); }}; }

// COM calls report failures as HRESULTs: an injected error that is already a failing
// HRESULT is used as it is, a Win32 error code is converted, and 0 becomes E_FAIL so that
// the call still fails.
HRESULT FaultResult(DWORD fault);

// Task memory handed out by the layer's own objects: counted like CoTaskMemAlloc blocks and
// freed with CoTaskMemFree, but neither traced nor open to fault injection, so that a
// test sees only the calls its code makes.
void* TaskAlloc(std::size_t bytes);
void TaskFree(void* block);
// A zero-terminated copy of the text in task memory, or null when memory runs out.
WCHAR* TaskCopy(std::u16string_view text);

// True when the calling thread has joined an apartment, or, as Windows does, when any
// thread holds the process's multithreaded apartment open (the implicit MTA).
bool ThreadMayUseCom();

}  // namespace w32layer::detail
