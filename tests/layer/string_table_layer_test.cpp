// The string type's table lookups as the system sees them.
#include <gtest/gtest.h>
#include <w32layer/control.h>

#include "fixtures/layer_fixture.h"
#include "fixtures/test_strings.h"
#include "fixtures/wide.h"
#include "text.h"
#include "widen_argument.h"

namespace {

class StringTableTest : public LayerTest {
 protected:
  void TearDown() override {
    InstallTestStrings();
    LayerTest::TearDown();
  }
};

}  // namespace

TEST_F(StringTableTest, BlockNumbersOfEntries) {
  struct Case {
    UINT id;
    const char* block;
  };
  for (const Case& c : {Case{101, "#7"}, Case{16, "#2"}, Case{15, "#1"}, Case{1, "#1"}}) {
    SCOPED_TRACE(c.id);
    w32layer::TraceRecorder trace;
    CTextW text(reinterpret_cast<const WCHAR*>(uintptr_t{c.id}));
    auto finds = trace.CallsOf("FindResourceA");
    ASSERT_EQ(finds.size(), 1u);
    EXPECT_NE(finds[0].find(std::string(", ") + c.block + ", #6)"), std::string::npos) << finds[0];
  }
}

TEST_F(StringTableTest, ModuleHandleIsFetchedOnce) {
  CTextW first(reinterpret_cast<const WCHAR*>(uintptr_t{101}));
  w32layer::TraceRecorder trace;
  CTextW second(reinterpret_cast<const WCHAR*>(uintptr_t{101}));
  CTextA third(reinterpret_cast<const char*>(uintptr_t{101}));
  EXPECT_EQ(trace.Count("GetModuleHandleA"), 0u);
  EXPECT_EQ(trace.Count("LoadStringW"), 1u);
  EXPECT_EQ(trace.Count("LoadStringA"), 1u);
}

TEST_F(StringTableTest, BlockOfOneByteHasNoRoomForAWideEntry) {
  w32layer::SetMainModuleStringBlock(7, {0x01});
  CTextW text = CTextW(Widen("kept").c_str());
  w32layer::TraceRecorder trace;
  EXPECT_EQ(text.LoadFromStringTable(101), 0);
  EXPECT_EQ(Show(text), "kept");
  EXPECT_EQ(trace.Count("LoadStringW"), 0u);
  // The narrow string has a room of one byte: only the terminator fits.
  CTextA narrow;
  EXPECT_EQ(narrow.LoadFromStringTable(101), 0);
  EXPECT_EQ(narrow.Length(), 0);
}

TEST_F(StringTableTest, RoomIsTheWholeBlock) {
  // Entry 101 alone in block 7: five empty entries, then 11 units; 38 bytes in all.
  w32layer::SetMainModuleStrings({{101, u"D:\\abc.txt"}});
  w32layer::TraceRecorder trace;
  CTextW text(reinterpret_cast<const WCHAR*>(uintptr_t{101}));
  EXPECT_EQ(Show(text), "D:\\abc.txt");
  auto loads = trace.CallsOf("LoadStringW");
  ASSERT_EQ(loads.size(), 1u);
  const int bytes = (16 - 1) * 2 + 2 + 10 * 2;
  EXPECT_NE(loads[0].find(", " + std::to_string(bytes / 2) + ")"), std::string::npos) << loads[0];
}

TEST_F(StringTableTest, NarrowEntryIsDeliveredInTheAnsiCodePage) {
  // Windows-1252: U+20AC is 0x80, U+0081 (unassigned there) its own value, U+0394 has no byte.
  w32layer::SetMainModuleStrings({{101, u"caf\u00E9\u0394\u20AC\u0081\u0080"}});
  CTextA narrow(reinterpret_cast<const char*>(uintptr_t{101}));
  EXPECT_EQ(narrow, "caf\xE9?\x80\x81?");
}

TEST_F(StringTableTest, FailedLookupsGiveEmptyStrings) {
  w32layer::FaultInjection fault("FindResourceA", 1, ERROR_RESOURCE_NAME_NOT_FOUND);
  CTextW text(reinterpret_cast<const WCHAR*>(uintptr_t{101}));
  EXPECT_EQ(text.Length(), 0);
  w32layer::ClearMainModuleStrings();
  CTextW none(reinterpret_cast<const WCHAR*>(uintptr_t{101}));
  EXPECT_EQ(none.Length(), 0);
}

TEST_F(StringTableTest, WidenedCopyComesFromTheHeapAndGoesBack) {
  const long before = w32layer::LiveCount(w32layer::Resource::HeapBlock);
  {
    w32layer::TraceRecorder trace;
    WidenedArgument copy("abc");
    EXPECT_EQ(w32layer::LiveCount(w32layer::Resource::HeapBlock), before + 1);
    // Room for 2n+2 units: 16 bytes for a text of 3.
    ASSERT_EQ(trace.CallsOf("HeapAlloc").size(), 1u);
    EXPECT_NE(trace.CallsOf("HeapAlloc")[0].find(", 16)"), std::string::npos) << trace.CallsOf("HeapAlloc")[0];
    EXPECT_EQ(HeapSize(GetProcessHeap(), 0, copy.get()), 16u);
  }
  w32layer::FaultInjection fault("HeapAlloc", 1, ERROR_NOT_ENOUGH_MEMORY);
  LPWSTR copy = nullptr;
  EXPECT_EQ(WidenArgument("abc", &copy), 0);
  EXPECT_EQ(copy, nullptr);
}
