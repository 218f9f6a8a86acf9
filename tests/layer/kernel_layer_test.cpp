// The layer's kernel basics where Windows hides a caller's fault: text lengths of values
// that are no pointers.
#include <gtest/gtest.h>
#include <w32layer/control.h>
#include <win32.h>

#include "fixtures/layer_fixture.h"

namespace {
class KernelLayer : public LayerTest {};
}  // namespace

TEST_F(KernelLayer, LengthOfAValueBelow0x10000IsZeroAndItIsNotRead) {
  w32layer::TraceRecorder trace;
  for (uintptr_t value : {uintptr_t{1}, uintptr_t{105}, uintptr_t{0xFFFF}}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(lstrlenA(reinterpret_cast<LPCSTR>(value)), 0);
    EXPECT_EQ(lstrlenW(reinterpret_cast<LPCWSTR>(value)), 0);
  }
  EXPECT_EQ(lstrlenA("abc"), 3);
  // The trace shows such a value as a pointer, not as a text.
  EXPECT_EQ(trace.CallsOf("lstrlenA")[1], "lstrlenA(0x69)");
  EXPECT_EQ(trace.CallsOf("lstrlenA")[3], "lstrlenA(\"abc\")");
}
