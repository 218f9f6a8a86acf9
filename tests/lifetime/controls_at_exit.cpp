// A host that keeps layer controls in its globals: they are made in main, after the
// globals that hold them, so the process destroys them at exit after the layer's own
// tables would have gone. Each destructor must still find what it restores. Run under
// AddressSanitizer (and valgrind) this shows any use of freed memory at exit.
#include <w32layer/control.h>
#include <w32layer/win32.h>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

std::unique_ptr<w32layer::TemporaryDrive> g_drive;
std::optional<w32layer::NetworkShare> g_share;
std::optional<w32layer::CurrentDirectory> g_directory;
std::optional<w32layer::TraceRecorder> g_trace;
std::optional<w32layer::FaultInjection> g_fault;
std::optional<w32layer::ConfirmationAnswer> g_answer;
std::optional<w32layer::ScopedKnownFolderView> g_view;
std::optional<w32layer::ScopedKnownFolderCatalogue> g_catalogue;
std::optional<w32layer::ScopedKeyRefusal> g_refusal;
std::optional<w32layer::ScopedProcessPrivilege> g_privilege;
HKEY g_key = nullptr;

// Closed at exit, after the registry's tables would have gone.
struct KeyCloser {
  ~KeyCloser() {
    if (g_key) RegCloseKey(g_key);
  }
} g_closer;

int Fail(const char* what) {
  std::fprintf(stderr, "controls_at_exit: %s\n", what);
  return 1;
}

}  // namespace

int main() {
  g_drive = std::make_unique<w32layer::TemporaryDrive>('C');
  g_share.emplace(u"server", u"share", g_drive->HostRoot());
  if (!CreateDirectoryW(u"C:\\dir", nullptr)) return Fail("CreateDirectoryW");
  g_directory.emplace(u"C:\\dir");
  g_trace.emplace();
  g_fault.emplace("DeleteFileW", 5, ERROR_ACCESS_DENIED);
  g_answer.emplace(w32layer::Confirmation::Cancel);
  g_view.emplace(w32layer::KnownFolderView::Wow64);
  g_catalogue.emplace(std::vector<w32layer::KnownFolderEntry>{});
  g_refusal.emplace(HKEY_CURRENT_USER, u"Software\\Refused", KEY_SET_VALUE);
  g_privilege.emplace(u"SeBackupPrivilege", w32layer::PrivilegeState::Enabled);
  if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Kept", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &g_key,
                      nullptr) != ERROR_SUCCESS)
    return Fail("RegCreateKeyExW");
  // The share and the trace are in use.
  if (GetFileAttributesW(u"\\\\server\\share\\dir") == INVALID_FILE_ATTRIBUTES) return Fail("share");
  if (g_trace->Count("GetFileAttributesW") != 1) return Fail("trace");
  return 0;
}
