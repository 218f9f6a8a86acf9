// The layer's NtQueryKey: the full names of keys as Windows forms them, its buffer
// protocol, its failures, its trace line and injected faults.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <w32layer/control.h>
#include <w32layer/win32.h>

#include "fixtures/layer_fixture.h"
#include "fixtures/wide.h"

namespace {

constexpr ULONG kKeyNameInformation = 3;
constexpr LONG kSuccess = 0;
constexpr LONG kBufferOverflow = static_cast<LONG>(0x80000005);
constexpr LONG kUnsuccessful = static_cast<LONG>(0xC0000001);
constexpr LONG kNotImplemented = static_cast<LONG>(0xC0000002);
constexpr LONG kAccessViolation = static_cast<LONG>(0xC0000005);
constexpr LONG kInvalidHandle = static_cast<LONG>(0xC0000008);
constexpr LONG kAccessDenied = static_cast<LONG>(0xC0000022);
constexpr LONG kBufferTooSmall = static_cast<LONG>(0xC0000023);
constexpr LONG kKeyDeleted = static_cast<LONG>(0xC000017C);

constexpr char16_t kUser[] = u"\\REGISTRY\\USER\\S-1-5-21-1111111111-2222222222-3333333333-1001";

class RegistryKeyName : public LayerTest {
 protected:
  void SetUp() override {
    w32layer::ResetRegistry();
    LayerTest::SetUp();
  }
  void TearDown() override {
    for (HKEY key : opened_) RegCloseKey(key);
    LayerTest::TearDown();
  }
  // A handle closed at the end of the test.
  HKEY Open(HKEY root, const char16_t* path, REGSAM access = KEY_READ) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(root, path, 0, access, &key), ERROR_SUCCESS) << Show(path);
    if (key) opened_.push_back(key);
    return key;
  }

  // The name in a KEY_NAME_INFORMATION, as far as the block holds it.
  static std::u16string NameIn(const std::vector<BYTE>& block) {
    ULONG bytes = 0;
    std::memcpy(&bytes, block.data(), sizeof bytes);
    const std::size_t held = std::min<std::size_t>(bytes, block.size() - sizeof bytes) / 2;
    std::u16string name(held, u'\0');
    std::memcpy(name.data(), block.data() + sizeof bytes, held * 2);
    return name;
  }
  static std::u16string FullName(HKEY key) {
    std::vector<BYTE> block(1024);
    ULONG needed = 0;
    EXPECT_EQ(NtQueryKey(key, kKeyNameInformation, block.data(), 1024, &needed), kSuccess);
    return NameIn(block);
  }

 private:
  std::vector<HKEY> opened_;
};

TEST_F(RegistryKeyName, NamesAreTheSystemsFullNames) {
  w32layer::CreateRegistryKey(HKEY_CURRENT_USER, u"Software\\MiXed Case");
  w32layer::CreateRegistryKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Deep\\Er");
  w32layer::CreateRegistryKey(HKEY_CLASSES_ROOT, u".txt");
  const struct {
    HKEY root;
    const char16_t* path;
    std::u16string name;
  } cases[] = {
      {HKEY_LOCAL_MACHINE, u"", u"\\REGISTRY\\MACHINE"},
      {HKEY_LOCAL_MACHINE, u"software", u"\\REGISTRY\\MACHINE\\SOFTWARE"},  // spelt as created
      {HKEY_LOCAL_MACHINE, u"SYSTEM", u"\\REGISTRY\\MACHINE\\SYSTEM"},
      {HKEY_LOCAL_MACHINE, u"SOFTWARE\\deep\\er", u"\\REGISTRY\\MACHINE\\SOFTWARE\\Deep\\Er"},
      {HKEY_USERS, nullptr, u"\\REGISTRY\\USER"},
      {HKEY_USERS, u".DEFAULT", u"\\REGISTRY\\USER\\.DEFAULT"},
      {HKEY_CURRENT_USER, u"", kUser},
      {HKEY_CURRENT_USER, u"software\\mixed case", std::u16string(kUser) + u"\\Software\\MiXed Case"},
      {HKEY_CLASSES_ROOT, u"", u"\\REGISTRY\\MACHINE\\SOFTWARE\\Classes"},
      {HKEY_CLASSES_ROOT, u".txt", u"\\REGISTRY\\MACHINE\\SOFTWARE\\Classes\\.txt"},
      {HKEY_CURRENT_CONFIG, u"", u"\\REGISTRY\\MACHINE\\SYSTEM\\CurrentControlSet\\Hardware Profiles\\Current"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Show(c.name));
    EXPECT_EQ(FullName(Open(c.root, c.path)), c.name);
  }
  // No right is needed, and a connected root is the root.
  EXPECT_EQ(FullName(Open(HKEY_CURRENT_USER, u"Software", 0)), std::u16string(kUser) + u"\\Software");
  HKEY connected = nullptr;
  ASSERT_EQ(RegConnectRegistryW(nullptr, HKEY_LOCAL_MACHINE, &connected), ERROR_SUCCESS);
  EXPECT_EQ(FullName(connected), u"\\REGISTRY\\MACHINE");
  RegCloseKey(connected);
}

TEST_F(RegistryKeyName, TheBufferProtocolGivesTheLengthItNeeds) {
  const HKEY key = Open(HKEY_LOCAL_MACHINE, u"SOFTWARE");
  const std::u16string name = u"\\REGISTRY\\MACHINE\\SOFTWARE";
  const ULONG needed = 4 + static_cast<ULONG>(name.size() * 2);
  const struct {
    ULONG length;
    LONG status;
    std::size_t units;  // of the name, written
  } cases[] = {
      {0, kBufferTooSmall, 0}, {3, kBufferTooSmall, 0},          {4, kBufferOverflow, 0},
      {9, kBufferOverflow, 2}, {needed - 1, kBufferOverflow, name.size() - 1}, {needed, kSuccess, name.size()},
      {needed + 10, kSuccess, name.size()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    std::vector<BYTE> block(needed + 10, 0xEE);
    ULONG result = 0;
    EXPECT_EQ(NtQueryKey(key, kKeyNameInformation, block.data(), c.length, &result), c.status);
    EXPECT_EQ(result, needed);
    if (c.length < 4) {
      EXPECT_EQ(block[0], 0xEE);  // nothing written
      continue;
    }
    ULONG bytes = 0;
    std::memcpy(&bytes, block.data(), 4);
    EXPECT_EQ(bytes, name.size() * 2);  // the whole name's length, also when it does not fit
    EXPECT_EQ(NameIn(std::vector<BYTE>(block.begin(), block.begin() + c.length)), name.substr(0, c.units));
    // Not one byte beyond the length given.
    for (std::size_t i = c.length; i < block.size(); ++i) ASSERT_EQ(block[i], 0xEE) << i;
  }
}

TEST_F(RegistryKeyName, FailuresAreNtStatusValues) {
  std::vector<BYTE> block(512);
  ULONG result = 0;
  const auto query = [&](HANDLE key, ULONG information_class = kKeyNameInformation, ULONG* out = nullptr) {
    return NtQueryKey(key, information_class, block.data(), 512, out ? out : &result);
  };
  // A predefined key is advapi's value, no handle: ntdll does not know it.
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_PERFORMANCE_DATA}) EXPECT_EQ(query(root), kInvalidHandle);
  EXPECT_EQ(query(nullptr), kInvalidHandle);
  EXPECT_EQ(query(reinterpret_cast<HANDLE>(ULONG_PTR{0x1234})), kInvalidHandle);

  HKEY closed = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Gone", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &closed, nullptr), 0);
  ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Gone"), ERROR_SUCCESS);
  EXPECT_EQ(query(closed), kKeyDeleted);
  RegCloseKey(closed);
  EXPECT_EQ(query(closed), kInvalidHandle);

  const HKEY key = Open(HKEY_LOCAL_MACHINE, u"SOFTWARE");
  EXPECT_EQ(NtQueryKey(key, kKeyNameInformation, block.data(), 512, nullptr), kAccessViolation);
  EXPECT_EQ(NtQueryKey(key, kKeyNameInformation, nullptr, 512, &result), kAccessViolation);
  for (ULONG other : {0u, 1u, 2u, 4u, 99u}) EXPECT_EQ(query(key, other), kNotImplemented) << other;
}

TEST_F(RegistryKeyName, TracedAndFailingOnInjectedFaults) {
  const HKEY key = Open(HKEY_LOCAL_MACHINE, u"SOFTWARE");
  std::vector<BYTE> block(512);
  ULONG result = 0;
  w32layer::TraceRecorder trace;
  // An error status stays as it is; a value that would read as success fails plainly.
  for (const auto& [injected, status] : {std::pair<DWORD, LONG>{0xC0000022, kAccessDenied},
                                         {0x80000005, kBufferOverflow},
                                         {ERROR_ACCESS_DENIED, kUnsuccessful},
                                         {0, kUnsuccessful}}) {
    w32layer::FaultInjection fault("NtQueryKey", 1, injected);
    EXPECT_EQ(NtQueryKey(key, kKeyNameInformation, block.data(), 512, &result), status) << injected;
  }
  EXPECT_EQ(NtQueryKey(key, kKeyNameInformation, block.data(), 512, &result), kSuccess);
  char shown[32];
  std::snprintf(shown, sizeof shown, "0x%llX", static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(key)));
  EXPECT_EQ(trace.CallsOf("NtQueryKey").back(), std::string("NtQueryKey(") + shown + ", 3, ptr, 512, ptr)");
  EXPECT_EQ(trace.Count("NtQueryKey"), 5u);
}

}  // namespace
