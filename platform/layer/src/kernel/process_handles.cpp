// OpenProcess and GetExitCodeProcess: a host process by its id, told apart from a later
// one with the same id by its start time.
#include <sys/types.h>
#include <sys/wait.h>

#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_map>

#include "process_handles.h"
#include "internal.h"
#include "token_internal.h"

using namespace w32layer;
using namespace w32layer::detail;

namespace {

// What /proc/<pid>/stat tells of a process.
struct ProcessStatus {
  char state = '?';
  unsigned long long start = 0;  // clock ticks after the host's boot
  int exit_code = 0;             // as waitpid reports it
};

// Fields after the command name, which may hold spaces and parentheses: the last ')' ends it.
std::optional<ProcessStatus> ReadStatus(DWORD pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!file || !std::getline(file, line)) return std::nullopt;
  const std::size_t end = line.rfind(')');
  if (end == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(end + 1));
  ProcessStatus status;
  std::string field;
  // Field 3 is the state, 22 the start time, 52 the exit code.
  for (int number = 3; number <= 52 && fields >> field; ++number) {
    if (number == 3) status.state = field[0];
    if (number == 22) status.start = std::stoull(field);
    if (number == 52) status.exit_code = std::stoi(field);
  }
  return status;
}

bool Ended(const ProcessStatus& status) { return status.state == 'Z' || status.state == 'X'; }

DWORD ExitCodeOf(int status) {
  if (WIFSIGNALED(status)) return 128 + static_cast<DWORD>(WTERMSIG(status));
  return static_cast<DWORD>(WEXITSTATUS(status));
}

struct OpenedProcess {
  DWORD pid;
  unsigned long long start;
};

struct ProcessTable {
  std::mutex mutex;
  std::unordered_map<HANDLE, OpenedProcess> handles;
};

ProcessTable& Table() {
  static ProcessTable& table = *new ProcessTable();
  return table;
}

std::optional<OpenedProcess> Find(HANDLE handle) {
  auto& table = Table();
  std::lock_guard lock(table.mutex);
  const auto it = table.handles.find(handle);
  if (it == table.handles.end()) return std::nullopt;
  return it->second;
}

}  // namespace

namespace w32layer::detail {

bool IsProcessHandle(HANDLE handle) { return Find(handle).has_value(); }

bool CloseProcessHandle(HANDLE handle) {
  auto& table = Table();
  std::lock_guard lock(table.mutex);
  if (!table.handles.erase(handle)) return false;
  Adjust(Resource::Handle, -1);
  return true;
}

}  // namespace w32layer::detail

extern "C" {

HANDLE WINAPI OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId) {
  if (auto fault = Enter("OpenProcess", Hex{desiredAccess}, inheritHandle, processId)) return FailWith(*fault), nullptr;
  try {
    const std::optional<ProcessStatus> status = ReadStatus(processId);
    if (!processId || !status) return FailWith(ERROR_INVALID_PARAMETER), nullptr;
    HANDLE handle = NewHandleValue();
    auto& table = Table();
    std::lock_guard lock(table.mutex);
    table.handles[handle] = {processId, status->start};
    Adjust(Resource::Handle, +1);
    return handle;
  } catch (...) {
    return FailWith(ERROR_NOT_ENOUGH_MEMORY), nullptr;
  }
}

BOOL WINAPI GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
  if (auto fault = Enter("GetExitCodeProcess", Hex{reinterpret_cast<ULONG_PTR>(process)})) return FailWith(*fault);
  try {
    const std::optional<OpenedProcess> opened = Find(process);
    if (!opened) return FailWith(ERROR_INVALID_HANDLE);
    if (!exitCode) return FailWith(ERROR_NOACCESS);
    const std::optional<ProcessStatus> status = ReadStatus(opened->pid);
    if (!status || status->start != opened->start) {
      *exitCode = 0;  // gone, or the id is another's now
    } else {
      *exitCode = Ended(*status) ? ExitCodeOf(status->exit_code) : STILL_ACTIVE;
    }
    return TRUE;
  } catch (...) {
    return FailWith(ERROR_NOT_ENOUGH_MEMORY);
  }
}

}  // extern "C"
