// Every family's representative calls with each of their layer calls failing in turn:
// the result is a failure or one the contract allows, everything taken is given back,
// and the data a caller keeps is as it was (the previous value, the old target, the full
// directory, the privilege's state).
#include "layer/failure_sweep.h"

#include <KPFileop64.h>
#include <KPRegistry64.h>
#include <w32layer/control_com.h>
#include <w32layer/control_files.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "fixtures/test_strings.h"
#include "layer/registry_library_fixture.h"

namespace {

using sweep::Step;
using w32layer::PrivilegeState;

constexpr const char16_t* kBackup = u"SeBackupPrivilege";

class FailureSweep : public RegistryLibraryTest {
 protected:
  // Sweeps each case; every one of them must make calls that can fail.
  static void SweepAll(const std::vector<sweep::Case>& cases) {
    for (const sweep::Case& c : cases) {
      const sweep::Summary summary = sweep::Run(c);
      EXPECT_GT(summary.steps, 0u) << c.name;
    }
  }

  std::string Host(const std::string& relative) const { return drive_.HostPath(relative); }
  void WriteHost(const std::string& relative, const std::string& contents) const {
    std::filesystem::create_directories(std::filesystem::path(Host(relative)).parent_path());
    std::ofstream(Host(relative), std::ios::binary) << contents;
  }
  std::optional<std::string> ReadHost(const std::string& relative) const {
    std::ifstream file(Host(relative), std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
  }
  bool IsHostDirectory(const std::string& relative) const { return std::filesystem::is_directory(Host(relative)); }
  // A call that answers 1 for done and 0 for failed: done in the run without a fault, and
  // never anything else.
  static void ExpectDoneOrFailed(const Step& step, long long result) {
    if (step.Clean()) {
      EXPECT_EQ(result, 1);
    }
    EXPECT_TRUE(result == 0 || result == 1) << result;
  }
  // A fresh drive content: what is left of the last run goes.
  void ClearDrive() const {
    for (const auto& entry : std::filesystem::directory_iterator(drive_.HostRoot()))
      std::filesystem::remove_all(entry.path());
  }

  w32layer::TemporaryDrive drive_{'C'};
};

// ---- Path names ----

TEST_F(FailureSweep, PathNamesOfAStringTableText) {
  // The entry is "C:\dir\file.txt"; the buffers reach beyond the capacity given, and
  // what lies beyond must stay.
  struct Buffers {
    std::array<WCHAR, 40> wide;
    std::array<char, 40> narrow;
    UINT64 size;
  } b{};
  const auto fill = [&] {
    b.wide.fill(u'#');
    b.narrow.fill('#');
    b.size = 30;  // of 40: what lies behind must stay
  };
  // A string-table text that cannot be loaded is an empty text: its name is empty too.
  const auto check_wide = [&](const Step& step, long long result, std::u16string_view whole) {
    EXPECT_EQ(b.size, 30u);
    EXPECT_TRUE(std::all_of(b.wide.begin() + 30, b.wide.end(), [](WCHAR c) { return c == u'#'; }));
    if (step.Clean()) {
      EXPECT_EQ(result, 1);
    }
    if (result == 1) {
      const std::u16string got(b.wide.data());
      EXPECT_TRUE(got == whole || (!step.Clean() && got.empty())) << Show(got);
    } else {
      EXPECT_EQ(result, 0);
    }
  };
  SweepAll({
      {"KP_GetFileNameW",
       [&] {
         InstallTestStrings();
         fill();
       },
       [&] { return KP_GetFileNameW(MAKEINTRESOURCEW(KP_TEST_STRING_PATH), b.wide.data(), &b.size); },
       [&](const Step& step, long long result) { check_wide(step, result, u"file.txt"); }},
      {"KP_GetFileExtA",
       [&] {
         InstallTestStrings();
         fill();
       },
       [&] { return KP_GetFileExtA(MAKEINTRESOURCEA(KP_TEST_STRING_PATH), b.narrow.data(), &b.size); },
       [&](const Step& step, long long result) {
         EXPECT_EQ(b.size, 30u);
         EXPECT_TRUE(std::all_of(b.narrow.begin() + 30, b.narrow.end(), [](char c) { return c == '#'; }));
         if (step.Clean()) {
           EXPECT_EQ(result, 1);
         }
         if (result == 1) {
           const std::string got(b.narrow.data());
           EXPECT_TRUE(got == "txt" || (!step.Clean() && got.empty())) << got;
         } else {
           EXPECT_EQ(result, 0);
         }
       }},
  });
}

// ---- Files ----

TEST_F(FailureSweep, Files) {
  SweepAll({
      // A failed copy leaves the target as it was; a copy reported done made it whole.
      {"KP_CopyFileA over an existing target",
       [&] {
         ClearDrive();
         WriteHost("src.txt", "new contents");
         WriteHost("dst.txt", "old");
       },
       [&] { return KP_CopyFileA("C:\\src.txt", "C:\\dst.txt", 0); },
       [&](const Step& step, long long result) {
         if (step.Clean()) {
           EXPECT_NE(result, 0);
         }
         EXPECT_EQ(ReadHost("dst.txt"), result ? "new contents" : "old");
         EXPECT_EQ(ReadHost("src.txt"), "new contents");
       }},
      {"KP_CopyFileW refused over an existing target",
       [&] {
         ClearDrive();
         WriteHost("src.txt", "new contents");
         WriteHost("dst.txt", "old");
       },
       [&] { return KP_CopyFileW(u"C:\\src.txt", u"C:\\dst.txt", 1); },
       [&](const Step&, long long result) {
         EXPECT_EQ(result, 0);
         EXPECT_EQ(ReadHost("dst.txt"), "old");
       }},
      {"KP_DeleteFileW",
       [&] {
         ClearDrive();
         WriteHost("victim.txt", "x");
         WriteHost("sibling.txt", "y");
       },
       [&] { return KP_DeleteFileW(u"C:\\victim.txt"); },
       [&](const Step& step, long long result) {
         if (step.Clean()) {
           EXPECT_NE(result, 0);
         }
         EXPECT_EQ(ReadHost("victim.txt").has_value(), result == 0);
         EXPECT_EQ(ReadHost("sibling.txt"), "y");
       }},
  });
}

// ---- Directories ----

TEST_F(FailureSweep, Directories) {
  // Every run starts from a clear drive with two files that no call may touch.
  const auto plant_canaries = [&] {
    ClearDrive();
    WriteHost("canary.txt", "c");
    WriteHost("made/canary.txt", "c");
  };
  const auto canaries = [&] {
    EXPECT_EQ(ReadHost("canary.txt"), "c");
    EXPECT_EQ(ReadHost("made/canary.txt"), "c");
  };
  // A creation is done in the run without a fault, and the directory is there when it says so.
  const auto made = [&](const char* relative) {
    return [&, relative](const Step& step, long long result) {
      if (step.Clean()) {
        EXPECT_NE(result, 0);
      }
      if (result) {
        EXPECT_TRUE(IsHostDirectory(relative));
      }
      canaries();
    };
  };
  // A forced deletion of C:\tree: done means all of it went.
  const auto tree_gone = [&](const Step& step, long long result) {
    ExpectDoneOrFailed(step, result);
    if (result == 1) {
      EXPECT_FALSE(std::filesystem::exists(Host("tree")));
    }
    canaries();
  };
  SweepAll({
      // Two levels to create below one that is there.
      {"KP_CreateDirectoryW",
       plant_canaries,
       [&] { return KP_CreateDirectoryW(u"C:\\made\\a\\b", nullptr); },
       made("made/a/b")},
      {"KP_CreateDirectoryA",
       plant_canaries,
       [&] { return KP_CreateDirectoryA("C:\\made\\x", nullptr); },
       made("made/x")},
      // Unforced, a directory that holds a directory is not empty: it always stays.
      {"KP_DeleteDirectoryW, force 0, not empty",
       [&] {
         plant_canaries();
         std::filesystem::create_directories(Host("full/inner"));
       },
       [&] { return KP_DeleteDirectoryW(u"C:\\full", 0, nullptr, nullptr); },
       [&](const Step& step, long long result) {
         ExpectDoneOrFailed(step, result);
         EXPECT_TRUE(IsHostDirectory("full/inner"));
         canaries();
       }},
      // Unforced and empty: deleted when it says so, and only then.
      {"KP_DeleteDirectoryW, force 0, empty",
       [&] {
         plant_canaries();
         std::filesystem::create_directories(Host("empty"));
       },
       [&] { return KP_DeleteDirectoryW(u"C:\\empty", 0, nullptr, nullptr); },
       [&](const Step& step, long long result) {
         ExpectDoneOrFailed(step, result);
         EXPECT_EQ(IsHostDirectory("empty"), result == 0);
         canaries();
       }},
      // Forced: what goes is the named tree alone; done means all of it.
      {"KP_DeleteDirectoryW, force 1",
       [&] {
         plant_canaries();
         WriteHost("tree/a/file.txt", "x");
         WriteHost("tree/b.txt", "x");
       },
       [&] { return KP_DeleteDirectoryW(u"C:\\tree", 1, nullptr, nullptr); },
       tree_gone},
      // The narrow form with a window and a title: the shell asks (yes) and shows progress.
      {"KP_DeleteDirectoryA, force 1, with a window and a title",
       [&] {
         plant_canaries();
         WriteHost("tree/a/file.txt", "x");
       },
       [&] { return KP_DeleteDirectoryA("C:\\tree", 1, reinterpret_cast<HWND>(ULONG_PTR{0x1234}), "Deleting"); },
       tree_gone},
  });
}

// ---- Known folders ----

struct Folders {
  std::vector<std::pair<std::string, std::string>> seen;
};
void CollectFolder(LPVOID user, const KP_KnownFolderW* folder) {
  static_cast<Folders*>(user)->seen.emplace_back(Show(folder->name), Show(folder->path));
}

TEST_F(FailureSweep, KnownFolders) {
  const auto folder = [](uint32_t n, const char16_t* name, const char16_t* path) {
    w32layer::KnownFolderEntry e;
    e.id = KNOWNFOLDERID{n, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
    e.name = name;
    if (path) e.path = path;
    return e;
  };
  w32layer::ScopedKnownFolderCatalogue catalogue(
      {folder(1, u"First", u"C:\\first"), folder(2, u"NoPath", nullptr), folder(3, u"Docs", u"C:\\docs")});
  const std::vector<std::pair<std::string, std::string>> all = {{"First", "C:\\first"}, {"Docs", "C:\\docs"}};
  Folders folders;
  w32layer::ComApartmentState apartment{};
  const auto walk = [&](const char* name) -> sweep::Case {
    return {name,
            [&] {
              folders.seen.clear();
              apartment = w32layer::CurrentComApartment();
            },
            [&] { return KP_EnumerateKnownFoldersW(CollectFolder, &folders); },
            [&](const Step& step, long long result) {
              // The thread leaves COM as it joined it.
              EXPECT_EQ(w32layer::CurrentComApartment().apartment, apartment.apartment);
              EXPECT_EQ(w32layer::CurrentComApartment().initializations, apartment.initializations);
              if (step.Clean()) {
                EXPECT_EQ(folders.seen, all);
              }
              EXPECT_TRUE(result == 0 || result == 1) << result;
              if (result == 1) {
                EXPECT_TRUE(folders.seen.empty());
              }
              // Folders that fail are left out; those delivered are whole, each once, in order.
              auto next = all.begin();
              for (const auto& seen : folders.seen) {
                next = std::find(next, all.end(), seen);
                ASSERT_NE(next, all.end()) << seen.first << " " << seen.second;
                ++next;
              }
            }};
  };
  SweepAll({walk("KP_EnumerateKnownFoldersW")});
  // On a thread that is in the multithreaded apartment already, where it stays.
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  SweepAll({walk("KP_EnumerateKnownFoldersW in the multithreaded apartment")});
  CoUninitialize();
}

// ---- Keys ----

TEST_F(FailureSweep, Keys) {
  // Each run on a registry of its own, through a handle of its own: the fixture's key is
  // gone with the reset, and its handle waits to be closed.
  HKEY key = nullptr;
  const auto prepare = [&] {
    if (key) RegCloseKey(key);
    w32layer::ResetRegistry();
    Make(u"");
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Test", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    Make(u"existing");
    Write(u"keepme", u"v", REG_DWORD, {1, 0, 0, 0});
    Write(u"tree\\a\\deep", u"v", REG_SZ, TextBytes(u"x"));
    Make(u"tree\\b");
    Write(u"tree", u"own", REG_DWORD, {2, 0, 0, 0});
    Write(u"values", u"one", REG_DWORD, {3, 0, 0, 0});
    Write(u"values", u"two", REG_DWORD, {4, 0, 0, 0});
  };
  const auto siblings = [&] {
    EXPECT_EQ(Read(u"keepme", u"v"), (w32layer::RegistryValue{REG_DWORD, {1, 0, 0, 0}}));
    EXPECT_TRUE(Exists(u"existing"));
  };
  // A key handed out is the caller's: it works, and the check closes it.
  const auto opened = [&](const Step& step, long long result, const std::u16string& path) {
    const HKEY given = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(result));
    if (step.Clean()) {
      EXPECT_NE(given, nullptr);
    }
    if (given) {
      DWORD subkeys = 0;
      EXPECT_EQ(RegQueryInfoKeyW(given, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr),
                ERROR_SUCCESS);
      if (!path.empty()) {
        EXPECT_TRUE(Exists(path));
      }
      KPREG_CloseW(given);
    }
    siblings();
  };
  const auto handle = [](HKEY opened) { return static_cast<long long>(reinterpret_cast<ULONG_PTR>(opened)); };
  SweepAll({
      {"KPREG_CreateW", prepare, [&] { return handle(KPREG_CreateW(key, u"made\\deeper", KEY_ALL_ACCESS)); },
       [&](const Step& step, long long result) { opened(step, result, u"made\\deeper"); }},
      {"KPREG_OpenA", prepare, [&] { return handle(KPREG_OpenA(key, "existing", KEY_READ)); },
       [&](const Step& step, long long result) { opened(step, result, u"existing"); }},
      {"KPREG_ConnectW", prepare, [&] { return handle(KPREG_ConnectW(HKEY_LOCAL_MACHINE, nullptr)); },
       [&](const Step& step, long long result) { opened(step, result, u""); }},
      // A deletion reported done removed the whole tree; one that failed kept the key.
      {"KPREG_DeletelKeyW of a tree", prepare, [&] { return KPREG_DeletelKeyW(key, u"tree", nullptr); },
       [&](const Step& step, long long result) {
         ExpectDoneOrFailed(step, result);
         EXPECT_EQ(Exists(u"tree"), result == 0);
         // The target's name is read before anything below it goes: failing to read it
         // keeps the whole tree.
         if (step.Failed("GetModuleHandleW") || step.Failed("GetProcAddress") || step.Failed("NtQueryKey")) {
           EXPECT_EQ(Read(u"tree\\a\\deep", u"v"), (w32layer::RegistryValue{REG_SZ, TextBytes(u"x")}));
           EXPECT_TRUE(Exists(u"tree\\b"));
         }
         siblings();
       }},
      {"KPREG_DeletelKeyA of a value", prepare, [&] { return KPREG_DeletelKeyA(key, "values", "one"); },
       [&](const Step& step, long long result) {
         ExpectDoneOrFailed(step, result);
         EXPECT_EQ(Read(u"values", u"one").has_value(), result == 0);
         EXPECT_EQ(Read(u"values", u"two"), (w32layer::RegistryValue{REG_DWORD, {4, 0, 0, 0}}));
         siblings();
       }},
      {"KPREG_DeleteSubKeysW", prepare, [&] { return KPREG_DeleteSubKeysW(key); },
       [&](const Step& step, long long result) {
         ExpectDoneOrFailed(step, result);
         if (result == 1) {
           EXPECT_TRUE(SubKeys().empty());
         }
         EXPECT_TRUE(Exists(u""));  // the key itself always stays
       }},
  });
  RegCloseKey(key);
}

// ---- Values ----

using Bytes = std::vector<BYTE>;

// Every save over a value that was there: a failed save leaves it as it was.
TEST_F(FailureSweep, EachSaveKeepsThePreviousValueWhenItFails) {
  const w32layer::RegistryValue previous{REG_BINARY, {0xEE, 0xEE}};
  struct Save {
    const char* name;
    std::function<unsigned char(HKEY)> call;
    w32layer::RegistryValue stored;
  };
  const BYTE bytes[] = {1, 2, 3};
  const Save saves[] = {
      {"KPREG_SaveNumberW",
       [](HKEY k) { return KPREG_SaveNumberW(k, u"sub", u"v", 0x01020304); },
       {REG_DWORD, {4, 3, 2, 1}}},
      {"KPREG_SaveNumberA", [](HKEY k) { return KPREG_SaveNumberA(k, "sub", "v", 5); }, {REG_DWORD, {5, 0, 0, 0}}},
      {"KPREG_SaveStringW",
       [](HKEY k) { return KPREG_SaveStringW(k, u"sub", u"v", u"text"); },
       {REG_SZ, TextBytes(u"text")}},
      {"KPREG_SaveStringA",
       [](HKEY k) { return KPREG_SaveStringA(k, "sub", "v", "caf\xE9"); },
       {REG_SZ, TextBytes(u"caf\u00E9")}},
      {"KPREG_SaveExpandedStringW",
       [](HKEY k) { return KPREG_SaveExpandedStringW(k, u"sub", u"v", u"%X%"); },
       {REG_EXPAND_SZ, TextBytes(u"%X%")}},
      {"KPREG_SaveExpandedStringA",
       [](HKEY k) { return KPREG_SaveExpandedStringA(k, "sub", "v", "%Y%"); },
       {REG_EXPAND_SZ, TextBytes(u"%Y%")}},
      {"KPREG_SaveMultiStringW",
       [](HKEY k) { return KPREG_SaveMultiStringW(k, u"sub", u"v", u"a\0bc\0"); },
       {REG_MULTI_SZ, TextBytes(std::u16string_view(u"a\0bc\0", 5))}},
      {"KPREG_SaveMultiStringA",
       [](HKEY k) { return KPREG_SaveMultiStringA(k, "sub", "v", "one"); },
       {REG_MULTI_SZ, TextBytes(std::u16string_view(u"one\0", 4))}},
      {"KPREG_SaveBinaryW",
       [&](HKEY k) { return KPREG_SaveBinaryW(k, u"sub", u"v", bytes, 3); },
       {REG_BINARY, {1, 2, 3}}},
      {"KPREG_SaveBinaryA",
       [&](HKEY k) { return KPREG_SaveBinaryA(k, "sub", "v", bytes, 3); },
       {REG_BINARY, {1, 2, 3}}},
  };
  std::vector<sweep::Case> cases;
  for (const Save& save : saves)
    cases.push_back({save.name,
                     [&] {
                       Write(u"sub", u"v", previous.type, previous.data);
                       Write(u"sub", u"other", REG_DWORD, {9, 0, 0, 0});
                     },
                     [&] { return save.call(Key()); },
                     [&](const Step& step, long long result) {
                       ExpectDoneOrFailed(step, result);
                       EXPECT_EQ(Read(u"sub", u"v"), result ? save.stored : previous);
                       EXPECT_EQ(Read(u"sub", u"other"), (w32layer::RegistryValue{REG_DWORD, {9, 0, 0, 0}}));
                     }});
  SweepAll(cases);
}

// Every load: a failed one leaves the caller's buffers and places as they were; one
// that succeeds delivers the value whole; the value itself never changes.
TEST_F(FailureSweep, EachLoadWritesNothingWhenItFails) {
  constexpr BYTE kUntouched = 0xCD;
  struct Places {
    std::array<BYTE, 64> buffer;
    DWORD number, size;
    void* block;
  } p{};
  void* const kNoBlock = reinterpret_cast<void*>(ULONG_PTR{0x5A5A});
  const auto reset = [&] {
    p.buffer.fill(kUntouched);
    p.number = 0xCDCDCDCD;
    p.size = 0xCDCDCDCD;
    p.block = kNoBlock;
  };
  const auto untouched = [&] {
    EXPECT_TRUE(std::all_of(p.buffer.begin(), p.buffer.end(), [&](BYTE b) { return b == kUntouched; }));
    EXPECT_EQ(p.number, 0xCDCDCDCDu);
    EXPECT_EQ(p.size, 0xCDCDCDCDu);
    EXPECT_EQ(p.block, kNoBlock);
  };
  // The first `count` bytes of the buffer hold `expected`, the rest is untouched.
  const auto holds = [&](const Bytes& expected) {
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), p.buffer.begin()));
    EXPECT_TRUE(std::all_of(p.buffer.begin() + static_cast<std::ptrdiff_t>(expected.size()), p.buffer.end(),
                            [&](BYTE b) { return b == kUntouched; }));
  };
  // A new block: its bytes, then it goes back to the heap.
  const auto block_holds = [&](const Bytes& expected) {
    ASSERT_NE(p.block, kNoBlock);
    ASSERT_NE(p.block, nullptr);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), static_cast<const BYTE*>(p.block)));
    HeapFree(GetProcessHeap(), 0, p.block);
    p.block = kNoBlock;
  };
  struct Load {
    const char* name;
    std::function<unsigned char()> call;
    std::function<void()> delivered;  // checks what a successful load delivered
  };
  const Bytes text = TextBytes(u"text");
  const Load loads[] = {
      {"KPREG_LoadNumberW", [&] { return KPREG_LoadNumberW(Key(), u"sub", u"n", &p.number); },
       [&] { EXPECT_EQ(p.number, 0x01020304u); }},
      {"KPREG_LoadNumberA", [&] { return KPREG_LoadNumberA(Key(), "sub", "n", &p.number); },
       [&] { EXPECT_EQ(p.number, 0x01020304u); }},
      {"KPREG_LoadStringW",
       [&] { return KPREG_LoadStringW(Key(), u"sub", u"s", reinterpret_cast<LPWSTR>(p.buffer.data()), 20); },
       [&] { holds(text); }},
      {"KPREG_LoadStringA",
       [&] { return KPREG_LoadStringA(Key(), "sub", "s", reinterpret_cast<LPSTR>(p.buffer.data()), 20); },
       [&] {
         holds({'t', 'e', 'x', 't', 0});
       }},
      {"KPREG_LoadNewStringW",
       [&] { return KPREG_LoadNewStringW(Key(), u"sub", u"s", reinterpret_cast<LPWSTR*>(&p.block), &p.size); },
       [&] {
         EXPECT_EQ(p.size, text.size());
         block_holds(text);
       }},
      {"KPREG_LoadNewStringA",
       [&] { return KPREG_LoadNewStringA(Key(), "sub", "s", reinterpret_cast<LPSTR*>(&p.block), &p.size); },
       [&] {
         EXPECT_EQ(p.size, 5u);  // the stored characters, the zero included
         block_holds({'t', 'e', 'x', 't', 0});
       }},
      {"KPREG_LoadBinaryW", [&] { return KPREG_LoadBinaryW(Key(), u"sub", u"b", p.buffer.data(), 8); },
       [&] {
         holds({7, 8, 9});
       }},
      {"KPREG_LoadBinaryA", [&] { return KPREG_LoadBinaryA(Key(), "sub", "b", p.buffer.data(), 8); },
       [&] {
         holds({7, 8, 9});
       }},
      {"KPREG_LoadNewBinaryW",
       [&] { return KPREG_LoadNewBinaryW(Key(), u"sub", u"b", reinterpret_cast<BYTE**>(&p.block), &p.size); },
       [&] {
         EXPECT_EQ(p.size, 3u);
         block_holds({7, 8, 9});
       }},
      {"KPREG_LoadNewBinaryA",
       [&] { return KPREG_LoadNewBinaryA(Key(), "sub", "b", reinterpret_cast<BYTE**>(&p.block), &p.size); },
       [&] {
         EXPECT_EQ(p.size, 3u);
         block_holds({7, 8, 9});
       }},
  };
  Write(u"sub", u"n", REG_DWORD, {4, 3, 2, 1});
  Write(u"sub", u"s", REG_SZ, text);
  Write(u"sub", u"b", REG_BINARY, {7, 8, 9});
  std::vector<sweep::Case> cases;
  for (const Load& load : loads)
    cases.push_back({load.name, reset, [&] { return load.call(); },
                     [&](const Step& step, long long result) {
                       ExpectDoneOrFailed(step, result);
                       if (result == 1) {
                         load.delivered();
                       } else {
                         untouched();
                       }
                       EXPECT_EQ(Read(u"sub", u"s"), (w32layer::RegistryValue{REG_SZ, text}));
                       EXPECT_EQ(Read(u"sub", u"b"), (w32layer::RegistryValue{REG_BINARY, {7, 8, 9}}));
                     }});
  SweepAll(cases);
}

// ---- The export ----

TEST_F(FailureSweep, TheExportLeavesThePrivilegeAsItFoundIt) {
  Write(u"", u"n", REG_DWORD, {42, 0, 0, 0});
  Write(u"sub", u"s", REG_SZ, TextBytes(u"text"));
  std::optional<w32layer::ScopedProcessPrivilege> state;
  const auto prepare_with = [&](PrivilegeState privilege, const char* existing) {
    return [&, privilege, existing] {
      state.reset();
      w32layer::ResetProcessToken();
      state.emplace(kBackup, privilege);
      ClearDrive();
      if (existing) WriteHost("out.hiv", existing);
    };
  };
  // The privilege stays as found unless the restore itself failed, which the result says.
  const auto privilege_kept = [&](const Step& step, long long result, PrivilegeState found) {
    if (step.Failed("AdjustTokenPrivileges", 2)) {
      EXPECT_EQ(result, static_cast<long long>(step.error ? step.error : ERROR_INVALID_FUNCTION));
    } else {
      EXPECT_EQ(w32layer::ProcessPrivilege(kBackup), found);
    }
  };
  const auto saved = [&](const Step& step, long long result, PrivilegeState found) {
    if (step.Clean()) {
      EXPECT_EQ(result, 0);
    }
    privilege_kept(step, result, found);
    const auto file = ReadHost("out.hiv");
    if (result == 0) {
      ASSERT_TRUE(file.has_value());
      EXPECT_EQ(file->substr(0, 4), "regf");
    } else if (!step.Failed("AdjustTokenPrivileges", 2)) {
      EXPECT_FALSE(file.has_value());  // only a failed restore comes after a written file
    }
  };
  SweepAll({
      {"KPREG_ExportKeyW, privilege disabled", prepare_with(PrivilegeState::Disabled, nullptr),
       [&] { return static_cast<long long>(KPREG_ExportKeyW(Key(), u"C:\\out.hiv", nullptr)); },
       [&](const Step& step, long long result) { saved(step, result, PrivilegeState::Disabled); }},
      {"KPREG_ExportKeyA, privilege enabled", prepare_with(PrivilegeState::Enabled, nullptr),
       [&] { return static_cast<long long>(KPREG_ExportKeyA(Key(), "C:\\out.hiv", nullptr)); },
       [&](const Step& step, long long result) { saved(step, result, PrivilegeState::Enabled); }},
      // A file of that name is never replaced, whatever fails.
      {"KPREG_ExportKeyW onto an existing file", prepare_with(PrivilegeState::Disabled, "keep me"),
       [&] { return static_cast<long long>(KPREG_ExportKeyW(Key(), u"C:\\out.hiv", nullptr)); },
       [&](const Step& step, long long result) {
         if (step.Clean()) {
           EXPECT_EQ(result, ERROR_ALREADY_EXISTS);
         }
         EXPECT_NE(result, 0);
         privilege_kept(step, result, PrivilegeState::Disabled);
         EXPECT_EQ(ReadHost("out.hiv"), "keep me");
       }},
  });
  state.reset();
}

}  // namespace
