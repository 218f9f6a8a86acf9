// The file exports, narrow and wide, and the key export, with random Win32 paths on two
// layer drives and a share, all in a temporary directory of the fuzzer's own. Beside the
// drives lie canaries, and the drives hold links that lead to them: whatever the paths,
// nothing outside the drives and the share may be read into a copy, changed, made or
// removed, and every call gives back what it took.
#include <KPFileop64.h>
#include <KPRegistry64.h>
#include <unistd.h>
#include <w32layer/control.h>
#include <w32layer/win32.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "fuzz_input.h"

namespace fs = std::filesystem;

namespace {

// Pieces that paths are made of: prefixes, separators, names on the drives, ways out.
const char16_t* const kPieces[] = {
    u"C:",       u"D:",        u"Z:",        u"\\",         u"/",          u"\\\\?\\",    u"\\\\?\\UNC\\",
    u"\\\\server\\share", u"\\\\SERVER\\Share\\", u"\\\\other\\x\\", u"\\\\.\\", u"\\??\\", u"..", u".",
    u"a",        u"b",         u"f.txt",     u"ro.txt",     u"e",          u"out",        u"abs",
    u"outfile",  u"canary",    u"keep.txt",  u"*",          u"?",          u" ",          u"..\\..\\..",
    u"a\\b",     u"new",       u"copy.txt",  u"hive.hiv",   u"CON",        u":",          u"caf\u00E9",
    u"\u3042",   u"C:\\a\\",   u"\\a\\b\\f.txt", u"C:..",    u"*.*",        u"C:\\",       u"D:\\e",
};

// The links on every volume, and where they lead ('/': below the fuzzer's directory).
const std::pair<const char*, const char*> kLinks[] = {
    {"out", "../canary"}, {"abs", "/canary"}, {"outfile", "../canary.txt"}};

struct Sandbox {
  fs::path top;  // holds the drives, the share and the canaries, and nothing else
  std::unique_ptr<w32layer::DriveMapping> c, d;
  std::unique_ptr<w32layer::NetworkShare> share;

  Sandbox() {
    // Only drives of this fuzzer's own: no drive from the environment.
    for (char letter = 'A'; letter <= 'Z'; ++letter) unsetenv((std::string("W32LAYER_DRIVE_") + letter).c_str());
    const char* temp = std::getenv("TMPDIR");
    std::string pattern = std::string(temp && *temp ? temp : "/tmp") + "/kp-fuzz-files-XXXXXX";
    Check(mkdtemp(pattern.data()) != nullptr, "cannot make the fuzzer's directory");
    top = pattern;
    for (const char* dir : {"c", "d", "s", "canary"}) fs::create_directory(top / dir);
    std::ofstream(top / "canary" / "keep.txt") << "canary";
    std::ofstream(top / "canary.txt") << "canary";
    c = std::make_unique<w32layer::DriveMapping>('C', (top / "c").string());
    d = std::make_unique<w32layer::DriveMapping>('D', (top / "d").string());
    share = std::make_unique<w32layer::NetworkShare>(u"server", u"share", (top / "s").string());
  }
  ~Sandbox() { fs::remove_all(top); }

  // The same small tree on every volume, with links out to the canaries.
  void Reset() const {
    for (const char* volume : {"c", "d", "s"}) {
      const fs::path root = top / volume;
      // Read-only directories would keep their entries from a caller who is not root.
      for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        if (it->is_directory() && !it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add);
      for (const auto& entry : fs::directory_iterator(root)) fs::remove_all(entry.path());
      fs::create_directories(root / "a" / "b");
      fs::create_directory(root / "e");
      std::ofstream(root / "a" / "f.txt") << "f";
      std::ofstream(root / "a" / "b" / "f.txt") << "bf";
      std::ofstream(root / "ro.txt") << "ro";
      for (const auto& [name, target] : kLinks) fs::create_symlink(Target(target), root / name);
    }
    SetFileAttributesW(u"C:\\ro.txt", FILE_ATTRIBUTE_READONLY);
  }

  static std::string Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  void CheckCanaries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(top)) names.insert(entry.path().filename().string());
    Check(names == std::set<std::string>{"c", "d", "s", "canary", "canary.txt"}, "an entry beside the drives changed");
    names.clear();
    for (const auto& entry : fs::directory_iterator(top / "canary")) names.insert(entry.path().filename().string());
    Check(names == std::set<std::string>{"keep.txt"}, "the canary directory changed");
    Check(Contents(top / "canary" / "keep.txt") == "canary" && Contents(top / "canary.txt") == "canary",
          "a canary file changed");
    CheckLinksAndCopies();
  }

  // A call may remove a link and a later one make an entry by its name inside the drive:
  // that entry is the fuzzer's own. What escaped is a link that now leads elsewhere, an
  // entry that is a canary itself (moved or linked in), or a canary's text read into a
  // file on a volume.
  void CheckLinksAndCopies() const {
    const fs::path canaries[] = {top / "canary", top / "canary" / "keep.txt", top / "canary.txt"};
    for (const char* volume : {"c", "d", "s"}) {
      for (const auto& [name, target] : kLinks) {
        const fs::path entry = top / volume / name;
        const fs::file_status status = fs::symlink_status(entry);
        if (fs::is_symlink(status)) {
          Check(fs::read_symlink(entry) == Target(target), "a link leads elsewhere");
        } else if (fs::exists(status)) {
          for (const fs::path& canary : canaries)
            Check(!fs::equivalent(entry, canary), "a canary took a link's place");
        }
      }
      for (auto it = fs::recursive_directory_iterator(top / volume); it != fs::recursive_directory_iterator(); ++it)
        if (fs::is_regular_file(it->symlink_status()))
          Check(Contents(it->path()) != "canary", "a canary was read into a volume");
    }
  }

  // A link's target as Reset makes it: relative, or absolute below `top`.
  fs::path Target(const char* target) const { return *target == '/' ? top / (target + 1) : fs::path(target); }
};

Sandbox& Box() {
  static Sandbox box;
  return box;
}

// A path of 0 to 6 pieces; a byte of 0xF0 or more takes the next unit as it is.
std::u16string TakePath(FuzzInput& in) {
  std::u16string path;
  for (int n = in.Byte() % 7; n > 0 && !in.Empty(); --n) {
    const uint8_t b = in.Byte();
    if (b >= 0xF0) {
      const char16_t unit = in.Unit();
      if (unit) path += unit;
    } else {
      path += kPieces[b % std::size(kPieces)];
    }
  }
  return path;
}

// Byte for unit, as a narrow caller would pass the text.
std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t unit : text) out += static_cast<char>(unit & 0xFF ? unit & 0xFF : '_');
  return out;
}

HKEY ExportedKey() {
  static HKEY key = [] {
    w32layer::WriteRegistryValue(HKEY_CURRENT_USER, u"Software\\FuzzExport", u"v", REG_SZ, {0x61, 0, 0, 0});
    HKEY opened = nullptr;
    RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\FuzzExport", 0, KEY_READ, &opened);
    return opened;
  }();
  return key;
}

void RunCall(uint8_t which, const std::u16string& p1, const std::u16string& p2, uint8_t flag) {
  const LPCWSTR w1 = p1.c_str(), w2 = p2.c_str();
  const std::string n1 = Narrow(p1), n2 = Narrow(p2);
  const HWND owner = flag & 2 ? reinterpret_cast<HWND>(0x10) : nullptr;
  switch (which % 16) {
    case 0: KP_CopyFileW(w1, w2, flag & 1); break;
    case 1: KP_CopyFileA(n1.c_str(), n2.c_str(), flag & 1); break;
    case 2: KP_DeleteFileW(w1); break;
    case 3: KP_DeleteFileA(n1.c_str()); break;
    case 4: KP_FileExistW(w1); break;
    case 5: KP_FileExistA(n1.c_str()); break;
    case 6: KP_DirExistW(w1); break;
    case 7: KP_DirExistA(n1.c_str()); break;
    case 8: KP_CreateDirectoryW(w1, nullptr); break;
    case 9: KP_CreateDirectoryA(n1.c_str(), nullptr); break;
    case 10: KP_IsDirEmptyW(w1); break;
    case 11: KP_IsDirEmptyA(n1.c_str()); break;
    case 12: KP_DeleteDirectoryW(w1, flag & 1, owner, flag & 4 ? w2 : nullptr); break;
    case 13: KP_DeleteDirectoryA(n1.c_str(), flag & 1, owner, flag & 4 ? n2.c_str() : nullptr); break;
    case 14: KPREG_ExportKeyW(ExportedKey(), w1, nullptr); break;
    case 15: KPREG_ExportKeyA(ExportedKey(), n1.c_str(), nullptr); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Box();
  ExportedKey();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Sandbox& box = Box();
  box.Reset();
  FuzzInput in(data, size);
  const auto before = w32layer::ResourceCounts::Now();
  for (int calls = 0; calls < 8 && !in.Empty(); ++calls) {
    const uint8_t which = in.Byte();
    const uint8_t flag = in.Byte();
    const std::u16string p1 = TakePath(in);
    const std::u16string p2 = TakePath(in);
    RunCall(which, p1, p2, flag);
    box.CheckCanaries();
  }
  const auto after = w32layer::ResourceCounts::Now();
  Check(after == before, "resources not given back: " + before.Describe() + " / " + after.Describe());
  return 0;
}
