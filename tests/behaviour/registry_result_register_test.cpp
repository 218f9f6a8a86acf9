// The one-byte flag results as a host reads them when it takes the whole return register:
// called through pointers typed to return a 64-bit integer, every flag export must give
// exactly 1 or 0 there, on its success and on its failure paths.
#include <KPRegistry64.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "behaviour/registry_test_key.h"

namespace {

// The export as a host with a 64-bit (or register-wide) result type declares it.
template <class R, class... Args>
auto Wide(R (*export_function)(Args...)) {
  return reinterpret_cast<UINT64 (*)(Args...)>(reinterpret_cast<void*>(export_function));
}

class RegistryResultRegister : public ::testing::Test {
 protected:
  void SetUp() override {
    key_.SetNumber("", "number", 7);
    key_.SetText("", "text", REG_SZ, "abc");
    const BYTE bytes[] = {1, 2, 3};
    key_.Set("", "bytes", REG_BINARY, bytes, sizeof bytes);
    const UINT64 qword = 8;
    key_.Set("", "qword", REG_QWORD, &qword, sizeof qword);
  }
  HKEY Key() const { return key_.Key(); }

  RegistryTestKey key_;
  // Names longer than any value name the system accepts (16,383 characters).
  const WideString long_name_ = WideString(20000, WCHAR{'v'});
  const std::string long_narrow_name_ = std::string(20000, 'v');
  const WideString w_missing_ = Widen("missing"), w_number_ = Widen("number"), w_text_ = Widen("text"),
                   w_bytes_ = Widen("bytes"), w_new_ = Widen("new"), w_sub_ = Widen("sub"),
                   w_qword_ = Widen("qword"), w_empty_ = Widen("empty");
};

struct Case {
  const char* name;
  std::vector<std::function<UINT64()>> failures;
  std::function<UINT64()> success;
};

TEST_F(RegistryResultRegister, EveryFlagExportFillsTheWholeRegister) {
  const HKEY k = Key();
  BYTE buffer[64] = {};
  char narrow[64] = {};
  WCHAR wide[64] = {};
  DWORD number = 0, size = 0, type = 0;
  UINT64 qword = 0;
  BYTE* block = nullptr;
  LPSTR narrow_block = nullptr;
  LPWSTR wide_block = nullptr;
  auto free_blocks = [&] {
    for (void* p : {static_cast<void*>(block), static_cast<void*>(narrow_block), static_cast<void*>(wide_block)})
      if (p) HeapFree(GetProcessHeap(), 0, p);
    block = nullptr;
    narrow_block = nullptr;
    wide_block = nullptr;
  };
  const WideString w_list = Widen(std::string("a\0b\0\0", 5));
  const WCHAR* lw = long_name_.c_str();
  const char* ln = long_narrow_name_.c_str();
  const HKEY no_key = nullptr;

  const Case cases[] = {
      {"KPREG_DeleteSubKeysA",
       {[&] { return Wide(KPREG_DeleteSubKeysA)(no_key); }},
       [&] { key_.Make("sub\\a"); return Wide(KPREG_DeleteSubKeysA)(k); }},
      {"KPREG_DeleteSubKeysW",
       {[&] { return Wide(KPREG_DeleteSubKeysW)(no_key); }},
       [&] { key_.Make("sub\\a"); return Wide(KPREG_DeleteSubKeysW)(k); }},
      {"KPREG_DeletelKeyA",
       {[&] { return Wide(KPREG_DeletelKeyA)(k, nullptr, "missing"); },
        [&] { return Wide(KPREG_DeletelKeyA)(k, "missing", nullptr); },
        [&] { return Wide(KPREG_DeletelKeyA)(k, nullptr, ln); }},
       [&] { key_.Make("sub"); return Wide(KPREG_DeletelKeyA)(k, "sub", nullptr); }},
      {"KPREG_DeletelKeyW",
       {[&] { return Wide(KPREG_DeletelKeyW)(k, nullptr, w_missing_.c_str()); },
        [&] { return Wide(KPREG_DeletelKeyW)(k, w_missing_.c_str(), nullptr); },
        [&] { return Wide(KPREG_DeletelKeyW)(k, nullptr, lw); }},
       [&] { key_.Make("sub"); return Wide(KPREG_DeletelKeyW)(k, w_sub_.c_str(), nullptr); }},
      {"KPREG_LoadBinaryA",
       {[&] { return Wide(KPREG_LoadBinaryA)(k, nullptr, "missing", buffer, sizeof buffer); },
        [&] { return Wide(KPREG_LoadBinaryA)(k, nullptr, "bytes", buffer, 1); },
        [&] { return Wide(KPREG_LoadBinaryA)(k, nullptr, ln, buffer, sizeof buffer); }},
       [&] { return Wide(KPREG_LoadBinaryA)(k, nullptr, "bytes", buffer, sizeof buffer); }},
      {"KPREG_LoadBinaryW",
       {[&] { return Wide(KPREG_LoadBinaryW)(k, nullptr, w_missing_.c_str(), buffer, sizeof buffer); },
        [&] { return Wide(KPREG_LoadBinaryW)(k, nullptr, w_bytes_.c_str(), buffer, 1); },
        [&] { return Wide(KPREG_LoadBinaryW)(k, nullptr, lw, buffer, sizeof buffer); }},
       [&] { return Wide(KPREG_LoadBinaryW)(k, nullptr, w_bytes_.c_str(), buffer, sizeof buffer); }},
      {"KPREG_LoadNewBinaryA",
       {[&] { return Wide(KPREG_LoadNewBinaryA)(k, nullptr, "missing", &block, &size); },
        [&] { return Wide(KPREG_LoadNewBinaryA)(k, nullptr, ln, &block, &size); }},
       [&] { return Wide(KPREG_LoadNewBinaryA)(k, nullptr, "bytes", &block, &size); }},
      {"KPREG_LoadNewBinaryW",
       {[&] { return Wide(KPREG_LoadNewBinaryW)(k, nullptr, w_missing_.c_str(), &block, &size); },
        [&] { return Wide(KPREG_LoadNewBinaryW)(k, nullptr, lw, &block, &size); }},
       [&] { return Wide(KPREG_LoadNewBinaryW)(k, nullptr, w_bytes_.c_str(), &block, &size); }},
      {"KPREG_LoadNewStringA",
       {[&] { return Wide(KPREG_LoadNewStringA)(k, nullptr, "missing", &narrow_block, &size); },
        [&] { return Wide(KPREG_LoadNewStringA)(k, nullptr, "number", &narrow_block, &size); },
        [&] { return Wide(KPREG_LoadNewStringA)(k, nullptr, ln, &narrow_block, &size); }},
       [&] { return Wide(KPREG_LoadNewStringA)(k, nullptr, "text", &narrow_block, &size); }},
      {"KPREG_LoadNewStringW",
       {[&] { return Wide(KPREG_LoadNewStringW)(k, nullptr, w_missing_.c_str(), &wide_block, &size); },
        [&] { return Wide(KPREG_LoadNewStringW)(k, nullptr, w_number_.c_str(), &wide_block, &size); },
        [&] { return Wide(KPREG_LoadNewStringW)(k, nullptr, lw, &wide_block, &size); }},
       [&] { return Wide(KPREG_LoadNewStringW)(k, nullptr, w_text_.c_str(), &wide_block, &size); }},
      {"KPREG_LoadNumberA",
       {[&] { return Wide(KPREG_LoadNumberA)(k, nullptr, "missing", &number); },
        [&] { return Wide(KPREG_LoadNumberA)(k, nullptr, "text", &number); },
        [&] { return Wide(KPREG_LoadNumberA)(k, nullptr, ln, &number); }},
       [&] { return Wide(KPREG_LoadNumberA)(k, nullptr, "number", &number); }},
      {"KPREG_LoadNumberW",
       {[&] { return Wide(KPREG_LoadNumberW)(k, nullptr, w_missing_.c_str(), &number); },
        [&] { return Wide(KPREG_LoadNumberW)(k, nullptr, w_text_.c_str(), &number); },
        [&] { return Wide(KPREG_LoadNumberW)(k, nullptr, lw, &number); }},
       [&] { return Wide(KPREG_LoadNumberW)(k, nullptr, w_number_.c_str(), &number); }},
      {"KPREG_LoadStringA",
       {[&] { return Wide(KPREG_LoadStringA)(k, nullptr, "missing", narrow, sizeof narrow); },
        [&] { return Wide(KPREG_LoadStringA)(k, nullptr, "text", narrow, 2); },
        [&] { return Wide(KPREG_LoadStringA)(k, nullptr, ln, narrow, sizeof narrow); }},
       [&] { return Wide(KPREG_LoadStringA)(k, nullptr, "text", narrow, sizeof narrow); }},
      {"KPREG_LoadStringW",
       {[&] { return Wide(KPREG_LoadStringW)(k, nullptr, w_missing_.c_str(), wide, 64); },
        [&] { return Wide(KPREG_LoadStringW)(k, nullptr, w_text_.c_str(), wide, 2); },
        [&] { return Wide(KPREG_LoadStringW)(k, nullptr, lw, wide, 64); }},
       [&] { return Wide(KPREG_LoadStringW)(k, nullptr, w_text_.c_str(), wide, 64); }},
      {"KPREG_SaveBinaryA",
       {[&] { return Wide(KPREG_SaveBinaryA)(k, nullptr, ln, buffer, 3); },
        [&] { return Wide(KPREG_SaveBinaryA)(no_key, nullptr, "new", buffer, 3); }},
       [&] { return Wide(KPREG_SaveBinaryA)(k, nullptr, "new", buffer, 3); }},
      {"KPREG_SaveBinaryW",
       {[&] { return Wide(KPREG_SaveBinaryW)(k, nullptr, lw, buffer, 3); },
        [&] { return Wide(KPREG_SaveBinaryW)(no_key, nullptr, w_new_.c_str(), buffer, 3); }},
       [&] { return Wide(KPREG_SaveBinaryW)(k, nullptr, w_new_.c_str(), buffer, 3); }},
      {"KPREG_SaveExpandedStringA",
       {[&] { return Wide(KPREG_SaveExpandedStringA)(k, nullptr, ln, "%A%"); },
        [&] { return Wide(KPREG_SaveExpandedStringA)(k, nullptr, "new", nullptr); }},
       [&] { return Wide(KPREG_SaveExpandedStringA)(k, nullptr, "new", "%A%"); }},
      {"KPREG_SaveExpandedStringW",
       {[&] { return Wide(KPREG_SaveExpandedStringW)(k, nullptr, lw, w_text_.c_str()); },
        [&] { return Wide(KPREG_SaveExpandedStringW)(k, nullptr, w_new_.c_str(), nullptr); }},
       [&] { return Wide(KPREG_SaveExpandedStringW)(k, nullptr, w_new_.c_str(), w_text_.c_str()); }},
      {"KPREG_SaveMultiStringA",
       {[&] { return Wide(KPREG_SaveMultiStringA)(k, nullptr, ln, "a"); },
        [&] { return Wide(KPREG_SaveMultiStringA)(k, nullptr, "new", nullptr); }},
       [&] { return Wide(KPREG_SaveMultiStringA)(k, nullptr, "new", "a"); }},
      {"KPREG_SaveMultiStringW",
       {[&] { return Wide(KPREG_SaveMultiStringW)(k, nullptr, lw, w_list.c_str()); },
        [&] { return Wide(KPREG_SaveMultiStringW)(k, nullptr, w_new_.c_str(), nullptr); }},
       [&] { return Wide(KPREG_SaveMultiStringW)(k, nullptr, w_new_.c_str(), w_list.c_str()); }},
      {"KPREG_SaveNumberA",
       {[&] { return Wide(KPREG_SaveNumberA)(k, nullptr, ln, 5); },
        [&] { return Wide(KPREG_SaveNumberA)(no_key, nullptr, "new", 5); }},
       [&] { return Wide(KPREG_SaveNumberA)(k, nullptr, "new", 5); }},
      {"KPREG_SaveNumberW",
       {[&] { return Wide(KPREG_SaveNumberW)(k, nullptr, lw, 5); },
        [&] { return Wide(KPREG_SaveNumberW)(no_key, nullptr, w_new_.c_str(), 5); }},
       [&] { return Wide(KPREG_SaveNumberW)(k, nullptr, w_new_.c_str(), 5); }},
      {"KPREG_SaveStringA",
       {[&] { return Wide(KPREG_SaveStringA)(k, nullptr, ln, "a"); },
        [&] { return Wide(KPREG_SaveStringA)(k, nullptr, "new", nullptr); }},
       [&] { return Wide(KPREG_SaveStringA)(k, nullptr, "new", "a"); }},
      {"KPREG_SaveStringW",
       {[&] { return Wide(KPREG_SaveStringW)(k, nullptr, lw, w_text_.c_str()); },
        [&] { return Wide(KPREG_SaveStringW)(k, nullptr, w_new_.c_str(), nullptr); }},
       [&] { return Wide(KPREG_SaveStringW)(k, nullptr, w_new_.c_str(), w_text_.c_str()); }},
      {"KPREG_DeleteKeyIfEmptyA",
       {[&] { return Wide(KPREG_DeleteKeyIfEmptyA)(no_key, nullptr); },
        [&] { return Wide(KPREG_DeleteKeyIfEmptyA)(k, "missing"); }},
       [&] { key_.Make("empty"); return Wide(KPREG_DeleteKeyIfEmptyA)(k, "empty"); }},
      {"KPREG_DeleteKeyIfEmptyW",
       {[&] { return Wide(KPREG_DeleteKeyIfEmptyW)(no_key, nullptr); },
        [&] { return Wide(KPREG_DeleteKeyIfEmptyW)(k, w_missing_.c_str()); }},
       [&] { key_.Make("empty"); return Wide(KPREG_DeleteKeyIfEmptyW)(k, w_empty_.c_str()); }},
      {"KPREG_EnumSubKeyA",
       {[&] { return Wide(KPREG_EnumSubKeyA)(k, nullptr, 1000, narrow, 64, &size); },
        [&] { return Wide(KPREG_EnumSubKeyA)(k, "missing", 0, narrow, 64, &size); }},
       [&] { key_.Make("sub"); return Wide(KPREG_EnumSubKeyA)(k, nullptr, 0, narrow, 64, &size); }},
      {"KPREG_EnumSubKeyW",
       {[&] { return Wide(KPREG_EnumSubKeyW)(k, nullptr, 1000, wide, 64, &size); },
        [&] { return Wide(KPREG_EnumSubKeyW)(k, w_missing_.c_str(), 0, wide, 64, &size); }},
       [&] { key_.Make("sub"); return Wide(KPREG_EnumSubKeyW)(k, nullptr, 0, wide, 64, &size); }},
      {"KPREG_EnumValueA",
       {[&] { return Wide(KPREG_EnumValueA)(k, nullptr, 1000, narrow, 64, &size, &type); },
        [&] { return Wide(KPREG_EnumValueA)(k, nullptr, 0, narrow, 1, &size, &type); }},
       [&] { return Wide(KPREG_EnumValueA)(k, nullptr, 0, narrow, 64, &size, &type); }},
      {"KPREG_EnumValueW",
       {[&] { return Wide(KPREG_EnumValueW)(k, nullptr, 1000, wide, 64, &size, &type); },
        [&] { return Wide(KPREG_EnumValueW)(k, nullptr, 0, wide, 1, &size, &type); }},
       [&] { return Wide(KPREG_EnumValueW)(k, nullptr, 0, wide, 64, &size, &type); }},
      {"KPREG_LoadQwordA",
       {[&] { return Wide(KPREG_LoadQwordA)(k, nullptr, "number", &qword); },
        [&] { return Wide(KPREG_LoadQwordA)(k, nullptr, "missing", &qword); }},
       [&] { return Wide(KPREG_LoadQwordA)(k, nullptr, "qword", &qword); }},
      {"KPREG_LoadQwordW",
       {[&] { return Wide(KPREG_LoadQwordW)(k, nullptr, w_number_.c_str(), &qword); },
        [&] { return Wide(KPREG_LoadQwordW)(k, nullptr, w_missing_.c_str(), &qword); }},
       [&] { return Wide(KPREG_LoadQwordW)(k, nullptr, w_qword_.c_str(), &qword); }},
      {"KPREG_QueryValueA",
       {[&] { return Wide(KPREG_QueryValueA)(k, nullptr, "missing", &type, &size); }},
       [&] { return Wide(KPREG_QueryValueA)(k, nullptr, "number", &type, &size); }},
      {"KPREG_QueryValueW",
       {[&] { return Wide(KPREG_QueryValueW)(k, nullptr, w_missing_.c_str(), &type, &size); }},
       [&] { return Wide(KPREG_QueryValueW)(k, nullptr, w_number_.c_str(), &type, &size); }},
      {"KPREG_SaveQwordA",
       {[&] { return Wide(KPREG_SaveQwordA)(no_key, nullptr, "new", 5); }},
       [&] { return Wide(KPREG_SaveQwordA)(k, nullptr, "new", 5); }},
      {"KPREG_SaveQwordW",
       {[&] { return Wide(KPREG_SaveQwordW)(no_key, nullptr, w_new_.c_str(), 5); }},
       [&] { return Wide(KPREG_SaveQwordW)(k, nullptr, w_new_.c_str(), 5); }},
  };
  // Every flag export of the header is here: 46 exports less close (2), open, create,
  // connect (6) and the export (2).
  ASSERT_EQ(std::size(cases), 36u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int path = 0;
    for (const auto& failure : c.failures) {
      SCOPED_TRACE("failure path " + std::to_string(++path));
      EXPECT_EQ(failure(), UINT64{0});
      free_blocks();
    }
    EXPECT_EQ(c.success(), UINT64{1});
    free_blocks();
  }
}

}  // namespace
