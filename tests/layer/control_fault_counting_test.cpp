// Fault injection by position among all layer calls, and the count of COM
// initialisations that the resource counters include.
#include <gtest/gtest.h>
#include <w32layer/control.h>
#include <w32layer/control_com.h>
#include <w32layer/control_files.h>
#include <win32.h>

#include <filesystem>
#include <thread>

#include "fixtures/layer_fixture.h"

namespace {
class ControlCounting : public LayerTest {};
}  // namespace

TEST_F(ControlCounting, AnyCallFaultHitsTheNthTracedCallWhateverItsFunction) {
  w32layer::TraceRecorder trace;
  {
    w32layer::FaultInjection fault(w32layer::kAnyCall, 3, ERROR_NOT_ENOUGH_MEMORY);
    w32layer::FaultInjection named("HeapAlloc", 2, ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(lstrlenW(u"abc"), 3);                   // 1
    void* first = HeapAlloc(GetProcessHeap(), 0, 8);  // 2: HeapAlloc #1
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(lstrlenA("abcd"), 0);                         // 3: fails, as lstrlen does
    EXPECT_EQ(HeapAlloc(GetProcessHeap(), 0, 8), nullptr);  // 4: HeapAlloc #2, the named one
    EXPECT_EQ(lstrlenA("abcd"), 4);                         // 5: each fault once
    EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, first));
  }
  EXPECT_EQ(trace.Names(),
            (std::vector<std::string>{"lstrlenW", "HeapAlloc", "lstrlenA", "HeapAlloc", "lstrlenA", "HeapFree"}));
  // Outside its scope nothing fails.
  EXPECT_EQ(lstrlenA("ab"), 2);
}

TEST_F(ControlCounting, ComInitialisationsAreCountedUntilUndone) {
  using w32layer::Resource;
  const long before = w32layer::LiveCount(Resource::ComInitialization);
  std::thread([&] {
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);  // needs no undoing
    EXPECT_EQ(w32layer::LiveCount(Resource::ComInitialization), before + 2);
    CoUninitialize();
    EXPECT_EQ(w32layer::LiveCount(Resource::ComInitialization), before + 1);
    CoUninitialize();
    CoUninitialize();  // one too many: nothing to undo
    EXPECT_EQ(w32layer::LiveCount(Resource::ComInitialization), before);
    {
      w32layer::FaultInjection fault("CoInitializeEx", 1, ERROR_ACCESS_DENIED);
      EXPECT_TRUE(FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    }
    EXPECT_EQ(w32layer::LiveCount(Resource::ComInitialization), before);
  }).join();
}

// A fault of 0 stands for a failure that gives no error; the shell's operation, which
// reports failures by its result, still fails and deletes nothing.
TEST_F(ControlCounting, AFaultOfZeroStillFailsTheShellOperation) {
  w32layer::TemporaryDrive drive('C');
  std::filesystem::create_directories(drive.HostPath("dir"));
  const WCHAR from[] = u"C:\\dir\0";
  SHFILEOPSTRUCTW operation{};
  operation.wFunc = FO_DELETE;
  operation.pFrom = from;
  operation.fFlags = FOF_NO_UI;
  {
    w32layer::FaultInjection fault("SHFileOperationW", 1, 0);
    EXPECT_EQ(SHFileOperationW(&operation), static_cast<int>(ERROR_INVALID_FUNCTION));
  }
  EXPECT_TRUE(std::filesystem::exists(drive.HostPath("dir")));
  EXPECT_EQ(SHFileOperationW(&operation), 0);
  EXPECT_FALSE(std::filesystem::exists(drive.HostPath("dir")));
}
